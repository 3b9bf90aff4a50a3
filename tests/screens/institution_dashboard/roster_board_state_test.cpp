/*
 * Drives the roster part of a dashboard state against a fake backend and a pinned clock, and
 * checks what it reports. Each case gets a fresh fixture from init, optionally inserts schedule
 * rows, then calls openMonday, which waits until the grid is in place and loads the roster itself.
 * Rows have to go in before that call, because the load is what brings them into the slots. The
 * pinned time, the date in the rows and the date in the timetable profile all name the same
 * Monday, so the three must change together.
 */
#include "await_task.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {
// The same day is spelled out as "2025-03-10" in the profile keys and in the inserted rows;
// changing it here alone would leave them on another day.
const QDate kBoardMonday(2025, 3, 10);

// Stands in for the reload that follows the learners. It finishes at once without loading, so the
// awaited load in openMonday is not overtaken by a second one.
QCoro::Task<> noBoardReloadAfterLearners()
{
    co_return;
}

QString zentaroBooking()
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"source", "zentaro_student_schedules"}}).toJson(QJsonDocument::Compact));
}

ClassSessionSummary boardSession(const QString &slug, const QString &space = QString())
{
    ClassSessionSummary session;
    session.slug = slug;
    session.name = QStringLiteral("Session ") + slug;
    session.teachingSpaceSlug = space;
    return session;
}

// A timetable whose roster profile gives the slots at 08:00 and 08:45 of the Monday a session.
InstitutionTimetableState timetableWithSessions()
{
    // Assignment keys join date and start time with a bar. Only s1 and s2 have a slot, so s3 can
    // be found by teaching space but adds no position to the session focus. The blanks around its
    // room test trimming.
    InstitutionTimetableState state;
    TimetableProfile profile;
    profile.profileId = QStringLiteral("roster_time");
    profile.slotSessionAssignments = {{"2025-03-10|08:00", "s1"}, {"2025-03-10|08:45", "s2"}};
    state.profiles = {profile};
    state.classSessions = {boardSession("s1", "room-1"), boardSession("s2", "room-2"), boardSession("s3", " room-1 ")};
    return state;
}
} // namespace

// The state the roster board reads: tones, the slot running now, the session focus, the class
// session of each slot, and removing a learner by dragging.
class RosterBoardStateTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;

    // Valid only between init and cleanup, since it dereferences the owning pointer unchecked.
    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // A dashboard on the Monday with an 08:00 grid of 45-minute slots.
    InstitutionDashboardState *openMonday(const QTime &now)
    {
        // The clock is set before the dashboard opens, so the state starts on the Monday rather
        // than on the real date.
        Clock::setNow(QDateTime(kBoardMonday, now));
        fixture().backend().route("GET", QStringLiteral("/v1/app/timetable/profiles"),
                                  FakeReply::json(QJsonObject{{"items", QJsonArray{QJsonObject{
                                                                            {"profileId", "roster_time"},
                                                                            {"startTime", "08:00"},
                                                                            {"durationMinutes", 45}}}}}));
        InstitutionDashboardState *state = fixture().open(QVariantMap{{"franchiseId", "c1"}})->state();
        // Spins the event loop until the first data, the 08:00 start time and the timetable have
        // all arrived. After 60 seconds it gives up with nullptr, which is why callers verify the
        // pointer before using it.
        if (!QTest::qWaitFor(
                [state] {
                    return state->initialDataLoaded() && !state->roster().rosterLoading()
                        && state->rosterStartTime() == "08:00" && state->timetableController()
                        && !state->timetableState().loading;
                },
                60000))
            return nullptr;
        // The reload that follows the timing waits for the learners' reload, which this test leaves out.
        awaitTask(state->roster().loadRoster(false));
        return state;
    }

    bool addRow(const QString &slot, const QString &learner, const QVariant &booking, const QString &session)
    {
        // The row belongs to the franchise and day that openMonday shows. The bound values follow
        // the column order, so session comes before booking, the reverse of the parameters.
        return fixture().side().exec(
            QStringLiteral("INSERT INTO schedule (franchise_id, day, week_day, slot, student_slug, teaching_space_slug, "
                           "class_session_slug, zentaro_booking) VALUES ('c1', '2025-03-10', 'Mon', ?, ?, '', ?, ?)"),
            {slot, learner, session, booking});
    }

private Q_SLOTS:
    void init()
    {
        Preferences::instance().clear();
        InstitutionDashboardOptions options = InstitutionDashboardFixture::shortOptions();
        // The tick's authoritative re-read would overtake the loads these cases await.
        options.clockPeriod = std::chrono::hours(1);
        options.rosterReloadAfterStudents = noBoardReloadAfterLearners;
        m_fixture = std::make_unique<InstitutionDashboardFixture>(options);
    }

    void cleanup()
    {
        // The fixture is destroyed while the pinned time still holds; the clock is released last.
        ErrorZone::resetHandler();
        m_fixture.reset();
        Clock::reset();
    }

    void tonesFollowTheKey()
    {
        QCOMPARE(DashboardRoster::toneFromKey(QString()), 0xFFB0BEC5u);
        QCOMPARE(DashboardRoster::toneFromKey(QStringLiteral("a")), 0xFFA3E1CBu);
        QCOMPARE(DashboardRoster::toneFromKey(QStringLiteral("kid-a")),
                 DashboardRoster::toneFromKey(QStringLiteral("kid-a")));
    }

    void theSlotRunningNow()
    {
        InstitutionDashboardState *state = openMonday(QTime(8, 10));
        QVERIFY(state);
        QCOMPARE(state->roster().currentSlotIndex(), 0);
        // A slot includes its start and excludes its end: 08:45 already belongs to index 1, not to
        // the slot from 08:00. Only the clock moves here, so the index has to be worked out on
        // each call.
        Clock::setNow(QDateTime(kBoardMonday, QTime(8, 45)));
        QCOMPARE(state->roster().currentSlotIndex(), 1);
        Clock::setNow(QDateTime(kBoardMonday, QTime(17, 30)));
        QCOMPARE(state->roster().currentSlotIndex(), -1);
    }

    void theSessionFocusStaysWithinTheSessions()
    {
        InstitutionDashboardState *state = openMonday(QTime(7, 0));
        QVERIFY(state);
        // With no sessions there is no focus, and a move leaves nothing behind: the full timetable
        // below still starts at 0.
        QCOMPARE(state->roster().resolvedRosterSessionFocus(InstitutionTimetableState()), -1);
        state->roster().moveRosterSessionFocus(InstitutionTimetableState(), 1);
        QCOMPARE(state->roster().resolvedRosterSessionFocus(InstitutionTimetableState()), -1);

        const InstitutionTimetableState timetable = timetableWithSessions();
        QCOMPARE(state->roster().resolvedRosterSessionFocus(timetable), 0);
        state->roster().moveRosterSessionFocus(timetable, 1);
        QCOMPARE(state->roster().resolvedRosterSessionFocus(timetable), 1);
        // Moves clamp instead of wrapping: 1 + 5 stops at 1, the last of two assigned slots, and 1
        // - 9 stops at 0.
        state->roster().moveRosterSessionFocus(timetable, 5);
        QCOMPARE(state->roster().resolvedRosterSessionFocus(timetable), 1);
        state->roster().moveRosterSessionFocus(timetable, -9);
        QCOMPARE(state->roster().resolvedRosterSessionFocus(timetable), 0);

        // Focusing the current session picks the slot running now on today's roster.
        Clock::setNow(QDateTime(kBoardMonday, QTime(9, 0)));
        state->roster().focusCurrentRosterSession(timetable);
        QCOMPARE(state->roster().resolvedRosterSessionFocus(timetable), 1);
        state->roster().setRosterViewMode(DashboardRoster::RosterViewMode::session);
        QCOMPARE(state->roster().rosterViewMode(), DashboardRoster::RosterViewMode::session);
    }

    void theClassSessionOfASlot()
    {
        QVERIFY(addRow("08:00", "kid-a", zentaroBooking(), QString()));
        // The slot text carries its own end, and session "s" is not among the timetable's
        // sessions, so the name and colour expected below cannot come from there.
        QVERIFY(addRow("09:00 - 09:50", "kid-b", zentaroBooking(), "s"));
        InstitutionDashboardState *state = openMonday(QTime(7, 0));
        QVERIFY(state);
        QCOMPARE(state->daySlots().at(0).time(), QTime(8, 0));
        // The index is looked up because 09:00 lies off the 45-minute grid of 08:00, 08:45, 09:30.
        const int booked = int(state->studentSlotIndex().value("kid-b", -1));
        QVERIFY(booked > 0);
        QCOMPARE(state->daySlots().at(booked).time(), QTime(9, 0));

        InstitutionTimetableState timetable = timetableWithSessions();
        // A school-management slot without a session has none, whatever the profile maps.
        QVERIFY(!state->roster().rosterSessionForSlot(timetable, 0));
        const std::optional<ClassSessionSummary> scheduled = state->roster().rosterSessionForSlot(timetable, booked);
        QVERIFY(scheduled);
        QCOMPARE(scheduled->slug, QStringLiteral("s"));
        QCOMPARE(scheduled->name, QStringLiteral("Scheduled session"));
        QCOMPARE(scheduled->colour, QStringLiteral("#5FBF3F"));
        // 09:00 to 09:50 gives 50 minutes, not the grid's 45.
        QCOMPARE(scheduled->duration, qint64(50));
        // A grid slot without rows takes the profile's dated assignment.
        const int grid = int(state->daySlots().indexOf(QDateTime(kBoardMonday, QTime(8, 45))));
        QVERIFY(grid > 0);
        QCOMPARE(state->roster().rosterSessionForSlot(timetable, grid)->slug, QStringLiteral("s2"));
        // Indexes just outside the day, -1 and the slot count, give no session.
        QVERIFY(!state->roster().rosterSessionForSlot(timetable, -1));
        QVERIFY(!state->roster().rosterSessionForSlot(timetable, int(state->daySlots().size())));

        // Both sides are trimmed before comparing, so " room-1" finds s1 and s3 in list order,
        // while a blank space matches nothing.
        const QList<ClassSessionSummary> inRoom = DashboardRoster::sessionsForTeachingSpace(timetable, " room-1");
        QCOMPARE(inRoom.size(), 2);
        QCOMPARE(inRoom.at(1).slug, QStringLiteral("s3"));
        QVERIFY(DashboardRoster::sessionsForTeachingSpace(timetable, "  ").isEmpty());
    }

    void draggingTheOnlySelectedLearnerOutEndsSelection()
    {
        QVERIFY(addRow("08:00", "kid-a", QVariant(), QString()));
        QVERIFY(addRow("08:00", "kid-b", QVariant(), QString()));
        InstitutionDashboardState *state = openMonday(QTime(7, 0));
        QVERIFY(state);
        QCOMPARE(state->slotAssignments().value(0).size(), 2);
        state->roster().toggleRosterSelectionMode();
        state->roster().toggleRosterStudentSelection("kid-a");
        // Removing kid-a empties the selection, which also ends selection mode. The slot keeps
        // kid-b, who becomes the first learner on the roster.
        state->roster().removeStudentByDrag("kid-a", 0);
        QCOMPARE(state->slotAssignments().value(0).size(), 1);
        QVERIFY(!state->studentSlotIndex().contains("kid-a"));
        QVERIFY(!state->roster().rosterSelectionMode());
        QCOMPARE(state->firstRosterSlug(), std::optional<QString>("kid-b"));
        // A slot outside the day is ignored.
        state->roster().removeStudentByDrag("kid-b", 99);
        QCOMPARE(state->slotAssignments().value(0).size(), 1);
    }
};

KESTROVA_WIDGET_TEST_MAIN(RosterBoardStateTest)

#include "roster_board_state_test.moc"
