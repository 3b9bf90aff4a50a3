#pragma once

#include <QString>

#include <functional>

class ArcadeMissionScreenState;
class QWidget;

// The mission's briefing: the expedition and its route (galaxy) or the astronaut (check), the
// title, the instructions, the rounds and difficulty, "Start mission" and the keyboard line.
QWidget *buildMissionBriefing(const ArcadeMissionScreenState &state, const QString &title, std::function<void()> onStart);
