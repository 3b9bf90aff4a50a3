#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "session/session_scope_changes.h"
#include "session/sync_scope.h"

// The selected day's catch-up lessons and the Catch up tab's refreshes.

QCoro::Task<> InstitutionDashboardState::loadCatchups(bool)
{
    if (m_catchupLoading) {
        m_catchupLoadQueued = true;
        co_return;
    }
    m_catchupLoading = true;
    QPointer<InstitutionDashboardState> self(this);
    do {
        m_catchupLoadQueued = false;
        // The guardians' replies of the day load beside it; that load never fails.
        ErrorZone::launch(refreshAttendanceResponses(), this);
        const QString day = isoDate(m_selectedDay);
        const std::optional<QString> scope = currentSyncScope();
        const int revision = SessionScopeChanges::revision();
        const QString centreId = m_franchiseId;
        QList<QVariantMap> students;
        for (const StudentRow &row : m_students)
            students.append(*row);
        try {
            const CatchupSyncResult result = m_catchupLoader
                ? co_await m_catchupLoader(day, centreId)
                : co_await m_catchupSync->loadCatchups(students, day, centreId);
            if (!self)
                co_return;
            const bool current = !m_disposed && isoDate(m_selectedDay) == day && currentSyncScope() == scope
                && SessionScopeChanges::revision() == revision && SessionScopeChanges::steady();
            if (current) {
                m_catchupTargets = result.targets;
                Q_EMIT changed();
                m_studentsProviders->institutionCatchupTargetsProvider().setValue(m_catchupTargets);
                invalidateCatchupTabProviders(false);
                setInstitutionStudentsSearchQuery(QStringLiteral(""));
            }
        } catch (...) {
            if (!self)
                co_return;
            qCWarning(lcInstitution).noquote()
                << QStringLiteral("[institution] _loadCatchups failed: ") + describeError(std::current_exception());
        }
    } while (m_catchupLoadQueued && !m_disposed);
    m_catchupLoading = false;
}

void InstitutionDashboardState::invalidateCatchupTabProviders(bool force)
{
    if (force)
        ++m_catchupRefreshCounter;
    else
        ++m_catchupBackgroundRefreshCounter;
    m_catchupTabInvalidatedAt = Clock::now();
    Q_EMIT catchupTabInvalidated();
}
