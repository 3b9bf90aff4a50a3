/*
 * Names the level choice widget and passes it to PlaceholderPage::frame, which receives its title.
 */
#include "rocket_run/rr_level_select_screen.h"

#include "ui/placeholder_page.h"

RRLevelSelectScreen::RRLevelSelectScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RRLevelSelectScreen"));
    PlaceholderPage::frame(this, QStringLiteral("Rocket run levels"));
}

#include "moc_rr_level_select_screen.cpp"
