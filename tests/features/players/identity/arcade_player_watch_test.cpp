/*
 * Puts a player watch on a navigator page and checks when the cloud service holds a watcher for
 * that player and how many refresh requests reach the fake server. A watch depends on several
 * conditions together: enabled, steady session, page on top, view visible and app active. The
 * tests change these through the widget, the navigator, the session signals or the controller
 * itself. Stopping is checked at once because it happens within the call, whereas starting is
 * queued and has to be waited for. The clock is set by hand, so refreshes are skipped or repeated
 * without real waiting.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "features/players/identity/arcade_player_watch.h"
#include "core/app_config.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_player_sync.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/secure_storage.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// Lets a row leave the lifecycle state out altogether, which is a different case from any of the
// Qt states.
Q_DECLARE_METATYPE(std::optional<Qt::ApplicationState>)

namespace {
const QString kPwFirstLocal = QStringLiteral("6a2f41a3-c54c-4c29-8f3c-6f0b5d2d5c11");
const QString kPwSecondLocal = QStringLiteral("9b1deb4d-3b7d-4bad-9bdd-2b0d7b3dcb6d");

QVariantMap pwProfile()
{
    return {{QStringLiteral("nickname"), QStringLiteral("Zed")},
            {QStringLiteral("avatar"), QStringLiteral("assets/avatars/fox.png")},
            {QStringLiteral("language"), QStringLiteral("English")},
            {QStringLiteral("schoolGrade"), 0}};
}
} // namespace

class ArcadePlayerWatchTest : public QObject
{
    Q_OBJECT

    FakeRewardsService m_fake;
    // Optional so that the override can begin once the fake's origin is known and end explicitly
    // after the last test.
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<Navigator> m_navigator;
    // The page owns the widget, so this pointer does not keep it alive and turns null when the
    // page is destroyed.
    QPointer<ArcadePlayerWatch> m_watch;
    // Pushes still open: each is a running launched task.
    int m_openPushes = 0;
    QString m_firstKey;
    QString m_secondKey;

    ArcadeCloudService &cloud() { return ArcadeCloudService::instance(); }
    // An unknown key yields an empty list, hence 0.
    int watchers(const QString &key) { return int(cloud().accountSyncState().watchers.value(key).size()); }
    // Counts watched keys, not watchers: two watchers on one player would still give 1. A result
    // of 0 also shows that a key's entry is removed and not left behind empty.
    int watchedCount() { return int(cloud().accountSyncState().watchers.size()); }
    int refreshes(const QString &localId)
    {
        return m_fake.requestCount(QStringLiteral("/players/") + FakeRewardsService::personalCloudId(localId));
    }

    // Runs the queued starts and waits for every started watch and refresh to end.
    void settle()
    {
        // The start is a queued call, so without this pass the task count could already match
        // before the start has even begun.
        QCoreApplication::processEvents();
        // A push stays a running task until its page is popped, so the idle count is the number of
        // open pushes, not 0.
        QTRY_COMPARE(ErrorZone::running(), m_openPushes);
    }

    // A navigator whose first page holds the watch of `key`.
    void openWatch(const QString &key, bool enabled)
    {
        RouteTable routes;
        // Key and flag are captured by value because the navigator keeps the builder, which may
        // outlive this call's arguments.
        routes.insert(QStringLiteral("/"), [this, key, enabled](const RouteSettings &) {
            auto *page = new QWidget();
            auto *layout = new QVBoxLayout(page);
            m_watch = new ArcadePlayerWatch(key, new QLabel(QStringLiteral("Zed")), enabled);
            layout->addWidget(m_watch);
            return page;
        });
        m_navigator = std::make_unique<Navigator>(routes, QStringLiteral("/"));
        m_navigator->resize(400, 300);
        // The widget has to be really shown, as view visibility is one of the conditions for
        // watching.
        m_navigator->show();
    }

    void pushCover()
    {
        // Raised together with the launch so that settle expects the push task that is now open.
        ++m_openPushes;
        ErrorZone::launch(m_navigator->push(new QWidget()));
    }

    void popCover()
    {
        // Popping ends the task launched by the matching pushCover, so the count drops only after
        // a pop that succeeded.
        QVERIFY(m_navigator->pop());
        --m_openPushes;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_config.emplace(m_fake.origin());
    }

    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        // A fixed time makes the refresh window move only when a test advances the clock.
        Clock::setNow(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        startRewardTestSession(m_secure);
        ArcadeCloudService::Timing timing;
        timing.requestLimit = std::chrono::milliseconds(400);
        // One hour, far longer than a test runs, so periodic work cannot add to the request
        // counts.
        timing.period = std::chrono::milliseconds(3600000);
        ArcadeCloudService::resetForTesting(timing);
        m_fake.reset();
        // The players are created after the service and the fake have been reset, and their keys
        // carry the ids returned here, so the keys are made again for each test.
        m_firstKey = QStringLiteral("arcade_player:%1").arg(awaitTask(cloud().players().createPersonalPlayer(kPwFirstLocal, 1, pwProfile())));
        m_secondKey = QStringLiteral("arcade_player:%1").arg(awaitTask(cloud().players().createPersonalPlayer(kPwSecondLocal, 1, pwProfile())));
        // Confirms that creating a player does not count as a refresh, so the tests can compare
        // against absolute numbers.
        QCOMPARE(refreshes(kPwFirstLocal), 0);
    }

    void cleanup()
    {
        // Destroying the navigator removes the page with its watch and also ends the open pushes,
        // which is why the expected task count goes straight to 0.
        m_navigator.reset();
        m_openPushes = 0;
        QTRY_COMPARE(ErrorZone::running(), 0);
        // Checked before the service is reset, while a watcher left behind by the test would still
        // show.
        QCOMPARE(watchedCount(), 0);
        ArcadeCloudService::resetForTesting();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        Clock::reset();
    }

    void disabledNeverCallsTheService()
    {
        openWatch(m_firstKey, false);
        settle();
        // Becoming active is a trigger to look at the conditions again, not a reason to watch
        // while disabled.
        m_watch->didChangeAppLifecycleState(Qt::ApplicationActive);
        settle();
        QCOMPARE(watchedCount(), 0);
        QCOMPARE(refreshes(kPwFirstLocal), 0);
        QVERIFY(m_watch->controller().activeKey().isEmpty());

        // Switching it on watches at once; off again stops.
        m_watch->setEnabled(true);
        QTRY_COMPARE(watchers(m_firstKey), 1);
        m_watch->setEnabled(false);
        QCOMPARE(watchedCount(), 0);
    }

    void coveringThePageStopsAndUncoveringWatchesAgain()
    {
        openWatch(m_firstKey, true);
        QTRY_COMPARE(watchers(m_firstKey), 1);
        settle();
        QCOMPARE(refreshes(kPwFirstLocal), 1);
        QVERIFY(m_watch->controller().holdsWatch());

        pushCover();
        // No events have run since the push, so the watch must have ended within that call. The
        // same check after settle shows that no queued start brings it back.
        QCOMPARE(watchedCount(), 0);
        settle();
        QCOMPARE(watchedCount(), 0);

        // Back within the refresh window: watched again, the refresh skipped.
        popCover();
        QTRY_COMPARE(watchers(m_firstKey), 1);
        settle();
        QCOMPARE(refreshes(kPwFirstLocal), 1);

        pushCover();
        QCOMPARE(watchedCount(), 0);
        // 31 seconds take the clock past the refresh window. At the earlier return no time had
        // passed, so the count stayed at 1; now it must become 2.
        Clock::advance(31000);
        popCover();
        QTRY_COMPARE(watchers(m_firstKey), 1);
        QTRY_COMPARE(refreshes(kPwFirstLocal), 2);
        settle();
    }

    void hidingTheViewStops()
    {
        openWatch(m_firstKey, true);
        QTRY_COMPARE(watchers(m_firstKey), 1);
        // Hides the widget alone while its page stays on top, so visibility is tested apart from
        // covering.
        m_watch->hide();
        QCOMPARE(watchedCount(), 0);
        m_watch->show();
        QTRY_COMPARE(watchers(m_firstKey), 1);
        settle();
    }

    void backgroundStopsAndResumeWatchesAgain()
    {
        openWatch(m_firstKey, true);
        QTRY_COMPARE(watchers(m_firstKey), 1);
        m_watch->didChangeAppLifecycleState(Qt::ApplicationHidden);
        QCOMPARE(watchedCount(), 0);
        // The active key is cleared together with the watch, which lets the return to the active
        // state start afresh.
        QVERIFY(m_watch->controller().activeKey().isEmpty());
        settle();
        QCOMPARE(watchedCount(), 0);
        m_watch->didChangeAppLifecycleState(Qt::ApplicationActive);
        QTRY_COMPARE(watchers(m_firstKey), 1);
        settle();
    }

    void signOutStopsAndTheNewSessionWatchesUnderItsRevision()
    {
        openWatch(m_firstKey, true);
        QTRY_COMPARE(watchers(m_firstKey), 1);
        settle();
        const QString before = m_watch->controller().activeKey();
        // The active key is the session revision followed by the player key, so the same player
        // under another session counts as a different watch.
        QCOMPARE(before, QStringLiteral("%1:%2").arg(SessionScopeChanges::revision()).arg(m_firstKey));

        SessionScopeChanges::sessionChanged(false);
        QCOMPARE(watchedCount(), 0);
        settle();
        QCOMPARE(watchedCount(), 0);
        QVERIFY(m_watch->controller().activeKey().isEmpty());

        SessionScopeChanges::sessionChanged(true);
        QTRY_COMPARE(watchers(m_firstKey), 1);
        settle();
        QCOMPARE(m_watch->controller().activeKey(),
                 QStringLiteral("%1:%2").arg(SessionScopeChanges::revision()).arg(m_firstKey));
        // The player is unchanged, so the difference can come only from the revision.
        QVERIFY(m_watch->controller().activeKey() != before);
        // The refresh window belongs to a revision: the new one refreshes at once.
        QCOMPARE(refreshes(kPwFirstLocal), 2);
    }

    void removalBeforeThePlannedStartLeavesNoWatch_data()
    {
        QTest::addColumn<bool>("startLaunched");
        QTest::newRow("removed before the start ran") << false;
        QTest::newRow("removed while the start waits") << true;
    }

    void removalBeforeThePlannedStartLeavesNoWatch()
    {
        QFETCH(bool, startLaunched);
        auto controller = std::make_unique<ArcadePlayerWatchController>();
        // The page-on-top flag is not set here, so the test also relies on a new controller taking
        // its page to be on top.
        controller->setPlayerKey(m_firstKey);
        controller->setEnabled(true);
        controller->setViewVisible(true);
        controller->update();
        // The key is set as soon as the start is planned, before any watcher exists.
        QVERIFY(!controller->activeKey().isEmpty());
        if (startLaunched) {
            // Delivers just the queued calls of this controller. Running the full event loop could
            // let the start finish, and the removal would then no longer fall in the middle of it.
            QCoreApplication::sendPostedEvents(controller.get(), QEvent::MetaCall);
            // The start runs, waiting for the watch or for the refresh that follows it.
            QVERIFY(ErrorZone::running() >= 1);
        }
        // Qt discards queued calls to a destroyed object, which covers the first row. In the
        // second the start is already running and must leave no watcher once it resumes.
        controller.reset();
        settle();
        QCOMPARE(watchedCount(), 0);
        // Once the start was launched, a refresh may or may not have been sent, so the count is
        // fixed only for the other row.
        if (!startLaunched)
            QCOMPARE(refreshes(kPwFirstLocal), 0);
    }

    void repeatedUpdatesMakeOneWatchAndANewKeyReplacesIt()
    {
        openWatch(m_firstKey, true);
        // Eight more triggers arrive before the queued start has settled; together they must still
        // give one watcher and one request.
        for (int i = 0; i < 4; ++i) {
            m_watch->controller().update();
            m_watch->didChangeAppLifecycleState(Qt::ApplicationActive);
        }
        settle();
        QCOMPARE(watchers(m_firstKey), 1);
        QCOMPARE(refreshes(kPwFirstLocal), 1);

        m_watch->setPlayerKey(m_secondKey);
        // The old watch ends inside setPlayerKey, while the new one is still to come.
        QCOMPARE(watchedCount(), 0);
        QTRY_COMPARE(watchers(m_secondKey), 1);
        settle();
        // One key in total shows that the second player replaced the first and was not added
        // beside it.
        QCOMPARE(watchedCount(), 1);
        QCOMPARE(refreshes(kPwSecondLocal), 1);
        QCOMPARE(refreshes(kPwFirstLocal), 1);
    }

    void controllerWatchesOnlyWhenEveryConditionHolds_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("steady");
        QTest::addColumn<bool>("onTop");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<std::optional<Qt::ApplicationState>>("lifecycle");
        QTest::addColumn<bool>("watches");
        const std::optional<Qt::ApplicationState> none;
        const std::optional<Qt::ApplicationState> active = Qt::ApplicationActive;
        // A missing lifecycle state counts as active, so a watch can start before the first state
        // change is reported. The rows that expect no watch each change one condition of this row.
        QTest::newRow("all hold, no lifecycle yet") << true << true << true << true << none << true;
        QTest::newRow("all hold, active") << true << true << true << true << active << true;
        QTest::newRow("disabled") << false << true << true << true << none << false;
        QTest::newRow("session not steady") << true << false << true << true << none << false;
        QTest::newRow("covered page") << true << true << false << true << none << false;
        QTest::newRow("view hidden") << true << true << true << false << none << false;
        QTest::newRow("inactive") << true << true << true << true
                                  << std::optional<Qt::ApplicationState>(Qt::ApplicationInactive) << false;
        QTest::newRow("suspended") << true << true << true << true
                                   << std::optional<Qt::ApplicationState>(Qt::ApplicationSuspended) << false;
    }

    void controllerWatchesOnlyWhenEveryConditionHolds()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, steady);
        QFETCH(bool, onTop);
        QFETCH(bool, visible);
        QFETCH(std::optional<Qt::ApplicationState>, lifecycle);
        QFETCH(bool, watches);
        // A pending protected return is what makes the session unsteady. It is set before the
        // controller exists, so the first update already sees it.
        if (!steady)
            SessionScopeChanges::setProtectedReturnPending(true);
        {
            ArcadePlayerWatchController controller;
            controller.setPlayerKey(m_firstKey);
            controller.setEnabled(enabled);
            controller.setOnTopPage(onTop);
            controller.setViewVisible(visible);
            // Without a value the call is left out, which tests the controller's initial state.
            if (lifecycle)
                controller.didChangeAppLifecycleState(*lifecycle);
            controller.update();
            // The decision and the planned key are known right after update; the watcher itself
            // and holdsWatch are compared only once the start has settled.
            QCOMPARE(controller.mayWatch(), watches);
            QCOMPARE(controller.activeKey().isEmpty(), !watches);
            settle();
            QCOMPARE(watchers(m_firstKey), watches ? 1 : 0);
            QCOMPARE(controller.holdsWatch(), watches);
        }
        // The controller went out of scope above, so even the rows that did watch must have
        // released their watcher.
        QCOMPARE(watchedCount(), 0);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ArcadePlayerWatchTest)
#include "arcade_player_watch_test.moc"
