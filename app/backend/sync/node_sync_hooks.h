#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The rewards work the outbox sets off: the recovery of unsettled lesson rewards started after
// every drain (unless the service's options name another), and the mark of a learner whose XP
// upload was answered "upgrade required". The app's start-up fills them once; until then each does
// nothing.
struct NodeSyncHooks
{
    NodeSyncHooks();

    std::function<QCoro::Task<>()> recoverLessonRewards;
    // `syncScope` is the scope the refused row was queued in.
    std::function<QCoro::Task<>(QString learner, std::optional<QString> syncScope)> markRewardsUpgradeRequired;

    static NodeSyncHooks &instance();
};
