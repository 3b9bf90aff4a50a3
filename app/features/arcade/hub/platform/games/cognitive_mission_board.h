#pragma once

#include "features/services/game_kit/rules/arcade_mission_trial.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QList>
#include <QWidget>

#include <functional>

class MissionOptionGrid;
class QLabel;
class QProgressBar;
class SpaceButton;

// The board of a trial with a cognitive step: the challenge step and round, the sequence to
// remember or the question, and the options as large buttons. It judges nothing: a tap hands the
// option's text to `onChoose`.
class CognitiveMissionBoard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTwoColumnMinWidth = 260;
    static constexpr int kMinimumButtonHeight = 58;
    static constexpr QRgb kButtonColour = ArcadeColour::gold;
    static constexpr QRgb kLilac = ArcadeColour::violet;
    static constexpr QRgb kPink = ArcadeColour::cognitiveAccent;

    CognitiveMissionBoard(const ArcadeMissionTrial &trial, const QString &gameId, const QString &language, int round,
                          bool previewing, bool answerPending, bool recording,
                          std::function<void(const QString &)> onChoose, std::function<void()> onRetry,
                          QWidget *parent = nullptr);

    static int columnsFor(int optionCount, int width)
    {
        return optionCount == 4 && width >= kTwoColumnMinWidth ? 2 : 1;
    }
    // The side of a pattern drawn on an option button of `buttonWidth`.
    static int optionPatternSide(qreal buttonWidth);
    // The side of the target and signal patterns side by side in `width`.
    static int referencePatternSide(qreal width);

    QLabel *headerLabel() const { return m_header; }
    QProgressBar *roundBar() const { return m_roundBar; }
    // Null while previewing.
    MissionOptionGrid *options() const { return m_options; }
    QList<SpaceButton *> optionButtons() const { return m_optionButtons; }
    QWidget *prompt() const { return m_prompt; }
    QList<QWidget *> sequenceItems() const { return m_sequence; }
    QProgressBar *recordingBar() const { return m_recordingBar; }
    SpaceButton *retryButton() const { return m_retry; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_header = nullptr;
    QProgressBar *m_roundBar = nullptr;
    MissionOptionGrid *m_options = nullptr;
    QList<SpaceButton *> m_optionButtons;
    QWidget *m_prompt = nullptr;
    QWidget *m_reference = nullptr;
    QList<QWidget *> m_sequence;
    QProgressBar *m_recordingBar = nullptr;
    SpaceButton *m_retry = nullptr;
    QString m_language;
    QString m_referenceText;
    QString m_promptText;
};
