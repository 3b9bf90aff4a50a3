#include "features/diraziru/hangman_screen.h"

HangmanScreen::HangmanScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HangmanScreen"));
}

#include "moc_hangman_screen.cpp"
