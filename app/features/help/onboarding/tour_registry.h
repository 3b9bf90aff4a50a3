#pragma once

#include "features/help/support/coachmark_runner.h"
#include "features/help/support/yarla_help_actions.h"
#include "features/help/onboarding/dashboard_tour_targets.h"

#include <QList>

#include <functional>
#include <optional>

// A tour of the centre dashboard: its catalogue entry and the steps it shows, built afresh for
// each run from the dashboard's live anchors.
struct TourDefinition : YarlaGuideEntry
{
    std::function<QList<CoachmarkStep>(const DashboardTourTargets &targets)> steps;
};

// The centre dashboard's tour catalogue, built once on first use.
class TourRegistry
{
public:
    // The texts shown when a tour's control is not on screen.
    static const QString kMissingControl;
    static const QString kMissingStudentAction;
    static const QString kMissingRosterLearner;
    static const QString kMissingSectionRow;
    static const QString kMissingEditRow;

    // The tour of `action`; none for the two plain entries (`studentDashboard`, `fullTour`).
    static const TourDefinition *definitionFor(YarlaMenuAction action);
    // The catalogue entry of `action`.
    static std::optional<YarlaGuideEntry> entryFor(YarlaMenuAction action);
    // The eleven entries, `fullTour` first and `uploadStories` last.
    static QList<YarlaGuideEntry> allEntries();
    // The tours the help popup lists first on a tab; `fullTour` alone for an unknown tab.
    static QList<YarlaMenuAction> recommendedActionsForTab(int tab);
    // How the help popup describes a tab; "Help Centre" for an unknown one.
    static YarlaAreaSummary currentAreaForTab(int tab);
};
