#pragma once

#include "backend/auth/token_store.h"
#include "backend/identity/identity_types.h"
#include "platform/http_types.h"

#include <QJsonValue>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class KestrovaAuthenticatedClient;

// The identity client's view of the parent identity token kept in TokenStore.
class IdentityAuthStore
{
public:
    static const QString kKey;

    explicit IdentityAuthStore(TokenStore tokens = TokenStore()) : m_tokens(std::move(tokens)) {}

    QCoro::Task<std::optional<QString>> readToken() const { return m_tokens.readIdentityParentToken(); }
    QCoro::Task<> saveToken(QString token) const { return m_tokens.saveIdentityParentToken(std::move(token)); }
    QCoro::Task<> clearToken() const { return m_tokens.clearIdentityParentToken(); }
    const TokenStore &tokens() const { return m_tokens; }

private:
    TokenStore m_tokens;
};

// Builds and sends one identity request: address, JSON headers, the parent bearer, the time
// limit and the 401 rule.
class IdentityApiClient
{
public:
    static constexpr std::chrono::milliseconds kRequestLimit{20000};

    IdentityApiClient(QString baseUrl, IdentityAuthStore authStore, IdentityMode mode = IdentityMode::parent,
                      std::chrono::milliseconds requestLimit = kRequestLimit,
                      std::shared_ptr<KestrovaAuthenticatedClient> transport = nullptr);

    // "/health" → "/healthz"; "/healthz" and "/v1/..." stay; everything else gets "/v1".
    static QString resolveIdentityUrlPath(QString path);
    // The base with a duplicate "/v1" dropped, followed by the resolved path.
    QString urlFor(const QString &path) const;
    // The JSON headers, plus "Authorization: Bearer <token>" when the token is not blank.
    static HttpHeaders buildHeaders(const QString &token);

    // Answers whatever the status, except a 401 to a request that carried the parent token.
    QCoro::Task<HttpResponse> request(QString method, QString path, std::optional<QJsonValue> body = std::nullopt,
                                      HttpHeaders headers = {}, bool requireAuth = true,
                                      std::optional<HttpCancelToken> cancel = std::nullopt) const;

    const QString &baseUrl() const { return m_baseUrl; }

private:
    struct Setup
    {
        QString baseUrl;
        IdentityAuthStore authStore;
        IdentityMode mode;
        std::chrono::milliseconds requestLimit;
        std::shared_ptr<KestrovaAuthenticatedClient> transport;
    };
    static QCoro::Task<HttpResponse> send(Setup setup, QString method, QString path, std::optional<QJsonValue> body,
                                          HttpHeaders headers, bool requireAuth, std::optional<HttpCancelToken> cancel);

    QString m_baseUrl;
    IdentityAuthStore m_authStore;
    IdentityMode m_mode;
    std::chrono::milliseconds m_requestLimit;
    std::shared_ptr<KestrovaAuthenticatedClient> m_transport;
};
