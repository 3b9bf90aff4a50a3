/*
 * Sends a single outbox row to the server and writes the result back to that row. A send enters
 * through sendQueuedRow, takes its turn on m_sendChain (after the running drain, if there is one),
 * and sendQueued then reads the row afresh and checks that it may go out. execute wraps the server
 * call with the activity count and reachability, and executeOperation picks the call for the row's
 * op. A row goes out only while the current sync scope equals the one stamped in its payload.
 * Failures travel up as exceptions to sendQueued, which turns them into a row status.
 */
#include "backend/sync/node_sync_service.h"

#include "backend/sync/outbox_row_fields.h"

#include "backend/sync/outbox_payload.h"

#include "backend/api/node_backend_api.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "core/logging.h"
#include "backend/session/sync_scope.h"
#include "core/utils/json_read.h"

namespace {
// These names are compared with the op column of stored rows. Renaming one would leave rows that
// are already queued without a branch in executeOperation, where they end in the unsupported-op
// error.
const QString kRosterMove = QStringLiteral("ROSTER_MOVE");
const QString kRosterRemove = QStringLiteral("ROSTER_REMOVE");
const QString kRosterCatchup = QStringLiteral("ROSTER_CATCHUP");
const QString kCatchupCompleteLocal = QStringLiteral("CATCHUP_COMPLETE_LOCAL");
const QString kCatchupRemoveLocal = QStringLiteral("CATCHUP_REMOVE_LOCAL");
const QString kNotificationSend = QStringLiteral("NOTIFICATION_SEND");

const QString kNoMatchingAssignment = QStringLiteral("Waiting for the matching class catch-up assignment to sync.");
} // namespace

// ---- Sending ----

QCoro::Task<bool> NodeSyncService::sendQueuedRow(QString id, std::optional<QString> scope)
{
    // Without a drain the place in the chain is taken right here, so sends leave in the order of
    // these calls.
    QCoro::Task<bool> send = m_drain ? sendAfterDrain(*m_drain, id, scope)
                                     : m_sendChain.run([this, id, scope] { return sendQueued(id, scope, false); });
    co_return co_await std::move(send);
}

// The place in the send chain is taken after the drain has ended, not at the call. The flag passed
// on as true makes sendQueued look for an older file choice, which the direct path does not do.
QCoro::Task<bool> NodeSyncService::sendAfterDrain(SharedResult<> drain, QString id, std::optional<QString> scope)
{
    try {
        co_await drain;
    } catch (...) {
        // The drain's callers hear of its failure; this send goes ahead.
    }
    // Having waited for the drain to send the learner's older file choice first, a settings row
    // does not overtake that choice when the drain could not send it.
    QCoro::Task<bool> send = m_sendChain.run([this, id, scope] { return sendQueued(id, scope, true); });
    co_return co_await std::move(send);
}

// Lets a send run with nobody waiting for its error: an exception is logged at debug level and
// goes no further. The result is false whether or not the row went out, so it tells nothing about
// the outcome.
QCoro::Task<bool> NodeSyncService::sendInBackground(QCoro::Task<bool> send)
{
    try {
        co_await std::move(send);
    } catch (...) {
        qCDebug(lcSync).noquote() << QStringLiteral("[cloud-sync] background send failed: ")
                                         + describeError(std::current_exception());
    }
    co_return false;
}

// Returns true when the row is done, either now or by an earlier send. The checks before execute
// leave the row as it is, except for held XP, so a row turned away there keeps its attempt count
// and can be tried again later.
QCoro::Task<bool> NodeSyncService::sendQueued(QString id, std::optional<QString> scope, bool keepFileChoiceOrder)
{
    // The scope may have changed while this send waited for its turn, so it is compared now and
    // not at the time of queuing.
    if (!scope || co_await resolveCurrentSyncScope() != scope)
        co_return false;
    const std::optional<QVariantMap> row = co_await readRow(id, false);
    if (!row)
        co_return false;
    // The stamp inside the stored row is checked as well as the caller's scope. An unreadable
    // payload has no stamp to compare, so it is not sent.
    std::optional<QJsonObject> payload = outbox_payload::payloadOf(row->value(QStringLiteral("payload_json")));
    if (!payload || !outbox_payload::stampedWith(*payload, scope))
        co_return false;
    // The stamp is local bookkeeping and must not reach the server with the payload, which
    // LESSON_COMPLETED passes on whole.
    payload->remove(outbox_payload::kSyncScopeKey);
    const QString status = statusOf(*row);
    // An earlier turn in the chain may have sent this row already; reporting success here avoids
    // sending it twice.
    if (status == QLatin1String("done"))
        co_return true;
    // Superseded rows stop here, as does any other status besides these two.
    if (status != QLatin1String("pending") && status != QLatin1String("failed"))
        co_return false;
    // The wait applies to an explicit send too: a row with next_attempt_at 5000 is turned away at
    // 4999 and goes out at 5000. A row without that time is due at once.
    if (!isDue(row->value(QStringLiteral("next_attempt_at")), Clock::nowMs()))
        co_return false;

    const QString op = column(*row, "op");
    const QString entityId = column(*row, "entity_id");
    const QString entityType = row->value(QStringLiteral("entity_type")).isValid() ? column(*row, "entity_type")
                                                                                    : QStringLiteral("student");
    if (keepFileChoiceOrder && op == kSaveStudentSettings
        && co_await olderFileChoiceWaits(entityId, *scope, row->value(QStringLiteral("created_at")).toLongLong()))
        co_return false;
    // While a learner has held XP, a new XP row joins it on hold instead of going out ahead of it.
    if (op == kXpAdd) {
        const QString learner = rewardStudent(*payload, entityId);
        if (co_await hasHeldXp(scope, learner)) {
            co_await holdXp(id);
            co_await recordRewardsUpgrade(learner, scope);
            co_return false;
        }
    }
    const std::optional<Credential> credential = co_await apiIfAvailable();
    if (!credential || !operationAvailable(*credential, op))
        co_return false;
    // Reading the row, the held XP and the credential all suspend, which gives the scope time to
    // change. Without this second comparison the row could go out under a scope it was not written
    // in.
    if (co_await resolveCurrentSyncScope() != scope)
        co_return false;

    // C++ forbids co_await inside a catch handler, so the exception is kept and dealt with after
    // the block.
    std::exception_ptr failure;
    try {
        co_await execute(*credential, id, entityId, entityType, op, *payload);
    } catch (...) {
        failure = std::current_exception();
    }
    // The row is marked done outside the try block, so an error in the local write is not
    // classified as a failed send.
    if (!failure) {
        co_await updateRow(id, {{QStringLiteral("status"), QStringLiteral("done")}, {QStringLiteral("updated_at"), Clock::nowMs()}});
        co_await lessonChanged(op, scope);
        co_return true;
    }

    const RowOutcome outcome = classify(op, failure);
    if (outcome.upgradeRequired) {
        co_await holdXp(id);
        co_await recordRewardsUpgrade(rewardStudent(*payload, entityId), scope);
        co_return false;
    }
    // Counts the send that has just failed: a row stored with 2 attempts is written back with 3.
    const qint64 attempts = row->value(QStringLiteral("attempts")).toLongLong() + 1;
    // A superseded row matches neither pending nor failed, so the status check above keeps it from
    // being sent again. Its attempt count is left alone.
    if (outcome.replaced) {
        co_await updateRow(id, {{QStringLiteral("status"), QStringLiteral("superseded")}, {QStringLiteral("last_error"), outcome.code}});
    } else if (outcome.refused) {
        co_await updateRow(id, refusedValues(outcome, attempts));
        logRefused(op, outcome);
        co_return false;
    } else {
        co_await updateRow(id, retryValues(outcome, attempts));
    }
    qCDebug(lcSync).noquote() << QStringLiteral("[cloud-sync] queued op=%1 reason=%2").arg(op, outcome.code);
    co_return false;
}

// ---- Executing an operation ----

void NodeSyncService::setActivity(int runningDelta, int finishedDelta)
{
    m_runningOperations += runningDelta;
    m_syncActivity = SyncActivity(m_runningOperations, m_syncActivity.finished() + finishedDelta);
    Q_EMIT syncActivityChanged(m_syncActivity);
}

// Publishes the row id through the pointer in the credential for the length of the call, so the
// copy of the credential made for this parameter still writes to the same place. The failure is
// held back until the id and the activity count are restored, then rethrown for sendQueued to
// classify.
QCoro::Task<> NodeSyncService::execute(Credential credential, QString id, QString entityId, QString entityType,
                                       QString op, QJsonObject payload)
{
    setActivity(1, 0);
    *credential.rowId = id;
    std::exception_ptr failure;
    try {
        co_await executeOperation(credential.api, entityId, entityType, op, payload);
        m_reachability = SyncReachability::online;
    } catch (...) {
        failure = std::current_exception();
        // Rejected is the default for a failure; only an HttpException without a response changes
        // it to offline. The inner rethrow exists just to find out the exception's type.
        m_reachability = SyncReachability::rejected;
        try {
            std::rethrow_exception(failure);
        } catch (const HttpException &error) {
            if (!error.response())
                m_reachability = SyncReachability::offline;
        } catch (...) {
        }
    }
    // Runs after success and failure alike, and before the activity signal, so a slot of that
    // signal no longer finds this row's id set.
    credential.rowId->clear();
    setActivity(-1, 1);
    if (failure)
        std::rethrow_exception(failure);
}

// Tells whether a file choice of this learner, no newer than createdAt, is still unsent. For a
// settings row created at 1000, a failed choice from 900 or 1000 gives true and one from 1100 does
// not.
QCoro::Task<bool> NodeSyncService::olderFileChoiceWaits(QString learner, QString scope, qint64 createdAt)
{
    SqliteDatabase db = co_await database();
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT id, status, entity_id, payload_json FROM sync_queue "
                       "WHERE op = ? AND status IN ('pending', 'failed') AND created_at <= ?"),
        {kSaveSelectedFile, createdAt});
    // Scope and learner live in the payload, which the query does not look into, so they are
    // compared here. A row whose payload cannot be read does not hold the settings back.
    for (const QVariantMap &row : rows) {
        const std::optional<QJsonObject> payload = outbox_payload::payloadOf(row.value(QStringLiteral("payload_json")));
        if (payload && statusOf(row) != QLatin1String("done") && outbox_payload::stampedWith(*payload, scope) && fileChoiceLearner(*payload, column(row, "entity_id")) == learner)
            co_return true;
    }
    co_return false;
}

QCoro::Task<> NodeSyncService::executeOperation(std::shared_ptr<NodeBackendApi> api, QString entityId, QString entityType,
                                                QString op, QJsonObject payload)
{
    const auto field = [&payload](const char *key) { return payload.value(QLatin1String(key)); };
    // Blank text counts as absent, so a studentSlug of two spaces falls back to entityId just as a
    // missing one does.
    const auto text = [&field](const char *key) { return outbox_payload::str(field(key)); };

    if (op == kLessonCompleted) {
        co_await api->postLessonCompletion(payload, textOf(field("studentSlug")));
    } else if (op == kSaveStudentSettings) {
        // The timestamp is an argument of its own, so it is taken out of a copy while payload
        // keeps it for the call below.
        QJsonObject settings = payload;
        settings.remove(kSettingsUpdatedAtKey);
        co_await api->postStudentSettingsSync(outbox_payload::asInt(payload.value(kSettingsUpdatedAtKey)), settings, entityId);
    } else if (op == kSaveSelectedFile) {
        co_await api->postSelectedFileSync(text("feature").value_or(QString()), text("fileName").value_or(QString()),
                                           text("language"), outbox_payload::asInt(field("speedMs")),
                                           text("studentSlug").value_or(entityId));
    } else if (op == kScheduleSyncDay) {
        const QJsonValue space = field("teachingSpaceSlug");
        // Unlike text(), this keeps a blank value as an empty string; only null or absent becomes
        // none.
        const std::optional<QString> teachingSpace =
            space.isNull() || space.isUndefined() ? std::nullopt : std::optional<QString>(textOf(space).trimmed());
        co_await api->postScheduleSyncDay(text("day").value_or(QString()), text("franchiseId").value_or(QString()),
                                          outbox_payload::mapListOf(field("rows")), teachingSpace, text("weekDay").value_or(QString()));
    } else if (op == kRosterMove) {
        co_await api->postRosterMove(outbox_payload::asInt(field("fromScheduleId")), text("fromSlot").value_or(QString()),
                                     outbox_payload::asInt(field("studentId")), text("studentSlug").value_or(entityId),
                                     outbox_payload::asInt(field("toScheduleId")), text("toSlot").value_or(QString()));
    } else if (op == kRosterRemove) {
        co_await api->postRosterRemove(outbox_payload::asInt(field("fromScheduleId")), text("fromSlot").value_or(QString()),
                                       outbox_payload::asInt(field("studentId")), text("studentSlug").value_or(entityId));
    } else if (op == kRosterCatchup) {
        co_await api->postRosterCatchup(text("day").value_or(QString()), text("franchiseId"), text("guardianId"),
                                        text("slot").value_or(QString()), text("studentSlug").value_or(entityId),
                                        text("target").value_or(QStringLiteral("center")));
    } else if (op == kCatchupComplete) {
        co_await api->completeCatchupAssignment(text("assignmentId").value_or(entityId), outbox_payload::mapOf(field("result")));
    } else if (op == kCatchupCompleteLocal) {
        // When the assignment is already completed there is nothing to post, and returning
        // normally lets sendQueued mark the row done.
        const QJsonObject match = co_await matchLocalCatchup(api, payload);
        if (match.value(QStringLiteral("status")) != QJsonValue(QStringLiteral("completed")))
            co_await api->completeCatchupAssignment(textOf(match.value(QStringLiteral("id"))), outbox_payload::mapOf(field("result")));
    } else if (op == kCatchupRemoveLocal) {
        const QJsonObject match = co_await matchLocalCatchup(api, payload);
        co_await api->removeCatchupAssignment(textOf(match.value(QStringLiteral("id"))));
    } else if (op == kXpAdd) {
        const std::optional<QString> eventId = text("eventId") ? text("eventId") : text("sessionId");
        co_await api->postXpAdd(eventId, text("reason"), text("studentSlug").value_or(entityId),
                                outbox_payload::asInt(field("xp")).value_or(0));
    } else if (op == kNotificationSend) {
        co_await api->postNotificationSend(text("body").value_or(QString()), text("franchiseId"), text("studentSlug"),
                                           text("title").value_or(QString()));
    } else {
        // Thrown inside execute's try block, so an unknown op is classified and recorded like any
        // other failed send.
        throw StateError(QStringLiteral("Unsupported sync op: %1 (%2/%3)").arg(op, entityType, entityId));
    }
}

// Finds the server's assignment for a catch-up that was queued without the server's id, by
// learner, day, slot and target.
QCoro::Task<QJsonObject> NodeSyncService::matchLocalCatchup(std::shared_ptr<NodeBackendApi> api, QJsonObject payload)
{
    const QString learner = outbox_payload::str(payload.value(QStringLiteral("studentSlug"))).value_or(QString());
    const QList<QJsonObject> assignments = co_await api->getCatchupAssignments(learner);
    const QJsonValue target = payload.value(QStringLiteral("target"));
    // The same default as in the ROSTER_CATCHUP call, so a row queued without a target matches the
    // assignment that call creates.
    const QJsonValue wantedTarget = target.isNull() || target.isUndefined() ? QJsonValue(QStringLiteral("center")) : target;
    QList<QJsonObject> matches;
    for (const QJsonObject &assignment : assignments) {
        const QJsonValue slug = assignment.contains(QStringLiteral("student_slug")) ? assignment.value(QStringLiteral("student_slug"))
                                                                                     : assignment.value(QStringLiteral("studentSlug"));
        const QJsonValue status = assignment.value(QStringLiteral("status"));
        // Completed counts as a match so that a repeated CATCHUP_COMPLETE_LOCAL finds the
        // assignment it finished earlier instead of failing.
        const bool open = status == QJsonValue(QStringLiteral("assigned")) || status == QJsonValue(QStringLiteral("in_progress"))
            || status == QJsonValue(QStringLiteral("completed"));
        if (slug == QJsonValue(learner) && assignment.value(QStringLiteral("day")) == payload.value(QStringLiteral("day"))
            && assignment.value(QStringLiteral("slot")) == payload.value(QStringLiteral("slot"))
            && assignment.value(QStringLiteral("target")) == wantedTarget && open)
            matches.append(assignment);
    }
    // Two matches are refused as well as none, since completing or removing either one would be a
    // guess.
    if (matches.size() != 1)
        throw StateError(kNoMatchingAssignment);
    co_return matches.first();
}
