#pragma once

#include "backend/auth/token_store.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class InstitutionDashboardFacade;

struct CatchupSyncResult
{
    // Learner slug (trimmed, case kept) → catch-up target ("center", "home", or another target
    // lower-cased).
    QHash<QString, QString> targets;
};

// The catch-up loader of one centre dashboard.
class CatchupSyncService
{
public:
    explicit CatchupSyncService(std::optional<TokenStore> tokenStore = std::nullopt);
    ~CatchupSyncService();
    CatchupSyncService(const CatchupSyncService &) = delete;
    CatchupSyncService &operator=(const CatchupSyncService &) = delete;

    using ActiveRead = std::function<QCoro::Task<QList<QVariantMap>>()>;
    // Longest wait for the open remote assignments.
    static constexpr std::chrono::milliseconds kRemoteLimit{8000};

    // The targets of the centre's open catch-ups of `day` (yyyy-MM-dd): the open remote
    // assignments of the day (or of no day) from `active`, then the device's rows of learners and
    // targets no remote row names. A failed remote read is logged and leaves the device rows;
    // a failed device read reaches the caller. `students` does not change the answer.
    QCoro::Task<CatchupSyncResult> loadCatchups(QList<QVariantMap> students, QString day, QString centreId,
                                                ActiveRead active = {});

    // A catch-up row in its target form, exactly the keys id, student_slug, day, slot, target
    // (lower-cased, "center" when missing), title and status (lower-cased; "started" read as
    // "in_progress", empty as "assigned").
    static QVariantMap toCatchupRow(const QVariantMap &row);

    void setRemoteLimitForTesting(std::chrono::milliseconds limit) { m_remoteLimit = limit; }

private:
    // Static: its owner may be gone when it runs (see loadCatchups).
    static QCoro::Task<QList<QVariantMap>> loadRemoteActiveAssignments(QString day, ActiveRead active,
                                                                        std::chrono::milliseconds limit);

    // Shared with the loads in flight, which outlive this service when its screen closes.
    std::shared_ptr<InstitutionDashboardFacade> m_facade;
    std::chrono::milliseconds m_remoteLimit = kRemoteLimit;
};
