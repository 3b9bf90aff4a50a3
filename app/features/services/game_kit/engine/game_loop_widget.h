#pragma once

#include "core/timer_factory.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class Game;
class GameComponent;

// The surface a game runs on. When first shown it sizes the game to itself and loads it; then a
// periodic timer (about 60 a second) runs frames, each with the time since the last one from the
// timers' monotonic clock, and repaints. Taps go to the top-most component whose tap area holds
// the point, hover follows the pointer. While paused no frame runs, and the first frame after
// resuming does not count the paused time. Destroying the surface removes the game.
class GameLoopWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::microseconds kFrameInterval{16667};

    explicit GameLoopWidget(std::unique_ptr<Game> game, TimerFactory &timers = TimerFactory::system(),
                            QWidget *parent = nullptr);
    ~GameLoopWidget() override;

    Game *game() const { return m_game.get(); }
    bool isLoaded() const { return m_loaded; }
    // The message of a failed load's error; empty otherwise.
    const QString &loadError() const { return m_loadError; }
    // The failed load's error itself.
    std::exception_ptr loadException() const { return m_loadException; }

    void pause();
    void resume();
    bool isPaused() const { return m_paused; }
    // Tells the game it is removed (once) and stops its frames. The game object stays until the
    // surface goes.
    void removeGame();

    // The component a tap at `point` (surface coordinates) reaches, if any.
    GameComponent *componentAt(QPointF point) const;

Q_SIGNALS:
    void loaded();
    void loadFailed(const QString &error);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    static QCoro::Task<> load(QPointer<GameLoopWidget> self, Game *game);
    void startFrames();
    void frame();
    void setHovered(GameComponent *component);

    std::unique_ptr<Game> m_game;
    TimerFactory &m_timers;
    std::function<std::chrono::microseconds()> m_now;
    TimerHandle m_ticker;
    std::chrono::microseconds m_lastTick{0};
    bool m_loadStarted = false;
    bool m_loaded = false;
    bool m_paused = false;
    bool m_removed = false;
    QString m_loadError;
    std::exception_ptr m_loadException;
    GameComponent *m_hovered = nullptr;
    std::weak_ptr<bool> m_hoveredLife;
};
