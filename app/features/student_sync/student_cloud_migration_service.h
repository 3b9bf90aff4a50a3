#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// Moves learners' saved results and report snapshots into the cloud. One instance per process.
class StudentCloudMigrationService
{
public:
    static StudentCloudMigrationService &instance();
    // Tests: a recording fake in place of the real service (nullptr restores it).
    static void setInstanceForTesting(StudentCloudMigrationService *service);

    virtual ~StudentCloudMigrationService() = default;

    // With a signed-in, non-guest session, starts the reconciliation of each learner the session
    // lists without waiting for them; completes at once.
    virtual QCoro::Task<> reconcileSessionStudents();

    // Brings one learner's cloud results in step with the saved result rows. The cloud side is
    // filled in by the learner cloud mirror; until then there is nothing to move.
    virtual QCoro::Task<> reconcileStudent(QString studentSlug);

protected:
    StudentCloudMigrationService() = default;
};
