#pragma once

// The screens whose look the ui tests read: the centre dashboard at 1280 × 800 with learners and a
// booked roster slot, and a learner's dashboard (DashboardScreenFixture), in either look.
#include "../../features/student/dashboard/dashboard_screen_fixture.h"
#include "centre_look_learners.h"

#include "core/clock.h"
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QTest>

#include <memory>

class CentreLookScreens : public DashboardScreenFixture
{
protected:
    std::unique_ptr<InstitutionDashboardFixture> m_centre;

    // Each case starts on a Monday morning with fresh preferences and ends in the default look.
    void lookInit()
    {
        Preferences::instance().clear();
        Clock::setNow(kLookMonday);
    }

    void lookCleanup()
    {
        m_centre.reset();
        Clock::reset();
        useLook(DashboardViewMode::colourful);
    }

    static void useLook(DashboardViewMode mode)
    {
        awaitTask(DashboardViewModeController::instance().setMode(mode));
        QCOMPARE(DashboardViewModeController::instance().state(), mode);
    }

    // The centre dashboard at 1280 × 800 with five learners, three of them booked at 08:00.
    AcceptedInstitutionDashboard *openCentre() { return openLookCentre(*m_centre); }
};
