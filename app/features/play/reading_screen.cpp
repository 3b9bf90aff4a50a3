/*
 * Builds a plain widget whose one setting is its object name.
 */
#include "features/play/reading_screen.h"

ReadingScreen::ReadingScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReadingScreen"));
}

#include "moc_reading_screen.cpp"
