/*
 * Checks how a learner's XP, games, streak and memory level are put together from the local
 * database, a stored reward account and the node API, and how the summary and wallet families hand
 * them to watchers. The load tests seed rows over a second SQL connection, run the real
 * `StudentGameSummary::load` and compare figures, rows and received requests. The summary family
 * tests swap that loader for `gatedSummary`, which can be held open, so the states in between can
 * be seen. `init` and `cleanup` renew the process-wide state around each test, because session,
 * clock, stores and noted remote checks would otherwise carry over.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "features/arcade/hub/revez/rewards_display_loader.h"
#include "core/auto_dispose_family.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"
#include "data/database/progress_rows.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/student_game_summary.h"
#include "platform/secure_storage.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

const QString kSummaryLearner = QStringLiteral("kid");
const QString kXpRoute = QStringLiteral("/v1/app/xp/*");

// Answers that come are awaited as long as a busy machine needs; a short limit only for a read
// that never answers.
StudentGameSummary::Timing summaryTiming(bool shortLimit = false)
{
    StudentGameSummary::Timing timing;
    // The 300 ms limit is for the hanging read alone; with it, a slow but good answer could be cut
    // off and the test would see local figures instead.
    timing.xpLimit = shortLimit ? std::chrono::milliseconds(300) : std::chrono::milliseconds(30000);
    return timing;
}

// Loads that the test finishes by hand, counted per key.
struct SummaryGate
{
    // Filled at the start of each load, before it can fail or wait, so its size counts loads
    // started and not loads finished.
    QStringList keys;
    // Looked at once per load, after the key is noted. Set it before the step that starts the load
    // to be held; a load already past the check isn't stopped by it.
    bool hold = false;
    // The list's entry and the one the load awaits stand for the same result, so `complete()` on
    // the entry here resumes that load.
    QList<SharedResult<StudentGameSummary>> pending;
    // While set, each load throws it, even when `hold` is set too.
    std::exception_ptr failure;
};

// Gate and slug are taken by value so that they live in the coroutine's frame; a held load may
// outlast the caller's own variables.
QCoro::Task<StudentGameSummary> gatedSummary(std::shared_ptr<SummaryGate> gate, QString slug)
{
    gate->keys.append(slug);
    if (gate->failure)
        std::rethrow_exception(gate->failure);
    StudentGameSummary summary;
    // The total tells loads apart: the first gives 100, the second 200. A test that reads 200
    // knows a second load ran and that its answer arrived.
    summary.totalXp = 100 * gate->keys.size();
    if (!gate->hold)
        co_return summary;
    // From here the total worked out above is dropped: a held load returns whatever the test
    // completes it with.
    SharedResult<StudentGameSummary> result;
    gate->pending.append(result);
    co_return co_await result;
}

qint64 totalOf(const AsyncValue<StudentGameSummary> &value)
{
    // -1 stands for "no value yet", since 0 is a total a loaded summary can have.
    return value.valueOrNull() ? value.valueOrNull()->totalXp : -1;
}

} // namespace

class StudentGameSummaryTest : public QObject
{
    Q_OBJECT

private:
    FakeRewardsService m_fake;
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    // Declared before `m_side`, so the side connection is destroyed first even if `cleanup` ends
    // early.
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;
    // The route handler reads this at request time, so a test may set it after `init`. Left empty,
    // the node API answers with an object that has no XP fields.
    QJsonObject m_xpAnswer;

    // Counts by path prefix, whatever the slug, so a request sent for the wrong learner shows up
    // as well.
    int xpRequests()
    {
        int count = 0;
        for (const FakeRequest &request : m_fake.backend().requests())
            count += request.path.startsWith(QLatin1String("/v1/app/xp/")) ? 1 : 0;
        return count;
    }

    void seedProgress(const QString &slug, qint64 lesson, qint64 game, qint64 total)
    {
        // The UPDATE below changes nothing when the learner has no row, so the row is made first.
        // The total is passed separately because some tests need one that differs from lesson plus
        // game.
        awaitTask(ProgressRows::getOrCreateStudentProgress(slug));
        QVERIFY(m_side->exec(QStringLiteral("UPDATE student_progress SET xp_lesson_total = ?, xp_game_total = ?, xp_total = ? "
                                            "WHERE student_slug = ?"),
                             {lesson, game, total, slug}));
    }

    void seedStats(const QString &slug, qint64 xp, qint64 games, qint64 streak)
    {
        awaitTask(ArcadeRows::getArcadeStatsForPlayer(std::nullopt, slug));
        // The stats row comes from this INSERT, whereas `seedProgress` updates a row that its read
        // has already made.
        QVERIFY(m_side->exec(QStringLiteral("INSERT INTO arcade_stats (student_slug, xp, games_played, streak, updated_at) "
                                            "VALUES (?, ?, ?, ?, '2026-03-01T09:00:00')"),
                             {slug, xp, games, streak}));
    }

    // The callback ignores the progress it is handed and returns the given map whole. The map is
    // captured by copy, so it stays valid for as long as the update runs.
    static void seedMemory(const QString &slug, const QVariantMap &progress)
    {
        awaitTask(ArcadeRows::updateGameProgress(slug, QStringLiteral("memory_match"),
                                                          [progress](const QVariantMap &) { return progress; }));
    }

    static QString currentScope()
    {
        // The scope of user `u1`. An account saved under it is readable in these tests;
        // `heldElsewhereIsUnavailable` uses `u2` to get one that isn't.
        return RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre);
    }

    static void storeAccount(const QString &slug)
    {
        // The document goes straight into the device's store, so the account is there without a
        // request to the fake service.
        const QVariantMap document = RewardDocs::centreLearner(slug).map();
        awaitTask(RewardAccountStore::instance().save(slug, currentScope(),
                                                      RewardAccountSnapshot::fromJson(document, slug, RewardDocs::kTenant)));
    }

    static StudentGameSummary loadSummary(const QString &slug, bool refreshRemote = true, bool shortLimit = false)
    {
        // Blocks until the load has ended, so its requests and database writes can be checked on
        // the next line.
        return awaitTask(StudentGameSummary::load(slug, refreshRemote, summaryTiming(shortLimit)));
    }

private Q_SLOTS:
    // The app is pointed at the fake service once for the whole run; `init` renews only what the
    // service answers.
    void initTestCase() { m_config.emplace(m_fake.origin()); }

    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        // The app opens the database before the side connection does, so the file exists by the
        // time raw SQL is run on it.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        startRewardTestSession(m_secure);
        ArcadeCloudService::Timing timing;
        timing.requestLimit = std::chrono::milliseconds(400);
        ArcadeCloudService::resetForTesting(timing);
        m_fake.reset();
        m_xpAnswer = QJsonObject();
        // The default answer for XP reads. Tests that need a failure override the same route
        // later, which takes the place of this handler.
        m_fake.backend().overrideRoute("GET", kXpRoute, [this](const FakeRequest &) { return FakeReply::json(m_xpAnswer); });
        // The background player refresh would link learners to the arcade cloud; keep them unlinked.
        m_fake.backend().overrideRoute("POST", QStringLiteral("/v1/app/arcade/players/*"), FakeReply::empty(503));
        // The noted times outlive a test, and the clock goes back to the same 9:30 each time.
        // Without this, a check made for `kid` in an earlier test would count as recent and the
        // expected request would not be sent.
        StudentGameSummary::resetRemoteChecksForTesting();
        Clock::setNow(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
    }

    void cleanup()
    {
        // Background work may still use the session, the stores and the database, so it has to end
        // before they are torn down below.
        QTRY_COMPARE(ErrorZone::running(), 0);
        setStudentGameSummaryLoaderForTesting(nullptr);
        setStudentRevezWalletLoaderForTesting(nullptr);
        ArcadeCloudService::resetForTesting();
        // The side connection closes before the fixture that provides its database path goes away.
        m_side.reset();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        Clock::reset();
    }

    // Pins the conversion rules: halves round up (12.5 gives 13, 7.49 gives 7), negative, missing
    // and unreadable values give 0, and a huge real stops at 2^53, up to which a double holds
    // every whole number exactly.
    void toInt_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("text with a half") << QVariant(QStringLiteral("12.5")) << qint64(13);
        QTest::newRow("negative") << QVariant(-3) << qint64(0);
        QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << qint64(0);
        QTest::newRow("huge") << QVariant(1e300) << qint64(9007199254740992);
        QTest::newRow("missing") << QVariant() << qint64(0);
        QTest::newRow("real below a half") << QVariant(7.49) << qint64(7);
    }
    void toInt()
    {
        QFETCH(QVariant, value);
        QFETCH(qint64, expected);
        QCOMPARE(StudentGameSummary::toInt(value), expected);
    }

    void constants()
    {
        const StudentGameSummary empty = StudentGameSummary::localEmpty();
        const StudentGameSummary unavailable = StudentGameSummary::unavailable();
        QCOMPARE(empty.memoryLevel, 1);
        QCOMPARE(unavailable.memoryLevel, 1);
        QVERIFY(!empty.accountManaged && !empty.accountUnavailable);
        QVERIFY(unavailable.accountManaged && unavailable.accountUnavailable);
        // One sum covers three fields; it proves each is 0 as long as none is negative.
        QCOMPARE(unavailable.totalXp + unavailable.gamesPlayed + unavailable.memoryLevelsCompleted, 0);
        QCOMPARE(unavailable.overallRank().label(), QStringLiteral("Starter · Rank 1"));
    }

    // The guest key and the empty key get the empty summary before any lookup. The row count
    // matters because reading progress creates a missing row, so even a harmless-looking read
    // would leave a trace here.
    void guestTouchesNoStore()
    {
        QCOMPARE(loadSummary(QStringLiteral("arcade_guest")), StudentGameSummary::localEmpty());
        QCOMPARE(loadSummary(QString()), StudentGameSummary::localEmpty());
        QCOMPARE(m_fake.backend().requests().size(), 0);
        QCOMPARE(m_side->value(QStringLiteral("SELECT COUNT(*) FROM student_progress")).toInt(), 0);
    }

    // The device has 350 XP for this learner, but the account mark belongs to another user's
    // scope. The summary must then be the unavailable one: showing 350 or an empty local summary
    // would pass off figures this session has no claim to.
    void heldElsewhereIsUnavailable()
    {
        seedProgress(kSummaryLearner, 300, 50, 350);
        awaitTask(RewardAccountStore::instance().markUpgradeRequired(
            kSummaryLearner, RewardAccountStore::scopeKeyFor(QStringLiteral("u2"), RewardDocs::kTenant, RewardDocs::kCentre)));
        QCOMPARE(loadSummary(kSummaryLearner), StudentGameSummary::unavailable());
        QCOMPARE(xpRequests(), 0);
    }

    void localFigures()
    {
        // The stored total of 320 is lower than what the parts add up to. Game XP is the larger of
        // 50 here and 80 in the stats, and the total becomes 300 + 80 = 380.
        seedProgress(kSummaryLearner, 300, 50, 320);
        seedStats(kSummaryLearner, 80, 12, 4);
        // Three entries in `best_by_level` give three completed levels; the scores themselves play
        // no part in the expected count.
        seedMemory(kSummaryLearner, {{QStringLiteral("highest_unlocked"), 7},
                                     {QStringLiteral("best_by_level"),
                                      QVariantMap{{QStringLiteral("1"), 10}, {QStringLiteral("2"), 9}, {QStringLiteral("3"), 8}}}});
        const StudentGameSummary summary = loadSummary(kSummaryLearner, false);
        QCOMPARE(summary.gameXp, 80);
        QCOMPARE(summary.lessonXp, 300);
        QCOMPARE(summary.totalXp, 380);
        QCOMPARE(summary.gamesPlayed, 12);
        QCOMPARE(summary.gameStreak, 4);
        QCOMPARE(summary.memoryLevel, 7);
        QCOMPARE(summary.memoryLevelsCompleted, 3);
        QVERIFY(!summary.accountManaged && !summary.accountUnavailable);
    }

    // The level is kept within 1 to 20: 0 becomes 1 and 25 becomes 20. Text that holds a number is
    // read as one, other text falls back to 1, and a list in place of the map counts as no
    // completed levels, not as three.
    void memoryProgress_data()
    {
        QTest::addColumn<QVariant>("highest");
        QTest::addColumn<QVariant>("best");
        QTest::addColumn<int>("level");
        QTest::addColumn<qint64>("completed");
        QTest::newRow("level 0") << QVariant(0) << QVariant() << 1 << qint64(0);
        QTest::newRow("level 25") << QVariant(25) << QVariant() << 20 << qint64(0);
        QTest::newRow("best as a list") << QVariant(QStringLiteral("4")) << QVariant(QVariantList{1, 2, 3}) << 4 << qint64(0);
        QTest::newRow("not a number") << QVariant(QStringLiteral("high")) << QVariant() << 1 << qint64(0);
    }
    void memoryProgress()
    {
        QFETCH(QVariant, highest);
        QFETCH(QVariant, best);
        QFETCH(int, level);
        QFETCH(qint64, completed);
        QVariantMap progress{{QStringLiteral("highest_unlocked"), highest}};
        // An invalid variant leaves the key out altogether, which tests a missing entry and not a
        // stored null.
        if (best.isValid())
            progress.insert(QStringLiteral("best_by_level"), best);
        seedMemory(kSummaryLearner, progress);
        const StudentGameSummary summary = loadSummary(kSummaryLearner, false);
        QCOMPARE(summary.memoryLevel, level);
        QCOMPARE(summary.memoryLevelsCompleted, completed);
    }

    void accountFigures()
    {
        // The local row is deliberately far above the account's 150 XP, so taking the larger
        // figure, or adding the two, would fail the checks below.
        seedProgress(kSummaryLearner, 900, 900, 1800);
        storeAccount(kSummaryLearner);
        const StudentGameSummary summary = loadSummary(kSummaryLearner);
        QCOMPARE(summary.lessonXp, 100);
        QCOMPARE(summary.gameXp, 50);
        QCOMPARE(summary.totalXp, 150);
        QVERIFY(summary.accountManaged);
        QVERIFY(!summary.accountUnavailable);
        // A learner with an account is never reconciled with the node API.
        QCOMPARE(xpRequests(), 0);
    }

    // Each part is raised on its own: lesson XP goes from 300 to 500, while game XP stays at 50
    // because the answer's 20 is lower. The `xp` of 9 must not pull the total below 500 + 50 =
    // 550.
    void nodeAnswerRaisesTheRow()
    {
        seedProgress(kSummaryLearner, 300, 50, 350);
        m_xpAnswer = QJsonObject{{QStringLiteral("lessonXp"), 500}, {QStringLiteral("gameXp"), 20}, {QStringLiteral("xp"), 9}};
        const StudentGameSummary summary = loadSummary(kSummaryLearner);
        QCOMPARE(xpRequests(), 1);
        // Reads the row back, so the raise is known to be stored and not just present in the
        // returned summary.
        const QVariantMap row = awaitTask(ProgressRows::getOrCreateStudentProgress(kSummaryLearner));
        QCOMPARE(row.value(QStringLiteral("xp_lesson_total")).toLongLong(), 500);
        QCOMPARE(row.value(QStringLiteral("xp_game_total")).toLongLong(), 50);
        QVERIFY(row.value(QStringLiteral("xp_total")).toLongLong() >= 550);
        QCOMPARE(summary.lessonXp, 500);
        QVERIFY(summary.totalXp >= 550);
    }

    void nodeAnswerBelowTheRowWritesNothing()
    {
        // The stored total of 400 is above 300 + 50, and the summary keeps it: the total is never
        // less than the stored one. The answer's total is equal to it, and equal is not a raise.
        seedProgress(kSummaryLearner, 300, 50, 400);
        m_xpAnswer = QJsonObject{{QStringLiteral("lessonXp"), 100}, {QStringLiteral("gameXp"), 10}, {QStringLiteral("totalXp"), 400}};
        // The spy has to exist before the load. A change notice without a raise would make a
        // watching family entry load again for nothing.
        QSignalSpy changes(&ProgressChanges::instance(), &ProgressChanges::changed);
        const StudentGameSummary summary = loadSummary(kSummaryLearner);
        QCOMPARE(xpRequests(), 1);
        QCOMPARE(summary.totalXp, 400);
        QCOMPARE(changes.size(), 0);
    }

    void slugsInThePath()
    {
        seedProgress(QStringLiteral("a/b"), 10, 0, 10);
        loadSummary(QStringLiteral("a/b"));
        QCOMPARE(xpRequests(), 1);
        const auto requests = m_fake.backend().requests();
        // Compares the raw path, where the escaping is still visible. Unescaped, the slash would
        // split the slug into two path segments.
        QVERIFY(std::any_of(requests.cbegin(), requests.cend(),
                            [](const FakeRequest &request) { return request.rawPath == "/v1/app/xp/a%2Fb"; }));

        // Escaping leaves dots as they are, so `..` would read as a step up in the path. No
        // request is sent for it: the count stays at 1 and the local 42 XP are returned.
        seedProgress(QStringLiteral(".."), 40, 2, 42);
        const StudentGameSummary dots = loadSummary(QStringLiteral(".."));
        QCOMPARE(xpRequests(), 1);
        QCOMPARE(dots.totalXp, 42);
    }

    void reconciliationGate()
    {
        seedProgress(kSummaryLearner, 10, 0, 10);
        // A load without the remote refresh doesn't use up the interval, as the next load still
        // asks.
        loadSummary(kSummaryLearner, false);
        QCOMPARE(xpRequests(), 0);
        loadSummary(kSummaryLearner);
        loadSummary(kSummaryLearner);
        QCOMPARE(xpRequests(), 1);
        // 299 seconds after the last check the learner is still left alone; the further second
        // below makes it exactly five minutes, and the load asks again.
        Clock::advance(4 * 60 * 1000 + 59 * 1000);
        loadSummary(kSummaryLearner);
        QCOMPARE(xpRequests(), 1);
        Clock::advance(1000);
        loadSummary(kSummaryLearner);
        QCOMPARE(xpRequests(), 2);
        // Overlapping loads: the time is noted before asking, so only the first asks.
        Clock::advance(5 * 60 * 1000);
        // A `QCoro::Task` starts running when it is called, so both loads are under way before
        // either is awaited. Awaiting the first before starting the second would not test the
        // overlap.
        auto first = StudentGameSummary::load(kSummaryLearner, true, summaryTiming());
        auto second = StudentGameSummary::load(kSummaryLearner, true, summaryTiming());
        awaitTask(std::move(first));
        awaitTask(std::move(second));
        QCOMPARE(xpRequests(), 3);
    }

    // Two learners that skip the node read: one bound to an arcade cloud player, and one whose key
    // itself names an arcade player. Both loads ask for the refresh, so the count of 0 comes from
    // the learner's kind.
    void boundLearnerIsNotReconciled()
    {
        seedProgress(kSummaryLearner, 10, 0, 10);
        awaitTask(ArcadeCloudDatabase::bindArcadeCloud(QStringLiteral("owner-1"), QStringLiteral("cloud-1"), kSummaryLearner));
        loadSummary(kSummaryLearner);
        loadSummary(QStringLiteral("arcade_player:3"));
        QCOMPARE(xpRequests(), 0);
    }

    void failedReconciliationKeepsLocalFigures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("hangs") << QStringLiteral("hang");
        QTest::newRow("server error") << QStringLiteral("500");
        QTest::newRow("not json") << QStringLiteral("text");
    }
    void failedReconciliationKeepsLocalFigures()
    {
        QFETCH(QString, failure);
        seedProgress(kSummaryLearner, 300, 50, 350);
        if (failure == QLatin1String("hang"))
            m_fake.backend().overrideRoute("GET", kXpRoute, FakeReply::hang());
        else if (failure == QLatin1String("500"))
            m_fake.backend().overrideRoute("GET", kXpRoute, FakeReply::empty(500));
        else
            m_fake.backend().overrideRoute("GET", kXpRoute, FakeReply::raw("lessonXp=900"));
        QElapsedTimer elapsed;
        elapsed.start();
        // Only the hanging case gets the short limit; the other two are answered, and a busy
        // machine may need longer for that.
        const bool hangs = failure == QLatin1String("hang");
        const StudentGameSummary summary = loadSummary(kSummaryLearner, true, hangs);
        // A read that never answers ends at its limit.
        if (hangs)
            QVERIFY(elapsed.elapsed() < 5000);
        // Only a lower bound, so the test holds whether or not a failed read is tried again. It
        // shows that the local figures below come after a real attempt.
        QVERIFY(xpRequests() >= 1);
        QCOMPARE(summary.lessonXp, 300);
        QCOMPARE(summary.totalXp, 350);
        m_fake.backend().reset();
    }

    void otherReadFailuresReachTheCaller()
    {
        seedProgress(kSummaryLearner, 10, 0, 10);
        // The table is put back with just an `id` column, so the name exists but the XP columns
        // don't. Unlike a failed node read, which falls back to local figures, this error has to
        // reach the caller.
        QVERIFY(m_side->exec(QStringLiteral("DROP TABLE student_progress")));
        QVERIFY(m_side->exec(QStringLiteral("CREATE TABLE student_progress (id INTEGER)")));
        QVERIFY_THROWS_EXCEPTION(std::exception, loadSummary(kSummaryLearner, false));
    }

    // ---- The families ----

    void familyFollowsProgressOfTheTrimmedKey()
    {
        auto gate = std::make_shared<SummaryGate>();
        setStudentGameSummaryLoaderForTesting([gate](QString slug) { return gatedSummary(gate, slug); });
        auto handle = studentGameSummaryProvider().watch(QStringLiteral(" kid "));
        QTRY_VERIFY(handle->value().hasValue());
        // The loader gets the key as the watcher gave it, spaces included; the trimmed form
        // matters for matching progress notices.
        QCOMPARE(gate->keys, QStringList{QStringLiteral(" kid ")});
        QSignalSpy changed(handle.get(), &AutoDisposeEntryBase::changed);

        ProgressChanges::notify(QStringLiteral(" kid "));
        ProgressChanges::notify(QStringLiteral("other"));
        ProgressChanges::notify(QStringLiteral("kid"));
        // Waits for at least two loads, then compares exactly further down. The three notices
        // together must lead to one reload.
        QTRY_VERIFY(gate->keys.size() >= 2);
        QTRY_COMPARE(totalOf(handle->value()), 200);
        QCOMPARE(gate->keys.size(), 2);
        QVERIFY(!handle->value().isRefreshing());

        // A second watcher shares the entry; invalidating reloads it.
        auto again = studentGameSummaryProvider().watch(QStringLiteral(" kid "));
        QCOMPARE(again.get(), handle.get());
        // Set before the invalidation, so the reload stays open and the value shown meanwhile can
        // be checked.
        gate->hold = true;
        studentGameSummaryProvider().invalidate(QStringLiteral(" kid "));
        QVERIFY(handle->value().isRefreshing());
        // An invalidated entry keeps its old value while it reloads; a session change, tested
        // next, does not.
        QCOMPARE(totalOf(handle->value()), 200);
        QTRY_COMPARE(gate->pending.size(), 1);
        StudentGameSummary reloaded;
        reloaded.totalXp = 300;
        gate->pending.first().complete(reloaded);
        QTRY_COMPARE(totalOf(handle->value()), 300);
        QVERIFY(!handle->value().isRefreshing());
        QVERIFY(changed.size() >= 2);
    }

    void familyShowsThePlaceholderOnASessionChange()
    {
        auto gate = std::make_shared<SummaryGate>();
        setStudentGameSummaryLoaderForTesting([gate](QString slug) { return gatedSummary(gate, slug); });
        auto handle = studentGameSummaryProvider().watch(kSummaryLearner);
        QTRY_COMPARE(totalOf(handle->value()), 100);

        gate->hold = true;
        SessionScopeChanges::sessionChanged(true);
        // Checked without waiting: the old figures must be gone as soon as the change is
        // announced, since they belong to the session before it.
        QCOMPARE(*handle->value().valueOrNull(), StudentGameSummary::unavailable());
        QVERIFY(handle->value().isRefreshing());
        QTRY_COMPARE(gate->pending.size(), 1);
        StudentGameSummary reloaded;
        // The second load's own total would be 200, so 777 can only come from the result completed
        // here.
        reloaded.totalXp = 777;
        gate->pending.first().complete(reloaded);
        QTRY_COMPARE(totalOf(handle->value()), 777);
    }

    void familyEntryEndsWithItsLastHandle()
    {
        auto gate = std::make_shared<SummaryGate>();
        gate->hold = true;
        setStudentGameSummaryLoaderForTesting([gate](QString slug) { return gatedSummary(gate, slug); });
        auto handle = studentGameSummaryProvider().watch(kSummaryLearner);
        QTRY_COMPARE(gate->pending.size(), 1);
        QVERIFY(handle->value().isLoading());
        // Becomes null when the entry is destroyed, so the test can ask about it after giving up
        // its handle.
        QPointer<AutoDisposeEntryBase> entry(handle.get());
        handle.reset();
        // The key stops being watched at once, while the entry object itself may go a little
        // later, hence the wait below.
        QVERIFY(!studentGameSummaryProvider().isWatched(kSummaryLearner));

        // The late answer and later notices reach nothing.
        gate->pending.first().complete(StudentGameSummary());
        ProgressChanges::notify(kSummaryLearner);
        SessionScopeChanges::sessionChanged(true);
        QTRY_VERIFY(entry.isNull());
        QTRY_COMPARE(ErrorZone::running(), 0);
        // Still the first load only: neither the progress notice nor the session change started
        // one for the released key.
        QCOMPARE(gate->keys.size(), 1);

        // Watching again starts afresh.
        gate->hold = false;
        auto fresh = studentGameSummaryProvider().watch(kSummaryLearner);
        QTRY_COMPARE(totalOf(fresh->value()), 200);
    }

    void familyHoldsTheLoadError()
    {
        auto gate = std::make_shared<SummaryGate>();
        gate->failure = std::make_exception_ptr(StateError(QStringLiteral("no such table: arcade_stats")));
        setStudentGameSummaryLoaderForTesting([gate](QString slug) { return gatedSummary(gate, slug); });
        auto handle = studentGameSummaryProvider().watch(kSummaryLearner);
        QTRY_VERIFY(handle->value().hasError());
        QVERIFY(handle->value().errorText().contains(QStringLiteral("no such table")));

        // Cleared before the invalidation, since `gatedSummary` checks for a failure before it
        // looks at `hold`.
        gate->failure = nullptr;
        gate->hold = true;
        studentGameSummaryProvider().invalidate(kSummaryLearner);
        // The old error stays visible while the reload runs, just as an old value would.
        QVERIFY(handle->value().isRefreshing() && handle->value().hasError());
        QTRY_COMPARE(gate->pending.size(), 1);
        gate->pending.first().complete(StudentGameSummary());
        QTRY_VERIFY(handle->value().hasValue());
    }

    void walletFamilyUsesTheUnavailableWallet()
    {
        const RevezWallet placeholder = unavailableRevezWallet();
        // The placeholder denies buying and equipping, and shows a dash for the balance, so an
        // unknown wallet is not taken for one with 0 in it.
        QVERIFY(placeholder.rewardAccount && placeholder.unavailable);
        QVERIFY(!placeholder.canPurchase && !placeholder.canEquip);
        QVERIFY(placeholder.purchases.isEmpty() && placeholder.equipped.isEmpty() && placeholder.storeItems.isEmpty());
        QCOMPARE(placeholder.formattedBalance(), QStringLiteral("\u2014"));

        auto handle = studentRevezWalletProvider().watch(QStringLiteral("arcade_guest"));
        QTRY_VERIFY(handle->value().hasValue());
        QVERIFY(!handle->value().valueOrNull()->rewardAccount);

        // The placeholder is shown first; the reload may end before this test looks again (the
        // guest's wallet can be read without waiting), so the values shown are recorded.
        QList<bool> shownUnavailable;
        // Serves as the connection's context. It is declared after the handle and the list that
        // the lambda refers to, so it goes first and takes the connection with it.
        QObject listener;
        connect(handle.get(), &AutoDisposeEntryBase::changed, &listener, [&handle, &shownUnavailable] {
            if (const RevezWallet *wallet = handle->value().valueOrNull())
                shownUnavailable.append(wallet->unavailable);
        });
        SessionScopeChanges::sessionChanged(true);
        // Not waited for: the placeholder has to be announced within `sessionChanged` itself.
        QVERIFY(!shownUnavailable.isEmpty());
        QVERIFY(shownUnavailable.first());
        QTRY_VERIFY(!handle->value().isRefreshing());
        QVERIFY(!handle->value().valueOrNull()->unavailable);
    }
};

KESTROVA_GUILESS_TEST_MAIN(StudentGameSummaryTest)
#include "student_game_summary_test.moc"
