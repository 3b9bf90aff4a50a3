#include "screens/institution_dashboard/institution_dashboard_state.h"

// The centre's learners: the Students tab's search and filter, the rows stored on this device,
// the live roster stream and the main learner load. Until the learner list is wired in, these
// complete at once.

void InstitutionDashboardState::resetStudentsTab() {}

QCoro::Task<> InstitutionDashboardState::seedStudentsFromLocalCache()
{
    co_return;
}

void InstitutionDashboardState::bindRosterStudentsStream() {}

QCoro::Task<> InstitutionDashboardState::loadStudentsByFranchise()
{
    co_return;
}
