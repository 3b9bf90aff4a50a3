#pragma once

#include "core/timer_factory.h"
#include "features/lessons/player/activities/percept_spelling_view.h"

// The sight-word activity: the perceptual spelling flow with a question before practising.
class PerceptSpellingAdvancedScreen : public PerceptSpellingView
{
    Q_OBJECT
public:
    explicit PerceptSpellingAdvancedScreen(TimerFactory &timers = TimerFactory::system(), QWidget *parent = nullptr);
};
