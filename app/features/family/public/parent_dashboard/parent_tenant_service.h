#pragma once

#include "features/family/public/parent_dashboard/parent_tenant_context.h"

#include <QJsonObject>
#include <QList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class GatewayApiClient;
class SessionStorage;
class TokenStore;
struct SessionData;

// The parent's learning provider: from the gateway's bootstrap, from the copy saved per account, and
// the directory of providers a parent may connect to.
class ParentTenantService
{
public:
    static const QString kSavedContextPrefix;

    // Each collaborator defaults to a fresh one over the app's stores.
    explicit ParentTenantService(std::shared_ptr<GatewayApiClient> gateway = nullptr,
                                 std::shared_ptr<TokenStore> tokens = nullptr,
                                 std::shared_ptr<SessionStorage> storage = nullptr);

    // The connected provider; fails with "No connected tenant returned." when the answer names none.
    // Saved for a signed-in session with a user slug.
    QCoro::Task<ParentTenantContext> refresh(SessionData session) const;
    // The saved context of the session's centre, else the active tenant's when it is that centre's.
    QCoro::Task<std::optional<ParentTenantContext>> cached(SessionData session) const;
    // The providers as the gateway lists them.
    QCoro::Task<QList<QJsonObject>> directory() const;

    // Signs the parent in to the provider `tenantId` with the provider's e-mail and password and
    // switches this device's sign-in to the returned account: app and node tokens and the quick-start
    // record. Every check runs before the first write; the writes run as one credential change, and a
    // failing write puts the previous tokens and record back before the error is passed on. The
    // password goes only into the request body.
    QCoro::Task<> connect(QString tenantId, QString email, QString password) const;

    static QString savedContextKey(const SessionData &session);
    // "north-side" -> "North Side".
    static QString titleFromTenantId(const QString &tenantId);

    TokenStore &tokens() const { return *m_tokens; }
    SessionStorage &storage() const { return *m_storage; }

private:
    std::shared_ptr<GatewayApiClient> m_gateway;
    std::shared_ptr<TokenStore> m_tokens;
    std::shared_ptr<SessionStorage> m_storage;
};
