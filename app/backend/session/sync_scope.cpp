/*
 * Works out the text naming the scope to sync under, or nothing when the session is unsettled. The
 * coroutine prefers the stored tokens and falls back to the bound manager's session; the plain
 * function uses that session alone.
 */
#include "backend/session/sync_scope.h"

#include "platform/auth/jwt_claims.h"
#include "backend/auth/held_session_tokens.h"
#include "backend/auth/token_store.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

QCoro::Task<std::optional<QString>> resolveCurrentSyncScope()
{
    if (!SessionScopeChanges::steady())
        co_return std::nullopt;
    const int revision = SessionScopeChanges::revision();
    const std::vector<std::optional<QString>> tokens =
        co_await HeldSessionTokens::readStored({TokenStore::kNodeTokenKey, TokenStore::kMainTokenKey});
    const std::optional<QString> &nodeToken = tokens.at(0);
    const std::optional<QString> &mainToken = tokens.at(1);
    // A change may have come and gone during the wait, leaving the flags steady again; the
    // differing revision exposes it, and the tokens read are discarded.
    if (!SessionScopeChanges::steady() || SessionScopeChanges::revision() != revision)
        co_return std::nullopt;
    if (std::optional<QString> scope = jwt::scopeOfTokens({nodeToken.value_or(QString()), mainToken.value_or(QString())}))
        co_return scope;
    co_return currentSyncScope();
}

std::optional<QString> currentSyncScope()
{
    if (!SessionScopeChanges::steady())
        return std::nullopt;
    const SessionManager *manager = SessionRuntime::manager();
    if (!manager)
        return std::nullopt;
    const AppSession &session = manager->session();
    const QString tenant = session.activeTenantId.value_or(QString());
    // User and tenant are required; a missing centre is passed on as empty text.
    if (!session.signedIn || session.userId.isEmpty() || tenant.isEmpty())
        return std::nullopt;
    return jwt::scopeText(session.userId, tenant, session.centreId.value_or(QString()));
}
