/*
 * Runs KidAppearanceController against a fake rewards service and the app's RewardAccountStore, to
 * check when it asks the service, what it stores and when it gives up its account. init() signs in
 * a centre session before each test and cleanup() takes it down with the process-wide state. The
 * fake serves the learner's account at revision 5 and storeLocally() saves the same account at
 * another revision, so the revision shows where an account came from. rewardGets() shows whether
 * the service was asked.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/auth/token_store.h"
#include "data/database/local_database.h"
#include "features/family/team_shop/kid_appearance_controller.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

namespace {
// RewardDocs::kLearner.
const QString kAppearanceKid = QStringLiteral("amy");
} // namespace

class KidAppearanceControllerTest : public QObject
{
    Q_OBJECT

    FakeRewardsService m_fake;
    // Optional because the override needs the origin of m_fake; it is set once in initTestCase()
    // and holds for all tests of the class.
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SessionManager> m_manager;

    int rewardGets()
    {
        int count = 0;
        // Counts by the end of the path alone, whatever the method or the learner.
        for (const FakeRequest &request : m_fake.backend().requests())
            count += request.path.endsWith(QLatin1String("/rewards")) ? 1 : 0;
        return count;
    }

    // Asked anew on each call, so saves and reads go under the session current at that moment. The
    // result is dereferenced unchecked: call this only while signed in.
    QString scope() const { return *awaitTask(RewardAccountStore::currentScopeKey()); }

    // The account as the device already holds it, at revision `revision`.
    void storeLocally(int revision)
    {
        // Only the revision is changed from the document init() gives the fake.
        const RewardAccountSnapshot snapshot = RewardAccountSnapshot::fromJson(
            RewardDocs::centreLearner().set(QStringLiteral("revision"), revision).map(), kAppearanceKid, RewardDocs::kTenant);
        awaitTask(RewardAccountStore::instance().save(kAppearanceKid, scope(), snapshot));
    }

    std::optional<RewardAccountState> stored()
    {
        return awaitTask(RewardAccountStore::instance().read(kAppearanceKid, scope()));
    }

private Q_SLOTS:
    void initTestCase() { m_config.emplace(m_fake.origin()); }
    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        startRewardTestSession(m_secure);
        m_manager = signInCentreTestSession(m_secure);
        // m_fake lives as long as the class, so without this the request log, failRoute() and
        // setDelay() of one test would reach the next. It follows the sign-in so that counts start
        // with the test's own requests, and the account is set after it.
        m_fake.reset();
        m_fake.setAccount(kAppearanceKid, RewardDocs::centreLearner().map());
    }

    void cleanup()
    {
        // The session runtime is reset while m_manager still exists; the store and session
        // singletons outlive the fixture and are reset one by one so the next test starts fresh.
        SessionRuntime::resetForTesting();
        m_manager.reset();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
    }

    void refusedIdsReadAndRequestNothing_data()
    {
        QTest::addColumn<QString>("playerId");
        QTest::newRow("empty") << QString();
        QTest::newRow("guest") << QStringLiteral("arcade_guest");
        QTest::newRow("personal arcade player") << QStringLiteral("arcade_player:7");
        QTest::newRow("family player") << QStringLiteral("family_player:p1");
    }
    void refusedIdsReadAndRequestNothing()
    {
        QFETCH(QString, playerId);
        KidAppearanceController controller(playerId);
        QSignalSpy changed(&controller, &KidAppearanceController::changed);
        awaitTask(controller.refresh());
        QCOMPARE(rewardGets(), 0);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!controller.account());
        QVERIFY(!controller.wallet());
        // A refused id is not an invalidated controller: it has no account, but isInvalid() stays
        // false.
        QVERIFY(!controller.isInvalid());
    }

    void successStoresAndConfirmsTheServiceAccount()
    {
        // The device holds revision 4 and the service 5, so finding 5 both in the controller and
        // in the store proves that the answer replaced the local copy.
        storeLocally(4);
        KidAppearanceController controller(kAppearanceKid);
        awaitTask(controller.refresh());
        QCOMPARE(rewardGets(), 1);
        QVERIFY(m_fake.backend().requests().constLast().path.endsWith(QStringLiteral("/app/arcade/students/amy/rewards")));
        QVERIFY(controller.confirmed());
        QCOMPARE(controller.account()->revision(), 5);
        QCOMPARE(stored()->snapshot->revision(), 5);
        QCOMPARE(controller.wallet()->balanceUnits(), controller.account()->balanceRevezUnits());
    }

    void failedRemoteRefreshKeepsTheLocalAccountUnconfirmed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray();
        // The status is fine but the account is another learner's, so it has to be handled like a
        // failed request and must not be saved under this one.
        QTest::newRow("another learner's account") << 200 << RewardDocs::centreLearner(QStringLiteral("ben")).text();
    }
    void failedRemoteRefreshKeepsTheLocalAccountUnconfirmed()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        storeLocally(4);
        // Despite its name failRoute() sets any reply, here also one with status 200.
        m_fake.failRoute(QStringLiteral("/rewards"), FakeReply::raw(body, "application/json", status));
        KidAppearanceController controller(kAppearanceKid);
        awaitTask(controller.refresh());
        QCOMPARE(rewardGets(), 1);
        QVERIFY(!controller.confirmed());
        QVERIFY(!controller.isInvalid());
        // Revision 4 is the local copy; 5 would mean the service's account got through.
        QCOMPARE(controller.account()->revision(), 4);
        QCOMPARE(stored()->snapshot->revision(), 4);
    }

    void anotherOwnerInvalidatesBeforeAnyRead()
    {
        KidAppearanceController controller(kAppearanceKid);
        awaitTask(controller.refresh());
        QVERIFY(controller.confirmed());
        QCOMPARE(rewardGets(), 1);
        // Writing the token straight to secure storage announces no session change, so the
        // revision stays the same and refresh() has to notice the new user by itself.
        const int revision = SessionScopeChanges::revision();
        // Same revision, another signed-in user.
        awaitTask(m_secure.write(TokenStore::kNodeTokenKey,
                                 identityJwt(QStringLiteral("u2"), QStringLiteral("t1"), QStringLiteral("c1"))));
        QCOMPARE(SessionScopeChanges::revision(), revision);
        // Created after the first refresh, so the single signal counted below is the invalidation.
        QSignalSpy changed(&controller, &KidAppearanceController::changed);
        awaitTask(controller.refresh());
        QVERIFY(controller.isInvalid());
        QVERIFY(!controller.account());
        QVERIFY(!controller.wallet());
        QVERIFY(!controller.confirmed());
        // Still the one request of the first refresh: the owner is checked before the service is
        // asked.
        QCOMPARE(rewardGets(), 1);
        QCOMPARE(changed.count(), 1);
    }

    void progressChangesReadTheStoreOfThisPlayerOnly()
    {
        KidAppearanceController controller(kAppearanceKid);
        QSignalSpy changed(&controller, &KidAppearanceController::changed);
        ProgressChanges::notify(QStringLiteral("ben"));
        // Gives queued work a chance to run, so that a wrong reaction to the other learner would
        // be seen.
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 0);
        storeLocally(3);
        // The store announces its own save: the controller shows it without asking the service.
        QTRY_VERIFY(controller.account().has_value());
        QCOMPARE(controller.account()->revision(), 3);
        // An account read from the store is shown but stays unconfirmed until the service answers.
        QVERIFY(!controller.confirmed());
        QCOMPARE(rewardGets(), 0);
    }

    void revisionChangeWhileTheAnswerIsHeldStoresNothing()
    {
        // The delay keeps the answer under way while the session changes. The request must have
        // arrived first, or the change would come before the refresh had asked anything.
        m_fake.setDelay(std::chrono::milliseconds(300));
        KidAppearanceController controller(kAppearanceKid);
        QCoro::Task<> refresh = controller.refresh();
        QTRY_COMPARE(rewardGets(), 1);
        SessionScopeChanges::sessionChanged(true);
        // Invalid at once, before the late answer; awaiting the task then lets that answer arrive
        // and be dropped.
        QVERIFY(controller.isInvalid());
        awaitTask(std::move(refresh));
        QVERIFY(controller.isInvalid());
        QVERIFY(!controller.account());
        QVERIFY(!controller.confirmed());
        // Both outcomes are fine: no stored state, or a state without a snapshot.
        QVERIFY(!stored() || !stored()->snapshot);
        // Invalidation is final for this controller: a later refresh sends no second request.
        awaitTask(controller.refresh());
        QCOMPARE(rewardGets(), 1);
    }
};

KESTROVA_GUILESS_TEST_MAIN(KidAppearanceControllerTest)
#include "kid_appearance_controller_test.moc"
