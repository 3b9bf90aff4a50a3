#pragma once

#include "features/records/student_sync/student_cloud_scope.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

class FirebaseFirestore;
struct FirestoreDocument;

// Rebuilds a learner's report-card snapshot (`reportCards/current` under the learner document)
// from the learner's results, and keeps a local copy of it. One instance per process.
class StudentReportCardSyncRepository
{
public:
    // The preference key of the local copy is this prefix and the learner's slug.
    static const QString kLocalCopyPrefix;

    static StudentReportCardSyncRepository &instance();
    // Tests: a recording fake in place of the real repository (nullptr restores it).
    static void setInstanceForTesting(StudentReportCardSyncRepository *repository);

    virtual ~StudentReportCardSyncRepository() = default;

    // Reads the learner's cloud results and saves the snapshot made from them. Nothing happens
    // without a cloud scope. A failure is logged, or with `rethrowErrors` passed to the caller.
    virtual QCoro::Task<> refreshSnapshotFromRemote(QString studentId, bool rethrowErrors = false);
    // Saves the snapshot made from result rows the caller already holds. Nothing happens without a
    // cloud scope (with `rethrowErrors`: "Student scope unavailable"); a failure is logged, or
    // with `rethrowErrors` passed to the caller. A stored summary that another writer extended is
    // left alone; the local copy is written all the same.
    virtual QCoro::Task<> refreshSnapshotFromRows(QList<QVariantMap> rows, QString studentSlug, bool rethrowErrors = false);

    // The snapshot of `rows` (without the server's `generatedAt`): scope fields, headline metrics,
    // counts per type and the 20 newest results. Pure apart from reading the clock.
    static QVariantMap buildCurrentSnapshot(const QList<QVariantMap> &rows, const StudentCloudScope &scope,
                                            const QString &studentSlug);
    // A result document as a snapshot input row: its stored row when it has one, else the fixed keys.
    static QVariantMap snapshotRowOf(const FirestoreDocument &document);

protected:
    StudentReportCardSyncRepository() = default;

    // The learner's scope from the session, resolved afresh on every call.
    virtual QCoro::Task<std::optional<StudentCloudScope>> cloudScope(QString studentId);
    // Reads every result document of the scope and saves the snapshot made from them.
    virtual QCoro::Task<> rebuildSnapshot(StudentCloudScope scope, QString studentId, bool rethrowErrors);
    // Writes the summary document, then the local copy (also when the summary was left alone).
    virtual QCoro::Task<> saveSnapshotFromRows(StudentCloudScope scope, QList<QVariantMap> rows, QString studentSlug);
};

// The only fields a stored educational summary may hold.
const QStringList &educationalSummaryFields();

// Merges `data` (and the server's time into each of `serverTimeFields`) into the summary document
// in one transaction, while the signed-in account stays the one of the call. True when written;
// false, with nothing written, when the stored document holds a field outside the allowed set.
// Throws ArgumentError "Unexpected educational summary fields." before any read when `data`
// names such a field, and StateError "Account changed during summary refresh." when the session
// changed before the transaction's read was checked.
QCoro::Task<bool> writeEducationalSummary(const FirebaseFirestore &firestore, QStringList document, QVariantMap data,
                                          QStringList serverTimeFields = {});
