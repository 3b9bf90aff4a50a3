#pragma once

// The screens whose look the ui tests read: the centre dashboard at 1280 × 800 with learners and a
// booked roster slot, and a learner's dashboard (DashboardScreenFixture), in either look.
#include "../../features/student/dashboard/dashboard_screen_fixture.h"
#include "institution_dashboard_fixture.h"

#include "core/clock.h"
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QJsonArray>
#include <QTest>

#include <memory>

inline const QDateTime kLookMonday(QDate(2025, 3, 3), QTime(9, 0));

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

    bool book(const QString &learner, const QString &slot)
    {
        return m_centre->side().exec(
            QStringLiteral("INSERT INTO schedule (franchise_id, day, week_day, slot, student_slug, teaching_space_slug) "
                           "VALUES ('c1', '2025-03-03', 'Mon', ?, ?, '')"),
            {slot, learner});
    }

    // The centre dashboard at 1280 × 800 with five learners, three of them booked at 08:00.
    AcceptedInstitutionDashboard *openCentre()
    {
        QJsonArray learners;
        const QStringList names{"Ana Dlamini", "Ben", "Carla Botha", "Dumi", "Esme van Wyk"};
        for (int at = 0; at < names.size(); ++at)
            learners.append(QJsonObject{{"slug", QStringLiteral("kid-%1").arg(at)}, {"name", names.at(at)}});
        for (int at = 0; at < 3; ++at) {
            if (!book(QStringLiteral("kid-%1").arg(at), QStringLiteral("08:00")))
                return nullptr;
        }
        m_centre->backend().overrideRoute("GET", QStringLiteral("/v1/app/students"), FakeReply::json(learners));
        AcceptedInstitutionDashboard *dashboard = m_centre->open(QVariantMap{{"franchiseId", "c1"}});
        if (!dashboard)
            return nullptr;
        InstitutionDashboardState *state = dashboard->state();
        if (!QTest::qWaitFor([state] { return state->initialDataLoaded() && !state->roster().rosterLoading(); }, 60000))
            return nullptr;
        awaitTask(state->roster().loadRoster(false));
        m_centre->navigator().resize(1280, 800);
        if (!QTest::qWaitFor([dashboard] { return !dashboard->rosterRebuildPending(); }, 20000))
            return nullptr;
        return dashboard;
    }
};
