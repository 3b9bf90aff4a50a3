#include "backend/sync/node_sync_service.h"

#include "backend/sync/node_sync_hooks.h"
#include "backend/sync/outbox_payload.h"

#include "backend/api/node_backend_api.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/player_credential.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "data/database/db_helper.h"
#include "data/database/sqlite_worker.h"
#include "core/utils/json_read.h"
#include "core/utils/uri_component.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

// In coroutines here a task built from a lambda with captures is made in its own statement and
// awaited in the next, never inside one co_await expression.

namespace {
constexpr qsizetype kSentMarkGroup = 64;
const QString kLessonCompleted = QStringLiteral("LESSON_COMPLETED");
const QString kSaveStudentSettings = QStringLiteral("SAVE_STUDENT_SETTINGS");
const QString kSaveSelectedFile = QStringLiteral("SAVE_SELECTED_FILE");
const QString kScheduleSyncDay = QStringLiteral("SCHEDULE_SYNC_DAY");
const QString kRosterMove = QStringLiteral("ROSTER_MOVE");
const QString kRosterRemove = QStringLiteral("ROSTER_REMOVE");
const QString kRosterCatchup = QStringLiteral("ROSTER_CATCHUP");
const QString kCatchupComplete = QStringLiteral("CATCHUP_COMPLETE");
const QString kCatchupCompleteLocal = QStringLiteral("CATCHUP_COMPLETE_LOCAL");
const QString kCatchupRemoveLocal = QStringLiteral("CATCHUP_REMOVE_LOCAL");
const QString kXpAdd = QStringLiteral("XP_ADD");
const QString kNotificationSend = QStringLiteral("NOTIFICATION_SEND");

const QString kSettingsUpdatedAtKey = QStringLiteral("_settingsUpdatedAtMs");
const QString kUpgradeRequired = QStringLiteral("REWARDS_UPGRADE_REQUIRED");
const QString kTable = QStringLiteral("sync_queue");

const QString kNoMatchingAssignment = QStringLiteral("Waiting for the matching class catch-up assignment to sync.");
const QString kIdempotencyHeader = QStringLiteral("Idempotency-Key");

// The row id as a header value: as it is when it is plain visible ASCII (the usual case), else
// percent-encoded, so no id can break the header.
QString idempotencyKeyOf(const QString &rowId)
{
    for (const QChar c : rowId) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return encodeUriComponent(rowId);
    }
    return rowId;
}

// Puts the id of the row being sent on every write request of the outbox's node client.
class OutboxIdempotencyKey : public HttpInterceptor
{
public:
    explicit OutboxIdempotencyKey(std::shared_ptr<QString> rowId) : m_rowId(std::move(rowId)) {}

    QCoro::Task<HttpRequestStep> onRequest(HttpRequestOptions options) override
    {
        if (!m_rowId->isEmpty() && options.method != "GET" && options.method != "HEAD")
            options.headers.set(kIdempotencyHeader, idempotencyKeyOf(*m_rowId));
        co_return HttpRequestStep::next(std::move(options));
    }

private:
    std::shared_ptr<QString> m_rowId;
};

// Whether a failed row may be sent again now.
bool isDue(const QVariant &nextAttemptAt, qint64 now)
{
    return !nextAttemptAt.isValid() || nextAttemptAt.isNull() || nextAttemptAt.toLongLong() <= now;
}

QString column(const QVariantMap &row, const char *name)
{
    return row.value(QLatin1String(name)).toString();
}


QJsonValue stampFor(const std::optional<QString> &scope)
{
    return scope ? QJsonValue(*scope) : QJsonValue(QJsonValue::Null);
}

// The learner of an "XP_ADD" row.
QString rewardStudent(const QJsonObject &payload, const QString &entityId)
{
    return outbox_payload::str(payload.value(QStringLiteral("studentSlug"))).value_or(entityId.trimmed());
}

// The learner of a "SAVE_SELECTED_FILE" row.
QString fileChoiceLearner(const QJsonObject &payload, const QString &entityId)
{
    return outbox_payload::str(payload.value(QStringLiteral("studentSlug"))).value_or(entityId);
}

bool isEarlierSameWeekday(const QString &rowDay, const QString &day)
{
    const QDate earlier = QDate::fromString(rowDay, Qt::ISODate);
    const QDate later = QDate::fromString(day, Qt::ISODate);
    return earlier.isValid() && later.isValid() && earlier < later && earlier.dayOfWeek() == later.dayOfWeek();
}

QCoro::Task<> ignoringFailure(QCoro::Task<> task, QString label)
{
    try {
        co_await std::move(task);
    } catch (...) {
        qCDebug(lcSync).noquote() << QStringLiteral("[cloud-sync] %1 failed: %2").arg(label, describeError(std::current_exception()));
    }
}
} // namespace

void IntNotifier::setValue(int value)
{
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT changed(value);
}

NodeSyncService &NodeSyncService::instance()
{
    // Lives to the end of the process: detached sends may still resume on it.
    static NodeSyncService *s_instance = [] {
        auto *service = new NodeSyncService();
        SqliteWorker::addBeforeStopHook([service] { service->storeSentMarksBeforeStop(); });
        return service;
    }();
    return *s_instance;
}

void NodeSyncService::resetForTesting(Options options)
{
    instance().reset(std::move(options));
}

void NodeSyncService::reset(Options options)
{
    m_options = std::move(options);
    m_enqueueChain = SerialWork();
    m_sendChain = SerialWork();
    m_drain.reset();
    ++m_drainGeneration;
    m_scheduleQueueRevision = 0;
    m_lessonChanges.setValue(0);
    m_syncActivity = SyncActivity();
    m_reachability = SyncReachability::unknown;
    m_runningOperations = 0;
    m_seenConnection = 0;
    m_lastPruneMs.reset();
    m_sentMarks.clear();
    m_storingMarks.clear();
    ++m_marksEpoch;
    if (m_markTimer)
        m_markTimer->stop();
    m_markFailure = nullptr;
    m_refusedReleasedAtStart = false;
    m_refusedReleaseRevision = 0;
}

QCoro::Task<SqliteDatabase> NodeSyncService::database()
{
    SqliteDatabase db = co_await DBHelper::instance().database();
    if (db.connectionId() != m_seenConnection) {
        co_await DBHelper::instance().ensureTablesExist(db);
        m_seenConnection = db.connectionId();
        if (!m_refusedReleasedAtStart) {
            // The start gives every refused row its chance again. One statement: callers may hold
            // the write lock here.
            m_refusedReleasedAtStart = true;
            m_refusedReleaseRevision = SessionScopeChanges::revision();
            const int released = co_await db.update(kTable,
                                                    {{QStringLiteral("status"), QStringLiteral("pending")},
                                                     {QStringLiteral("next_attempt_at"), QVariant()},
                                                     {QStringLiteral("updated_at"), Clock::nowMs()}},
                                                    QStringLiteral("status = 'refused'"));
            if (released > 0)
                qCInfo(lcSync).noquote() << QStringLiteral("[cloud-sync] %1 refused rows are tried again").arg(released);
        }
    }
    co_return db;
}

// ---- Credential check ----

QCoro::Task<std::optional<NodeSyncService::Credential>> NodeSyncService::apiIfAvailable()
{
    const bool affiliated = co_await AffiliationStore().isAffiliated();
    // One drain sends many rows: each request's token comes from what this front read first.
    const TokenStore tokens = m_options.client.tokenStore.value_or(TokenStore()).withRememberedReads();
    QString credential = (co_await tokens.readNodeToken()).value_or(QString()).trimmed();
    if (credential.isEmpty())
        credential = (co_await tokens.readToken()).value_or(QString()).trimmed();
    if (credential.isEmpty())
        co_return std::nullopt;
    const bool child = playerCredential(credential).has_value();
    if (!affiliated && !child)
        co_return std::nullopt;
    NodeApiClientOptions clientOptions = m_options.client;
    clientOptions.tokenStore = tokens;
    auto client = std::make_shared<NodeApiClient>(std::move(clientOptions));
    auto rowId = std::make_shared<QString>();
    client->httpClient().addInterceptor(std::make_shared<OutboxIdempotencyKey>(rowId));
    co_return Credential{std::make_shared<NodeBackendApi>(client), child, rowId};
}

bool NodeSyncService::operationAvailable(const Credential &credential, const QString &op)
{
    return !credential.child || op == kCatchupComplete || op == kLessonCompleted;
}

// ---- Queueing ----

QCoro::Task<bool> NodeSyncService::sendOrQueue(QString entityId, QString entityType, QString op, QJsonObject payload,
                                               bool waitForSync)
{
    if (op == kScheduleSyncDay)
        ++m_scheduleQueueRevision;
    SharedResult<std::optional<QString>> scope;
    ErrorZone::launch(feedSharedResult(resolveCurrentSyncScope(), scope));
    QCoro::Task<EnqueueResult> enqueueTask = m_enqueueChain.run(
        [this, entityId, entityType, op, payload, scope] { return enqueueStep(entityId, entityType, op, payload, scope); });
    const EnqueueResult queued = co_await std::move(enqueueTask);
    co_await lessonChanged(op, queued.scope);

    const bool immediate = op == kLessonCompleted || (op == kSaveStudentSettings && !queued.hasOlderFileSelection);
    QCoro::Task<bool> send = (immediate || !m_drain)
        ? m_sendChain.run([this, id = queued.id, stamped = queued.scope] { return sendQueued(id, stamped, false); })
        : sendAfterDrain(*m_drain, queued.id, queued.scope);
    if (!waitForSync) {
        ErrorZone::launch(sendInBackground(std::move(send)));
        co_return false;
    }
    co_return co_await std::move(send);
}

QCoro::Task<NodeSyncService::EnqueueResult> NodeSyncService::enqueueStep(QString entityId, QString entityType, QString op,
                                                                         QJsonObject payload,
                                                                         SharedResult<std::optional<QString>> scopeResult)
{
    const std::optional<QString> scope = co_await scopeResult;
    bool hasOlderFileSelection = false;
    if (op == kSaveStudentSettings && scope) {
        SqliteDatabase db = co_await database();
        const QList<QVariantMap> rows = co_await db.rawQuery(
            QStringLiteral("SELECT id, status, entity_id, payload_json FROM sync_queue WHERE op = ? AND status IN ('pending', 'failed')"),
            {kSaveSelectedFile});
        for (const QVariantMap &row : rows) {
            const std::optional<QJsonObject> rowPayload = outbox_payload::payloadOf(row.value(QStringLiteral("payload_json")));
            if (!rowPayload || !outbox_payload::stampedWith(*rowPayload, scope) || statusOf(row) == QLatin1String("done"))
                continue;
            if (fileChoiceLearner(*rowPayload, column(row, "entity_id")) == entityId) {
                hasOlderFileSelection = true;
                break;
            }
        }
    }
    const QString learner = rewardStudent(payload, entityId);
    const bool held = op == kXpAdd && co_await hasHeldXp(scope, learner);
    payload.insert(outbox_payload::kSyncScopeKey, stampFor(scope));
    const QString id = co_await enqueue(entityId, entityType, op, payload, held);
    if (held)
        co_await recordRewardsUpgrade(learner, scope);
    co_return EnqueueResult{hasOlderFileSelection, id, scope};
}

QString NodeSyncService::nextRowId(const std::optional<QString> &scope, const QString &op, const QString &entityId)
{
    using namespace std::chrono;
    qint64 micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    if (micros <= m_lastIdMicros)
        micros = m_lastIdMicros + 1;
    m_lastIdMicros = micros;
    return QString::number(micros) + QLatin1Char('_') + (scope ? encodeUriComponent(*scope) : QStringLiteral("unscoped"))
        + QLatin1Char('_') + op + QLatin1Char('_') + entityId;
}

QCoro::Task<QString> NodeSyncService::enqueue(QString entityId, QString entityType, QString op, QJsonObject payload,
                                              bool held, DbWriteScope lock)
{
    QCoro::Task<QString> work = withDbWriteLock(
        [this, entityId, entityType, op, payload, held](DbWriteScope writeScope) -> QCoro::Task<QString> {
            // What this write replaces is judged on the rows' true state.
            co_await flushSentMarks(writeScope);
            SqliteDatabase db = co_await database();
            const qint64 now = Clock::nowMs();
            const QString id = nextRowId(payload.value(outbox_payload::kSyncScopeKey).isString()
                                             ? std::optional<QString>(payload.value(outbox_payload::kSyncScopeKey).toString())
                                             : std::nullopt,
                                         op, entityId);
            QCoro::Task<QString> insert = db.transaction<QString>(
                [this, id, now, entityId, entityType, op, payload, held](SqliteTransaction txn) -> QCoro::Task<QString> {
                    return insertRow(txn, id, now, entityId, entityType, op, payload, held);
                });
            co_return co_await std::move(insert);
        },
        lock);
    co_return co_await std::move(work);
}

QCoro::Task<QString> NodeSyncService::insertRow(SqliteTransaction txn, QString id, qint64 now, QString entityId,
                                                QString entityType, QString op, QJsonObject payload, bool held)
{
    if (op == kCatchupComplete) {
        // The same assignment completed again before the first report was accepted:
        // the waiting row stands for both, under its own id and Idempotency-Key.
        const QList<QVariantMap> waiting = co_await txn.rawQuery(
            QStringLiteral("SELECT id, payload_json FROM sync_queue WHERE op = ? AND entity_id = ? "
                           "AND status IN ('pending', 'failed') ORDER BY created_at, id"),
            {op, entityId});
        const QJsonValue newStamp = outbox_payload::stampOf(payload);
        for (const QVariantMap &row : waiting) {
            const std::optional<QJsonObject> rowPayload = outbox_payload::payloadOf(row.value(QStringLiteral("payload_json")));
            if (rowPayload && outbox_payload::stampOf(*rowPayload) == newStamp)
                co_return row.value(QStringLiteral("id")).toString();
        }
    }
    if (op == kScheduleSyncDay || op == kSaveStudentSettings) {
        const QList<QVariantMap> older = co_await txn.rawQuery(
            QStringLiteral("SELECT id, status, payload_json FROM sync_queue "
                           "WHERE op = ? AND entity_id = ? AND status IN ('pending', 'failed', 'refused')"),
            {op, entityId});
        const QJsonValue newStamp = outbox_payload::stampOf(payload);
        for (const QVariantMap &row : older) {
            const std::optional<QJsonObject> rowPayload = outbox_payload::payloadOf(row.value(QStringLiteral("payload_json")));
            if (!rowPayload)
                continue;
            const QJsonValue stamp = outbox_payload::stampOf(*rowPayload);
            if (row.value(QStringLiteral("status")).toString() == QLatin1String("refused")) {
                // Sent after the newer row, it would undo it; it is kept, but never sent.
                if (stamp == newStamp || (stamp.isNull() && op == kScheduleSyncDay))
                    co_await txn.execute(QStringLiteral("UPDATE sync_queue SET status = 'superseded' WHERE id = ?"),
                                         {row.value(QStringLiteral("id"))});
            } else if (stamp.isNull() && op == kScheduleSyncDay) {
                co_await txn.execute(QStringLiteral("UPDATE sync_queue SET status = 'superseded' WHERE id = ?"),
                                     {row.value(QStringLiteral("id"))});
            } else if (stamp == newStamp) {
                co_await txn.execute(QStringLiteral("DELETE FROM sync_queue WHERE id = ?"),
                                     {row.value(QStringLiteral("id"))});
            }
        }
    }
    QVariantMap values;
    values.insert(QStringLiteral("id"), id);
    values.insert(QStringLiteral("op"), op);
    values.insert(QStringLiteral("entity_type"), entityType.isNull() ? QStringLiteral("") : entityType);
    values.insert(QStringLiteral("entity_id"), entityId.isNull() ? QStringLiteral("") : entityId);
    values.insert(QStringLiteral("payload_json"), QString::fromUtf8(json::compact(payload)));
    values.insert(QStringLiteral("status"), held ? QStringLiteral("rewards_held") : QStringLiteral("pending"));
    values.insert(QStringLiteral("attempts"), 0);
    values.insert(QStringLiteral("last_error"), held ? QVariant(kUpgradeRequired) : QVariant());
    values.insert(QStringLiteral("created_at"), now);
    values.insert(QStringLiteral("updated_at"), now);
    co_await txn.insert(kTable, values);
    co_return id;
}

QCoro::Task<QString> NodeSyncService::queueInTransaction(SqliteTransaction txn, OutboxRowRequest request)
{
    if (request.op == kScheduleSyncDay)
        ++m_scheduleQueueRevision;
    QJsonObject payload = QJsonObject::fromVariantMap(request.payload);
    payload.insert(outbox_payload::kSyncScopeKey, stampFor(request.scope));
    const QString id = nextRowId(request.scope, request.op, request.entityId);
    co_return co_await insertRow(txn, id, Clock::nowMs(), request.entityId, request.entityType, request.op, payload, false);
}

// ---- Sending ----

QCoro::Task<bool> NodeSyncService::sendQueuedRow(QString id, std::optional<QString> scope)
{
    QCoro::Task<bool> send = m_drain ? sendAfterDrain(*m_drain, id, scope)
                                     : m_sendChain.run([this, id, scope] { return sendQueued(id, scope, false); });
    co_return co_await std::move(send);
}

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

QCoro::Task<bool> NodeSyncService::sendQueued(QString id, std::optional<QString> scope, bool keepFileChoiceOrder)
{
    if (!scope || co_await resolveCurrentSyncScope() != scope)
        co_return false;
    const std::optional<QVariantMap> row = co_await readRow(id, false);
    if (!row)
        co_return false;
    std::optional<QJsonObject> payload = outbox_payload::payloadOf(row->value(QStringLiteral("payload_json")));
    if (!payload || !outbox_payload::stampedWith(*payload, scope))
        co_return false;
    payload->remove(outbox_payload::kSyncScopeKey);
    const QString status = statusOf(*row);
    if (status == QLatin1String("done"))
        co_return true;
    if (status != QLatin1String("pending") && status != QLatin1String("failed"))
        co_return false;
    if (!isDue(row->value(QStringLiteral("next_attempt_at")), Clock::nowMs()))
        co_return false;

    const QString op = column(*row, "op");
    const QString entityId = column(*row, "entity_id");
    const QString entityType = row->value(QStringLiteral("entity_type")).isValid() ? column(*row, "entity_type")
                                                                                    : QStringLiteral("student");
    if (keepFileChoiceOrder && op == kSaveStudentSettings
        && co_await olderFileChoiceWaits(entityId, *scope, row->value(QStringLiteral("created_at")).toLongLong()))
        co_return false;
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
    if (co_await resolveCurrentSyncScope() != scope)
        co_return false;

    std::exception_ptr failure;
    try {
        co_await execute(*credential, id, entityId, entityType, op, *payload);
    } catch (...) {
        failure = std::current_exception();
    }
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
    const qint64 attempts = row->value(QStringLiteral("attempts")).toLongLong() + 1;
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

// ---- Drain ----

QCoro::Task<> NodeSyncService::drainPending(int limit)
{
    SharedResult<> drain;
    if (m_drain) {
        drain = *m_drain;
    } else {
        m_drain = drain;
        ErrorZone::launch(runDrain(limit, drain, ++m_drainGeneration));
    }
    co_await drain;
}

QCoro::Task<> NodeSyncService::runDrain(int limit, SharedResult<> running, quint64 generation)
{
    std::exception_ptr failure;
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
        if (!failure && m_markFailure)
            failure = std::exchange(m_markFailure, nullptr);
        if (!failure)
            co_await pruneIfDue();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    m_markFailure = nullptr;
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
    QCoro::Task<> recovery = m_options.rewardRecovery ? m_options.rewardRecovery() : NodeSyncHooks::instance().recoverLessonRewards();
    ErrorZone::launch(ignoringFailure(std::move(recovery), QStringLiteral("lesson reward recovery")));
}

QCoro::Task<> NodeSyncService::pruneIfDue()
{
    const qint64 now = Clock::nowMs();
    // The open step pruned already; drains keep a long-running app tidy.
    if (!m_lastPruneMs) {
        m_lastPruneMs = now;
        co_return;
    }
    if (now - *m_lastPruneMs < m_options.pruneInterval.count())
        co_return;
    m_lastPruneMs = now;
    co_await DBHelper::instance().pruneFinishedOutboxRows();
}

QCoro::Task<bool> NodeSyncService::drainScopeHolds(QString scope, std::shared_ptr<int> revision)
{
    // The scope is read from the stored tokens, and every token change that names another
    // identity moves the session revision: while the revision stands, so does the scope.
    if (!SessionScopeChanges::steady())
        co_return false;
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
    const auto revision = std::make_shared<int>(SessionScopeChanges::revision());
    if (!scope || co_await resolveCurrentSyncScope() != scope)
        co_return;
    const std::optional<Credential> credential = co_await apiIfAvailable();
    if (!credential)
        co_return;
    co_await releaseRefusedAfterSignIn(*scope);
    SqliteDatabase db = co_await database();
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT id, op, entity_id, payload_json, next_attempt_at FROM sync_queue "
                       "WHERE status IN ('pending', 'failed') ORDER BY created_at ASC, rowid ASC"));
    const qint64 now = Clock::nowMs();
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
        std::optional<RowReadAhead> ahead;
        if (next && next->id == id)
            ahead = std::move(next);
        next.reset();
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

QCoro::Task<> NodeSyncService::releaseRefusedAfterSignIn(QString scope)
{
    const int revision = SessionScopeChanges::revision();
    if (revision == m_refusedReleaseRevision)
        co_return;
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

NodeSyncService::RowReadAhead NodeSyncService::readAhead(NodeSyncService *service, QString id, QString scope)
{
    RowReadAhead ahead;
    ahead.id = id;
    // Taken before the read is queued: a change queued in between shows as a moved ticket.
    ahead.ticket = SqliteWorker::changeTicket();
    ErrorZone::launch(feedSharedResult(service->readForSending(std::move(id), std::move(scope)), ahead.read));
    return ahead;
}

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
    if (!co_await drainScopeHolds(scope, std::move(revision)))
        co_return DrainResult::skipped;
    const RowRead read = co_await sendableRow(id, scope, std::move(ahead));
    const std::optional<QVariantMap> &row = read.row;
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
    if (op == kXpAdd && *heldXp) {
        co_await holdXp(id);
        co_await recordRewardsUpgrade(learner, scope);
        co_return DrainResult::skipped;
    }
    payload.remove(outbox_payload::kSyncScopeKey);

    std::exception_ptr failure;
    try {
        co_await execute(credential, id, entityId, entityType, op, payload);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        qCDebug(lcSync).noquote() << QStringLiteral("[cloud-sync] drained op=%1 entity=%2/%3").arg(op, entityType, entityId);
        noteSent(id);
        if (m_sentMarks.size() >= kSentMarkGroup)
            co_await flushSentMarks();
        if (m_markFailure)
            std::rethrow_exception(std::exchange(m_markFailure, nullptr));
        co_await lessonChanged(op, scope);
        co_return DrainResult::sent;
    }

    const RowOutcome outcome = classify(op, failure);
    const qint64 attempts = row.value(QStringLiteral("attempts")).toLongLong() + 1;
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
    QVariantMap values = retryValues(outcome, attempts);
    values.insert(QStringLiteral("status"), QStringLiteral("pending"));
    co_await updateRow(id, values);
    co_return outcome.timedOut ? DrainResult::timedOut : DrainResult::retry;
}

// ---- Executing an operation ----

void NodeSyncService::setActivity(int runningDelta, int finishedDelta)
{
    m_runningOperations += runningDelta;
    m_syncActivity = SyncActivity(m_runningOperations, m_syncActivity.finished() + finishedDelta);
    Q_EMIT syncActivityChanged(m_syncActivity);
}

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
        m_reachability = SyncReachability::rejected;
        try {
            std::rethrow_exception(failure);
        } catch (const HttpException &error) {
            if (!error.response())
                m_reachability = SyncReachability::offline;
        } catch (...) {
        }
    }
    credential.rowId->clear();
    setActivity(-1, 1);
    if (failure)
        std::rethrow_exception(failure);
}

NodeSyncService::RowOutcome NodeSyncService::classify(const QString &op, std::exception_ptr failure)
{
    RowOutcome outcome;
    try {
        std::rethrow_exception(failure);
    } catch (const HttpException &error) {
        const int status = error.statusCode();
        if (!error.response() || status <= 0) {
            outcome.code = QStringLiteral("NETWORK_UNAVAILABLE");
            outcome.timedOut = error.kind() == HttpErrorKind::receiveTimeout;
            outcome.unreachable = !outcome.timedOut;
            return outcome;
        }
        outcome.status = status;
        outcome.code = QStringLiteral("HTTP_") + QString::number(status);
        const QJsonObject body = outbox_payload::mapOf(error.response()->json());
        outcome.upgradeRequired = op == kXpAdd && status == 426 && body.value(QStringLiteral("code")) == QJsonValue(kUpgradeRequired);
        outcome.replaced = op == kCatchupComplete && status == 409
            && body.value(QStringLiteral("error")) == QJsonValue(QStringLiteral("assignment_no_longer_active"));
        // A 4xx answer says the row itself is wrong, except for the statuses that may pass:
        // 401 (the session is renewed), 408 (time-out), 409 (conflict) and 429 (too many requests).
        outcome.refused = !outcome.upgradeRequired && !outcome.replaced && status >= 400 && status < 500 && status != 401
            && status != 408 && status != 409 && status != 429;
    } catch (...) {
        outcome.code = QStringLiteral("SYNC_UNCONFIRMED");
    }
    return outcome;
}

QVariantMap NodeSyncService::retryValues(const RowOutcome &outcome, qint64 attempts) const
{
    const qint64 now = Clock::nowMs();
    QVariantMap values{{QStringLiteral("attempts"), attempts},
                       {QStringLiteral("last_error"), outcome.code},
                       {QStringLiteral("updated_at"), now},
                       {QStringLiteral("next_attempt_at"), QVariant()}};
    // Not reaching the server says nothing about the row: it is due again at the next drain.
    if (outcome.unreachable)
        return values;
    const qint64 cap = m_options.retryDelayMax.count();
    qint64 delay = std::min<qint64>(m_options.retryDelay.count(), cap);
    for (qint64 i = 1; i < attempts && delay < cap; ++i)
        delay = std::min(delay * 2, cap);
    values.insert(QStringLiteral("next_attempt_at"), now + delay);
    return values;
}

QVariantMap NodeSyncService::refusedValues(const RowOutcome &outcome, qint64 attempts) const
{
    return {{QStringLiteral("status"), QStringLiteral("refused")},
            {QStringLiteral("attempts"), attempts},
            {QStringLiteral("last_error"), outcome.code},
            {QStringLiteral("updated_at"), Clock::nowMs()},
            {QStringLiteral("next_attempt_at"), QVariant()}};
}

void NodeSyncService::logRefused(const QString &op, const RowOutcome &outcome)
{
    // Operation and status only: payloads hold learners' data.
    const QString when = outcome.status == 426 ? QStringLiteral("the next start") : QStringLiteral("the next start or sign-in");
    qCWarning(lcSync).noquote() << QStringLiteral("[cloud-sync] refused op=%1 status=%2 (kept; tried again after %3)")
                                       .arg(op, QString::number(outcome.status), when);
}

QCoro::Task<bool> NodeSyncService::olderFileChoiceWaits(QString learner, QString scope, qint64 createdAt)
{
    SqliteDatabase db = co_await database();
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT id, status, entity_id, payload_json FROM sync_queue "
                       "WHERE op = ? AND status IN ('pending', 'failed') AND created_at <= ?"),
        {kSaveSelectedFile, createdAt});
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
    const auto text = [&field](const char *key) { return outbox_payload::str(field(key)); };

    if (op == kLessonCompleted) {
        co_await api->postLessonCompletion(payload, textOf(field("studentSlug")));
    } else if (op == kSaveStudentSettings) {
        QJsonObject settings = payload;
        settings.remove(kSettingsUpdatedAtKey);
        co_await api->postStudentSettingsSync(outbox_payload::asInt(payload.value(kSettingsUpdatedAtKey)), settings, entityId);
    } else if (op == kSaveSelectedFile) {
        co_await api->postSelectedFileSync(text("feature").value_or(QString()), text("fileName").value_or(QString()),
                                           text("language"), outbox_payload::asInt(field("speedMs")),
                                           text("studentSlug").value_or(entityId));
    } else if (op == kScheduleSyncDay) {
        const QJsonValue space = field("teachingSpaceSlug");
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
        throw StateError(QStringLiteral("Unsupported sync op: %1 (%2/%3)").arg(op, entityType, entityId));
    }
}

QCoro::Task<QJsonObject> NodeSyncService::matchLocalCatchup(std::shared_ptr<NodeBackendApi> api, QJsonObject payload)
{
    const QString learner = outbox_payload::str(payload.value(QStringLiteral("studentSlug"))).value_or(QString());
    const QList<QJsonObject> assignments = co_await api->getCatchupAssignments(learner);
    const QJsonValue target = payload.value(QStringLiteral("target"));
    const QJsonValue wantedTarget = target.isNull() || target.isUndefined() ? QJsonValue(QStringLiteral("center")) : target;
    QList<QJsonObject> matches;
    for (const QJsonObject &assignment : assignments) {
        const QJsonValue slug = assignment.contains(QStringLiteral("student_slug")) ? assignment.value(QStringLiteral("student_slug"))
                                                                                     : assignment.value(QStringLiteral("studentSlug"));
        const QJsonValue status = assignment.value(QStringLiteral("status"));
        const bool open = status == QJsonValue(QStringLiteral("assigned")) || status == QJsonValue(QStringLiteral("in_progress"))
            || status == QJsonValue(QStringLiteral("completed"));
        if (slug == QJsonValue(learner) && assignment.value(QStringLiteral("day")) == payload.value(QStringLiteral("day"))
            && assignment.value(QStringLiteral("slot")) == payload.value(QStringLiteral("slot"))
            && assignment.value(QStringLiteral("target")) == wantedTarget && open)
            matches.append(assignment);
    }
    if (matches.size() != 1)
        throw StateError(kNoMatchingAssignment);
    co_return matches.first();
}

// ---- Row bookkeeping ----

QCoro::Task<bool> NodeSyncService::hasHeldXp(std::optional<QString> scope, QString learner)
{
    if (!scope || learner.isEmpty())
        co_return false;
    SqliteDatabase db = co_await database();
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT entity_id, payload_json FROM sync_queue WHERE op = ? AND status = 'rewards_held'"), {kXpAdd});
    for (const QVariantMap &row : rows) {
        const std::optional<QJsonObject> payload = outbox_payload::payloadOf(row.value(QStringLiteral("payload_json")));
        if (payload && outbox_payload::stampedWith(*payload, scope) && rewardStudent(*payload, column(row, "entity_id")) == learner)
            co_return true;
    }
    co_return false;
}

QCoro::Task<> NodeSyncService::holdXp(QString id)
{
    co_await updateRow(id, {{QStringLiteral("status"), QStringLiteral("rewards_held")},
                            {QStringLiteral("last_error"), kUpgradeRequired},
                            {QStringLiteral("updated_at"), Clock::nowMs()}});
}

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
    if (co_await resolveCurrentSyncScope() == scope)
        m_lessonChanges.setValue(m_lessonChanges.value() + 1);
}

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
    m_sentMarks.append({id, Clock::nowMs()});
    if (!m_markTimer) {
        m_markTimer = new QTimer(this);
        m_markTimer->setSingleShot(true);
        connect(m_markTimer, &QTimer::timeout, this, [this] { ErrorZone::launch(flushSentMarksOnTimer()); });
    }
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
        if (epoch == m_marksEpoch && m_drain)
            m_markFailure = std::current_exception();
        qCWarning(lcSync).noquote() << QStringLiteral("[cloud-sync] sent rows not marked yet: ")
                                           + describeError(std::current_exception());
    }
}

void NodeSyncService::storeSentMarksBeforeStop()
{
    if (m_markTimer)
        m_markTimer->stop();
    if (m_seenConnection == 0 || (m_sentMarks.isEmpty() && m_storingMarks.isEmpty()))
        return;
    // Posted as one job that commits once; it runs before the worker stops.
    QList<SqliteBatchStatement> batch{{QStringLiteral("BEGIN IMMEDIATE"), {}}};
    const QString mark = QStringLiteral("UPDATE sync_queue SET status = 'done', updated_at = ? WHERE id = ? AND status <> 'done'");
    for (const auto &[id, sentAt] : std::as_const(m_sentMarks))
        batch.append({mark, {sentAt, id}});
    for (const QString &id : std::as_const(m_storingMarks))
        batch.append({mark, {Clock::nowMs(), id}});
    batch.append({QStringLiteral("COMMIT"), {}});
    m_sentMarks.clear();
    if (SqliteWorker *worker = SqliteWorker::instance())
        worker->statements(m_seenConnection, 0, batch);
}

QCoro::Task<> NodeSyncService::flushSentMarks(DbWriteScope lock)
{
    if (m_sentMarks.isEmpty())
        co_return;
    QList<QVariantList> marks;
    QStringList ids;
    marks.reserve(m_sentMarks.size());
    for (const auto &[id, sentAt] : std::as_const(m_sentMarks)) {
        marks.append(QVariantList{sentAt, id});
        ids.append(id);
        m_storingMarks.insert(id);
    }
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
    if (epoch == m_marksEpoch) {
        for (const QString &id : std::as_const(ids))
            m_storingMarks.remove(id);
    }
    if (failure)
        std::rethrow_exception(failure);
}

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

// ---- Queries ----

QCoro::Task<std::optional<QString>> NodeSyncService::homeLessonSubmission(QString assignmentId)
{
    const std::optional<QString> scope = co_await resolveCurrentSyncScope();
    if (!scope || assignmentId.isEmpty())
        co_return std::nullopt;
    SqliteDatabase db = co_await database();
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT id, status, payload_json FROM sync_queue "
                       "WHERE op = ? AND entity_id = ? AND status IN ('pending', 'failed', 'done')"),
        {kCatchupComplete, assignmentId});
    std::optional<QString> found;
    for (const QVariantMap &row : rows) {
        const std::optional<QJsonObject> payload = outbox_payload::payloadOf(row.value(QStringLiteral("payload_json")));
        if (!payload || !outbox_payload::stampedWith(*payload, scope))
            continue;
        if (statusOf(row) == QLatin1String("done")) {
            found = QStringLiteral("submitted");
            break;
        }
        found = QStringLiteral("pending");
    }
    if (co_await resolveCurrentSyncScope() != scope)
        co_return std::nullopt;
    co_return found;
}

QCoro::Task<QHash<QString, QString>> NodeSyncService::homeLessonSubmissions(QSet<QString> assignmentIds)
{
    QHash<QString, QString> answers;
    const std::optional<QString> scope = co_await resolveCurrentSyncScope();
    if (!scope || assignmentIds.isEmpty())
        co_return answers;
    SqliteDatabase db = co_await database();
    // Only the asked assignments' rows leave the database: sent rows are kept for good.
    QVariantList args{kCatchupComplete};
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
    const std::optional<QString> scope = co_await resolveCurrentSyncScope();
    SqliteDatabase db = co_await database();
    const QList<QVariantMap> rows = co_await db.rawQuery(
        QStringLiteral("SELECT id, status, payload_json FROM sync_queue WHERE op = ? AND status IN ('pending', 'failed')"),
        {kScheduleSyncDay});
    for (const QVariantMap &row : rows) {
        const std::optional<QJsonObject> payload = outbox_payload::payloadOf(row.value(QStringLiteral("payload_json")));
        if (!payload || statusOf(row) == QLatin1String("done"))
            continue;
        if (!outbox_payload::stampOf(*payload).isNull() && !outbox_payload::stampedWith(*payload, scope))
            continue;
        if (textOf(payload->value(QStringLiteral("franchiseId"))) != franchiseId)
            continue;
        const QString rowDay = textOf(payload->value(QStringLiteral("day")));
        if (rowDay == day || isEarlierSameWeekday(rowDay, day))
            co_return true;
    }
    co_return false;
}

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
        if (!payload || outbox_payload::stampOf(*payload) != stampFor(scope))
            continue;
        const QJsonValue revision = payload->value(kSettingsUpdatedAtKey);
        if (!revision.isDouble() || revision.toDouble() != static_cast<double>(revisionMs))
            continue;
        payload->remove(outbox_payload::kSyncScopeKey);
        payload->remove(kSettingsUpdatedAtKey);
        if (*payload == settings)
            co_return co_await resolveCurrentSyncScope() == scope;
    }
    co_return false;
}

#include "moc_node_sync_service.cpp"
