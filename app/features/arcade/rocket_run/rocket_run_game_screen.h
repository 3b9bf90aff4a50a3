#pragma once

#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class ChoiceButtonsPanel;
class HudStatsBar;
class QLabel;
class ReadingPanel;
class RocketRunRocketView;
class TimerFactory;
struct GameSessionState;

// The rocket reading game itself: the figures, the passage with the rocket behind it, and the
// word buttons. Opens the results once the session it watches finishes.
class RocketRunGameScreen : public QWidget
{
    Q_OBJECT
public:
    // On the timers the rocket run's session runs on.
    explicit RocketRunGameScreen(QWidget *parent = nullptr);
    // Reads the time of its taps from `timers`, which must outlive it.
    explicit RocketRunGameScreen(TimerFactory &timers, QWidget *parent = nullptr);

    HudStatsBar *hud() const { return m_hud; }
    ReadingPanel *readingPanel() const { return m_reading; }
    ChoiceButtonsPanel *choices() const { return m_choices; }
    RocketRunRocketView *rocket() const { return m_rocket; }

private:
    void showState(const GameSessionState &state);
    void doneReading();
    void answer(const QString &choice);
    void openResults();

    std::function<std::chrono::microseconds()> m_now;
    // The moment the passage showed, or of the last "Done reading" or answer on this screen.
    std::optional<std::chrono::microseconds> m_mark;
    // The passage whose showing started the reading time.
    int m_timedSample = -1;
    bool m_wasFinished = false;
    QLabel *m_idle = nullptr;
    QWidget *m_play = nullptr;
    HudStatsBar *m_hud = nullptr;
    ReadingPanel *m_reading = nullptr;
    RocketRunRocketView *m_rocket = nullptr;
    ChoiceButtonsPanel *m_choices = nullptr;
};
