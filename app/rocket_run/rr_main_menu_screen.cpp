#include "rocket_run/rr_main_menu_screen.h"

RRMainMenuScreen::RRMainMenuScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RRMainMenuScreen"));
}

#include "moc_rr_main_menu_screen.cpp"
