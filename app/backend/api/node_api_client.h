#pragma once

#include "backend/auth/token_store.h"
#include "platform/http_client.h"

#include <QJsonValue>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class IdleClosingNetwork;

struct NodeApiClientOptions
{
    static constexpr std::chrono::milliseconds kConnectTimeout{15000};
    static constexpr std::chrono::milliseconds kSendTimeout{15000};
    static constexpr std::chrono::milliseconds kReceiveTimeout{30000};
    // What callers that close idle connections pass as connectionIdleTimeout.
    static constexpr std::chrono::milliseconds kIdleConnectionTimeout{60000};

    std::optional<TokenStore> tokenStore;
    // Pooled connections close after this long unused; unset keeps the shared pool.
    std::optional<std::chrono::milliseconds> connectionIdleTimeout;
    // The install's device id; DeviceIdService when unset.
    std::function<QString()> deviceId;
    std::chrono::milliseconds connectTimeout = kConnectTimeout;
    std::chrono::milliseconds sendTimeout = kSendTimeout;
    std::chrono::milliseconds receiveTimeout = kReceiveTimeout;
};

// The client of the node API (cloud origin + "/v1/app"): every request carries the install's device
// identity and the node bearer, and every failure arrives as an HttpException whose cause is an
// ApiException. Clients share nothing but the stored tokens and the device id.
class NodeApiClient
{
public:
    using Options = NodeApiClientOptions;
    static constexpr std::chrono::milliseconds kConnectTimeout = NodeApiClientOptions::kConnectTimeout;
    static constexpr std::chrono::milliseconds kSendTimeout = NodeApiClientOptions::kSendTimeout;
    static constexpr std::chrono::milliseconds kReceiveTimeout = NodeApiClientOptions::kReceiveTimeout;

    explicit NodeApiClient(Options options = {});
    ~NodeApiClient();
    NodeApiClient(const NodeApiClient &) = delete;
    NodeApiClient &operator=(const NodeApiClient &) = delete;

    static QString baseUrl();

    HttpClient &httpClient() { return *m_httpClient; }
    const TokenStore &tokenStore() const { return m_tokenStore; }
    // The closing network when an idle time-out was given, else null.
    IdleClosingNetwork *idleNetwork() const { return m_network.get(); }

    // The body travels encoded, so it receives no device keys.
    QCoro::Task<HttpResponse> getJson(QString path);
    QCoro::Task<HttpResponse> postJson(QString path, QJsonValue body);
    QCoro::Task<HttpResponse> patchJson(QString path, QJsonValue body);

private:
    QCoro::Task<HttpResponse> sendJson(QByteArray method, QString path, std::optional<QJsonValue> body);

    struct NetworkDeleter
    {
        void operator()(IdleClosingNetwork *network) const;
    };

    TokenStore m_tokenStore;
    std::unique_ptr<IdleClosingNetwork, NetworkDeleter> m_network;
    std::unique_ptr<HttpClient> m_httpClient;
};

// The node client's own interceptor: device identity, then the node bearer; failures mapped.
class NodeApiInterceptor : public HttpInterceptor
{
public:
    static const QString kSessionMissing;

    NodeApiInterceptor(TokenStore tokenStore, std::function<QString()> deviceId);

    QCoro::Task<HttpRequestStep> onRequest(HttpRequestOptions options) override;
    QCoro::Task<HttpErrorStep> onError(HttpException error) override;

private:
    TokenStore m_tokenStore;
    std::function<QString()> m_deviceId;
};
