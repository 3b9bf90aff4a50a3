#include "screens/institution_dashboard/institution_dashboard_state.h"

// The selected day's catch-up lessons. Until the catch-up board is wired in, the load completes
// at once.

QCoro::Task<> InstitutionDashboardState::loadCatchups()
{
    co_return;
}
