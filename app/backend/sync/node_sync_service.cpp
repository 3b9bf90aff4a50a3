#include "backend/sync/node_sync_service.h"

#include "backend/sync/outbox_row_fields.h"
#include "backend/sync/outbox_payload.h"

#include "backend/api/node_backend_api.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/player_credential.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "data/database/local_database.h"
#include "data/database/database_schema.h"
#include "data/database/sqlite_worker.h"
#include "core/utils/json_read.h"
#include "core/utils/uri_component.h"

#include <QTimer>

#include <chrono>

namespace {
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
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    if (db.connectionId() != m_seenConnection) {
        co_await DatabaseSchema::ensureTablesExist(db);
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

#include "moc_node_sync_service.cpp"
