/*
 * Sends JSON posts and decides which credential goes with a request. A post is encoded here, then
 * handed to the HTTP client, whose interceptors stamp the device identity and either set the
 * bearer or reject the request before it is sent. The token comes from the shared token store and
 * depends on the request's host, so the stored tokens are not interchangeable. Failures go through
 * the error mapping, which may end the session before the caller sees the exception.
 */
#include "backend/api/api_client.h"

#include "backend/api/api_error_mapping.h"
#include "backend/api/api_exceptions.h"
#include "backend/api/device_identity.h"
#include "backend/api/kestrova_protected_request.h"
#include "backend/api/kestrova_session_interceptor.h"
#include "backend/auth/device_id_service.h"
#include "core/logging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kJson = QStringLiteral("application/json");

// An absent flag reads as false, so a request is authenticated unless it opts out.
bool flagged(const HttpRequestOptions &request, const char *flag)
{
    return request.extra.value(QLatin1String(flag)).toBool();
}

// Looks at the shape alone, without decoding: "a.b.c" splits into 3 parts and counts as a JWT,
// "a.b" into 2 and does not.
bool isJwt(const std::optional<QString> &token)
{
    return token && token->split(QLatin1Char('.')).size() == 3;
}

bool present(const std::optional<QString> &token)
{
    return token && !token->isEmpty();
}

} // namespace

const QString ApiClientInterceptor::kLegacySessionUnavailable =
    QStringLiteral("Legacy Zentaro session unavailable for this request.");

// The token store is settled before the body moves the other callbacks out of `options`. The
// interceptor receives its own TokenStore object, constructed from this one.
ApiClient::ApiClient(QString baseUrl, Options options) : m_tokenStore(options.tokenStore.value_or(TokenStore()))
{
    HttpBaseOptions base;
    base.baseUrl = std::move(baseUrl);
    base.connectTimeout = options.connectTimeout;
    base.sendTimeout = options.sendTimeout;
    base.receiveTimeout = options.receiveTimeout;
    base.headers = HttpHeaders{{QStringLiteral("Accept"), kJson}, {QStringLiteral("Content-Type"), kJson}};
    m_httpClient = std::make_shared<HttpClient>(std::move(base));
    std::function<QString()> deviceId = options.deviceId ? std::move(options.deviceId)
                                                         : std::function<QString()>([] { return DeviceIdService::getDeviceId(); });
    m_httpClient->addInterceptor(std::make_shared<KestrovaSessionInterceptor>());
    m_httpClient->addInterceptor(
        std::make_shared<ApiClientInterceptor>(m_tokenStore, std::move(options.onUnauthorized), std::move(deviceId)));
}

ApiClient::~ApiClient() = default;

QCoro::Task<HttpResponse> ApiClient::postJson(QString path, QJsonValue body, HttpRequestOptions options)
{
    return postJsonWith(m_httpClient, std::move(path), std::move(body), std::move(options));
}

// Static, with the client held by shared pointer, so a post that is still suspended does not
// depend on the ApiClient staying alive. QJsonDocument takes only an object or an array at its
// root, so any other value is wrapped in an array and the brackets are cut off again: 5 becomes
// "[5]", then "5".
QCoro::Task<HttpResponse> ApiClient::postJsonWith(std::shared_ptr<HttpClient> client, QString path, QJsonValue body,
                                                  HttpRequestOptions options)
{
    HttpHeaders headers{{QStringLiteral("Accept"), kJson}, {QStringLiteral("Content-Type"), kJson}};
    // Caller headers are set after the defaults, so they replace them.
    for (const auto &[name, value] : options.headers.entries())
        headers.set(name, value);
    // Read from the merged headers, so a Content-Type the caller gave as a header also becomes the
    // option; an explicit option is kept.
    if (options.contentType.isEmpty())
        options.contentType = headers.value(QStringLiteral("Content-Type"));
    options.headers = std::move(headers);
    options.responseType = HttpResponseType::json;
    // Sent as encoded text, so the device keys stay out of the body.
    const QByteArray encoded = body.isObject()  ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                             : body.isArray() ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                                              : QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    try {
        co_return co_await client->post(path, encoded, std::move(options));
    } catch (...) {
        // The error's text form holds no headers or bodies: sign-in bodies carry passwords.
        const std::exception_ptr error = std::current_exception();
        qCDebug(lcPlatform).noquote() << "[api] POST" << detail::loggablePath(path) << "failed:" << describeError(error);
        // In place of a stack trace, which this stack cannot give.
        qCDebug(lcPlatform).noquote() << errorTypeName(error);
        throw;
    }
}

QCoro::Task<> ApiClient::setToken(QString token)
{
    // Copied before the first suspension, so the coroutine needs no member of this object later.
    const TokenStore tokens = m_tokenStore;
    co_await tokens.saveZentaroToken(std::move(token));
}

ApiClientInterceptor::ApiClientInterceptor(TokenStore tokenStore, std::function<QCoro::Task<>()> onUnauthorized,
                                           std::function<QString()> deviceId)
    : m_tokenStore(std::move(tokenStore)), m_onUnauthorized(std::move(onUnauthorized)), m_deviceId(std::move(deviceId))
{
}

// Settles the request in three stages: stamp the device, pick a token, then send or reject.
// Members are read before the first co_await and copies are used from there on.
QCoro::Task<HttpRequestStep> ApiClientInterceptor::onRequest(HttpRequestOptions options)
{
    const TokenStore tokens = m_tokenStore;
    const std::function<QCoro::Task<>()> onUnauthorized = m_onUnauthorized;
    // Stamped ahead of the opt-out check, so requests without a bearer carry the device identity
    // too.
    DeviceIdentityStamp().apply(options, m_deviceId ? m_deviceId() : QString());
    if (flagged(options, "skipAuth") || flagged(options, "auth_skip_token")) {
        // Removes a bearer the caller may have set itself; the flag wins over the header.
        options.headers.remove(QStringLiteral("Authorization"));
        co_return HttpRequestStep::next(std::move(options));
    }

    std::optional<QString> token;
    if (isKestrovaProtectedRequest(options.url())) {
        token = co_await tokens.ensureNodeTokenFromMainToken();
    } else {
        // Elsewhere the Zentaro token comes first. The main token stands in for it only when it is
        // not a JWT; a JWT there is left unused and leads to the 428 below.
        const std::optional<QString> main = co_await tokens.readToken();
        const std::optional<QString> zentaro = co_await tokens.readZentaroToken();
        if (present(zentaro))
            token = zentaro;
        else if (present(main) && !isJwt(main))
            token = main;
    }

    if (!present(token)) {
        options.headers.remove(QStringLiteral("Authorization"));
        const std::optional<QString> node = co_await tokens.readNodeToken();
        const std::optional<QString> main = co_await tokens.readToken();
        // Tells "signed in, but without a token for this host" from "not signed in at all". With
        // just a main token "a.b.c" and an unprotected address, no token is chosen, yet this is
        // true: the request fails with 428 and the session stays untouched.
        const bool gatewaySession = (node && !node->trimmed().isEmpty()) || (main && !main->trimmed().isEmpty());
        if (gatewaySession) {
            co_return HttpRequestStep::reject(HttpException(HttpErrorKind::unknown, options, std::nullopt, {},
                                                            std::make_exception_ptr(
                                                                ApiException(428, kLegacySessionUnavailable))));
        }
        // Awaited before the rejection, so the clean-up has finished when the caller sees the
        // error. It may decide to leave the session alone; the request is rejected either way.
        co_await handleApiSessionExpiry(ApiClientErrorContext{tokens, onUnauthorized});
        const AuthExpiredException expired;
        co_return HttpRequestStep::reject(HttpException(HttpErrorKind::unknown, options, std::nullopt, expired.message(),
                                                        std::make_exception_ptr(expired)));
    }
    options.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
    co_return HttpRequestStep::next(std::move(options));
}

QCoro::Task<HttpErrorStep> ApiClientInterceptor::onError(HttpException error)
{
    co_return HttpErrorStep::next(co_await mapApiClientError(std::move(error), ApiClientErrorContext{m_tokenStore, m_onUnauthorized}));
}
