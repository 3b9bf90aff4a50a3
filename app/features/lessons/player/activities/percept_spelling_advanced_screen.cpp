/*
 * Passes the sight-word kind to the shared view, where the flashing, answering and results
 * behaviour of this activity lives.
 */
#include "features/lessons/player/activities/percept_spelling_advanced_screen.h"

PerceptSpellingAdvancedScreen::PerceptSpellingAdvancedScreen(TimerFactory &timers, QWidget *parent)
    : PerceptSpellingView(PerceptSpellingKind::sightWords, timers, parent)
{
    setObjectName(QStringLiteral("PerceptSpellingAdvancedScreen"));
}

#include "moc_percept_spelling_advanced_screen.cpp"
