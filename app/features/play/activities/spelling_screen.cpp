/*
 * Creates a plain widget and sets its object name, nothing more.
 */
#include "features/play/activities/spelling_screen.h"

SpellingScreen::SpellingScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SpellingScreen"));
}

#include "moc_spelling_screen.cpp"
