#pragma once

#include "features/help/support/coachmark_runner.h"

#include <QList>
#include <QStringList>

// The centre dashboard's controls that the guided tours point at. The dashboard creates every
// anchor once; the controls attach themselves when they are built. The field order is the order
// the tour controller reads them in.
struct DashboardTourTargets
{
    CoachmarkTarget storyBuilderButton;
    CoachmarkTarget rosterDayPicker;
    CoachmarkTarget rosterSpaceButton;
    CoachmarkTarget rosterSlot;
    CoachmarkTarget rosterEditButton;
    CoachmarkTarget rosterPlayButton;
    CoachmarkTarget rosterCatchupButton;
    CoachmarkTarget rosterDoAtHomeButton;
    CoachmarkTarget rosterRemoveButton;
    CoachmarkTarget studentsSearch;
    CoachmarkTarget studentsList;
    CoachmarkTarget studentDashboardButton;
    CoachmarkTarget studentEvaluateButton;
    CoachmarkTarget studentDeleteButton;
    CoachmarkTarget studentPlayButton;
    CoachmarkTarget catchupClassTodo;
    CoachmarkTarget catchupStartLessonButton;
    CoachmarkTarget catchupClassDone;
    CoachmarkTarget catchupHomeTodo;
    CoachmarkTarget catchupHomeDone;
    CoachmarkTarget catchupViewReportButton;
    CoachmarkTarget reportSharing;
    CoachmarkTarget reportSearch;
    CoachmarkTarget reportFilters;
    CoachmarkTarget reportSelectMode;
    CoachmarkTarget evaluationActions;
    CoachmarkTarget evaluationSearch;
    CoachmarkTarget evaluationFilters;
    CoachmarkTarget evaluationSelectMode;

    // Every anchor made afresh, each labelled with its field name.
    static DashboardTourTargets create();

    // The field names, in field order.
    static const QStringList &names();
    // The anchors, in field order.
    QList<CoachmarkTarget> ordered() const;
};
