/*
 * Opens a dashboard whose backend serves one roster profile and follows the grid from its default
 * timing to the profile's. The order of the checks matters: the first ones read the state straight
 * after the opening, before the profile can have arrived, and the later ones wait for the
 * timetable controller and then for its first load.
 */
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <memory>

// The roster day on a real dashboard: its starting timing and grid, and the centre's timetable
// controller it takes on first use.
class RosterDayStateTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;

private Q_SLOTS:
    void init()
    {
        Preferences::instance().clear();
        m_fixture = std::make_unique<InstitutionDashboardFixture>();
    }

    void cleanup()
    {
        ErrorZone::resetHandler();
        m_fixture.reset();
    }

    void startsOnTheDefaultGridAndFollowsTheTimetable()
    {
        // Set before the opening, which starts the requests. The profile gives a start of 08:00
        // and a break at 10:00 but no slot length.
        m_fixture->backend().route("GET", QStringLiteral("/v1/app/timetable/profiles"),
                                   FakeReply::json(QJsonObject{
                                       {"items", QJsonArray{QJsonObject{{"profileId", "roster_time"},
                                                                        {"startTime", "08:00"},
                                                                        {"specialSessions",
                                                                         QJsonArray{QJsonObject{{"startTime", "10:00"}}}}}}}}));
        InstitutionDashboardState *state = m_fixture->open(QVariantMap{{"franchiseId", "c1"}})->state();
        QCOMPARE(state->rosterStartTime(), QStringLiteral("07:30"));
        QCOMPARE(state->rosterSlotLengthMinutes(), qint64(45));
        // Laid end to end from 07:30, thirteen slots of 45 minutes put the last start at 16:30.
        QCOMPARE(state->daySlots().size(), 13);
        QCOMPARE(state->daySlots().first().time(), QTime(7, 30));
        QVERIFY(state->slotAssignments().isEmpty());

        // The controller is null until its first use, so its existence is awaited before its load
        // can be asked about.
        QTRY_VERIFY_WITH_TIMEOUT(state->timetableController(), 10000);
        InstitutionTimetableController *controller = state->timetableController();
        QTRY_VERIFY_WITH_TIMEOUT(controller->initialLoadCompleted(), 10000);
        QCOMPARE(state->timetableState().activeProfileId, std::optional<QString>("roster_time"));
        // Without a profile given, the grid takes the current timing (the profile's, once the
        // first load applied it) and the roster profile's breaks: no slot overlaps the 10:00 break.
        QTRY_COMPARE(state->rosterStartTime(), QStringLiteral("08:00"));
        const QList<QDateTime> starts = state->buildDaySlots(state->selectedDay());
        QCOMPARE(starts.first().time(), QTime(8, 0));
        // A slot that starts at 09:15 ends at 10:00, just as the break begins, so it may stay. Any
        // start after that and before 10:15 would run into the break.
        QVERIFY(std::none_of(starts.cbegin(), starts.cend(), [](const QDateTime &start) {
            return start.time() > QTime(9, 15) && start.time() < QTime(10, 15);
        }));
        // Passing the active profile by hand must give the same first slot as leaving it out.
        const std::optional<TimetableProfile> profile = state->timetableState().activeProfile();
        QCOMPARE(state->buildDaySlots(state->selectedDay(), profile).first().time(), QTime(8, 0));
    }
};

KESTROVA_WIDGET_TEST_MAIN(RosterDayStateTest)

#include "roster_day_state_test.moc"
