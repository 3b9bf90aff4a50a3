#include "rocket_run/rr_game_screen.h"

RRGameScreen::RRGameScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RRGameScreen"));
}

#include "moc_rr_game_screen.cpp"
