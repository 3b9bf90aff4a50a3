/*
 * Kills a child process at three points of a lesson claim, then recovers in this process and
 * checks that the section is paid exactly once. Parent and child share the database files, and the
 * parent hosts the fake service, so its event loop must keep running while the child claims.
 * Progress is read from the section's row, the fake's award counts and the stored account
 * revision, which goes from 5 to 6 once the child has saved the verified account.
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
#include "features/rewards/ledger/rewards/lesson_reward_coordinator.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/rewards/ledger/rewards/local_lesson_reward_factory.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/secure_storage.h"
#include "backend/sync/node_sync_service.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Learner and section must equal the literals in the child program, which sets them itself. Only
// the lesson id is passed to it as an argument.
const QString kLccLearner = QStringLiteral("amy");
const QString kLccSection = QStringLiteral("eye_kinetics");
const QString kLccLesson = QStringLiteral("crash-lesson");

// The account is saved and read back under this one key; with differing keys `storedRevision()`
// would not find the saved snapshot.
QString lccScope()
{
    return RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre);
}

// Replaces the policy fingerprint with the local lesson factory's own, so the account and a lesson
// prepared on the device name the same policy.
QVariantMap lccAccount()
{
    return RewardDocs::centreLearner(kLccLearner)
        .withPolicy()
        .withProgress()
        .set(QStringLiteral("policy.fingerprint"), LocalLessonRewardFactory::kLocalLessonPolicyFingerprint)
        .map();
}

} // namespace

class LessonClaimCrashTest : public QObject
{
    Q_OBJECT

private:
    FakeRewardsService m_fake;
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A second connection to the same database file, so rows can be checked without going through
    // the journal under test.
    std::unique_ptr<SideConnection> m_side;

    // Gives -1 when there is no state or no snapshot, which can't be mistaken for the revisions 5
    // and 6 that the test expects.
    qint64 storedRevision()
    {
        const std::optional<RewardAccountState> state = awaitTask(RewardAccountStore::instance().read(kLccLearner, lccScope()));
        return state && state->snapshot ? state->snapshot->revision() : -1;
    }

    QVariant settled()
    {
        return m_side->value(QStringLiteral("SELECT settled FROM rewards_lesson_sections WHERE session_id = ? AND module = ?"),
                             {kLccLesson, kLccSection});
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_config.emplace(m_fake.origin());
    }

    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        // Waits until the application's database is open before the side connection goes to the
        // same file.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        startRewardTestSession(m_secure);
        LessonRewardJournal::instance().resetForTesting();
        ArcadeCloudService::resetForTesting();
        m_fake.reset();
        m_fake.setAccount(kLccLearner, lccAccount());
        // The device starts with the same account as the fake, so a later change of revision comes
        // from a claim.
        QVERIFY(awaitTask(RewardAccountStore::instance().save(
            kLccLearner, lccScope(), RewardAccountSnapshot::fromJson(lccAccount(), kLccLearner, RewardDocs::kTenant))));
    }

    void cleanup()
    {
        QTest::qWait(0);
        // The side connection is closed before the fixture that provides its database file goes
        // away.
        m_side.reset();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
    }

    void crashedClaimIsPaidOnce_data()
    {
        QTest::addColumn<QString>("point");
        QTest::newRow("killed before the fake applies the award") << QStringLiteral("drop");
        QTest::newRow("killed while the fake holds the applied award") << QStringLiteral("hold");
        QTest::newRow("killed right before the settle write") << QStringLiteral("settle");
    }
    void crashedClaimIsPaidOnce()
    {
        QFETCH(QString, point);
        // "settle" sets no mode: that child needs a real answer to get as far as its settle write.
        if (point == QLatin1String("drop"))
            m_fake.setMode(FakeRewardsService::Mode::drop);
        else if (point == QLatin1String("hold"))
            m_fake.setMode(FakeRewardsService::Mode::applyThenHang);
        // Created before the child starts, so its claim can't arrive unnoticed.
        QSignalSpy received(&m_fake, &FakeRewardsService::claimReceived);
        CrashChild child(CrashChild::programBeside(QStringLiteral("lesson_claim_child")), m_fixture->directory(),
                         {point == QLatin1String("settle") ? QStringLiteral("settle") : QStringLiteral("claim"), kLccLesson});
        // The parent's event loop serves the fake while the child claims.
        QVERIFY(received.wait(20000));
        // Built from lesson and section alone, so the child's claim and the recovery's claim carry
        // the same id and can be counted together.
        const QString eventId = LessonRewardResult::eventId(kLccLesson, kLccSection);
        if (point == QLatin1String("settle")) {
            // The child stores the verified account, then dies before the settle write.
            QTRY_VERIFY_WITH_TIMEOUT(storedRevision() == 6, 20000);
            QVERIFY(child.waitForEnd().crashed);
        } else {
            // With "hold" the award already exists although the child never heard of it; with
            // "drop" nothing has been awarded yet.
            QCOMPARE(m_fake.awardCount(eventId), point == QLatin1String("hold") ? 1 : 0);
            child.kill();
            QVERIFY(child.waitForEnd().crashed);
            // No answer reached the child, so the account on disk is still the one saved in
            // `init()`.
            QCOMPARE(storedRevision(), 5);
        }
        QVERIFY(!child.lines().contains(QStringLiteral("settled")));
        QCOMPARE(settled().toInt(), 0);

        // Recovery in this process, on the same files and against the same fake.
        m_fake.setMode(FakeRewardsService::Mode::normal);
        LessonRewardCoordinator coordinator;
        // Claims the unsettled section again. After "drop" this earns the first award; after
        // "hold" and "settle" the fake has already paid, and the repeated claim must leave the
        // count at 1.
        awaitTask(coordinator.recoverPending());
        QCOMPARE(settled().toInt(), 1);
        QCOMPARE(m_fake.awardCount(eventId), 1);
        // The total also rules out an award made under some other event id.
        QCOMPARE(m_fake.totalAwards(), 1);
        const QString receipt = m_side->value(QStringLiteral("SELECT receipt FROM rewards_lesson_sections")).toString();
        QVERIFY(receipt.contains(eventId));
        const LessonRewardTotals totals = awaitTask(coordinator.totals(kLccLearner, kLccLesson));
        QCOMPARE(totals.xp, 1);
        QCOMPARE(totals.revezUnits, 500);
        QCOMPARE(totals.pendingSections, 0);

        // A settled row gives a second pass nothing to send, so the number of finish requests must
        // not change.
        const int claims = m_fake.requestCount(QStringLiteral("/finish"));
        awaitTask(coordinator.recoverPending());
        QCOMPARE(m_fake.requestCount(QStringLiteral("/finish")), claims);
    }
};

KESTROVA_GUILESS_TEST_MAIN(LessonClaimCrashTest)
#include "lesson_claim_crash_test.moc"
