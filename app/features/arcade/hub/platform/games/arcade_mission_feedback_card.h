#pragma once

#include <functional>

class ArcadeMissionScreenState;
class QWidget;

// The verdict on the last answer: portrait or icon, praise, the right answer and explanation
// where they help, "Next", and how many answers are recorded.
QWidget *buildMissionFeedbackCard(const ArcadeMissionScreenState &state, std::function<void()> onNext);
