/*
 * Registers the device's push token with the gateway for the signed-in account, tries again later
 * when a piece is missing or a call fails, and withdraws the token at sign-out. start() connects
 * the messaging callbacks and the application state to registerToken, which runs one at a time
 * under m_registering. stopForLogout() sets m_stopped and raises m_generation, and a registration
 * that was waiting meanwhile compares both before it records its result. After a sign-out,
 * registerAfterLogin() has to run, because it clears m_stopped. Opened notifications take a
 * separate path: they become the pending tap and raise a counter that listeners follow.
 */
#include "backend/session/device_token_service.h"

#include "backend/api/gateway_config.h"
#include "backend/api/kestrova_session_interceptor.h"
#include "core/app_exception.h"
#include "core/async.h"
#include "backend/auth/device_id_service.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/sync_scope.h"
#include "platform/http_client.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>


namespace {
// Gives instance() and resetForTesting() the same replaceable slot.
std::unique_ptr<DeviceTokenService> &deviceTokenSlot()
{
    static std::unique_ptr<DeviceTokenService> s_instance;
    return s_instance;
}

// Shortens an exception for the log. An HTTP failure gives its kind and status, ending in
// "/http=503" for a 503 answer or "/http=null" when no response arrived; other exceptions give
// their type name.
QString failureCode(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpException &e) {
        return httpErrorKindName(e.kind()) + QStringLiteral("/http=")
            + (e.response() ? QString::number(e.statusCode()) : QStringLiteral("null"));
    } catch (...) {
        return errorTypeName(std::current_exception());
    }
}

// An empty string counts as absent, so callers need one check before they dereference the value.
bool hasText(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}
} // namespace

// A null messaging object is replaced by the desktop one, so the methods can use m_messaging
// without a null check. resetForTesting() relies on this with its default argument.
DeviceTokenService::DeviceTokenService(std::shared_ptr<PushMessaging> messaging, std::chrono::milliseconds retryDelay,
                                       std::chrono::milliseconds requestLimit, std::chrono::milliseconds stopLimit)
    : m_messaging(messaging ? std::move(messaging) : std::make_shared<DesktopPushMessaging>()), m_retryDelay(retryDelay),
      m_requestLimit(requestLimit), m_stopLimit(stopLimit)
{
}

DeviceTokenService::~DeviceTokenService() = default;

DeviceTokenService &DeviceTokenService::instance()
{
    std::unique_ptr<DeviceTokenService> &slot = deviceTokenSlot();
    if (!slot)
        slot = std::make_unique<DeviceTokenService>();
    return *slot;
}

// Destroys the previous instance, so a reference taken from instance() earlier must not be used
// after this call.
void DeviceTokenService::resetForTesting(std::shared_ptr<PushMessaging> messaging, std::chrono::milliseconds retryDelay)
{
    deviceTokenSlot() = std::make_unique<DeviceTokenService>(std::move(messaging), retryDelay);
}

bool DeviceTokenService::supported() const
{
    return m_messaging->supported();
}

bool DeviceTokenService::retryScheduled() const
{
    return m_retryTimer && m_retryTimer->isActive();
}

// Does its wiring once: m_started turns later calls, such as the one made at each sign-in, into
// no-ops. An exception during the wiring clears the flag, so a later call can try again.
void DeviceTokenService::start()
{
    if (m_started || !supported())
        return;
    m_started = true;
    try {
        // A plain QCoreApplication (tools, logic tests) has no lifecycle to follow.
        if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            connect(gui, &QGuiApplication::applicationStateChanged, this, &DeviceTokenService::didChangeAppLifecycleState);
        // The messaging object is shared and can outlive this service, so the callbacks hold a
        // guarded pointer and do nothing once the service is gone.
        const QPointer<DeviceTokenService> self(this);
        PushMessaging::Listeners listeners;
        listeners.foregroundMessage = [self](const QVariantMap &) {
            if (self)
                self->advancePushEvents();
        };
        listeners.openedMessage = [self](const QVariantMap &data) {
            if (self)
                self->opened(data);
        };
        // A replaced token has to reach the gateway again, but without a permission request and
        // not after a sign-out.
        listeners.tokenRefreshed = [self] {
            if (self && !self->m_stopped)
                ErrorZone::launch(self->registerToken(false), self.data());
        };
        listeners.tokenError = [self] {
            if (self)
                self->scheduleRetry();
        };
        m_messaging->listen(std::move(listeners));
        ErrorZone::launch(startLaunchMessage(self, m_messaging), this);
    } catch (...) {
        m_started = false;
    }
}

// Static, with its own guard and share of the messaging object, so the wait does not depend on the
// service staying alive. A failure to read the launch message is treated as no message.
QCoro::Task<> DeviceTokenService::startLaunchMessage(QPointer<DeviceTokenService> self, std::shared_ptr<PushMessaging> messaging)
{
    std::optional<QVariantMap> message;
    try {
        message = co_await messaging->initialMessage();
    } catch (...) {
        co_return;
    }
    if (self && message)
        self->opened(*message);
}

void DeviceTokenService::advancePushEvents()
{
    ++m_pushEvents;
    Q_EMIT pushEventsChanged(m_pushEvents);
}

// A message without a notificationId leaves both the pending tap and the counter alone. A newer
// tap replaces one that has not been cleared yet.
void DeviceTokenService::opened(const QVariantMap &data)
{
    const QVariant id = data.value(QStringLiteral("notificationId"));
    if (!id.isValid() || id.isNull())
        return;
    // Stored before the signal goes out, so a listener of pushEventsChanged already finds the new
    // tap in pendingTap().
    m_pendingTap = data;
    advancePushEvents();
}

QCoro::Task<> DeviceTokenService::registerAfterLogin()
{
    if (!supported() || !m_messaging->hasApp())
        co_return;
    // Must come before registerToken(), which returns at once while the service is stopped.
    m_stopped = false;
    start();
    // With a registration already running, the call below returns without doing anything. The
    // timer gives this sign-in an attempt of its own, unless the running one succeeds for the
    // current generation and stops it.
    if (m_registering)
        scheduleRetry();
    co_await registerToken(true);
}

// Restarts the delay instead of adding a second one. With 30000 ms, calls at 0 s and 10 s lead to
// one attempt at 40 s. Once stopped, it cancels a waiting timer and starts none.
void DeviceTokenService::scheduleRetry()
{
    if (m_retryTimer)
        m_retryTimer->stop();
    if (m_stopped)
        return;
    if (!m_retryTimer) {
        m_retryTimer = new QTimer(this);
        m_retryTimer->setSingleShot(true);
        connect(m_retryTimer, &QTimer::timeout, this, [this] { ErrorZone::launch(registerToken(false), this); });
    }
    m_retryTimer->start(m_retryDelay);
}

// Each return to the foreground registers again without asking for permission, which also picks up
// a permission changed in the system settings meanwhile.
void DeviceTokenService::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive && !m_stopped)
        ErrorZone::launch(registerToken(false), this);
}

// Goes through session, permission, token and server in turn, with `stage` naming the current step
// for the failure log. A missing session or token schedules a retry, a denied permission withdraws
// the token, and an undetermined one ends the run with no retry.
QCoro::Task<> DeviceTokenService::registerToken(bool requestPermission)
{
    if (!supported() || m_registering || m_stopped)
        co_return;
    const QPointer<DeviceTokenService> self(this);
    // Local copies stay usable if the service is destroyed during one of the waits; members may be
    // touched only after `self` has been checked.
    const std::shared_ptr<PushMessaging> messaging = m_messaging;
    const std::chrono::milliseconds limit = m_requestLimit;
    m_registering = true;
    // m_stopped alone would miss a sign-out followed by a quick sign-in, which clears it again.
    // The generation still differs then, for example 3 noted here and 4 found later.
    const int generation = m_generation;
    QString stage = QStringLiteral("session");
    std::exception_ptr failure;
    try {
        const std::optional<QString> credential = co_await KestrovaSessionAuth::currentToken();
        const std::optional<QString> scope = co_await resolveCurrentSyncScope();
        if (!self)
            co_return;
        if (!hasText(credential) || !scope) {
            qCInfo(lcStartup).noquote() << "[push] Waiting for signed-in session.";
            scheduleRetry();
        } else {
            stage = QStringLiteral("permission");
            const QString status = co_await messaging->permission(requestPermission);
            if (!self)
                co_return;
            qCInfo(lcStartup).noquote() << "[push] permission=" + status;
            // No retry is scheduled on a refusal. The next foreground return, token refresh or
            // sign-in checks the permission again.
            if (status == QLatin1String("denied")) {
                co_await revoke(credential);
            } else if (status != QLatin1String("notDetermined")) {
                co_await messaging->presentForegroundNotifications();
                stage = QStringLiteral("fcm");
                const std::optional<QString> token = co_await messaging->token();
                if (!self)
                    co_return;
                if (!hasText(token)) {
                    qCInfo(lcStartup).noquote() << "[push] Waiting for Firebase messaging token.";
                    // The permission and token waits can span an account change, so the scope is
                    // resolved again right before sending. On a mismatch nothing is posted.
                    scheduleRetry();
                } else if (m_generation == generation && !m_stopped && co_await resolveCurrentSyncScope() == scope) {
                    stage = QStringLiteral("server");
                    co_await post(*credential, QStringLiteral("/app/device-token"),
                                  QJsonObject{{QStringLiteral("fcmToken"), *token},
                                              {QStringLiteral("platform"), QStringLiteral("android")},
                                              {QStringLiteral("deviceId"), DeviceIdService::getDeviceId()}},
                                  limit);
                    // The request itself is another wait, so the same three conditions are checked
                    // once more before the token is recorded as registered.
                    const std::optional<QString> scopeAfter = co_await resolveCurrentSyncScope();
                    if (!self)
                        co_return;
                    if (m_generation == generation && !m_stopped && scopeAfter == scope) {
                        // Remembered so that revoke() can withdraw this very token without asking
                        // the messaging object for it.
                        m_registeredToken = token;
                        if (m_retryTimer)
                            m_retryTimer->stop();
                        qCInfo(lcStartup).noquote() << "[push] Device registered successfully.";
                    } else {
                        // The account changed or signed out meanwhile: take back what was just registered.
                        co_await post(*credential, QStringLiteral("/app/device-token/revoke"),
                                      QJsonObject{{QStringLiteral("fcmToken"), *token}}, limit);
                    }
                }
            }
        }
    } catch (...) {
        // Only kept here, because the exception may arrive after the service is gone. Logging and
        // the retry wait until `self` has been checked.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        qCWarning(lcStartup).noquote() << "[push] Registration deferred stage=" + stage + " code=" + failureCode(failure);
        scheduleRetry();
    }
    // Failures get here too, since they are caught above. If the flag stayed set, later
    // registrations would return at the first check.
    m_registering = false;
}

// Prefers the token recorded at registration and asks the messaging object only when there is
// none. Without a credential or a token nothing is sent. The members are read before the first
// wait, so the rest runs without the service.
QCoro::Task<> DeviceTokenService::revoke(std::optional<QString> credential)
{
    std::optional<QString> token = m_registeredToken;
    const std::shared_ptr<PushMessaging> messaging = m_messaging;
    const std::chrono::milliseconds limit = m_requestLimit;
    if (!hasText(token))
        token = co_await messaging->token();
    if (hasText(credential) && hasText(token))
        co_await post(*credential, QStringLiteral("/app/device-token/revoke"), QJsonObject{{QStringLiteral("fcmToken"), *token}}, limit);
}

QCoro::Task<> DeviceTokenService::stopForLogout()
{
    // The flag, the generation and the timer change before the first wait, so a registration that
    // resumes during the sign-out sees them and does not record its token.
    m_stopped = true;
    ++m_generation;
    if (m_retryTimer)
        m_retryTimer->stop();
    m_pendingTap.reset();
    if (!supported())
        co_return;
    const QPointer<DeviceTokenService> self(this);
    const std::shared_ptr<PushMessaging> messaging = m_messaging;
    const std::chrono::milliseconds stopLimit = m_stopLimit;
    try {
        // The credential has to be still stored at this point; if it was erased before, the revoke
        // sends nothing.
        const std::optional<QString> credential = co_await KestrovaSessionAuth::currentToken();
        if (!self)
            co_return;
        co_await withTimeLimit(revoke(credential), stopLimit, QStringLiteral("push token revoke"));
    } catch (...) {
    }
    // Deleting the token has its own limit and its own catch, so it is attempted even when the
    // revoke failed or ran out of time. By default each of the two gets 3000 ms.
    try {
        co_await withTimeLimit(messaging->deleteToken(), stopLimit, QStringLiteral("push token delete"));
    } catch (...) {
    }
    if (self)
        m_registeredToken.reset();
}

// Without `changes` the body carries just the device id, which reads the topics; with them the
// same request also updates. The result comes from the server's answer, not from `changes`. Push
// support is not required here.
QCoro::Task<QVariantMap> DeviceTokenService::preferences(std::optional<QVariantMap> changes)
{
    const std::chrono::milliseconds limit = m_requestLimit;
    const std::optional<QString> scope = co_await resolveCurrentSyncScope();
    const std::optional<QString> credential = co_await KestrovaSessionAuth::currentToken();
    if (!scope || !hasText(credential))
        throw StateError(QStringLiteral("Sign in first"));
    QJsonObject body{{QStringLiteral("deviceId"), DeviceIdService::getDeviceId()}};
    if (changes)
        body.insert(QStringLiteral("preferences"), QJsonObject::fromVariantMap(*changes));
    const QJsonObject answer = co_await post(*credential, QStringLiteral("/app/device-token/preferences"), body, limit);
    // An answer that arrives after the account changed belongs to the earlier scope, so it is
    // dropped with an exception instead of being returned.
    if (co_await resolveCurrentSyncScope() != scope)
        throw SessionChangedError();
    const QJsonValue topics = answer.value(QStringLiteral("preferences"));
    if (!topics.isObject())
        throw StateError(QStringLiteral("Malformed notification preferences"));
    QVariantMap result;
    const QJsonObject object = topics.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One value that is not a boolean rejects the whole answer: {"a": true, "b": 1} throws and
        // returns no partial map.
        if (!it.value().isBool())
            throw StateError(QStringLiteral("Malformed notification preferences"));
        result.insert(it.key(), it.value().toBool());
    }
    co_return result;
}

// Static and with parameters by value, so a request in flight needs neither the service nor the
// caller's strings. The limit applies to connecting, sending and receiving separately, so a whole
// call can last longer than `limit`.
QCoro::Task<QJsonObject> DeviceTokenService::post(QString credential, QString path, QJsonObject body, std::chrono::milliseconds limit)
{
    HttpBaseOptions options;
    options.baseUrl = GatewayConfig::baseUrl();
    options.connectTimeout = limit;
    options.sendTimeout = limit;
    options.receiveTimeout = limit;
    // Made per call and released on every way out.
    const auto client = std::make_shared<HttpClient>(options);
    client->addInterceptor(std::make_shared<KestrovaSessionInterceptor>());
    HttpRequestOptions request;
    request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + credential);
    const HttpResponse response = co_await client->post(path, body, request);
    const QJsonValue answer = response.json();
    // Also matters to callers that ignore the content: a registration answered with something
    // other than a JSON object counts as failed and is retried.
    if (!answer.isObject())
        throw StateError(QStringLiteral("Unexpected answer from ") + path);
    co_return answer.toObject();
}

// The scope is the text of a JSON array with at least three elements: the first is compared with
// recipientUid, the second with tenantId. For ["u1","t9","x"], a tap with tenantId "t9" and
// recipientUid "u1" matches, and recipientUid "u2" does not. Without a recipientUid the tenant
// alone decides; without a tenantId nothing matches.
bool DeviceTokenService::tapMatchesScope(const QVariantMap &data, const std::optional<QString> &scope)
{
    if (!scope)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(scope->toUtf8());
    if (!document.isArray() || document.array().size() < 3)
        return false;
    const QJsonArray parts = document.array();
    // Compares as text, so a number 7 in the scope equals "7" in the tap data.
    const auto asText = [](const QJsonValue &value) {
        return value.isString() ? value.toString() : value.isNull() ? QString() : value.toVariant().toString();
    };
    const QVariant tenant = data.value(QStringLiteral("tenantId"));
    if (!tenant.isValid() || tenant.isNull() || tenant.toString() != asText(parts.at(1)))
        return false;
    const QVariant recipient = data.value(QStringLiteral("recipientUid"));
    if (recipient.isValid() && !recipient.isNull())
        return recipient.toString() == asText(parts.at(0));
    return true;
}

// Finishes at once and ignores its arguments, so callers can await it without a platform check.
QCoro::Task<> DeliveredNotificationCleanup::clearRead(QVariantList, std::optional<QString>, std::function<bool(QVariantMap)>)
{
    co_return;
}

#include "moc_device_token_service.cpp"
