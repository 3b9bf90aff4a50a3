/*
 * Fills the Catch up tab with a board built from rows in the local database. Signals from the
 * dashboard and the session mark the rows stale and ask for a read, which starts only while the
 * tab is selected, its page is on top and the session is steady. A refused read stays marked as
 * stale and is tried again on the dashboard's next change. Reads are numbered, so only the latest
 * one may replace the board.
 */
#include "screens/institution_dashboard/institution_catchup_section.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "session/session_scope_changes.h"
#include "database/db_helper.h"
#include "features/affiliated/institution_dashboard/views/institution_catchup_board.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "utils/json_read.h"

#include <QHash>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// A free coroutine that holds the section weakly, so closing the tab during the database read
// leaves nothing dangling. A failed read is logged and passes on an empty list, so the board is
// then shown without rows.
QCoro::Task<> readCentreCatchups(QPointer<InstitutionCatchupSection> section, QString franchiseId,
                                 std::function<void(QList<QVariantMap>)> show)
{
    QList<QVariantMap> rows;
    try {
        rows = co_await DBHelper::instance().getInstitutionCatchupAssignments(franchiseId);
    } catch (...) {
        qCWarning(lcInstitution).noquote() << QStringLiteral("[institution] catch-up board read failed: ")
                + describeError(std::current_exception());
    }
    if (section)
        show(rows);
}
} // namespace

InstitutionCatchupSection::InstitutionCatchupSection(InstitutionDashboardState *state, QWidget *parent)
    : QWidget(parent), m_state(state)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_catchupScroll = new QScrollArea(this);
    m_catchupScroll->setObjectName(QStringLiteral("catchupScroll"));
    m_catchupScroll->setWidgetResizable(true);
    m_catchupScroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_catchupScroll);
    // Puts an empty board in place, so the scroll area has content before the first read. The
    // stale mark starts as true, so the first change that finds the tab readable loads the rows.
    showRows({});

    connect(state, &InstitutionDashboardState::catchupTabInvalidated, this, [this] {
        // The mark is set before the attempt: if refresh() is refused because another tab is open,
        // the mark survives and the changed() handler below picks it up.
        m_stale = true;
        refresh();
    });
    // A tab switch or a page coming back on top lets a waiting read run.
    connect(state, &InstitutionDashboardState::changed, this, [this] {
        // The dashboard emits changed() for many reasons, so without this test each of them would
        // start a database read.
        if (m_stale)
            refresh();
    });
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, [this] {
        m_stale = true;
        refresh();
    });
}

// The tests run from cheap to specific: the state and its selected tab first, then the page stack,
// then the session. read() uses m_state without a check and relies on this having passed.
bool InstitutionCatchupSection::mayRead() const
{
    if (!m_state || m_state->selectedTab() != InstitutionDashboardState::catchupTab || !m_state->isMounted())
        return false;
    Navigator *navigator = Navigator::of(this);
    // The section must lie inside the top page; a page pushed over the dashboard therefore holds
    // reads back.
    if (!navigator || !navigator->topPage() || !navigator->topPage()->isAncestorOf(this))
        return false;
    return SessionScopeChanges::steady();
}

void InstitutionCatchupSection::refresh()
{
    if (!mayRead())
        return;
    read();
}

void InstitutionCatchupSection::read()
{
    // Cleared when the read starts, not when it ends, so an invalidation that arrives during the
    // read marks the rows stale again.
    m_stale = false;
    ++m_readCount;
    // Numbers this read so that a slow older one cannot overwrite a newer one. If read 1 is still
    // waiting when read 2 starts, the member becomes 2, and the rows of read 1 are dropped when
    // they arrive because 1 no longer matches.
    const int generation = ++m_readGeneration;
    QPointer<InstitutionCatchupSection> self(this);
    ErrorZone::launch(readCentreCatchups(self, m_state->franchiseId(),
                                         [self, generation](QList<QVariantMap> rows) {
                                             if (self && self->m_readGeneration == generation) {
                                                 self->m_shownGeneration = generation;
                                                 self->showRows(rows);
                                             }
                                         }),
                      this);
}

// Builds a whole new board on each call instead of updating the old one. Learner names come from
// the dashboard's list at this moment, so learners applied later show up only with the next board.
void InstitutionCatchupSection::showRows(const QList<QVariantMap> &rows)
{
    QHash<QString, QString> names;
    InstitutionCatchupBoard::Actions actions;
    if (m_state) {
        for (const StudentRow &row : m_state->students()) {
            // Learners without a slug are skipped, as nothing could look them up. If two rows
            // share a slug, the later row's name replaces the earlier one.
            const QString slug = InstitutionDashboardState::studentSlug(*row);
            if (!slug.isEmpty())
                names.insert(slug, textOf(row->value(QStringLiteral("name"))));
        }
        // The actions hold the state weakly, because a click may come after the dashboard's state
        // has gone.
        QPointer<InstitutionDashboardState> state(m_state);
        actions.startClassLesson = [state](const QVariantMap &entry) {
            if (!state)
                return;
            const QString slug = textOf(entry.value(QStringLiteral("student_slug"))).trimmed();
            // Translates a board entry into the row that the lesson start expects: the entry's own
            // keys get the catchup_ prefix there, and its id travels as the local id.
            QVariantMap row{{QStringLiteral("slug"), slug}};
            row.insert(QStringLiteral("catchup_target"), QStringLiteral("center"));
            row.insert(QStringLiteral("catchup_day"), textOf(entry.value(QStringLiteral("day"))));
            row.insert(QStringLiteral("catchup_slot"), textOf(entry.value(QStringLiteral("slot"))));
            row.insert(QStringLiteral("catchup_local_id"), entry.value(QStringLiteral("id")));
            // A blank remote id leaves the key out altogether, so a catch-up known only on this
            // device does not carry an empty assignment id.
            const QString remote = textOf(entry.value(QStringLiteral("remote_assignment_id"))).trimmed();
            if (!remote.isEmpty())
                row.insert(QStringLiteral("catchup_assignment_id"), remote);
            if (entry.contains(QStringLiteral("workflow_key")))
                row.insert(QStringLiteral("workflow_key"), entry.value(QStringLiteral("workflow_key")));
            // The last argument marks the lesson as started from a catch-up, which is what lets a
            // finished lesson complete that catch-up.
            ErrorZone::launch(state->startLessonForStudent(slug, row, true), state);
        };
        actions.viewReport = [state](const QVariantMap &entry) {
            if (state)
                state->openReportCardBySlug(textOf(entry.value(QStringLiteral("student_slug"))).trimmed());
        };
    }
    auto *board = new InstitutionCatchupBoard(rows, names, m_state ? m_state->tourTargets() : DashboardTourTargets(),
                                              std::move(actions));
    // QScrollArea takes ownership of the new board and deletes the one it held, so m_board points
    // at a deleted widget until the next line replaces it.
    m_catchupScroll->setWidget(board);
    m_board = board;
}
