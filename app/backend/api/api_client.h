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

struct ApiClientOptions
{
    static constexpr std::chrono::milliseconds kTimeout{15000};

    std::optional<TokenStore> tokenStore;
    // Run by the session-expiry handling when the session can no longer be used.
    std::function<QCoro::Task<>()> onUnauthorized;
    // The install's device id; DeviceIdService when unset.
    std::function<QString()> deviceId;
    std::chrono::milliseconds connectTimeout = kTimeout;
    std::chrono::milliseconds sendTimeout = kTimeout;
    std::chrono::milliseconds receiveTimeout = kTimeout;
};

// The JSON client of the tenant API and of the cloud's app API: device identity on every request,
// the bearer chosen by host, failures mapped to the shared error types.
class ApiClient
{
public:
    using Options = ApiClientOptions;

    explicit ApiClient(QString baseUrl, Options options = {});
    ~ApiClient();
    ApiClient(const ApiClient &) = delete;
    ApiClient &operator=(const ApiClient &) = delete;

    HttpClient &httpClient() { return *m_httpClient; }
    const TokenStore &tokenStore() const { return m_tokenStore; }

    // `path` may be a whole address. The caller's headers and options win; failures are logged
    // and rethrown unchanged.
    QCoro::Task<HttpResponse> postJson(QString path, QJsonValue body, HttpRequestOptions options = {});
    // Stores the maker platform's token; a storage failure reaches the caller.
    QCoro::Task<> setToken(QString token);

private:
    static QCoro::Task<HttpResponse> postJsonWith(std::shared_ptr<HttpClient> client, QString path, QJsonValue body,
                                                  HttpRequestOptions options);

    TokenStore m_tokenStore;
    std::shared_ptr<HttpClient> m_httpClient;
};

// The API client's own interceptor: device identity and the bearer by host; failures mapped
// (with the session-expiry handling).
class ApiClientInterceptor : public HttpInterceptor
{
public:
    static const QString kLegacySessionUnavailable;

    ApiClientInterceptor(TokenStore tokenStore, std::function<QCoro::Task<>()> onUnauthorized,
                         std::function<QString()> deviceId);
    QCoro::Task<HttpRequestStep> onRequest(HttpRequestOptions options) override;
    QCoro::Task<HttpErrorStep> onError(HttpException error) override;

private:
    TokenStore m_tokenStore;
    std::function<QCoro::Task<>()> m_onUnauthorized;
    std::function<QString()> m_deviceId;
};
