#pragma once

#include <functional>

class ArcadeMissionScreenState;
class QWidget;

// "Game paused" with "Resume game", disabled while the app is in the background.
QWidget *buildMissionPausePanel(const ArcadeMissionScreenState &state, std::function<void()> onResume);
