/*
 * Drives the guided tours as coroutines. run() sorts an action into one of three paths: the full
 * tour, which runs its parts through run() again, the student dashboard hand-off, or a tour looked
 * up in the registry. The last two switch the tab, bring controls into being through the reveal
 * callback and give their steps to CoachmarkRunner. A false result means the tour did not finish,
 * and it stops the full tour as well.
 */
#include "features/help/onboarding/dashboard_tour_controller.h"

#include "features/help/support/student_dashboard_guide.h"
#include "features/help/onboarding/tour_registry.h"

DashboardTourController::DashboardTourController(DashboardTourTargets targets, TabChange onTabChange, Reveal reveal)
    : m_targets(std::move(targets)), m_onTabChange(std::move(onTabChange)), m_reveal(std::move(reveal))
{
}

// Drops the result, for callers that only need to know when the tour has ended.
QCoro::Task<> DashboardTourController::runTour(QWidget *context, YarlaMenuAction action)
{
    co_await run(context, action);
}

// The controller lives as long as its dashboard; every step checks the dashboard first, so it is
// not touched once the dashboard is gone.
QCoro::Task<bool> DashboardTourController::run(QWidget *context, YarlaMenuAction action)
{
    QPointer<QWidget> screen = context;
    if (action == YarlaMenuAction::fullTour) {
        using A = YarlaMenuAction;
        // Seven parts in a fixed order, each switching to its own tab. The list must not contain
        // fullTour, or run() would call itself without end. The student dashboard hand-off is not
        // among them.
        for (const A part : {A::connectedData, A::roster, A::students, A::catchup, A::readingReports, A::evaluate,
                             A::uploadStories}) {
            if (!CoachmarkRunner::isScreenMounted(screen))
                co_return false;
            if (!co_await run(screen, part))
                co_return false;
        }
        co_return true;
    }
    if (action == YarlaMenuAction::studentDashboard)
        co_return co_await runStudentDashboardHandOff(screen);
    co_return co_await runDefinedTour(screen, action);
}

QCoro::Task<bool> DashboardTourController::runStudentDashboardHandOff(QPointer<QWidget> context)
{
    if (m_onTabChange)
        co_await m_onTabChange(1);
    // The dashboard can close during any await, so the mounted check is repeated after each one
    // before the next step uses it.
    if (!CoachmarkRunner::isScreenMounted(context))
        co_return false;
    if (m_reveal)
        co_await m_reveal(m_targets.studentDashboardButton);
    if (!CoachmarkRunner::isScreenMounted(context))
        co_return false;
    CoachmarkStep step;
    step.targetKey = m_targets.studentDashboardButton;
    step.title = QStringLiteral("Choose your explorer");
    step.body = QStringLiteral("Finish this step, then open the Dashboard button for the learner you want to explore. "
                               "Zode will continue the student walkthrough there.");
    step.missingText =
        QStringLiteral("No learner row is visible. Close the guide and check the search filter or refresh the linked "
                       "student list.");
    const bool finished = co_await CoachmarkRunner::runSequence(context, {step});
    // The flag is set only after the step was completed, so a tour broken off here leaves no
    // pending student guide behind.
    if (finished)
        setPendingStudentDashboardGuide(true);
    co_return finished;
}

QCoro::Task<bool> DashboardTourController::runDefinedTour(QPointer<QWidget> context, YarlaMenuAction action)
{
    const TourDefinition *definition = TourRegistry::definitionFor(action);
    // An action without a registry entry ends as false before any tab is switched.
    if (!definition)
        co_return false;
    if (m_onTabChange)
        co_await m_onTabChange(definition->tabIndex);
    if (!CoachmarkRunner::isScreenMounted(context))
        co_return false;
    QList<CoachmarkStep> steps = definition->steps(m_targets);
    for (CoachmarkStep &step : steps) {
        // Revealing is put off until just before each step is shown, since its control may not be
        // built yet. The callback and key are captured by value because the step list is moved
        // into the runner. Steps without a target keep whatever beforeShow they came with.
        if (step.targetKey && m_reveal)
            step.beforeShow = [reveal = m_reveal, key = step.targetKey]() { return reveal(key); };
    }
    co_return co_await CoachmarkRunner::runSequence(context, std::move(steps));
}
