#include "screens/institution_dashboard/dashboard_tours.h"

#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/error_zone.h"
#include "features/help/onboarding/onboarding_launcher.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/centre_catchup_section.h"
#include "core/async.h"
#include "features/reports/report_cards/evaluations/evaluation_report_list.h"
#include "features/reports/report_cards/management/institution_report_cards_panel.h"
#include "features/reports/report_cards/management/report_management_workspace.h"

#include <QDeadlineTimer>
#include <QScrollArea>
#include <QTimer>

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

// A section built just now shows its list only once it has read it: the card waits for that, at
// most this long, rather than call its controls missing.
constexpr std::chrono::milliseconds kReportSectionLoadLimit{3000};

template<typename View, typename Signal>
QCoro::Task<> awaitSectionLoaded(QPointer<View> view, Signal changed, std::function<bool(const View &)> loading)
{
    const QDeadlineTimer deadline(kReportSectionLoadLimit);
    while (view && loading(*view) && !deadline.hasExpired()) {
        SharedResult<> next;
        // The connections end with each round, and with the frame when the tour is dropped.
        const auto round = std::make_unique<QObject>();
        QObject::connect(view.data(), changed, round.get(), [next]() mutable { next.complete(); });
        QObject::connect(view.data(), &QObject::destroyed, round.get(), [next]() mutable { next.complete(); });
        QTimer::singleShot(std::max<qint64>(1, deadline.remainingTime()), round.get(),
                           [next]() mutable { next.complete(); });
        co_await next;
    }
}

// The Report Card tab builds its library and its saved assessments only while their sections are
// open: the section holding the key's control is opened (and left open), and the control is given
// a frame to be laid out. The runner then scrolls it into view itself.
QCoro::Task<> openReportCardSection(QPointer<InstitutionDashboardState> state, CoachmarkTarget key)
{
    ReportManagementWorkspace *workspace = state->reportCards().workspace();
    if (!workspace)
        co_return;
    const DashboardTourTargets &targets = state->tourTargets();
    const bool inLibrary = key == targets.reportSharing || key == targets.reportSearch || key == targets.reportFilters
        || key == targets.reportSelectMode;
    const bool inAssessments = key == targets.evaluationActions || key == targets.evaluationSearch
        || key == targets.evaluationFilters || key == targets.evaluationSelectMode;
    if (inLibrary && !workspace->library()) {
        workspace->setLibraryOpen(true);
        co_await awaitSectionLoaded<InstitutionReportCardsPanel>(
            qobject_cast<InstitutionReportCardsPanel *>(workspace->library()),
            &InstitutionReportCardsPanel::reportsChanged,
            [](const InstitutionReportCardsPanel &library) { return library.isBusy(); });
    } else if (inAssessments && !workspace->assessmentList()) {
        workspace->setAssessmentsOpen(true);
        auto *list = qobject_cast<EvaluationReportList *>(workspace->assessmentList());
        co_await awaitSectionLoaded<EvaluationReportListController>(
            list ? list->controller() : nullptr, &EvaluationReportListController::changed,
            [](const EvaluationReportListController &controller) { return controller.isFirstLoad(); });
    } else {
        co_return;
    }
    co_await yieldToEventLoop();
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
    case InstitutionDashboardState::reportCardTab:
        co_await openReportCardSection(state, key);
        co_return;
    default:
        co_return;
    }
    if (area)
        co_await CoachmarkRunner::revealLazyTarget(std::move(key), area);
}

} // namespace

DashboardTours::DashboardTours(InstitutionDashboardState &state) : m_state(state) {}

DashboardTours::~DashboardTours() = default;

void DashboardTours::initControllerIfNeeded()
{
    if (m_controller)
        return;
    QPointer<InstitutionDashboardState> self(&m_state);
    QPointer<QObject> page = m_state.pageWidget();
    m_controller = std::make_unique<DashboardTourController>(
        m_state.tourTargets(), [self](int tab) { return switchTourTab(self, tab); },
        [self, page](CoachmarkTarget key) { return revealTourTarget(self, page, std::move(key)); });
}

void DashboardTours::startOnboardingIfNeeded()
{
    if (!m_controller || !m_state.options().offerOnboarding)
        return;
    QWidget *page = m_state.pageWidget();
    ErrorZone::launch(OnboardingLauncher::maybeStart(page, m_state.franchiseId(), m_controller.get()), page);
}
