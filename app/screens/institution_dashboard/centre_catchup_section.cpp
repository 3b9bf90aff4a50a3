/*
 * Draws the centre's catch-up list on a new board for each value its workflow gives. refresh() is
 * the hub: it asks mayDraw(), takes or drops the workflow handle and passes the newest value to
 * showSection(), which builds the board and its actions. A change of session scope drops the
 * handle before refreshing, so the next watch starts from an invalidated provider. The board's
 * actions lead back to the dashboard state, which may be gone when one is used, so they check it
 * first.
 */
#include "screens/institution_dashboard/centre_catchup_section.h"

#include "core/error_zone.h"
#include "features/centre/dashboard/views/institution_catchup_board.h"
#include "platform/routing/navigator.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/see_through_page.h"
#include "core/utils/json_read.h"

#include <QHash>
#include <QVBoxLayout>

namespace {
// A plain coroutine: the board holding the callback may be redrawn while the removal runs.
QCoro::Task<> removeCatchupLessons(QPointer<InstitutionDashboardState> state, QList<QVariantMap> rows)
{
    // Both parameters are taken by value and so live in the coroutine's own frame; references
    // would dangle once the calling lambda is gone.
    if (state)
        co_await state->catchups().removeWorkflowLessons(std::move(rows));
}
} // namespace

CentreCatchupSection::CentreCatchupSection(InstitutionDashboardState *state, QWidget *parent)
    : QWidget(parent), m_state(state)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_panel = new InstitutionCatchupPanel(this);
    layout->addWidget(m_panel);
    // An empty board is set at once, so the panel has a page before the first refresh() passes the
    // gate.
    showSection({});

    // A tab switch, a page coming back on top or the app's state changing draws again.
    connect(state, &InstitutionDashboardState::changed, this, &CentreCatchupSection::refresh);
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, [this] {
        // The provider is invalidated before the handle is dropped and asked for again; in the
        // other order refresh() could watch the old entry. While the scope is still unsteady,
        // mayDraw() refuses and nothing is watched until a later refresh.
        if (m_state)
            institutionCatchupWorkflowProvider().invalidate(m_state->franchiseId());
        m_workflow.reset();
        refresh();
    });
}

CentreCatchupSection::~CentreCatchupSection() = default;

QScrollArea *CentreCatchupSection::catchupScroll() const
{
    return m_panel;
}

int CentreCatchupSection::readCount() const
{
    return m_workflow ? m_workflow->mergeCount() : 0;
}

bool CentreCatchupSection::settled() const
{
    // A finished merge is not enough: m_shownLatest also has to say that the board was drawn from
    // that very value.
    return m_workflow && !m_workflow->isRunning() && m_workflow->latest() && m_shownLatest;
}

bool CentreCatchupSection::mayDraw() const
{
    if (!m_state || m_state->selectedTab() != InstitutionDashboardState::catchupTab || !m_state->dashboardVisible())
        return false;
    // The page test goes by ancestry, so a page pushed over the dashboard stops the drawing
    // although this tab is still the selected one.
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !navigator->topPage() || !navigator->topPage()->isAncestorOf(this))
        return false;
    return SessionScopeChanges::steady();
}

void CentreCatchupSection::refresh()
{
    if (!mayDraw()) {
        // The workflow lingers without a watcher and comes back with its last list.
        m_workflow.reset();
        return;
    }
    // Already watching: its values arrive through `updated`.
    if (m_workflow && m_workflow->centreId() == m_state->franchiseId() && !m_workflow->isClosed())
        return;
    m_workflow = institutionCatchupWorkflowProvider().watch(m_state->franchiseId());
    // The raw pointer is only compared until it proves to be the current handle. After a move from
    // centre A to centre B, a late update of A fails the comparison and is neither read nor drawn.
    connect(m_workflow.get(), &CatchupWorkflow::updated, this, [this, workflow = m_workflow.get()] {
        if (m_workflow.get() == workflow && workflow->latest())
            showSection(*workflow->latest());
    });
    // A lingering workflow may already hold a list, which is drawn without waiting for the next
    // update. Otherwise an empty section goes up that tells whether a merge is running.
    if (m_workflow->latest())
        showSection(*m_workflow->latest());
    else
        showSection({{}, m_workflow->isRunning(), false, false});
}

void CentreCatchupSection::showSection(const CatchupSection &section)
{
    // Compared by value, so the empty placeholder drawn before the first merge leaves this false.
    m_shownLatest = m_workflow && m_workflow->latest() && *m_workflow->latest() == section;
    QHash<QString, QVariantMap> learners;
    InstitutionCatchupBoard::Actions actions;
    if (m_state) {
        for (const StudentRow &row : m_state->students()) {
            // Learners are filed by trimmed slug, or by student number when the slug is blank: a
            // blank slug with number "17" is filed under "17". A row with neither is left out, and
            // of two rows with one key the later wins.
            QString slug = textOf(row->value(QStringLiteral("slug"))).trimmed();
            if (slug.isEmpty())
                slug = textOf(row->value(QStringLiteral("studentNumber"))).trimmed();
            if (!slug.isEmpty())
                learners.insert(slug, *row);
        }
        QPointer<InstitutionDashboardState> state(m_state);
        actions.refresh = [state] {
            if (state)
                state->catchups().invalidateTab(true);
        };
        actions.startClassLesson = [this](const QVariantMap &row) { startClassLesson(row); };
        actions.openReportCard = [state](const QString &slug) {
            if (state)
                state->openReportCardBySlug(slug);
        };
        actions.openLearner = [state](const QString &slug) {
            if (state)
                ErrorZone::launch(state->openStudentDashboardBySlug(slug), state);
        };
        actions.remove = [state](QList<QVariantMap> rows) { return removeCatchupLessons(state, std::move(rows)); };
    }
    // The card states are passed by address, so what a person typed or selected on the last board
    // is there on this one.
    auto *board = new InstitutionCatchupBoard(section, learners, m_state ? m_state->tourTargets() : DashboardTourTargets(),
                                              std::move(actions), &m_cardStates);
    // The page keeps its own light ground: its dark texts stand on it, not on the dashboard behind.
    board->setAutoFillBackground(true);
    setSeeThroughPage(m_panel, board);
    m_board = board;
}

void CentreCatchupSection::startClassLesson(const QVariantMap &row)
{
    if (!m_state)
        return;
    // The lesson start completes the device row and the saved workflow row of this lesson.
    QVariantMap request = row;
    // The row's own keys stay in the request and the catch-up keys are added beside them: a slot
    // "10:00" is then found under both "slot" and "catchup_slot". The local id and the workflow
    // key keep their stored type, while the other copied values become text.
    request.insert(QStringLiteral("catchup_target"), QStringLiteral("center"));
    request.insert(QStringLiteral("catchup_day"), textOf(row.value(QStringLiteral("day"))));
    request.insert(QStringLiteral("catchup_slot"), textOf(row.value(QStringLiteral("slot"))));
    request.insert(QStringLiteral("catchup_local_id"), row.value(QStringLiteral("local_id")));
    request.insert(QStringLiteral("catchup_assignment_id"), textOf(row.value(QStringLiteral("remote_id"))));
    request.insert(QStringLiteral("workflow_key"), row.value(QStringLiteral("workflow_key")));
    const QString slug = textOf(row.value(QStringLiteral("student_slug"))).trimmed();
    ErrorZone::launch(m_state->startLessonForStudent(slug, request, true), m_state);
}
