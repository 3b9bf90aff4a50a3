/*
 * Refreshes a learner's report-card snapshot, either from the remote side or from result rows
 * passed in. Both entry points trim the learner id, ask cloudScope() where the learner's documents
 * live, and hand the scope to a virtual method that does the storing. Errors from that step are
 * caught, then logged or rethrown as the caller asked. The base versions of the virtual methods
 * find no scope and store nothing, so a subclass has to supply them.
 */
#include "features/student_sync/student_report_card_sync_repository.h"

#include "core/app_exception.h"
#include "core/logging.h"

#include <exception>

namespace {
StudentReportCardSyncRepository *s_rOverrideeportCardSync = nullptr;
} // namespace

StudentReportCardSyncRepository &StudentReportCardSyncRepository::instance()
{
    static StudentReportCardSyncRepository s_instance;
    return s_rOverrideeportCardSync ? *s_rOverrideeportCardSync : s_instance;
}

void StudentReportCardSyncRepository::setInstanceForTesting(StudentReportCardSyncRepository *repository)
{
    s_rOverrideeportCardSync = repository;
}

QCoro::Task<> StudentReportCardSyncRepository::refreshSnapshotFromRemote(QString studentId, bool rethrowErrors)
{
    const QString id = studentId.trimmed();
    // A blank id ends quietly even with `rethrowErrors`, unlike refreshSnapshotFromRows(), which
    // throws for it.
    if (id.isEmpty())
        co_return;
    std::exception_ptr failure;
    try {
        const std::optional<StudentCloudScope> scope = co_await cloudScope(id);
        if (!scope)
            co_return;
        co_await rebuildSnapshot(*scope, id);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Rethrowing comes before the log line, so a caller that takes the error is the one to report
    // it.
    if (rethrowErrors)
        std::rethrow_exception(failure);
    qCWarning(lcStudentSync).noquote()
        << QStringLiteral("[student.cloud.reportCard] refresh from remote failed slug=%1: %2").arg(id, describeError(failure));
}

QCoro::Task<std::optional<StudentCloudScope>> StudentReportCardSyncRepository::cloudScope(QString)
{
    co_return std::nullopt;
}

QCoro::Task<> StudentReportCardSyncRepository::rebuildSnapshot(StudentCloudScope, QString)
{
    co_return;
}

QCoro::Task<> StudentReportCardSyncRepository::refreshSnapshotFromRows(QList<QVariantMap> rows, QString studentSlug,
                                                                       bool rethrowErrors)
{
    const QString slug = studentSlug.trimmed();
    std::optional<StudentCloudScope> scope;
    // A blank slug skips the lookup and leaves the scope empty, so blank and scopeless learners
    // share the exit below.
    if (!slug.isEmpty())
        scope = co_await cloudScope(slug);
    if (!scope) {
        if (rethrowErrors)
            throw StateError(QStringLiteral("Student scope unavailable"));
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await saveSnapshotFromRows(*scope, std::move(rows));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Here the warning is written in both modes, before any rethrow.
    qCWarning(lcStudentSync).noquote()
        << QStringLiteral("[student.cloud.reportCard] save snapshot failed slug=%1: %2").arg(slug, describeError(failure));
    if (rethrowErrors)
        std::rethrow_exception(failure);
}

QCoro::Task<> StudentReportCardSyncRepository::saveSnapshotFromRows(StudentCloudScope, QList<QVariantMap>)
{
    co_return;
}
