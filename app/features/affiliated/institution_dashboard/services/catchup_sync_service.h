#pragma once

#include "auth/token_store.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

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

    // The targets of the centre's open catch-ups of `day` (yyyy-MM-dd) on this device. `students`
    // does not change the answer.
    QCoro::Task<CatchupSyncResult> loadCatchups(QList<QVariantMap> students, QString day, QString centreId);

    // A catch-up row in its target form: "target" lower-cased and trimmed ("center" when missing),
    // "status" "started" read as "in_progress" and an empty one as "assigned", "student_slug"
    // trimmed.
    static QVariantMap toCatchupRow(const QVariantMap &row);

private:
    std::unique_ptr<InstitutionDashboardFacade> m_facade;
};
