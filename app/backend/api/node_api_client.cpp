#include "backend/api/node_api_client.h"

#include "backend/api/api_error_mapping.h"
#include "backend/api/api_exceptions.h"
#include "backend/api/device_identity.h"
#include "backend/api/idle_closing_network.h"
#include "backend/api/kestrova_session_interceptor.h"
#include "core/app_config.h"
#include "backend/auth/device_id_service.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
const QString kJsonMediaType = QStringLiteral("application/json");
} // namespace

const QString NodeApiInterceptor::kSessionMissing = QStringLiteral("App session missing.");

void NodeApiClient::NetworkDeleter::operator()(IdleClosingNetwork *network) const
{
    // Replies still running belong to it; let them unwind first.
    network->deleteLater();
}

NodeApiClient::NodeApiClient(Options options) : m_tokenStore(options.tokenStore.value_or(TokenStore()))
{
    if (options.connectionIdleTimeout)
        m_network.reset(new IdleClosingNetwork(*options.connectionIdleTimeout));
    HttpBaseOptions base;
    base.baseUrl = baseUrl();
    base.connectTimeout = options.connectTimeout;
    base.sendTimeout = options.sendTimeout;
    base.receiveTimeout = options.receiveTimeout;
    base.headers = HttpHeaders{{QStringLiteral("Accept"), kJsonMediaType}, {QStringLiteral("Content-Type"), kJsonMediaType}};
    m_httpClient = std::make_unique<HttpClient>(std::move(base), m_network.get());
    std::function<QString()> deviceId = options.deviceId ? std::move(options.deviceId)
                                                         : std::function<QString()>([] { return DeviceIdService::getDeviceId(); });
    m_httpClient->addInterceptor(std::make_shared<KestrovaSessionInterceptor>());
    m_httpClient->addInterceptor(std::make_shared<NodeApiInterceptor>(m_tokenStore, std::move(deviceId)));
}

NodeApiClient::~NodeApiClient() = default;

QString NodeApiClient::baseUrl()
{
    return AppConfig::cloudApiOrigin() + QStringLiteral("/v1/app");
}

QCoro::Task<HttpResponse> NodeApiClient::getJson(QString path)
{
    return sendJson("GET", std::move(path), std::nullopt);
}

QCoro::Task<HttpResponse> NodeApiClient::postJson(QString path, QJsonValue body)
{
    return sendJson("POST", std::move(path), std::move(body));
}

QCoro::Task<HttpResponse> NodeApiClient::patchJson(QString path, QJsonValue body)
{
    return sendJson("PATCH", std::move(path), std::move(body));
}

QCoro::Task<HttpResponse> NodeApiClient::sendJson(QByteArray method, QString path, std::optional<QJsonValue> body)
{
    HttpRequestOptions request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.headers = HttpHeaders{{QStringLiteral("Accept"), kJsonMediaType}, {QStringLiteral("Content-Type"), kJsonMediaType}};
    request.responseType = HttpResponseType::json;
    if (body) {
        request.data = json::compact(*body);
        request.contentType = kJsonMediaType;
    }
    return m_httpClient->fetch(std::move(request));
}

NodeApiInterceptor::NodeApiInterceptor(TokenStore tokenStore, std::function<QString()> deviceId)
    : m_tokenStore(std::move(tokenStore)), m_deviceId(std::move(deviceId))
{
}

QCoro::Task<HttpRequestStep> NodeApiInterceptor::onRequest(HttpRequestOptions options)
{
    DeviceIdentityStamp().apply(options, m_deviceId ? m_deviceId() : QString());
    if (options.extra.value(QStringLiteral("skipNodeAuth")).toBool())
        co_return HttpRequestStep::next(std::move(options));
    const std::optional<QString> token = co_await m_tokenStore.ensureNodeTokenFromMainToken();
    if (!token || token->trimmed().isEmpty()) {
        // Refused here: it never reaches the network and is not mapped again.
        co_return HttpRequestStep::reject(HttpException(HttpErrorKind::badResponse, options, std::nullopt, {},
                                                        std::make_exception_ptr(ApiException(401, kSessionMissing))));
    }
    options.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token->trimmed());
    co_return HttpRequestStep::next(std::move(options));
}

QCoro::Task<HttpErrorStep> NodeApiInterceptor::onError(HttpException error)
{
    co_return HttpErrorStep::next(mapNodeApiError(error));
}
