#pragma once

#include "features/student_sync/student_cloud_scope.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Mirrors centre learners into the centre's cloud roster. One instance per process; the
// database layer starts its calls without waiting, so they never throw.
class CentreRosterRepository
{
public:
    static CentreRosterRepository &instance();
    // Tests: a recording fake in place of the real repository (nullptr restores it).
    static void setInstanceForTesting(CentreRosterRepository *repository);

    virtual ~CentreRosterRepository() = default;

    // Writes the learner's local row to its centre's cloud roster (the given centre, else the
    // row's own). Nothing happens for a blank slug or without a roster scope.
    virtual QCoro::Task<> syncStudentBySlug(QString studentSlug, QString franchiseId = {});
    // Marks the learner inactive in the cloud roster.
    virtual QCoro::Task<> deactivateStudent(QString studentSlug);

protected:
    CentreRosterRepository() = default;

    // The cloud side, filled in by the learner cloud mirror; until then no learner has a scope.
    virtual QCoro::Task<std::optional<StudentCloudScope>> rosterScope(QString studentSlug, QString franchiseId);
    virtual QCoro::Task<> writeStudent(StudentCloudScope scope, QString studentSlug);
    virtual QCoro::Task<> writeDeactivation(StudentCloudScope scope, QString studentSlug);
};
