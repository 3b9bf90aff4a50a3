/*
 * Stores the given arguments in the screen, names the widget and passes it to
 * PlaceholderPage::frame with the title "Rocket mission".
 */
#include "rocket_mission/rocket_mission_overview_screen.h"

#include "ui/placeholder_page.h"

RocketMissionOverviewScreen::RocketMissionOverviewScreen(QJsonObject arguments, QWidget *parent)
    : QWidget(parent), m_arguments(std::move(arguments))
{
    setObjectName(QStringLiteral("RocketMissionOverviewScreen"));
    PlaceholderPage::frame(this, QStringLiteral("Rocket mission"));
}

#include "moc_rocket_mission_overview_screen.cpp"
