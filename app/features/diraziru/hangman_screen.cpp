#include "features/diraziru/hangman_screen.h"

#include "ui/placeholder_page.h"

HangmanScreen::HangmanScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HangmanScreen"));
    PlaceholderPage::frame(this, QStringLiteral("Hangman"));
}

#include "moc_hangman_screen.cpp"
