/*
 * Builds a plain widget whose one setting is its object name.
 */
#include "features/play/comprehension_screen.h"

ComprehensionScreen::ComprehensionScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ComprehensionScreen"));
}

#include "moc_comprehension_screen.cpp"
