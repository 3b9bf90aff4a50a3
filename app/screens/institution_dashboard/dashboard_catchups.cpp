/*
 * Loads the selected day's catch-up targets, signals the tab to read again and removes lessons
 * from the centre's workflow. load() publishes a result only if the day and session it was asked
 * for still hold, then asks for a quiet refresh. removeWorkflowLessons() goes through the confirm
 * dialog, the node API or its queue, the device rows and the saved list in turn, and ends in a
 * forced refresh. Both are coroutines that can outlive this object, so they watch it through a
 * QPointer and test that after waiting.
 */
#include "screens/institution_dashboard/dashboard_catchups.h"

#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/app_exception.h"
#include "data/database/catchup_rows.h"
#include "features/centre/dashboard/services/catchup_workflow.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/centre/dashboard/views/institution_dashboard_dialogs.h"
#include "features/reports/report_cards/services/report_card_cache.h"
#include "kit/ui/kestrova_copy.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include "features/centre/dashboard/services/catchup_workflow_provider.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"

// The selected day's catch-up lessons and the Catch up tab's refreshes.

DashboardCatchups::DashboardCatchups(InstitutionDashboardState &state) : m_state(state) {}

DashboardCatchups::~DashboardCatchups() = default;

QCoro::Task<> DashboardCatchups::load(bool)
{
    // Calls during a running load only raise a flag, so three of them cost one further round, not
    // three. That round reads the day and the learners afresh.
    if (m_loading) {
        m_loadQueued = true;
        co_return;
    }
    m_loading = true;
    QPointer<DashboardCatchups> self(this);
    do {
        m_loadQueued = false;
        // The guardians' replies of the day load beside it; that load never fails.
        ErrorZone::launch(m_state.roster().refreshAttendanceResponses(), this);
        // Day, scope and revision are noted before the wait, to be compared with the state as it
        // is afterwards.
        const QString day = InstitutionDashboardState::isoDate(m_state.selectedDay());
        const std::optional<QString> scope = currentSyncScope();
        const int revision = SessionScopeChanges::revision();
        const QString centreId = m_state.franchiseId();
        QList<QVariantMap> students;
        for (const StudentRow &row : m_state.students())
            students.append(*row);
        // The lambda below holds its own share of the reader, which keeps it alive if reader()
        // switches to another centre during the load.
        const std::shared_ptr<CentreAssignmentReader> assignments = reader(centreId);
        try {
            const CatchupSyncResult result = m_loader
                ? co_await m_loader(day, centreId)
                : co_await m_sync->loadCatchups(students, day, centreId,
                                                [assignments] { return assignments->active(); });
            // No member may be touched before this test, as the object can be destroyed during the
            // wait.
            if (!self)
                co_return;
            // A result that no longer fits is dropped without a word. If Monday was asked for and
            // Tuesday is selected when the answer comes, Monday's targets must not appear under
            // Tuesday.
            const bool current = !m_state.isDisposed()
                && InstitutionDashboardState::isoDate(m_state.selectedDay()) == day && currentSyncScope() == scope
                && SessionScopeChanges::revision() == revision && SessionScopeChanges::steady();
            if (current) {
                // Stored before the signal, so listeners that call targets() get the new values.
                m_targets = result.targets;
                Q_EMIT m_state.changed();
                m_state.studentsProviders().institutionCatchupTargetsProvider().setValue(m_targets);
                // The search is left as it is: a person may have typed it while the catch-ups loaded.
                invalidateTab(false);
            }
        } catch (...) {
            // A failed load keeps the former targets and is only logged. The loop then goes on, so
            // a queued request still gets its round and m_loading is cleared in the end.
            if (!self)
                co_return;
            qCWarning(lcInstitution).noquote()
                << QStringLiteral("[institution] _loadCatchups failed: ") + describeError(std::current_exception());
        }
    } while (m_loadQueued && !m_state.isDisposed());
    m_loading = false;
}

int DashboardCatchups::refreshCounter() const
{
    return institutionCatchupRefreshProvider().value(m_state.franchiseId());
}

int DashboardCatchups::backgroundRefreshCounter() const
{
    return institutionCatchupBackgroundRefreshProvider().value(m_state.franchiseId());
}

std::shared_ptr<CentreAssignmentReader> DashboardCatchups::reader(const QString &centreId)
{
    // One reader is kept at a time. Asking for another centre replaces it here, while callers that
    // hold the old one keep their share.
    if (!m_reader || m_readerCentre != centreId) {
        m_reader = centreAssignmentReaderProvider().watch(centreId);
        m_readerCentre = centreId;
    }
    return m_reader;
}

void DashboardCatchups::invalidateTab(bool force)
{
    if (force) {
        // The reader is invalidated before the counter rises, so whoever reacts to the counter
        // does not find the old assignments still marked as good.
        reader(m_state.franchiseId())->invalidate();
        institutionCatchupRefreshProvider().bump(m_state.franchiseId());
    } else {
        institutionCatchupBackgroundRefreshProvider().bump(m_state.franchiseId());
    }
    // Set before the signal, so a listener reading tabInvalidatedAt() sees the time of this
    // request.
    m_tabInvalidatedAt = Clock::now();
    Q_EMIT m_state.catchupTabInvalidated();
}

namespace {
// A whole number, also when stored as a real (a saved list read back from JSON).
std::optional<qint64> workflowLocalIdOf(const QVariant &value)
{
    // Whole-number types are taken directly, since going through a double would lose digits above
    // 2^53.
    if (isIntegerVariant(value))
        return value.toLongLong();
    // A stored 12.0 gives 12, while 12.5 gives nothing, so no row is touched by a rounded id.
    if (isNumberVariant(value) && std::floor(value.toDouble()) == value.toDouble())
        return qint64(value.toDouble());
    return std::nullopt;
}
} // namespace

QCoro::Task<> DashboardCatchups::removeWorkflowLessons(QList<QVariantMap> rows)
{
    if (rows.isEmpty())
        co_return;
    QPointer<DashboardCatchups> self(this);
    // The milder "clear" wording is used only when all rows are done; a single open lesson among
    // them brings up the "remove" wording.
    const bool allDone =
        std::all_of(rows.cbegin(), rows.cend(), [](const QVariantMap &row) { return catchupIsDone(row); });
    const KestrovaCopy::Values count{{QStringLiteral("count"), QString::number(rows.size())}};
    // This share keeps the dialogs alive while the question is open, even if the dashboard goes
    // away.
    const std::shared_ptr<InstitutionDashboardDialogs> shown = m_state.sharedDialogs();
    const KestrovaCopy copy(shown->language());
    const bool confirmed = allDone
        ? co_await shown->confirm(
            copy.text(QStringLiteral("catchup.clearTitle")), copy.text(QStringLiteral("catchup.clearText"), count),
            copy.text(QStringLiteral("cancel")), copy.text(QStringLiteral("catchup.clearFromList")))
        : co_await shown->confirm(copy.text(QStringLiteral("catchup.removeTitle")),
                                  copy.text(QStringLiteral("catchup.removeText"), count),
                                  copy.text(QStringLiteral("cancel")), copy.text(QStringLiteral("catchup.remove")));
    if (!confirmed || !self)
        co_return;
    const QString centreId = m_state.franchiseId();
    try {
        const ReportCardCache cache = co_await ReportCardCache::forStudent(QStringLiteral("institution:") + centreId);
        // Rows are handled one after another. If the dashboard goes away midway, the rows already
        // handled stay removed and the rest are left as they were.
        for (const QVariantMap &row : std::as_const(rows)) {
            if (!self)
                co_return;
            const bool finished = catchupIsDone(row);
            const QString remoteId = textOf(row.value(QStringLiteral("remote_id")));
            const QString workflowKey = textOf(row.value(QStringLiteral("workflow_key")));
            // An open lesson with a remote id is removed at the node API. One without goes through
            // sendOrQueue() under its workflow key, described by learner, day, slot and target. A
            // finished lesson skips both and is only cleared locally.
            if (!finished && !remoteId.isEmpty()) {
                co_await m_state.facade().removeCatchupAssignment(remoteId);
            } else if (!finished) {
                const QJsonObject payload{
                    {QStringLiteral("studentSlug"), textOf(row.value(QStringLiteral("student_slug")))},
                    {QStringLiteral("day"), textOf(row.value(QStringLiteral("day")))},
                    {QStringLiteral("slot"), textOf(row.value(QStringLiteral("slot")))},
                    {QStringLiteral("target"), textOf(row.value(QStringLiteral("target")))}};
                co_await m_state.facade().sendOrQueue(workflowKey, QStringLiteral("catchup_assignment"),
                                                      QStringLiteral("CATCHUP_REMOVE_LOCAL"), payload);
            }
            // The device row is marked, not deleted, and only after the remote step: if that
            // throws, the row keeps its status. A row without a whole-number id has no device row
            // to mark.
            if (const std::optional<qint64> localId = workflowLocalIdOf(row.value(QStringLiteral("local_id"))))
                co_await CatchupRows::setInstitutionCatchupStatus(centreId, *localId, QStringLiteral("removed"));
            // The saved list is written whole after each row, so a later failure cannot undo
            // earlier ones. With keys a, b and c stored, removing b writes all three back and
            // changes only the status of b.
            QJsonArray cached;
            for (QVariantMap stored : cache.rows(CatchupWorkflow::kCacheSection)) {
                if (textOf(stored.value(QStringLiteral("workflow_key"))) == workflowKey)
                    stored.insert(QStringLiteral("status"), QStringLiteral("removed"));
                cached.append(QJsonObject::fromVariantMap(stored));
            }
            cache.write(CatchupWorkflow::kCacheSection, cached);
        }
    } catch (...) {
        // The first failure ends the loop: if the second of three rows fails, the first stays
        // removed and the third is not tried.
        qCWarning(lcInstitution).noquote()
            << QStringLiteral("[institution] catch-up removal failed: ") + describeError(std::current_exception());
        if (self && !m_state.isDisposed())
            m_state.showDashboardSnackBar(copy.text(QStringLiteral("catchup.removeFailed")));
    }
    // Reached after a failure too, because some rows may already be gone and the tab has to show
    // that.
    if (self && !m_state.isDisposed())
        invalidateTab(true);
}
