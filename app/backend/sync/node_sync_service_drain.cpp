/*
 * Sends the waiting sync_queue rows in creation order, with concurrent callers sharing one run.
 * drainPending starts or joins the run, runDrain frames it, drainLoop picks the rows, and drainRow
 * sends one and stores what came of it. Successful sends gather in m_sentMarks and are written as
 * 'done' in groups, so a run flushes them before it reports its result. The session scope is
 * checked again between rows, because a row stamped for one identity must not go out after a
 * change to another.
 */
#include "backend/sync/node_sync_service.h"

#include "backend/sync/outbox_row_fields.h"

#include "backend/sync/node_sync_hooks.h"
#include "backend/sync/outbox_payload.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "data/database/local_database.h"
#include "data/database/sqlite_worker.h"

#include <QSet>

#include <utility>

namespace {
// Size at which drainRow stores the gathered marks in one transaction; a smaller group waits for
// the mark timer or the end of the drain.
constexpr qsizetype kSentMarkGroup = 64;

// Ends normally whatever the task throws, so it can be launched with nobody awaiting it. Both
// arguments are taken by value because the coroutine outlives the call that made it.
QCoro::Task<> ignoringFailure(QCoro::Task<> task, QString label)
{
    try {
        co_await std::move(task);
    } catch (...) {
        qCDebug(lcSync).noquote() << QStringLiteral("[cloud-sync] %1 failed: %2").arg(label, describeError(std::current_exception()));
    }
}
} // namespace

// ---- Drain ----

QCoro::Task<> NodeSyncService::drainPending(int limit)
{
    SharedResult<> drain;
    // A caller that joins gets the running drain's result, and its own limit plays no part:
    // drainPending(5) during a drainPending(50) awaits the run of 50.
    if (m_drain) {
        drain = *m_drain;
    } else {
        // Stored before the launch, because the coroutine starts at once: a run that ended without
        // suspending would otherwise clear m_drain first and leave its finished result there
        // afterwards.
        m_drain = drain;
        ErrorZone::launch(runDrain(limit, drain, ++m_drainGeneration));
    }
    co_await drain;
}

// Reports through the shared result instead of throwing. The first failure wins: one from the loop
// hides a later one from the flush, and pruning happens only after a run without failure.
QCoro::Task<> NodeSyncService::runDrain(int limit, SharedResult<> running, quint64 generation)
{
    std::exception_ptr failure;
    // A mark failure left over from before this run must not be reported as its own.
    m_markFailure = nullptr;
    try {
        const std::optional<QString> scope = co_await resolveCurrentSyncScope();
        co_await drainLoop(limit, scope);
    } catch (...) {
        failure = std::current_exception();
    }
    // The rows this drain sent are marked before it is over, however it ended.
    try {
        co_await flushSentMarks();
        // A flush started by the timer has no caller to throw to, so it leaves its exception in
        // m_markFailure for the drain to report.
        if (!failure && m_markFailure)
            failure = std::exchange(m_markFailure, nullptr);
        if (!failure)
            co_await pruneIfDue();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    m_markFailure = nullptr;
    // Cleared before the waiters are told, so one that calls drainPending again on resuming starts
    // a new run instead of joining this finished one. The generation check keeps an older run from
    // dropping a newer run's result.
    if (m_drainGeneration == generation)
        m_drain.reset();
    startRewardRecovery();
    if (failure)
        running.fail(failure);
    else
        running.complete();
}

void NodeSyncService::startRewardRecovery()
{
    // A function set in the options replaces the hook. The recovery is not awaited, so its outcome
    // does not touch the drain's result.
    QCoro::Task<> recovery = m_options.rewardRecovery ? m_options.rewardRecovery() : NodeSyncHooks::instance().recoverLessonRewards();
    ErrorZone::launch(ignoringFailure(std::move(recovery), QStringLiteral("lesson reward recovery")));
}

QCoro::Task<> NodeSyncService::pruneIfDue()
{
    const qint64 now = Clock::nowMs();
    // The open step pruned already; drains keep a long-running app tidy.
    if (!m_lastPruneMs) {
        // The first call only starts the clock. With an interval of 60 minutes and a first drain
        // at minute 0, a drain at minute 20 returns below and one at minute 61 prunes.
        m_lastPruneMs = now;
        co_return;
    }
    if (now - *m_lastPruneMs < m_options.pruneInterval.count())
        co_return;
    // Noted before the await, so a prune that fails is not tried again until another interval has
    // passed.
    m_lastPruneMs = now;
    co_await LocalDatabase::instance().pruneFinishedOutboxRows();
}

// The revision is shared between the loop and the row tasks it queues, so a check made by one
// spares the others the token read.
QCoro::Task<bool> NodeSyncService::drainScopeHolds(QString scope, std::shared_ptr<int> revision)
{
    // The scope is read from the stored tokens, and every token change that names another
    // identity moves the session revision: while the revision stands, so does the scope.
    if (!SessionScopeChanges::steady())
        co_return false;
    // Read before the await below: if the session moves while the scope is being resolved, the
    // stored number is already old and the next call checks again.
    const int now = SessionScopeChanges::revision();
    if (now == *revision)
        co_return true;
    if (co_await resolveCurrentSyncScope() != scope)
        co_return false;
    *revision = now;
    co_return true;
}

QCoro::Task<> NodeSyncService::drainLoop(int limit, std::optional<QString> scope)
{
    // Taken before the scope is compared, so an identity change during the awaits below shows up
    // at the first drainScopeHolds.
    const auto revision = std::make_shared<int>(SessionScopeChanges::revision());
    if (!scope || co_await resolveCurrentSyncScope() != scope)
        co_return;
    const std::optional<Credential> credential = co_await apiIfAvailable();
    if (!credential)
        co_return;
    // Comes before the select so that rows released here already go out in this drain.
    co_await releaseRefusedAfterSignIn(*scope);
    SqliteDatabase db = co_await database();
    // This list is a snapshot that only sets the order. Each row is read again before it is sent,
    // since it may have changed or finished meanwhile; rows queued later wait for another drain.
    // The rowid decides between rows with the same created_at.
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT id, op, entity_id, payload_json, next_attempt_at FROM sync_queue "
                       "WHERE status IN ('pending', 'failed') ORDER BY created_at ASC, rowid ASC"));
    const qint64 now = Clock::nowMs();
    // Skipped rows do not count towards the limit: with limit 2 and the results skipped, sent,
    // retry, the loop stops before the fourth row.
    int attempted = 0;
    // Learners whose file choice this drain leaves unsent: their settings wait behind it.
    QSet<QString> waitingFileChoices;
    int timeoutsInARow = 0;
    std::optional<RowReadAhead> next;
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const QVariantMap &row = rows.at(index);
        if (attempted >= limit || !co_await drainScopeHolds(*scope, revision))
            break;
        const QString op = column(row, "op");
        const QString entityId = column(row, "entity_id");
        const std::optional<QJsonObject> payload = outbox_payload::payloadOf(row.value(QStringLiteral("payload_json")));
        // Used only to order settings behind file choices. A row with another stamp still goes on
        // to drainRowTask and is skipped in drainRow.
        const bool ours = payload && outbox_payload::stampedWith(*payload, scope);
        const bool fileChoice = ours && op == kSaveSelectedFile;
        if (ours && op == kSaveStudentSettings && waitingFileChoices.contains(entityId))
            continue;
        // Not due yet: passed over without counting, so the rows behind it go out.
        if (!isDue(row.value(QStringLiteral("next_attempt_at")), now)) {
            if (fileChoice)
                waitingFileChoices.insert(fileChoiceLearner(*payload, entityId));
            continue;
        }
        const QString id = column(row, "id");
        // The row read ahead may have been passed over by a continue above, so its id must match;
        // otherwise the read is dropped and the row is read afresh.
        std::optional<RowReadAhead> ahead;
        if (next && next->id == id)
            ahead = std::move(next);
        next = std::nullopt;
        // The lambda holds copies, because the task may start only after this loop iteration has
        // moved on to the read ahead.
        QCoro::Task<DrainResult> task = m_sendChain.run(
            [this, credential = *credential, id, drainScope = *scope, revision, ahead] {
                return drainRowTask(credential, id, drainScope, revision, ahead);
            });
        // While this row is sent, the next one in line is read: the send waits for its answer
        // anyway, and the read is used only if nothing that may change the data was queued since.
        if (index + 1 < rows.size())
            next = readAhead(this, column(rows.at(index + 1), "id"), *scope);
        const DrainResult result = co_await std::move(task);
        if (result != DrainResult::skipped)
            ++attempted;
        // Only a file choice that will be tried again holds back the learner's settings. One that
        // was sent or settled lets them through.
        if ((result == DrainResult::retry || result == DrainResult::timedOut) && fileChoice)
            waitingFileChoices.insert(fileChoiceLearner(*payload, entityId));
        if (result == DrainResult::timedOut) {
            // Requests that hang keep every row behind them waiting: the next drain sends those.
            if (++timeoutsInARow >= m_options.timeoutsPerDrain)
                break;
        } else if (result != DrainResult::skipped) {
            timeoutsInARow = 0;
        }
    }
}

// Puts refused rows of this scope back in line, once per session revision, since a new sign-in may
// get another answer.
QCoro::Task<> NodeSyncService::releaseRefusedAfterSignIn(QString scope)
{
    const int revision = SessionScopeChanges::revision();
    if (revision == m_refusedReleaseRevision)
        co_return;
    // Set before the work, so drains under the same revision do not repeat it, even if it fails.
    m_refusedReleaseRevision = revision;
    QCoro::Task<> work = withDbWriteLock([this, scope](DbWriteScope) -> QCoro::Task<> {
        SqliteDatabase db = co_await database();
        const QList<QVariantMap> rows = co_await db.rawQuery(
            QStringLiteral("SELECT id, last_error, payload_json FROM sync_queue WHERE status = 'refused'"));
        QList<QVariantList> released;
        const qint64 now = Clock::nowMs();
        for (const QVariantMap &row : rows) {
            const std::optional<QJsonObject> payload = outbox_payload::payloadOf(row.value(QStringLiteral("payload_json")));
            // Only an upgraded app can get another answer to a 426.
            if (payload && outbox_payload::stampedWith(*payload, scope) && column(row, "last_error") != QLatin1String("HTTP_426"))
                released.append(QVariantList{now, row.value(QStringLiteral("id"))});
        }
        if (released.isEmpty())
            co_return;
        // The update checks the status again, so only a row still refused is reset. attempts is
        // left alone: a released row that fails again waits according to its full count.
        QCoro::Task<> update = db.transaction([released](SqliteTransaction txn) -> QCoro::Task<> {
            co_await txn.executeAll(QStringLiteral("UPDATE sync_queue SET status = 'pending', next_attempt_at = NULL, "
                                                   "updated_at = ? WHERE id = ? AND status = 'refused'"),
                                    released);
        });
        co_await std::move(update);
        qCInfo(lcSync).noquote() << QStringLiteral("[cloud-sync] %1 refused rows are tried again").arg(released.size());
    });
    co_await std::move(work);
}

// Counts only rows stamped with the current scope, and gives 0 when there is none.
QCoro::Task<int> NodeSyncService::refusedCount()
{
    const std::optional<QString> scope = co_await resolveCurrentSyncScope();
    if (!scope)
        co_return 0;
    SqliteDatabase db = co_await database();
    const QList<QVariantMap> rows =
        co_await db.rawQuery(QStringLiteral("SELECT payload_json FROM sync_queue WHERE status = 'refused'"));
    int count = 0;
    for (const QVariantMap &row : rows) {
        const std::optional<QJsonObject> payload = outbox_payload::payloadOf(row.value(QStringLiteral("payload_json")));
        if (payload && outbox_payload::stampedWith(*payload, scope))
            ++count;
    }
    co_return count;
}

// Returns at once with a handle whose read is filled in later. The returned copy shares its result
// with the launched task, including a failure.
NodeSyncService::RowReadAhead NodeSyncService::readAhead(NodeSyncService *service, QString id, QString scope)
{
    RowReadAhead ahead;
    ahead.id = id;
    // Taken before the read is queued: a change queued in between shows as a moved ticket.
    ahead.ticket = SqliteWorker::changeTicket();
    ErrorZone::launch(feedSharedResult(service->readForSending(std::move(id), std::move(scope)), ahead.read));
    return ahead;
}

// heldXp stays empty for a row that is not XP or not of this scope. Empty means not looked up,
// which drainRow tells apart from false.
QCoro::Task<NodeSyncService::RowRead> NodeSyncService::readForSending(QString id, QString scope)
{
    RowRead read;
    read.row = co_await readRow(std::move(id), true);
    if (read.row && column(*read.row, "op") == kXpAdd) {
        const QJsonObject payload = outbox_payload::payloadOf(read.row->value(QStringLiteral("payload_json"))).value_or(QJsonObject());
        if (outbox_payload::stampedWith(payload, scope))
            read.heldXp = co_await hasHeldXp(scope, rewardStudent(payload, column(*read.row, "entity_id")));
    }
    co_return read;
}

QCoro::Task<NodeSyncService::RowRead> NodeSyncService::sendableRow(QString id, QString scope, std::optional<RowReadAhead> ahead)
{
    // An update stored for the row before, such as a retry, moves the ticket and forces a fresh
    // read; a row merely noted as sent has written nothing yet. The fresh read leaves heldXp
    // empty, so drainRow looks it up.
    if (ahead && ahead->id == id && SqliteWorker::changeTicket() == ahead->ticket) {
        try {
            co_return co_await ahead->read;
        } catch (...) {
            // Read again below; a failure then is the drain's.
        }
    }
    co_return RowRead{co_await readRow(std::move(id), true), std::nullopt};
}

QCoro::Task<NodeSyncService::DrainResult> NodeSyncService::drainRowTask(Credential credential, QString id, QString scope,
                                                                        std::shared_ptr<int> revision,
                                                                        std::optional<RowReadAhead> ahead)
{
    // Checked again because the session may have changed while this task waited for its turn.
    if (!co_await drainScopeHolds(scope, std::move(revision)))
        co_return DrainResult::skipped;
    const RowRead read = co_await sendableRow(id, scope, std::move(ahead));
    const std::optional<QVariantMap> &row = read.row;
    // Uses the present time, not the loop's, and the fresh row: one that was finished, removed or
    // postponed since the snapshot is skipped here.
    if (!row || !operationAvailable(credential, column(*row, "op"))
        || !isDue(row->value(QStringLiteral("next_attempt_at")), Clock::nowMs()))
        co_return DrainResult::skipped;
    co_return co_await drainRow(std::move(credential), *row, std::move(scope), read.heldXp);
}

QCoro::Task<NodeSyncService::DrainResult> NodeSyncService::drainRow(Credential credential, QVariantMap row, QString scope,
                                                                    std::optional<bool> heldXp)
{
    const QString id = column(row, "id");
    const QString op = column(row, "op");
    const QString entityType = row.value(QStringLiteral("entity_type")).isValid() ? column(row, "entity_type")
                                                                                   : QStringLiteral("student");
    const QString entityId = column(row, "entity_id");
    QJsonObject payload = outbox_payload::payloadOf(row.value(QStringLiteral("payload_json"))).value_or(QJsonObject());
    if (!outbox_payload::stampedWith(payload, scope))
        co_return DrainResult::skipped;
    const QString learner = rewardStudent(payload, entityId);
    if (op == kXpAdd && !heldXp)
        heldXp = co_await hasHeldXp(scope, learner);
    // Once one XP row of a learner is held for an upgrade, later ones are held as well, without a
    // request. This counts as skipped, so it uses up none of the limit.
    if (op == kXpAdd && *heldXp) {
        co_await holdXp(id);
        co_await recordRewardsUpgrade(learner, scope);
        co_return DrainResult::skipped;
    }
    // The stamp is for local checks only and must not be part of what execute sends.
    payload.remove(outbox_payload::kSyncScopeKey);

    // The exception is carried out of the handler because C++ does not allow co_await inside a
    // catch block.
    std::exception_ptr failure;
    try {
        co_await execute(credential, id, entityId, entityType, op, payload);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        qCDebug(lcSync).noquote() << QStringLiteral("[cloud-sync] drained op=%1 entity=%2/%3").arg(op, entityType, entityId);
        // The row is still pending in the database until a flush. The 64th gathered mark triggers
        // one here; 63 wait.
        noteSent(id);
        if (m_sentMarks.size() >= kSentMarkGroup)
            co_await flushSentMarks();
        // A failed timer flush ends the drain here, before more rows are sent whose marks might
        // not be stored either.
        if (m_markFailure)
            std::rethrow_exception(std::exchange(m_markFailure, nullptr));
        co_await lessonChanged(op, scope);
        co_return DrainResult::sent;
    }

    const RowOutcome outcome = classify(op, failure);
    const qint64 attempts = row.value(QStringLiteral("attempts")).toLongLong() + 1;
    // Both end states lie outside the 'pending' and 'failed' filter, so later drains no longer
    // select the row.
    if (outcome.upgradeRequired || outcome.replaced) {
        co_await updateRow(id, {{QStringLiteral("attempts"), attempts},
                                {QStringLiteral("last_error"), outcome.upgradeRequired ? kUpgradeRequired : outcome.code},
                                {QStringLiteral("status"), outcome.upgradeRequired ? QStringLiteral("rewards_held")
                                                                                   : QStringLiteral("superseded")},
                                {QStringLiteral("updated_at"), Clock::nowMs()}});
        if (outcome.upgradeRequired)
            co_await recordRewardsUpgrade(learner, scope);
        co_return DrainResult::settled;
    }
    if (outcome.refused) {
        co_await updateRow(id, refusedValues(outcome, attempts));
        logRefused(op, outcome);
        co_return DrainResult::settled;
    }
    // What remains is worth another try. Writing 'pending' also brings a 'failed' row back to the
    // ordinary state.
    QVariantMap values = retryValues(outcome, attempts);
    values.insert(QStringLiteral("status"), QStringLiteral("pending"));
    co_await updateRow(id, values);
    co_return outcome.timedOut ? DrainResult::timedOut : DrainResult::retry;
}
