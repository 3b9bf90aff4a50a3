/*
 * Names the game widget and passes it to PlaceholderPage::frame with its title.
 */
#include "rocket_run/rr_game_screen.h"

#include "ui/placeholder_page.h"

RRGameScreen::RRGameScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RRGameScreen"));
    PlaceholderPage::frame(this, QStringLiteral("Rocket run game"));
}

#include "moc_rr_game_screen.cpp"
