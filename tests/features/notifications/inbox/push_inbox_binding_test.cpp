/*
 * Follows a tapped notification from the messaging double through DeviceTokenService, which holds
 * it as the pending tap, to PushInboxBinding, which loads the item and hands it to the open
 * callback. The tests check when a tap is dropped, kept or retried, and count backend requests to
 * show that nothing was loaded too early. Polling runs on a short real interval, while the retry
 * time is judged by the fake clock, so a test can pass the 30-second wait by moving the clock.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "inbox_test_session.h"
#include "reward_test_session.h"
#include "tapping_messaging.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/kestrova_application.h"
#include "core/error_zone.h"
#include "features/notifications/inbox/activity_inbox_repository.h"
#include "features/notifications/inbox/push_inbox_binding.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "backend/session/device_token_service.h"
#include "backend/session/session_runtime.h"

#include <QTest>

namespace {
// The poll time is short so that QTRY checks see its effect quickly; the retry time is so long
// that a retry can come only from moving the clock.
const auto kPoll = std::chrono::milliseconds(20);
const auto kRetry = std::chrono::milliseconds(30000);

QVariantMap tap(const QString &id, const QString &tenant = QStringLiteral("t1"))
{
    return {{"notificationId", id}, {"tenantId", tenant}};
}
} // namespace

class PushInboxBindingTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_backend;
    SecureStorage m_secure;
    std::optional<AppConfigOverride> m_config;
    std::unique_ptr<SessionManager> m_manager;
    std::shared_ptr<TappingMessaging> m_messaging;
    std::unique_ptr<Navigator> m_navigator;
    QPointer<QWidget> m_host;
    std::unique_ptr<PushInboxBinding> m_binding;
    QVariantList m_opened;
    int m_refreshes = 0;

    void makeBinding(PushInboxBinding::AcceptsTap accepts = {})
    {
        // The callbacks record what the binding does: opened items go into m_opened and refreshes
        // are counted. They capture `this`, so the binding must be gone before the test object is.
        auto repository = std::make_shared<ActivityInboxRepository>(true);
        m_binding = std::make_unique<PushInboxBinding>(
            m_host,
            [this](QVariantMap item) -> QCoro::Task<> {
                m_opened.append(item);
                co_return;
            },
            [] { return true; },
            [this]() -> QCoro::Task<> {
                ++m_refreshes;
                co_return;
            },
            repository, std::move(accepts), kPoll, kRetry);
        // The unique_ptr is the sole owner. With the host as its parent, the binding would be
        // deleted a second time along with the host.
        m_binding->setParent(nullptr);
    }

    // Delivers `data` as a tapped notification; the binding refreshes and drains at once.
    void deliver(const QVariantMap &data)
    {
        // The count is taken before the tap because the refresh may already run inside the
        // listener call.
        const int before = m_refreshes;
        m_messaging->listeners.openedMessage(data);
        QTRY_COMPARE(m_refreshes, before + 1);
    }

    // Counts item loads since the backend's last reset, by the centre route only.
    int gets() const
    {
        int count = 0;
        for (const FakeRequest &request : m_backend.requests())
            count += request.method == "GET" && request.path.startsWith(kCentreRoute) ? 1 : 0;
        return count;
    }
    int reads() const
    {
        int count = 0;
        for (const FakeRequest &request : m_backend.requests())
            count += request.method == "POST" && request.path.endsWith("/read") ? 1 : 0;
        return count;
    }
    // Puts a page over the host, so the host is no longer on top.
    QWidget *cover()
    {
        auto *page = new QWidget;
        ErrorZone::launch(m_navigator->push(page));
        return page;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_config.emplace(m_backend.baseUrl().toString());
        m_backend.route("POST", QStringLiteral("/v1/app/device-token*"), FakeReply::json(QJsonObject{{"ok", true}}));
        m_backend.route("POST", kCentreRoute + "/*", FakeReply::json(QJsonObject{{"ok", true}}));
    }

    void init()
    {
        m_backend.reset();
        Preferences::instance().clear();
        m_manager = signInCentreTestSession(m_secure);
        m_messaging = std::make_shared<TappingMessaging>();
        // The service gets the messaging double before start(), so it is this double's listeners
        // that carry the taps.
        DeviceTokenService::resetForTesting(m_messaging);
        DeviceTokenService::instance().start();
        m_navigator = std::make_unique<Navigator>(RouteTable{});
        m_host = new QWidget;
        ErrorZone::launch(m_navigator->push(m_host));
        m_opened.clear();
        m_refreshes = 0;
        // A fixed time makes retryAt() exact: a failure at 09:00:00 gives 09:00:30.
        Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    }

    void cleanup()
    {
        // The binding goes first, so that its polling ends while the host and the services still
        // exist.
        m_binding.reset();
        m_navigator.reset();
        DeviceTokenService::resetForTesting();
        SessionRuntime::resetForTesting();
        m_manager.reset();
        Clock::reset();
    }

    void tapOfAnotherTenantIsDroppedUnloaded()
    {
        makeBinding();
        deliver(tap("n1", "t2"));
        QTRY_VERIFY(!DeviceTokenService::instance().pendingTap());
        // The tenant in the tap's own data, "t2", is enough to drop it, so no request is spent.
        QCOMPARE(gets(), 0);
        QVERIFY(m_opened.isEmpty());
    }

    void coveredHostWaitsUntilOnTopAgain()
    {
        m_backend.overrideRoute("GET", kCentreRoute + "/*",
                                FakeReply::json(inboxItem("n1", {{"destination", "schedule"}})));
        makeBinding();
        QWidget *page = cover();
        deliver(tap("n1"));
        // The tap has caused a refresh but stays pending, because the host is covered.
        QVERIFY(DeviceTokenService::instance().pendingTap());
        QCOMPARE(gets(), 0);

        m_navigator->pop();
        QVERIFY(page);
        // No new tap is delivered here: polling finds the host on top again and opens the pending
        // one.
        QTRY_COMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().toMap().value("id").toString(), "n1");
        QVERIFY(!DeviceTokenService::instance().pendingTap());
        QTRY_COMPARE(reads(), 1);
    }

    void rejectedTapStaysForAnotherHost()
    {
        // tap() sets no "type", so this filter turns the tap down. A refused tap must stay pending
        // and not be dropped, since a different host may accept it.
        makeBinding([](const QVariantMap &data) { return data.value("type") == "calendar_reminder"; });
        deliver(tap("n1"));
        QVERIFY(DeviceTokenService::instance().pendingTap());
        QCOMPARE(gets(), 0);
    }

    void offlineTapIsRetriedAfterTheRetryTime()
    {
        // A 503 counts as a passing failure: the tap is kept and a retry time is set. The 404 in
        // missingItemShowsTheMessageAndDropsTheTap() ends the tap instead.
        m_backend.overrideRoute("GET", kCentreRoute + "/*", FakeReply::empty(503));
        makeBinding();
        deliver(tap("n1"));
        QTRY_VERIFY(m_binding->retryAt());
        QCOMPARE(*m_binding->retryAt(), Clock::now().addMSecs(kRetry.count()));
        QCOMPARE(gets(), 1);
        QVERIFY(DeviceTokenService::instance().pendingTap());

        // The reset also empties the request log, so gets() starts again from 0.
        m_backend.reset();
        m_backend.overrideRoute("GET", kCentreRoute + "/*", FakeReply::json(inboxItem("n1")));
        // A foreground message brings a second refresh, which must not bring the retry forward.
        m_messaging->listeners.foregroundMessage({});
        QTRY_COMPARE(m_refreshes, 2);
        QCOMPARE(gets(), 0); // still before the retry time

        // One millisecond past the retry time, so the next poll loads the item.
        Clock::setNow(Clock::now().addMSecs(kRetry.count() + 1));
        QTRY_COMPARE(m_opened.size(), 1);
        QVERIFY(!DeviceTokenService::instance().pendingTap());
    }

    void missingItemShowsTheMessageAndDropsTheTap()
    {
        m_backend.overrideRoute("GET", kCentreRoute + "/*", FakeReply::empty(404));
        makeBinding();
        deliver(tap("n1"));
        QTRY_COMPARE(m_navigator->snackBarMessage(), PushInboxBinding::kOpenFailedMessage);
        QVERIFY(!DeviceTokenService::instance().pendingTap());
        QVERIFY(m_opened.isEmpty());

        // An id of ".." must not become part of a request path. It is dropped without a load, so
        // the count stays at the 1 from "n1".
        deliver(tap(".."));
        QTRY_VERIFY(!DeviceTokenService::instance().pendingTap());
        QCOMPARE(gets(), 1);
    }

    void reportOpensWithoutARead()
    {
        m_backend.overrideRoute("GET", kCentreRoute + "/*", FakeReply::json(inboxItem("r1", {{"destination", "report"}})));
        makeBinding();
        deliver(tap("r1"));
        QTRY_COMPARE(m_opened.size(), 1);
        // The schedule item above is marked as read after opening; an item whose destination is
        // "report" is not.
        QCOMPARE(reads(), 0);
    }

    void disposeStopsPolling()
    {
        makeBinding();
        QVERIFY(m_binding->isPolling());
        m_binding->dispose();
        QVERIFY(!m_binding->isPolling());
        // Called directly and not through deliver(), which would wait for a refresh that must not
        // come. The service still records the tap, so a later binding can find it.
        m_messaging->listeners.openedMessage(tap("n1"));
        QCOMPARE(m_refreshes, 0);
        QVERIFY(DeviceTokenService::instance().pendingTap());
    }
};

KESTROVA_WIDGET_TEST_MAIN(PushInboxBindingTest)

#include "push_inbox_binding_test.moc"
