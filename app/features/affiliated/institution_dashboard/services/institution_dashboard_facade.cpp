/*
 * Gathers the stores a dashboard works with, each handed in or made by default, and forwards
 * centre lookups to the database helper.
 */
#include "features/affiliated/institution_dashboard/services/institution_dashboard_facade.h"

#include "database/db_helper.h"

namespace {
template<typename T>
T facadeMemberOr(std::optional<T> given)
{
    if (given)
        return std::move(*given);
    return T();
}
} // namespace

// A null `db` means the shared DBHelper; one handed in is kept by reference, so it must outlive
// the facade.
InstitutionDashboardFacade::InstitutionDashboardFacade(std::optional<StudentStore> studentStore,
                                                       std::optional<RosterStore> rosterStore,
                                                       std::optional<SyncQueueStore> syncQueueStore, DBHelper *db,
                                                       std::optional<TokenStore> tokenStore)
    : m_studentStore(facadeMemberOr(std::move(studentStore)))
    , m_rosterStore(facadeMemberOr(std::move(rosterStore)))
    , m_syncQueueStore(facadeMemberOr(std::move(syncQueueStore)))
    , m_db(db ? *db : DBHelper::instance())
    , m_tokenStore(facadeMemberOr(std::move(tokenStore)))
{
}

// `id` comes by value, so the coroutine owns it.
QCoro::Task<std::optional<QVariantMap>> InstitutionDashboardFacade::getFranchiseById(QString id)
{
    co_return co_await m_db.getFranchiseById(std::move(id));
}
