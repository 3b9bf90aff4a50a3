/*
 * Trades a refresh token for a new token pair. The answer is mapped to a pair with an absolute
 * expiry time, and its access token must pass the validator before the caller sees it. Nothing is
 * stored here; that is left to the caller.
 */
#include "backend/auth/auth_api.h"

#include "core/app_exception.h"
#include "platform/auth/sign_in_credential.h"
#include "core/clock.h"
#include "platform/http_client.h"

#include <QJsonValue>

namespace auth {

AuthApi::AuthApi(std::weak_ptr<HttpClient> client, JwtClaimValidator validator)
    : m_client(std::move(client)), m_validator(std::move(validator))
{
}

QCoro::Task<AuthTokens> AuthApi::refresh(QString refreshToken, std::optional<HttpCancelToken> cancel) const
{
    // Holds the client for the whole request; the member is only a weak reference.
    const std::shared_ptr<HttpClient> client = m_client.lock();
    if (!client)
        throw StateError(QStringLiteral("The tenant API client is gone"));
    // Copied because it is used after the wait, when this object may be gone.
    const JwtClaimValidator validator = m_validator;
    HttpRequestOptions options;
    // AuthInterceptor lets a request with this mark through without a bearer, and a 401 to it
    // starts no further refresh.
    options.extra.insert(QStringLiteral("auth_skip_token"), true);
    options.cancelToken = cancel;
    const HttpResponse response = co_await client->post(
        QStringLiteral("/auth/token/refresh"), QJsonObject{{QStringLiteral("refresh_token"), refreshToken}}, options);
    const QJsonValue body = response.json();
    // A body that is not an object becomes an empty one and fails the token check in mapTokens.
    const AuthTokens tokens = mapTokens(body.isObject() ? body.toObject() : QJsonObject());
    validator.validate(tokens.accessToken);
    co_return tokens;
}

AuthTokens AuthApi::mapTokens(const QJsonObject &json)
{
    const QDateTime now = Clock::nowUtc();
    QDateTime expiresAt;
    if (json.contains(QLatin1String("expires_at"))) {
        const QJsonValue value = json.value(QLatin1String("expires_at"));
        const QString text = value.isString() ? value.toString() : QString::number(value.toDouble(), 'g', 17);
        expiresAt = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!expiresAt.isValid())
            expiresAt = QDateTime::fromString(text, Qt::ISODate);
        // A value that neither ISO form can read, such as "soon", gives the pair five minutes from
        // now.
        if (!expiresAt.isValid())
            expiresAt = now.addSecs(300);
    } else if (json.contains(QLatin1String("expires_in"))) {
        expiresAt = now.addSecs(JwtUtils::secondsClaim(json.value(QLatin1String("expires_in"))));
    } else {
        // With no expiry given, the pair counts as ending now.
        expiresAt = now;
    }
    // Only token text is accepted: a number, object, list or stray character fails the refresh.
    AuthTokens tokens{sign_in_credential::firstOf(json, {"access_token", "accessToken"}),
                      sign_in_credential::firstOf(json, {"refresh_token", "refreshToken"}), expiresAt};
    if (tokens.accessToken.isEmpty() || tokens.refreshToken.isEmpty())
        throw StateError(QStringLiteral("Auth response missing tokens"));
    return tokens;
}

} // namespace auth
