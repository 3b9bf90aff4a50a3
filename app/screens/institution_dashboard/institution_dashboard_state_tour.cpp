#include "screens/institution_dashboard/institution_dashboard_state.h"

// The guided tours and the first-use onboarding. The anchors exist from the start; until the tour
// controller is wired in, these do nothing.

void InstitutionDashboardState::initTourControllerIfNeeded() {}

void InstitutionDashboardState::startOnboardingIfNeeded() {}
