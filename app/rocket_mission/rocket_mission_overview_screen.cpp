#include "rocket_mission/rocket_mission_overview_screen.h"

RocketMissionOverviewScreen::RocketMissionOverviewScreen(QJsonObject arguments, QWidget *parent)
    : QWidget(parent), m_arguments(std::move(arguments))
{
    setObjectName(QStringLiteral("RocketMissionOverviewScreen"));
}

#include "moc_rocket_mission_overview_screen.cpp"
