/*
 * Opens a real dashboard on a pinned Monday, drives its roster and checks the texts and the
 * selection that result. The cases go through openWith, which writes bookings into the fixture's
 * store before the dashboard opens, so the first load can find them. init builds a new fixture and
 * dialog fake for each case, and cleanup takes both down and frees the clock. The fake is shared
 * with the dashboard: a case queues its answers there before an action and afterwards reads from
 * it what was asked.
 */
#include "await_task.h"
#include "fake_institution_dashboard_dialogs.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QTest>

#include <memory>

namespace {
// This has to stay the same day as the '2026-01-05' and 'Mon' in the rows openWith inserts. It
// falls in ISO week 2, since 1 January 2026 is a Thursday and week 1 ends on the 4th.
const QDateTime kTabMonday(QDate(2026, 1, 5), QTime(9, 0));

// Stands in for the wait before the roster reload that follows the learners load, so no late
// reload runs into a case.
QCoro::Task<> noTabReloadAfterLearners()
{
    // The co_return is what makes this a coroutine. Without it the function would be an ordinary
    // one that ends without returning its task.
    co_return;
}

// Builds a timetable whose single space is also the active one. The two slugs must match, or the
// active slug would point at no listed space.
InstitutionTimetableState spaceTimetable(const QString &name)
{
    InstitutionTimetableState state;
    TeachingSpaceSummary space;
    space.slug = QStringLiteral("room-1");
    space.name = name;
    state.teachingSpaces = {space};
    state.activeTeachingSpaceSlug = QStringLiteral("room-1");
    return state;
}
} // namespace

// The Roster tab's texts and batch selection on a real dashboard: the day caption, the
// timetable caption, the header chips' labels, and removing the selected learners.
class RosterTabStateTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    // Held here as well as in the options, so a case can still queue answers and read the recorded
    // questions after the fixture is built.
    std::shared_ptr<FakeInstitutionDashboardDialogs> m_dialogs;

    // Valid only between init and cleanup, as it dereferences the pointer unchecked.
    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // Books the given learners at 07:30 on the pinned Monday, opens the dashboard and waits for it
    // to settle. It returns null if an insert fails or loading takes more than 60 seconds, so
    // callers verify the pointer first.
    InstitutionDashboardState *openWith(const QStringList &booked)
    {
        for (const QString &learner : booked) {
            if (!fixture().side().exec(
                    QStringLiteral("INSERT INTO schedule (franchise_id, day, week_day, slot, student_slug, "
                                   "teaching_space_slug) VALUES ('c1', '2026-01-05', 'Mon', '07:30', ?, '')"),
                    {learner}))
                return nullptr;
        }
        InstitutionDashboardState *state = fixture().open(QVariantMap{{"franchiseId", "c1"}})->state();
        if (!QTest::qWaitFor([state] { return state->initialDataLoaded() && !state->roster().rosterLoading(); }, 60000))
            return nullptr;
        // One more load, awaited to its end, so the case starts from a finished roster and not
        // from whatever the opening left in progress.
        awaitTask(state->roster().loadRoster(false));
        return state;
    }

private Q_SLOTS:
    void init()
    {
        // Stored preferences outlive a fixture, so they are cleared before the new dashboard can
        // read them.
        Preferences::instance().clear();
        // The clock is set before the fixture is built, so the dashboard opens on this day.
        Clock::setNow(kTabMonday);
        m_dialogs = std::make_shared<FakeInstitutionDashboardDialogs>();
        InstitutionDashboardOptions options = InstitutionDashboardFixture::shortOptions();
        // The tick's authoritative re-read would overtake the loads these cases await.
        options.clockPeriod = std::chrono::hours(1);
        options.rosterReloadAfterStudents = noTabReloadAfterLearners;
        options.dialogs = m_dialogs;
        m_fixture = std::make_unique<InstitutionDashboardFixture>(options);
    }

    void cleanup()
    {
        // The dashboard goes before the test's own hold on the dialogs, and the clock is freed
        // last, so teardown still runs under the pinned time.
        ErrorZone::resetHandler();
        m_fixture.reset();
        m_dialogs.reset();
        Clock::reset();
    }

    // Most states here are built by hand and passed in, so the captions are checked against exact
    // input and not against what the dashboard loaded.
    void captionsOfTheDayAndTheTimetable()
    {
        InstitutionDashboardState *state = openWith({});
        QVERIFY(state);
        QCOMPARE(state->roster().rosterDayCaption(InstitutionTimetableState()),
                 QStringLiteral("Mon, 05/01/2026 • Week 2"));
        QCOMPARE(state->roster().rosterDayCaption(spaceTimetable("Room 1")),
                 QStringLiteral("Mon, 05/01/2026 • Room 1 • Week 2"));
        // A name of blanks counts as no name: the part is left out together with its separator.
        QCOMPARE(state->roster().rosterDayCaption(spaceTimetable("  ")), QStringLiteral("Mon, 05/01/2026 • Week 2"));

        // A space the timetable does not list is made from the roster profile.
        InstitutionTimetableState unlisted;
        TimetableProfile profile;
        profile.profileId = QStringLiteral("roster_time");
        profile.teachingSpaceSlug = QStringLiteral("annex");
        // A missing name and a zero capacity make the fallbacks show: "Teaching Space" and 10
        // below.
        profile.teachingSpaceName = QString();
        profile.teachingSpaceCapacity = 0;
        profile.startTime = QStringLiteral("8:00");
        profile.durationMinutes = 300;
        unlisted.profiles = {profile};
        const std::optional<TeachingSpaceSummary> made = state->roster().rosterLinkedTeachingSpace(unlisted);
        QVERIFY(made);
        QCOMPARE(made->slug, QStringLiteral("annex"));
        QCOMPARE(made->name, QStringLiteral("Teaching Space"));
        QCOMPARE(made->capacity, qint64(10));
        // With neither spaces nor profiles there is nothing to make a space from, so the result is
        // empty.
        QVERIFY(!state->roster().rosterLinkedTeachingSpace(InstitutionTimetableState()));

        // The start is shown as stored, so "8:00" gets no leading zero.
        QCOMPARE(DashboardRoster::timetableHeaderCaption(unlisted), QStringList{"Roster time: 8:00 • 300 mins"});
        QCOMPARE(DashboardRoster::timetableHeaderCaption(InstitutionTimetableState()),
                 QStringList{"Roster time controls only the start time and slot duration."});
        InstitutionTimetableState loading;
        loading.loading = true;
        QCOMPARE(DashboardRoster::timetableHeaderCaption(loading).first(),
                 QStringLiteral("Loading timetable spaces and sessions..."));
    }

    // Follows the last chips through the selection states, then checks both ways out of selection
    // mode: clearing the selection and toggling the mode off. Either one must empty the selection
    // and end the mode.
    void chipsFollowTheSelection()
    {
        InstitutionDashboardState *state = openWith({"kid-a", "kid-b"});
        QVERIFY(state);
        const QStringList fixed{"Set Time", "Spaces", "Refresh roster", "Generate Week"};
        auto with = [&fixed](const QStringList &more) { return fixed + more; };
        QCOMPARE(state->roster().timetableHeaderChipLabels(), with({"Select"}));
        state->roster().toggleRosterSelectionMode();
        QCOMPARE(state->roster().timetableHeaderChipLabels(), with({"Done"}));
        state->roster().toggleRosterStudentSelection("kid-a");
        state->roster().toggleRosterStudentSelection("kid-b");
        // The count and the "Clear" chip appear once something is selected; with the mode on and
        // nothing selected the chip is a bare "Done".
        QCOMPARE(state->roster().timetableHeaderChipLabels(), with({"Done (2)", "Clear"}));
        state->roster().clearRosterSelection();
        QVERIFY(state->roster().rosterSelection().isEmpty());
        QVERIFY(!state->roster().rosterSelectionMode());
        state->roster().toggleRosterSelectionMode();
        state->roster().toggleRosterStudentSelection("kid-a");
        state->roster().toggleRosterSelectionMode();
        QVERIFY(state->roster().rosterSelection().isEmpty());
        QVERIFY(!state->roster().rosterSelectionMode());
    }

    // Runs four removals on one dashboard, each starting from the selection state the one before
    // left behind, so their order matters.
    void removingTheSelectedLearners()
    {
        InstitutionDashboardState *state = openWith({"kid-a", "kid-b", "kid-c", "kid-d"});
        QVERIFY(state);
        Navigator &navigator = fixture().navigator();

        // One learner, and a selected key no longer on the day that is not counted.
        state->roster().toggleRosterSelectionMode();
        state->roster().toggleRosterStudentSelection("gone");
        state->roster().toggleRosterStudentSelection("kid-a");
        m_dialogs->confirmAnswers = {true};
        awaitTask(state->roster().removeSelectedRosterStudents());
        // Two keys are selected but only kid-a is booked, so the question and the message both
        // speak of one student, in the singular.
        QCOMPARE(m_dialogs->confirmationsShown.size(), 1);
        const FakeInstitutionDashboardDialogs::Confirmation asked = m_dialogs->confirmationsShown.first();
        QCOMPARE(asked.title, QStringLiteral("Remove selected students?"));
        QCOMPARE(asked.text,
                 QStringLiteral("Remove 1 selected student from this weekday\u2019s roster from the selected date onward?"));
        QCOMPARE(asked.cancelLabel, QStringLiteral("Cancel"));
        QCOMPARE(asked.okLabel, QStringLiteral("Remove"));
        QCOMPARE(navigator.snackBarMessage(), QStringLiteral("1 student removed from the roster"));
        QVERIFY(!state->studentSlotIndex().contains("kid-a"));
        // A finished removal ends selection mode, which is why the next step has to toggle it on
        // again.
        QVERIFY(!state->roster().rosterSelectionMode());

        // A no keeps everything.
        state->roster().toggleRosterSelectionMode();
        state->roster().toggleRosterStudentSelection("kid-b");
        awaitTask(state->roster().removeSelectedRosterStudents());
        // Four were booked and kid-a is gone, so three remain. The mode stays on and kid-b stays
        // selected.
        QCOMPARE(state->slotAssignments().value(0).size(), 3);
        QVERIFY(state->roster().rosterSelectionMode());

        // Adding two to the kept kid-b gives the three in the question below.
        state->roster().toggleRosterStudentSelection("kid-c");
        state->roster().toggleRosterStudentSelection("kid-d");
        m_dialogs->confirmAnswers = {true};
        awaitTask(state->roster().removeSelectedRosterStudents());
        QCOMPARE(m_dialogs->confirmationsShown.last().text,
                 QStringLiteral("Remove 3 selected students from this weekday\u2019s roster from the selected date onward?"));
        QCOMPARE(navigator.snackBarMessage(), QStringLiteral("3 students removed from the roster"));
        QVERIFY(state->slotAssignments().value(0).isEmpty());

        // Nothing booked among the selection: no question.
        state->roster().toggleRosterSelectionMode();
        state->roster().toggleRosterStudentSelection("gone");
        // Counted before the call, so the check holds however many questions came earlier.
        const qsizetype asks = m_dialogs->confirmationsShown.size();
        awaitTask(state->roster().removeSelectedRosterStudents());
        QCOMPARE(m_dialogs->confirmationsShown.size(), asks);
    }
};

// The test class is defined in a source file with Q_OBJECT, so the .moc include below is needed to
// bring in its meta-object code.
KESTROVA_WIDGET_TEST_MAIN(RosterTabStateTest)

#include "roster_tab_state_test.moc"
