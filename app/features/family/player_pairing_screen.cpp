#include "features/family/player_pairing_screen.h"

PlayerPairingScreen::PlayerPairingScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlayerPairingScreen"));
}

#include "moc_player_pairing_screen.cpp"
