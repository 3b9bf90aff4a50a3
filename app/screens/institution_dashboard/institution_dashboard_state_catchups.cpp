/*
 * Runs catch-up loads one at a time and writes each accepted result to the state, the targets
 * provider and the Catch up tab. A result counts while the day, sync scope and session it was
 * requested for still hold. Removing lessons goes row by row through the facade, the local
 * database and the cached workflow list. Loads end in a background refresh of the tab and removals
 * in a forced one, both through invalidateCatchupTabProviders. Every wait may outlast the
 * dashboard, so a QPointer is tested before members are touched again.
 */
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/app_exception.h"
#include "data/database/catchup_rows.h"
#include "features/centre/dashboard/services/catchup_workflow.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/centre/dashboard/views/institution_dashboard_dialogs.h"
#include "features/reports/report_cards/services/report_card_cache.h"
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

QCoro::Task<> InstitutionDashboardState::loadCatchups(bool)
{
    // A call during a running load leaves a request and returns at once, so its task ends before
    // fresh targets are there. The request is a flag, not a count: three calls during one load
    // cause a single further pass.
    if (m_catchupLoading) {
        m_catchupLoadQueued = true;
        co_return;
    }
    m_catchupLoading = true;
    QPointer<InstitutionDashboardState> self(this);
    do {
        // Cleared before the day is read. A request that comes in during the waits below then
        // survives to the loop test and brings another pass with the new day.
        m_catchupLoadQueued = false;
        // The guardians' replies of the day load beside it; that load never fails.
        ErrorZone::launch(refreshAttendanceResponses(), this);
        // Day, scope, session revision and centre are fixed before the wait, to be compared with
        // the live values after it.
        const QString day = isoDate(m_selectedDay);
        const std::optional<QString> scope = currentSyncScope();
        const int revision = SessionScopeChanges::revision();
        const QString centreId = m_franchiseId;
        QList<QVariantMap> students;
        for (const StudentRow &row : m_students)
            students.append(*row);
        // The callback below holds its own share of the reader, so a change of centre during the
        // load cannot destroy it.
        const std::shared_ptr<CentreAssignmentReader> reader = catchupReader(centreId);
        try {
            // A loader set in m_catchupLoader replaces the sync service and gets the day and
            // centre, not the learners.
            const CatchupSyncResult result = m_catchupLoader
                ? co_await m_catchupLoader(day, centreId)
                : co_await m_catchupSync->loadCatchups(students, day, centreId, [reader] { return reader->active(); });
            if (!self)
                co_return;
            // If the user moves from Monday to Tuesday while Monday loads, Monday's result is
            // dropped here and the targets stay as they were. The same goes for a changed scope or
            // session.
            const bool current = !m_disposed && isoDate(m_selectedDay) == day && currentSyncScope() == scope
                && SessionScopeChanges::revision() == revision && SessionScopeChanges::steady();
            if (current) {
                m_catchupTargets = result.targets;
                Q_EMIT changed();
                m_studentsProviders->institutionCatchupTargetsProvider().setValue(m_catchupTargets);
                // The search is left as it is: a person may have typed it while the catch-ups loaded.
                invalidateCatchupTabProviders(false);
            }
        } catch (...) {
            if (!self)
                co_return;
            // A failed pass keeps the earlier targets and does not end the loop, so a queued
            // request still gets its turn.
            qCWarning(lcInstitution).noquote()
                << QStringLiteral("[institution] _loadCatchups failed: ") + describeError(std::current_exception());
        }
    } while (m_catchupLoadQueued && !m_disposed);
    // Reached after failures too, as the catch above swallows them. The early returns skip it when
    // the object is gone and there is no flag left to reset.
    m_catchupLoading = false;
}

// Counts the forced refreshes of this centre; the background counter below moves separately, so a
// listener can tell the two apart.
int InstitutionDashboardState::catchupRefreshCounter() const
{
    return institutionCatchupRefreshProvider().value(m_franchiseId);
}

int InstitutionDashboardState::catchupBackgroundRefreshCounter() const
{
    return institutionCatchupBackgroundRefreshProvider().value(m_franchiseId);
}

// Keeps one reader and replaces it when the centre id differs. Callers that still hold the earlier
// one share its ownership.
std::shared_ptr<CentreAssignmentReader> InstitutionDashboardState::catchupReader(const QString &centreId)
{
    if (!m_catchupReader || m_catchupReaderCentre != centreId) {
        m_catchupReader = centreAssignmentReaderProvider().watch(centreId);
        m_catchupReaderCentre = centreId;
    }
    return m_catchupReader;
}

void InstitutionDashboardState::invalidateCatchupTabProviders(bool force)
{
    // The reader is invalidated before the counter moves, so whoever reacts to the bump does not
    // ask a reader that is still to be invalidated.
    if (force) {
        catchupReader(m_franchiseId)->invalidate();
        institutionCatchupRefreshProvider().bump(m_franchiseId);
    } else {
        institutionCatchupBackgroundRefreshProvider().bump(m_franchiseId);
    }
    // Stored before the signal, so a directly connected slot reads the new time.
    m_catchupTabInvalidatedAt = Clock::now();
    Q_EMIT catchupTabInvalidated();
}

namespace {
// A whole number, also when stored as a real (a saved list read back from JSON).
std::optional<qint64> workflowLocalIdOf(const QVariant &value)
{
    if (isIntegerVariant(value))
        return value.toLongLong();
    // 12.0 gives 12, while 12.5 differs from its floor and gives no id.
    if (isNumberVariant(value) && std::floor(value.toDouble()) == value.toDouble())
        return qint64(value.toDouble());
    return std::nullopt;
}
} // namespace

// Asks once for the whole selection, then handles the rows in order. A failure ends the loop: rows
// before it stay removed and later ones are not tried.
QCoro::Task<> InstitutionDashboardState::removeWorkflowLessons(QList<QVariantMap> rows)
{
    if (rows.isEmpty())
        co_return;
    QPointer<InstitutionDashboardState> self(this);
    // One unfinished lesson in the selection is enough for the "Remove" wording.
    const bool allDone = std::all_of(rows.cbegin(), rows.cend(), [](const QVariantMap &row) { return catchupIsDone(row); });
    const QString count = QString::number(rows.size());
    dialogs();
    // This share keeps the dialogs alive during the question, even if the dashboard closes.
    const std::shared_ptr<InstitutionDashboardDialogs> shown = m_dialogs;
    const bool confirmed = allDone
        ? co_await shown->confirm(QStringLiteral("Clear completed lessons?"),
                                  QStringLiteral("Clear %1 lesson(s) from this list? Student reports and results are kept.").arg(count),
                                  QStringLiteral("Cancel"), QStringLiteral("Clear from list"))
        : co_await shown->confirm(QStringLiteral("Remove assigned lessons?"),
                                  QStringLiteral("Remove %1 selected lesson(s)? Other lessons for these students are kept.").arg(count),
                                  QStringLiteral("Cancel"), QStringLiteral("Remove"));
    if (!confirmed || !self)
        co_return;
    const QString centreId = m_franchiseId;
    try {
        const ReportCardCache cache = co_await ReportCardCache::forStudent(QStringLiteral("institution:") + centreId);
        for (const QVariantMap &row : std::as_const(rows)) {
            if (!self)
                co_return;
            const bool finished = catchupIsDone(row);
            const QString remoteId = textOf(row.value(QStringLiteral("remote_id")));
            const QString workflowKey = textOf(row.value(QStringLiteral("workflow_key")));
            // Finished lessons are not reported to the facade. An unfinished one is removed by its
            // remote id, or, without one, described by learner, day, slot and target.
            if (!finished && !remoteId.isEmpty()) {
                co_await m_facade->removeCatchupAssignment(remoteId);
            } else if (!finished) {
                const QJsonObject payload{{QStringLiteral("studentSlug"), textOf(row.value(QStringLiteral("student_slug")))},
                                          {QStringLiteral("day"), textOf(row.value(QStringLiteral("day")))},
                                          {QStringLiteral("slot"), textOf(row.value(QStringLiteral("slot")))},
                                          {QStringLiteral("target"), textOf(row.value(QStringLiteral("target")))}};
                co_await m_facade->sendOrQueue(workflowKey, QStringLiteral("catchup_assignment"), QStringLiteral("CATCHUP_REMOVE_LOCAL"),
                                               payload);
            }
            if (const std::optional<qint64> localId = workflowLocalIdOf(row.value(QStringLiteral("local_id"))))
                co_await CatchupRows::setInstitutionCatchupStatus(centreId, *localId, QStringLiteral("removed"));
            // The cached list is written back after each row, so a failure at a later row does not
            // lose this row's mark.
            QJsonArray cached;
            for (QVariantMap stored : cache.rows(CatchupWorkflow::kCacheSection)) {
                if (textOf(stored.value(QStringLiteral("workflow_key"))) == workflowKey)
                    stored.insert(QStringLiteral("status"), QStringLiteral("removed"));
                cached.append(QJsonObject::fromVariantMap(stored));
            }
            cache.write(CatchupWorkflow::kCacheSection, cached);
        }
    } catch (...) {
        qCWarning(lcInstitution).noquote() << QStringLiteral("[institution] catch-up removal failed: ")
                + describeError(std::current_exception());
        if (self && !m_disposed)
            showDashboardSnackBar(QStringLiteral("Could not remove this lesson. Connect and try again."));
    }
    // Runs after a failure as well, because some rows may already be removed.
    if (self && !m_disposed)
        invalidateCatchupTabProviders(true);
}
