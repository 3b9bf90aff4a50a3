/*
 * Runs the process-wide device token service against a local fake backend and checks what it
 * sends, logs and schedules. The credential comes from secure storage: init() leaves it empty, and
 * signIn() plants a token when a test needs a session. Without a scripted messaging service the
 * platform counts as having no push, so tests of registration hand one to resetForTesting() and
 * take instance() after that. Calls are coroutines driven by awaitTask(), while retries and
 * account switches happen in the event loop that runs meanwhile.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "log_capture.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"
#include "test_metatypes.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "backend/session/device_token_service.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "platform/secure_storage.h"

#include <QJsonArray>
#include <QTest>
#include <QTimer>

namespace {
// The messaging service of a platform with push, scripted.
class ScriptedMessaging final : public PushMessaging
{
public:
    // Read when permission() is called, so a test can change it up to that moment.
    QString permissionStatus = QStringLiteral("authorized");
    std::optional<QString> fcmToken = QStringLiteral("fcm-1");

    bool supported() const override { return true; }
    bool hasApp() const override { return true; }
    void listen(Listeners) override {}
    QCoro::Task<std::optional<QVariantMap>> initialMessage() override { co_return std::nullopt; }
    // The argument is ignored: the scripted status is the answer whatever the caller passes.
    QCoro::Task<QString> permission(bool) override { co_return QString(permissionStatus); }
    QCoro::Task<> presentForegroundNotifications() override { co_return; }
    QCoro::Task<std::optional<QString>> token() override { co_return std::optional<QString>(fcmToken); }
    QCoro::Task<> deleteToken() override { co_return; }
};

// User, tenant and centre in that order, the scope of the token that signIn("u1") stores.
const QString kScope = QStringLiteral(R"(["u1","t1","c1"])");
} // namespace

class PushTokenServiceTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_backend;
    // Optional so that the override starts once the backend has a URL and ends in
    // cleanupTestCase() while m_backend is still alive.
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;

    // Writes the main token straight into secure storage, past the save methods of TokenStore.
    // Tenant and centre are fixed, so signing in as u2 after u1 changes the user alone.
    void signIn(const QString &uid)
    {
        awaitTask(m_secure.write(TokenStore::kMainTokenKey, identityJwt(uid, QStringLiteral("t1"), QStringLiteral("c1"))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_config.emplace(m_backend.url(QString()));
        // The wildcard covers registration as well as the /preferences and /revoke paths below it.
        // It is registered once, so it has to survive the reset() in init(); tests that need
        // another answer override a single path.
        m_backend.route("POST", QStringLiteral("/v1/app/device-token*"), FakeReply::json(QJsonObject{{"ok", true}}));
    }

    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        m_backend.reset();
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey})
            awaitTask(m_secure.remove(key));
        SessionScopeChanges::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        // Without a messaging argument the service falls back to the platform's own, which
        // desktopSendsNothing() expects to be unsupported.
        DeviceTokenService::resetForTesting();
    }

    void desktopSendsNothing()
    {
        // A session exists on purpose: the absence of requests must come from the platform, not
        // from a missing sign-in.
        signIn(QStringLiteral("u1"));
        DeviceTokenService &service = DeviceTokenService::instance();
        QVERIFY(!service.supported());
        service.start();
        awaitTask(service.registerAfterLogin());
        awaitTask(service.stopForLogout());
        QVERIFY(service.isStopped());
        QCOMPARE(service.generation(), 1);
        QVERIFY(!service.pendingTap());
        QCOMPARE(service.pushEvents(), 0);
        awaitTask(DeliveredNotificationCleanup::clearRead({QVariantMap{{"id", 1}}}, kScope, [](const QVariantMap &) { return true; }));
        // A request could still leave from the event loop after the awaited calls return, so the
        // loop runs for 50 ms before the list is checked.
        QTest::qWait(50);
        QVERIFY(m_backend.requests().isEmpty());
    }

    // A tap matches when the scope parses as a JSON array holding a user and a tenant, the tenant
    // equals tenantId, and recipientUid is absent, null or that user. With the scope
    // ["u1","t1","c1"], a tap for u2 in t1 fails on the recipient and one for t2 fails on the
    // tenant.
    void tapMatchesScope_data()
    {
        QTest::addColumn<QVariantMap>("data");
        QTest::addColumn<std::optional<QString>>("scope");
        QTest::addColumn<bool>("matches");
        const QVariantMap t1{{"tenantId", "t1"}, {"notificationId", "n1"}};
        QVariantMap forU1 = t1;
        forU1.insert("recipientUid", "u1");
        QVariantMap forU2 = t1;
        forU2.insert("recipientUid", "u2");
        QVariantMap nullRecipient = t1;
        // The key is present with a null value, which is a different input from the missing key in
        // t1 but must give the same result.
        nullRecipient.insert("recipientUid", QVariant::fromValue(nullptr));
        QTest::newRow("same tenant, no recipient") << t1 << std::optional<QString>(kScope) << true;
        QTest::newRow("recipient is the user") << forU1 << std::optional<QString>(kScope) << true;
        QTest::newRow("recipient is another user") << forU2 << std::optional<QString>(kScope) << false;
        QTest::newRow("null recipient") << nullRecipient << std::optional<QString>(kScope) << true;
        QTest::newRow("other tenant") << QVariantMap{{"tenantId", "t2"}} << std::optional<QString>(kScope) << false;
        QTest::newRow("absent scope") << t1 << std::optional<QString>() << false;
        QTest::newRow("scope not an array") << t1 << std::optional<QString>(QStringLiteral(R"({"a":1})")) << false;
        QTest::newRow("scope not JSON") << t1 << std::optional<QString>(QStringLiteral("u1|t1")) << false;
        QTest::newRow("short scope") << t1 << std::optional<QString>(QStringLiteral(R"(["u1"])")) << false;
    }

    void tapMatchesScope()
    {
        QFETCH(QVariantMap, data);
        QFETCH(std::optional<QString>, scope);
        QFETCH(bool, matches);
        QCOMPARE(DeviceTokenService::tapMatchesScope(data, scope), matches);
    }

    void preferencesNeedASession()
    {
        try {
            // Fails before anything is sent, which the empty request list below confirms.
            awaitTask(DeviceTokenService::instance().preferences());
            QFAIL("expected a failure");
        } catch (const StateError &e) {
            QCOMPARE(e.message(), QStringLiteral("Sign in first"));
        }
        QVERIFY(m_backend.requests().isEmpty());
    }

    void preferencesReadAndChange()
    {
        signIn(QStringLiteral("u1"));
        m_backend.overrideRoute("POST", QStringLiteral("/v1/app/device-token/preferences"),
                                FakeReply::json(QJsonObject{{"preferences", QJsonObject{{"messages", true}, {"invoices", false}}}}));
        // One topic is sent and two come back: the result is the server's full answer, not an echo
        // of the change.
        const QVariantMap topics = awaitTask(DeviceTokenService::instance().preferences(QVariantMap{{"invoices", false}}));
        // The outer parentheses keep the commas of the braced map from splitting the macro's
        // arguments.
        QCOMPARE(topics, (QVariantMap{{"messages", true}, {"invoices", false}}));
        const FakeRequest sent = m_backend.lastRequest();
        QVERIFY(sent.header("Authorization").startsWith("Bearer "));
        QVERIFY(!sent.json().toObject().value("deviceId").toString().isEmpty());
        QCOMPARE(sent.json().toObject().value("preferences").toObject(), (QJsonObject{{"invoices", false}}));
    }

    void preferencesAfterAccountChange()
    {
        signIn(QStringLiteral("u1"));
        // The 400 ms delay leaves time for the token of u2 to be stored before the answer to u1
        // arrives.
        m_backend.overrideRoute("POST", QStringLiteral("/v1/app/device-token/preferences"),
                                FakeReply::json(QJsonObject{{"preferences", QJsonObject{{"messages", true}}}})
                                    .after(std::chrono::milliseconds(400)));
        // Another account signs in while the request is on its way.
        QObject::connect(&m_backend, &FakeBackend::requestReceived, this, [this] { signIn(QStringLiteral("u2")); },
                         Qt::SingleShotConnection);
        try {
            awaitTask(DeviceTokenService::instance().preferences());
            // The answer itself is a success, so the error can come only from the scope having
            // moved from u1 to u2 during the request. Another exception type would escape and fail
            // the test.
            QFAIL("expected a failure");
        } catch (const SessionChangedError &) {
        }
    }

    // A denied permission still sends one request, to revoke. An undetermined one sends nothing
    // and plans no retry, whereas a missing session does plan one, since a sign-in may follow.
    void registrationThroughTheMessagingService_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("permission");
        QTest::addColumn<QString>("path"); // the one request sent; empty: none
        QTest::addColumn<bool>("retry");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("registered") << true << "authorized" << "/v1/app/device-token" << false << "[push] Device registered successfully.";
        QTest::newRow("permission denied") << true << "denied" << "/v1/app/device-token/revoke" << false << "[push] permission=denied";
        QTest::newRow("not determined") << true << "notDetermined" << QString() << false << "[push] permission=notDetermined";
        QTest::newRow("no session") << false << "authorized" << QString() << true << "[push] Waiting for signed-in session.";
    }

    void registrationThroughTheMessagingService()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, permission);
        QFETCH(QString, path);
        QFETCH(bool, retry);
        QFETCH(QString, logLine);
        auto messaging = std::make_shared<ScriptedMessaging>();
        messaging->permissionStatus = permission;
        // Replaces the service that init() set up, so the reference below has to be taken
        // afterwards.
        DeviceTokenService::resetForTesting(messaging);
        if (signedIn)
            signIn(QStringLiteral("u1"));
        LogCapture log;
        DeviceTokenService &service = DeviceTokenService::instance();
        awaitTask(service.registerAfterLogin());
        QVERIFY2(log.contains(logLine), qPrintable(log.messages().join('\n')));
        QCOMPARE(service.retryScheduled(), retry);
        QCOMPARE(m_backend.requests().size(), path.isEmpty() ? 0 : 1);
        if (!path.isEmpty()) {
            QCOMPARE(m_backend.lastRequest().path, path);
            // Registration and revocation both name the device by its messaging token, so the
            // check holds for either path.
            QCOMPARE(m_backend.lastRequest().json().toObject().value("fcmToken").toString(), QStringLiteral("fcm-1"));
        }
        // Sign-out stops the retry.
        awaitTask(service.stopForLogout());
        QVERIFY(!service.retryScheduled());
    }

    // The retry delay is cut to 100 ms so that the second attempt falls within the test's waiting
    // time.
    void failedRegistrationIsRetried()
    {
        auto messaging = std::make_shared<ScriptedMessaging>();
        DeviceTokenService::resetForTesting(messaging, std::chrono::milliseconds(100));
        signIn(QStringLiteral("u1"));
        int attempts = 0;
        m_backend.overrideRoute("POST", QStringLiteral("/v1/app/device-token"), [&attempts](const FakeRequest &) {
            // Attempt 1 gets a 503 and attempt 2 a success, so a count of 2 at the end means one
            // failure and one retry.
            return ++attempts == 1 ? FakeReply::json(QJsonObject{{"message", "busy"}}, 503) : FakeReply::json(QJsonObject{{"ok", true}});
        });
        LogCapture log;
        DeviceTokenService &service = DeviceTokenService::instance();
        awaitTask(service.registerAfterLogin());
        QVERIFY(log.contains(QStringLiteral("[push] Registration deferred stage=server code=badResponse/http=503")));
        QVERIFY(service.retryScheduled());
        // The retry has no task to await; QTRY_VERIFY keeps the event loop running until its log
        // line appears.
        QTRY_VERIFY(log.contains(QStringLiteral("[push] Device registered successfully.")));
        QCOMPARE(attempts, 2);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file.
KESTROVA_GUILESS_TEST_MAIN(PushTokenServiceTest)
#include "push_token_service_test.moc"
