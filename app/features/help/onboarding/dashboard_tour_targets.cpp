/*
 * Keeps the anchors of the dashboard tours in step with their names through one table that pairs
 * each name with a pointer to its struct member. create(), names() and ordered() all loop over
 * that table, so its row order sets the order of both lists and no function spells out the fields
 * itself.
 */
#include "features/help/onboarding/dashboard_tour_targets.h"

#include <iterator>

namespace {
// One row per field, in field order; names() and ordered() both read it.
using TourTargetField = CoachmarkTarget DashboardTourTargets::*;

// A pointer to member names a field without belonging to an object, so the same constant row
// serves for writing in create() and for reading in ordered().
struct TourTargetRow
{
    const char *name;
    TourTargetField field;
};

// A new field needs a row here at the matching place. Without one, create() leaves it at its
// default value, and names() and ordered() do not mention it.
constexpr TourTargetRow kTourTargetRows[] = {
    {"storyBuilderButton", &DashboardTourTargets::storyBuilderButton},
    {"rosterDayPicker", &DashboardTourTargets::rosterDayPicker},
    {"rosterSpaceButton", &DashboardTourTargets::rosterSpaceButton},
    {"rosterSlot", &DashboardTourTargets::rosterSlot},
    {"rosterEditButton", &DashboardTourTargets::rosterEditButton},
    {"rosterPlayButton", &DashboardTourTargets::rosterPlayButton},
    {"rosterCatchupButton", &DashboardTourTargets::rosterCatchupButton},
    {"rosterDoAtHomeButton", &DashboardTourTargets::rosterDoAtHomeButton},
    {"rosterRemoveButton", &DashboardTourTargets::rosterRemoveButton},
    {"studentsSearch", &DashboardTourTargets::studentsSearch},
    {"studentsList", &DashboardTourTargets::studentsList},
    {"studentDashboardButton", &DashboardTourTargets::studentDashboardButton},
    {"studentEvaluateButton", &DashboardTourTargets::studentEvaluateButton},
    {"studentDeleteButton", &DashboardTourTargets::studentDeleteButton},
    {"studentPlayButton", &DashboardTourTargets::studentPlayButton},
    {"catchupClassTodo", &DashboardTourTargets::catchupClassTodo},
    {"catchupStartLessonButton", &DashboardTourTargets::catchupStartLessonButton},
    {"catchupClassDone", &DashboardTourTargets::catchupClassDone},
    {"catchupHomeTodo", &DashboardTourTargets::catchupHomeTodo},
    {"catchupHomeDone", &DashboardTourTargets::catchupHomeDone},
    {"catchupViewReportButton", &DashboardTourTargets::catchupViewReportButton},
    {"reportSharing", &DashboardTourTargets::reportSharing},
    {"reportSearch", &DashboardTourTargets::reportSearch},
    {"reportFilters", &DashboardTourTargets::reportFilters},
    {"reportSelectMode", &DashboardTourTargets::reportSelectMode},
    {"evaluationActions", &DashboardTourTargets::evaluationActions},
    {"evaluationSearch", &DashboardTourTargets::evaluationSearch},
    {"evaluationFilters", &DashboardTourTargets::evaluationFilters},
    {"evaluationSelectMode", &DashboardTourTargets::evaluationSelectMode},
};
// Counts the table's rows, so adding or removing one breaks the build until this number is changed
// too.
static_assert(std::size(kTourTargetRows) == 29);
} // namespace

DashboardTourTargets DashboardTourTargets::create()
{
    DashboardTourTargets targets;
    // The row's member pointer picks the field to fill: the first row makes a key labelled
    // "storyBuilderButton" and stores it in targets.storyBuilderButton. Each call makes new keys,
    // so two sets of targets do not share anchors.
    for (const TourTargetRow &row : kTourTargetRows)
        targets.*row.field = CoachmarkTargetKey::create(QString::fromLatin1(row.name));
    return targets;
}

const QStringList &DashboardTourTargets::names()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QStringList s_names = [] {
        QStringList names;
        for (const TourTargetRow &row : kTourTargetRows)
            names.append(QString::fromLatin1(row.name));
        return names;
    }();
    return s_names;
}

// Position i here belongs to position i in names(): index 11 is "studentDashboardButton" in one
// and that anchor in the other.
QList<CoachmarkTarget> DashboardTourTargets::ordered() const
{
    QList<CoachmarkTarget> anchors;
    anchors.reserve(std::size(kTourTargetRows));
    for (const TourTargetRow &row : kTourTargetRows)
        anchors.append(this->*row.field);
    return anchors;
}
