#pragma once

#include "backend/session/session_scope_changes.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <type_traits>

// Whether a sync scope text [user, tenant, centre] agrees with the bound session manager's
// session, pair by pair; a side that is missing or blank agrees with anything. No scope agrees.
bool matchesKnownGatewayIdentity(const std::optional<QString> &syncScope);

// Whether reward figures read now, under the noted `revision`, may be shown: the session is
// settled and, for a gateway session, names the same identity as the sync scope.
QCoro::Task<bool> rewardsPresentationAllowed(int revision);

// Runs `loader` (at most once) only while the signed-in session is settled and agrees with the
// gateway identity, so one account's XP or Revez never shows under another sign-in; otherwise,
// or when the session moved while it ran, gives `fallback`. A guest player's figures need no
// checks. Failures of the loader and of reading the sync scope reach the caller.
template<typename T>
QCoro::Task<T> loadRewardsPresentation(std::type_identity_t<std::function<QCoro::Task<T>()>> loader, T fallback,
                                       bool guest = false)
{
    if (guest)
        co_return co_await loader();
    const int revision = SessionScopeChanges::revision();
    if (!co_await rewardsPresentationAllowed(revision))
        co_return fallback;
    T value = co_await loader();
    if (SessionScopeChanges::revision() != revision || !SessionScopeChanges::steady())
        co_return fallback;
    co_return value;
}
