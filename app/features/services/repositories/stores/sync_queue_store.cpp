/*
 * Passes sends straight to the outbox service and puts drains behind a throttle. The time of the
 * last admitted drain is static, so separate store objects hold each other back.
 */
#include "features/services/repositories/stores/sync_queue_store.h"

#include "core/clock.h"
#include "backend/sync/node_sync_service.h"

namespace {
const QString kGlobalDrainKey = QStringLiteral("global");

QCoro::Task<> skippedDrain()
{
    co_return;
}
} // namespace

QHash<QString, qint64> SyncQueueStore::s_lastDrainAtMsByScope;

SyncQueueStore::SyncQueueStore(NodeSyncService &outbox) : m_outbox(outbox) {}

SyncQueueStore::SyncQueueStore() : SyncQueueStore(NodeSyncService::instance()) {}

QCoro::Task<> SyncQueueStore::drainPending()
{
    const qint64 now = Clock::nowMs();
    const qint64 last = s_lastDrainAtMsByScope.value(kGlobalDrainKey, 0);
    // Zero means no drain yet, so the first request passes. After one at 1000 ms, a request at
    // 1599 is skipped and one at 1600 goes through.
    if (last != 0 && now - last < kDrainThrottleMs)
        return skippedDrain();
    s_lastDrainAtMsByScope.insert(kGlobalDrainKey, now);
    return m_outbox.drainPending(kDrainLimit);
}

QCoro::Task<bool> SyncQueueStore::sendOrQueue(QString entityId, QString entityType, QString op, QJsonObject payload)
{
    return m_outbox.sendOrQueue(std::move(entityId), std::move(entityType), std::move(op), std::move(payload));
}

void SyncQueueStore::resetForTesting()
{
    s_lastDrainAtMsByScope.clear();
}
