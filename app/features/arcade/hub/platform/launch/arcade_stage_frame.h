#pragma once

#include "features/arcade/hub/platform/launch/arcade_stage.h"
#include "features/arcade/hub/platform/launch/arcade_stage_completion.h"
#include "features/arcade/hub/platform/launch/arcade_stage_result.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

// The completion of a running stage game, once it was saved; none before.
class ArcadeStageCompletionNotifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    const std::optional<ArcadeStageCompletion> &value() const { return m_value; }
    void setValue(std::optional<ArcadeStageCompletion> value);

Q_SIGNALS:
    void changed();

private:
    std::optional<ArcadeStageCompletion> m_value;
};

// A game played at a ladder stage: a slim top bar back to the levels with the level, the stage
// and three stage bars, the line naming where the activities come from, and the game. While the
// completion holds one, the stage result lies over the game; only that overlay changes, so the
// game keeps its state.
class ArcadeStageFrame : public QWidget
{
    Q_OBJECT

public:
    static constexpr QRgb kBackground = ArcadeColour::stage;
    static constexpr QRgb kMuted = ArcadeColour::slate;
    static constexpr QRgb kLit = ArcadeColour::lit;
    static constexpr QRgb kUnlit = ArcadeColour::unlit;

    ArcadeStageFrame(ArcadeStage stage, QWidget *child, ArcadeStageCompletionNotifier *completion,
                     ArcadeStageResult::Choose onChoose, QString language, QString contentSource,
                     QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    QToolButton *backButton() const { return m_back; }
    QLabel *stageLabel() const { return m_label; }
    QLabel *contentSourceLabel() const { return m_source; }
    // Null while no completion is shown.
    ArcadeStageResult *result() const { return m_result; }
    // How many of the three bars are lit.
    int litBars() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void syncOverlay();
    void placeOverlay();

    ArcadeStage m_stage;
    QWidget *m_child;
    QPointer<ArcadeStageCompletionNotifier> m_completion;
    ArcadeStageResult::Choose m_onChoose;
    QString m_language;
    QWidget *m_content = nullptr;
    QToolButton *m_back = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_source = nullptr;
    QPointer<ArcadeStageResult> m_result;
};
