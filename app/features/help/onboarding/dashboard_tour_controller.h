#pragma once

#include "features/help/support/coachmark_runner.h"
#include "features/help/support/yarla_help_actions.h"
#include "features/help/onboarding/dashboard_tour_targets.h"

#include <QPointer>

#include <functional>

// Runs the centre dashboard's tours on the live dashboard: switches to the tour's tab, makes each
// control exist (scrolling lazily built lists) and hands the steps to the coach-mark runner.
class DashboardTourController
{
public:
    // Switches the dashboard to a tab and completes once the tab has settled.
    using TabChange = std::function<QCoro::Task<>(int tab)>;
    // Scrolls the shown tab's list until the control of the key has been built.
    using Reveal = std::function<QCoro::Task<>(CoachmarkTarget key)>;

    DashboardTourController(DashboardTourTargets targets, TabChange onTabChange, Reveal reveal);

    const DashboardTourTargets &targets() const { return m_targets; }

    // Runs the tour of `action` over the dashboard `context`; completes when it ends.
    QCoro::Task<> runTour(QWidget *context, YarlaMenuAction action);
    // The same, true when every step was gone through.
    QCoro::Task<bool> run(QWidget *context, YarlaMenuAction action);

private:
    QCoro::Task<bool> runStudentDashboardHandOff(QPointer<QWidget> context);
    QCoro::Task<bool> runDefinedTour(QPointer<QWidget> context, YarlaMenuAction action);

    DashboardTourTargets m_targets;
    TabChange m_onTabChange;
    Reveal m_reveal;
};
