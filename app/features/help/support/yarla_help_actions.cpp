/*
 * Maps each tour of the centre dashboard to a fixed text through one switch, keeping no state.
 */
#include "features/help/support/yarla_help_actions.h"

QString yarlaMenuActionText(YarlaMenuAction action)
{
    // The switch has no default, so a compiler that warns about unhandled enum members can report
    // a new one; a value outside the enum keeps this initial name.
    const char *name = "fullTour";
    switch (action) {
    case YarlaMenuAction::roster: name = "roster"; break;
    case YarlaMenuAction::connectedData: name = "connectedData"; break;
    case YarlaMenuAction::rosterSync: name = "rosterSync"; break;
    case YarlaMenuAction::homeLessons: name = "homeLessons"; break;
    case YarlaMenuAction::students: name = "students"; break;
    case YarlaMenuAction::catchup: name = "catchup"; break;
    case YarlaMenuAction::readingReports: name = "readingReports"; break;
    case YarlaMenuAction::evaluate: name = "evaluate"; break;
    case YarlaMenuAction::uploadStories: name = "uploadStories"; break;
    case YarlaMenuAction::studentDashboard: name = "studentDashboard"; break;
    case YarlaMenuAction::fullTour: name = "fullTour"; break;
    }
    return QStringLiteral("YarlaMenuAction.") + QString::fromLatin1(name);
}
