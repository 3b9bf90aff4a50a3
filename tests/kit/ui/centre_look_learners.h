#pragma once

// The centre dashboard as its staff see it, for the ui tests that read its look: centre "c1" under
// the dashboard fixture's centre session, with five learners, three of them booked at 08:00 on a
// Monday morning.
#include "await_task.h"
#include "institution_dashboard_fixture.h"

#include "platform/routing/navigator.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

// The moment the screens are read at: the clock stands here while the centre is open.
inline const QDateTime kLookMonday(QDate(2025, 3, 3), QTime(9, 0));

inline bool bookLookLearner(InstitutionDashboardFixture &centre, const QString &learner, const QString &slot)
{
    return centre.side().exec(QStringLiteral("INSERT INTO schedule (franchise_id, day, week_day, slot, student_slug, teaching_space_slug) "
                                             "VALUES ('c1', ?, 'Mon', ?, ?, '')"),
                              {kLookMonday.date().toString(Qt::ISODate), slot, learner});
}

// Opens the dashboard of `centre` over its five learners, "kid-0" to "kid-4" (the first three booked
// at 08:00), in a window of 1280 × 800, and waits until its roster is drawn; null when it did not load.
inline AcceptedInstitutionDashboard *openLookCentre(InstitutionDashboardFixture &centre)
{
    QJsonArray learners;
    const QStringList names{"Ana Dlamini", "Ben", "Carla Botha", "Dumi", "Esme van Wyk"};
    for (int at = 0; at < names.size(); ++at)
        learners.append(QJsonObject{{"slug", QStringLiteral("kid-%1").arg(at)}, {"name", names.at(at)}});
    for (int at = 0; at < 3; ++at) {
        if (!bookLookLearner(centre, QStringLiteral("kid-%1").arg(at), QStringLiteral("08:00")))
            return nullptr;
    }
    centre.backend().overrideRoute("GET", QStringLiteral("/v1/app/students"), FakeReply::json(learners));
    AcceptedInstitutionDashboard *dashboard = centre.open(QVariantMap{{"franchiseId", "c1"}});
    if (!dashboard)
        return nullptr;
    InstitutionDashboardState *state = dashboard->state();
    if (!QTest::qWaitFor([state] { return state->initialDataLoaded() && !state->roster().rosterLoading(); }, 60000))
        return nullptr;
    awaitTask(state->roster().loadRoster(false));
    // The navigator's window: the navigator itself, or what holds it (a language scope).
    centre.navigator().window()->resize(1280, 800);
    if (!QTest::qWaitFor([dashboard] { return !dashboard->rosterRebuildPending(); }, 20000))
        return nullptr;
    return dashboard;
}
