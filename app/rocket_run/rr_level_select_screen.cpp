#include "rocket_run/rr_level_select_screen.h"

RRLevelSelectScreen::RRLevelSelectScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RRLevelSelectScreen"));
}
