#pragma once

#include "backend/auth/jwt_claim_validator.h"
#include "backend/auth/token_storage.h"
#include "platform/http_types.h"

#include <QJsonObject>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class HttpClient;

class TenantTokensTest;

namespace auth {

// The tenant API's token refresh.
class AuthApi
{
public:
    AuthApi(std::weak_ptr<HttpClient> client, JwtClaimValidator validator);

    // POST "/auth/token/refresh"; the new access token is validated before it is returned.
    QCoro::Task<AuthTokens> refresh(QString refreshToken, std::optional<HttpCancelToken> cancel = std::nullopt) const;

private:
    friend class ::TenantTokensTest;
    static AuthTokens mapTokens(const QJsonObject &json);

    std::weak_ptr<HttpClient> m_client;
    JwtClaimValidator m_validator;
};

} // namespace auth
