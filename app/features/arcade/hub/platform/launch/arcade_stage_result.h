#pragma once

#include "features/arcade/hub/platform/launch/arcade_stage.h"
#include "features/arcade/hub/platform/launch/arcade_stage_completion.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ArcadeRewardSummary;
class ArcadeUnlockBurst;
class QLabel;
class QPushButton;
class QVariantAnimation;

// The page laid over a finished stage game: the stars, what opened, the reward and the way on.
// It shows only what the completion holds and cannot fail; only its first choice counts.
class ArcadeStageResult : public QWidget
{
    Q_OBJECT

public:
    using Choose = std::function<void(std::optional<ArcadeStage>)>;
    static constexpr int kAnimationMs = 1400;
    static constexpr int kColumnWidth = 520;

    ArcadeStageResult(ArcadeStage stage, ArcadeStageCompletion completion, Choose onChoose, QString language,
                      QWidget *parent = nullptr);
    ~ArcadeStageResult() override;

    const ArcadeStageCompletion &completion() const { return m_completion; }
    bool passed() const { return m_completion.stars >= 2; }
    bool levelUnlocked() const;
    bool adventureComplete() const { return passed() && m_stage.isLast(); }

    QString tr(const QString &english, const QString &afrikaans) const { return af() ? afrikaans : english; }
    bool af() const { return m_language == QLatin1String("af"); }

    QLabel *headline() const { return m_headline; }
    QLabel *label() const { return m_label; }
    QLabel *message() const { return m_message; }
    QLabel *timeLine() const { return m_timeLine; }
    QLabel *score() const { return m_score; }
    QLabel *rewardNote() const { return m_rewardNote; }
    ArcadeRewardSummary *rewardSummary() const { return m_rewardSummary; }
    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *replayButton() const { return m_replay; }
    QPushButton *backButton() const { return m_back; }
    ArcadeUnlockBurst *burst() const { return m_burst; }
    // Whether accessible navigation is on (QAccessible::isActive()); tests force it, because the
    // offscreen platform has no accessibility bridge.
    static bool accessibleNavigation();
    static void setAccessibleNavigationForTesting(std::optional<bool> active);

    // The animation's value, 0..1.
    double animationValue() const;
    // The scale of big star i (0..2) at the current animation value.
    double starScale(int index) const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void choose(std::optional<ArcadeStage> stage);
    void build();

    ArcadeStage m_stage;
    ArcadeStageCompletion m_completion;
    Choose m_onChoose;
    QString m_language;
    bool m_busy = false;
    bool m_started = false;
    QVariantAnimation *m_animation = nullptr;
    QWidget *m_stars = nullptr;
    QLabel *m_headline = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_timeLine = nullptr;
    QLabel *m_score = nullptr;
    QLabel *m_rewardNote = nullptr;
    ArcadeRewardSummary *m_rewardSummary = nullptr;
    QPushButton *m_primary = nullptr;
    QPushButton *m_replay = nullptr;
    QPushButton *m_back = nullptr;
    ArcadeUnlockBurst *m_burst = nullptr;
};
