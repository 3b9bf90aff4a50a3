/*
 * Kills a separate process at chosen points while it plays a memory board, then checks that
 * recovery in this process pays a completed board once and an incomplete one not at all. Parent
 * and child work on the same fixture directory, and the child talks to the fake service run by the
 * parent's event loop, so the parent has to wait in calls that keep that loop turning. Afterwards
 * a MemoryRewardCoordinator picks up the journal row left behind. The checks compare that row, the
 * stored account revision and the fake's counters.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "crash_child.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/kestrova_protected_request.h"
#include "core/app_config.h"
#include "backend/auth/token_store.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/memory_reward_coordinator.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/secure_storage.h"
#include "backend/sync/node_sync_service.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString kMbcLearner = QStringLiteral("amy");
const QString kMbcBoard = QStringLiteral("crash-board");

QString mbcScope()
{
    return RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre);
}

QVariantMap mbcAccount()
{
    return RewardDocs::centreLearner(kMbcLearner).withPolicy().map();
}

} // namespace

class MemoryBoardCrashTest : public QObject
{
    Q_OBJECT

private:
    FakeRewardsService m_fake;
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;

    qint64 storedRevision()
    {
        const std::optional<RewardAccountState> state = awaitTask(RewardAccountStore::instance().read(kMbcLearner, mbcScope()));
        // -1 covers both no stored state and a state without a snapshot, so it cannot be taken for
        // the revisions 5 and 6 that the tests look for.
        return state && state->snapshot ? state->snapshot->revision() : -1;
    }

    QVariantMap row()
    {
        const QList<QVariantMap> rows = m_side->rows(
            QStringLiteral("SELECT moves, complete, settled FROM rewards_memory_journal_v1 WHERE session_id = ?"), {kMbcBoard});
        // A missing row gives an empty map whose values read as 0. A check that settled is 0 would
        // pass on it, so the tests check complete or moves as well.
        return rows.isEmpty() ? QVariantMap() : rows.first();
    }

    int finishRequests() { return m_fake.requestCount(QStringLiteral("/rewards/memory/finish")); }

private Q_SLOTS:
    void initTestCase()
    {
        m_config.emplace(m_fake.origin());
    }

    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        // The fixture comes first because the side connection needs its path, and the fake is
        // reset before it gets its account. Fake and local store then start from the same account,
        // at revision 5.
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        startRewardTestSession(m_secure);
        ArcadeCloudService::resetForTesting();
        m_fake.reset();
        m_fake.setAccount(kMbcLearner, mbcAccount());
        QVERIFY(awaitTask(RewardAccountStore::instance().save(
            kMbcLearner, mbcScope(), RewardAccountSnapshot::fromJson(mbcAccount(), kMbcLearner, RewardDocs::kTenant))));
    }

    void cleanup()
    {
        QTest::qWait(0);
        m_side.reset();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
    }

    void crashedFinishIsPaidOnce_data()
    {
        QTest::addColumn<QString>("point");
        QTest::newRow("killed while the fake holds the applied award") << QStringLiteral("hold");
        QTest::newRow("killed right before the settle write") << QStringLiteral("settle");
    }

    void crashedFinishIsPaidOnce()
    {
        QFETCH(QString, point);
        const bool hold = point == QLatin1String("hold");
        // In hold mode the fake applies the award and never answers, so the child waits in
        // finish() until it is killed here. In settle mode the child gets its answer, stores
        // revision 6 and dies by itself before the settle write.
        if (hold)
            m_fake.setMode(FakeRewardsService::Mode::applyThenHang);
        QSignalSpy received(&m_fake, &FakeRewardsService::claimReceived);
        CrashChild child(CrashChild::programBeside(QStringLiteral("memory_board_child")), m_fixture->directory(),
                         {hold ? QStringLiteral("finish") : QStringLiteral("settle"), kMbcBoard});
        // The parent's event loop serves the fake while the child plays.
        QVERIFY(received.wait(20000));
        const QString eventId = QStringLiteral("memory_") + kMbcBoard;
        if (hold) {
            QCOMPARE(m_fake.awardCount(eventId), 1);
            child.kill();
            QVERIFY(child.waitForEnd().crashed);
            // The award exists at the service but its reply never reached the child, so the local
            // account has not moved.
            QCOMPARE(storedRevision(), 5);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(storedRevision() == 6, 20000);
            QVERIFY(child.waitForEnd().crashed);
        }
        QVERIFY(!child.lines().contains(QStringLiteral("settled")));
        QCOMPARE(row().value(QStringLiteral("complete")).toInt(), 1);
        QCOMPARE(row().value(QStringLiteral("settled")).toInt(), 0);

        // Recovery in this process, on the same files and against the same fake.
        m_fake.setMode(FakeRewardsService::Mode::normal);
        MemoryRewardCoordinator coordinator(kMbcLearner);
        awaitTask(coordinator.recover());
        QCOMPARE(row().value(QStringLiteral("settled")).toInt(), 1);
        QCOMPARE(m_fake.awardCount(eventId), 1);
        QCOMPARE(m_fake.totalAwards(), 1);
        // One start request in total shows that recovery finished the existing board rather than
        // opening another.
        QCOMPARE(m_fake.requestCount(QStringLiteral("/rewards/memory/start")), 1);
        QCOMPARE(storedRevision(), 6);

        // Once settled, the row must be left alone: a second recover() may not send another finish
        // request.
        const int sent = finishRequests();
        awaitTask(coordinator.recover());
        QCOMPARE(finishRequests(), sent);
    }

    void killedBeforeTheCompletingTurnsSendsNothing()
    {
        CrashChild child(CrashChild::programBeside(QStringLiteral("memory_board_child")), m_fixture->directory(),
                         {QStringLiteral("snapshot"), kMbcBoard});
        QTRY_VERIFY_WITH_TIMEOUT(m_fake.requestCount(QStringLiteral("/rewards/memory/start")) == 1, 20000);
        QVERIFY(child.waitForEnd().crashed);
        QVERIFY(child.lines().contains(QStringLiteral("recorded")));
        // The child recorded the single turn 0,1 and died before writing the list
        // [[0,1],[0,2],[1,3]], so the row keeps the earlier moves and stays incomplete.
        QCOMPARE(row().value(QStringLiteral("moves")).toString(), QStringLiteral("[[0,1]]"));
        QCOMPARE(row().value(QStringLiteral("complete")).toInt(), 0);

        // Recovery must not claim an incomplete board, so the row also stays unsettled.
        awaitTask(MemoryRewardCoordinator(kMbcLearner).recover());
        QCOMPARE(finishRequests(), 0);
        QCOMPARE(m_fake.totalAwards(), 0);
        QCOMPARE(row().value(QStringLiteral("settled")).toInt(), 0);
    }
};

KESTROVA_GUILESS_TEST_MAIN(MemoryBoardCrashTest)
#include "memory_board_crash_test.moc"
