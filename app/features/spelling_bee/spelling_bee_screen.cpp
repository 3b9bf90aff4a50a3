/*
 * Sets the widget's object name and leaves its content to PlaceholderPage::frame, keeping no state
 * of its own.
 */
#include "features/spelling_bee/spelling_bee_screen.h"

#include "ui/placeholder_page.h"

SpellingBeeScreen::SpellingBeeScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SpellingBeeScreen"));
    PlaceholderPage::frame(this, QStringLiteral("Spelling Bee"), QStringLiteral("Spelby"));
}

#include "moc_spelling_bee_screen.cpp"
