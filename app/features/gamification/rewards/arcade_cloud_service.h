#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>

class QTimer;

// The single client of the arcade cloud and rewards service. Its background sync runs at launch,
// every 30 s while the app is in the foreground, on resume, and 2 s after the last local progress
// change of a player.
class ArcadeCloudService : public QObject
{
    Q_OBJECT
public:
    struct Timing
    {
        std::chrono::milliseconds localChangeDelay{2000};
        std::chrono::milliseconds period{30000};
    };

    static ArcadeCloudService &instance();

    // Starts the background sync; only the first call has an effect. Returns at once.
    void start();
    bool isStarted() const { return m_started; }

    // Players whose progress changed on this device, in the order first seen.
    QStringList trackedPlayers() const { return m_tracked; }

    // Tests: replaces the instance by a fresh, unstarted one (with these durations).
    static void resetForTesting();
    static void resetForTesting(Timing timing);

Q_SIGNALS:
    // A sync pass over `players` begins.
    void syncStarted(const QStringList &players, bool refreshFromService);

private:
    explicit ArcadeCloudService(Timing timing);

    bool hasSignedInSession() const;
    void onLocalProgressChanged(const QString &studentId);
    void onApplicationStateChanged(Qt::ApplicationState state);
    void syncSoon(bool refreshFromService);
    QCoro::Task<> syncTracked(QStringList players, bool refreshFromService);

    Timing m_timing;
    bool m_started = false;
    bool m_paused = false;
    QStringList m_tracked;
    // Players a sync pass is working on: their own writes must not schedule another pass.
    QSet<QString> m_handling;
    QTimer *m_localChangeTimer = nullptr;
    QTimer *m_periodicTimer = nullptr;
};
