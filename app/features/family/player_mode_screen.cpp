#include "features/family/player_mode_screen.h"

PlayerModeScreen::PlayerModeScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlayerModeScreen"));
}

#include "moc_player_mode_screen.cpp"
