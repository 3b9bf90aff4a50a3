/*
 * Gives the centre dashboard a single entry point to the learner, roster and outbox stores. Most
 * operations return the store's own task directly, and the stores live as members for the facade's
 * lifetime. Sign-out clean-up and day watches first look for an injected function and otherwise
 * use the app's own implementation. Removing a catch-up assignment bypasses the stores and calls
 * the node API with a client made for that one request.
 */
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "data/database/learner_rows.h"

#include "backend/api/node_api_client.h"
#include "backend/api/node_backend_api.h"
#include "backend/session/local_session_cleanup.h"
#include "features/centre/dashboard/services/cloud_roster_day_watch.h"
#include "features/centre/dashboard/services/roster_day_watch.h"
#include "features/records/student_sync/centre_roster_repository.h"

namespace {
// The default T is built only when nothing was handed in, so a given store is moved into place
// without a spare one being made.
template<typename T>
T facadeMemberOr(std::optional<T> given)
{
    if (given)
        return std::move(*given);
    return T();
}
} // namespace

InstitutionDashboardFacade::InstitutionDashboardFacade(std::optional<StudentStore> studentStore,
                                                       std::optional<RosterStore> rosterStore,
                                                       std::optional<SyncQueueStore> syncQueueStore,
                                                       std::optional<TokenStore> tokenStore)
    : m_studentStore(facadeMemberOr(std::move(studentStore)))
    , m_rosterStore(facadeMemberOr(std::move(rosterStore)))
    , m_syncQueueStore(facadeMemberOr(std::move(syncQueueStore)))
    , m_tokenStore(facadeMemberOr(std::move(tokenStore)))
{
}

// The function is copied into this frame before it is awaited. Replacing it through
// setSessionCleanup, or destroying the facade, during the clean-up therefore cannot destroy the
// function that is still running.
QCoro::Task<> InstitutionDashboardFacade::clearLocalAuthSession()
{
    const std::function<QCoro::Task<>()> cleanup = m_sessionCleanup;
    if (cleanup)
        co_await cleanup();
    else
        co_await LocalSessionCleanup::clear();
}

void InstitutionDashboardFacade::setSessionCleanup(std::function<QCoro::Task<>()> cleanup)
{
    m_sessionCleanup = std::move(cleanup);
}

// Goes straight to the local rows without using m_studentStore or any other member, so the lookup
// does not depend on the facade while it waits.
QCoro::Task<std::optional<QVariantMap>> InstitutionDashboardFacade::getFranchiseById(QString id)
{
    co_return co_await LearnerRows::getFranchiseById(std::move(id));
}

// An injected source replaces the cloud watch entirely and is not given the timings. Otherwise the
// timings are passed by value, so a later setCloudRosterTimings affects only watches made after
// it.
std::unique_ptr<RosterDayWatch> InstitutionDashboardFacade::watchScheduleDayFromCloud(QString day, QString franchiseId)
{
    if (m_dayWatchSource)
        return m_dayWatchSource(std::move(day), std::move(franchiseId));
    return makeCloudRosterDayWatch(std::move(day), std::move(franchiseId), m_cloudTimings);
}

QCoro::Task<SqliteDatabase> InstitutionDashboardFacade::database()
{
    return m_studentStore.database();
}

// Not a coroutine, like the other forwarding methods here: the arguments are moved into the store
// call and its task is returned, so no extra frame stands between caller and store.
QCoro::Task<QList<QVariantMap>> InstitutionDashboardFacade::getStudentsForFranchise(QString centreId)
{
    return m_studentStore.getStudentsForFranchise(std::move(centreId));
}

QCoro::Task<QList<QVariantMap>> InstitutionDashboardFacade::getStoredStudentsBySlugs(QStringList slugs)
{
    return m_studentStore.getStoredStudentsBySlugs(std::move(slugs));
}

QCoro::Task<QList<QVariantMap>> InstitutionDashboardFacade::getStudentsBySlugs(QStringList slugs)
{
    return m_studentStore.getStudentsBySlugs(std::move(slugs));
}

QCoro::Task<std::optional<QVariantMap>> InstitutionDashboardFacade::getStudentByNumber(QString key)
{
    return m_studentStore.getStudentByNumber(std::move(key));
}

QCoro::Task<> InstitutionDashboardFacade::syncStudentsForFranchise(QString centreId)
{
    return m_studentStore.syncStudentsForFranchise(std::move(centreId));
}

QCoro::Task<> InstitutionDashboardFacade::deleteStudentBySlug(QString slug)
{
    return m_studentStore.deleteStudentBySlug(std::move(slug));
}

std::unique_ptr<RosterWatch> InstitutionDashboardFacade::watchStudentsForFranchise(QString centreId)
{
    return m_studentStore.watchStudentsForFranchise(std::move(centreId));
}

QCoro::Task<QList<QVariantMap>> InstitutionDashboardFacade::getCatchupsForDay(QString centreId, QString day)
{
    return m_rosterStore.getCatchupsForDay(std::move(centreId), std::move(day));
}

QCoro::Task<QList<QVariantMap>> InstitutionDashboardFacade::getDoAtHomeAssignmentsForFranchise(QString centreId)
{
    return m_rosterStore.getDoAtHomeAssignmentsForFranchise(std::move(centreId));
}

// The result tells sent from queued, so false is not a failure: the operation is still waiting in
// the outbox.
QCoro::Task<bool> InstitutionDashboardFacade::sendOrQueue(QString entityId, QString entityType, QString op,
                                                          QJsonObject payload)
{
    return m_syncQueueStore.sendOrQueue(std::move(entityId), std::move(entityType), std::move(op), std::move(payload));
}

QCoro::Task<> InstitutionDashboardFacade::drainPending()
{
    return m_syncQueueStore.drainPending();
}

QCoro::Task<> InstitutionDashboardFacade::removeCatchupAssignment(QString assignmentId)
{
    // The client lives in this frame until the call ends, also when the facade goes first.
    NodeApiClient::Options options;
    // The token store is copied before the only suspension point, so nothing of the facade is read
    // once the request is under way.
    options.tokenStore = m_tokenStore;
    NodeBackendApi api(std::make_shared<NodeApiClient>(std::move(options)));
    co_await api.removeCatchupAssignment(std::move(assignmentId));
}
