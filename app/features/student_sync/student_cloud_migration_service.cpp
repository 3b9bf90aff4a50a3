/*
 * Starts one background reconciliation for each learner slug listed in the current session, and
 * does nothing for guests or signed-out users. The work for a learner sits in a virtual method, so
 * a subclass installed through the testing override can replace it.
 */
#include "features/student_sync/student_cloud_migration_service.h"

#include "core/error_zone.h"
#include "session/app_session.h"
#include "session/session_manager.h"
#include "session/session_runtime.h"

namespace {
StudentCloudMigrationService *s_migrationOverride = nullptr;
} // namespace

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
    // The session is copied into the coroutine, so the loop keeps walking its own slug list even
    // if the manager's session changes after a launch.
    const AppSession session = manager->session();
    if (!session.signedIn || session.role == UserRole::guest)
        co_return;
    for (const QString &slug : session.studentSlugs)
        ErrorZone::launch(reconcileStudent(slug));
}

QCoro::Task<> StudentCloudMigrationService::reconcileStudent(QString)
{
    co_return;
}
