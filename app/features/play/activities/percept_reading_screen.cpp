/*
 * Sets up a bare widget whose object name lets it be found.
 */
#include "features/play/activities/percept_reading_screen.h"

PerceptReadingScreen::PerceptReadingScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PerceptReadingScreen"));
}

#include "moc_percept_reading_screen.cpp"
