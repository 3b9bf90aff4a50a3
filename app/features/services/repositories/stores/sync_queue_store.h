#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

class NodeSyncService;

// The dashboards' way to the outbox: sends, and drains of up to 20 rows throttled to one per
// 600 ms across every store of the process, whichever account asks.
class SyncQueueStore
{
public:
    static constexpr int kDrainLimit = 20;
    static constexpr qint64 kDrainThrottleMs = 600;

    explicit SyncQueueStore(NodeSyncService &outbox);
    SyncQueueStore();

    // Completes at once, draining nothing, when a drain through any store was let through less
    // than 600 ms ago; a skipped request does not move that time.
    QCoro::Task<> drainPending();
    QCoro::Task<bool> sendOrQueue(QString entityId, QString entityType, QString op, QJsonObject payload);

    // Tests: forgets when the last drain was let through.
    static void resetForTesting();

private:
    NodeSyncService &m_outbox;
    static QHash<QString, qint64> s_lastDrainAtMsByScope;
};
