#pragma once

#include <QString>

#include <functional>

class ArcadeMissionScreenState;
class QWidget;

// The board of a check module: round and challenge, the passage and rule, the cargo to remember
// or the prompt, the clue and one button per option ("Option <n>" to screen readers).
QWidget *buildMissionPlainBoard(const ArcadeMissionScreenState &state, std::function<void(const QString &)> onChoose,
                                std::function<void()> onRetry);
