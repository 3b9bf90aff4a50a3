/*
 * Tests how ResultRows writes, replaces, deletes and reads learners' results in a real SQLite
 * database, and how written rows reach the cloud. A test typically seeds rows through a second
 * connection, runs the ResultRows task to its end with awaitTask, then reads the table back
 * through that second connection, which sees only committed data. Two recording fakes take the
 * place of the cloud repositories and keep what they are handed. Cloud copies may still be under
 * way when the awaited call returns, so tests poll for them with QTRY_COMPARE. The fakes, the
 * pinned clock and the fixture are set up before a test and undone after it, in a fixed order.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/clock.h"
#include "data/database/local_database.h"
#include "data/database/result_rows.h"
#include "data/database/sqlite_worker.h"
#include "features/records/student_sync/student_report_card_sync_repository.h"
#include "features/records/student_sync/student_results_cloud_repository.h"

#include <QTest>

#include <functional>

namespace {
// Records every cloud copy; can answer false or throw like a failing cloud.
class RecordingResultsCloud : public StudentResultsCloudRepository
{
public:
    // NotWritten completes the task with false, while Throws makes awaiting it raise an
    // AppException. Both stand for a copy that did not arrive, and the writer has to survive
    // either.
    enum class Answer { Written, NotWritten, Throws };
    Answer answer = Answer::Written;
    QList<QVariantMap> rows;
    // Runs in the middle of a copy, after the row is recorded and before the answer is given, so a
    // test can look at the database at that very moment. Left empty, it is skipped.
    std::function<void()> onCall;

    // The row is recorded before the answer is chosen, so a copy that fails still counts in rows.
    // Tests of a failing cloud depend on that order.
    QCoro::Task<bool> syncResult(QVariantMap row) override
    {
        rows.append(row);
        if (onCall)
            onCall();
        if (answer == Answer::Throws)
            throw AppException(QStringLiteral("cloud unreachable"));
        // This co_return makes the function a coroutine, so the exception above is kept in the
        // task and reaches whoever awaits it instead of leaving the call directly.
        co_return answer == Answer::Written;
    }
};

// Notes which learners had their report card refreshed, in call order and with repeats kept, so
// the size of the list is the number of refreshes.
class RecordingReportCards : public StudentReportCardSyncRepository
{
public:
    QStringList refreshed;
    // The flag is left unnamed because no test looks at it. The bare co_return is what turns the
    // body into a coroutine and gives the caller a task to await.
    QCoro::Task<> refreshSnapshotFromRemote(QString studentId, bool) override
    {
        refreshed.append(studentId);
        co_return;
    }
};

// Builds a valid caller's row for learner ana. The defaults give 100.0 * 7 / 10 = 70.0 as score,
// and a total of 0 gives 0.0 instead of a division by zero. There is no date_taken, so the writer
// has to supply one.
QVariantMap resultRow(const QString &type, const QString &session = QStringLiteral("s1"), int total = 10, int correct = 7)
{
    QVariantMap row{{QStringLiteral("student_slug"), QStringLiteral("ana")},
                    {QStringLiteral("story"), QStringLiteral("the-fox")},
                    {QStringLiteral("total_questions"), total},
                    {QStringLiteral("correct_answers"), correct},
                    {QStringLiteral("score"), total > 0 ? 100.0 * correct / total : 0.0},
                    {QStringLiteral("type"), type}};
    // An empty session leaves the key out entirely instead of storing an empty string, which is
    // how tests describe a result that belongs to no session.
    if (!session.isEmpty())
        row.insert(QStringLiteral("session_id"), session);
    return row;
}

// Works on its own copy, so the caller's row keeps the key. It is mostly used to drop a required
// column and provoke a failure.
QVariantMap without(QVariantMap row, const QString &key)
{
    row.remove(key);
    return row;
}

// -1 stands for none in comparisons.
double orNone(std::optional<double> value)
{
    // Zero is a genuine accuracy, so it could not mark a missing one. A percentage built from
    // counts is not negative, which leaves -1 free.
    return value.value_or(-1.0);
}

// Turns an expected AppException into its text so it can be compared directly. When nothing is
// thrown the marker text comes back and the comparison fails with a readable difference;
// exceptions of unrelated types pass through.
QString thrownMessage(const std::function<void()> &call)
{
    try {
        call();
    } catch (const AppException &error) {
        return error.message();
    }
    return QStringLiteral("<nothing thrown>");
}
} // namespace

// Qt Test runs all the slots on one object of this class, calling init and cleanup around each
// test function and each of its data rows. Members therefore outlive a single test and have to be
// reset by hand.
class DbResultsTest : public QObject
{
    Q_OBJECT
private:
    // Declared before m_side so that default destruction, too, would close the side connection
    // first and the fixture after it.
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;
    // The fakes are registered by address, so they must live longer than their registration;
    // cleanup withdraws them.
    RecordingResultsCloud m_cloud;
    RecordingReportCards m_reportCards;

    // A stored row, written beside the app as another session of the app would have.
    qint64 seed(const QString &type, const QString &session, int total = 10, int correct = 7,
                const QString &date = QStringLiteral("2025-03-01T10:00:00.000"), const QString &slug = QStringLiteral("ana"))
    {
        // QVERIFY leaves the enclosing function with a plain return, which would not compile in a
        // function that returns qint64. The void lambda absorbs that return. A failed insert is
        // still reported, but seed itself carries on. The story is fixed as 'old' so seeded rows
        // stand out from new ones, and an empty session is stored as NULL.
        [&] {
            QVERIFY(m_side->exec(QStringLiteral("INSERT INTO results (student_slug, story, total_questions, correct_answers, "
                                                "score, date_taken, type, session_id) VALUES (?, 'old', ?, ?, ?, ?, ?, ?)"),
                                 {slug, total, correct, total > 0 ? 100.0 * correct / total : 0.0, date, type,
                                  session.isEmpty() ? QVariant() : QVariant(session)}));
        }();
        // Relies on ids rising with each insert, so the largest one belongs to the row just
        // written.
        return m_side->value(QStringLiteral("SELECT MAX(id) FROM results")).toLongLong();
    }

    // Gives "type:story" strings in insertion order, for example "reading:old" for a seeded row.
    // The session must match exactly, so " s1 " and "s1" are different sessions here, and rows of
    // all learners are included.
    QStringList sessionTypes(const QString &session)
    {
        QStringList types;
        for (const QVariantMap &row : m_side->rows(
                 QStringLiteral("SELECT type, story FROM results WHERE session_id = ? ORDER BY id"), {session}))
            types.append(row.value(QStringLiteral("type")).toString() + QLatin1Char(':')
                         + row.value(QStringLiteral("story")).toString());
        return types;
    }

    // Counts the rows of all learners, so a stray write under another slug shows up as well.
    int resultCount() { return m_side->value(QStringLiteral("SELECT COUNT(*) FROM results")).toInt(); }

private Q_SLOTS:
    // The app's database is opened before the side connection, because tests seed through the
    // latter before their first ResultRows call and need the results table by then.
    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(db().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        m_cloud.rows.clear();
        m_cloud.answer = RecordingResultsCloud::Answer::Written;
        // A test may install a lambda that refers to its own local variables. Those are gone once
        // it returns, so the callback must not survive into the next test.
        m_cloud.onCall = nullptr;
        m_reportCards.refreshed.clear();
        StudentResultsCloudRepository::setInstanceForTesting(&m_cloud);
        StudentReportCardSyncRepository::setInstanceForTesting(&m_reportCards);
        // With the time pinned, a date filled in by the writer can be compared exactly with
        // kFixedNow.
        Clock::setNow(QDateTime::fromString(kFixedNow, Qt::ISODateWithMs));
    }

    // Runs after failed tests too. The fakes are withdrawn first, and the side connection is
    // closed before the fixture whose database it opened is destroyed.
    void cleanup()
    {
        StudentResultsCloudRepository::setInstanceForTesting(nullptr);
        StudentReportCardSyncRepository::setInstanceForTesting(nullptr);
        m_side.reset();
        m_fixture.reset();
        Clock::reset();
    }

    // Each case gives a caller's row, only those stored columns that the case is about, and the
    // SQLite type expected for the score. The same expected columns are later laid over the
    // caller's row to predict the cloud copy.
    void insertPreparesTheRow_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QVariantMap>("stored");      // columns of the stored row
        QTest::addColumn<QString>("scoreType");       // SQLite's typeof(score)

        const QVariantMap base = resultRow(QStringLiteral("reading"));
        QVariantMap extras = base;
        extras.insert(QStringLiteral("story_label"), QStringLiteral("The Fox"));
        extras.insert(QStringLiteral("language"), QStringLiteral("af"));
        extras.insert(QStringLiteral("ms"), 5400);
        QTest::newRow("extra keys") << extras << QVariantMap{{QStringLiteral("type"), QStringLiteral("reading")}}
                                    << QStringLiteral("real");
        // An empty type and a missing one must end the same way, as "unknown".
        QVariantMap emptyType = base;
        emptyType.insert(QStringLiteral("type"), QString());
        QTest::newRow("empty type") << emptyType << QVariantMap{{QStringLiteral("type"), QStringLiteral("unknown")}}
                                    << QStringLiteral("real");
        QTest::newRow("absent type") << without(base, QStringLiteral("type"))
                                     << QVariantMap{{QStringLiteral("type"), QStringLiteral("unknown")}} << QStringLiteral("real");
        QTest::newRow("date absent") << base << QVariantMap{{QStringLiteral("date_taken"), kFixedNow}} << QStringLiteral("real");
        // The key is present but holds an invalid QVariant, unlike the case above where it is
        // missing. Both must get the current time, so checking for the key alone would not be
        // enough.
        QVariantMap nullDate = base;
        nullDate.insert(QStringLiteral("date_taken"), QVariant());
        QTest::newRow("date none") << nullDate << QVariantMap{{QStringLiteral("date_taken"), kFixedNow}} << QStringLiteral("real");
        QVariantMap dated = base;
        dated.insert(QStringLiteral("date_taken"), QStringLiteral("2024-12-01T08:00:00.000"));
        QTest::newRow("date given")
            << dated << QVariantMap{{QStringLiteral("date_taken"), QStringLiteral("2024-12-01T08:00:00.000")}}
            << QStringLiteral("real");
        // Text that reads as a number must land as the real 87.5, while "n/a" below must be kept
        // as text and not turned into 0.
        QVariantMap numericText = base;
        numericText.insert(QStringLiteral("score"), QStringLiteral("87.5"));
        QTest::newRow("numeric text score") << numericText << QVariantMap{{QStringLiteral("score"), 87.5}} << QStringLiteral("real");
        QVariantMap otherText = base;
        otherText.insert(QStringLiteral("score"), QStringLiteral("n/a"));
        QTest::newRow("other text score") << otherText << QVariantMap{{QStringLiteral("score"), QStringLiteral("n/a")}}
                                          << QStringLiteral("text");
        // Id 1 is already taken by the row the test seeds for ben, so using the given id would
        // either collide with that row or replace it.
        QVariantMap withId = base;
        withId.insert(QStringLiteral("id"), 1);
        QTest::newRow("given id") << withId << QVariantMap{{QStringLiteral("story"), QStringLiteral("the-fox")}}
                                  << QStringLiteral("real");
    }

    // Checks one insert from three sides: the stored row, the cloud copy and the report card
    // refresh that follows it.
    void insertPreparesTheRow()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QVariantMap, stored);
        QFETCH(QString, scoreType);
        // Row 1 belongs to another learner: a caller's id never overwrites it.
        seed(QStringLiteral("reading"), QStringLiteral("s0"), 10, 7, QStringLiteral("2025-01-01T00:00:00.000"), QStringLiteral("ben"));

        awaitTask(ResultRows::insertResult(row));

        // The type of the score is asked of SQLite itself. The values below are compared as
        // strings, where the text "87.5" and the number 87.5 look alike.
        const QList<QVariantMap> rows = m_side->rows(QStringLiteral("SELECT *, typeof(score) AS score_type FROM results "
                                                                    "WHERE student_slug = 'ana'"));
        QCOMPARE(rows.size(), 1);
        // The new row has an id of its own, and the count of 2 shows that ben's row is still there
        // beside it.
        QVERIFY(rows.first().value(QStringLiteral("id")).toLongLong() != 1);
        QCOMPARE(resultCount(), 2);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            QCOMPARE(rows.first().value(it.key()).toString(), it.value().toString());
        QCOMPARE(rows.first().value(QStringLiteral("score_type")).toString(), scoreType);

        // The cloud copy is the caller's whole map with the prepared values over it.
        QTRY_COMPARE(m_cloud.rows.size(), 1);
        // QVariantMap::insert replaces an existing value, so a null date_taken from the caller
        // becomes kFixedNow here, while keys such as story_label stay as given. Only keys in this
        // map are checked; further keys in the copy do not fail the test.
        QVariantMap expectedCloud = row;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            expectedCloud.insert(it.key(), it.value());
        const QVariantMap cloud = m_cloud.rows.first();
        for (auto it = expectedCloud.cbegin(); it != expectedCloud.cend(); ++it)
            QVERIFY2(cloud.value(it.key()).toString() == it.value().toString(), qPrintable(it.key()));
        // A single entry means one refresh for one insert, and for the learner named in the row.
        QTRY_COMPARE(m_reportCards.refreshed, QStringList{QStringLiteral("ana")});
    }

    // The messages carry the name of the called function, so a replace that failed only inside a
    // shared insert step would not pass. The blank case also shows that spaces do not count as a
    // learner.
    void missingLearnerThrowsAndWritesNothing_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QVariant>("slug");     // invalid: key absent
        QTest::addColumn<QString>("message");
        const QString insertMessage = QStringLiteral("insertResult: missing student_slug");
        const QString replaceMessage = QStringLiteral("replaceResultForSession: missing student_slug");
        QTest::newRow("insert, absent") << false << QVariant() << insertMessage;
        QTest::newRow("insert, empty") << false << QVariant(QString()) << insertMessage;
        QTest::newRow("replace, absent") << true << QVariant() << replaceMessage;
        QTest::newRow("replace, blank") << true << QVariant(QStringLiteral("  ")) << replaceMessage;
    }

    // The seeded row has the type and session that the replace call targets. A remaining count of
    // 1 therefore shows that the refusal came before anything was deleted, as well as before
    // anything was added.
    void missingLearnerThrowsAndWritesNothing()
    {
        QFETCH(bool, replace);
        QFETCH(QVariant, slug);
        QFETCH(QString, message);
        seed(QStringLiteral("reading"), QStringLiteral("s1"));
        // The builder always sets ana, so the key is removed first and put back only when the case
        // supplies a value.
        QVariantMap row = without(resultRow(QStringLiteral("reading")), QStringLiteral("student_slug"));
        if (slug.isValid())
            row.insert(QStringLiteral("student_slug"), slug);

        const QString thrown = thrownMessage([&] {
            if (replace)
                awaitTask(ResultRows::replaceResultForSession({QStringLiteral("reading")}, row));
            else
                awaitTask(ResultRows::insertResult(row));
        });

        QCOMPARE(thrown, message);
        QCOMPARE(resultCount(), 1);
        QVERIFY(m_cloud.rows.isEmpty());
    }

    // Runs a successful insert and then a failing one under the same log capture, to tell apart
    // the lines the two outcomes leave behind.
    void insertLogsTheRowAndItsFailure()
    {
        LogCapture log;
        awaitTask(ResultRows::insertResult(resultRow(QStringLiteral("reading"))));
        QVERIFY(log.contains(QStringLiteral("📥 insertResult(filtered): {")));
        QVERIFY(log.contains(QStringLiteral("\"story\":\"the-fox\"")));
        QVERIFY(log.contains(QStringLiteral("✅ insertResult: row inserted for ana (reading)")));

        // Without this, the success line of the first insert would still be in the log and the
        // check for its absence further down would fail.
        log.clear();
        m_cloud.rows.clear();
        bool sqliteError = false;
        // Caught by hand because the message is inspected as well: leaving out story must fail on
        // SQLite's NOT NULL constraint and not for another reason. The flag covers the case where
        // nothing is thrown.
        try {
            awaitTask(ResultRows::insertResult(without(resultRow(QStringLiteral("reading")), QStringLiteral("story"))));
        } catch (const SqliteException &error) {
            QVERIFY2(error.message().contains(QStringLiteral("NOT NULL")), qPrintable(error.message()));
            sqliteError = true;
        }
        QVERIFY(sqliteError);
        QVERIFY(log.contains(QStringLiteral("❌ insertResult failed: ")));
        QVERIFY(!log.contains(QStringLiteral("✅ insertResult")));
        QCOMPARE(resultCount(), 1);
        QVERIFY(m_cloud.rows.isEmpty());
    }

    // Types are compared without regard to case or outer spaces, so "Reading " and "reading_test"
    // remove the rows typed "reading" and "Reading_Test". Of the five seeded rows those two go and
    // one new row comes. Another type, another session and another learner must stay untouched,
    // and the empty type in the list must match nothing.
    void replaceResultForSessionReplacesTheNormalisedTypes()
    {
        seed(QStringLiteral("reading"), QStringLiteral("s1"));
        seed(QStringLiteral("Reading_Test"), QStringLiteral("s1"));
        seed(QStringLiteral("comprehension"), QStringLiteral("s1"));
        seed(QStringLiteral("reading"), QStringLiteral("s2"));
        seed(QStringLiteral("reading"), QStringLiteral("s1"), 10, 7, QStringLiteral("2025-03-01T10:00:00.000"),
             QStringLiteral("ben"));

        // The padded session is trimmed to find the old rows under "s1", yet the new row keeps it
        // with its spaces, which is why the checks below look up both spellings.
        QVariantMap row = resultRow(QStringLiteral("reading"), QStringLiteral(" s1 "));
        row.insert(QStringLiteral("story"), QStringLiteral("new"));
        awaitTask(ResultRows::replaceResultForSession({QStringLiteral("Reading "), QStringLiteral("reading_test"), QString()}, row));

        QCOMPARE(sessionTypes(QStringLiteral("s1")),
                 QStringList({QStringLiteral("comprehension:old"), QStringLiteral("reading:old")}));   // ben's row stays
        QCOMPARE(sessionTypes(QStringLiteral(" s1 ")), QStringList{QStringLiteral("reading:new")});  // stored as given
        QCOMPARE(sessionTypes(QStringLiteral("s2")), QStringList{QStringLiteral("reading:old")});
        QTRY_COMPARE(m_cloud.rows.size(), 1);
    }

    // With no session there is nothing to match on, so the earlier row without a session must not
    // be taken for the one to replace: one seeded plus one added makes 2.
    void replaceResultForSessionWithoutSessionOnlyAdds()
    {
        seed(QStringLiteral("reading"), QString());
        awaitTask(ResultRows::replaceResultForSession({QStringLiteral("reading")}, resultRow(QStringLiteral("reading"), QString())));
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM results WHERE type = 'reading' AND session_id IS NULL")).toInt(), 2);
    }

    // The old row has to go before the new one is inserted, and the insert then fails for want of
    // a story. Finding the old row afterwards shows that both steps stand or fall together.
    void replaceResultForSessionKeepsTheOldRowWhenTheInsertFails()
    {
        seed(QStringLiteral("reading"), QStringLiteral("s1"));
        QVERIFY_THROWS_EXCEPTION(SqliteException, awaitTask(ResultRows::replaceResultForSession(
                                                      {QStringLiteral("reading")},
                                                      without(resultRow(QStringLiteral("reading")), QStringLiteral("story")))));
        QCOMPARE(sessionTypes(QStringLiteral("s1")), QStringList{QStringLiteral("reading:old")});
        QVERIFY(m_cloud.rows.isEmpty());
    }

    // Both new rows normalise to the type spelling. Deleting once before the first insert keeps
    // both; deleting again before each row would let b remove a. The seeded lesson_done and
    // reading rows stay, as no new row has their type.
    void lessonCompletionRowsReplaceTheirTypesAfterOneDelete()
    {
        seed(QStringLiteral("spelling"), QStringLiteral("s1"));
        seed(QStringLiteral("lesson_done"), QStringLiteral("s1"), 0, 0);
        seed(QStringLiteral("reading"), QStringLiteral("s1"));
        QVariantMap first = resultRow(QStringLiteral("spelling"));
        first.insert(QStringLiteral("story"), QStringLiteral("a"));
        first.insert(QStringLiteral("story_label"), QStringLiteral("Story A"));
        // The capital letter matters twice: it is ignored when looking for rows to delete, but
        // stored as written.
        QVariantMap second = resultRow(QStringLiteral("Spelling"));
        second.insert(QStringLiteral("story"), QStringLiteral("b"));
        second.insert(QStringLiteral("student_slug"), QStringLiteral("someone-else"));
        QList<int> committedAtCall;
        // Counts the session's rows through the side connection at the time of each copy. Seeing 4
        // already at the first copy means that both inserts were committed before any copying
        // began.
        m_cloud.onCall = [&] { committedAtCall.append(sessionTypes(QStringLiteral("s1")).size()); };

        awaitTask(ResultRows::replaceLessonCompletionResults({first, second}, QStringLiteral(" s1 "), QStringLiteral(" ana ")));

        QCOMPARE(sessionTypes(QStringLiteral("s1")),
                 QStringList({QStringLiteral("lesson_done:old"), QStringLiteral("reading:old"), QStringLiteral("spelling:a"),
                              QStringLiteral("Spelling:b")}));
        // Two kept rows and two new ones make 4, so the second row was filed under ana despite
        // naming someone else. The session and learner passed as arguments win over those in the
        // rows, after trimming.
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM results WHERE student_slug = 'ana'")).toInt(), 4);
        // Copied after the commit, in list order, with the caller's extra keys.
        QTRY_COMPARE(m_cloud.rows.size(), 2);
        QCOMPARE(committedAtCall, QList<int>({4, 4}));
        QCOMPARE(m_cloud.rows.at(0).value(QStringLiteral("story_label")).toString(), QStringLiteral("Story A"));
        QCOMPARE(m_cloud.rows.at(1).value(QStringLiteral("student_slug")).toString(), QStringLiteral("ana"));
        QCOMPARE(m_cloud.rows.at(1).value(QStringLiteral("session_id")).toString(), QStringLiteral("s1"));
    }

    // The first row is valid and the second lacks its story, so the failure comes after a delete
    // and a good insert. Both must be undone, leaving only the seeded row.
    void lessonCompletionConstraintFailureRollsBackWhole()
    {
        seed(QStringLiteral("spelling"), QStringLiteral("s1"));
        const QList<QVariantMap> rows = {resultRow(QStringLiteral("spelling")),
                                         without(resultRow(QStringLiteral("spelling")), QStringLiteral("story"))};
        QVERIFY_THROWS_EXCEPTION(SqliteException,
                                 awaitTask(ResultRows::replaceLessonCompletionResults(rows, QStringLiteral("s1"), QStringLiteral("ana"))));
        QCOMPARE(sessionTypes(QStringLiteral("s1")), QStringList{QStringLiteral("spelling:old")});
        // A copy could arrive after the call has returned. Running the event loop briefly gives
        // one the chance to show up before the list is checked for being empty.
        QTest::qWait(20);
        QVERIFY(m_cloud.rows.isEmpty());
    }

    // Only the row typed lesson_done, in whatever case, takes the metadata; the reading row of the
    // same session does not. The padded session and learner must still find it.
    void historyMetadataUpdatesTheCompletionRowsAndRecopiesThem()
    {
        const qint64 done = seed(QStringLiteral("Lesson_Done"), QStringLiteral("s1"), 0, 0);
        seed(QStringLiteral("reading"), QStringLiteral("s1"));
        // The null entry stands for a value with nothing to set, and type is not a metadata
        // column, so the row must keep its own type.
        const QVariantMap metadata{{QStringLiteral("lesson_status"), QStringLiteral("completed")},
                                   {QStringLiteral("lesson_context"), QStringLiteral("{\"level\":3}")},
                                   {QStringLiteral("lesson_sections_json"), QVariant()},
                                   {QStringLiteral("type"), QStringLiteral("ignored")}};

        awaitTask(ResultRows::updateLessonHistoryMetadata(metadata, QStringLiteral("s1 "), QStringLiteral(" ana")));

        const QList<QVariantMap> rows = m_side->rows(QStringLiteral("SELECT * FROM results ORDER BY id"));
        QCOMPARE(rows.at(0).value(QStringLiteral("lesson_status")).toString(), QStringLiteral("completed"));
        QCOMPARE(rows.at(0).value(QStringLiteral("type")).toString(), QStringLiteral("Lesson_Done"));
        // A NULL column reads back as an invalid QVariant, so this shows the reading row was left
        // alone.
        QVERIFY(!rows.at(1).value(QStringLiteral("lesson_status")).isValid());
        QTRY_COMPARE(m_cloud.rows.size(), 1);
        // The copy is made from the stored row, with its id, and not from the metadata map, which
        // has none.
        QCOMPARE(m_cloud.rows.first().value(QStringLiteral("id")).toLongLong(), done);
        QCOMPARE(m_cloud.rows.first().value(QStringLiteral("lesson_context")).toString(), QStringLiteral("{\"level\":3}"));

        // Nothing to set: no statement, no copy.
        m_cloud.rows.clear();
        awaitTask(ResultRows::updateLessonHistoryMetadata({{QStringLiteral("lesson_status"), QVariant()}}, QStringLiteral("s1"),
                                                   QStringLiteral("ana")));
        QTest::qWait(20);
        QVERIFY(m_cloud.rows.isEmpty());
    }

    // Blank means only spaces in one case and an empty string in the other; each is paired with a
    // valid partner, so either one alone has to stop the call.
    void blankIdsChangeNothing_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("slug");
        QTest::newRow("blank session") << QStringLiteral("  ") << QStringLiteral("ana");
        QTest::newRow("blank learner") << QStringLiteral("s1") << QString();
    }

    // The seeded rows are ones these calls would change if the ids were accepted: spelling would
    // be replaced or deleted, and lesson_done would get a status.
    void blankIdsChangeNothing()
    {
        QFETCH(QString, session);
        QFETCH(QString, slug);
        seed(QStringLiteral("lesson_done"), QStringLiteral("s1"), 0, 0);
        seed(QStringLiteral("spelling"), QStringLiteral("s1"));

        awaitTask(ResultRows::replaceLessonCompletionResults({resultRow(QStringLiteral("spelling"))}, session, slug));
        awaitTask(ResultRows::updateLessonHistoryMetadata({{QStringLiteral("lesson_status"), QStringLiteral("x")}}, session, slug));
        QCOMPARE(awaitTask(ResultRows::deleteResultsForSessionTypes(session.trimmed(), slug, {QStringLiteral("spelling")})), 0);
        // Here the ids are valid and the type list is empty. That must delete nothing, not
        // everything in the session.
        QCOMPARE(awaitTask(ResultRows::deleteResultsForSessionTypes(QStringLiteral("s1"), QStringLiteral("ana"), {})), 0);

        QCOMPARE(sessionTypes(QStringLiteral("s1")), QStringList({QStringLiteral("lesson_done:old"), QStringLiteral("spelling:old")}));
        QVERIFY(!m_side->value(QStringLiteral("SELECT lesson_status FROM results WHERE type = 'lesson_done'")).isValid());
        QVERIFY(m_cloud.rows.isEmpty());
    }

    void failingCloudNeverFailsTheWriter_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("answers false") << int(RecordingResultsCloud::Answer::NotWritten);
        QTest::newRow("throws") << int(RecordingResultsCloud::Answer::Throws);
    }

    // Neither call may throw, and both rows must be stored although no copy succeeds. The fake
    // records a row before it fails, so two attempts are still visible.
    void failingCloudNeverFailsTheWriter()
    {
        QFETCH(int, answer);
        m_cloud.answer = RecordingResultsCloud::Answer(answer);
        awaitTask(ResultRows::insertResult(resultRow(QStringLiteral("reading"))));
        awaitTask(ResultRows::replaceLessonCompletionResults({resultRow(QStringLiteral("spelling"))}, QStringLiteral("s1"),
                                                      QStringLiteral("ana")));
        QCOMPARE(resultCount(), 2);
        QTRY_COMPARE(m_cloud.rows.size(), 2);
        // The report card is rebuilt whatever the copy reported.
        QTRY_COMPARE(m_reportCards.refreshed.size(), 2);
    }

    // Covers the insert that takes plain arguments and makes no cloud copy, then the two deletes,
    // which answer with the number of rows removed.
    void directInsertAndDeletes()
    {
        const qint64 id = awaitTask(ResultRows::insertResultSafe(3, QStringLiteral("rocket"), QStringLiteral("ana"), 4,
                                                          QStringLiteral("rocket_game"), 75.0));
        // value(0) gives an empty map when no row is found, so the checks below fail normally
        // instead of reading past the end of the list.
        const QVariantMap row = m_side->rows(QStringLiteral("SELECT * FROM results WHERE id = ?"), {id}).value(0);
        // Correct answers and total are both plain numbers in the argument list, so swapping them
        // would compile. Using 3 and 4 makes a swap visible.
        QCOMPARE(row.value(QStringLiteral("correct_answers")).toInt(), 3);
        QCOMPARE(row.value(QStringLiteral("total_questions")).toInt(), 4);
        QCOMPARE(row.value(QStringLiteral("date_taken")).toString(), kFixedNow);
        QVERIFY(!row.value(QStringLiteral("session_id")).isValid());
        QTest::qWait(20);
        QVERIFY(m_cloud.rows.isEmpty());

        QCOMPARE(awaitTask(ResultRows::deleteResult(id)), 1);
        // Deleting the same id again finds nothing and answers 0 without an error.
        QCOMPARE(awaitTask(ResultRows::deleteResult(id)), 0);

        seed(QStringLiteral("reading"), QStringLiteral("s1"));
        seed(QStringLiteral("Reading"), QStringLiteral("s1"));
        seed(QStringLiteral("comp"), QStringLiteral("s1"));
        // "reading" matches both "reading" and "Reading", and "x" matches nothing, which makes 2.
        QCOMPARE(awaitTask(ResultRows::deleteResultsForSessionTypes(QStringLiteral("s1"), QStringLiteral("ana"),
                                                             {QStringLiteral("reading"), QStringLiteral("x")})),
                 2);
        QCOMPARE(sessionTypes(QStringLiteral("s1")), QStringList{QStringLiteral("comp:old")});
    }

    // Dates have to be parsed and not compared as text: in descending text order "not a date"
    // would come first, since n sorts after 2. It must come last instead. The form with a space
    // between date and time is understood as well, and ben's row is left out.
    void allResultsNewestFirst()
    {
        seed(QStringLiteral("a"), QString(), 1, 1, QStringLiteral("2025-01-05T10:00:00.000"));
        seed(QStringLiteral("b"), QString(), 1, 1, QStringLiteral("not a date"));
        seed(QStringLiteral("c"), QString(), 1, 1, QStringLiteral("2025-02-01 09:00:00"));
        seed(QStringLiteral("d"), QString(), 1, 1, QStringLiteral("2025-01-20T10:00:00.000"), QStringLiteral("ben"));
        LogCapture log;

        const QList<QVariantMap> rows = awaitTask(ResultRows::getAllResultsBySlug(QStringLiteral("ana")));

        QStringList types;
        for (const QVariantMap &row : rows)
            types.append(row.value(QStringLiteral("type")).toString());
        QCOMPARE(types, QStringList({QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
        QVERIFY(log.contains(QStringLiteral("🧾 getAllResultsBySlug(\"ana\") -> 3 rows")));
    }

    // Dropping the table through the side connection makes the next read fail inside SQLite. This
    // read logs the error and answers with an empty list, so its callers cannot tell a failure
    // from a learner without results except by the log.
    void allResultsAnswerEmptyWhenTheReadFails()
    {
        QVERIFY(m_side->exec(QStringLiteral("DROP TABLE results")));
        LogCapture log;
        QVERIFY(awaitTask(ResultRows::getAllResultsBySlug(QStringLiteral("ana"))).isEmpty());
        QVERIFY(log.contains(QStringLiteral("❌ getAllResultsBySlug failed: ")));
        QVERIFY(log.contains(QStringLiteral("no such table")));
        // The other reads pass the error on.
        QVERIFY_THROWS_EXCEPTION(SqliteException, awaitTask(ResultRows::getStudentStats(QStringLiteral("ana"))));
    }

    // Accuracy is taken over the summed counts: (7 + 5) / (10 + 5) = 80 percent, not the average
    // of 70 and 100, which is 85. Had the last seeded row counted, its ten unanswered questions
    // would have pulled this down to 12 / 25 = 48.
    void sessionAccuracyAndSections()
    {
        seed(QStringLiteral("reading"), QStringLiteral("s1"), 10, 7);
        seed(QStringLiteral("comprehension"), QStringLiteral("s1"), 5, 5);
        seed(QStringLiteral("lesson_done"), QStringLiteral("s1"), 0, 0);
        seed(QStringLiteral("reading"), QStringLiteral("s2"), 10, 1);
        seed(QStringLiteral("LESSON_DONE"), QStringLiteral("s1"), 10, 0);   // never counts, whatever it holds

        QCOMPARE(orNone(awaitTask(ResultRows::getSessionAccuracyPercent(QStringLiteral(" s1"), QStringLiteral("ana ")))), 80.0);
        const QList<LessonSectionScore> sections =
            awaitTask(ResultRows::getSessionSectionScores(QStringLiteral("s1"), QStringLiteral("ana")));
        // The completion rows form no section and the other session adds none. The two sections
        // appear in the order they were seeded, which is not alphabetical.
        QCOMPARE(sections.size(), 2);
        QCOMPARE(sections.at(0).type, QStringLiteral("reading"));
        QCOMPARE(sections.at(0).totalQuestions, qint64(10));
        QCOMPARE(sections.at(0).correctAnswers, qint64(7));
        QCOMPARE(sections.at(0).percent, 70.0);
        QCOMPARE(sections.at(1).type, QStringLiteral("comprehension"));
        QCOMPARE(sections.at(1).percent, 100.0);

        // More correct answers than questions still reads at most 100.
        seed(QStringLiteral("spelling"), QStringLiteral("s3"), 4, 6);
        // Six correct out of four would be 150 percent without the upper limit.
        QCOMPARE(awaitTask(ResultRows::getSessionSectionScores(QStringLiteral("s3"), QStringLiteral("ana"))).value(0).percent, 100.0);
    }

    // A session whose rows hold no questions has no accuracy at all, which is different from 0
    // percent. A blank session gives the same answer.
    void sessionWithoutQuestionsHasNoAccuracy()
    {
        seed(QStringLiteral("eye_kinetics_done"), QStringLiteral("s1"), 0, 0);
        seed(QStringLiteral("lesson_done"), QStringLiteral("s1"), 0, 0);
        QVERIFY(!awaitTask(ResultRows::getSessionAccuracyPercent(QStringLiteral("s1"), QStringLiteral("ana"))));
        QVERIFY(awaitTask(ResultRows::getSessionSectionScores(QStringLiteral("s1"), QStringLiteral("ana"))).isEmpty());
        QVERIFY(!awaitTask(ResultRows::getSessionAccuracyPercent(QStringLiteral(" "), QStringLiteral("ana"))));
    }

    // Looks for the newest other session that has real results. Without "current", the row with no
    // session and the session holding only a completion row are newer but skipped, leaving "later"
    // with 8 of 10.
    void previousLessonAccuracy()
    {
        seed(QStringLiteral("reading"), QStringLiteral("older"), 10, 5, QStringLiteral("2025-01-01T10:00:00.000"));
        seed(QStringLiteral("reading"), QStringLiteral("later"), 10, 8, QStringLiteral("2025-02-01T10:00:00.000"));
        // Seeded after "later" but dated before it, so choosing by id would pick "older" and give
        // 50.
        seed(QStringLiteral("reading"), QStringLiteral("older"), 10, 5, QStringLiteral("2025-01-02T10:00:00.000"));
        seed(QStringLiteral("reading"), QString(), 10, 0, QStringLiteral("2025-03-05T10:00:00.000"));
        seed(QStringLiteral("lesson_done"), QStringLiteral("newest-done-only"), 10, 10, QStringLiteral("2025-03-06T10:00:00.000"));
        seed(QStringLiteral("reading"), QStringLiteral("current"), 10, 10, QStringLiteral("2025-03-04T10:00:00.000"));

        QCOMPARE(orNone(awaitTask(ResultRows::getPreviousLessonAccuracyPercent(QStringLiteral("current"), QStringLiteral("ana")))),
                 80.0);
        // With no session to leave out, "current" itself qualifies and gives 100.
        QCOMPARE(orNone(awaitTask(ResultRows::getPreviousLessonAccuracyPercent(std::nullopt, QStringLiteral("ana")))), 100.0);
        QVERIFY(!awaitTask(ResultRows::getPreviousLessonAccuracyPercent(std::nullopt, QStringLiteral("nobody"))));
    }

    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, where rounding to even would
    // give 2 and -2. The large integer does not fit in 32 bits. Text must be a whole number, so
    // "12.5" gives 0 and not 12, and infinity gives 0 as well.
    void asInt_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("2.5") << QVariant(2.5) << qint64(3);
        QTest::newRow("-2.5") << QVariant(-2.5) << qint64(-3);
        QTest::newRow("2.49") << QVariant(2.49) << qint64(2);
        QTest::newRow("integer") << QVariant(qint64(7000000000)) << qint64(7000000000);
        QTest::newRow("padded text") << QVariant(QStringLiteral(" 42 ")) << qint64(42);
        QTest::newRow("signed text") << QVariant(QStringLiteral("-17")) << qint64(-17);
        QTest::newRow("fraction text") << QVariant(QStringLiteral("12.5")) << qint64(0);
        QTest::newRow("word") << QVariant(QStringLiteral("x")) << qint64(0);
        QTest::newRow("none") << QVariant() << qint64(0);
        QTest::newRow("infinity") << QVariant(qInf()) << qint64(0);
    }

    void asInt()
    {
        QFETCH(QVariant, value);
        QFETCH(qint64, expected);
        QCOMPARE(LocalDatabase::asInt(value), expected);
    }

    // Follows the statistics from no rows, through one, to four, since the missing values at the
    // start are as much a part of the answer as the figures at the end.
    void studentStats()
    {
        const QVariantMap empty = awaitTask(ResultRows::getStudentStats(QStringLiteral("ana")));
        QCOMPARE(empty.value(QStringLiteral("overall")).toMap().value(QStringLiteral("sessions")).toLongLong(), qint64(0));
        QCOMPARE(empty.value(QStringLiteral("overall")).toMap().value(QStringLiteral("avgScore")).toDouble(), 0.0);
        QVERIFY(!empty.value(QStringLiteral("latest")).toMap().value(QStringLiteral("currentStory")).isValid());

        seed(QStringLiteral("spelling"), QString(), 10, 5, QStringLiteral("2025-01-01T10:00:00.000"));
        QVariantMap stats = awaitTask(ResultRows::getStudentStats(QStringLiteral("ana")));
        QVariantMap latest = stats.value(QStringLiteral("latest")).toMap();
        QCOMPARE(latest.value(QStringLiteral("currentStory")).toString(), QStringLiteral("old"));
        QVERIFY(latest.value(QStringLiteral("previousStory")).toString().isEmpty());
        QCOMPARE(latest.value(QStringLiteral("spell")).toDouble(), 50.0);
        // A type without results is left without a value, so it cannot be mistaken for a score of
        // 0.
        QVERIFY(!latest.value(QStringLiteral("comp")).isValid());

        // Seeded out of date order on purpose for the reads below: the newest spelling row is the
        // one from 4 January with 70, not the one from 1 January with 50. The perceptual type in
        // mixed case has its own figure and must not be taken as spelling.
        seed(QStringLiteral("Percep_Spelling"), QString(), 10, 9, QStringLiteral("2025-01-03T10:00:00.000"));
        seed(QStringLiteral("comprehension"), QString(), 10, 8, QStringLiteral("2025-01-02T10:00:00.000"));
        seed(QStringLiteral("spelling"), QString(), 10, 7, QStringLiteral("2025-01-04T10:00:00.000"));
        stats = awaitTask(ResultRows::getStudentStats(QStringLiteral("ana")));
        latest = stats.value(QStringLiteral("latest")).toMap();
        QCOMPARE(latest.value(QStringLiteral("spell")).toDouble(), 70.0);
        QCOMPARE(latest.value(QStringLiteral("percepSpell")).toDouble(), 90.0);
        QCOMPARE(latest.value(QStringLiteral("comp")).toDouble(), 80.0);
        QCOMPARE(latest.value(QStringLiteral("currentStory")).toString(), QStringLiteral("old"));
        QCOMPARE(latest.value(QStringLiteral("previousStory")).toString(), QStringLiteral("old"));
        const QVariantMap overall = stats.value(QStringLiteral("overall")).toMap();
        QCOMPARE(overall.value(QStringLiteral("sessions")).toLongLong(), qint64(4));
        // The mean of the four scores: (50 + 90 + 80 + 70) / 4 = 72.5.
        QCOMPARE(overall.value(QStringLiteral("avgScore")).toDouble(), 72.5);
        const QVariantList byType = stats.value(QStringLiteral("byType")).toList();
        QCOMPARE(byType.size(), 3);
        // The three groups are expected in type order, which puts spelling last. Its two rows are
        // counted together and the later date is the one reported.
        QCOMPARE(byType.at(2).toMap().value(QStringLiteral("type")).toString(), QStringLiteral("spelling"));
        QCOMPARE(byType.at(2).toMap().value(QStringLiteral("sessions")).toInt(), 2);
        QCOMPARE(byType.at(2).toMap().value(QStringLiteral("last_date")).toString(), QStringLiteral("2025-01-04T10:00:00.000"));
        QCOMPARE(stats.value(QStringLiteral("allResults")).toList().size(), 4);
    }
};

// The .moc include that follows supplies the meta-object code Q_OBJECT needs for a class defined
// in a .cpp file; linking fails without it.
KESTROVA_GUILESS_TEST_MAIN(DbResultsTest)
#include "db_results_test.moc"
