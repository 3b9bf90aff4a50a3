/*
 * Decides whether reward figures may be shown by comparing the first three elements of the sync
 * scope with the bound session. An unsettled session is refused at once and a session without a
 * gateway passes without a check. Otherwise the scope is awaited, and because the sign-in can move
 * during that wait, the revision is checked again before the comparison.
 */
#include "features/rewards/ledger/rewards/reward_presentation.h"

#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/sync_scope.h"
#include "core/utils/exact_json.h"
#include "core/utils/json_read.h"

#include <QVariantList>

namespace {

bool rpPairMatches(const std::optional<QString> &sessionValue, const QVariantList &scope, qsizetype index)
{
    if (!sessionValue || sessionValue->trimmed().isEmpty())
        return true;
    // A scope with fewer than three elements counts as missing its later ones, which agree with
    // anything.
    if (index >= scope.size() || ExactJson::isNull(scope.at(index)))
        return true;
    const QString element = textOf(scope.at(index));
    return element.trimmed().isEmpty() || sessionValue->trimmed() == element;
}

} // namespace

bool matchesKnownGatewayIdentity(const std::optional<QString> &syncScope)
{
    if (!syncScope)
        return true;
    const SessionManager *manager = SessionRuntime::manager();
    const std::optional<QVariant> decoded = ExactJson::parse(syncScope->toUtf8());
    // A scope that is not a list names no identity anyone could check: nothing is shown for it.
    if (!decoded || decoded->typeId() != QMetaType::QVariantList)
        return false;
    // The scope's form is tested before this, so a text that is not a list is refused even with no
    // manager bound.
    if (!manager)
        return true;
    const QVariantList scope = decoded->toList();
    const AppSession &session = manager->session();
    return rpPairMatches(session.userId, scope, 0) && rpPairMatches(session.activeTenantId, scope, 1)
        && rpPairMatches(session.centreId, scope, 2);
}

QCoro::Task<bool> rewardsPresentationAllowed(int revision)
{
    if (!SessionScopeChanges::steady())
        co_return false;
    const SessionManager *manager = SessionRuntime::manager();
    if (!manager || !manager->hasGatewaySession())
        co_return true;
    const std::optional<QString> scope = co_await resolveCurrentSyncScope();
    if (SessionScopeChanges::revision() != revision || !SessionScopeChanges::steady())
        co_return false;
    co_return matchesKnownGatewayIdentity(scope);
}
