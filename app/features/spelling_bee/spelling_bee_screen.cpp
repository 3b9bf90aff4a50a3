#include "features/spelling_bee/spelling_bee_screen.h"

SpellingBeeScreen::SpellingBeeScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SpellingBeeScreen"));
}

#include "moc_spelling_bee_screen.cpp"
