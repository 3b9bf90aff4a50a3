#pragma once

#include "features/student_sync/student_cloud_scope.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

// Copies learners' saved result rows to their cloud results. One instance per process.
class StudentResultsCloudRepository
{
public:
    static StudentResultsCloudRepository &instance();
    // Tests: a recording fake in place of the real repository (nullptr restores it).
    static void setInstanceForTesting(StudentResultsCloudRepository *repository);

    virtual ~StudentResultsCloudRepository() = default;

    // Writes one result row (result columns plus any keys of the caller). True when written;
    // false without a learner id, without a cloud scope or when the write failed. Never throws.
    virtual QCoro::Task<bool> syncResult(QVariantMap row);

protected:
    StudentResultsCloudRepository() = default;

    // The cloud side, filled in by the learner cloud mirror; until then no learner has a scope.
    virtual QCoro::Task<std::optional<StudentCloudScope>> cloudScope(QString studentSlug);
    virtual QCoro::Task<> writeResult(StudentCloudScope scope, QString studentSlug, QVariantMap row);
};
