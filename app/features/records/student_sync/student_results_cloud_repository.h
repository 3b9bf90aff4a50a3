#pragma once

#include "features/records/student_sync/student_cloud_scope.h"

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

    // The result document's id: a version-5 UUID in the URL namespace over "slug|session|type"
    // when the row has a session and a type, else over its slug, type, date, story, score, total
    // and correct values. The same row always names the same document.
    static QString buildResultId(const QVariantMap &row);
    // The module of a result type: the first of perceptual_reading, perceptual_spelling, spelling,
    // comprehension, reading, eye_kinetics, ticket that the type names, else the type itself
    // (trimmed, lower-cased), "unknown" when empty.
    static QString moduleForType(const QVariant &type);
    // The fields of the result document of `row` (server times added by the write).
    static QVariantMap resultDocument(const StudentCloudScope &scope, const QString &resultId, const QVariantMap &row,
                                      const QString &deviceId);
    // The scope fields merged onto the learner document before each result (server time added).
    static QVariantMap scopeFields(const StudentCloudScope &scope);

    // A result document as a result row: its stored row when it has one, else the fixed keys.
    static QVariantMap rowFromSnapshot(const FirestoreDocument &document);
    // Milliseconds since the epoch of the row's first present date; 0 when it does not parse.
    static qint64 dateSortKey(const QVariantMap &row);

protected:
    StudentResultsCloudRepository() = default;

    // The learner's scope from the session, resolved afresh on every call.
    virtual QCoro::Task<std::optional<StudentCloudScope>> cloudScope(QString studentSlug);
    // The learner document's scope fields, then the result document, each awaited.
    virtual QCoro::Task<> writeResult(StudentCloudScope scope, QString studentSlug, QVariantMap row);
};
