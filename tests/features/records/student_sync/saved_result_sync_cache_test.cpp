/*
 * Drives a SavedResultSyncCache with scripted callbacks and checks which rows it offers for
 * storing, when the after-step runs, and when a key is remembered, evicted or too old. run()
 * passes reconcile() three callbacks built from the fixture's members: one records the row and
 * answers from m_script, one reads m_current, one counts after-steps and may fail. The tests then
 * compare m_stored and m_afters. forget() wipes these records between two runs while the cache
 * keeps its memory, so the second run shows what was remembered.
 */
#include "await_task.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/clock.h"
#include "features/records/student_sync/saved_result_sync_cache.h"

#include <QCryptographicHash>
#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// hangs and gated wait on the same gate and differ in how the wait ends: a hanging store is left
// until the cache's own limit gives it up, a gated one is released by the test.
enum class Answer { stored, refused, throws, hangs, gated };

// Answers one store as scripted; a gated store waits for the test to open the gate.
QCoro::Task<bool> scriptedAnswer(Answer answer, SharedResult<bool> gate)
{
    switch (answer) {
    case Answer::stored:
        co_return true;
    case Answer::refused:
        co_return false;
    // Inside a coroutine the exception is kept in the task and surfaces where the task is awaited,
    // not at the call.
    case Answer::throws:
        throw AppException(QStringLiteral("refused"));
    case Answer::hangs:
    case Answer::gated:
        // The gate is a by-value parameter, so the suspended coroutine holds its own copy and does
        // not reach back into the fixture.
        co_return co_await gate;
    }
    co_return false;
}

QCoro::Task<> scriptedAfter(bool fail)
{
    if (fail)
        throw AppException(QStringLiteral("snapshot failed"));
    // This co_return makes the function a coroutine, so a failure travels in the task like that of
    // a real asynchronous step.
    co_return;
}

// Ids run from `first` to `first + count - 1`, and the other values depend on the id alone.
// Overlapping ranges therefore give identical rows: resultRows(1, 50) is the one row with id 50
// and score 500.
QList<QVariantMap> resultRows(int count, int first = 0)
{
    QList<QVariantMap> rows;
    for (int i = first; i < first + count; ++i)
        rows.append({{"id", i}, {"score", i * 10}, {"type", "reading"}});
    return rows;
}

} // namespace

class SavedResultSyncCacheTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SavedResultSyncCache> m_cache;
    // Rows in the order they were offered, including those whose store was refused, threw or hung.
    QList<QVariantMap> m_stored;
    // By position in m_stored: how that store answers (stored when absent).
    QHash<int, Answer> m_script;
    // Replaced in init(), because a gate completed by the previous test would answer at once.
    SharedResult<bool> m_gate;
    // Counts starts of the after-step, failed ones included.
    int m_afters = 0;
    bool m_afterFails = false;
    bool m_current = true;

    bool run(const QString &key, const QList<QVariantMap> &rows)
    {
        return awaitTask(m_cache->reconcile(key, rows, store(), stillCurrent(), after()));
    }

    SavedResultSyncCache::Store store()
    {
        return [this](QVariantMap row) {
            // The position is read before the append, so the first row of a run looks up 0. With
            // {2: refused}, two rows succeed and the third is refused.
            const Answer answer = m_script.value(int(m_stored.size()), Answer::stored);
            m_stored.append(row);
            return scriptedAnswer(answer, m_gate);
        };
    }

    SavedResultSyncCache::StillCurrent stillCurrent()
    {
        // Captures the fixture rather than the flag's value, so the cache sees the flag as it is
        // at the moment it asks.
        return [this] { return m_current; };
    }

    SavedResultSyncCache::After after()
    {
        return [this] {
            ++m_afters;
            return scriptedAfter(m_afterFails);
        };
    }

    QList<int> storedIds() const
    {
        QList<int> ids;
        for (const QVariantMap &row : m_stored)
            ids << row.value("id").toInt();
        return ids;
    }

    // Leaves the cache and the failure flags alone. Since the script goes too, stores of the next
    // run succeed and are counted from position 0 again.
    void forget()
    {
        m_stored.clear();
        m_script.clear();
        m_afters = 0;
    }

private Q_SLOTS:
    void init()
    {
        SavedResultSyncCache::Options options;
        // Short limits keep the hanging case quick.
        options.storeLimit = 100ms;
        options.afterLimit = 100ms;
        m_cache = std::make_unique<SavedResultSyncCache>(options);
        forget();
        m_gate = SharedResult<bool>();
        m_afterFails = false;
        m_current = true;
        // With the time fixed, the age of a cache entry changes through Clock::advance() and not
        // through a slow test run.
        Clock::setNow(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    }

    void cleanup()
    {
        // Frees stores still waiting, and the event loop turn below lets them finish before the
        // next init() replaces the cache and the gate.
        m_gate.complete(true);
        QTest::qWait(0);
        Clock::reset();
    }

    void fingerprints_data()
    {
        // Both values hold the same content in different container types; a QVariantHash has no
        // defined key order. The digests are fixed text, so a change of form that hits both values
        // alike still shows.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("reordered");
        QTest::addColumn<QString>("fingerprint");
        QTest::newRow("key order") << QVariant(QVariantMap{{"b", 1}, {"a", "x"}}) << QVariant(QVariantHash{{"a", "x"}, {"b", 1}})
                                   << "cdab067e9f3beb32d1252cfd63e492592fecbf591b0d08cadb24bb17f3864246";
        QTest::newRow("map in a list") << QVariant(QVariantMap{{"list", QVariantList{QVariantHash{{"z", true}, {"y", QVariant::fromValue(nullptr)}}}}})
                                       << QVariant(QVariantMap{{"list", QVariantList{QVariantMap{{"y", QVariant::fromValue(nullptr)}, {"z", true}}}}})
                                       << "6b6761051f94f7fd31c78b3eff78faafc1e8d993588bab030dfe306bf9ed5e93";
        QTest::newRow("list of fingerprints") << QVariant(QStringList{"ab", "cd"}) << QVariant(QVariantList{"ab", "cd"})
                                              << "e8eda248cb4ec1345c53fb373bdb35830e0ce3c5b555331050e49d6f64110b7d";
    }

    void fingerprints()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, reordered);
        QFETCH(QString, fingerprint);
        QCOMPARE(SavedResultSyncCache::fingerprint(value), fingerprint);
        QCOMPARE(SavedResultSyncCache::fingerprint(reordered), fingerprint);
        // Differs from the first data row in "b" alone, 2 instead of 1, so a fingerprint that
        // ignored values would fail here.
        QVERIFY(SavedResultSyncCache::fingerprint(QVariantMap{{"a", "x"}, {"b", 2}}) != fingerprint);
    }

    // The fingerprint's JSON text is written directly; it must stay that of Qt's JSON writer.
    void fingerprintTextIsQtsJson_data()
    {
        QTest::addColumn<QVariantMap>("row");
        // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a writer that goes through
        // double would lose the last digit. JSON has no infinity; Qt writes null.
        QTest::newRow("numbers") << QVariantMap{{"d", 0.1}, {"big", 1e21}, {"tiny", 1e-7}, {"whole", 88.0}, {"neg", -0.0},
                                                {"i", -7}, {"ll", qint64(9007199254740993)}, {"inf", qInf()}};
        // Covers characters that need escaping, one outside the basic plane held as a surrogate
        // pair, and a lone surrogate, which is not valid UTF-16.
        QTest::newRow("text") << QVariantMap{{"quote \"\\", "tab\t\n\u0001"}, {"accents", QStringLiteral("Afrikaans: \u00eb\u00ea")},
                                             {"emoji", QStringLiteral("\U0001F680")}, {"lone", QString(QChar(0xD800))},
                                             {"del", QStringLiteral("\u007f\u2028")}, {"empty", QString()}};
        QTest::newRow("others") << QVariantMap{{"null", QVariant()}, {"bool", false}, {"uint", 4000000000u}, {"float", 0.1f},
                                               {"date", QDate(2025, 3, 4)}, {"nested", QVariantList{QVariantMap{{"b", 1}, {"a", QVariantList{}}}}}};
    }

    void fingerprintTextIsQtsJson()
    {
        QFETCH(QVariantMap, row);
        // Compact form matters: indentation or line breaks would change the hash.
        const QByteArray qtText = QJsonDocument(QJsonObject::fromVariantMap(row)).toJson(QJsonDocument::Compact);
        QCOMPARE(SavedResultSyncCache::fingerprint(row),
                 QString::fromLatin1(QCryptographicHash::hash(qtText, QCryptographicHash::Sha256).toHex()));
    }

    void onlyNewRowsAreStored()
    {
        const QList<QVariantMap> fifty = resultRows(50);
        QVERIFY(run("k", fifty));
        QCOMPARE(m_stored.size(), 50);
        QCOMPARE(m_afters, 1);

        forget();
        // Row 50 is put in front of the known rows 0 to 49. A cache comparing by position would
        // see 51 changes; matching by content leaves one.
        QVERIFY(run("k", resultRows(1, 50) + fifty));
        QCOMPARE(storedIds(), QList<int>{50});
        QCOMPARE(m_afters, 1);

        // Unchanged: nothing stored, no after-step.
        forget();
        QVERIFY(run("k", resultRows(1, 50) + fifty));
        QCOMPARE(m_stored.size(), 0);
        QCOMPARE(m_afters, 0);
    }

    void failedStoreEndsTheRun_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("hangs past the limit") << int(Answer::hangs);
        QTest::newRow("refused") << int(Answer::refused);
        QTest::newRow("throws") << int(Answer::throws);
    }

    void failedStoreEndsTheRun()
    {
        QFETCH(int, answer);
        // Row 2 is offered and fails, so it appears in m_stored, but rows 3 and 4 are not offered
        // and the after-step is skipped.
        m_script.insert(2, Answer(answer));
        QVERIFY(!run("k", resultRows(5)));
        QCOMPARE(storedIds(), (QList<int>{0, 1, 2}));
        QCOMPARE(m_afters, 0);

        forget();
        QVERIFY(run("k", resultRows(5)));
        // Rows 0 and 1 stay remembered although their run failed, so the repeat resumes at the
        // failed row.
        QCOMPARE(storedIds(), (QList<int>{2, 3, 4}));
        QCOMPARE(m_afters, 1);
    }

    void failedAfterStepIsRepeatedAlone()
    {
        m_afterFails = true;
        QVERIFY(!run("k", resultRows(3)));
        QCOMPARE(m_stored.size(), 3);
        m_afterFails = false;
        forget();
        QVERIFY(run("k", resultRows(3)));
        // The rows were remembered before the after-step failed, so that step alone is still owed.
        QCOMPARE(m_stored.size(), 0);
        QCOMPARE(m_afters, 1);
    }

    void noRowsRunsTheAfterStep()
    {
        QVERIFY(run("k", {}));
        QCOMPARE(m_afters, 1);
        QVERIFY(run("k", {}));
        // Unlike an unchanged non-empty list, an empty one leaves nothing to remember, so the
        // after-step runs again.
        QCOMPARE(m_afters, 2);
        QVERIFY(m_cache->keys().isEmpty());
        m_afterFails = true;
        QVERIFY(!run("k", {}));
    }

    void notCurrentDoesNothing()
    {
        m_current = false;
        QVERIFY(!run("k", resultRows(2)));
        QVERIFY(!run("k", {}));
        QCOMPARE(m_stored.size(), 0);
        QCOMPARE(m_afters, 0);
    }

    void clearStopsARunningStore()
    {
        // Drops the 100 ms limits of init(), which could end the gated store before the test opens
        // the gate.
        m_cache->setOptions({});
        m_script.insert(0, Answer::gated);
        // The task starts at once and runs to its first wait, so row 0 has been offered by the
        // time control returns here.
        QCoro::Task<bool> running = m_cache->reconcile("k", resultRows(3), store(), stillCurrent(), after());
        QCOMPARE(m_stored.size(), 1);
        // A second run of the same key answers at once and stores nothing.
        QVERIFY(!awaitTask(m_cache->reconcile("k", resultRows(3), store(), stillCurrent(), after())));
        QCOMPARE(m_stored.size(), 1);

        m_cache->clear();
        QCOMPARE(m_cache->generation(), 1);
        // The store now succeeds, yet the run belongs to an earlier generation: it must report
        // false, offer no further row and leave no key behind.
        m_gate.complete(true);
        QVERIFY(!awaitTask(std::move(running)));
        QCOMPARE(m_stored.size(), 1);
        QCOMPARE(m_afters, 0);
        QVERIFY(m_cache->keys().isEmpty());
    }

    void leastRecentKeyIsEvicted()
    {
        for (int i = 0; i < 32; ++i)
            QVERIFY(run(QStringLiteral("key%1").arg(i), resultRows(1)));
        // The cache holds 32 keys, now full with key0 to key31. Using key0 again makes key1 the
        // least recent, so key32 pushes out key1.
        QVERIFY(run("key0", resultRows(1)));
        QVERIFY(run("key32", resultRows(1)));
        const QStringList keys = m_cache->keys();
        QCOMPARE(keys.size(), 32);
        QVERIFY(!keys.contains("key1"));
        // keys() lists the least recently used key first, so the end of the list reads key0,
        // key32.
        QCOMPARE(keys.last(), QStringLiteral("key32"));
        QCOMPARE(keys.at(keys.size() - 2), QStringLiteral("key0"));

        // The evicted key starts again; the kept one does not.
        forget();
        QVERIFY(run("key0", resultRows(1)));
        QCOMPARE(m_stored.size(), 0);
        QVERIFY(run("key1", resultRows(1)));
        QCOMPARE(m_stored.size(), 1);
    }

    void oldEntryStoresEveryRowAgain()
    {
        QVERIFY(run("k", resultRows(3)));
        forget();
        Clock::advance((6h - 1ms).count());
        QVERIFY(run("k", resultRows(3)));
        QCOMPARE(m_stored.size(), 0);
        // Exactly six hours is already too old. The unchanged run one millisecond earlier did not
        // renew the entry, whose age counts from the first run.
        Clock::advance(1);
        QVERIFY(run("k", resultRows(3)));
        QCOMPARE(m_stored.size(), 3);
        QCOMPARE(m_afters, 1);
    }
};

KESTROVA_GUILESS_TEST_MAIN(SavedResultSyncCacheTest)
#include "saved_result_sync_cache_test.moc"
