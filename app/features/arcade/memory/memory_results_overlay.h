#pragma once

#include "features/rewards/ledger/rewards/arcade_reward_summary.h"
#include "features/arcade/memory/memory_progress_store.h"
#include "features/arcade/memory/memory_result.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class MemoryPanel;
class QLabel;
class QScrollArea;
class QVariantAnimation;

// Three stars in a row, the middle one larger, as many gold from the left as were earned; read as
// one label.
class MemoryResultStars : public QWidget
{
    Q_OBJECT

public:
    MemoryResultStars(int stars, bool timed, QWidget *parent = nullptr);

    int stars() const { return m_stars; }
    QSize sizeHint() const override { return QSize(184, 72); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_stars;
};

// The panel over a finished memory board: Rur, the stars, a title, what the board earned, its
// time, moves and accuracy, and the way on to the next level or back to the levels.
class MemoryResultsOverlay : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaximumPanelWidth = 480;
    static constexpr int kGrowMs = 550;

    // `summary`, when given, replaces the reward pill and the note. A result whose stamped
    // challenge cannot be rebuilt raises the challenge's ArgumentError.
    MemoryResultsOverlay(std::optional<ArcadeRewardSummaryController::Arguments> summary, MemoryResult result,
                         std::optional<QString> rewardLine, std::optional<QString> note, MemoryProgressUpdate update,
                         bool canPlayNext, std::function<void()> onBack, std::function<void()> onNext,
                         QWidget *parent = nullptr);

    // Timed: the result's timed stars; free: 3 from accuracy 0.9, 2 from 0.65, else 1.
    static int starsFor(const MemoryResult &result);
    // round(accuracy × 100) + "%", halves away from zero.
    static QString accuracyText(double accuracy);

    int stars() const { return m_stars; }
    // The panel's current size against its full size (0.85 → 1 while it grows in).
    double panelScale() const { return m_scale; }
    ArcadeRewardSummary *summary() const { return m_summary; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    int m_stars = 0;
    double m_scale = 1.0;
    QScrollArea *m_scroll = nullptr;
    QPointer<ArcadeRewardSummary> m_summary;
    QVariantAnimation *m_grow = nullptr;
};
