/*
 * Drives MemoryProgressStore against a fresh SQLite database per test and checks what it reads,
 * saves, migrates and refuses. A test usually seeds the learner's raw progress document through
 * ArcadeRows, calls the store, then compares the returned snapshot or update with the document and
 * with award rows counted over a second connection. Whether a reward account is stored for the
 * learner decides much of the outcome, since it switches totals and best-board rules to the
 * verified kind. Preferences, the account store, the session and the write-failure switch are
 * process-wide, so init and cleanup set them up and clear them around every test. Saves can leave
 * background work behind, so a test settles before it counts awards.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/arcade/memory/memory_progress_store.h"
#include "features/services/game_kit/rules/memory_timed_challenge.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"

#include <QTest>

#include <memory>
#include <optional>

namespace {

const QString kMpsLearner = QStringLiteral("amy");
// The key that a blank learner name falls back to, as guestMigration checks.
const QString kMpsGuest = QStringLiteral("arcade_guest");
const QString kMpsGame = QStringLiteral("memory_match");
// Passed as the progress key in place of kMpsGame. Progress under it lives in a separate document,
// takes nothing from older preferences and records no device XP.
const QString kMpsStageKey = QStringLiteral("memory_stage_t1_l2");
// A guest's older preferences: one best on level 3.
const QString kMpsOlderBest =
    QStringLiteral("{\"3\": {\"timeSeconds\": 40, \"moves\": 9, \"accuracy\": 0.67, \"xp\": 55}}");

// Account snapshots and the upgrade mark are both stored under this key, so the two kinds of
// account state in rewardAccountTotal belong to one scope.
QString mpsScope()
{
    return RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre);
}

// Reads the stored map without going through the store, so a test can check keys that a snapshot
// does not show, such as last_metrics, and can tell a missing key from a null one.
QVariantMap mpsDocument(const QString &learner, const QString &game = kMpsGame)
{
    return awaitTask(ArcadeRows::getGameProgress(learner, game));
}

// The callback ignores the current document and returns the given one, so this replaces the whole
// document instead of merging into it. Keys from an earlier write do not survive.
void mpsWriteDocument(const QString &learner, const QVariantMap &document, const QString &game = kMpsGame)
{
    awaitTask(ArcadeRows::updateGameProgress(learner, game, [document](const QVariantMap &) { return document; }));
}

// Builds one best_by_level entry in its stored form, with the same four keys as the entry in
// kMpsOlderBest.
QVariantMap mpsStats(int seconds, int moves, double accuracy, int xp)
{
    return {{"timeSeconds", seconds}, {"moves", moves}, {"accuracy", accuracy}, {"xp", xp}};
}

// The session id ties a checkpoint to the result that finishes it. The level defaults to 2 while
// mpsResult plays level 4, so the tests that clear a checkpoint also show that the level is not
// compared.
QVariantMap mpsBoard(const QString &mode, const QString &sessionId, int level = 2)
{
    return {{"card_mode", mode}, {"session_id", sessionId}, {"level", level}};
}

// The level-4 board every save below plays: 6 pairs in 8 moves and 20 seconds.
MemoryResult mpsResult(int level = 4)
{
    return MemoryResult::calculate(level, 6, 8, 20);
}

} // namespace

class MemoryProgressStoreTest : public QObject
{
    Q_OBJECT

private:
    // Declared before m_config because the override is built from its origin; members are
    // destroyed in reverse order, so the service outlives the override.
    FakeRewardsService m_fake;
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A second connection to the fixture's database file. Award rows are counted with plain SQL
    // here, independent of the code under test.
    std::unique_ptr<SideConnection> m_side;

    // Saves an account with a policy for the learner in the local account store. From then on the
    // learner's boards count as verified, whatever awarded XP is passed to saveResult.
    void storeAccount(const QString &learner = kMpsLearner)
    {
        const QVariantMap document = RewardDocs::centreLearner(learner).withPolicy().map();
        QVERIFY(awaitTask(RewardAccountStore::instance().save(
            learner, mpsScope(), RewardAccountSnapshot::fromJson(document, learner, RewardDocs::kTenant))));
    }

    // Counts the learner's rows over all games, so a test expecting 0 also rules out an award
    // filed under another game.
    qint64 awards(const QString &learner)
    {
        return m_side->value(QStringLiteral("SELECT COUNT(*) FROM student_game_awards WHERE student_slug = ?"), {learner})
            .toLongLong();
    }

    // The device's XP awards of the learner (the ledger the XP totals are made from).
    qint64 recordedXp(const QString &learner)
    {
        // SUM over no rows is NULL in SQL; COALESCE turns that into 0 for a learner without
        // awards.
        return m_side
            ->value(QStringLiteral("SELECT COALESCE(SUM(xp_awarded), 0) FROM student_game_awards WHERE student_slug = ?"),
                    {learner})
            .toLongLong();
    }

    // Polls, with the event loop running, until no ErrorZone work is left. Without it an award
    // count could be taken while work started by a save is still going on.
    void settle()
    {
        QTRY_COMPARE(ErrorZone::running(), 0);
    }

private Q_SLOTS:
    // One override serves the whole class. The fake service keeps its origin, and init only resets
    // its state between tests.
    void initTestCase() { m_config.emplace(m_fake.origin()); }

    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        // Cleared before anything reads progress: leftover memory.* values would be migrated into
        // the next guest document.
        Preferences::instance().clear();
        m_fixture = std::make_unique<DatabaseFixture>();
        // Awaited so that the database has been opened before the side connection goes to the same
        // file.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        startRewardTestSession(m_secure);
        ArcadeCloudService::resetForTesting();
        m_fake.reset();
        // The device XP record starts background sync work; its failures are not this test's.
        ErrorZone::setHandler([](std::exception_ptr) {});
    }

    void cleanup()
    {
        // Has to come first: background work may still need the database, and its failures must
        // still reach the silent handler installed by init, not the default one restored below.
        settle();
        // A failed check returns from the test at once, so failedWrite may not reach its own
        // disarming call. Repeating it here keeps an armed failure out of the next test.
        SqliteWorker::failWriteForTesting(0);
        ErrorZone::resetHandler();
        // The side connection is closed before the fixture that owns the database path goes away.
        m_side.reset();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        Preferences::instance().clear();
    }

    // The first read of an empty guest document copies the older preferences into it. The second
    // read shows that this happens once: the preference is raised to 999 in between, yet the total
    // stays 120.
    void guestMigration()
    {
        Preferences &preferences = Preferences::instance();
        preferences.setString(QStringLiteral("memory.best_by_level"), kMpsOlderBest);
        preferences.setInt(QStringLiteral("memory.total_xp"), 120);

        // Two spaces, not an empty string: the name is trimmed before the store decides that it is
        // blank.
        const MemoryProgressStore store(QStringLiteral("  "));
        QCOMPARE(store.learnerKey(), kMpsGuest);
        const MemoryProgressSnapshot snapshot = awaitTask(store.read());
        QCOMPARE(snapshot.totalXp, 120);
        // The migrated best is on level 3, but a migrated best does not unlock levels, so the
        // highest stays at its starting value of 1.
        QCOMPARE(snapshot.highestUnlocked, 1);
        QVERIFY(!snapshot.rewardsVerified);
        QCOMPARE(snapshot.bestByLevel.keys(), QList<int>{3});
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        QCOMPARE(snapshot.bestByLevel.value(3), (MemoryLevelStats{40, 9, 0.67, 55}));
        QCOMPARE(mpsDocument(kMpsGuest).keys(), QStringList({"best_by_level", "highest_unlocked", "total_xp"}));

        // The preferences stay, and a document that is no longer empty is never migrated again.
        preferences.setInt(QStringLiteral("memory.total_xp"), 999);
        QCOMPARE(awaitTask(store.read()).totalXp, 120);
        QVERIFY(preferences.contains(QStringLiteral("memory.best_by_level")));
    }

    // Each row breaks one condition of the migration and leaves the other two as in
    // guestMigration: the learner is the guest, the key is the plain game key, and the text parses
    // as JSON.
    void noMigration_data()
    {
        QTest::addColumn<QString>("learner");
        QTest::addColumn<QString>("progressKey");
        QTest::addColumn<QString>("bestText");
        QTest::newRow("signed-in learner") << kMpsLearner << kMpsGame << kMpsOlderBest;
        QTest::newRow("stage progress key") << kMpsGuest << kMpsStageKey << kMpsOlderBest;
        QTest::newRow("not JSON") << kMpsGuest << kMpsGame << QStringLiteral("{\"3\": ");
    }

    void noMigration()
    {
        QFETCH(QString, learner);
        QFETCH(QString, progressKey);
        QFETCH(QString, bestText);
        Preferences::instance().setString(QStringLiteral("memory.best_by_level"), bestText);
        Preferences::instance().setInt(QStringLiteral("memory.total_xp"), 120);
        const MemoryProgressSnapshot snapshot = awaitTask(MemoryProgressStore(learner, false, progressKey).read());
        // The XP preference is valid in every row, also beside the broken JSON. It is still not
        // taken, so the migration is all or nothing.
        QCOMPARE(snapshot.totalXp, 0);
        QVERIFY(snapshot.bestByLevel.isEmpty());
        // The read must not write a partial document either: a document that is no longer empty
        // would block a later migration.
        QVERIFY(mpsDocument(learner, progressKey).isEmpty());
    }

    // The stored document says 7 in every row, so 50 can only come from the account. The last row
    // expects 0 and verified: once a learner is marked as needing the upgrade, the document's 7 is
    // no longer shown, even though no account is here to give a total.
    void rewardAccountTotal_data()
    {
        QTest::addColumn<QString>("learner");
        QTest::addColumn<bool>("localPractice");
        QTest::addColumn<qint64>("totalXp");
        QTest::addColumn<bool>("verified");
        QTest::newRow("account: its arcade XP") << kMpsLearner << false << qint64(50) << true;
        QTest::newRow("account, local practice: the document") << kMpsLearner << true << qint64(7) << false;
        QTest::newRow("no account: the document") << QStringLiteral("bob") << false << qint64(7) << false;
        QTest::newRow("moved to the rewards scheme, no account here") << QStringLiteral("cara") << false << qint64(0) << true;
    }

    void rewardAccountTotal()
    {
        QFETCH(QString, learner);
        QFETCH(bool, localPractice);
        QFETCH(qint64, totalXp);
        QFETCH(bool, verified);
        storeAccount();
        // The setup is the same for all rows: amy has an account, cara has only the mark, and bob
        // has neither. The row's learner and the local practice flag pick the case.
        awaitTask(RewardAccountStore::instance().markUpgradeRequired(QStringLiteral("cara"), mpsScope()));
        mpsWriteDocument(learner, {{"total_xp", 7}});
        const MemoryProgressSnapshot snapshot = awaitTask(MemoryProgressStore(learner, localPractice).read());
        QCOMPARE(snapshot.totalXp, totalXp);
        QCOMPARE(snapshot.rewardsVerified, verified);
    }

    // Shows how loosely shaped values are read: numbers are cut and clamped, and unusable entries
    // are dropped one by one without failing the read.
    void readsStoredShapes()
    {
        const QVariantMap letters = mpsBoard(QStringLiteral("letters"), QStringLiteral("s-letters"));
        // 12.9 is cut to 12, not rounded to 13, and 40 is clamped to 20. "Letters" does not match
        // because of its capital, so the mode falls back to pictures. Of the bests, "x" is no
        // level and "4" holds no map, while "5" stays with its missing fields as 0. Of the
        // checkpoints, "pictures" holds no map and "numbers" holds a board whose own card_mode
        // says letters, so only "letters" remains.
        mpsWriteDocument(kMpsLearner,
                         {{"total_xp", 12.9},
                          {"highest_unlocked", 40},
                          {"card_mode", "Letters"},
                          {"best_by_level", QVariantMap{{"x", mpsStats(1, 1, 1, 1)}, {"4", "text"}, {"5", QVariantMap{{"moves", 3}}}}},
                          {"checkpoints", QVariantMap{{"pictures", "board"}, {"letters", letters}, {"numbers", letters}}}});
        const MemoryProgressSnapshot snapshot = awaitTask(MemoryProgressStore(kMpsLearner, true).read());
        QCOMPARE(snapshot.totalXp, 12);
        QCOMPARE(snapshot.highestUnlocked, 20);
        QCOMPARE(snapshot.cardMode, MemoryCardMode::pictures);
        QCOMPARE(snapshot.bestByLevel.keys(), QList<int>{5});
        QCOMPARE(snapshot.bestByLevel.value(5), (MemoryLevelStats{0, 3, 0, 0}));
        QCOMPARE(snapshot.checkpoints.keys(), QList<MemoryCardMode>{MemoryCardMode::letters});
        // The plain checkpoint field follows the current card mode. That is pictures here, which
        // has no board, so it is empty although a letters board exists.
        QCOMPARE(snapshot.checkpoint, std::optional<QVariantMap>());
        QCOMPARE(snapshot.checkpointFor(MemoryCardMode::letters), std::optional<QVariantMap>(letters));

        // The lower end of the clamp: together with the 40 above, the highest level stays within 1
        // to 20.
        mpsWriteDocument(kMpsLearner, {{"highest_unlocked", -3}});
        QCOMPARE(awaitTask(MemoryProgressStore(kMpsLearner, true).read()).highestUnlocked, 1);

        const MemoryProgressSnapshot empty;
        QCOMPARE(empty.highestUnlocked, 1);
        QCOMPARE(empty.cardMode, MemoryCardMode::pictures);
        QCOMPARE(empty.checkpointFor(MemoryCardMode::pictures), std::optional<QVariantMap>());
    }

    // The counterpart of readsStoredShapes: a numeric field holding text or a boolean is an error,
    // even where QVariant itself could convert it, such as "12" or true. A fraction like 12.9 is
    // still a number and is accepted.
    void refusesNonNumbers_data()
    {
        QTest::addColumn<QVariantMap>("document");
        QTest::newRow("total as text") << QVariantMap{{"total_xp", "12"}};
        QTest::newRow("highest as boolean") << QVariantMap{{"highest_unlocked", true}};
        QTest::newRow("best moves as text") << QVariantMap{{"best_by_level", QVariantMap{{"2", QVariantMap{{"moves", "3"}}}}}};
    }

    void refusesNonNumbers()
    {
        QFETCH(QVariantMap, document);
        mpsWriteDocument(kMpsGuest, document);
        const MemoryProgressStore store(kMpsGuest);
        // awaitTask rethrows the task's exception in the test, which is what lets the macro catch
        // it.
        QVERIFY_THROWS_EXCEPTION(TypeError, awaitTask(store.read()));
        // A save reads the document the same way and leaves it as it was.
        QVERIFY_THROWS_EXCEPTION(TypeError, awaitTask(store.saveResult(mpsResult(), MemoryCardMode::pictures,
                                                                       QStringLiteral("s1"), std::nullopt)));
        QCOMPARE(mpsDocument(kMpsGuest), document);
    }

    // Finishing level L gives max(highest, L + 1), at most 20: level 3 at 7 gives max(7, 4) = 7,
    // level 7 at 7 gives 8, and level 20 would give 21 but is held at 20. A timed board unlocks
    // only from two stars on, so one star on level 2 leaves 2 in place.
    void unlocking_data()
    {
        QTest::addColumn<int>("highest");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("stars"); // -1: a free board
        QTest::addColumn<int>("expected");
        QTest::newRow("level 3 at 7 keeps 7") << 7 << 3 << -1 << 7;
        QTest::newRow("level 7 at 7 gives 8") << 7 << 7 << -1 << 8;
        QTest::newRow("level 20 stays 20") << 20 << 20 << -1 << 20;
        QTest::newRow("timed, 1 star: unchanged") << 2 << 2 << 1 << 2;
        QTest::newRow("timed, 2 stars: next level") << 2 << 2 << 2 << 3;
    }

    void unlocking()
    {
        QFETCH(int, highest);
        QFETCH(int, level);
        QFETCH(int, stars);
        QFETCH(int, expected);
        // Step 1 under the newest rules: a 2 x 2 board.
        const MemoryTimedChallenge challenge(MemoryTimedChallenge::kVersion3, 1, 1);
        // Two pairs in two moves is a board without a miss. The one-star row takes a third move,
        // and below also a longer time than the target.
        MemoryResult result = MemoryResult::calculate(level, 2, stars == 1 ? 3 : 2, 5);
        if (stars > 0) {
            const qint64 elapsed = stars == 1 ? 5000 : challenge.targetMs();
            // Checks the setup itself: if the star rules change, the test stops here instead of
            // reporting a misleading unlock result.
            QCOMPARE(challenge.stars(result.moves(), elapsed), stars);
            result = result.withChallenge(1, elapsed, 1, MemoryTimedChallenge::kVersion3);
        }
        mpsWriteDocument(kMpsGuest, {{"highest_unlocked", highest}});
        // The awarded 9 is passed for free boards too, where it must be ignored: their best keeps
        // the XP calculated from the result.
        const MemoryProgressUpdate update =
            awaitTask(MemoryProgressStore(kMpsGuest).saveResult(result, MemoryCardMode::pictures, QStringLiteral("s1"), 9));
        QCOMPARE(update.highestUnlocked, expected);
        // A new store object does the reading, so the values come from the database and not from
        // the object that saved them.
        const MemoryProgressSnapshot after = awaitTask(MemoryProgressStore(kMpsGuest).read());
        QCOMPARE(after.highestUnlocked, expected);
        QVERIFY(after.bestByLevel.contains(level));
        // A timed board is verified: it keeps the awarded XP and adds nothing to the total.
        QCOMPARE(after.bestByLevel.value(level).xp, stars > 0 ? 9 : result.xpGained());
        QCOMPARE(after.totalXp, stars > 0 ? 0 : result.xpGained());
        QCOMPARE(mpsDocument(kMpsGuest).value("last_session_id").toString(), QStringLiteral("s1"));
    }

    // Each row starts from the values of the board to be played and shifts the old best around
    // them, so the rows stay right if the XP or accuracy formula changes. To show the order of the
    // criteria, a row ties on the earlier ones and often makes the later ones point the other way.
    void betterBoard_data()
    {
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QVariantMap>("oldBest");
        QTest::addColumn<bool>("replaced");
        const MemoryResult r = mpsResult();
        const int xp = r.xpGained();
        const double accuracy = r.accuracy();
        // Not verified: XP, then fewer seconds, then fewer moves, then accuracy.
        QTest::newRow("free: same XP and time, fewer moves")
            << false << mpsStats(r.timeSeconds(), r.moves() + 1, accuracy, xp) << true;
        QTest::newRow("free: less XP though faster in fewer moves")
            << false << mpsStats(r.timeSeconds() - 10, r.moves() - 4, accuracy, xp + 1) << false;
        // The old best has 21 seconds against 20 but just 1 move and full accuracy. It is still
        // replaced, because time is compared before moves and accuracy.
        QTest::newRow("free: same XP, one second faster") << false << mpsStats(r.timeSeconds() + 1, 1, 1.0, xp) << true;
        QTest::newRow("free: a tie keeps the old best") << false << mpsStats(r.timeSeconds(), r.moves(), accuracy, xp) << false;
        // Verified: accuracy, then fewer moves, then fewer seconds; the XP is not compared.
        QTest::newRow("verified: same accuracy and moves, one second faster")
            << true << mpsStats(r.timeSeconds() + 1, r.moves(), accuracy, 0) << true;
        // The old best wins on accuracy alone.
        QTest::newRow("verified: lower accuracy though fewer moves and faster")
            << true << mpsStats(1, r.moves() - 2, accuracy + 0.05, 0) << false;
        // The old 999 XP against the awarded 40 has no effect, and an exact tie on the other
        // values writes nothing new.
        QTest::newRow("verified: a tie keeps the old best")
            << true << mpsStats(r.timeSeconds(), r.moves(), accuracy, 999) << false;
    }

    void betterBoard()
    {
        QFETCH(bool, verified);
        QFETCH(QVariantMap, oldBest);
        QFETCH(bool, replaced);
        if (verified)
            storeAccount();
        mpsWriteDocument(kMpsLearner, {{"best_by_level", QVariantMap{{"4", oldBest}}}});
        const MemoryResult result = mpsResult();
        // 40 is passed in both kinds of row. Only the stored account makes it count, so an
        // unverified best ends up with the XP of the result instead.
        awaitTask(MemoryProgressStore(kMpsLearner).saveResult(result, MemoryCardMode::pictures, QStringLiteral("s1"), 40));
        const MemoryLevelStats best = awaitTask(MemoryProgressStore(kMpsLearner).read()).bestByLevel.value(4);
        const MemoryLevelStats played{result.timeSeconds(), result.moves(), result.accuracy(),
                                      verified ? 40 : result.xpGained()};
        QCOMPARE(best, replaced ? played : MemoryLevelStats::fromJson(oldBest));
    }

    // The two flags are opposites in every row, because a finished board is remembered in one of
    // two ways. A signed-in learner on the plain game key gets a device XP award and last_metrics;
    // the guest, local practice and the stage key get a completed_sessions list in the document.
    void savePaths_data()
    {
        QTest::addColumn<QString>("learner");
        QTest::addColumn<bool>("localPractice");
        QTest::addColumn<QString>("progressKey");
        QTest::addColumn<bool>("deviceXp");
        QTest::addColumn<bool>("listsSessions");
        QTest::newRow("signed-in learner without an account") << kMpsLearner << false << kMpsGame << true << false;
        QTest::newRow("guest") << kMpsGuest << false << kMpsGame << false << true;
        QTest::newRow("local practice") << kMpsLearner << true << kMpsGame << false << true;
        QTest::newRow("stage progress key") << kMpsLearner << false << kMpsStageKey << false << true;
    }

    void savePaths()
    {
        QFETCH(QString, learner);
        QFETCH(bool, localPractice);
        QFETCH(QString, progressKey);
        QFETCH(bool, deviceXp);
        QFETCH(bool, listsSessions);
        const MemoryProgressStore store(learner, localPractice, progressKey);
        // Starts with a total and a finished session, so the test can see that the save adds to
        // the one and does not lose the other.
        mpsWriteDocument(learner, {{"total_xp", 10}, {"last_session_id", "earlier"}}, progressKey);
        awaitTask(store.saveCheckpoint(mpsBoard(QStringLiteral("pictures"), QStringLiteral("s1"))));
        // A board in another mode, there to prove that finishing the pictures board removes only
        // the pictures checkpoint.
        awaitTask(store.saveCheckpoint(mpsBoard(QStringLiteral("letters"), QStringLiteral("s2"))));
        const MemoryResult result = mpsResult();

        const MemoryProgressUpdate update =
            awaitTask(store.saveResult(result, MemoryCardMode::pictures, QStringLiteral("s1"), std::nullopt));
        settle();
        QCOMPARE(update.totalXp, 10 + result.xpGained());
        const QVariantMap first = mpsDocument(learner, progressKey);
        QCOMPARE(first.value("total_xp").toLongLong(), 10 + result.xpGained());
        QCOMPARE(first.value("last_session_id").toString(), QStringLiteral("s1"));
        QCOMPARE(first.value("last_session_ids").toMap(), (QVariantMap{{"pictures", "s1"}}));
        QCOMPARE(first.value("checkpoints").toMap().keys(), QStringList{"letters"});
        // Both halves are needed: value() gives a null variant for a missing key as well, so
        // isNull alone would not prove that the key is written.
        QVERIFY(first.contains("checkpoint") && first.value("checkpoint").isNull());
        QCOMPARE(first.contains("last_metrics"), deviceXp);
        // "earlier" was stored only as last_session_id. The save carries it into the list, so a
        // session finished before the list existed is still recognised.
        if (listsSessions)
            QCOMPARE(first.value("completed_sessions").toMap(), (QVariantMap{{"earlier", true}, {"s1", true}}));
        else
            QVERIFY(!first.contains("completed_sessions"));
        QCOMPARE(awards(learner), deviceXp ? 1 : 0);
        const qint64 xpAfterFirst = deviceXp ? result.xpGained() : 0;
        QCOMPARE(recordedXp(learner), xpAfterFirst);

        // The same board again: nothing changes and nothing is added; the totals come back.
        const MemoryProgressUpdate again =
            awaitTask(store.saveResult(result, MemoryCardMode::pictures, QStringLiteral("s1"), std::nullopt));
        settle();
        // The repeat is recognised by its session id and returns the same totals as the first
        // save, so a caller may retry without counting the XP twice.
        QCOMPARE(again, update);
        QCOMPARE(mpsDocument(learner, progressKey), first);
        QCOMPARE(awards(learner), deviceXp ? 1 : 0);
        QCOMPARE(recordedXp(learner), xpAfterFirst);
        if (deviceXp) {
            const QVariantMap metrics = first.value("last_metrics").toMap();
            QCOMPARE(metrics.value("won").toBool(), true);
            // The score is the accuracy as a percentage, so 0.5 would be stored as 50.
            QCOMPARE(metrics.value("score").toDouble(), result.accuracy() * 100.0);
            QCOMPARE(metrics.value("card_mode").toString(), QStringLiteral("pictures"));
            QCOMPARE(metrics.value("xpGained").toLongLong(), result.xpGained());
        }
    }

    // With an account the save still records the best and the finished session, but leaves the XP
    // total to the account. An unverified save would have raised the document's 10 by the XP of
    // the result.
    void verifiedSaveKeepsTheTotal()
    {
        storeAccount();
        mpsWriteDocument(kMpsLearner, {{"total_xp", 10}});
        const MemoryProgressUpdate update = awaitTask(
            MemoryProgressStore(kMpsLearner).saveResult(mpsResult(), MemoryCardMode::letters, QStringLiteral("s1"), 25));
        // The account's arcade XP is shown; the document's total and the device XP stay.
        QCOMPARE(update.totalXp, 50);
        const QVariantMap document = mpsDocument(kMpsLearner);
        QCOMPARE(document.value("total_xp").toLongLong(), 10);
        // The best carries the awarded 25, not the XP calculated from the result.
        QCOMPARE(document.value("best_by_level").toMap().value("4").toMap().value("xp").toLongLong(), 25);
        QCOMPARE(document.value("last_session_ids").toMap(), (QVariantMap{{"letters", "s1"}}));
        QCOMPARE(awards(kMpsLearner), 0);
    }

    // The number says which write fails, counted from the moment the failure is armed. The third
    // row value matters most: with 3 the award is already written, so it has to be undone together
    // with the document.
    void failedWrite_data()
    {
        QTest::addColumn<QString>("learner");
        QTest::addColumn<int>("failingWrite");
        QTest::newRow("device XP: first write") << kMpsLearner << 1;
        QTest::newRow("device XP: after the award is written") << kMpsLearner << 3;
        QTest::newRow("direct: first write") << kMpsGuest << 1;
    }

    void failedWrite()
    {
        QFETCH(QString, learner);
        QFETCH(int, failingWrite);
        const MemoryProgressStore store(learner);
        // Saved before the failure is armed, so its own writes are not counted. It also gives the
        // document a checkpoint that a half-finished save would lose.
        awaitTask(store.saveCheckpoint(mpsBoard(QStringLiteral("pictures"), QStringLiteral("s1"))));
        const QVariantMap before = mpsDocument(learner);
        const qint64 xpBefore = recordedXp(learner);
        const MemoryResult result = mpsResult();

        SqliteWorker::failWriteForTesting(failingWrite);
        QVERIFY_THROWS_EXCEPTION(SqliteException, awaitTask(store.saveResult(result, MemoryCardMode::pictures,
                                                                             QStringLiteral("s1"), std::nullopt)));
        SqliteWorker::failWriteForTesting(0);
        // Document, XP sum and award count must all be as before: the save takes effect completely
        // or not at all.
        QCOMPARE(mpsDocument(learner), before);
        QCOMPARE(recordedXp(learner), xpBefore);
        QCOMPARE(awards(learner), 0);

        // The first call shows that the failed attempt did not mark s1 as finished, since its XP
        // is now added. The second is a repeat and adds nothing, so the total equals the XP of one
        // board.
        awaitTask(store.saveResult(result, MemoryCardMode::pictures, QStringLiteral("s1"), std::nullopt));
        awaitTask(store.saveResult(result, MemoryCardMode::pictures, QStringLiteral("s1"), std::nullopt));
        settle();
        QCOMPARE(mpsDocument(learner).value("total_xp").toLongLong(), result.xpGained());
        QCOMPARE(awards(learner), learner == kMpsGuest ? 0 : 1);
        QCOMPARE(recordedXp(learner), learner == kMpsGuest ? 0 : result.xpGained());
    }

    // The two learners remember finished boards differently, as savePaths shows, so the check for
    // a late checkpoint has to work from either record.
    void lateCheckpointDropped_data()
    {
        QTest::addColumn<QString>("learner");
        QTest::newRow("guest (listed sessions)") << kMpsGuest;
        QTest::newRow("signed-in learner (last session ids)") << kMpsLearner;
    }

    void lateCheckpointDropped()
    {
        QFETCH(QString, learner);
        const MemoryProgressStore store(learner);
        const QVariantMap board = mpsBoard(QStringLiteral("letters"), QStringLiteral("s1"));
        awaitTask(store.saveCheckpoint(board));
        QCOMPARE(awaitTask(store.read()).checkpointFor(MemoryCardMode::letters), std::optional<QVariantMap>(board));
        awaitTask(store.saveResult(mpsResult(), MemoryCardMode::letters, QStringLiteral("s1"), std::nullopt));
        settle();
        QCOMPARE(awaitTask(store.read()).checkpointFor(MemoryCardMode::letters), std::optional<QVariantMap>());

        // The finished board's late checkpoint is dropped; the next board's is kept.
        awaitTask(store.saveCheckpoint(board));
        QCOMPARE(awaitTask(store.read()).checkpointFor(MemoryCardMode::letters), std::optional<QVariantMap>());
        // Same mode and level as the finished board, only the session id differs. A checkpoint is
        // therefore refused by its session, not because its mode was just finished.
        const QVariantMap next = mpsBoard(QStringLiteral("letters"), QStringLiteral("s2"));
        awaitTask(store.saveCheckpoint(next));
        QCOMPARE(awaitTask(store.read()).checkpointFor(MemoryCardMode::letters), std::optional<QVariantMap>(next));
    }

    // An older document holds a single board under "checkpoint" instead of one per mode. The rows
    // are the saves that may come next and must not lose that board.
    void olderSingleCheckpoint_data()
    {
        QTest::addColumn<QString>("nextSave");
        QTest::newRow("a pictures checkpoint") << QStringLiteral("checkpoint");
        QTest::newRow("a pictures result") << QStringLiteral("result");
        QTest::newRow("choosing a card mode") << QStringLiteral("card mode");
    }

    void olderSingleCheckpoint()
    {
        QFETCH(QString, nextSave);
        const QVariantMap letters = mpsBoard(QStringLiteral("letters"), QStringLiteral("old"), 3);
        mpsWriteDocument(kMpsGuest, {{"checkpoint", letters}});
        const MemoryProgressStore store(kMpsGuest);
        const MemoryProgressSnapshot snapshot = awaitTask(store.read());
        // The old board is filed by its own card_mode, so it appears under letters and not under
        // the current mode, pictures.
        QCOMPARE(snapshot.checkpointFor(MemoryCardMode::letters), std::optional<QVariantMap>(letters));
        QCOMPARE(snapshot.checkpointFor(MemoryCardMode::pictures), std::optional<QVariantMap>());

        const QVariantMap pictures = mpsBoard(QStringLiteral("pictures"), QStringLiteral("new"));
        if (nextSave == QLatin1String("checkpoint"))
            awaitTask(store.saveCheckpoint(pictures));
        else if (nextSave == QLatin1String("result"))
            awaitTask(store.saveResult(mpsResult(), MemoryCardMode::pictures, QStringLiteral("new"), std::nullopt));
        else
            awaitTask(store.setCardMode(MemoryCardMode::letters));

        const QVariantMap document = mpsDocument(kMpsGuest);
        if (nextSave == QLatin1String("card mode")) {
            // Choosing a mode writes only card_mode and does not move the old board. Comparing the
            // whole document proves that nothing else was touched.
            QCOMPARE(document, (QVariantMap{{"checkpoint", letters}, {"card_mode", "letters"}}));
            // With letters now the current mode, the plain checkpoint field gives the old board.
            QCOMPARE(awaitTask(store.read()).checkpoint, std::optional<QVariantMap>(letters));
            return;
        }
        // A checkpoint or result save moves the old board into the per-mode map and empties the
        // single slot, so the board is not kept in two places.
        QVERIFY(document.value("checkpoint").isNull());
        const QVariantMap checkpoints = document.value("checkpoints").toMap();
        QCOMPARE(checkpoints.value("letters").toMap(), letters);
        // Only the checkpoint save adds a pictures board. A result ends its board and leaves no
        // entry for it, while the letters board stays in both cases.
        QCOMPARE(checkpoints.contains("pictures"), nextSave == QLatin1String("checkpoint"));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc file has to be included in this same
// file, after the class.
KESTROVA_GUILESS_TEST_MAIN(MemoryProgressStoreTest)
#include "memory_progress_store_test.moc"
