#pragma once

#include "features/student_sync/student_cloud_scope.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

// Rebuilds a learner's report-card snapshot from the learner's cloud results. One instance per
// process.
class StudentReportCardSyncRepository
{
public:
    static StudentReportCardSyncRepository &instance();
    // Tests: a recording fake in place of the real repository (nullptr restores it).
    static void setInstanceForTesting(StudentReportCardSyncRepository *repository);

    virtual ~StudentReportCardSyncRepository() = default;

    // Nothing happens without a cloud scope. A failure is logged, or with `rethrowErrors`
    // passed to the caller.
    virtual QCoro::Task<> refreshSnapshotFromRemote(QString studentId, bool rethrowErrors = false);
    // Saves the snapshot made from result rows the caller already holds. Nothing happens without a
    // cloud scope (with `rethrowErrors`: "Student scope unavailable"); a failure is logged, or
    // with `rethrowErrors` passed to the caller.
    virtual QCoro::Task<> refreshSnapshotFromRows(QList<QVariantMap> rows, QString studentSlug, bool rethrowErrors = false);

protected:
    StudentReportCardSyncRepository() = default;

    // The cloud side, filled in by the learner cloud mirror; until then no learner has a scope.
    virtual QCoro::Task<std::optional<StudentCloudScope>> cloudScope(QString studentId);
    virtual QCoro::Task<> rebuildSnapshot(StudentCloudScope scope, QString studentId);
    virtual QCoro::Task<> saveSnapshotFromRows(StudentCloudScope scope, QList<QVariantMap> rows);
};
