/*
 * Builds a signed-in guardian step by step: old state is cleared, then token and session record
 * are written, then the manager is created and given the live session. The ids are repeated in the
 * token claims, the record and the live session, so a change to one must be made in the others.
 */
#include "family_sign_in.h"

#include "await_task.h"
#include "quiet_session_reports.h"
#include "local/unsigned_jwt.h"

#include "backend/auth/token_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/session_storage.h"
#include "platform/secure_storage.h"

#include <QJsonObject>

std::unique_ptr<SessionManager> signInFamilyTestSession(SecureStorage &secure)
{
    SessionScopeChanges::resetForTesting();
    SessionRuntime::resetForTesting();
    KestrovaSessionAuth::resetForTesting();
    setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
    // A node token left in this storage by an earlier sign-in would otherwise stay beside the new
    // main token.
    awaitTask(secure.remove(TokenStore::kNodeTokenKey));
    QJsonObject claims{{QStringLiteral("uid"), QStringLiteral("u1")},
                       {QStringLiteral("tenantId"), QStringLiteral("t1")},
                       {QStringLiteral("centreId"), QStringLiteral("c1")},
                       {QStringLiteral("role"), QStringLiteral("guardian")},
                       {QStringLiteral("sessionId"), QStringLiteral("parent-s1")}};
    awaitTask(secure.write(TokenStore::kMainTokenKey, mintJwt(claims)));
    AuthSession record;
    record.role = QStringLiteral("guardian");
    record.centreId = QStringLiteral("c1");
    record.userSlug = QStringLiteral("u1");
    record.displayName = QStringLiteral("Parent One");
    awaitTask(SessionStorage().write(record));
    auto manager = std::make_unique<SessionManager>(SessionStorage());
    AppSession session;
    session.userId = QStringLiteral("u1");
    // The live session uses the enum value `parent` where the token and the record say "guardian".
    session.role = UserRole::parent;
    session.signedIn = true;
    session.tenantIds = {QStringLiteral("t1")};
    session.activeTenantId = QStringLiteral("t1");
    session.centreId = QStringLiteral("c1");
    awaitTask(manager->applyGatewaySession(session, std::nullopt));
    // The runtime gets a plain pointer while the caller owns the manager, so reset the runtime
    // before destroying the manager, as FamilyTestSession does.
    SessionRuntime::bind(manager.get());
    return manager;
}
