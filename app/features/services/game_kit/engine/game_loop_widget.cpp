/*
 * Carries a game from first show to removal, with m_loaded, m_paused and m_removed deciding what
 * may happen at any time. The first show starts an asynchronous load; its success sets m_loaded
 * and starts the ticker, and each tick advances the game and asks for a repaint. Pointer events go
 * through one hit test, which finds nothing before loading or after removal. Removal is final:
 * frames stop and only the background is painted from then on.
 */
#include "features/services/game_kit/engine/game_loop_widget.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/services/game_kit/engine/game_component.h"

#include <QMouseEvent>
#include <QPainter>

GameLoopWidget::GameLoopWidget(std::unique_ptr<Game> game, TimerFactory &timers, QWidget *parent)
    : QWidget(parent), m_game(std::move(game)), m_timers(timers), m_now(timers.monotonicSource())
{
    // Without tracking, Qt sends move events only while a button is held, and hover would not
    // follow a free pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

GameLoopWidget::~GameLoopWidget()
{
    removeGame();
}

void GameLoopWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be hidden and shown again, so the flag keeps a second show from loading the
    // game twice.
    if (m_loadStarted || m_removed)
        return;
    m_loadStarted = true;
    m_game->setSize(QSizeF(size()));
    ErrorZone::launch(load(QPointer<GameLoopWidget>(this), m_game.get()));
}

// Static and given a QPointer because the widget may be destroyed while the load is suspended; no
// member is touched until the check after the wait has passed.
QCoro::Task<> GameLoopWidget::load(QPointer<GameLoopWidget> self, Game *game)
{
    std::exception_ptr error;
    try {
        co_await game->onLoad();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || self->m_removed)
        co_return;
    if (error) {
        self->m_loadException = error;
        try {
            std::rethrow_exception(error);
        } catch (const AppException &known) {
            self->m_loadError = known.message();
        } catch (...) {
            self->m_loadError = describeError(error);
        }
        Q_EMIT self->loadFailed(self->m_loadError);
        co_return;
    }
    self->m_loaded = true;
    // m_loaded must be set first, since startFrames() returns without it. If pause() came during
    // the load, no ticker starts here and resume() starts it later.
    self->startFrames();
    self->update();
    Q_EMIT self->loaded();
}

void GameLoopWidget::startFrames()
{
    // The m_ticker test makes a repeated resume() harmless: a running ticker and its last tick
    // stay as they are.
    if (!m_loaded || m_paused || m_removed || m_ticker)
        return;
    m_lastTick = m_now();
    m_ticker = m_timers.periodic(kFrameInterval, [this] { frame(); });
}

void GameLoopWidget::frame()
{
    const std::chrono::microseconds now = m_now();
    // Seconds as a fraction: a clock that moved on by 16,667 microseconds gives 0.016667.
    const double dt = std::chrono::duration<double>(now - m_lastTick).count();
    m_lastTick = now;
    m_game->runFrame(dt);
    // A frame may destroy the hovered component, so the raw pointer is dropped once its lifetime
    // token has expired.
    if (m_hoveredLife.expired())
        m_hovered = nullptr;
    update();
}

void GameLoopWidget::pause()
{
    m_paused = true;
    m_ticker.reset();
}

void GameLoopWidget::resume()
{
    m_paused = false;
    startFrames();
}

void GameLoopWidget::removeGame()
{
    if (m_removed)
        return;
    // Set before the game is told, so a nested call returns at once and the destructor does not
    // notify a second time.
    m_removed = true;
    m_ticker.reset();
    m_hovered = nullptr;
    m_game->notifyRemoved();
}

void GameLoopWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_game->backgroundColor());
    if (!m_loaded || m_removed)
        return;
    m_game->renderTree(painter);
}

void GameLoopWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_removed || event->size() == event->oldSize())
        return;
    m_game->onGameResize(QSizeF(event->size()));
}

namespace {
// Lists a parent before its children, in paint order. A child that is not loaded or is being
// removed hides its whole subtree from taps.
void collectGameLoopTappable(GameComponent &component, std::vector<GameComponent *> &out)
{
    for (GameComponent *child : component.childrenInPaintOrder()) {
        if (!child->isLoaded() || child->isRemoving())
            continue;
        if (child->hasTapArea())
            out.push_back(child);
        collectGameLoopTappable(*child, out);
    }
}
} // namespace

GameComponent *GameLoopWidget::componentAt(QPointF point) const
{
    if (!m_loaded || m_removed)
        return nullptr;
    std::vector<GameComponent *> tappable;
    collectGameLoopTappable(*m_game, tappable);
    // Walked backwards so that what is painted last is hit first. A component whose transform has
    // no inverse, such as one scaled to zero, cannot be hit.
    for (auto it = tappable.rbegin(); it != tappable.rend(); ++it) {
        bool invertible = false;
        const QPointF local = (*it)->surfaceTransform().inverted(&invertible).map(point);
        if (invertible && QRectF(QPointF(0, 0), (*it)->size()).contains(local))
            return *it;
    }
    return nullptr;
}

void GameLoopWidget::mousePressEvent(QMouseEvent *event)
{
    GameComponent *target = componentAt(event->position());
    if (!target || event->button() != Qt::LeftButton)
        return;
    const QPointF local = target->surfaceTransform().inverted().map(event->position());
    target->onTapDown(local);
}

void GameLoopWidget::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(componentAt(event->position()));
}

void GameLoopWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(nullptr);
}

void GameLoopWidget::setHovered(GameComponent *component)
{
    // Must come before the comparison: a new component could sit at a destroyed one's address and
    // pass for it, and onHoverExit() must not run on a destroyed object.
    if (m_hoveredLife.expired())
        m_hovered = nullptr;
    if (component == m_hovered)
        return;
    if (m_hovered)
        m_hovered->onHoverExit();
    m_hovered = component;
    m_hoveredLife = component ? component->lifetime() : std::weak_ptr<bool>();
    if (m_hovered)
        m_hovered->onHoverEnter();
}
