#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/error_zone.h"
#include "onboarding/onboarding_launcher.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/centre_catchup_section.h"

#include <QScrollArea>

#include <qcoro/qcorotimer.h>

// The guided tours and the first-use onboarding.

namespace {

QScrollArea *enclosingScrollArea(QWidget *widget)
{
    for (QWidget *parent = widget ? widget->parentWidget() : nullptr; parent; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(parent))
            return area;
    }
    return nullptr;
}

// Selects the tab at once and completes once it has had the tab wait to settle; nothing when the
// dashboard has gone.
QCoro::Task<> switchTourTab(QPointer<InstitutionDashboardState> state, int tab)
{
    if (!state || !state->isMounted())
        co_return;
    state->selectTab(tab);
    co_await QCoro::sleepFor(state->options().tourTabWait);
}

// Scrolls the shown tab's list until the key's control exists: the roster area (the one holding
// the first slot once it is built), the student list or the catch-up board; other tabs have
// nothing to scroll.
QCoro::Task<> revealTourTarget(QPointer<InstitutionDashboardState> state, QPointer<QObject> page, CoachmarkTarget key)
{
    auto *dashboard = qobject_cast<AcceptedInstitutionDashboard *>(page.data());
    if (!state || !dashboard || !state->isMounted())
        co_return;
    QScrollArea *area = nullptr;
    switch (state->selectedTab()) {
    case InstitutionDashboardState::rosterTab:
        area = enclosingScrollArea(state->tourTargets().rosterSlot->widget());
        if (!area)
            area = dashboard->scrollArea();
        break;
    case InstitutionDashboardState::studentsTab:
        area = dashboard->studentsScroll();
        break;
    case InstitutionDashboardState::catchupTab:
        area = dashboard->catchupSection() ? dashboard->catchupSection()->catchupScroll() : nullptr;
        break;
    default:
        co_return;
    }
    if (area)
        co_await CoachmarkRunner::revealLazyTarget(std::move(key), area);
}

} // namespace

void InstitutionDashboardState::initTourControllerIfNeeded()
{
    if (m_tourController)
        return;
    QPointer<InstitutionDashboardState> self(this);
    QPointer<QObject> page = m_page;
    m_tourController = std::make_unique<DashboardTourController>(
        m_tourTargets, [self](int tab) { return switchTourTab(self, tab); },
        [self, page](CoachmarkTarget key) { return revealTourTarget(self, page, std::move(key)); });
}

void InstitutionDashboardState::startOnboardingIfNeeded()
{
    if (!m_tourController || !m_options.offerOnboarding)
        return;
    QWidget *page = pageWidget();
    ErrorZone::launch(OnboardingLauncher::maybeStart(page, m_franchiseId, m_tourController.get()), page);
}
