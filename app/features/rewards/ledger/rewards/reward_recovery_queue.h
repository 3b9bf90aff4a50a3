#pragma once

#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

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

    // The rules the game reward recovery passes share.
    using ScopeFunction = std::function<QCoro::Task<std::optional<QString>>()>;
    // Whether the service no longer knows the round (its session expired or is missing).
    static bool sessionGone(std::exception_ptr failure);
    // A journalled round document; a text that is not a JSON object fails.
    static QVariantMap decodeJournalled(const QVariant &text);
    // Whether a pass under `ownerScope` begun at `revision` may go on with the session's `scope`.
    static bool passGoesOn(const QString &ownerScope, int revision, const std::optional<QString> &scope);
    // `scope` as a pass begun at `revision` sees it: none once the sign-in moved or is changing.
    static ScopeFunction scopeHeldAt(ScopeFunction scope, int revision);
};
