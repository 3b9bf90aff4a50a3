/*
 * Exercises the weekly roster generator through its state methods and through its sheet. init()
 * builds a new fixture for each test, book() puts placements into the schedule table, and
 * openDashboard() loads the page and swaps the day sync for a recorder that fills m_syncs and
 * answers with m_online. Most tests then take a preview from buildWeeklyRosterPreview(), some edit
 * it and hand it to saveGeneratedWeek(), and the result is read back with storedDay() and from
 * m_syncs. Rows must be booked before the dashboard opens, and the clock stands on a fixed
 * Saturday so that the week is known.
 */
#include "await_task.h"
#include "fake_institution_dashboard_dialogs.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "data/database/sqlite_worker.h"
#include "features/centre/dashboard/roster/weekly_roster_sheet.h"
#include "features/centre/dashboard/roster/weekly_roster_sheet_model.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "kit/ui/overlay_sheet.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The ISO dates, weekday labels, week number and PDF name expected below all follow from this
// Monday, so moving it means changing those literals too.
const QDate kWeekMonday(2025, 3, 3);
// A weekend day, so the tests also show that Saturday belongs to the work week behind it and not
// to the one ahead.
const QDateTime kWeekSaturday(QDate(2025, 3, 8), QTime(10, 0));

// The timetable of a centre whose roster shows "room-1", with its own roster timing.
InstitutionTimetableState weekRoomTimetable(qint64 slotMinutes = 45)
{
    InstitutionTimetableState state;
    TeachingSpaceSummary space;
    space.slug = QStringLiteral("room-1");
    space.name = QStringLiteral("Room 1");
    state.teachingSpaces = {space};
    state.activeTeachingSpaceSlug = QStringLiteral("room-1");
    TimetableProfile profile;
    // The profile id ends in the slug of the space, and profile, active space and session all name
    // room-1, so they fit together.
    profile.profileId = QStringLiteral("roster_space_room-1");
    profile.teachingSpaceSlug = QStringLiteral("room-1");
    profile.startTime = QStringLiteral("08:00");
    // With 45 minutes from 08:00 the slots begin at 08:00, 08:45, 09:30, 10:15 and so on; 10:00 is
    // therefore not on this grid.
    profile.durationMinutes = slotMinutes;
    state.profiles = {profile};
    // The timetable knows phonics but gives it to no slot here; tests that want it in a slot add a
    // slotSessionAssignments entry themselves.
    ClassSessionSummary phonics;
    phonics.slug = QStringLiteral("phonics");
    phonics.name = QStringLiteral("Phonics");
    phonics.teachingSpaceSlug = QStringLiteral("room-1");
    state.classSessions = {phonics};
    return state;
}

// One call of the replaced day sync. The calls are kept in order, so a test can check the sequence
// of days as well as their content.
struct WeekSyncCall
{
    QString day;
    QString centreId;
    // May be empty: a day without students is still a call of its own.
    QList<QVariantMap> rows;
    QString space;
    QString weekDay;
};

// Finishes at once, so the reload that would follow the loading of students does no roster work
// beside the test's own.
QCoro::Task<> noWeekReloadAfterLearners()
{
    co_return;
}

} // namespace

// The weekly roster generator on a real dashboard and database: the week's dates, the preview,
// the sheet, and saving the week as five authored days sent one after another.
class WeeklyRosterGeneratorTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    // Shared with the options given to the fixture, so a test can read confirmationsShown after
    // the dashboard has used the dialogs.
    std::shared_ptr<FakeInstitutionDashboardDialogs> m_dialogs;
    // Emptied in init() only, so calls add up within a test: 5 after one saved week, 10 after two.
    QList<WeekSyncCall> m_syncs;
    // Read at each sync call, so a test can change it between two saves. False plays a week that
    // is stored on the device but not accepted online.
    bool m_online = true;

    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // Returns whether the insert worked, so callers wrap it in QVERIFY. The weekday label comes
    // from the dashboard state's own helper, which keeps it in the form the dashboard uses. No
    // session or booking data is given.
    bool book(const QDate &day, const QString &slot, const QString &learner, const QString &space = "room-1")
    {
        return fixture().side().exec(
            QStringLiteral("INSERT INTO schedule (franchise_id, day, week_day, slot, student_slug, teaching_space_slug) "
                           "VALUES ('c1', ?, ?, ?, ?, ?)"),
            {day.toString(Qt::ISODate), InstitutionDashboardState::actualWeekDayLabelForDay(QDateTime(day, QTime())),
             slot, learner, space});
    }

    // Turns room-1's rows of one day into text, sorted by slot and then student, so that a whole
    // day compares at once. A row reads "08:00|anna|phonics|c1|Mon"; a null session leaves its
    // part empty, as in "08:00|N99||c1|Mon". Rows of other spaces do not appear.
    QStringList storedDay(const QDate &day)
    {
        QStringList out;
        for (const QVariantMap &row : fixture().side().rows(
                 QStringLiteral("SELECT slot, student_slug, class_session_slug, franchise_id, week_day FROM schedule "
                                "WHERE day = ? AND teaching_space_slug = 'room-1' ORDER BY slot, student_slug"),
                 {day.toString(Qt::ISODate)}))
            out << QStringList{row.value("slot").toString(), row.value("student_slug").toString(),
                               row.value("class_session_slug").toString(), row.value("franchise_id").toString(),
                               row.value("week_day").toString()}
                       .join('|');
        return out;
    }

    // Returns null when the page does not open or does not finish loading within 60 seconds, so
    // callers must check the result before they use it.
    InstitutionDashboardState *openDashboard()
    {
        AcceptedInstitutionDashboard *page = fixture().open(QVariantMap{{"franchiseId", "c1"}});
        if (!page)
            return nullptr;
        InstitutionDashboardState *state = page->state();
        // Both conditions count: with the roster still loading, that load would run alongside the
        // change of day below.
        if (!QTest::qWaitFor([state] { return state->initialDataLoaded() && !state->roster().rosterLoading(); }, 60000))
            return nullptr;
        state->roster().changeRosterDay(kWeekSaturday);
        // The lambda is a coroutine that captures this but has no co_await, so it runs to its end
        // within the call. A suspension point added here would need the lambda itself to live
        // until the task resumes.
        state->weeklyRoster().setScheduleDaySync([this](QString, std::optional<QString>, QString day, QString centreId,
                                         QList<QVariantMap> rows, QString space, QString weekDay) -> QCoro::Task<bool> {
            m_syncs.append({day, centreId, rows, space, weekDay});
            co_return m_online;
        });
        return state;
    }

    // Finds a slot by its start label. The pointer leads into the given day, so the week must stay
    // in a variable while it is used; null means that the preview has no such slot, which some
    // tests check for.
    static const WeeklyRosterSlotPreview *slotOf(const WeeklyRosterDayPreview &day, const QString &label)
    {
        for (const WeeklyRosterSlotPreview &slot : day.slotPreviews) {
            if (slot.slot == label)
                return &slot;
        }
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        // Preferences and clock are set before the fixture is built, so anything read while it is
        // built sees an empty store and the fixed Saturday.
        Preferences::instance().clear();
        Clock::setNow(kWeekSaturday);
        m_dialogs = std::make_shared<FakeInstitutionDashboardDialogs>();
        InstitutionDashboardOptions options = InstitutionDashboardFixture::shortOptions();
        options.dialogs = m_dialogs;
        options.rosterReloadAfterStudents = noWeekReloadAfterLearners;
        m_fixture = std::make_unique<InstitutionDashboardFixture>(options);
        m_syncs.clear();
        m_online = true;
    }

    void cleanup()
    {
        // A failed check leaves a test early, perhaps with the write failure still armed; it is
        // disarmed here so that the next test starts without it.
        SqliteWorker::failWriteForTesting(0);
        // A test may have set a handler that refers to its own local list, which no longer exists
        // at this point.
        ErrorZone::resetHandler();
        m_fixture.reset();
        m_dialogs.reset();
        Clock::reset();
    }

    // Every result is a midnight. Saturday 8 March, Sunday 9 March at 23:00 and Monday 3 March at
    // 08:00 all lead back to Monday 3 March, so Sunday closes a week and does not open the next.
    void theWorkWeekOfADay()
    {
        const QList<QDateTime> week = DashboardWeeklyRoster::workWeekDays(kWeekSaturday);
        QCOMPARE(week.size(), 5);
        QCOMPARE(week.first(), QDateTime(kWeekMonday, QTime(0, 0)));
        QCOMPARE(week.last(), QDateTime(QDate(2025, 3, 7), QTime(0, 0)));
        QCOMPARE(DashboardWeeklyRoster::startOfWorkWeek(QDateTime(QDate(2025, 3, 9), QTime(23, 0))),
                 QDateTime(kWeekMonday, QTime(0, 0)));
        QCOMPARE(DashboardWeeklyRoster::startOfWorkWeek(QDateTime(kWeekMonday, QTime(8, 0))),
                 QDateTime(kWeekMonday, QTime(0, 0)));
        // This agrees with ISO numbering: week 1 of 2025 starts on Monday 30 December 2024, and 3
        // March is nine weeks later.
        QCOMPARE(InstitutionDashboardState::weekOfYear(week.first()), 10);
    }

    // Each row pairs a student map with the id that goes into the schedule. A real id wins over
    // placeholders such as "student-1", "new_student_3" or the number "-1"; if there are only
    // placeholders, the slug comes before the number.
    void scheduleIds_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("id");
        QTest::newRow("placeholder slug loses to the number")
            << QVariantMap{{"slug", "student-1"}, {"studentNumber", "N42"}} << "N42";
        // The spaces around anna show that ids are trimmed as well.
        QTest::newRow("snake case keys") << QVariantMap{{"student_slug", " anna "}} << "anna";
        QTest::newRow("external id") << QVariantMap{{"slug", "new_student_3"}, {"studentNumber", "-1"}, {"externalId", "X7"}}
                                     << "X7";
        QTest::newRow("all placeholders keep the slug")
            << QVariantMap{{"slug", "student-1"}, {"studentNumber", "-1"}} << "student-1";
        QTest::newRow("no slug keeps the number") << QVariantMap{{"studentNumber", "-1"}} << "-1";
        // An empty id means that the student cannot be placed; the saving test below shows that no
        // row is written for such a student.
        QTest::newRow("no id") << QVariantMap{{"name", "Anna"}} << "";
    }
    void scheduleIds()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, id);
        QCOMPARE(DashboardWeeklyRoster::scheduleStudentSlug(row), id);
    }

    void thePreviewShowsTheStoredWeek()
    {
        QVERIFY(book(kWeekMonday, "08:00", "N99"));
        InstitutionDashboardState *state = openDashboard();
        QVERIFY(state);

        const QList<WeeklyRosterDayPreview> week = awaitTask(state->weeklyRoster().buildWeeklyRosterPreview(weekRoomTimetable(45)));
        QCOMPARE(week.size(), 5);
        QCOMPARE(week.first().day, QDateTime(kWeekMonday, QTime(0, 0)));
        const WeeklyRosterSlotPreview *monday = slotOf(week.first(), "08:00");
        QVERIFY(monday);
        QCOMPARE(monday->students.size(), 1);
        // A learner the dashboard has not loaded is named after its id.
        QCOMPARE(monday->students.first().value("name").toString(), QStringLiteral("N99"));
        QCOMPARE(monday->students.first().value("slug").toString(), QStringLiteral("N99"));
        // The row was inserted without booking data, yet the student map still has this key.
        QVERIFY(monday->students.first().contains("_zentaroBooking"));
        // The preview lists free slots too, here the one 45 minutes after the booked one.
        QVERIFY(slotOf(week.first(), "08:45"));
        // The weekday recurs: Monday's placement is not Tuesday's.
        QVERIFY(slotOf(week.at(1), "08:00")->students.isEmpty());

        // Slot length from the profile, clamped to 5..240 minutes.
        const QList<WeeklyRosterDayPreview> fine = awaitTask(state->weeklyRoster().buildWeeklyRosterPreview(weekRoomTimetable(2)));
        // 2 minutes is raised to 5, so the second slot starts at 08:05 and there is none at 08:02.
        QVERIFY(slotOf(fine.first(), "08:05"));
        QVERIFY(!slotOf(fine.first(), "08:02"));
        const QList<WeeklyRosterDayPreview> long_ = awaitTask(state->weeklyRoster().buildWeeklyRosterPreview(weekRoomTimetable(300)));
        // 300 minutes is cut to 240, so the second slot starts four hours after 08:00; uncut it
        // would start at 13:00.
        QVERIFY(slotOf(long_.first(), "12:00"));
        QVERIFY(!slotOf(long_.first(), "13:00"));

        // The profile's slot session recurs on every day.
        InstitutionTimetableState assigned = weekRoomTimetable(45);
        // The assignment is keyed by slot label and has no date, which is why the loop below
        // expects it on all five days.
        assigned.profiles[0].slotSessionAssignments.insert("08:45", "phonics");
        const QList<WeeklyRosterDayPreview> withSession = awaitTask(state->weeklyRoster().buildWeeklyRosterPreview(assigned));
        for (const WeeklyRosterDayPreview &day : withSession) {
            QVERIFY(slotOf(day, "08:45")->session);
            QCOMPARE(slotOf(day, "08:45")->session->name, QStringLiteral("Phonics"));
            QVERIFY(!slotOf(day, "08:00")->session);
        }
    }

    // The booked 10:00 lies between the 45-minute slots 09:30 and 10:15, and still gets a slot.
    // The timetable assigns phonics to 10:00, but the slot must not take it over, since the
    // booking names another session; that slug stays on the student instead.
    void aSchoolManagementSlotKeepsItsOwnSession()
    {
        // Booked by the school-management service under a session the timetable does not know.
        QVERIFY(fixture().side().exec(
            QStringLiteral("INSERT INTO schedule (franchise_id, day, week_day, slot, student_slug, teaching_space_slug, "
                           "class_session_slug, zentaro_booking) VALUES ('c1', '2025-03-03', 'Mon', '10:00', 'zed', "
                           "'room-1', 'retired-session', ?)"),
            {QStringLiteral("{\"source\":\"zentaro_student_schedules\",\"startTime\":\"10:00\",\"endTime\":\"10:30\"}")}));
        InstitutionDashboardState *state = openDashboard();
        QVERIFY(state);
        InstitutionTimetableState timetable = weekRoomTimetable(45);
        timetable.profiles[0].slotSessionAssignments.insert("10:00", "phonics");
        const QList<WeeklyRosterDayPreview> week = awaitTask(state->weeklyRoster().buildWeeklyRosterPreview(timetable));
        // Searches for the slot with students and not for a label, so that the label can be
        // checked as a result.
        const auto booked = std::find_if(week.first().slotPreviews.cbegin(), week.first().slotPreviews.cend(),
                                         [](const WeeklyRosterSlotPreview &slot) { return !slot.students.isEmpty(); });
        QVERIFY(booked != week.first().slotPreviews.cend());
        QCOMPARE(booked->slot, QStringLiteral("10:00"));
        QVERIFY(!booked->session);
        QCOMPARE(booked->students.first().value("_rosterSessionSlug").toString(), QStringLiteral("retired-session"));
        // The booking is stored as JSON text and reaches the preview as a nested map.
        QCOMPARE(booked->students.first().value("_zentaroBooking").toMap().value("source").toString(),
                 QStringLiteral("zentaro_student_schedules"));
    }

    // Follows one week from preview through a manual edit to storage and sync, then saves it again
    // while the sync refuses.
    void savingWritesFiveAuthoredDaysAndSendsThem()
    {
        // Neither of these learners is in the edited week, so finding one after the save would
        // mean that old rows had survived.
        QVERIFY(book(kWeekMonday, "08:00", "old-learner"));
        QVERIFY(book(QDate(2025, 3, 5), "09:30", "gone"));
        InstitutionDashboardState *state = openDashboard();
        QVERIFY(state);
        InstitutionTimetableState timetable = weekRoomTimetable(45);
        timetable.profiles[0].slotSessionAssignments.insert("08:00", "phonics");
        QList<WeeklyRosterDayPreview> week = awaitTask(state->weeklyRoster().buildWeeklyRosterPreview(timetable));
        // The pattern staff save: Monday 08:00 with two learners, one without any id; Wednesday empty.
        WeeklyRosterSlotPreview &monday = week[0].slotPreviews[0];
        // The variable is a reference into week, so the assignment below changes the list that is
        // saved.
        QCOMPARE(monday.slot, QStringLiteral("08:00"));
        // "Nobody" has a name but no id and must vanish from the rows; " Anna " must be sent
        // without its spaces.
        monday.students = {QVariantMap{{"slug", "anna"}, {"name", " Anna "}}, QVariantMap{{"name", "Nobody"}}};
        // Even with no slots left, Wednesday has to be written, which removes the old 09:30 row.
        week[2].slotPreviews.clear();

        awaitTask(state->weeklyRoster().saveGeneratedWeek(timetable, week));

        // anna's map names no session; phonics comes from the 08:00 slot she stands in.
        QCOMPARE(storedDay(kWeekMonday), QStringList{"08:00|anna|phonics|c1|Mon"});
        QVERIFY(storedDay(QDate(2025, 3, 5)).isEmpty());
        // Wednesday has a marker although it has no schedule rows, so a day saved empty still
        // leaves a trace.
        const QList<QVariantMap> markers = fixture().side().rows(
            "SELECT day, authored FROM schedule_weekly_days WHERE teaching_space_slug = 'room-1' ORDER BY day");
        QCOMPARE(markers.size(), 5);
        for (const QVariantMap &marker : markers)
            QCOMPARE(marker.value("authored").toInt(), 1);

        QCOMPARE(m_syncs.size(), 5);
        const QStringList days{"2025-03-03", "2025-03-04", "2025-03-05", "2025-03-06", "2025-03-07"};
        const QStringList weekDays{"Mon", "Tue", "Wed", "Thu", "Fri"};
        // The position counts: the call at index i must be for day i, from Monday to Friday.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(m_syncs.at(i).day, days.at(i));
            QCOMPARE(m_syncs.at(i).weekDay, weekDays.at(i));
            QCOMPARE(m_syncs.at(i).space, QStringLiteral("room-1"));
            QCOMPARE(m_syncs.at(i).centreId, QStringLiteral("c1"));
        }
        QCOMPARE(m_syncs.at(0).rows.size(), 1);
        // Sent rows use camel-case keys such as studentSlug, while the table's columns are in
        // snake case.
        const QVariantMap sent = m_syncs.at(0).rows.first();
        QCOMPARE(sent.value("slot").toString(), QStringLiteral("08:00"));
        QCOMPARE(sent.value("studentSlug").toString(), QStringLiteral("anna"));
        QCOMPARE(sent.value("displayName").toString(), QStringLiteral("Anna"));
        QCOMPARE(sent.value("teachingSpaceSlug").toString(), QStringLiteral("room-1"));
        QCOMPARE(sent.value("classSessionSlug").toString(), QStringLiteral("phonics"));
        // The empty day is sent and not skipped, so the receiver learns that it has no students.
        QVERIFY(m_syncs.at(2).rows.isEmpty());
        // Polled, so the test does not depend on the message being there the moment the save ends.
        QTRY_COMPARE(fixture().navigator().snackBarMessage(), QStringLiteral("Weekly roster saved online for Mon-Fri"));

        // Saving again replaces the days instead of adding to them.
        m_online = false;
        awaitTask(state->weeklyRoster().saveGeneratedWeek(timetable, week));
        QCOMPARE(storedDay(kWeekMonday), QStringList{"08:00|anna|phonics|c1|Mon"});
        // Five more calls: a refusal for Monday does not stop the other four days from being sent.
        QCOMPARE(m_syncs.size(), 10);
        QTRY_COMPARE(fixture().navigator().snackBarMessage(),
                     QStringLiteral("Weekly roster saved on this device. Waiting to sync online."));
    }

    // The week is stored as a whole or not at all: after an error in the middle, old rows stay and
    // no new ones appear.
    void aFailedWriteKeepsTheWholeWeek()
    {
        QVERIFY(book(kWeekMonday, "08:00", "kept"));
        InstitutionDashboardState *state = openDashboard();
        QVERIFY(state);
        const InstitutionTimetableState timetable = weekRoomTimetable(45);
        QList<WeeklyRosterDayPreview> week = awaitTask(state->weeklyRoster().buildWeeklyRosterPreview(timetable));
        // Each day gets a student, so the save has something to write on all five.
        for (WeeklyRosterDayPreview &day : week)
            day.slotPreviews[0].students = {QVariantMap{{"slug", "anna"}}};
        // These rows must come through unchanged, although a finished save would have put anna in
        // place of "kept".
        const QStringList before = storedDay(kWeekMonday);

        // A write part-way through the week fails.
        SqliteWorker::failWriteForTesting(9);
        bool failed = false;
        // awaitTask() passes on the exception of the task, so the failure can be caught here.
        try {
            awaitTask(state->weeklyRoster().saveGeneratedWeek(timetable, week));
        } catch (const std::exception &) {
            failed = true;
        }
        SqliteWorker::failWriteForTesting(0);
        QVERIFY(failed);
        QCOMPARE(storedDay(kWeekMonday), before);
        // Tuesday had no rows before, so a row here would be part of a half-saved week.
        QVERIFY(storedDay(QDate(2025, 3, 4)).isEmpty());
        // Nothing may go out after a failed local save, or the server would hold a week that the
        // device does not.
        QVERIFY(m_syncs.isEmpty());
    }

    // The task of openWeeklyRosterGenerator() lasts as long as the sheet is open. The test
    // therefore keeps it in a variable, works with the sheet, and awaits it only once the sheet is
    // closing.
    void theSheetOpensSavesAndCloses()
    {
        InstitutionDashboardState *state = openDashboard();
        QVERIFY(state);

        // Without a linked space nothing opens.
        awaitTask(state->weeklyRoster().openWeeklyRosterGenerator(InstitutionTimetableState()));
        QCOMPARE(fixture().navigator().snackBarMessage(), QStringLiteral("Link a teaching space first"));
        QVERIFY(!state->weeklyRoster().sheet());

        QCoro::Task<> open = state->weeklyRoster().openWeeklyRosterGenerator(weekRoomTimetable(45));
        // The sheet appears only after asynchronous work, so its pointer is polled before it is
        // used.
        QTRY_VERIFY(state->weeklyRoster().sheet());
        WeeklyRosterSheet *sheet = state->weeklyRoster().sheet();
        QVERIFY(sheet->isVisible());
        QStringList texts;
        for (const QLabel *label : sheet->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains("Room 1 • Mon-Fri • Week 10"));
        QVERIFY(texts.contains("Generate Weekly Roster"));
        QVERIFY(texts.contains("Mon, 03/03/2025"));
        QVERIFY(texts.contains("Open Slot"));
        QVERIFY(texts.contains("No students in this slot"));
        QCOMPARE(sheet->findChildren<QWidget *>("weeklyRosterDay").size(), 5);

        // "Download PDF" leaves the sheet open; its buttons wait while it runs.
        QTest::mouseClick(sheet->downloadButton(), Qt::LeftButton);
        // Checked straight after the click without waiting, so the buttons must be locked before
        // the export does its work.
        QVERIFY(!sheet->saveButton()->isEnabled());
        QTRY_COMPARE(m_dialogs->confirmationsShown.size(), 1);
        QTRY_VERIFY(sheet->saveButton()->isEnabled());
        QCOMPARE(m_dialogs->confirmationsShown.first().title, QStringLiteral("Download Complete"));
        // The name holds the space as room_1 and the Monday of the week, so each week gets its own
        // file.
        QVERIFY(QFileInfo::exists(QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
                                      .filePath("weekly_roster_room_1_2025-03-03.pdf")));

        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        // Closing is locked during the save, so the sheet cannot go away while the week is being
        // written.
        QVERIFY(!sheet->closeButton()->isEnabled());
        // A successful save closes the sheet by itself, which ends the task without a click on the
        // close button.
        awaitTask(std::move(open));
        // No student was booked, and still all five days are sent.
        QCOMPARE(m_syncs.size(), 5);
        QTRY_VERIFY(!state->weeklyRoster().sheet());
    }

    // The error of a save started from the sheet goes to ErrorZone and not into the task that
    // opened the sheet, so awaiting that task at the end does not throw.
    void aFailedSaveLeavesTheSheetOpen()
    {
        InstitutionDashboardState *state = openDashboard();
        QVERIFY(state);
        QStringList errors;
        ErrorZone::setHandler([&errors](std::exception_ptr error) { errors << describeError(error); });
        QCoro::Task<> open = state->weeklyRoster().openWeeklyRosterGenerator(weekRoomTimetable(45));
        QTRY_VERIFY(state->weeklyRoster().sheet());
        WeeklyRosterSheet *sheet = state->weeklyRoster().sheet();
        // Armed only once the sheet is up, so the failure hits the save and not the opening.
        SqliteWorker::failWriteForTesting(1);
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        // The arrival of the error shows that the attempt is over; the checks below would mean
        // little before that.
        QTRY_COMPARE(errors.size(), 1);
        QVERIFY(state->weeklyRoster().sheet());
        // The button works again, so staff can retry without building the week anew.
        QVERIFY(sheet->saveButton()->isEnabled());
        QVERIFY(m_syncs.isEmpty());
        // After a failed save the sheet has to be closed by hand, or the task awaited next would
        // not end.
        QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
        awaitTask(std::move(open));
    }
};

// The class has Q_OBJECT and is defined in a source file, so its generated moc code must be
// included after the class, as done below.
KESTROVA_WIDGET_TEST_MAIN(WeeklyRosterGeneratorTest)

#include "weekly_roster_generator_test.moc"
