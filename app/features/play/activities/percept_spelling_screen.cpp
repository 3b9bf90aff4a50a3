/*
 * Names a plain widget so that findChild or styling can select it.
 */
#include "features/play/activities/percept_spelling_screen.h"

PerceptSpellingScreen::PerceptSpellingScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PerceptSpellingScreen"));
}

#include "moc_percept_spelling_screen.cpp"
