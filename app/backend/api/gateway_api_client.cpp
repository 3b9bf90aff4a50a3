/*
 * Sends JSON requests to the gateway through an HttpClient with two interceptors and reduces the
 * answers to objects or lists of objects. The constructor sets the base address, limits and
 * default headers. Each call then passes GatewayRequestStamp, which adds the device identity and
 * the bearer. The skipAuth entry in the request's extra map links postMap with that stamp.
 */
#include "backend/api/gateway_api_client.h"

#include "backend/api/device_identity.h"
#include "backend/api/gateway_config.h"
#include "backend/api/kestrova_session_interceptor.h"
#include "backend/auth/device_id_service.h"
#include "backend/auth/token_store.h"
#include "platform/http_client.h"

#include <QJsonArray>

namespace {
const QString kGatewayAuthorizationHeader = QStringLiteral("Authorization");

// Device headers and query keys, then the node bearer unless the caller asked for none.
class GatewayRequestStamp final : public HttpInterceptor
{
public:
    QCoro::Task<HttpRequestStep> onRequest(HttpRequestOptions options) override
    {
        DeviceIdentityStamp stamp;
        // Bodies go out as the caller built them; the device is named in headers and query only.
        stamp.body = false;
        stamp.apply(options, DeviceIdService::getDeviceId());
        if (!options.extra.value(QStringLiteral("skipAuth")).toBool()) {
            const TokenStore tokens;
            // Read for every request, so a token saved or cleared in the meantime counts from the
            // next request on, without a new client.
            const QString token = (co_await tokens.ensureNodeTokenFromMainToken()).value_or(QString()).trimmed();
            // Without a token the header is removed, so that a value set earlier on the request
            // does not go out. With skipAuth this whole block is passed over and the header stays
            // as it was.
            if (token.isEmpty())
                options.headers.remove(kGatewayAuthorizationHeader);
            else
                options.headers.set(kGatewayAuthorizationHeader, QStringLiteral("Bearer ") + token);
        }
        co_return HttpRequestStep::next(std::move(options));
    }
};

QJsonObject gatewayAnswerAsMap(const HttpResponse &response)
{
    const QJsonValue body = response.json();
    return body.isObject() ? body.toObject() : QJsonObject();
}

// Items that are not objects are dropped silently, so the list can be shorter than the array:
// [{"id":1}, null, 3] gives one object.
QList<QJsonObject> gatewayObjectsOf(const QJsonArray &array)
{
    QList<QJsonObject> objects;
    for (const QJsonValue &item : array) {
        if (item.isObject())
            objects.append(item.toObject());
    }
    return objects;
}

QList<QJsonObject> gatewayAnswerAsList(const HttpResponse &response)
{
    const QJsonValue body = response.json();
    if (body.isArray())
        return gatewayObjectsOf(body.toArray());
    const QJsonObject map = body.isObject() ? body.toObject() : QJsonObject();
    QJsonValue items = map.value(QLatin1String("items"));
    // "data" is asked only when "items" is absent or null. An "items" of another type, such as
    // {"items": {}, "data": [...]}, gives an empty list.
    if (items.isUndefined() || items.isNull())
        items = map.value(QLatin1String("data"));
    return items.isArray() ? gatewayObjectsOf(items.toArray()) : QList<QJsonObject>();
}
} // namespace

GatewayApiClient::GatewayApiClient(std::chrono::milliseconds limit)
{
    HttpBaseOptions options;
    options.baseUrl = GatewayConfig::baseUrl();
    options.connectTimeout = limit;
    options.sendTimeout = limit;
    options.receiveTimeout = limit;
    options.headers = HttpHeaders{{QStringLiteral("Accept"), QStringLiteral("application/json")},
                                  {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    m_client = std::make_shared<HttpClient>(options);
    // The session interceptor is added ahead of the stamp; keep this order, as each works on the
    // request and its outcome in its turn.
    m_client->addInterceptor(std::make_shared<KestrovaSessionInterceptor>());
    m_client->addInterceptor(std::make_shared<GatewayRequestStamp>());
}

QCoro::Task<QJsonObject> GatewayApiClient::getMap(QString path) const
{
    // The coroutine holds its own reference, taken before the first suspension, so the HTTP client
    // lives until the answer is in even if this object is gone by then. postMap and getList do the
    // same.
    const std::shared_ptr<HttpClient> client = m_client;
    const HttpResponse response = co_await client->get(path);
    co_return gatewayAnswerAsMap(response);
}

QCoro::Task<QJsonObject> GatewayApiClient::postMap(QString path, QJsonObject body, bool skipAuth) const
{
    const std::shared_ptr<HttpClient> client = m_client;
    HttpRequestOptions request;
    // The entry is written only when asked for; the stamp reads a missing one as false.
    if (skipAuth)
        request.extra.insert(QStringLiteral("skipAuth"), true);
    const HttpResponse response = co_await client->post(path, QVariant(body), request);
    co_return gatewayAnswerAsMap(response);
}

QCoro::Task<QList<QJsonObject>> GatewayApiClient::getList(QString path, QVariantMap queryParameters) const
{
    const std::shared_ptr<HttpClient> client = m_client;
    HttpRequestOptions request;
    request.query = queryParameters;
    const HttpResponse response = co_await client->get(path, request);
    co_return gatewayAnswerAsList(response);
}

QCoro::Task<QList<QJsonObject>> GatewayApiClient::getStudents(QString centreId) const
{
    return getList(QStringLiteral("/app/students"), QVariantMap{{QStringLiteral("centreId"), centreId}});
}
