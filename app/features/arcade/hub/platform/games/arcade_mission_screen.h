#pragma once

#include "features/arcade/hub/platform/games/arcade_mission_result_panel.h"
#include "features/arcade/hub/platform/games/arcade_mission_screen_state.h"

#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;
class SpaceButton;
class SpaceIconButton;

// The screen of one eight-trial space mission, in the galaxy look or as a module of a check. It
// closes with the saved round (an ArcadeGameSession in the QVariant) or with nothing.
class ArcadeMissionScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kGalaxyWidth = 860;
    static constexpr int kCheckWidth = 680;

    explicit ArcadeMissionScreen(ArcadeMissionScreenArguments arguments, QWidget *parent = nullptr);
    ~ArcadeMissionScreen() override;

    ArcadeMissionScreenState *state() const { return m_state; }
    // The round a closed screen handed back, if any.
    static std::optional<ArcadeGameSession> recordOf(const QVariant &result);

    QString title() const;
    SpaceButton *backButton() const { return m_back; }
    SpaceButton *pauseButton() const { return m_pause; }
    SpaceIconButton *effectsButton() const { return m_effects; }
    SpaceIconButton *musicButton() const { return m_music; }
    QLabel *choiceLine() const { return m_choiceLine; }
    QLabel *messageLine() const { return m_messageLine; }
    QProgressBar *startingBar() const { return m_startingBar; }
    // The briefing, trial, pause or result panel now shown.
    QWidget *mainPanel() const { return m_panel; }
    // The leave dialog while it is open.
    QWidget *leaveDialog() const { return m_leaveDialog; }
    // Redraws now instead of at the next turn of the event loop.
    void rebuildNow();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildFrame();
    void scheduleRebuild();
    void rebuild();
    QWidget *buildTrial();
    QCoro::Task<> leave();
    void closeWith(const QVariant &result);
    static bool handledKey(int key);
    bool focusElsewhere() const;

    ArcadeMissionScreenState *m_state;
    MissionResultKeep m_keep;
    bool m_rebuildQueued = false;
    bool m_closing = false;
    QLabel *m_choiceLine = nullptr;
    QProgressBar *m_startingBar = nullptr;
    QLabel *m_messageLine = nullptr;
    SpaceButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    SpaceIconButton *m_effects = nullptr;
    SpaceIconButton *m_music = nullptr;
    SpaceButton *m_pause = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_panel = nullptr;
    QPointer<QWidget> m_leaveDialog;
};
