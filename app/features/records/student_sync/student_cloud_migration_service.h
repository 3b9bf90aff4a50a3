#pragma once

#include "features/records/student_sync/saved_result_sync_cache.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

struct StudentCloudScope;

// Moves learners' saved results and report snapshots into the cloud. One instance per process.
class StudentCloudMigrationService
{
public:
    static StudentCloudMigrationService &instance();
    // Tests: a recording fake in place of the real service (nullptr restores it).
    static void setInstanceForTesting(StudentCloudMigrationService *service);

    virtual ~StudentCloudMigrationService();

    // With a signed-in, non-guest session, starts the reconciliation of each learner the session
    // lists without waiting for them; completes at once.
    virtual QCoro::Task<> reconcileSessionStudents();

    // Stores the learner's saved result rows the cloud does not have yet, then rebuilds the report
    // card and marks the learner document as moved. `studentRow` spares the local read. Never throws.
    virtual QCoro::Task<> reconcileStudent(QString studentSlug, std::optional<QVariantMap> studentRow = std::nullopt);

    SavedResultSyncCache &cache() { return m_cache; }
    // How long the report card and the marker may each take.
    void setStepLimit(std::chrono::milliseconds limit) { m_stepLimit = limit; }

protected:
    StudentCloudMigrationService();

private:
    static QCoro::Task<> migrateStudent(QList<QVariantMap> rows, QString slug, StudentCloudScope scope, int revision,
                                        std::chrono::milliseconds limit);

    SavedResultSyncCache m_cache;
    QMetaObject::Connection m_scopeChanges;
    std::chrono::milliseconds m_stepLimit{std::chrono::seconds(8)};
};
