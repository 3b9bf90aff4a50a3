#pragma once

#include <QIcon>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

// One entry of a screen's help list. `onSelected` receives the screen the assistant sits on and
// completes when the guide has finished.
struct YarlaScreenHelpAction
{
    QString title;
    QString description;
    QIcon icon;
    std::function<QCoro::Task<>(QWidget *context)> onSelected;
    QStringList keywords;
};

Q_DECLARE_METATYPE(YarlaScreenHelpAction)

// The guided tours of the centre dashboard, in declaration order.
enum class YarlaMenuAction
{
    roster,
    connectedData,
    rosterSync,
    homeLessons,
    students,
    catchup,
    readingReports,
    evaluate,
    uploadStories,
    studentDashboard,
    fullTour,
};

// "YarlaMenuAction." followed by the member's name.
QString yarlaMenuActionText(YarlaMenuAction action);

// What the help popup says about the area the user is in.
struct YarlaAreaSummary
{
    QString title;
    QString description;
    QIcon icon;
    // The tour that belongs to the area; none outside the centre dashboard.
    std::optional<YarlaMenuAction> action;
};

// One entry of the tour catalogue.
struct YarlaGuideEntry
{
    YarlaMenuAction action = YarlaMenuAction::fullTour;
    QString title;
    QString description;
    QIcon icon;
    // The centre dashboard tab the tour starts on (0 Roster, 1 Students, 2 Catch up, 3 Report Card,
    // 4 Upload Stories).
    int tabIndex = 0;
    QStringList keywords;
};
