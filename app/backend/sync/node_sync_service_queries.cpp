/*
 * Answers questions about queued and sent work from the sync_queue rows, without changing them.
 * Rows are narrowed by operation and status in SQL and then by the scope stamp inside the payload.
 * Where the status matters, statusOf is asked instead of the column, because a row can be sent
 * before its 'done' mark is stored. The lesson and settings queries resolve the scope again after
 * reading and give the empty or false answer if it changed while they waited.
 */
#include "backend/sync/node_sync_service.h"

#include "backend/sync/outbox_row_fields.h"

#include "backend/sync/outbox_payload.h"

#include "backend/session/sync_scope.h"
#include "data/database/sqlite_database.h"
#include "core/utils/json_read.h"

#include <QDate>
#include <QSet>

namespace {
// True for a Monday and any later Monday, false for the same day, another weekday or text that is
// not an ISO date.
bool isEarlierSameWeekday(const QString &rowDay, const QString &day)
{
    const QDate earlier = QDate::fromString(rowDay, Qt::ISODate);
    const QDate later = QDate::fromString(day, Qt::ISODate);
    return earlier.isValid() && later.isValid() && earlier < later && earlier.dayOfWeek() == later.dayOfWeek();
}
} // namespace

// ---- Queries ----

QCoro::Task<std::optional<QString>> NodeSyncService::homeLessonSubmission(QString assignmentId)
{
    const std::optional<QString> scope = co_await resolveCurrentSyncScope();
    if (!scope || assignmentId.isEmpty())
        co_return std::nullopt;
    SqliteDatabase db = co_await database();
    // The id is selected for statusOf, which finds unstored marks by it. Refused and superseded
    // rows are left out, so a lesson with only those gives no answer.
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT id, status, payload_json FROM sync_queue "
                       "WHERE op = ? AND entity_id = ? AND status IN ('pending', 'failed', 'done')"),
        {kCatchupComplete, assignmentId});
    std::optional<QString> found;
    for (const QVariantMap &row : rows) {
        const std::optional<QJsonObject> payload = outbox_payload::payloadOf(row.value(QStringLiteral("payload_json")));
        if (!payload || !outbox_payload::stampedWith(*payload, scope))
            continue;
        // One sent row settles the answer, so the search stops. A pending row is only noted, since
        // a sent one may follow: pending then done gives "submitted".
        if (statusOf(row) == QLatin1String("done")) {
            found = QStringLiteral("submitted");
            break;
        }
        found = QStringLiteral("pending");
    }
    // The rows were matched against the scope read at the start; after an identity change the
    // answer would describe the wrong account.
    if (co_await resolveCurrentSyncScope() != scope)
        co_return std::nullopt;
    co_return found;
}

// The same answer as homeLessonSubmission for many lessons in one query. An assignment without a
// matching row is absent from the result.
QCoro::Task<QHash<QString, QString>> NodeSyncService::homeLessonSubmissions(QSet<QString> assignmentIds)
{
    QHash<QString, QString> answers;
    const std::optional<QString> scope = co_await resolveCurrentSyncScope();
    // An empty set returns here and so never builds an empty IN list.
    if (!scope || assignmentIds.isEmpty())
        co_return answers;
    SqliteDatabase db = co_await database();
    // Only the asked assignments' rows leave the database: sent rows are kept for good.
    QVariantList args{kCatchupComplete};
    // The operation comes first and the ids after it, in the order of the question marks in the
    // SQL.
    for (const QString &id : std::as_const(assignmentIds))
        args.append(id);
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT id, entity_id, status, payload_json FROM sync_queue "
                       "WHERE op = ? AND status IN ('pending', 'failed', 'done') AND entity_id IN (%1)")
            .arg(sqlPlaceholders(assignmentIds.size())),
        args);
    for (const QVariantMap &row : rows) {
        const QString id = column(row, "entity_id");
        if (!assignmentIds.contains(id))
            continue;
        const std::optional<QJsonObject> payload = outbox_payload::payloadOf(row.value(QStringLiteral("payload_json")));
        if (!payload || !outbox_payload::stampedWith(*payload, scope))
            continue;
        // Sent wins whatever the row order: it overwrites "pending", while a pending row never
        // replaces an answer already there.
        if (statusOf(row) == QLatin1String("done"))
            answers.insert(id, QStringLiteral("submitted"));
        else if (!answers.contains(id))
            answers.insert(id, QStringLiteral("pending"));
    }
    if (co_await resolveCurrentSyncScope() != scope)
        co_return QHash<QString, QString>();
    co_return answers;
}

QCoro::Task<bool> NodeSyncService::hasPendingSchedule(QString day, QString franchiseId)
{
    // A missing scope does not end this query, since rows without a stamp can still match below.
    const std::optional<QString> scope = co_await resolveCurrentSyncScope();
    SqliteDatabase db = co_await database();
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT id, status, payload_json FROM sync_queue WHERE op = ? AND status IN ('pending', 'failed')"),
        {kScheduleSyncDay});
    for (const QVariantMap &row : rows) {
        const std::optional<QJsonObject> payload = outbox_payload::payloadOf(row.value(QStringLiteral("payload_json")));
        // The SQL sees only stored statuses, so a row sent but not yet marked has to be dropped
        // here.
        if (!payload || statusOf(row) == QLatin1String("done"))
            continue;
        // A row without a stamp counts for whoever is signed in; a stamped one must match the
        // scope.
        if (!outbox_payload::stampOf(*payload).isNull() && !outbox_payload::stampedWith(*payload, scope))
            continue;
        if (textOf(payload->value(QStringLiteral("franchiseId"))) != franchiseId)
            continue;
        const QString rowDay = textOf(payload->value(QStringLiteral("day")));
        // A waiting change for an earlier date on the same weekday counts as pending for this day
        // too.
        if (rowDay == day || isEarlierSameWeekday(rowDay, day))
            co_return true;
    }
    co_return false;
}

// Tells whether exactly these settings, with this revision time, were already queued or sent for
// the student. For example, a payload with revision 500 matches settings that equal it once the
// stamp and the revision key are taken out, if revisionMs is 500.
QCoro::Task<bool> NodeSyncService::hasScopedSettingsRevision(std::optional<QString> scope, QJsonObject settings,
                                                             QString studentSlug, qint64 revisionMs)
{
    if (studentSlug.isEmpty() || revisionMs <= 0 || co_await resolveCurrentSyncScope() != scope)
        co_return false;
    SqliteDatabase db = co_await database();
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT payload_json FROM sync_queue "
                       "WHERE op = ? AND entity_id = ? AND status IN ('pending', 'failed', 'done')"),
        {kSaveStudentSettings, studentSlug});
    for (const QVariantMap &row : rows) {
        std::optional<QJsonObject> payload = outbox_payload::payloadOf(row.value(QStringLiteral("payload_json")));
        // Compared with stampFor instead of stampedWith, so that the caller's scope may also be
        // empty.
        if (!payload || outbox_payload::stampOf(*payload) != stampFor(scope))
            continue;
        const QJsonValue revision = payload->value(kSettingsUpdatedAtKey);
        // JSON numbers are doubles, which hold millisecond times exactly. A revision stored as
        // text does not match.
        if (!revision.isDouble() || revision.toDouble() != static_cast<double>(revisionMs))
            continue;
        // Both keys belong to the queue entry and are not in the caller's settings, so they must
        // go before the objects are compared.
        payload->remove(outbox_payload::kSyncScopeKey);
        payload->remove(kSettingsUpdatedAtKey);
        if (*payload == settings)
            co_return co_await resolveCurrentSyncScope() == scope;
    }
    co_return false;
}
