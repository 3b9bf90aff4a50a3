/*
 * Tests two stores for the same word game: one keeps practice checkpoints in a preferences file,
 * the other keeps progress, XP and award rows in the SQLite database. Each test starts with a
 * fresh database, preferences file and owner flag, and builds its stores on top of them. Store
 * calls return coroutine tasks, which a test either awaits at once or leaves pending together to
 * check their order. Results are then read back through the store, from the raw preference value,
 * or over a second database connection, so a test does not rely on the store's own answer alone.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"
#include "data/database/sqlite_worker.h"
#include "features/arcade/diraziru/diraziru_progress_store.h"
#include "features/rewards/ledger/rewards/arcade_xp_store.h"
#include "platform/preferences.h"
#include "core/utils/exact_json.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// This is itself JSON text held in a string, so its quotes are escaped once more when the
// preference key wraps it in an outer array.
const QString kScope = QStringLiteral("[\"u1\",\"t1\",null]");
const QString kPlayer = QStringLiteral("arcade_player:7");
const QString kContent = QStringLiteral("arcade-diraziru-v1:en:2");

// The arcade store's refusal after the account changed, as the test's owner check throws it.
class OwnerChanged : public AppException
{
public:
    OwnerChanged() : AppException(QStringLiteral("The Arcade player changed.")) {}
};

// An owner check that lets the event loop run first, so queued writes really overlap; it fails
// while `*refuse` is set.
ArcadeDiraziruPracticeStore::OwnerCheck ownerCheck(std::shared_ptr<bool> refuse)
{
    // The captured pointer lives in the closure, not in the coroutine frame, so the check must
    // stay alive until its suspended task has finished. The flag is read after the yield, so the
    // value that counts is the one set when the task resumes.
    return [refuse]() -> QCoro::Task<> {
        co_await yieldToEventLoop();
        if (*refuse)
            throw OwnerChanged();
    };
}

// Builds the result of a round on the three-letter word "cat" with a duration of 5000. Two calls
// with the same roundId stand for the same round reported twice.
ArcadeGameResult finished(const QString &roundId, bool won, int wrong, const QVariantMap &more = {})
{
    QVariantMap extra{{"sessionId", roundId}, {"word", "cat"}, {"wordLength", 3}};
    // Entries in `more` replace defaults with the same key.
    extra.insert(more);
    return ArcadeGameResult{won, wrong, 5000, extra};
}

// Counts award rows rather than XP, so a round that was counted in the progress document but got
// no award row shows up as a difference.
int hangmanAwards(SideConnection &side, const QString &player)
{
    return side.value(QStringLiteral("SELECT COUNT(*) FROM student_game_awards WHERE student_slug = ? AND game_id = 'hangman'"),
                      {player})
        .toInt();
}

QVariantMap hangmanDocument(const QString &player)
{
    // Reads the whole stored document past the store, so tests can compare every key before and
    // after a call.
    return awaitTask(ArcadeRows::getGameProgress(player, DiraziruProgressStore::kGameId));
}
} // namespace

class DiraziruStoresTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Preferences> m_preferences;
    // Shared with every owner check made during a test, so flipping it also affects stores that
    // already exist.
    std::shared_ptr<bool> m_refuse;

    // Passing std::nullopt leaves the extra key part out. A null `preferences` selects the
    // fixture's own file.
    ArcadeDiraziruPracticeStore practiceStore(const std::optional<QString> &extra = QStringLiteral("stage:3"),
                                              Preferences *preferences = nullptr) const
    {
        return ArcadeDiraziruPracticeStore(ownerCheck(m_refuse), extra, kContent, kScope, kPlayer,
                                           preferences ? preferences : m_preferences.get());
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_preferences = std::make_unique<Preferences>(m_dir->filePath(QStringLiteral("prefs.ini")));
        m_refuse = std::make_shared<bool>(false);
    }

    void cleanup()
    {
        // Comes first because a failed check leaves its test early, which could otherwise carry an
        // armed write failure into the next test.
        SqliteWorker::failWriteForTesting(0);
        // Background work may still use the preferences or the database, so it has to drain before
        // they are destroyed.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        // The preferences go before the directory that holds their file.
        m_preferences.reset();
        m_dir.reset();
        m_fixture.reset();
    }

    // --- the practice store ----------------------------------------------------------------

    void preferenceKeyIsTheDigestOfItsParts()
    {
        const QString key = practiceStore().preferenceKey();
        // The expected text is written out by hand: a compact JSON array of scope, player, content
        // and extra, in that order. A change in spacing, order or escaping would change the digest
        // and orphan checkpoints already saved.
        const QByteArray parts = "[\"[\\\"u1\\\",\\\"t1\\\",null]\",\"arcade_player:7\",\"arcade-diraziru-v1:en:2\",\"stage:3\"]";
        QCOMPARE(key, QStringLiteral("arcade_diraziru_practice_")
                          + QString::fromLatin1(QCryptographicHash::hash(parts, QCryptographicHash::Sha256).toHex()));
        // A second store with equal parts finds the same checkpoint, while a different extra, a
        // missing extra or a different scope each leads to another key.
        QCOMPARE(practiceStore().preferenceKey(), key);
        QVERIFY(practiceStore(QStringLiteral("stage:4")).preferenceKey() != key);
        QVERIFY(practiceStore(std::nullopt).preferenceKey() != key);
        const ArcadeDiraziruPracticeStore otherScope(ownerCheck(m_refuse), QStringLiteral("stage:3"), kContent,
                                                     QStringLiteral("[\"u2\",\"t1\",null]"), kPlayer, m_preferences.get());
        QVERIFY(otherScope.preferenceKey() != key);
    }

    void practiceCheckpointsFollowTheirWrites()
    {
        const ArcadeDiraziruPracticeStore store = practiceStore();
        QVERIFY(!awaitTask(store.readCheckpoint()));
        // Writes asked one after another land in order, and a read waits for them.
        QCoro::Task<> first = store.saveCheckpoint({{"word", "cat"}, {"elapsed_ms", 10}});
        // A QCoro task starts running when it is called, so both saves are already under way
        // before the read is asked for. The expected result has no elapsed_ms, which shows that a
        // save replaces the checkpoint instead of merging into it.
        QCoro::Task<> second = store.saveCheckpoint({{"word", "dog"}, {"guesses", QVariantList{"d"}}});
        const std::optional<QVariantMap> read = awaitTask(store.readCheckpoint());
        QCOMPARE(read.value_or(QVariantMap()), (QVariantMap{{"word", "dog"}, {"guesses", QVariantList{"d"}}}));
        awaitTask(std::move(first));
        awaitTask(std::move(second));

        QCoro::Task<> deletion = store.complete(finished(QStringLiteral("r1"), true, 0));
        // The read is asked for while the deletion is pending and must already see its effect.
        QVERIFY(!awaitTask(store.readCheckpoint()));
        awaitTask(std::move(deletion));
        QVERIFY(!m_preferences->contains(store.preferenceKey()));
        // Even a won practice round leaves the XP at 0.
        QCOMPARE(awaitTask(store.readXp()), qint64(0));
    }

    void failedPracticeWriteDoesNotBlockTheNext()
    {
        // A plain file stands where the preferences path needs a directory, so nothing can be
        // written below it.
        QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Preferences unwritable(m_dir->filePath(QStringLiteral("blocker/prefs.ini")));
        const ArcadeDiraziruPracticeStore broken = practiceStore(QStringLiteral("stage:3"), &unwritable);
        const ArcadeDiraziruPracticeStore store = practiceStore();
        // Equal keys make both saves concern the same checkpoint, although they go to different
        // files. Without this the second save would prove nothing about waiting behind a failed
        // one.
        QCOMPARE(broken.preferenceKey(), store.preferenceKey());

        QCoro::Task<> failing = broken.saveCheckpoint({{"word", "cat"}});
        // Started before the failure is awaited, so it is asked for while the first save is still
        // unresolved.
        QCoro::Task<> next = store.saveCheckpoint({{"word", "dog"}});
        try {
            awaitTask(std::move(failing));
            QFAIL("the write into an unwritable file succeeded");
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("Practice checkpoint not saved"));
        }
        awaitTask(std::move(next));
        QCOMPARE(awaitTask(store.readCheckpoint()).value_or(QVariantMap()), (QVariantMap{{"word", "dog"}}));
    }

    void failingOwnerCheckWritesAndReadsNothing()
    {
        const ArcadeDiraziruPracticeStore store = practiceStore();
        awaitTask(store.saveCheckpoint({{"word", "cat"}}));
        // Keeps the raw text, so the later comparison catches any rewrite, even one that parses to
        // the same map.
        const std::optional<QString> stored = m_preferences->getString(store.preferenceKey());
        QVERIFY(stored);

        *m_refuse = true;
        QVERIFY_THROWS_EXCEPTION(OwnerChanged, awaitTask(store.saveCheckpoint({{"word", "dog"}})));
        QVERIFY_THROWS_EXCEPTION(OwnerChanged, awaitTask(store.complete(finished(QStringLiteral("r1"), true, 0))));
        QVERIFY_THROWS_EXCEPTION(OwnerChanged, awaitTask(store.readCheckpoint()));
        QVERIFY_THROWS_EXCEPTION(OwnerChanged, awaitTask(store.readXp()));
        // Neither the refused save nor the refused completion, which would have deleted the value,
        // touched it.
        QCOMPARE(m_preferences->getString(store.preferenceKey()), stored);

        *m_refuse = false;
        QCOMPARE(awaitTask(store.readCheckpoint()).value_or(QVariantMap()), (QVariantMap{{"word", "cat"}}));
    }

    void storedValueThatIsNoObjectFailsTheRead()
    {
        const ArcadeDiraziruPracticeStore store = practiceStore();
        // Valid JSON, but an array: the read must throw rather than report that there is no
        // checkpoint.
        m_preferences->setString(store.preferenceKey(), QStringLiteral("[1,2]"));
        QVERIFY_THROWS_EXCEPTION(FormatException, awaitTask(store.readCheckpoint()));
    }

    // --- the progress store ----------------------------------------------------------------

    void deviceXp_data()
    {
        QTest::addColumn<bool>("won");
        QTest::addColumn<int>("wrong");
        QTest::addColumn<int>("xp");
        // A win starts from 35 and loses one for each wrong guess: 35 - 2 = 33.
        QTest::newRow("won with 2 wrong") << true << 2 << 33;
        QTest::newRow("won with none wrong") << true << 0 << 35;
        QTest::newRow("lost") << false << 6 << 14;
        // The deduction for a win stops at ten, so 12 wrong guesses give 35 - 10 = 25, not 23.
        QTest::newRow("more wrong than ten") << true << 12 << 25;
    }

    void deviceXp()
    {
        QFETCH(bool, won);
        QFETCH(int, wrong);
        // QTEST compares with the "xp" column of the current data row.
        QTEST(DiraziruProgressStore::deviceXp(finished(QStringLiteral("r"), won, wrong)), "xp");
    }

    void completionCountsOnce()
    {
        SideConnection side(m_fixture->databasePath());
        const DiraziruProgressStore store(QStringLiteral("ana"));
        // Puts an unrelated key into the document first, to show later that checkpoints and
        // completions keep what they don't own.
        awaitTask(ArcadeRows::updateGameProgress(QStringLiteral("ana"), DiraziruProgressStore::kGameId, [](QVariantMap progress) {
            progress.insert("theme", "meadow");
            return progress;
        }));
        awaitTask(store.saveCheckpoint({{"session_id", "r1"}, {"word", "cat"}}));
        QCOMPARE(awaitTask(store.readCheckpoint()).value_or(QVariantMap()).value("word").toString(), QStringLiteral("cat"));

        awaitTask(store.complete(finished(QStringLiteral("r1"), true, 2)));
        // Snapshot after the first completion; the repeated completion and the late checkpoint
        // must leave the document equal to it.
        const QVariantMap first = hangmanDocument(QStringLiteral("ana"));
        awaitTask(store.complete(finished(QStringLiteral("r1"), true, 2)));
        // A checkpoint of the completed round is not stored again.
        awaitTask(store.saveCheckpoint({{"session_id", "r1"}, {"word", "cat"}}));
        QCOMPARE(hangmanDocument(QStringLiteral("ana")), first);

        QVERIFY(first.value("checkpoint").isNull());
        QVERIFY(!awaitTask(store.readCheckpoint()));
        QCOMPARE(first.value("last_session_id").toString(), QStringLiteral("r1"));
        QCOMPARE(first.value("total_xp").toInt(), 33);
        QCOMPARE(first.value("theme").toString(), QStringLiteral("meadow"));
        // For this player the award row records that the round was counted, so the document needs
        // no list of rounds.
        QVERIFY(!first.contains("completed_sessions"));
        QCOMPARE(hangmanAwards(side, QStringLiteral("ana")), 1);
        QCOMPARE(awaitTask(store.readXp()), qint64(33));
        const QVariantMap award = side.rows(QStringLiteral("SELECT id, xp_awarded, metrics_json FROM student_game_awards")).value(0);
        // The id joins player, game and round, so a repeat of r1 leads to the same id instead of a
        // second award.
        QCOMPARE(award.value("id").toString(), QStringLiteral("ana::hangman::r1"));
        const QVariantMap metrics = ExactJson::parse(award.value("metrics_json").toByteArray()).value_or(QVariant()).toMap();
        // The score equals the wordLength of the won round, 3, and is separate from the 33 XP.
        QCOMPARE(metrics.value("score").toInt(), 3);
        QCOMPARE(metrics.value("wrongGuesses").toInt(), 2);
        QCOMPARE(metrics.value("durationMs").toInt(), 5000);
        QCOMPARE(metrics.value("word").toString(), QStringLiteral("cat"));
        QCOMPARE(metrics.value("won"), QVariant(true));

        // The next round: a lost word earns 14 and scores nothing.
        awaitTask(store.complete(finished(QStringLiteral("r2"), false, 6)));
        // 33 from the first round plus 14 for the loss.
        QCOMPARE(hangmanDocument(QStringLiteral("ana")).value("total_xp").toInt(), 47);
        QCOMPARE(awaitTask(store.readXp()), qint64(47));
        QCOMPARE(hangmanAwards(side, QStringLiteral("ana")), 2);
    }

    void failedCompletionChangesNothing()
    {
        SideConnection side(m_fixture->databasePath());
        const DiraziruProgressStore store(QStringLiteral("ana"));
        awaitTask(store.saveCheckpoint({{"session_id", "r1"}, {"word", "cat"}}));
        const QVariantMap before = hangmanDocument(QStringLiteral("ana"));

        // Arms a failure for the completion below; passing 0 disarms it again.
        SqliteWorker::failWriteForTesting(1);
        QVERIFY_THROWS_EXCEPTION(SqliteException, awaitTask(store.complete(finished(QStringLiteral("r1"), true, 2))));
        SqliteWorker::failWriteForTesting(0);
        // The completion is all or nothing: the checkpoint is still there, no XP was added and no
        // award row exists.
        QCOMPARE(hangmanDocument(QStringLiteral("ana")), before);
        QCOMPARE(hangmanAwards(side, QStringLiteral("ana")), 0);

        // The failed attempt must not have marked r1 as counted, so the retry earns its 33 XP once
        // and the repeat adds nothing.
        awaitTask(store.complete(finished(QStringLiteral("r1"), true, 2)));
        awaitTask(store.complete(finished(QStringLiteral("r1"), true, 2)));
        QCOMPARE(hangmanAwards(side, QStringLiteral("ana")), 1);
        QCOMPARE(hangmanDocument(QStringLiteral("ana")).value("total_xp").toInt(), 33);
    }

    void roundsListedWithoutDeviceXp_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<bool>("newRewards");
        QTest::addColumn<int>("totalXp");
        // The guest still collects device XP, 33 + 14 = 47, whereas rounds flagged newRewards add
        // none. Neither case writes award rows.
        QTest::newRow("the guest") << "arcade_guest" << false << 47;
        QTest::newRow("a reward-scheme round") << "ana" << true << 0;
    }

    void roundsListedWithoutDeviceXp()
    {
        QFETCH(QString, player);
        QFETCH(bool, newRewards);
        SideConnection side(m_fixture->databasePath());
        const DiraziruProgressStore store(player);
        const QVariantMap more{{"newRewards", newRewards}};
        awaitTask(store.complete(finished(QStringLiteral("r1"), true, 2, more)));
        awaitTask(store.complete(finished(QStringLiteral("r2"), false, 6, more)));
        // Repeats r1 after r2, when last_session_id no longer names it. Only the
        // completed_sessions map can recognise the repeat, and last_session_id has to stay at r2.
        awaitTask(store.complete(finished(QStringLiteral("r1"), true, 2, more)));
        const QVariantMap progress = hangmanDocument(player);
        QCOMPARE(progress.value("completed_sessions").toMap(), (QVariantMap{{"r1", true}, {"r2", true}}));
        QCOMPARE(progress.value("last_session_id").toString(), QStringLiteral("r2"));
        QTEST(progress.value("total_xp").toInt(), "totalXp");
        QCOMPARE(hangmanAwards(side, player), 0);
        if (player == QLatin1String("arcade_guest"))
            QCOMPARE(awaitTask(store.readXp()), qint64(47));
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included after the class
// for the test slots to be found and linked.
KESTROVA_GUILESS_TEST_MAIN(DiraziruStoresTest)
#include "diraziru_stores_test.moc"
