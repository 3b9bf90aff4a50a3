/*
 * Calls the identity service for sign-in, profile, usernames and guardian links, turning replies
 * into values or exceptions. The public methods hand a copy of the client and auth store to static
 * coroutines, so a request can outlive the object that started it. Signing in is the one call here
 * that stores tokens; /me reads the main token through the same TokenStore. The health check
 * stands apart, with a client of its own and a plain yes or no.
 */
#include "backend/identity/identity_api.h"

#include "core/app_config.h"
#include "core/async.h"
#include "platform/auth/sign_in_credential.h"
#include "core/error_zone.h"
#include "backend/identity/identity_host_store.h"
#include "platform/plain_http_client.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// The body as a JSON object; anything else fails.
QJsonObject decodeMap(const HttpResponse &response)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    // Malformed JSON fails with the parser's text; well-formed JSON that is no object, such as [],
    // fails with "Invalid response".
    if (error.error != QJsonParseError::NoError)
        throw AppException(error.errorString());
    if (!document.isObject())
        throw AppException(QStringLiteral("Invalid response"));
    return document.object();
}

// The lenient counterpart of decodeMap for error replies: an unreadable body gives absent, so the
// caller can still report the status instead of a parse error.
std::optional<QJsonObject> objectBody(const HttpResponse &response)
{
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// Becomes part of an error's text, which is logged: cut short and free of control characters.
QString errorMessageFromResponse(const HttpResponse &response)
{
    if (response.body.trimmed().isEmpty())
        return QStringLiteral("unknown_error");
    if (const std::optional<QJsonObject> body = objectBody(response)) {
        // "message" is listed ahead of "error". A body with neither, or one that is no JSON
        // object, falls through to the raw text below, which gets the same treatment for the log.
        const QJsonValue value = json::firstPresent(*body, {"message", "error"});
        if (json::isPresent(value))
            return loggableServerText(textOf(value));
    }
    return loggableServerText(response.text());
}

QCoro::Task<> storeFirebaseSession(IdentityAuthStore authStore, QString token)
{
    // The shared tokens go first; if the keyring refuses them, TokenSaveException leaves here and
    // the auth store's own token is not written.
    co_await authStore.tokens().saveFirebaseSession(token);
    co_await authStore.saveToken(token);
}

} // namespace

IdentityApi::IdentityApi(std::chrono::milliseconds requestLimit, TokenStore tokens)
    : m_client(std::make_shared<IdentityApiClient>(kIdentityBaseUrl(), IdentityAuthStore(tokens),
                                                   IdentityMode::parent, requestLimit)),
      m_authStore(tokens)
{
    ensureHostLoaded();
}

void IdentityApi::ensureHostLoaded()
{
    static bool s_started = false;
    if (s_started)
        return;
    // Set before the launch, so objects created while the load is still running do not start
    // another. The constructor does not wait for the load, and the flag is never reset.
    s_started = true;
    ErrorZone::launch(IdentityHostStore::load());
}

QCoro::Task<QJsonObject> IdentityApi::resolveFirebaseSession(QString deviceId, QString displayName, QString idToken,
                                                             std::optional<SignInAttempt> attempt) const
{
    return resolveFirebaseSessionWith(parts(), std::move(deviceId), std::move(displayName), std::move(idToken), attempt);
}

QCoro::Task<MeResponse> IdentityApi::me() const
{
    return meWith(parts());
}

QCoro::Task<UsernameCheckResponse> IdentityApi::checkUsername(QString name) const
{
    return checkUsernameWith(parts(), std::move(name));
}

QCoro::Task<> IdentityApi::setUsername(QString username) const
{
    return setUsernameWith(parts(), std::move(username));
}

QCoro::Task<> IdentityApi::attachGuardianMapping(QString guardianSlug) const
{
    return attachGuardianMappingWith(parts(), std::move(guardianSlug));
}

QCoro::Task<QJsonObject> IdentityApi::resolveFirebaseSessionWith(Parts parts, QString deviceId, QString displayName,
                                                                 QString idToken, std::optional<SignInAttempt> attempt)
{
    QJsonObject body{{QStringLiteral("accountType"), QStringLiteral("parent")}};
    // Blank values are left out of the request rather than sent as empty strings.
    if (!deviceId.trimmed().isEmpty())
        body.insert(QStringLiteral("deviceId"), deviceId.trimmed());
    if (!displayName.trimmed().isEmpty())
        body.insert(QStringLiteral("displayName"), displayName.trimmed());
    // Checked before the request goes out; from then on the attempt's cancel token is tied to the
    // request.
    if (attempt)
        attempt->ensureCurrent();
    const HttpResponse response = co_await parts.client->request(
        QStringLiteral("POST"), QStringLiteral("/v1/app/session"), QJsonValue(body), IdentityApiClient::buildHeaders(idToken),
        false, attempt ? std::optional<HttpCancelToken>(attempt->cancelToken()) : std::nullopt);
    // An empty 503 reply reads "Firebase session resolve failed: 503 (unknown_error)". The
    // server's text is filled in last, so a "%1" inside it is not taken for a placeholder.
    if (!isSuccess(response.statusCode))
        throw IdentityApiException(response.statusCode, QStringLiteral("Firebase session resolve failed: %1 (%2)")
                                                            .arg(response.statusCode)
                                                            .arg(errorMessageFromResponse(response)));
    const QJsonObject decoded = decodeMap(response);
    const QString token = sign_in_credential::firstOf(decoded, {"kestrovaJwt", "token"});
    // A success status without a token still fails, and nothing has been stored at that point.
    if (token.isEmpty())
        throw AppException(QStringLiteral("Firebase session resolve response missing token"));
    if (attempt) {
        const IdentityAuthStore authStore = parts.authStore;
        // The attempt receives a callable, not a started task, so it decides whether and when the
        // writes begin. The lambda owns copies of the store and token and holds no reference into
        // this frame.
        co_await attempt->store([authStore, token] { return storeFirebaseSession(authStore, token); });
    } else {
        co_await storeFirebaseSession(parts.authStore, token);
    }
    co_return decoded;
}

QCoro::Task<MeResponse> IdentityApi::meWith(Parts parts)
{
    // Follows TokenStore's read rules: a raised barrier gives no token here, and under the child
    // lock it is the child token. Without one the request is sent with the client's default
    // handling.
    const std::optional<QString> main = co_await parts.authStore.tokens().readToken();
    const QString mainToken = main ? main->trimmed() : QString();
    HttpResponse response;
    if (!mainToken.isEmpty())
        response = co_await parts.client->request(QStringLiteral("GET"), QStringLiteral("/me"), std::nullopt,
                                                  IdentityApiClient::buildHeaders(mainToken), false);
    else
        response = co_await parts.client->request(QStringLiteral("GET"), QStringLiteral("/me"));
    if (!isSuccess(response.statusCode)) {
        const QString message = QStringLiteral("Identity /me failed: %1").arg(response.statusCode);
        // These two statuses keep their code in the exception so callers can tell a refused
        // session from other failures; a 500 gives a plain AppException.
        if (response.statusCode == 401 || response.statusCode == 403)
            throw IdentityApiException(response.statusCode, message);
        throw AppException(message);
    }
    co_return MeResponse::fromJson(decodeMap(response));
}

QCoro::Task<UsernameCheckResponse> IdentityApi::checkUsernameWith(Parts parts, QString name)
{
    // Encoding keeps the name within one query value: "a&b" becomes "a%26b" and cannot start a
    // second parameter. The encoded form is plain ASCII, so fromLatin1 loses nothing.
    const QString path = QStringLiteral("/usernames/check?u=")
        + QString::fromLatin1(QUrl::toPercentEncoding(name));
    const HttpResponse response = co_await parts.client->request(QStringLiteral("GET"), path, std::nullopt, {}, false);
    if (!isSuccess(response.statusCode))
        throw AppException(QStringLiteral("Username check failed: %1").arg(response.statusCode));
    co_return UsernameCheckResponse::fromJson(decodeMap(response));
}

QCoro::Task<> IdentityApi::setUsernameWith(Parts parts, QString username)
{
    const HttpResponse response =
        co_await parts.client->request(QStringLiteral("POST"), QStringLiteral("/me/username"),
                                       QJsonValue(QJsonObject{{QStringLiteral("username"), username}}));
    // Only 200 counts as success here, not the whole 2xx range.
    if (response.statusCode == 200)
        co_return;
    const std::optional<QJsonObject> body = objectBody(response);
    if (response.statusCode == 409) {
        // A 409 means the name is taken even when its body is unreadable; the list of suggestions
        // is then empty.
        QStringList suggestions;
        if (body)
            suggestions = UsernameCheckResponse::fromJson(*body).suggestions;
        throw UsernameTakenException(suggestions);
    }
    if (body && body->contains(QStringLiteral("error")))
        throw IdentityApiException(response.statusCode, textOf(body->value(QStringLiteral("error"))));
    throw AppException(QStringLiteral("Set username failed: %1").arg(response.statusCode));
}

QCoro::Task<> IdentityApi::attachGuardianMappingWith(Parts parts, QString guardianSlug)
{
    const HttpResponse response =
        co_await parts.client->request(QStringLiteral("POST"), QStringLiteral("/mappings/guardian/attach"),
                                       QJsonValue(QJsonObject{{QStringLiteral("guardianSlug"), guardianSlug}}));
    if (!isSuccess(response.statusCode))
        throw AppException(QStringLiteral("Attach guardian mapping failed: %1").arg(response.statusCode));
}

QCoro::Task<bool> IdentityApi::healthCheck(std::chrono::milliseconds limit)
{
    auto client = std::make_shared<PlainHttpClient>();
    bool healthy = false;
    try {
        HttpRequestOptions request;
        request.path = kIdentityOrigin() + QStringLiteral("/healthz");
        // The limit applies to connecting and to receiving separately, which could add up to twice
        // the limit. withTimeLimit below bounds the whole call and cancels the request when time
        // runs out.
        request.receiveTimeout = limit;
        request.connectTimeout = limit;
        HttpCancelToken cancel;
        request.cancelToken = cancel;
        const HttpResponse response = co_await withTimeLimit(client->send(std::move(request)), limit,
                                                             QStringLiteral("identity health check"), [cancel]() mutable {
                                                                 cancel.cancel(QStringLiteral("health check timed out"));
                                                             });
        healthy = isSuccess(response.statusCode);
    } catch (...) {
        // A timeout, a refused connection and any other exception all count as unhealthy, so a
        // failed request does not throw to the caller. Closing comes after the try block and so
        // happens on both paths.
        healthy = false;
    }
    client->close();
    co_return healthy;
}
