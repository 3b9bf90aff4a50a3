#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/clock.h"

// The selected day's catch-up lessons and the Catch up tab's refreshes.

QCoro::Task<> InstitutionDashboardState::loadCatchups(bool)
{
    co_return;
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
