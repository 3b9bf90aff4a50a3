// Catch-up and do-at-home rows, assessment requests, learners' file choices and the outbox rows
// DBHelper writes itself.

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
const QString kCatchups = QStringLiteral("catchup_requests");
const QString kSelectedFiles = QStringLiteral("selected_files");

QVariantList asArgs(const QStringList &texts)
{
    QVariantList args;
    for (const QString &text : texts)
        args.append(text);
    return args;
}
} // namespace

QCoro::Task<> DBHelper::addCatchupRequest(QString franchiseId, QString day, QString slot, QString studentSlug,
                                          QString target, bool doAtHome, bool assignedToParent)
{
    SqliteDatabase db = co_await database();
    co_await ensureCatchupTable(db);
    co_await ensureColumn(db, kCatchups, QStringLiteral("status"), QStringLiteral("TEXT"));
    co_await ensureColumn(db, kCatchups, QStringLiteral("updated_at"), QStringLiteral("TEXT"));
    co_await ensureDoAtHomeColumns(db);

    const QString now = localTimestamp();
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
    row.insert(QStringLiteral("completed_at"), QStringLiteral(""));

    // The override and the insert commit together: a failed insert must not leave the learner's
    // open home lesson overridden with nothing in its place.
    const auto writeBoth = [db, row, atHome, franchiseId, studentSlug, now]() {
        return db.transaction([row, atHome, franchiseId, studentSlug, now](SqliteTransaction txn) -> QCoro::Task<> {
            if (atHome) {
                co_await txn.execute(
                    QStringLiteral("UPDATE catchup_requests SET status = 'overridden', updated_at = ? "
                                   "WHERE franchise_id = ? AND student_slug = ? "
                                   "AND (is_do_at_home = 1 OR target = ?) AND status IN ('assigned', 'in_progress')"),
                    {now, franchiseId, studentSlug, QStringLiteral("home")});
            }
            co_await txn.insert(kCatchups, row, ConflictAlgorithm::Replace);
        });
    };
    bool missingTable = false;
    try {
        auto first = writeBoth();
        co_await std::move(first);
    } catch (const SqliteException &e) {
        if (!e.isMissingTable(QStringLiteral("catchup_requests")))
            throw;
        missingTable = true;
    }
    if (missingTable) {
        co_await ensureCatchupTable(db);
        auto retry = writeBoth();
        co_await std::move(retry);
    }
}

QCoro::Task<> DBHelper::bindInstitutionCatchup(QString day, QString franchiseId, QString remoteAssignmentId, QString slot,
                                               QString studentSlug, QString target)
{
    if (remoteAssignmentId.isEmpty())
        co_return;
    SqliteDatabase db = co_await database();
    co_await ensureColumn(db, kCatchups, QStringLiteral("remote_assignment_id"), QStringLiteral("TEXT"));
    co_await db.update(kCatchups, {{QStringLiteral("remote_assignment_id"), remoteAssignmentId}},
                       QStringLiteral("franchise_id = ? AND day = ? AND slot = ? AND student_slug = ? AND target = ?"),
                       {franchiseId, day, slot, studentSlug, target});
}

QCoro::Task<> DBHelper::setInstitutionCatchupStatus(QString franchiseId, qint64 id, QString status,
                                                    std::optional<QString> completedAt)
{
    SqliteDatabase db = co_await database();
    co_await ensureCatchupTable(db);
    co_await writeInstitutionCatchupStatus(db, franchiseId, id, status, completedAt);
}

QCoro::Task<> DBHelper::writeInstitutionCatchupStatus(SqliteExecutor db, QString franchiseId, qint64 id, QString status,
                                                      std::optional<QString> completedAt)
{
    const QString now = localTimestamp();
    QVariantMap values{{QStringLiteral("status"), status}, {QStringLiteral("updated_at"), now}};
    if (status == QLatin1String("completed"))
        values.insert(QStringLiteral("completed_at"), completedAt && !completedAt->isEmpty() ? *completedAt : now);
    co_await db.update(kCatchups, values, QStringLiteral("id = ? AND franchise_id = ?"), {id, franchiseId});
}

QCoro::Task<QList<QVariantMap>> DBHelper::getInstitutionCatchupAssignments(QString franchiseId)
{
    SqliteDatabase db = co_await database();
    if (db.connectionId() != m_catchupTableConnection) {
        co_await ensureCatchupTable(db);
        m_catchupTableConnection = db.connectionId();
    }
    co_return co_await db.rawQuery(
        QStringLiteral("SELECT * FROM catchup_requests WHERE franchise_id = ? ORDER BY day ASC, slot ASC, id ASC"),
        {franchiseId});
}

QCoro::Task<QList<QVariantMap>> DBHelper::getCatchupsForDay(QString franchiseId, QString day, QStringList statuses)
{
    SqliteDatabase db = co_await database();
    QString sql = QStringLiteral("SELECT * FROM catchup_requests WHERE franchise_id = ? AND day = ?");
    QVariantList args{franchiseId, day};
    if (!statuses.isEmpty()) {
        sql += QStringLiteral(" AND status IN (") + sqlPlaceholders(statuses.size()) + QLatin1Char(')');
        args.append(asArgs(statuses));
    }
    sql += QStringLiteral(" ORDER BY slot ASC, created_at DESC");
    co_return co_await db.rawQuery(sql, args);
}

QCoro::Task<QList<QVariantMap>> DBHelper::getDoAtHomeAssignmentsForFranchise(QString franchiseId)
{
    SqliteDatabase db = co_await database();
    co_await ensureDoAtHomeColumns(db);
    co_return co_await db.rawQuery(
        QStringLiteral("SELECT * FROM catchup_requests WHERE franchise_id = ? AND (is_do_at_home = 1 OR target = ?) "
                       "AND status = 'completed' ORDER BY datetime(assigned_at) DESC, datetime(created_at) DESC"),
        {franchiseId, QStringLiteral("home")});
}

QCoro::Task<QList<QVariantMap>> DBHelper::getDoAtHomeAssignmentsForParent(qint64 parentId, QStringList statuses,
                                                                          bool includeCompleted)
{
    SqliteDatabase db = co_await database();
    co_await ensureDoAtHomeColumns(db);
    QString sql = QStringLiteral("SELECT c.* FROM catchup_requests c JOIN students s ON s.slug = c.student_slug "
                                 "WHERE s.parent_id = ? AND (c.is_do_at_home = 1 OR c.target = 'home')");
    QVariantList args{parentId};
    if (!statuses.isEmpty()) {
        sql += QStringLiteral(" AND c.status IN (") + sqlPlaceholders(statuses.size()) + QLatin1Char(')');
        args.append(asArgs(statuses));
    } else if (!includeCompleted) {
        sql += QStringLiteral(" AND c.status <> 'completed'");
    }
    sql += QStringLiteral(" ORDER BY datetime(c.assigned_at) DESC, datetime(c.created_at) DESC");
    co_return co_await db.rawQuery(sql, args);
}

QCoro::Task<std::optional<QVariantMap>> DBHelper::latestDoAtHomeForStudent(SqliteExecutor db, QString studentSlug,
                                                                           QString franchiseId)
{
    QString sql = QStringLiteral("SELECT * FROM catchup_requests WHERE student_slug = ? AND target = 'home'");
    QVariantList args{studentSlug};
    if (!franchiseId.isEmpty()) {
        sql += QStringLiteral(" AND franchise_id = ?");
        args.append(franchiseId);
    }
    sql += QStringLiteral(" ORDER BY datetime(assigned_at) DESC, datetime(created_at) DESC, id DESC LIMIT 1");
    const QList<QVariantMap> rows = co_await db.rawQuery(sql, args);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

QCoro::Task<> DBHelper::setDoAtHomeStatus(QString franchiseId, QString studentSlug)
{
    SqliteDatabase db = co_await database();
    co_await ensureDoAtHomeColumns(db);
    const QString now = localTimestamp();
    // The lookup and the update in one transaction, so the row completed is the latest one.
    auto complete = db.transaction([franchiseId, studentSlug, now](SqliteTransaction txn) -> QCoro::Task<> {
        const std::optional<QVariantMap> latest = co_await latestDoAtHomeForStudent(txn, studentSlug, franchiseId);
        if (!latest)
            co_return;
        co_await txn.update(kCatchups,
                            {{QStringLiteral("updated_at"), now},
                             {QStringLiteral("is_do_at_home"), 1},
                             {QStringLiteral("status"), QStringLiteral("completed")},
                             {QStringLiteral("completed_at"), now}},
                            QStringLiteral("id = ?"), {latest->value(QStringLiteral("id"))});
    });
    co_await std::move(complete);
}

QCoro::Task<qint64> DBHelper::insertEvaluationRequest(QString franchiseId, QString notes, qint64 parentId,
                                                      QString preferredDatetime)
{
    SqliteDatabase db = co_await database();
    QVariantMap row;
    row.insert(QStringLiteral("parent_id"), parentId);
    row.insert(QStringLiteral("franchise_id"), franchiseId);
    row.insert(QStringLiteral("preferred_datetime"), preferredDatetime);
    row.insert(QStringLiteral("status"), QStringLiteral("requested"));
    row.insert(QStringLiteral("notes"), notes);
    row.insert(QStringLiteral("created_at"), localTimestamp());
    co_return co_await db.insert(QStringLiteral("evaluation_requests"), row, ConflictAlgorithm::Replace);
}

QCoro::Task<> DBHelper::upsertSelectedFile(QString feature, QString fileName, QString language, QString studentSlug,
                                           std::optional<int> speedMs)
{
    const bool hangman = feature == QLatin1String("hangman_settings");
    SqliteDatabase db = co_await database();
    co_await ensureSelectedFilesTable(db);
    if (hangman) {
        co_await ensureGameProgressTable(db);
        co_await DatabaseHooks::instance().ensureRewardAccountTables(db);
    }
    const std::optional<QString> scope = co_await DatabaseHooks::instance().currentSyncScope();
    const QString now = localTimestamp();
    QVariantMap row;
    row.insert(QStringLiteral("student_slug"), studentSlug);
    row.insert(QStringLiteral("feature"), feature);
    row.insert(QStringLiteral("file_name"), fileName);
    row.insert(QStringLiteral("speed_ms"), speedMs ? QVariant(*speedMs) : QVariant());
    row.insert(QStringLiteral("language"), dbvalues::storedText(language));
    row.insert(QStringLiteral("updated_at"), now);

    QVariantMap payload;
    payload.insert(QStringLiteral("studentSlug"), studentSlug);
    payload.insert(QStringLiteral("feature"), feature);
    payload.insert(QStringLiteral("fileName"), fileName);
    if (!language.isEmpty())
        payload.insert(QStringLiteral("language"), language);
    if (speedMs)
        payload.insert(QStringLiteral("speedMs"), *speedMs);
    payload.insert(QStringLiteral("updatedAt"), now);

    const QVariantMap hangmanSettings{{QStringLiteral("file_name"), fileName}, {QStringLiteral("language"), language}};
    // The choice, the game's copy of it and the outbox row commit together or not at all.
    auto writes = db.transaction([row, payload, hangman, hangmanSettings, studentSlug, feature,
                                  scope](SqliteTransaction txn) -> QCoro::Task<> {
        co_await txn.insert(kSelectedFiles, row, ConflictAlgorithm::Replace);
        if (hangman) {
            GameProgressChange change = [hangmanSettings](const QVariantMap &current) {
                QVariantMap next = current;
                next.insert(QStringLiteral("settings"), hangmanSettings);
                return next;
            };
            co_await writeGameProgressChange(txn, studentSlug, QStringLiteral("hangman"), std::move(change));
        }
        co_await queueSync(txn, studentSlug + QLatin1Char(':') + feature, QStringLiteral("selected_file"),
                           QStringLiteral("SAVE_SELECTED_FILE"), payload, scope);
    });
    co_await std::move(writes);
    if (hangman)
        DatabaseHooks::instance().progressChanged(studentSlug);
}

QCoro::Task<std::optional<QVariantMap>> DBHelper::getSelectedFile(QString feature, QString studentSlug)
{
    SqliteDatabase db = co_await database();
    co_await ensureSelectedFilesTable(db);
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT * FROM selected_files WHERE student_slug = ? AND feature = ? LIMIT 1"), {studentSlug, feature});
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

QCoro::Task<QString> DBHelper::queueSync(SqliteExecutor db, QString entityId, QString entityType, QString op, QVariantMap payload,
                                  std::optional<QString> scope)
{
    QJsonObject body = QJsonObject::fromVariantMap(payload);
    body.insert(QStringLiteral("_syncScope"), scope ? QJsonValue(*scope) : QJsonValue(QJsonValue::Null));
    const qint64 now = Clock::nowMs();
    QVariantMap row;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    row.insert(QStringLiteral("id"), id);
    row.insert(QStringLiteral("entity_type"), entityType);
    row.insert(QStringLiteral("entity_id"), entityId);
    row.insert(QStringLiteral("op"), op);
    row.insert(QStringLiteral("payload_json"), QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));
    row.insert(QStringLiteral("status"), QStringLiteral("pending"));
    row.insert(QStringLiteral("created_at"), now);
    row.insert(QStringLiteral("updated_at"), now);
    row.insert(QStringLiteral("attempts"), 0);
    row.insert(QStringLiteral("last_error"), QStringLiteral(""));
    try {
        co_await db.insert(QStringLiteral("sync_queue"), row);
    } catch (...) {
        qCWarning(lcDatabase).noquote() << QStringLiteral("[sync] queue insert failed: ") + describeError(std::current_exception());
        throw;
    }
    co_return id;
}
