/*
 * Builds the panel that takes the place of the board during a pause: an icon, a heading, a few
 * calming words and one button that calls onResume. It reads the state once and connects to none
 * of its signals, so a later change, such as the app coming back to the foreground, shows only
 * when the screen builds a new panel.
 */
#include "features/arcade/hub/platform/games/arcade_mission_pause_panel.h"

#include "features/arcade/hub/platform/games/arcade_mission_screen_state.h"
#include "features/arcade/hub/platform/games/mission_board_widgets.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QLabel>
#include <QVBoxLayout>

QWidget *buildMissionPausePanel(const ArcadeMissionScreenState &state, std::function<void()> onResume)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    QLabel *icon = missionLabel(QStringLiteral("⏸"), 44, QFont::Bold, QColor::fromRgba(ArcadeColour::violet));
    icon->setAccessibleName(QString());
    layout->addWidget(icon);
    layout->addWidget(missionLabel(state.tr(QStringLiteral("Game paused"), QStringLiteral("Speletjie onderbreek")), 26,
                                   QFont::ExtraBold, Qt::white));
    layout->addWidget(
        missionLabel(state.tr(QStringLiteral("Take your time. The timer is stopped. Resume when you are ready."),
                              QStringLiteral("Neem jou tyd. Die tydhouer is gestop. Hervat wanneer jy gereed is.")),
                     16, QFont::Normal, QColor::fromRgba(ArcadeColour::mist)));
    auto *resume = new SpaceButton(state.tr(QStringLiteral("Resume game"), QStringLiteral("Hervat speletjie")), QIcon(),
                                   QColor::fromRgba(ArcadeColour::gold), 18, std::move(onResume), content);
    resume->setObjectName(QStringLiteral("missionPanelResume"));
    // The screen's key handler also drops keys in the background, so neither the button nor the
    // keyboard resumes the game before the app is active again.
    resume->setEnabled(!state.inBackground());
    layout->addWidget(resume);
    return new SpacePanel(content);
}
