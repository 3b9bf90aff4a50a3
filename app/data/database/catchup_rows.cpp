// Catch-up and do-at-home rows and assessment requests.

#include "data/database/catchup_rows.h"
#include "data/database/database_schema.h"
#include "data/database/local_database.h"
#include "data/database/db_values.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/logging.h"
#include "data/database/database_hooks.h"
#include "data/database/sqlite_worker.h"
#include "core/utils/json_read.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace {
// Keeps catch-up and do-at-home lessons together in `catchup_requests`, and assessment requests in
// `evaluation_requests`. A lesson enters as "assigned"; a new home lesson marks the learner's open
// ones as "overridden", and the status methods later move a row on, usually found by id or as the
// latest home lesson. The list queries treat a row as a home lesson if its flag is set or its
// target is "home". Methods that take an executor run on whatever the caller has open, while the
// others fetch the shared connection themselves.
const QString kCatchups = QStringLiteral("catchup_requests");

// Gives each text its own variant, so appending the result to an argument list binds one value per
// placeholder of an IN list.
QVariantList asArgs(const QStringList &texts)
{
    QVariantList args;
    for (const QString &text : texts)
        args.append(text);
    return args;
}
} // namespace

// The connection on which getInstitutionCatchupAssignments last made sure of the table. A reopened
// database with another connection id makes it check again.
quint64 CatchupRows::s_catchupTableConnection = 0;

QCoro::Task<> CatchupRows::addCatchupRequest(QString franchiseId, QString day, QString slot, QString studentSlug,
                                             QString target, bool doAtHome, bool assignedToParent)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureCatchupTable(db);
    // The override and the insert below both use these columns and the do-at-home ones, so they
    // must exist before the transaction starts.
    co_await DatabaseSchema::ensureColumn(db, kCatchups, QStringLiteral("status"), QStringLiteral("TEXT"));
    co_await DatabaseSchema::ensureColumn(db, kCatchups, QStringLiteral("updated_at"), QStringLiteral("TEXT"));
    co_await DatabaseSchema::ensureDoAtHomeColumns(db);

    const QString now = LocalDatabase::localTimestamp();
    // Either sign is enough, so a row with target "home" is stored with its flag set even if the
    // caller passed false. The target itself is stored as given.
    const bool atHome = doAtHome || target == QLatin1String("home");
    QVariantMap row;
    row.insert(QStringLiteral("franchise_id"), franchiseId);
    row.insert(QStringLiteral("day"), day);
    row.insert(QStringLiteral("slot"), slot);
    row.insert(QStringLiteral("student_slug"), studentSlug);
    row.insert(QStringLiteral("target"), target);
    row.insert(QStringLiteral("status"), QStringLiteral("assigned"));
    row.insert(QStringLiteral("is_do_at_home"), atHome ? 1 : 0);
    row.insert(QStringLiteral("assigned_to_parent"), assignedToParent ? 1 : 0);
    row.insert(QStringLiteral("assigned_at"), now);
    row.insert(QStringLiteral("created_at"), now);
    row.insert(QStringLiteral("updated_at"), now);
    // Empty text, not null, marks a lesson that is not completed yet.
    row.insert(QStringLiteral("completed_at"), QStringLiteral(""));

    // The override and the insert commit together: a failed insert must not leave the learner's
    // open home lesson overridden with nothing in its place.
    const auto writeBoth = [db, row, atHome, franchiseId, studentSlug, now]() {
        return db.transaction([row, atHome, franchiseId, studentSlug, now](SqliteTransaction txn) -> QCoro::Task<> {
            if (atHome) {
                // Must come before the insert: the new row is itself an assigned home lesson and
                // would otherwise be overridden at once. It covers the learner's open home lessons
                // in this franchise on any day and slot; completed ones keep their status.
                co_await txn.execute(
                    QStringLiteral("UPDATE catchup_requests SET status = 'overridden', updated_at = ? "
                                   "WHERE franchise_id = ? AND student_slug = ? "
                                   "AND (is_do_at_home = 1 OR target = ?) AND status IN ('assigned', 'in_progress')"),
                    {now, franchiseId, studentSlug, QStringLiteral("home")});
            }
            co_await txn.insert(kCatchups, row, ConflictAlgorithm::Replace);
        });
    };
    // C++ does not allow co_await inside a catch block, so the handler only sets this flag and the
    // repair happens after it.
    bool missingTable = false;
    try {
        auto first = writeBoth();
        co_await std::move(first);
    } catch (const SqliteException &e) {
        // Only a missing table is worth a second try; every other error goes to the caller. The
        // retry is made once, and its failure is not caught.
        if (!e.isMissingTable(QStringLiteral("catchup_requests")))
            throw;
        missingTable = true;
    }
    if (missingTable) {
        co_await DatabaseSchema::ensureCatchupTable(db);
        auto retry = writeBoth();
        co_await std::move(retry);
    }
}

// Finds the local row by franchise, day, slot, learner and target, since the caller has no local
// id. If nothing matches, nothing is written and no error is raised.
QCoro::Task<> CatchupRows::bindInstitutionCatchup(QString day, QString franchiseId, QString remoteAssignmentId, QString slot,
                                                  QString studentSlug, QString target)
{
    // An empty id would wipe a binding that is already stored.
    if (remoteAssignmentId.isEmpty())
        co_return;
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureColumn(db, kCatchups, QStringLiteral("remote_assignment_id"), QStringLiteral("TEXT"));
    co_await db.update(kCatchups, {{QStringLiteral("remote_assignment_id"), remoteAssignmentId}},
                       QStringLiteral("franchise_id = ? AND day = ? AND slot = ? AND student_slug = ? AND target = ?"),
                       {franchiseId, day, slot, studentSlug, target});
}

// Prepares the table and leaves the write to writeInstitutionCatchupStatus, which can also be used
// inside a transaction that is already open.
QCoro::Task<> CatchupRows::setInstitutionCatchupStatus(QString franchiseId, qint64 id, QString status,
                                                       std::optional<QString> completedAt)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureCatchupTable(db);
    co_await writeInstitutionCatchupStatus(db, franchiseId, id, status, completedAt);
}

// Does not create the table, so a caller that comes here directly must have made sure of it.
QCoro::Task<> CatchupRows::writeInstitutionCatchupStatus(SqliteExecutor db, QString franchiseId, qint64 id, QString status,
                                                         std::optional<QString> completedAt)
{
    const QString now = LocalDatabase::localTimestamp();
    QVariantMap values{{QStringLiteral("status"), status}, {QStringLiteral("updated_at"), now}};
    // Only "completed" touches the completion time: the given one if it is not empty, otherwise
    // now. Any other status leaves the stored value as it is.
    if (status == QLatin1String("completed"))
        values.insert(QStringLiteral("completed_at"), completedAt && !completedAt->isEmpty() ? *completedAt : now);
    // The franchise is part of the condition, so an id that belongs to another franchise changes
    // nothing.
    co_await db.update(kCatchups, values, QStringLiteral("id = ? AND franchise_id = ?"), {id, franchiseId});
}

QCoro::Task<QList<QVariantMap>> CatchupRows::getInstitutionCatchupAssignments(QString franchiseId)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    // The table check is made once per connection rather than on each read. The id is remembered
    // only after the check succeeded, so a failed one is repeated on the next call.
    if (db.connectionId() != s_catchupTableConnection) {
        co_await DatabaseSchema::ensureCatchupTable(db);
        s_catchupTableConnection = db.connectionId();
    }
    co_return co_await db.rawQuery(
        QStringLiteral("SELECT * FROM catchup_requests WHERE franchise_id = ? ORDER BY day ASC, slot ASC, id ASC"),
        {franchiseId});
}

QCoro::Task<QList<QVariantMap>> CatchupRows::getCatchupsForDay(QString franchiseId, QString day, QStringList statuses)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    QString sql = QStringLiteral("SELECT * FROM catchup_requests WHERE franchise_id = ? AND day = ?");
    QVariantList args{franchiseId, day};
    // An empty list means no filter, so rows of every status are returned. Otherwise one
    // placeholder per status is added, and the statuses are bound after franchise and day to match
    // the order of the question marks.
    if (!statuses.isEmpty()) {
        sql += QStringLiteral(" AND status IN (") + sqlPlaceholders(statuses.size()) + QLatin1Char(')');
        args.append(asArgs(statuses));
    }
    // Within a slot the newest request comes first.
    sql += QStringLiteral(" ORDER BY slot ASC, created_at DESC");
    co_return co_await db.rawQuery(sql, args);
}

// Returns completed home lessons only, latest assignment first; open and overridden ones are left
// out.
QCoro::Task<QList<QVariantMap>> CatchupRows::getDoAtHomeAssignmentsForFranchise(QString franchiseId)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureDoAtHomeColumns(db);
    co_return co_await db.rawQuery(
        QStringLiteral("SELECT * FROM catchup_requests WHERE franchise_id = ? AND (is_do_at_home = 1 OR target = ?) "
                       "AND status = 'completed' ORDER BY datetime(assigned_at) DESC, datetime(created_at) DESC"),
        {franchiseId, QStringLiteral("home")});
}

// The inner join ties lessons to a parent through the learner, so a lesson whose learner id has no
// row in `students` does not appear.
QCoro::Task<QList<QVariantMap>> CatchupRows::getDoAtHomeAssignmentsForParent(qint64 parentId, QStringList statuses,
                                                                             bool includeCompleted)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureDoAtHomeColumns(db);
    QString sql = QStringLiteral("SELECT c.* FROM catchup_requests c JOIN students s ON s.slug = c.student_slug "
                                 "WHERE s.parent_id = ? AND (c.is_do_at_home = 1 OR c.target = 'home')");
    QVariantList args{parentId};
    // An explicit status list takes precedence over `includeCompleted`: asking for "completed"
    // returns completed lessons even when the flag is false.
    if (!statuses.isEmpty()) {
        sql += QStringLiteral(" AND c.status IN (") + sqlPlaceholders(statuses.size()) + QLatin1Char(')');
        args.append(asArgs(statuses));
    } else if (!includeCompleted) {
        // Overridden lessons still pass this filter. A row with a null status does not, since
        // SQL's comparison with null is never true.
        sql += QStringLiteral(" AND c.status <> 'completed'");
    }
    sql += QStringLiteral(" ORDER BY datetime(c.assigned_at) DESC, datetime(c.created_at) DESC");
    co_return co_await db.rawQuery(sql, args);
}

// An empty franchise id searches across all franchises. The search goes by target, so a row marked
// only by its flag is not considered. It takes an executor so that setDoAtHomeStatus can run it
// inside its transaction.
QCoro::Task<std::optional<QVariantMap>> CatchupRows::latestDoAtHomeForStudent(SqliteExecutor db, QString studentSlug,
                                                                              QString franchiseId)
{
    QString sql = QStringLiteral("SELECT * FROM catchup_requests WHERE student_slug = ? AND target = 'home'");
    QVariantList args{studentSlug};
    if (!franchiseId.isEmpty()) {
        sql += QStringLiteral(" AND franchise_id = ?");
        args.append(franchiseId);
    }
    // Times may be equal or unreadable, so the highest id decides last and the choice stays the
    // same from call to call.
    sql += QStringLiteral(" ORDER BY datetime(assigned_at) DESC, datetime(created_at) DESC, id DESC LIMIT 1");
    const QList<QVariantMap> rows = co_await db.rawQuery(sql, args);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

// Takes no status: it always marks the learner's latest home lesson as completed.
QCoro::Task<> CatchupRows::setDoAtHomeStatus(QString franchiseId, QString studentSlug)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await DatabaseSchema::ensureDoAtHomeColumns(db);
    const QString now = LocalDatabase::localTimestamp();
    // The lookup and the update in one transaction, so the row completed is the latest one.
    auto complete = db.transaction([franchiseId, studentSlug, now](SqliteTransaction txn) -> QCoro::Task<> {
        const std::optional<QVariantMap> latest = co_await latestDoAtHomeForStudent(txn, studentSlug, franchiseId);
        // Without a home lesson the transaction ends with nothing written, and the caller is not
        // told.
        if (!latest)
            co_return;
        // Also sets the flag, because the lookup goes by target and may have found a row without
        // it.
        co_await txn.update(kCatchups,
                            {{QStringLiteral("updated_at"), now},
                             {QStringLiteral("is_do_at_home"), 1},
                             {QStringLiteral("status"), QStringLiteral("completed")},
                             {QStringLiteral("completed_at"), now}},
                            QStringLiteral("id = ?"), {latest->value(QStringLiteral("id"))});
    });
    co_await std::move(complete);
}

// Stores a new request with status "requested" and returns the result of the insert. The preferred
// time is kept as the text given, with no check of its format.
QCoro::Task<qint64> CatchupRows::insertEvaluationRequest(QString franchiseId, QString notes, qint64 parentId,
                                                         QString preferredDatetime)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    QVariantMap row;
    row.insert(QStringLiteral("parent_id"), parentId);
    row.insert(QStringLiteral("franchise_id"), franchiseId);
    row.insert(QStringLiteral("preferred_datetime"), preferredDatetime);
    row.insert(QStringLiteral("status"), QStringLiteral("requested"));
    row.insert(QStringLiteral("notes"), notes);
    row.insert(QStringLiteral("created_at"), LocalDatabase::localTimestamp());
    co_return co_await db.insert(QStringLiteral("evaluation_requests"), row, ConflictAlgorithm::Replace);
}
