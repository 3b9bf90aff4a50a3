/*
 * Turns failed sends into row values and keeps track of rows that were sent. classify reads an
 * exception into a RowOutcome, and retryValues or refusedValues turn that into columns for
 * updateRow. A success goes another way: noteSent adds it to m_sentMarks, and a flush moves it to
 * m_storingMarks while the transaction runs. statusOf looks in both, so the row reads as 'done'
 * before the database says so. Writes take the write lock, except for the last batch before a
 * stop, which is posted straight to the worker.
 */
#include "backend/sync/node_sync_service.h"

#include "backend/sync/outbox_row_fields.h"

#include "backend/sync/node_sync_hooks.h"
#include "backend/sync/outbox_payload.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "backend/session/sync_scope.h"
#include "data/database/sqlite_worker.h"

#include <QTimer>

#include <algorithm>
#include <utility>

// ---- Outcomes ----

NodeSyncService::RowOutcome NodeSyncService::classify(const QString &op, std::exception_ptr failure)
{
    // With no flag set the row is simply tried again later. That is the result for a 5xx answer,
    // for 401, 408, 429 and for a 409 with another error text.
    RowOutcome outcome;
    try {
        std::rethrow_exception(failure);
    } catch (const HttpException &error) {
        const int status = error.statusCode();
        // No answer arrived, so there is no status to judge. Only a receive timeout counts as
        // timedOut, which drainLoop counts towards ending the run; other failures to connect count
        // as unreachable.
        if (!error.response() || status <= 0) {
            outcome.code = QStringLiteral("NETWORK_UNAVAILABLE");
            outcome.timedOut = error.kind() == HttpErrorKind::receiveTimeout;
            outcome.unreachable = !outcome.timedOut;
            return outcome;
        }
        outcome.status = status;
        outcome.code = QStringLiteral("HTTP_") + QString::number(status);
        const QJsonObject body = outbox_payload::mapOf(error.response()->json());
        // The operation, status and body code must all match. A 426 for any other operation falls
        // through to refused below.
        outcome.upgradeRequired = op == kXpAdd && status == 426 && body.value(QStringLiteral("code")) == QJsonValue(kUpgradeRequired);
        outcome.replaced = op == kCatchupComplete && status == 409
            && body.value(QStringLiteral("error")) == QJsonValue(QStringLiteral("assignment_no_longer_active"));
        // A 4xx answer says the row itself is wrong, except for the statuses that may pass:
        // 401 (the session is renewed), 408 (time-out), 409 (conflict) and 429 (too many requests).
        outcome.refused = !outcome.upgradeRequired && !outcome.replaced && status >= 400 && status < 500 && status != 401
            && status != 408 && status != 409 && status != 429;
    } catch (...) {
        // Not an HTTP failure, so it is unknown whether the server took the row. It is retried
        // with a delay.
        outcome.code = QStringLiteral("SYNC_UNCONFIRMED");
    }
    return outcome;
}

QVariantMap NodeSyncService::retryValues(const RowOutcome &outcome, qint64 attempts) const
{
    const qint64 now = Clock::nowMs();
    // attempts is stored even when the server was out of reach, so failures while offline lengthen
    // the delay of a later one.
    QVariantMap values{{QStringLiteral("attempts"), attempts},
                       {QStringLiteral("last_error"), outcome.code},
                       {QStringLiteral("updated_at"), now},
                       {QStringLiteral("next_attempt_at"), QVariant()}};
    // Not reaching the server says nothing about the row: it is due again at the next drain.
    if (outcome.unreachable)
        return values;
    const qint64 cap = m_options.retryDelayMax.count();
    // Doubles per attempt up to the cap: with 10 s and a cap of 60 s, attempts 1 to 4 wait 10, 20,
    // 40 and 60 s. The loop ends on reaching the cap, so a large count neither runs long nor
    // overflows.
    qint64 delay = std::min<qint64>(m_options.retryDelay.count(), cap);
    for (qint64 i = 1; i < attempts && delay < cap; ++i)
        delay = std::min(delay * 2, cap);
    values.insert(QStringLiteral("next_attempt_at"), now + delay);
    return values;
}

QVariantMap NodeSyncService::refusedValues(const RowOutcome &outcome, qint64 attempts) const
{
    // 'refused' takes the row out of the drain's selection until releaseRefusedAfterSignIn or a
    // start puts it back.
    return {{QStringLiteral("status"), QStringLiteral("refused")},
            {QStringLiteral("attempts"), attempts},
            {QStringLiteral("last_error"), outcome.code},
            {QStringLiteral("updated_at"), Clock::nowMs()},
            {QStringLiteral("next_attempt_at"), QVariant()}};
}

// A sign-in does not release rows refused with 426, so for those the message names only the next
// start.
void NodeSyncService::logRefused(const QString &op, const RowOutcome &outcome)
{
    // Operation and status only: payloads hold learners' data.
    const QString when = outcome.status == 426 ? QStringLiteral("the next start") : QStringLiteral("the next start or sign-in");
    qCWarning(lcSync).noquote() << QStringLiteral("[cloud-sync] refused op=%1 status=%2 (kept; tried again after %3)")
                                       .arg(op, QString::number(outcome.status), when);
}

// ---- Row bookkeeping ----

QCoro::Task<bool> NodeSyncService::hasHeldXp(std::optional<QString> scope, QString learner)
{
    // Without a scope or a learner no row can be matched to anyone, so nothing counts as held.
    if (!scope || learner.isEmpty())
        co_return false;
    SqliteDatabase db = co_await database();
    // The learner is worked out from the payload by rewardStudent, so SQL can narrow only by
    // operation and status.
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT entity_id, payload_json FROM sync_queue WHERE op = ? AND status = 'rewards_held'"), {kXpAdd});
    for (const QVariantMap &row : rows) {
        const std::optional<QJsonObject> payload = outbox_payload::payloadOf(row.value(QStringLiteral("payload_json")));
        if (payload && outbox_payload::stampedWith(*payload, scope) && rewardStudent(*payload, column(row, "entity_id")) == learner)
            co_return true;
    }
    co_return false;
}

// attempts is left out because no request was made for this row.
QCoro::Task<> NodeSyncService::holdXp(QString id)
{
    co_await updateRow(id, {{QStringLiteral("status"), QStringLiteral("rewards_held")},
                            {QStringLiteral("last_error"), kUpgradeRequired},
                            {QStringLiteral("updated_at"), Clock::nowMs()}});
}

// A failure here is only logged: callers store the row's 'rewards_held' status first, and
// hasHeldXp reads that.
QCoro::Task<> NodeSyncService::recordRewardsUpgrade(QString learner, std::optional<QString> scope)
{
    try {
        co_await NodeSyncHooks::instance().markRewardsUpgradeRequired(learner, scope);
    } catch (...) {
        qCDebug(lcSync).noquote() << "[cloud-sync] reward upgrade retained in the XP queue; cache update unavailable";
    }
}

QCoro::Task<> NodeSyncService::lessonChanged(QString op, std::optional<QString> scope)
{
    if (op != kCatchupComplete || !scope)
        co_return;
    // The counter moves only if the lesson was sent for the identity still signed in, so a change
    // for a previous one is not announced.
    if (co_await resolveCurrentSyncScope() == scope)
        m_lessonChanges.setValue(m_lessonChanges.value() + 1);
}

// Writes only the given columns and does not look at the present status, so the caller must know
// that the row may be changed.
QCoro::Task<> NodeSyncService::updateRow(QString id, QVariantMap values)
{
    QCoro::Task<> work = withDbWriteLock([this, id, values](DbWriteScope) -> QCoro::Task<> {
        SqliteDatabase db = co_await database();
        co_await db.update(kTable, values, QStringLiteral("id = ?"), {id});
    });
    co_await std::move(work);
}

void NodeSyncService::noteSent(const QString &id)
{
    // The time of sending is kept, and it becomes updated_at however late the mark is stored.
    m_sentMarks.append({id, Clock::nowMs()});
    if (!m_markTimer) {
        m_markTimer = new QTimer(this);
        m_markTimer->setSingleShot(true);
        connect(m_markTimer, &QTimer::timeout, this, [this] { ErrorZone::launch(flushSentMarksOnTimer()); });
    }
    // A running timer is not restarted, so a steady stream of sends cannot keep putting the flush
    // off. With an interval of 500 ms, marks at 0, 200 and 400 ms are all flushed at about 500 ms.
    if (!m_markTimer->isActive()) {
        m_markTimer->setInterval(m_options.markInterval);
        m_markTimer->start();
    }
}

QCoro::Task<> NodeSyncService::flushSentMarksOnTimer()
{
    const quint64 epoch = m_marksEpoch;
    try {
        co_await flushSentMarks();
    } catch (...) {
        // The failure is handed to the drain only if one is running and the epoch is unchanged;
        // otherwise the log line is all that remains of it.
        if (epoch == m_marksEpoch && m_drain)
            m_markFailure = std::current_exception();
        qCWarning(lcSync).noquote() << QStringLiteral("[cloud-sync] sent rows not marked yet: ")
                                           + describeError(std::current_exception());
    }
}

// Does not await anything, so it can be called while the service is shutting down.
void NodeSyncService::storeSentMarksBeforeStop()
{
    if (m_markTimer)
        m_markTimer->stop();
    if (m_seenConnection == 0 || (m_sentMarks.isEmpty() && m_storingMarks.isEmpty()))
        return;
    // Posted as one job that commits once; it runs before the worker stops.
    QList<SqliteBatchStatement> batch{{QStringLiteral("BEGIN IMMEDIATE"), {}}};
    // A flush under way may already have stored some of these rows. The status condition then
    // leaves them, and their time, untouched.
    const QString mark = QStringLiteral("UPDATE sync_queue SET status = 'done', updated_at = ? WHERE id = ? AND status <> 'done'");
    for (const auto &[id, sentAt] : std::as_const(m_sentMarks))
        batch.append({mark, {sentAt, id}});
    // m_storingMarks keeps only ids, so these rows get the present time instead of the time of
    // sending.
    for (const QString &id : std::as_const(m_storingMarks))
        batch.append({mark, {Clock::nowMs(), id}});
    batch.append({QStringLiteral("COMMIT"), {}});
    m_sentMarks.clear();
    if (SqliteWorker *worker = SqliteWorker::instance())
        worker->statements(m_seenConnection, 0, batch);
}

// The caller's lock scope is passed on to withDbWriteLock. Throws if the marks could not be
// stored.
QCoro::Task<> NodeSyncService::flushSentMarks(DbWriteScope lock)
{
    if (m_sentMarks.isEmpty())
        co_return;
    QList<QVariantList> marks;
    QStringList ids;
    marks.reserve(m_sentMarks.size());
    // The ids enter m_storingMarks before m_sentMarks is cleared, with no await in between, so
    // statusOf never finds a sent row in neither place.
    for (const auto &[id, sentAt] : std::as_const(m_sentMarks)) {
        marks.append(QVariantList{sentAt, id});
        ids.append(id);
        m_storingMarks.insert(id);
    }
    // Emptied before the write starts, so rows sent during it gather for the next flush and are
    // not lost with this one.
    m_sentMarks.clear();
    const quint64 epoch = m_marksEpoch;
    QCoro::Task<> work = withDbWriteLock(
        [this, marks](DbWriteScope) -> QCoro::Task<> {
            SqliteDatabase db = co_await database();
            co_await db.transaction([marks](SqliteTransaction txn) -> QCoro::Task<> {
                co_await txn.executeAll(QStringLiteral("UPDATE sync_queue SET status = 'done', updated_at = ? WHERE id = ?"), marks);
            });
        },
        lock);
    std::exception_ptr failure;
    try {
        co_await std::move(work);
    } catch (...) {
        // The rows stay pending and are sent again under the same idempotency key.
        failure = std::current_exception();
    }
    // Done after success and failure alike: from here on statusOf relies on the stored status,
    // which after a failure is still the old one. If the epoch moved, the set no longer belongs to
    // this flush and is left alone.
    if (epoch == m_marksEpoch) {
        for (const QString &id : std::as_const(ids))
            m_storingMarks.remove(id);
    }
    if (failure)
        std::rethrow_exception(failure);
}

// The row must have been selected with both id and status. A mark in memory overrides the column.
QString NodeSyncService::statusOf(const QVariantMap &row) const
{
    const QString status = column(row, "status");
    if (m_sentMarks.isEmpty() && m_storingMarks.isEmpty())
        return status;
    const QString id = column(row, "id");
    if (m_storingMarks.contains(id)
        || std::any_of(m_sentMarks.cbegin(), m_sentMarks.cend(), [&id](const auto &mark) { return mark.first == id; }))
        return QStringLiteral("done");
    return status;
}

// With sendableOnly, a row that is finished, held or refused looks the same as one that does not
// exist, which is how a drain passes over it.
QCoro::Task<std::optional<QVariantMap>> NodeSyncService::readRow(QString id, bool sendableOnly)
{
    SqliteDatabase db = co_await database();
    const QString sql = sendableOnly
        ? QStringLiteral("SELECT * FROM sync_queue WHERE id = ? AND status IN ('pending', 'failed') LIMIT 1")
        : QStringLiteral("SELECT * FROM sync_queue WHERE id = ? LIMIT 1");
    const QList<QVariantMap> rows = co_await db.rawQuery(sql, {id});
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}
