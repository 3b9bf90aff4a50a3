#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class ArcadeCloudService;

// Keeps the recovery passes of game rewards single-flight per service object, session revision,
// owner scope, player and game kind: a second caller for a running key shares its outcome, failure
// included. The passes are held by the service object and go with it.
class RewardRecoveryQueue
{
public:
    using Work = std::function<QCoro::Task<>()>;

    // `kind` is "word", "memory" or "mission".
    static QCoro::Task<> run(QString kind, QString ownerScope, Work work, int revision, QString player,
                             ArcadeCloudService &service);
};
