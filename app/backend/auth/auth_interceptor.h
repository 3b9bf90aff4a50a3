#pragma once

#include "core/async.h"
#include "backend/auth/jwt_claim_validator.h"
#include "backend/auth/token_storage.h"
#include "platform/http_client.h"

#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

class AuthController;
namespace auth {
class AuthApi;
}

// Puts the tenant bearer on every request of its client, renews the pair shortly before it
// expires or after a 401 (one renewal at a time, shared by all waiters), and signs out when the
// pair cannot be repaired.
class AuthInterceptor : public HttpInterceptor, public std::enable_shared_from_this<AuthInterceptor>
{
public:
    static constexpr std::chrono::seconds kRefreshMargin{90};

    AuthInterceptor(std::weak_ptr<HttpClient> client, std::shared_ptr<TokenStorage> storage,
                    std::shared_ptr<auth::AuthApi> api, QPointer<AuthController> controller, AuthConfig config);

    QCoro::Task<HttpRequestStep> onRequest(HttpRequestOptions options) override;
    QCoro::Task<HttpErrorStep> onError(HttpException error) override;

private:
    QCoro::Task<std::optional<AuthTokens>> getValidToken();
    QCoro::Task<std::optional<AuthTokens>> refreshTokens(std::optional<AuthTokens> current);
    QCoro::Task<> signOut();
    static bool shouldAttemptRefresh(const HttpException &error);
    static QCoro::Task<std::optional<AuthTokens>> runRefresh(std::shared_ptr<auth::AuthApi> api,
                                                             QPointer<AuthController> controller, AuthTokens pair);

    std::weak_ptr<HttpClient> m_client;
    std::shared_ptr<TokenStorage> m_storage;
    std::shared_ptr<auth::AuthApi> m_api;
    QPointer<AuthController> m_controller;
    AuthConfig m_config;
    SingleFlight<std::optional<AuthTokens>> m_refresh;
};
