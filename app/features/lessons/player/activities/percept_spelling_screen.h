#pragma once

#include "core/timer_factory.h"
#include "features/lessons/player/activities/percept_spelling_view.h"

// The perceptual spelling activity: flashes list words to type from memory.
class PerceptSpellingScreen : public PerceptSpellingView
{
    Q_OBJECT
public:
    explicit PerceptSpellingScreen(TimerFactory &timers = TimerFactory::system(), QWidget *parent = nullptr);
};
