/*
 * Loads the signed-in account's profile from one of two places and checks that it still belongs to
 * that account. getProfile reads the stored token, lets the token's loginMode claim choose the
 * endpoint, and reads the token again once the answer is in. A Firebase answer is then matched
 * against the claims and completed from them; any other answer is returned as received.
 */
#include "api/gateway_client.h"

#include "api/api_exceptions.h"
#include "api/gateway_config.h"
#include "api/kestrova_authenticated_client.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "core/auth/jwt_claims.h"
#include "core/auth/token_store.h"
#include "platform/http_types.h"

#include <QJsonArray>

namespace {
// Gives ids one text form whether they come as strings or numbers: 42 and "42" both give "42".
// Seventeen significant digits keep different doubles apart. Other types and missing keys give an
// empty string.
QString textOfClaim(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return {};
}

// Runs before the body is parsed, so an error answer is not mistaken for an empty profile. The
// reference returned is the one passed in and lives only as long as the caller's response.
const HttpResponse &checked(const HttpResponse &response, const QString &path)
{
    if (response.statusCode < 200 || response.statusCode > 299)
        throw GatewayHttpException(response.statusCode, QStringLiteral("GET"), path, response.text());
    return response;
}

QJsonObject objectOf(const HttpResponse &response)
{
    const QJsonValue body = response.json();
    return body.isObject() ? body.toObject() : QJsonObject();
}
} // namespace

GatewayClient::GatewayClient(std::shared_ptr<KestrovaAuthenticatedClient> transport, std::shared_ptr<TokenStore> tokenStore)
    : m_transport(transport ? std::move(transport) : std::make_shared<KestrovaAuthenticatedClient>()),
      m_tokenStore(tokenStore ? std::move(tokenStore) : std::make_shared<TokenStore>())
{
}

GatewayClient::~GatewayClient() = default;

QCoro::Task<QJsonObject> GatewayClient::getProfile()
{
    // Local references keep both helpers alive across the waits, even if this object is destroyed
    // meanwhile.
    const std::shared_ptr<KestrovaAuthenticatedClient> transport = m_transport;
    const std::shared_ptr<TokenStore> tokens = m_tokenStore;
    const std::optional<QString> credential = co_await tokens->readToken();
    if (!credential || credential->isEmpty())
        throw StateError(QStringLiteral("Missing kestrovaJwt for /api/profile request"));
    const HttpHeaders headers{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *credential},
                              {QStringLiteral("Accept"), QStringLiteral("application/json")}};
    // A token that cannot be decoded counts as having no claims and so takes the non-Firebase
    // path.
    const QJsonObject claims = jwt::decodeClaims(*credential).value_or(QJsonObject());
    const bool firebase = claims.value(QLatin1String("loginMode")).toString() == QLatin1String("firebase");

    QJsonObject profile;
    if (firebase) {
        const HttpResponse response = co_await transport->get(GatewayConfig::baseUrl() + QStringLiteral("/app/bootstrap"), headers);
        profile = objectOf(checked(response, QStringLiteral("/app/bootstrap")));
    } else {
        QString origin = AppConfig::cloudApiOrigin();
        // Trailing slashes would otherwise double the one that starts the path.
        while (origin.endsWith(QLatin1Char('/')))
            origin.chop(1);
        const HttpResponse response = co_await transport->get(origin + QStringLiteral("/api/profile"), headers);
        profile = objectOf(checked(response, QStringLiteral("/api/profile")));
    }

    // Signing out during the request counts as a change too: an empty optional differs from the
    // credential held here.
    if (co_await tokens->readToken() != credential)
        throw StateError(QStringLiteral("Account changed while loading the Kestrova profile."));
    if (!firebase)
        co_return profile;

    const QString uid = textOfClaim(claims, QStringLiteral("uid"));
    const QString tenant = textOfClaim(claims, QStringLiteral("tenantId"));
    const QString answerUid = textOfClaim(profile, QStringLiteral("uid"));
    const QString answerTenant = textOfClaim(profile, QStringLiteral("tenantId"));
    // The token has to name both uid and tenant, while the answer may omit them. With uid "u1" in
    // the token, an answer without a uid passes and one with "u2" throws.
    if (uid.isEmpty() || tenant.isEmpty() || (!answerUid.isEmpty() && answerUid != uid)
        || (!answerTenant.isEmpty() && answerTenant != tenant))
        throw StateError(QStringLiteral("The verified profile did not match the signed-in account."));

    // Filled in only after the comparison above, which would otherwise compare the claims with
    // themselves.
    profile.insert(QStringLiteral("uid"), uid);
    profile.insert(QStringLiteral("loginMode"), QStringLiteral("firebase"));
    profile.insert(QStringLiteral("activeTenantId"), tenant);
    profile.insert(QStringLiteral("tenantIds"), QJsonArray{tenant});
    QString centre = textOfClaim(profile, QStringLiteral("centreId"));
    // The answer's centre wins over the token's. When neither has one, an empty string is stored.
    if (centre.isEmpty())
        centre = textOfClaim(claims, QStringLiteral("centreId"));
    profile.insert(QStringLiteral("centreId"), centre);
    const QString parentName = textOfClaim(profile, QStringLiteral("parentDisplayName"));
    // Tests for the key, not for a text: a null parentDisplayName empties displayName, while a
    // missing one leaves it untouched.
    if (profile.contains(QLatin1String("parentDisplayName")))
        profile.insert(QStringLiteral("displayName"), parentName);
    co_return profile;
}
