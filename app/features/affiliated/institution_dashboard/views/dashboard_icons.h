#pragma once

#include <QColor>
#include <QIcon>

// The centre dashboard's line icons, drawn in code in one colour.
enum class DashboardIcon
{
    schedule,
    people,
    assignmentTurnedIn,
    assessment,
    assignment,
    stories,
    edit,
};

QIcon dashboardIcon(DashboardIcon icon, const QColor &colour);
