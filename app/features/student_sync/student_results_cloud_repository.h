#pragma once

#include "features/student_sync/student_cloud_scope.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

struct FirestoreDocument;

// Copies learners' saved result rows to their cloud results and reads them back. One instance
// per process.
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

    // The learner's result rows from the cloud, newest first. Without a scope, or on any failure:
    // an empty list, or with `throwOnError` the error ("Student cloud session unavailable" without
    // a scope). This client keeps no local copy, so both modes ask the server.
    virtual QCoro::Task<QList<QVariantMap>> loadRemoteResults(QString studentSlug, bool throwOnError = false);

    // A result document as a result row: its stored row when it has one, else the fixed keys.
    static QVariantMap rowFromSnapshot(const FirestoreDocument &document);
    // Milliseconds since the epoch of the row's first present date; 0 when it does not parse.
    static qint64 dateSortKey(const QVariantMap &row);

protected:
    StudentResultsCloudRepository() = default;

    // The cloud side, filled in by the learner cloud mirror; until then no learner has a scope.
    virtual QCoro::Task<std::optional<StudentCloudScope>> cloudScope(QString studentSlug);
    virtual QCoro::Task<> writeResult(StudentCloudScope scope, QString studentSlug, QVariantMap row);
};
