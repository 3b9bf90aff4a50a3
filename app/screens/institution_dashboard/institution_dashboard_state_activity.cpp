#include "screens/institution_dashboard/institution_dashboard_state.h"

// The centre's notifications and learner presence. Until the centre inbox is wired in, these
// complete at once.

void InstitutionDashboardState::listenToInstitutionNotificationsOpened() {}

void InstitutionDashboardState::createPushInboxBinding() {}

QCoro::Task<> InstitutionDashboardState::refreshCentreActivity()
{
    co_return;
}
