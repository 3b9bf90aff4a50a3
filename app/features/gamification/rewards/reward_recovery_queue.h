#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class ArcadeCloudService;

// Keeps the recovery passes of issued game rewards single-flight: one pass at a time per service
// object, session revision, owner scope, player and game kind ("word", "memory" or "mission").
class RewardRecoveryQueue
{
public:
    using Work = std::function<QCoro::Task<>()>;

    // Starts `work` unless a pass for the same key is running on `service`, then waits for that
    // pass; its failure, if any, is raised to every caller that waited for it.
    static QCoro::Task<> run(QString kind, QString ownerScope, Work work, int revision, QString player,
                             ArcadeCloudService *service);
};
