#include "backend/sync/node_sync_hooks.h"

NodeSyncHooks::NodeSyncHooks()
    : recoverLessonRewards([]() -> QCoro::Task<> { co_return; }),
      markRewardsUpgradeRequired([](QString, std::optional<QString>) -> QCoro::Task<> { co_return; })
{
}

NodeSyncHooks &NodeSyncHooks::instance()
{
    static NodeSyncHooks hooks;
    return hooks;
}
