/*
 * Brings a learner's locally saved results into the cloud, then refreshes the report card and
 * marks the learner's document as migrated. `reconcileStudent` resolves the cloud scope, reads the
 * rows and hands them to the cache, which calls back into `storeSavedResult` for each row it lacks
 * and into `migrateStudent` at the end. The session revision taken at the start ties these steps
 * together: once it changes, the run stops at its next check.
 */
#include "features/records/student_sync/student_cloud_migration_service.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "data/database/learner_rows.h"
#include "data/database/result_rows.h"
#include "features/records/student_sync/student_cloud_scope.h"
#include "features/records/student_sync/student_report_card_sync_repository.h"
#include "features/records/student_sync/student_results_cloud_repository.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_firestore.h"
#include "backend/session/app_session.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>

namespace {
StudentCloudMigrationService *s_migrationOverride = nullptr;

bool migrationStillCurrent(int revision)
{
    return SessionScopeChanges::steady() && SessionScopeChanges::revision() == revision;
}

QCoro::Task<bool> storeSavedResult(QVariantMap row)
{
    return StudentResultsCloudRepository::instance().syncResult(std::move(row));
}
} // namespace

// The connection's context object is the sender, not this service, so it does not end with the
// service by itself.
StudentCloudMigrationService::StudentCloudMigrationService()
{
    // A new session revision (sign-out, account switch) forgets what the old account stored.
    m_scopeChanges = QObject::connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged,
                                      &SessionScopeChanges::instance(), [cache = &m_cache] { cache->clear(); });
}

StudentCloudMigrationService::~StudentCloudMigrationService()
{
    // Without this, a later revision change would call `clear` on a destroyed cache.
    QObject::disconnect(m_scopeChanges);
}

// The real service is built on the first call even when an override is set, so its connection
// exists from then on. The override is a plain pointer and is not owned.
StudentCloudMigrationService &StudentCloudMigrationService::instance()
{
    static StudentCloudMigrationService s_instance;
    return s_migrationOverride ? *s_migrationOverride : s_instance;
}

void StudentCloudMigrationService::setInstanceForTesting(StudentCloudMigrationService *service)
{
    s_migrationOverride = service;
}

QCoro::Task<> StudentCloudMigrationService::reconcileSessionStudents()
{
    SessionManager *manager = SessionRuntime::manager();
    if (!manager)
        co_return;
    const AppSession session = manager->session();
    if (!session.signedIn || session.role == UserRole::guest)
        co_return;
    // Each learner's run is launched without being awaited, so this task can end while they are
    // still going. The loop walks a local copy of the session, which later session changes do not
    // touch.
    for (const QString &slug : session.studentSlugs)
        ErrorZone::launch(reconcileStudent(slug));
}

QCoro::Task<> StudentCloudMigrationService::reconcileStudent(QString studentSlug, std::optional<QVariantMap> studentRow)
{
    const QString slug = studentSlug.trimmed();
    if (slug.isEmpty())
        co_return;
    // Taken before the first wait, so a session change during any of the reads below is noticed.
    const int revision = SessionScopeChanges::revision();
    const auto stillCurrent = [revision] { return migrationStillCurrent(revision); };
    if (!stillCurrent())
        co_return;
    try {
        // A row passed in by the caller saves this database read.
        if (!studentRow)
            studentRow = co_await LearnerRows::getStudentByNumber(slug);
        const std::optional<StudentCloudScope> scope = co_await StudentCloudScopeResolver::resolve(slug, studentRow);
        if (!scope || !stillCurrent())
            co_return;
        // The revision is part of the key, so entries from an earlier session are not matched. A
        // JSON array keeps the parts apart whatever characters they contain, and a missing centre
        // (null) differs from an empty one ("").
        const QJsonArray keyParts{revision, FirebaseApp::app().name(), scope->studentDoc().join(QLatin1Char('/')),
                                  scope->updatedBy, scope->centreId ? QJsonValue(*scope->centreId) : QJsonValue(QJsonValue::Null)};
        const QString key = QString::fromUtf8(QJsonDocument(keyParts).toJson(QJsonDocument::Compact));
        const QList<QVariantMap> rows = co_await ResultRows::getAllResultsBySlug(slug);
        const std::chrono::milliseconds limit = m_stepLimit;
        // The answer is not used: after a false, the rows left over wait for the next call. The
        // lambda holds copies, and `migrateStudent` takes its parameters by value, so its
        // coroutine depends on no local of this function.
        co_await m_cache.reconcile(key, rows, storeSavedResult, stillCurrent, [rows, slug, scope = *scope, revision, limit] {
            return migrateStudent(rows, slug, scope, revision, limit);
        });
    } catch (...) {
        // Errors of the lookups above end here. Those of storing a row or of `migrateStudent` are
        // caught inside the cache and only make it answer false.
        qCWarning(lcStudentSync).noquote() << QStringLiteral("[student.cloud.migration] reconcile failed slug=%1: %2")
                                                  .arg(slug, describeError(std::current_exception()));
    }
}

QCoro::Task<> StudentCloudMigrationService::migrateStudent(QList<QVariantMap> rows, QString slug, StudentCloudScope scope,
                                                           int revision, std::chrono::milliseconds limit)
{
    // Throwing, rather than returning, keeps the cache from marking the set as complete, so a
    // later run repeats this step.
    if (!migrationStillCurrent(revision))
        throw SessionChangedError();
    StudentReportCardSyncRepository &reportCards = StudentReportCardSyncRepository::instance();
    if (!rows.isEmpty())
        co_await withTimeLimit(reportCards.refreshSnapshotFromRows(rows, slug, true), limit, QStringLiteral("report card from rows"));
    else
        co_await withTimeLimit(reportCards.refreshSnapshotFromRemote(slug, true), limit, QStringLiteral("report card from the cloud"));
    // The report card step may have waited for long; without this second check the marker could be
    // written after the session had changed.
    if (!migrationStillCurrent(revision))
        throw SessionChangedError();
    // Written last, so it appears only once the report card step has ended without an error. Each
    // completed run writes it anew, while an unchanged set of rows skips it and leaves the older
    // times in place.
    const QVariantMap marker{
        {QStringLiteral("localToFirestoreMigrationComplete"), true},
        {QStringLiteral("migrationVersion"), 1},
        {QStringLiteral("migratedAt"), Clock::localTimestamp()},
        {QStringLiteral("migrationUpdatedAtMs"), Clock::nowMs()},
    };
    // The limit applies to each step by itself, so the two together may take twice as long; the
    // cache's limit for the after-step covers both.
    co_await withTimeLimit(FirebaseFirestore::instance().setMerge(scope.studentDoc(), marker), limit,
                           QStringLiteral("learner migration marker"));
}
