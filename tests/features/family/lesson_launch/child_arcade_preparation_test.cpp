/*
 * Drives the page that gets a child's reward account ready before the arcade opens, using a fake
 * rewards service, a test database and a test session. The tests hold back the service's reply to
 * stop a refresh midway, then change the time limit, the stored credential or the session and look
 * at what the page shows. The cases differ in whether the arcade opens, a retry is offered, or the
 * page can only be left. Fixture state is rebuilt for each test, and held replies are released
 * before it is taken down.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "../family_screen_probe.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "features/family/lesson_launch/child_arcade_preparation.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {
// RewardDocs::kLearner.
const QString kPlayer = QStringLiteral("amy");
} // namespace

class ChildArcadePreparationTest : public QObject
{
    Q_OBJECT

    FakeRewardsService m_fake;
    // Optional because the override needs the fake service's address and should last from
    // initTestCase to cleanupTestCase.
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // Counts calls of the page's back action. The page's callback writes to it through `this`, so
    // a page must not outlive the test object.
    int m_backs = 0;

    // Needs a session in place, because the key is dereferenced without a check. It is read anew
    // on each call and so follows the credential stored at that moment.
    static QString scope() { return *awaitTask(RewardAccountStore::currentScopeKey()); }

    // The page is tied to the session revision at the time of this call. It has no parent, so the
    // returned pointer is its owner.
    std::unique_ptr<ChildArcadePreparation> open()
    {
        auto page = std::make_unique<ChildArcadePreparation>(
            kPlayer, SessionScopeChanges::revision(),
            [] {
                auto *arcade = new QLabel(QStringLiteral("the arcade"));
                arcade->setObjectName(QStringLiteral("arcade"));
                return arcade;
            },
            nullptr, [this] { ++m_backs; });
        page->resize(480, 800);
        page->show();
        return page;
    }

    // A missing label and an empty one both give an empty string.
    static QString notice(QWidget *page)
    {
        auto *label = family_probe::named<QLabel>(page, QStringLiteral("arcadePreparationNotice"));
        return label ? label->text() : QString();
    }

    // Null when the page shows no such button, which the tests use to check that no retry is
    // offered.
    static QPushButton *retry(QWidget *page) { return family_probe::named<QPushButton>(page, QStringLiteral("arcadePreparationRetry")); }

private Q_SLOTS:
    void initTestCase() { m_config.emplace(m_fake.origin()); }
    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        startRewardTestSession(m_secure);
        ArcadeCloudService::resetForTesting();
        m_fake.reset();
        m_fake.setAccount(kPlayer, RewardDocs::centreLearner().map());
        // Short, so that the timeout test is quick. Tests that hold a reply for another reason
        // raise it to 10 s, or the limit would end the refresh first.
        ChildArcadePreparation::setRefreshLimitForTesting(300ms);
        m_backs = 0;
    }

    void cleanup()
    {
        // A task waiting for a held reply can't finish, so the release has to come before the wait
        // for running tasks to reach 0. Only then is the database taken away, with no task left
        // that could still use it.
        m_fake.backend().releaseHeld();
        QTRY_COMPARE(ErrorZone::running(), 0);
        ChildArcadePreparation::setRefreshLimitForTesting(std::nullopt);
        SessionRuntime::resetForTesting();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
    }

    void aVerifiedAccountOpensTheArcadeWhileTheRefreshRunsOn()
    {
        awaitTask(RewardAccountStore::instance().save(
            kPlayer, scope(), RewardAccountSnapshot::fromJson(RewardDocs::centreLearner().map(), kPlayer, RewardDocs::kTenant)));
        // Despite the call's name, the reply is a proper account document and not an error. It is
        // merely held, so the refresh stays unfinished for the whole test.
        m_fake.failRoute(QStringLiteral("/rewards"),
                         FakeReply::json(QJsonObject::fromVariantMap(RewardDocs::centreLearner().map())).heldUntilReleased());
        const auto page = open();
        QTRY_VERIFY(page->arcade());
        QVERIFY(page->arcade()->isVisible());
        QVERIFY(!page->busy());
        // The request is still open while the arcade is already visible, so the page did not wait
        // for it.
        QTRY_COMPARE(m_fake.backend().heldCount(), 1);
    }

    void aRefreshPastTheLimitOffersTryAgain()
    {
        m_fake.failRoute(QStringLiteral("/rewards"),
                         FakeReply::json(QJsonObject::fromVariantMap(RewardDocs::centreLearner().map())).heldUntilReleased());
        const auto page = open();
        // The reply is never released before this point, so what brings up the notice is the 300
        // ms limit.
        QTRY_COMPARE(notice(page.get()), ChildArcadePreparation::kFailed);
        QVERIFY(!page->arcade());
        // Nothing was cached: the player is marked as moved to the rewards scheme.
        QVERIFY(awaitTask(RewardAccountStore::instance().read(kPlayer, scope())).has_value());
        QVERIFY(retry(page.get()) && retry(page.get())->isEnabled());

        // Clears the held route, so the retry gets its account straight away.
        m_fake.reset();
        m_fake.setAccount(kPlayer, RewardDocs::centreLearner().map());
        // The retry's own refresh is not the one past the limit: on a loaded machine its read and
        // store write together may take longer than the short limit above.
        ChildArcadePreparation::setRefreshLimitForTesting(10s);
        QTest::mouseClick(retry(page.get()), Qt::LeftButton);
        QTRY_VERIFY(page->arcade());
        QVERIFY(!page->error());

        // Back leaves through the caller's action.
        QCOMPARE(m_backs, 0);
    }

    void anOwnerChangeWithoutARevisionChangeFails()
    {
        m_fake.failRoute(QStringLiteral("/rewards"),
                         FakeReply::json(QJsonObject::fromVariantMap(RewardDocs::centreLearner().map())).heldUntilReleased());
        // QTRY_COMPARE gives up after 5 s by default, so a failure notice seen below can't come
        // from this 10 s limit.
        ChildArcadePreparation::setRefreshLimitForTesting(10s);
        const int revision = SessionScopeChanges::revision();
        const auto page = open();
        // Waits until the request is out, so that the credential changes between the request and
        // its answer.
        QTRY_COMPARE(m_fake.backend().heldCount(), 1);
        // The stored credential moves to another centre without the session noticing.
        awaitTask(m_secure.write(TokenStore::kMainTokenKey, identityJwt(QStringLiteral("u1"), RewardDocs::kTenant, QStringLiteral("centre-2"))));
        m_fake.backend().releaseHeld();
        QTRY_COMPARE(notice(page.get()), ChildArcadePreparation::kFailed);
        // The revision stayed the same, so the page must have noticed the new owner by comparing
        // the scope itself. This failure can be retried, unlike a session change.
        QCOMPARE(SessionScopeChanges::revision(), revision);
        QVERIFY(!page->arcade());
        QVERIFY(retry(page.get()));
    }

    void aSessionChangeEndsThePage()
    {
        m_fake.failRoute(QStringLiteral("/rewards"),
                         FakeReply::json(QJsonObject::fromVariantMap(RewardDocs::centreLearner().map())).heldUntilReleased());
        ChildArcadePreparation::setRefreshLimitForTesting(10s);
        const auto page = open();
        QTRY_COMPARE(m_fake.backend().heldCount(), 1);
        SessionScopeChanges::sessionChanged(true);
        // Compared at once, without waiting: the page has to react within the sessionChanged call.
        QCOMPARE(notice(page.get()), ChildArcadePreparation::kSessionChanged);
        QVERIFY(!retry(page.get()));
        m_fake.backend().releaseHeld();
        // Gives the late reply time to arrive. It must neither open the arcade nor replace the
        // notice.
        QTest::qWait(50);
        QVERIFY(!page->arcade());
        QCOMPARE(notice(page.get()), ChildArcadePreparation::kSessionChanged);
        QTest::mouseClick(family_probe::named<QPushButton>(page.get(), QStringLiteral("arcadePreparationLeave")), Qt::LeftButton);
        QCOMPARE(m_backs, 1);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ChildArcadePreparationTest)
#include "child_arcade_preparation_test.moc"
