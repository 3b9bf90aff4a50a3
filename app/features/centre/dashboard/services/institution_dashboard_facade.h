#pragma once

#include "backend/auth/token_store.h"
#include "backend/identity/identity_types.h"
#include "features/services/repositories/stores/roster_store.h"
#include "features/services/repositories/stores/student_store.h"
#include "features/services/repositories/stores/sync_queue_store.h"
#include "data/database/db_records.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CloudRosterDayWatch;
struct GatewayParent;

// The waits of the cloud roster day watch.
struct CloudRosterTimings
{
    // From a change signal to the read of the day.
    std::chrono::milliseconds debounce{250};
    // The read's period once a change listener failed.
    std::chrono::milliseconds fallbackPoll{15000};
    // The longest wait for the app API's day.
    std::chrono::milliseconds readLimit{20000};
    // How often the change listeners look at the cloud documents.
    std::chrono::milliseconds watchPeriod{5000};
};
class RosterDayWatch;
class RosterWatch;

// The centre dashboard's service layer, one per dashboard: learners, roster rows, catch-ups and
// the outbox, reached through the shared stores. Making one does no I/O. The forwarding operations
// hand their arguments to one store unchanged and pass its result and its failure on.
class InstitutionDashboardFacade
{
public:
    // Each collaborator not handed in is made here over the shared services.
    explicit InstitutionDashboardFacade(std::optional<StudentStore> studentStore = std::nullopt,
                                        std::optional<RosterStore> rosterStore = std::nullopt,
                                        std::optional<SyncQueueStore> syncQueueStore = std::nullopt,
                                        std::optional<TokenStore> tokenStore = std::nullopt);

    // The first local centre row whose slug, franchise_id or id is `id`; none when there is none
    // or it cannot be read (logged).
    QCoro::Task<std::optional<QVariantMap>> getFranchiseById(QString id);
    // The shared database handle.
    QCoro::Task<SqliteDatabase> database();

    QCoro::Task<QList<QVariantMap>> getStudentsForFranchise(QString centreId);
    QCoro::Task<QList<QVariantMap>> getStudentsBySlugs(QStringList slugs);
    // This device's rows of the learners, without the cloud's.
    QCoro::Task<QList<QVariantMap>> getStoredStudentsBySlugs(QStringList slugs);
    QCoro::Task<std::optional<QVariantMap>> getStudentByNumber(QString key);
    QCoro::Task<> syncStudentsForFranchise(QString centreId);
    QCoro::Task<> deleteStudentBySlug(QString slug);
    // The centre's learner rows now and as they change; the caller owns the watch.
    std::unique_ptr<RosterWatch> watchStudentsForFranchise(QString centreId);

    QCoro::Task<QList<QVariantMap>> getCatchupsForDay(QString centreId, QString day);
    QCoro::Task<QList<QVariantMap>> getDoAtHomeAssignmentsForFranchise(QString centreId);

    // True when the operation reached the node API at once, false while it stays queued.
    QCoro::Task<bool> sendOrQueue(QString entityId, QString entityType, QString op, QJsonObject payload);
    // Asks the outbox to send what is pending now (throttled across the process).
    QCoro::Task<> drainPending();

    // Tells the node API that the catch-up assignment was removed; an id of "." or ".." is
    // refused before any request.
    QCoro::Task<> removeCatchupAssignment(QString assignmentId);

    // The local sign-out: the gateway is told within 5 s (failures ignored), then the local session
    // and identity tokens are cleared, all in one signing-out credential change. A failed clean-up
    // reaches the caller after the change has ended.
    QCoro::Task<> clearLocalAuthSession();
    // The cloud changes of one roster day of the centre; the caller owns the watch.
    std::unique_ptr<RosterDayWatch> watchScheduleDayFromCloud(QString day, QString franchiseId);
    // The authoritative day of the centre from the app API, as stored-row maps; none when it
    // failed (logged), took too long, or the session changed meanwhile. An answer that arrived
    // but cannot be read fails with its KestrovaApiError (status 200), so the screen can say so.
    QCoro::Task<std::optional<QList<QVariantMap>>> loadScheduleDayFromCloud(QString day, QString centreId);
    void setCloudRosterTimings(CloudRosterTimings timings) { m_cloudTimings = timings; }
    const CloudRosterTimings &cloudRosterTimings() const { return m_cloudTimings; }
    using DayWatchSource = std::function<std::unique_ptr<RosterDayWatch>(QString day, QString franchiseId)>;
    // Tests: where day watches come from; an empty function restores the default.
    void setDayWatchSource(DayWatchSource source) { m_dayWatchSource = std::move(source); }

    // The guardians' attendance replies of a day (yyyy-MM-dd; empty: every day the node API gives).
    QCoro::Task<QList<QVariantMap>> getScheduleRequests(QString day);
    // Sends the whole roster of one date and teaching space through the outbox (the newest
    // waiting one per date and space wins), then mirrors it to the cloud. True when it reached
    // the node API at once, false while it stays queued; the mirror never changes the answer.
    QCoro::Task<bool> syncScheduleDay(QString day, QString centreId, QList<QVariantMap> rows, QString teachingSpaceSlug,
                                      QString weekDay);
    // The outbox row that carries a stored day, for queueing inside the transaction that stores it.
    static OutboxRowRequest scheduleDayRow(const QString &day, const QString &centreId, const QList<QVariantMap> &rows,
                                           const QString &teachingSpaceSlug, const QString &weekDay,
                                           std::optional<QString> scope);
    // Sends a day's row queued with its change, then mirrors the day to the cloud; as syncScheduleDay.
    QCoro::Task<bool> sendQueuedScheduleDay(QString rowId, std::optional<QString> scope, QString day, QString centreId,
                                            QList<QVariantMap> rows, QString teachingSpaceSlug, QString weekDay);

    // Set for the rest of the run once the cloud app is missing or its channel broke: the roster
    // mirror is then skipped and day watches end at once. The facade's own switch.
    static bool firestoreMirrorDisabled();
    static void resetFirestoreMirrorForTesting();
    // The row document id of the roster mirror: "<weekday>_<space>_<slot>_<learner>" with every
    // character outside A-Z, a-z, 0-9, "_" and "-" made "_".
    static QString rosterMirrorRowId(const QString &weekDay, const QString &space, const QString &slot,
                                     const QString &student);

    // Tests: the sign-out clean-up this dashboard runs; an empty function restores the app's.
    void setSessionCleanup(std::function<QCoro::Task<>()> cleanup);

    // ---- Sending a lesson home ----
    // The learner's guardian from the local rows, else from the centre's gateway guardians (then
    // written to the learner's row); none when there is none or the gateway cannot be read.
    QCoro::Task<std::optional<QString>> resolveGuardianSlugForStudent(QString studentSlug);
    // The home-lesson payload of the learner saved on this device; a StateError when it is not.
    QCoro::Task<QVariantMap> lessonPayloadFromSavedStudent(QString day, QString franchiseSlug, QString slot, QString source,
                                                           QString studentSlug);
    // Posts the home task to the node API; every failure is a failed result, never a throw.
    QCoro::Task<InstitutionApiResult<QString>> createInstitutionHomeTask(QString franchiseId,
                                                                         std::optional<QString> guardianSlug,
                                                                         QVariantMap payload, QString studentSlug,
                                                                         QString title);
    QCoro::Task<> addCatchupRequest(QString franchiseId, QString day, QString slot, QString studentSlug,
                                    bool assignedToParent, bool doAtHome, QString target);
    using GuardianSource = std::function<QCoro::Task<QList<GatewayParent>>()>;
    // Tests: where the centre's guardians come from; an empty function restores the gateway.
    void setGuardianSource(GuardianSource source) { m_guardianSource = std::move(source); }

    StudentStore &studentStore() { return m_studentStore; }
    RosterStore &rosterStore() { return m_rosterStore; }
    SyncQueueStore &syncQueueStore() { return m_syncQueueStore; }
    const TokenStore &tokenStore() const { return m_tokenStore; }

private:
    // The day's rows in the cloud roster mirror; never fails.
    QCoro::Task<> syncScheduleDayToFirestore(QString day, QString franchiseId, QList<QVariantMap> rows, QString space,
                                             QString weekDay);

    friend class CloudRosterDayWatch;
    static QCoro::Task<std::optional<QList<QVariantMap>>> readRosterDay(QString day, QString centreId,
                                                                        std::chrono::milliseconds limit);
    // Fails, switching the mirror off, while the cloud app is not ready.
    static QCoro::Task<> ensureFirestoreSignedIn();
    static bool shouldDisableFirestoreMirror(const QString &error);
    static void disableFirestoreMirrorOnChannelError(const QString &error);
    static QString primaryFranchiseId(const QString &id);
    static QStringList rosterScheduleRoot();
    static QStringList rosterScheduleFranchiseDoc(const QString &franchiseId);

    StudentStore m_studentStore;
    RosterStore m_rosterStore;
    SyncQueueStore m_syncQueueStore;
    TokenStore m_tokenStore;
    std::function<QCoro::Task<>()> m_sessionCleanup;
    DayWatchSource m_dayWatchSource;
    GuardianSource m_guardianSource;
    CloudRosterTimings m_cloudTimings;
};
