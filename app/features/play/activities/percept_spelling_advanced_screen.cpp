/*
 * Gives an otherwise plain widget an object name that lookups and style sheets can use.
 */
#include "features/play/activities/percept_spelling_advanced_screen.h"

PerceptSpellingAdvancedScreen::PerceptSpellingAdvancedScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PerceptSpellingAdvancedScreen"));
}

#include "moc_percept_spelling_advanced_screen.cpp"
