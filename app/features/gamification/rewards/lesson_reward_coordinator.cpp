#include "features/gamification/rewards/lesson_reward_coordinator.h"

#include "core/logging.h"
#include "core/session/sync_scope.h"
#include "features/gamification/rewards/reward_account_store.h"

QCoro::Task<> LessonRewardCoordinator::recoverPending()
{
    const std::optional<QString> scopeKey = RewardAccountStore::scopeKeyFromSyncScope(co_await resolveCurrentSyncScope());
    if (!scopeKey)
        co_return;
    // The lesson reward journal does not exist on this device yet, so no learner has anything
    // left to settle.
    qCDebug(lcRewards).noquote() << "[rewards] lesson reward recovery: nothing pending";
}
