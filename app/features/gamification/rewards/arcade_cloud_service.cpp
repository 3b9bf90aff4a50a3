/*
 * Decides when the learners' arcade progress is synced: at start, at a fixed period, on return to
 * the foreground, and shortly after a local change. All of these lead through syncSoon() to
 * syncTracked(), which works on the players gathered in m_tracked by local changes. The service is
 * one shared object, and start() must be called before any of these triggers work.
 */
#include "features/gamification/rewards/arcade_cloud_service.h"

#include "core/error_zone.h"
#include "core/logging.h"
#include "core/session/session_scope_changes.h"
#include "features/gamification/progress_changes.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>

namespace {
ArcadeCloudService *s_instance = nullptr;
} // namespace

ArcadeCloudService &ArcadeCloudService::instance()
{
    if (!s_instance)
        s_instance = new ArcadeCloudService(Timing());
    return *s_instance;
}

void ArcadeCloudService::resetForTesting()
{
    resetForTesting(Timing());
}

void ArcadeCloudService::resetForTesting(Timing timing)
{
    // References taken from instance() earlier end here. The new service is not started, so a test
    // that needs syncing calls start() itself.
    delete s_instance;
    s_instance = new ArcadeCloudService(timing);
}

ArcadeCloudService::ArcadeCloudService(Timing timing) : m_timing(timing)
{
    m_localChangeTimer = new QTimer(this);
    m_localChangeTimer->setSingleShot(true);
    // Negative delays become 0, as a QTimer interval must not be negative.
    m_localChangeTimer->setInterval(std::max(m_timing.localChangeDelay, std::chrono::milliseconds(0)));
    // A local change asks for no refresh from the service, while the periodic timer below does.
    connect(m_localChangeTimer, &QTimer::timeout, this, [this] { syncSoon(false); });

    m_periodicTimer = new QTimer(this);
    m_periodicTimer->setInterval(std::max(m_timing.period, std::chrono::milliseconds(0)));
    connect(m_periodicTimer, &QTimer::timeout, this, [this] { syncSoon(true); });
}

void ArcadeCloudService::start()
{
    // A second call would connect the signals twice and handle each change twice.
    if (m_started)
        return;
    m_started = true;
    // The cast gives null under a plain QCoreApplication, which has no application state to
    // follow.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::applicationStateChanged, this, &ArcadeCloudService::onApplicationStateChanged);
    connect(&ProgressChanges::instance(), &ProgressChanges::localChanged, this, &ArcadeCloudService::onLocalProgressChanged);
    qCDebug(lcRewards).noquote() << "[cloud-sync] background sync started";
    syncSoon(true);
    m_periodicTimer->start();
}

bool ArcadeCloudService::hasSignedInSession() const
{
    // TODO(rewards): the reward scope of the signed-in account decides; until then a steady session.
    return SessionScopeChanges::steady();
}

void ArcadeCloudService::onLocalProgressChanged(const QString &studentId)
{
    const QString id = studentId.trimmed();
    // Changes reported while a player is being handled are ignored, so a sync does not schedule
    // itself again through its own writes.
    if (id.isEmpty() || m_handling.contains(id) || !hasSignedInSession())
        return;
    if (!m_tracked.contains(id))
        m_tracked.append(id);
    // Starting a running timer restarts it, so a burst of changes ends in one sync after the last
    // of them.
    m_localChangeTimer->start();
}

void ArcadeCloudService::onApplicationStateChanged(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        // Only a return from hidden or suspended syncs at once. Going inactive does not set
        // m_paused, so a brief loss of focus leaves the periodic timer running undisturbed.
        if (m_paused) {
            m_paused = false;
            syncSoon(true);
            m_periodicTimer->start();
        }
        break;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        m_paused = true;
        m_periodicTimer->stop();
        break;
    case Qt::ApplicationInactive:
        break;
    }
}

void ArcadeCloudService::syncSoon(bool refreshFromService)
{
    // The list is passed by value, so players added later wait for the next sync.
    ErrorZone::launch(syncTracked(m_tracked, refreshFromService), this);
}

QCoro::Task<> ArcadeCloudService::syncTracked(QStringList players, bool refreshFromService)
{
    for (const QString &player : players)
        m_handling.insert(player);
    Q_EMIT syncStarted(players, refreshFromService);
    // TODO(rewards): send each player's arcade cloud outbox and, with refreshFromService, pull the
    // service's state. Check a QPointer to this service after every wait.
    for (const QString &player : players)
        m_handling.remove(player);
    co_return;
}

#include "moc_arcade_cloud_service.cpp"
