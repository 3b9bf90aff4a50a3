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
    notifications,
    tune,
    autoFix,
    autoAwesome,
    trophy,
    systemUpdate,
    policy,
    palette,
    contrast,
    logout,
    openInNew,
    dashboard,
    factCheck,
    deleteBin,
    playCircle,
    ticket,
    refresh,
    info,
};

QIcon dashboardIcon(DashboardIcon icon, const QColor &colour);
