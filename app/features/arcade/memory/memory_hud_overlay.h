#pragma once

#include "features/arcade/memory/memory_hud_data.h"
#include "features/services/game_kit/rules/memory_level_config.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class GameAudioController;
class MemoryAudioButtons;
class MemoryIconButton;
class QLabel;

// The bar under the HUD's figures: matched pairs over all pairs.
class MemoryHudProgressBar : public QWidget
{
    Q_OBJECT

public:
    MemoryHudProgressBar(int height, QWidget *parent = nullptr);

    double fraction() const { return m_fraction; }
    void setFraction(double fraction);
    QSize sizeHint() const override { return QSize(120, m_height); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_height;
    double m_fraction = 0;
};

// The panel above a memory board: the back button, the level, the sound switches, the board's
// time, moves and pairs, a progress bar, a prompt that follows the board and what the board earns.
// It keeps nothing of its own: it redraws from the board's HUD value whenever a new one is
// published.
class MemoryHudOverlay : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaximumWidth = 880;

    // `hud` null: the empty figures.
    MemoryHudOverlay(MemoryHudNotifier *hud, std::function<void()> onBack, int level, GameAudioController *audio,
                     MemoryCardMode cardMode, bool rewardAtFinish, bool practice, bool compact,
                     QWidget *parent = nullptr);

    // minutes ":" two-digit seconds; minutes are not capped.
    static QString timeText(int elapsedSeconds);
    static QString prompt(const MemoryHudData &data, MemoryCardMode cardMode);
    static QString rewardText(const MemoryHudData &data, bool practice, bool rewardAtFinish);

    MemoryIconButton *backButton() const { return m_back; }
    MemoryAudioButtons *audioButtons() const { return m_audio; }
    MemoryHudProgressBar *progressBar() const { return m_bar; }

private:
    QWidget *pill(const QString &objectName, int icon, const QString &caption, QLabel *&value);
    void redraw(const MemoryHudData &data);

    QPointer<MemoryHudNotifier> m_hud;
    MemoryCardMode m_cardMode;
    bool m_rewardAtFinish;
    bool m_practice;
    bool m_compact;
    MemoryIconButton *m_back = nullptr;
    MemoryAudioButtons *m_audio = nullptr;
    MemoryHudProgressBar *m_bar = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_moves = nullptr;
    QLabel *m_pairs = nullptr;
    QLabel *m_prompt = nullptr;
    QLabel *m_reward = nullptr;
};
