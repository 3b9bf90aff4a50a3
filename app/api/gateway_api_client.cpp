/*
 * Sets up an HTTP client for the gateway and reads JSON objects through it. The constructor fixes
 * the base address, the time limits and the JSON headers, then adds two interceptors; getMap sends
 * its request through that client, so the request stamp can add the bearer and the device id.
 */
#include "api/gateway_api_client.h"

#include "api/device_identity.h"
#include "api/gateway_config.h"
#include "api/kestrova_session_interceptor.h"
#include "core/auth/device_id_service.h"
#include "core/session/kestrova_session_auth.h"
#include "platform/http_client.h"

namespace {
// Adds the current bearer and this device's id to each request.
class GatewayRequestStamp final : public HttpInterceptor
{
public:
    QCoro::Task<HttpRequestStep> onRequest(HttpRequestOptions options) override
    {
        if (!options.extra.value(QStringLiteral("skipAuth")).toBool()) {
            // Read anew for each request, so a token changed since the client was made is picked
            // up. Without one the request still goes out, only with no Authorization header.
            const std::optional<QString> token = co_await KestrovaSessionAuth::currentToken();
            if (token && !token->isEmpty())
                options.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
        }
        DeviceIdentityStamp stamp;
        // The device id is kept out of the query and the body.
        stamp.query = false;
        stamp.body = false;
        stamp.apply(options, DeviceIdService::getDeviceId());
        co_return HttpRequestStep::next(std::move(options));
    }
};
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
    m_client->addInterceptor(std::make_shared<GatewayRequestStamp>());
    m_client->addInterceptor(std::make_shared<KestrovaSessionInterceptor>());
}

QCoro::Task<QJsonObject> GatewayApiClient::getMap(QString path) const
{
    // The coroutine holds its own reference, so the HTTP client outlives this object if that is
    // destroyed during the wait.
    const std::shared_ptr<HttpClient> client = m_client;
    const HttpResponse response = co_await client->get(path);
    const QJsonValue body = response.json();
    co_return body.isObject() ? body.toObject() : QJsonObject();
}
