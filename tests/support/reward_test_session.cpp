/*
 * Prepares two kinds of signed-in state from the same start: reset the session singletons, install
 * reports that drop everything, then clear one token and store the other. The reward setup goes on
 * to affiliation, sync and the account store, while the centre setup fills a session manager and
 * binds it to the runtime.
 */
#include "reward_test_session.h"

#include "await_task.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "local/unsigned_jwt.h"

#include "backend/auth/token_store.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/secure_storage.h"
#include "backend/sync/node_sync_service.h"

#include <memory>

void startRewardTestSession(SecureStorage &secure)
{
    SessionScopeChanges::resetForTesting();
    SessionRuntime::resetForTesting();
    KestrovaSessionAuth::resetForTesting();
    setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
    // Clears the node token so that this session rests on the main token saved next; the centre
    // setup below does the reverse.
    awaitTask(secure.remove(TokenStore::kNodeTokenKey));
    awaitTask(TokenStore().saveToken(identityJwt(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre)));
    awaitTask(AffiliationStore().setAffiliated(true));
    NodeSyncService::Options options;
    options.client.deviceId = [] { return QStringLiteral("device-1"); };
    options.rewardRecovery = []() -> QCoro::Task<> { co_return; };
    NodeSyncService::resetForTesting(std::move(options));
    RewardAccountStore::instance().resetForTesting();
}

std::unique_ptr<SessionManager> signInCentreTestSession(SecureStorage &secure)
{
    SessionScopeChanges::resetForTesting();
    SessionRuntime::resetForTesting();
    KestrovaSessionAuth::resetForTesting();
    setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
    awaitTask(secure.remove(TokenStore::kMainTokenKey));
    // The user, tenant and centre in this token are repeated in the session fields below, and the
    // two have to stay in step.
    awaitTask(secure.write(TokenStore::kNodeTokenKey,
                           identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"))));
    auto manager = std::make_unique<SessionManager>(SessionStorage());
    AppSession session;
    session.userId = QStringLiteral("u1");
    session.signedIn = true;
    session.activeTenantId = QStringLiteral("t1");
    session.centreId = QStringLiteral("c1");
    awaitTask(manager->applyGatewaySession(session, std::nullopt));
    // The runtime gets a raw pointer while the caller receives ownership, so the caller must keep
    // the manager alive for as long as the runtime uses it.
    SessionRuntime::bind(manager.get());
    return manager;
}
