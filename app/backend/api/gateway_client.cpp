/*
 * Sends authenticated gateway requests and turns their answers into JSON objects, lists, a checked
 * profile or a settings snapshot. Every request passes through send, which resolves the token,
 * adds the device identity, applies the time limit and turns a status outside 200 to 299 into an
 * exception. The static coroutines share a constant Setup instead of using the client object, so a
 * request can outlive the client. getStudentSettingsSnapshot turns failures into none, while the
 * other calls let them reach the caller.
 */
#include "backend/api/gateway_client.h"

#include "backend/api/api_exceptions.h"
#include "backend/api/device_identity.h"
#include "backend/api/gateway_config.h"
#include "backend/api/kestrova_authenticated_client.h"
#include "core/app_exception.h"
#include "core/async.h"
#include "backend/auth/device_id_service.h"
#include "platform/auth/jwt_claims.h"
#include "backend/auth/token_store.h"
#include "platform/http_types.h"
#include "core/utils/json_read.h"
#include "core/utils/uri_component.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <cmath>

// All that a running request needs, held by shared pointer in the client and in each coroutine.
// The Setup is constant once built, so no request can swap the parts under another.
struct GatewayClient::Setup
{
    std::shared_ptr<KestrovaAuthenticatedClient> transport;
    std::shared_ptr<TokenStore> tokens;
    std::chrono::milliseconds limit;
};

namespace {
const QString kProfileMismatch = QStringLiteral("The verified profile did not match the signed-in account.");

QString trimmedTokenText(const std::optional<QString> &value)
{
    return value.value_or(QString()).trimmed();
}

// The address's own query with every key of `replaced` taken out; the encoding of what stays is
// kept as it was.
QString withoutQueryKeys(const QString &address, const QVariantMap &replaced)
{
    const qsizetype mark = address.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return address;
    QString rest = address.mid(mark + 1);
    QString fragment;
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    // The fragment is set aside first and put back at the end: "a?x=%20&deviceId=9#t" without
    // deviceId becomes "a?x=%20#t".
    if (hash >= 0) {
        fragment = rest.mid(hash);
        rest.truncate(hash);
    }
    QStringList kept;
    for (const QString &item : rest.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const QString rawKey = item.section(QLatin1Char('='), 0, 0);
        // Keys are compared in decoded form, so "device%5Fid" matches device_id. The plus becomes
        // a space before percent-decoding; the other way round, an encoded %2B would turn into a
        // space too.
        const QString key = QUrl::fromPercentEncoding(QString(rawKey).replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8());
        if (!replaced.contains(key))
            kept.append(item);
    }
    QString result = address.left(mark);
    // When no item is left, the question mark goes as well.
    if (!kept.isEmpty())
        result += QLatin1Char('?') + kept.join(QLatin1Char('&'));
    return result + fragment;
}

// Joins base and path with exactly one slash between them when the path starts with at most one.
// The path's own query loses the keys that are also in the query map, as send passes that map with
// the request and the key would otherwise appear twice.
QString gatewayAddressOf(QString path, const QVariantMap &query)
{
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    QString base = GatewayConfig::baseUrl();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // Paths under api/ sit beside /v1 and not below it. With a base ending in "/v1/",
    // "/api/profile" becomes ".../api/profile", while "/app/bootstrap" becomes
    // ".../v1/app/bootstrap". The slash added above makes this test work for a base written
    // without one.
    if (path.startsWith(QLatin1String("api/")) && base.endsWith(QLatin1String("/v1/")))
        base.chop(3);
    const QString address = base + path;
    return query.isEmpty() ? address : withoutQueryKeys(address, query);
}

// Blank text is null (an empty answer); malformed JSON throws FormatException.
QJsonValue gatewayBodyOf(const HttpResponse &response)
{
    if (response.text().trimmed().isEmpty())
        return QJsonValue(QJsonValue::Null);
    const QVariant decoded = decodeHttpBody(response.body, HttpResponseType::json);
    // Any decoded type other than a JSON value means that the text was not parsed.
    if (decoded.typeId() != QMetaType::QJsonValue)
        throw FormatException(QStringLiteral("The gateway answer is not valid JSON."));
    return decoded.toJsonValue();
}

QList<QJsonObject> gatewayObjectsIn(const QJsonArray &array)
{
    QList<QJsonObject> objects;
    for (const QJsonValue &item : array) {
        if (item.isObject())
            objects.append(item.toObject());
    }
    return objects;
}

QList<QJsonObject> gatewayListOf(const QJsonValue &body)
{
    if (body.isArray())
        return gatewayObjectsIn(body.toArray());
    if (!body.isObject())
        return {};
    const QJsonObject map = body.toObject();
    // The first key that holds an array wins, even an empty one: {"items": null, "data": [],
    // "rows": [{}]} gives the empty "data". Entries that are no objects are dropped.
    for (const char *key : {"items", "data", "students", "results", "rows"}) {
        const QJsonValue value = map.value(QLatin1String(key));
        if (value.isArray())
            return gatewayObjectsIn(value.toArray());
    }
    return {};
}

// An integer as it is; anything else read from its text form as a whole number; else 0.
qint64 wholeMillisecondsOf(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The range test comes before the cast, because converting a double outside the qint64
        // range is undefined; 9.2e18 lies just below that limit. 1700.0 gives 1700, while 1700.5
        // gives 0.
        if (std::isfinite(number) && std::trunc(number) == number && std::abs(number) < 9.2e18)
            return static_cast<qint64>(number);
        return 0;
    }
    if (!value.isString())
        return 0;
    bool ok = false;
    // Text must be a whole number after trimming: " 1700 " gives 1700, while "1.5" or an
    // overflowing number gives 0.
    const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}
} // namespace

// A null transport or token store is replaced by a default one, so the code below uses both
// without a check.
GatewayClient::GatewayClient(std::shared_ptr<KestrovaAuthenticatedClient> transport, std::shared_ptr<TokenStore> tokenStore,
                             std::chrono::milliseconds limit)
    : m_setup(std::make_shared<const Setup>(Setup{
          transport ? std::move(transport) : std::make_shared<KestrovaAuthenticatedClient>(),
          tokenStore ? std::move(tokenStore) : std::make_shared<TokenStore>(), limit}))
{
}

GatewayClient::~GatewayClient() = default;

std::chrono::milliseconds GatewayClient::limit() const
{
    return m_setup->limit;
}

// The main token wins, and the node token is asked only when the main one is missing or blank. The
// result is either none or trimmed, non-empty text.
QCoro::Task<std::optional<QString>> GatewayClient::resolveToken(std::shared_ptr<const Setup> setup)
{
    const QString main = trimmedTokenText(co_await setup->tokens->readToken());
    if (!main.isEmpty())
        co_return main;
    const QString node = trimmedTokenText(co_await setup->tokens->readNodeToken());
    if (!node.isEmpty())
        co_return node;
    co_return std::nullopt;
}

// The one road to the transport. It is static and takes its arguments by value, so nothing in it
// refers back to the client after a suspension.
QCoro::Task<HttpResponse> GatewayClient::send(std::shared_ptr<const Setup> setup, QString method, QString path,
                                              bool includeAuth, QVariantMap query, std::optional<QJsonValue> body)
{
    const std::optional<QString> token = co_await resolveToken(setup);
    const QString device = DeviceIdService::getDeviceId().trimmed();

    QVariantMap sentQuery;
    // Values are turned into text here, before the query is put on the request.
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        sentQuery.insert(it.key(), textOf(it.value()));
    if (!device.isEmpty()) {
        for (const QString &key : DeviceIdentityStamp::kQueryKeys) {
            // A device key given by the caller in the query map keeps its value. One written into
            // the path does not: it is in sentQuery now, so gatewayAddressOf takes it out of the
            // address.
            if (!query.contains(key))
                sentQuery.insert(key, device);
        }
    }

    HttpHeaders headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                        {QStringLiteral("Accept"), QStringLiteral("application/json")}};
    // Without a token the request still goes out, only without this header; the gateway's status
    // then decides.
    if (includeAuth && token && !token->isEmpty())
        headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
    if (!device.isEmpty()) {
        for (const QString &name : DeviceIdentityStamp::kHeaderNames)
            headers.set(name, device);
    }

    HttpRequestOptions request = HttpRequestOptions::plain(method.toUtf8(), gatewayAddressOf(path, sentQuery), headers);
    request.query = sentQuery;
    // Only POST and PATCH carry a body, and a body passed with GET is not sent. Any other method
    // throws before the transport is called.
    if (method == QLatin1String("POST") || method == QLatin1String("PATCH")) {
        if (body)
            request.data = json::compact(*body);
    } else if (method != QLatin1String("GET")) {
        throw UnsupportedError(QStringLiteral("Unsupported method: ") + method);
    }

    // The limit covers the transport's work only; the time spent reading the token comes on top.
    const HttpResponse response = co_await withTimeLimit(setup->transport->send(std::move(request)), setup->limit,
                                                         QStringLiteral("gateway %1 %2").arg(method, path));
    // Redirect statuses count as failures here too, so a 304 throws just as a 500 does. The
    // exception carries the body text for the caller.
    if (response.statusCode < 200 || response.statusCode > 299)
        throw GatewayHttpException(response.statusCode, method, path, response.text());
    co_return response;
}

QCoro::Task<HttpResponse> GatewayClient::request(QString method, QString path, bool includeAuth, QVariantMap query,
                                                 std::optional<QJsonValue> body)
{
    return send(m_setup, std::move(method), std::move(path), includeAuth, std::move(query), std::move(body));
}

QCoro::Task<HttpResponse> GatewayClient::get(QString path, QVariantMap query, bool includeAuth)
{
    return send(m_setup, QStringLiteral("GET"), std::move(path), includeAuth, std::move(query), std::nullopt);
}

QCoro::Task<QJsonObject> GatewayClient::getJson(QString path, bool includeAuth, QVariantMap query)
{
    const HttpResponse response = co_await send(m_setup, QStringLiteral("GET"), path, includeAuth, query, std::nullopt);
    const QJsonValue body = gatewayBodyOf(response);
    // An empty body or a JSON array gives an empty object, while malformed JSON throws from
    // gatewayBodyOf.
    co_return body.isObject() ? body.toObject() : QJsonObject();
}

QCoro::Task<QList<QJsonObject>> GatewayClient::getJsonList(QString path, QVariantMap query)
{
    const HttpResponse response = co_await send(m_setup, QStringLiteral("GET"), path, true, query, std::nullopt);
    co_return gatewayListOf(gatewayBodyOf(response));
}

// Does the work of getJson on a Setup alone, so that the static loaders can use it without a
// client object.
QCoro::Task<QJsonObject> GatewayClient::fetchJson(std::shared_ptr<const Setup> setup, QString path)
{
    const HttpResponse response = co_await send(setup, QStringLiteral("GET"), path, true, {}, std::nullopt);
    const QJsonValue body = gatewayBodyOf(response);
    co_return body.isObject() ? body.toObject() : QJsonObject();
}

QCoro::Task<QJsonObject> GatewayClient::getProfile()
{
    return loadProfile(m_setup);
}

// Loads the profile by one of two routes, chosen by the token's loginMode claim, and makes sure
// that the token did not change meanwhile. For firebase sign-ins the bootstrap answer is checked
// against the claims and then reshaped into a profile.
QCoro::Task<QJsonObject> GatewayClient::loadProfile(std::shared_ptr<const Setup> setup)
{
    const QString token = trimmedTokenText(co_await resolveToken(setup));
    if (token.isEmpty())
        throw StateError(QStringLiteral("Missing kestrovaJwt for /api/profile request"));
    // A token whose claims cannot be decoded counts as one without claims and takes the
    // /api/profile route.
    const QJsonObject claims = jwt::decodeClaims(token).value_or(QJsonObject());
    const bool firebase = claims.value(QLatin1String("loginMode")).toString() == QLatin1String("firebase");

    const QJsonObject answer = co_await fetchJson(setup, firebase ? QStringLiteral("/app/bootstrap") : QStringLiteral("/api/profile"));
    // Checked on both roads: a profile loaded for the previous account must not be applied to the
    // one signed in meanwhile.
    if (trimmedTokenText(co_await resolveToken(setup)) != token)
        throw SessionChangedError();
    if (!firebase)
        co_return answer;

    const QJsonValue tenant = answer.value(QLatin1String("tenantId"));
    const QJsonValue claimedTenant = claims.value(QLatin1String("tenantId"));
    const QJsonValue uid = claims.value(QLatin1String("uid"));
    // Tenant and uid must be non-empty strings, and the tenant must be the same in answer and
    // token. An answer for "t2" under a token for "t1" is rejected, as is one without a tenant.
    if (!tenant.isString() || tenant.toString().isEmpty() || !claimedTenant.isString()
        || claimedTenant.toString() != tenant.toString() || !uid.isString() || uid.toString().isEmpty())
        throw StateError(kProfileMismatch);

    QJsonObject profile = answer;
    // The uid comes from the token's claims and replaces one in the answer.
    profile.insert(QStringLiteral("uid"), uid);
    profile.insert(QStringLiteral("loginMode"), QStringLiteral("firebase"));
    profile.insert(QStringLiteral("activeTenantId"), tenant);
    profile.insert(QStringLiteral("tenantIds"), QJsonArray{tenant});
    const QJsonValue centre = answer.value(QLatin1String("centreId"));
    // The key is written in any case, as null when the answer has none.
    profile.insert(QStringLiteral("centreId"), centre.isUndefined() ? QJsonValue(QJsonValue::Null) : centre);
    const QJsonValue parentName = answer.value(QLatin1String("parentDisplayName"));
    // Without a parent name, a displayName already in the answer stays.
    if (!parentName.isUndefined() && !parentName.isNull())
        profile.insert(QStringLiteral("displayName"), parentName);
    co_return profile;
}

QCoro::Task<std::optional<GatewayStudentSettingsSnapshot>> GatewayClient::getStudentSettingsSnapshot(QString slug)
{
    return loadSettingsSnapshot(m_setup, std::move(slug));
}

// Gives none for a blank slug, for an answer without a settings object and for every failure, so a
// caller cannot tell missing settings from a failed request.
QCoro::Task<std::optional<GatewayStudentSettingsSnapshot>> GatewayClient::loadSettingsSnapshot(std::shared_ptr<const Setup> setup,
                                                                                             QString slug)
{
    const QString trimmed = slug.trimmed();
    // "." and ".." would be resolved away by the transport and reach another route.
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
        co_return std::nullopt;
    try {
        const QJsonObject answer = co_await fetchJson(setup, QStringLiteral("/app/student-settings/") + encodePathSegment(trimmed));
        const QJsonValue settings = answer.value(QLatin1String("settings"));
        if (!settings.isObject())
            co_return std::nullopt;
        QJsonValue time = answer.value(QLatin1String("updatedAtMs"));
        // The second name is tried only when the first is absent or null. With neither, the
        // snapshot gets the time 0.
        if (time.isUndefined() || time.isNull())
            time = answer.value(QLatin1String("settingsUpdatedAtMs"));
        co_return GatewayStudentSettingsSnapshot{settings.toObject(), wholeMillisecondsOf(time)};
    } catch (...) {
    }
    co_return std::nullopt;
}
