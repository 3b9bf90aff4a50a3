/*
 * Keeps a service watch on one player only while the wrapping widget is in front of the user.
 * Show, hide, navigation, app-state and session events all end in update(), which compares the
 * wanted revision-and-key string with the active one and then keeps, stops or plans a watch. A
 * planned start runs later from the event loop and then suspends on the cloud service, so the
 * generation number captured at planning is checked at both points. stop() is the one place that
 * advances that number.
 */
#include "features/players/identity/arcade_player_watch.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_player_sync.h"

#include <QGuiApplication>
#include <QVBoxLayout>

#include <utility>

ArcadePlayerWatchController::ArcadePlayerWatchController(QObject *parent) : QObject(parent) {}

ArcadePlayerWatchController::~ArcadePlayerWatchController()
{
    stop();
}

bool ArcadePlayerWatchController::mayWatch() const
{
    // An empty m_lifecycle means no application state change has arrived yet; it does not block,
    // so a first watch needs no such event.
    return m_enabled && SessionScopeChanges::steady() && m_onTopPage && m_viewVisible
           && (!m_lifecycle || *m_lifecycle == Qt::ApplicationActive);
}

void ArcadePlayerWatchController::update()
{
    if (mayWatch()) {
        // Revision 4 and key "p1" give "4:p1". Repeated show or stack events give the same string
        // and leave the watch alone; a new revision or key does not.
        const QString wanted = QString::number(SessionScopeChanges::revision()) + QLatin1Char(':') + m_playerKey;
        if (wanted == m_activeKey)
            return;
        // This has to come first: stop() clears m_activeKey and advances m_generation, so the key
        // set below survives and the planned start carries the new number.
        stop();
        m_activeKey = wanted;
        planStart(m_generation, m_playerKey);
    } else if (!m_activeKey.isEmpty()) {
        stop();
    }
}

void ArcadePlayerWatchController::planStart(int generation, const QString &playerKey)
{
    // Queued, so the start follows the frame being drawn; a controller gone by then starts nothing.
    QMetaObject::invokeMethod(
        this,
        [this, generation, playerKey] {
            if (m_generation == generation)
                ErrorZone::launch(start(generation, playerKey));
        },
        Qt::QueuedConnection);
}

QCoro::Task<> ArcadePlayerWatchController::start(int generation, QString playerKey)
{
    // The controller may be destroyed while watchPlayer() is awaited, so self is tested before any
    // member is read after the suspension.
    QPointer<ArcadePlayerWatchController> self(this);
    std::function<void()> release = co_await ArcadeCloudService::instance().players().watchPlayer(playerKey);
    if (!self || m_generation != generation) {
        if (release)
            release();
        co_return;
    }
    // Stored before the refresh is awaited, so a stop() during the refresh can already release the
    // watch.
    m_stop = std::move(release);
    co_await ArcadeCloudService::instance().players().refreshPlayer(playerKey);
}

void ArcadePlayerWatchController::stop()
{
    ++m_generation;
    // m_stop is emptied before the call, so a second or nested stop() finds nothing and each watch
    // is released once.
    if (std::function<void()> release = std::exchange(m_stop, {}))
        release();
    m_activeKey.clear();
}

void ArcadePlayerWatchController::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    m_lifecycle = state;
    update();
}

void ArcadePlayerWatchController::sessionRevisionChanged()
{
    stop();
    update();
}

ArcadePlayerWatch::ArcadePlayerWatch(QString playerKey, QWidget *child, bool enabled, QWidget *parent)
    : QWidget(parent), m_child(child), m_controller(new ArcadePlayerWatchController(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    m_controller->setPlayerKey(playerKey);
    m_controller->setEnabled(enabled);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ArcadePlayerWatch::didChangeAppLifecycleState);
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, m_controller,
            &ArcadePlayerWatchController::sessionRevisionChanged);
}

ArcadePlayerWatch::~ArcadePlayerWatch()
{
    // The signals are cut before the final stop(), because after it an incoming signal could reach
    // update() and plan a new watch.
    disconnect(m_stackConnection);
    disconnect(qGuiApp, nullptr, this, nullptr);
    disconnect(&SessionScopeChanges::instance(), nullptr, m_controller, nullptr);
    m_controller->stop();
}

void ArcadePlayerWatch::setPlayerKey(const QString &playerKey)
{
    if (playerKey == m_controller->playerKey())
        return;
    m_controller->stop();
    m_controller->setPlayerKey(playerKey);
    refresh();
}

void ArcadePlayerWatch::setEnabled(bool enabled)
{
    if (enabled == m_controller->isEnabled())
        return;
    m_controller->stop();
    m_controller->setEnabled(enabled);
    refresh();
}

void ArcadePlayerWatch::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    m_controller->didChangeAppLifecycleState(state);
}

void ArcadePlayerWatch::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void ArcadePlayerWatch::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    refresh();
}

void ArcadePlayerWatch::refresh()
{
    // Looked up on each refresh, since the widget may have moved under another navigator; the
    // stack connection then moves with it.
    Navigator *navigator = Navigator::of(this);
    if (navigator != m_navigator.data()) {
        disconnect(m_stackConnection);
        m_navigator = navigator;
        if (navigator)
            m_stackConnection = connect(navigator, &Navigator::stackChanged, this, &ArcadePlayerWatch::refresh);
    }
    bool onTop = true;
    if (navigator)
        onTop = navigator->topPageHolds(this);
    m_controller->setOnTopPage(onTop);
    m_controller->setViewVisible(isVisible());
    m_controller->update();
}

#include "moc_arcade_player_watch.cpp"
