#pragma once

#include "data/database/db_write_lock.h"
#include "data/database/sqlite_database.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The learner rows (from a backend's lists or made on this device), the parents and the centres.
class LearnerRows
{
public:
    // A backend's learner payload as the row's identity columns: slug (from `student_slug`,
    // `slug`, `student_number` or `studentNumber`), `studentNumber`, `name`, `school_grade`,
    // `learning_language`, `avatar`, `birth_date`, `unenrolled_at`, `current_school`,
    // `franchise_id` (text, "-1" for none), `status`, `parent_id` (integer or null),
    // `guardian_slug`, `parent_slug` and `online_access` (0/1). Empty when it names no learner.
    static QVariantMap mapApiStudentToLocal(const QVariantMap &payload);

    // Inserts or refreshes the learner a backend sent, under the write lock, and lays its online
    // lesson settings over the row. Settings this device changed and has not sent yet win: the
    // stored snapshot goes over the payload, and while a settings sync is pending only empty
    // columns are filled. False (nothing written) when the payload names no learner; database
    // errors reach the caller.
    static QCoro::Task<bool> upsertStudentFromApi(QVariantMap payload, QString centreId = {}, DbWriteScope scope = {});
    // What a batch of backend learners did to the stored rows: how many named a learner, and the
    // slugs of the rows inserted or changed, in list order.
    struct StoredLearnerRows
    {
        int stored = 0;
        QStringList changed;
        // The same list was stored last into rows that have not changed since: nothing compared.
        bool unchanged = false;
    };
    // The learners of one list as upsertStudentFromApi stores each in turn, in one write
    // transaction: the rows they can touch read once, compared, and only new and changed rows
    // written. Database errors reach the caller and leave every row as it was, but for a refused
    // settings write of a new learner, which leaves the new rows in place as upsertStudentFromApi does.
    static QCoro::Task<StoredLearnerRows> upsertStudentsFromApi(QList<QVariantMap> payloads, QString centreId = {},
                                                                DbWriteScope scope = {});
    // A backend's learner list, stored as upsertStudentsFromApi stores it. A list equal to the one
    // stored last, into learner rows that have not changed since over any connection (see
    // learnerChangeCount), would write nothing: it is not compared again and answers `unchanged`.
    static QCoro::Task<StoredLearnerRows> storeStudentList(QList<QJsonObject> payloads, QString centreId = {});
    // A number that moves with every change to the learners' rows, their settings or their outbox
    // rows, made over any connection to the file (triggers keep it); -1 when the file has none.
    static QCoro::Task<qint64> learnerChangeCount();
    static QCoro::Task<qint64> changeCountIn(SqliteExecutor db);
    // The same for the saved programmes (student_settings) alone.
    static QCoro::Task<qint64> settingsChangeCountIn(SqliteExecutor db);
    // Tests: the next storeStudentList compares its rows again.
    static void forgetStoredListForTesting();

    // A learner made on this device: slug "student_<epoch ms>" and the slug as student number when
    // missing, no centre or parent (-1), times now. A row with the same slug or number is updated
    // instead. The settings snapshot and its outbox row commit with the row; the roster sync starts
    // without waiting. The row id.
    static QCoro::Task<qint64> createStudent(QVariantMap fields);
    // At most one row; logs a failed read and answers empty.
    static QCoro::Task<QList<QVariantMap>> getStudentBySlug(QString slug);
    // By slug or student number: the row with its lesson defaults filled, plus `stats`.
    static QCoro::Task<std::optional<QVariantMap>> getStudentByNumber(QString key);
    // Rows whose slug or student number is one of `keys`, in no particular order. The same keys
    // read again while the learners' change count stays are answered from the last read.
    static QCoro::Task<QList<QVariantMap>> getStudentsBySlugs(QStringList keys);
    static QCoro::Task<QList<QVariantMap>> getStudentsForFranchise(QString franchiseId);
    static QCoro::Task<QList<QVariantMap>> getStudentsByParent(qint64 parentId);
    // Results, progress and settings stay; the cloud roster marks the learner inactive.
    static QCoro::Task<> deleteStudentBySlug(QString slug);

    // A lead parent without a centre unless `fields` say otherwise. A "password" key is dropped:
    // no password is ever stored. The new row id.
    static QCoro::Task<qint64> insertParent(QVariantMap fields);
    static QCoro::Task<std::optional<QVariantMap>> getParentById(qint64 id);
    // The parent and all their learners move to the centre; the learners become "pending".
    static QCoro::Task<> linkParentToFranchise(qint64 parentId, QString franchiseId);

    static QCoro::Task<QList<QVariantMap>> getAllFranchises();
    // By slug, text id or numeric id; logs a failed read and answers none.
    static QCoro::Task<std::optional<QVariantMap>> getFranchiseById(QString key);
    static QCoro::Task<std::optional<QVariantMap>> getFranchiseForStudent(QString slug);

    // Logs the learner's centre, status, access flag and last update.
    static QCoro::Task<> debugDumpStudent(QString key);

private:
    // These run on the database worker.
    static QCoro::Task<StoredLearnerRows> storeOnWorker(QList<QVariantMap> payloads, QList<QJsonObject> list, QString centreId);
    static QCoro::Task<> keepStored(QCoro::Task<StoredLearnerRows> storing, std::shared_ptr<std::optional<StoredLearnerRows>> into);
    static QCoro::Task<> storeListUnlocked(SqliteDatabase db, QList<QJsonObject> list, QString centreId, QString now,
                                           std::shared_ptr<std::optional<StoredLearnerRows>> into);
    static QCoro::Task<> readStudentsBySlugs(SqliteDatabase db, QStringList keys, std::shared_ptr<QList<QVariantMap>> into);
    // `countAfter`, when given, takes the change count as the transaction leaves it.
    static QCoro::Task<StoredLearnerRows> upsertStudentsFromApiUnlocked(SqliteDatabase db, QList<QVariantMap> payloads,
                                                                        QString centreId, QString now,
                                                                        std::shared_ptr<qint64> countAfter);
    // ISO-8601 date or date-time written back in full; none for blank text; unparsable text as is.
    static std::optional<QString> normalizeDate(const QString &text);
};
