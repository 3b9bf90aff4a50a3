#pragma once

#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "features/family/client/player_repository.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

class ScheduledTimer;
class TimerFactory;

// Sends a child's queued arcade learning observations to the family service while the child's home
// is open, in batches of at most 20, and lets the journal forget exactly what the service accepted.
// It uploads only while the session it was made under lasts and only when the service names this
// arcade id among the credential's learner aliases.
class PlayerLearningSync : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kInterval{30};
    static constexpr int kBatchesPerPass = 3;
    static const QString kFormat;

    // Starts at once: listens to the journal's notices, the 30 s timer and the application
    // becoming active, and runs a first pass. The system's timers when none are given.
    PlayerLearningSync(const PlayerRepository &client, QString arcadeId, ArcadePlatformStore journal,
                       TimerFactory *timers = nullptr, QObject *parent = nullptr);
    ~PlayerLearningSync() override;

    // One upload pass when there may be something to send and none runs; never fails.
    void flush();
    // Stops for good; a pass waiting on the network acknowledges nothing more.
    void dispose();

    const QString &arcadeId() const { return m_arcadeId; }
    bool dirty() const { return m_dirty; }
    bool inFlight() const { return m_inFlight; }
    bool closed() const { return m_closed; }

private:
    bool current() const;
    void markDirty();
    QCoro::Task<> pass();
    // The batches of one pass; throws on any failure.
    QCoro::Task<> sendBatches();

    PlayerRepository m_client;
    QString m_arcadeId;
    ArcadePlatformStore m_journal;
    int m_revision = 0;
    bool m_inFlight = false;
    bool m_closed = false;
    bool m_dirty = true;
    std::unique_ptr<ScheduledTimer> m_timer;
    QList<QMetaObject::Connection> m_connections;
};
