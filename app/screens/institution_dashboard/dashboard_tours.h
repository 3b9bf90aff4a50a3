#pragma once

#include "features/help/onboarding/dashboard_tour_controller.h"

#include <QObject>

#include <memory>

class InstitutionDashboardState;

// The centre dashboard's guided tours: the controller that runs them (switching tabs and bringing
// each stop's control into view) and the first-use onboarding offer. The anchors the tours point
// at belong to the dashboard state, since every tab attaches its own.
class DashboardTours : public QObject
{
public:
    explicit DashboardTours(InstitutionDashboardState &state);
    ~DashboardTours() override;

    // Made once when the state starts, kept for its life.
    DashboardTourController *controller() const { return m_controller.get(); }
    void initControllerIfNeeded();
    void startOnboardingIfNeeded();

private:
    InstitutionDashboardState &m_state;
    std::unique_ptr<DashboardTourController> m_controller;
};
