#include "rocket_run/rr_level_select_screen.h"

RRLevelSelectScreen::RRLevelSelectScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RRLevelSelectScreen"));
}

#include "moc_rr_level_select_screen.cpp"
