/*
 * Names the menu widget and passes it to PlaceholderPage::frame with the title "Rocket run".
 */
#include "rocket_run/rr_main_menu_screen.h"

#include "ui/placeholder_page.h"

RRMainMenuScreen::RRMainMenuScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RRMainMenuScreen"));
    PlaceholderPage::frame(this, QStringLiteral("Rocket run"));
}

#include "moc_rr_main_menu_screen.cpp"
