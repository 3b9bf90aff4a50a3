#pragma once

#include <QJsonObject>

#include <qcoro/qcorotask.h>

#include <memory>

class KestrovaAuthenticatedClient;
class TokenStore;

// The gateway's profile of the signed-in account; made per use.
class GatewayClient
{
public:
    explicit GatewayClient(std::shared_ptr<KestrovaAuthenticatedClient> transport = nullptr,
                           std::shared_ptr<TokenStore> tokenStore = nullptr);
    virtual ~GatewayClient();

    // Throws StateError when there is no credential, when it changed during the call, or when a
    // Firebase account's answer names another account.
    virtual QCoro::Task<QJsonObject> getProfile();

private:
    std::shared_ptr<KestrovaAuthenticatedClient> m_transport;
    std::shared_ptr<TokenStore> m_tokenStore;
};
