/*
 * Passes the spelling kind to the shared view, which then starts practice without asking first.
 */
#include "features/lessons/player/activities/percept_spelling_screen.h"

PerceptSpellingScreen::PerceptSpellingScreen(TimerFactory &timers, QWidget *parent)
    : PerceptSpellingView(PerceptSpellingKind::spelling, timers, parent)
{
    setObjectName(QStringLiteral("PerceptSpellingScreen"));
}

#include "moc_percept_spelling_screen.cpp"
