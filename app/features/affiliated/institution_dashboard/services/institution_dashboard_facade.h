#pragma once

#include "core/auth/token_store.h"
#include "core/storage/stores/roster_store.h"
#include "core/storage/stores/student_store.h"
#include "core/storage/stores/sync_queue_store.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

class DBHelper;

// The centre dashboard's service layer, one per dashboard: learners, roster rows, catch-ups and
// the outbox, reached through the shared stores. Making one does no I/O.
class InstitutionDashboardFacade
{
public:
    // Each collaborator not handed in is made here over the shared services.
    explicit InstitutionDashboardFacade(std::optional<StudentStore> studentStore = std::nullopt,
                                        std::optional<RosterStore> rosterStore = std::nullopt,
                                        std::optional<SyncQueueStore> syncQueueStore = std::nullopt,
                                        DBHelper *db = nullptr, std::optional<TokenStore> tokenStore = std::nullopt);

    // The first local centre row whose slug, franchise_id or id is `id`; none when there is none
    // or it cannot be read (logged).
    QCoro::Task<std::optional<QVariantMap>> getFranchiseById(QString id);

    StudentStore &studentStore() { return m_studentStore; }
    RosterStore &rosterStore() { return m_rosterStore; }
    SyncQueueStore &syncQueueStore() { return m_syncQueueStore; }
    const TokenStore &tokenStore() const { return m_tokenStore; }

private:
    StudentStore m_studentStore;
    RosterStore m_rosterStore;
    SyncQueueStore m_syncQueueStore;
    DBHelper &m_db;
    TokenStore m_tokenStore;
};
