#include "features/family/player_pairing_screen.h"

PlayerPairingScreen::PlayerPairingScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlayerPairingScreen"));
}
