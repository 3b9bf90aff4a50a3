#include "features/family/player_pairing_screen.h"

#include "ui/placeholder_page.h"

PlayerPairingScreen::PlayerPairingScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlayerPairingScreen"));
    PlaceholderPage::frame(this, QStringLiteral("Login as student"));
}

#include "moc_player_pairing_screen.cpp"
