/*
 * Drives a real institution dashboard against a faked backend and checks how its report card tab,
 * assessment flow, guardian answers and badges behave. Qt Test runs init before a test function
 * and cleanup after it, so a test gets its own fixture, which holds the backend, the side database
 * and the navigator. Tests set the replies first, then open the dashboard, wait until its state
 * has loaded, and act through the state or by clicking widgets. Results are read from the
 * workspace, from the navigator's page stack and from the open dialogs. Since loading runs through
 * coroutines and the event loop, checks that depend on it poll with QTRY macros or awaitTask.
 */
#include "await_task.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/reports/report_cards/evaluations/evaluation_report_list.h"
#include "features/centre/dashboard/views/attendance_badges.h"
#include "features/centre/dashboard/views/institution_students_panel.h"
#include "features/family/school_records/school_progress_screen.h"
#include "features/family/school_records/school_records.h"
#include "features/players/pill/institution_student_action_pill.h"
#include "features/reports/report_cards/management/institution_report_cards_panel.h"
#include "features/reports/report_cards/lesson_history/lesson_history_action.h"
#include "features/reports/report_cards/management/report_management_workspace.h"
#include "features/reports/report_cards/report_card_screen.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {
const QString kRcLearnersPath = QStringLiteral("/v1/app/students");
// The trailing star lets one reply serve the evaluations request of whichever learner is opened.
const QString kRcEvaluationsPath = QStringLiteral("/v1/app/students/*");
const QString kRcCentreCardsPath = QStringLiteral("/v1/app/report-cards");
// 10 March 2025 is a Monday; the schedule row and the answers further down use this same day, so
// the three must change together.
const QDate kRcMonday(2025, 3, 10);

// Handed to the dashboard options in place of a roster reload. The co_return is what makes the
// function a coroutine, so awaiting it finishes without doing any work.
QCoro::Task<> rcNoReloadAfterLearners()
{
    co_return;
}

// The reply names learner z-1 in grade 3, which differs on purpose from the row the tests open
// (kid-a, Grade 7). A route argument taken from this reply instead of from the row would therefore
// show up in the comparison.
FakeReply rcOneEvaluation()
{
    const QJsonObject item{{"evaluationSlug", "ev-1"}, {"name", "Evaluation 1"}, {"fields", QJsonObject()}, {"grade", 3}};
    return FakeReply::json(QJsonObject{{"student", QJsonObject{{"grade", 3}, {"gradeLabel", "Grade 3"}, {"slug", "z-1"}}},
                                       {"items", QJsonArray{item}}});
}

// Searches all widgets of the application, because a dialog need not be a child of anything the
// test holds. Gives null while none is open, which lets callers poll it.
QDialog *rcEvaluationsDialog()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        // A closed dialog may still exist for a while, so a hidden one does not count as open.
        if (widget->objectName() == QLatin1String("centreStudentEvaluationsDialog") && widget->isVisible())
            return qobject_cast<QDialog *>(widget);
    }
    return nullptr;
}

// The ids a test record is known by.
QSet<QString> rcTestAliases(const QVariantMap &record)
{
    QSet<QString> ids;
    // Values are trimmed and blank ones dropped, so two records that both lack a number do not
    // match each other through an empty id. A record with slug "kid-a" and no number gives the set
    // {"kid-a"}.
    for (const char *key : {"slug", "studentNumber"}) {
        const QString value = record.value(QString::fromLatin1(key)).toString().trimmed();
        if (!value.isEmpty())
            ids.insert(value);
    }
    return ids;
}
} // namespace

// Holds the fixture for the running test and the helpers that open a dashboard with known
// learners. The private slots are the tests; a slot ending in _data supplies the rows for the slot
// of the same name.
class InstitutionReportCardTabTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;

    // Valid between init and cleanup; outside that span the pointer is null.
    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // Opens centre c1 with the given learners and returns once they are in the state, or null if
    // opening fails or loading takes more than ten seconds. Callers check the result before using
    // it. The learners route is set before opening, because opening starts the load.
    AcceptedInstitutionDashboard *openWith(const QJsonArray &learners)
    {
        fixture().backend().overrideRoute("GET", kRcLearnersPath, FakeReply::json(learners));
        AcceptedInstitutionDashboard *dashboard = fixture().open(QVariantMap{{"franchiseId", "c1"}});
        if (!dashboard)
            return nullptr;
        InstitutionDashboardState *state = dashboard->state();
        // The count is checked as well as the flag, so that a test does not start on a list that
        // is still missing learners. The array is captured by value and compared by size.
        if (!QTest::qWaitFor([state, learners] { return state->initialDataLoaded() && state->students().size() == learners.size(); },
                             10000))
            return nullptr;
        return dashboard;
    }

    // Alice alone has a school grade, so the assessment test can expect 7 for her. The order
    // matters too, since tests address kid-a as index 0.
    static QJsonArray threeLearners()
    {
        return QJsonArray{QJsonObject{{"slug", "kid-a"}, {"name", "Alice"}, {"school_grade", "Grade 7"}},
                          QJsonObject{{"slug", "kid-b"}, {"name", "Alina"}},
                          QJsonObject{{"slug", "kid-c"}, {"name", "Bob"}}};
    }

private Q_SLOTS:
    void init()
    {
        // Preferences outlast a fixture, so they are emptied before the new one is built;
        // otherwise data saved by one test could be found by the next.
        Preferences::instance().clear();
        InstitutionDashboardOptions options = InstitutionDashboardFixture::shortOptions();
        options.rosterReloadAfterStudents = rcNoReloadAfterLearners;
        // Periodic work is pushed an hour away so that no timer fires in the middle of a test and
        // changes replies, lists or the clock display. Looping over pointers changes the options
        // themselves, not copies.
        for (auto *period : {&options.clockPeriod, &options.outboxPeriod, &options.activityPeriod})
            *period = std::chrono::hours(1);
        m_fixture = std::make_unique<InstitutionDashboardFixture>(options);
    }

    // The fixture is destroyed before the clock is reset, so a dashboard opened under a fixed time
    // does not see the time jump while it is still alive.
    void cleanup()
    {
        ErrorZone::resetHandler();
        m_fixture.reset();
        Clock::reset();
    }

    // Grades end up in the range 0 to 12, with 1 when nothing usable is found. The rows also fix
    // the order of the sources: school_grade, then grade, then online_level, where an empty text
    // counts as missing. For example, an empty school_grade with grade "4" gives 4, and grade "2"
    // with level 9 gives 2.
    void theGradeAnAssessmentStartsAt_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<int>("grade");
        QTest::newRow("grade r") << QVariantMap{{"school_grade", " Grade R "}} << 0;
        QTest::newRow("voorskool in capitals") << QVariantMap{{"school_grade", "VOORSKOOL"}} << 0;
        QTest::newRow("grade 7") << QVariantMap{{"school_grade", "Grade 7"}} << 7;
        QTest::newRow("past the top") << QVariantMap{{"school_grade", "Grade 13"}} << 12;
        // Twenty digits do not fit in a 64-bit integer. The result must still be the top grade,
        // not the default of 1 that a failed conversion would suggest.
        QTest::newRow("a huge number") << QVariantMap{{"school_grade", "99999999999999999999"}} << 12;
        QTest::newRow("no grade field") << QVariantMap{{"name", "Alice"}} << 1;
        QTest::newRow("no digits") << QVariantMap{{"school_grade", "Kindergarten"}} << 1;
        QTest::newRow("empty school grade falls back") << QVariantMap{{"school_grade", ""}, {"grade", "4"}} << 4;
        QTest::newRow("online level last") << QVariantMap{{"online_level", 5}} << 5;
        QTest::newRow("grade before level") << QVariantMap{{"grade", "2"}, {"online_level", 9}} << 2;
    }

    void theGradeAnAssessmentStartsAt()
    {
        QFETCH(QVariantMap, row);
        QFETCH(int, grade);
        QCOMPARE(InstitutionDashboardState::evaluationGradeForStudent(row), grade);
    }

    // Follows one workspace through the tab: first with three learners, then with its two sections
    // open, and last after the learners are replaced.
    void theTabListsEveryLearnerWithTheLibraryAndTheSavedAssessments()
    {
        fixture().backend().overrideRoute(
            "GET", kRcCentreCardsPath,
            FakeReply::json(QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "r1"}, {"studentSlug", "kid-a"},
                                                                         {"studentName", "Alice"}, {"title", "Term 1"},
                                                                         {"status", "approved"}}}}}));
        AcceptedInstitutionDashboard *dashboard = openWith(threeLearners());
        QVERIFY(dashboard);
        InstitutionDashboardState *state = dashboard->state();
        state->selectTab(InstitutionDashboardState::studentsTab);
        // Leaves a filter that matches one learner on the students tab. The three cards expected
        // on the report card tab show that this filter does not narrow it.
        state->dashboardStudents().filterStudents(QStringLiteral("Bob"));
        QTRY_COMPARE(state->studentsProviders().institutionFilteredStudentsProvider().value().size(), 1);

        state->selectTab(InstitutionDashboardState::reportCardTab);
        ReportManagementWorkspace *workspace = state->reportCards().workspace();
        QVERIFY(workspace);
        QVERIFY(workspace->isVisible());
        QCOMPARE(workspace->cards().size(), 3);
        QCOMPARE(workspace->students().at(0).key, QStringLiteral("kid-a"));
        // The library and the saved assessments are made only when their sections open.
        QVERIFY(!workspace->library());
        QVERIFY(!workspace->assessmentList());
        workspace->setLibraryOpen(true);
        workspace->setAssessmentsOpen(true);
        auto *library = qobject_cast<InstitutionReportCardsPanel *>(workspace->library());
        QVERIFY(library);
        QCOMPARE(library->franchiseId(), QStringLiteral("c1"));
        QTRY_COMPARE(library->rows().size(), 1);
        QCOMPARE(library->rows().at(0)->options().name, QStringLiteral("Alice"));
        QCOMPARE(library->rows().at(0)->options().workspaceTitle, std::optional<QString>("Term 1"));
        QCOMPARE(library->rows().at(0)->options().statusLabel, std::optional<QString>("Draft"));
        auto *saved = qobject_cast<EvaluationReportList *>(workspace->assessmentList());
        QVERIFY(saved);
        QVERIFY(saved->configuration().franchiseId == std::optional<QString>("c1"));
        // No learner key is set, so the list covers the whole centre, which is why it has to show
        // the learners' names.
        QVERIFY(!saved->configuration().studentKey);
        QVERIFY(saved->configuration().showStudentNames);
        QVERIFY(saved->configuration().useDashboardPalette);

        // New learners reach the same workspace.
        fixture().backend().overrideRoute("GET", kRcLearnersPath,
                                          FakeReply::json(QJsonArray{QJsonObject{{"slug", "kid-d"}, {"name", "Dan"}}}));
        awaitTask(state->dashboardStudents().loadStudentsByFranchise());
        QTRY_COMPARE(workspace->cards().size(), 1);
        // The pointer is the same as before the reload: new learners are fed into the existing
        // workspace, so code that holds on to it stays valid.
        QCOMPARE(state->reportCards().workspace(), workspace);

        // "School reports" opens the school's records of the learner.
        QTest::mouseClick(workspace->schoolReportsAction(0), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<SchoolProgressScreen *>(fixture().navigator().topPage()));
        auto *records = qobject_cast<SchoolProgressScreen *>(fixture().navigator().topPage());
        // Index 0 is now Dan, as the previous three cards are gone. The screen must show the
        // current learner and not the one who used to be at that position.
        QCOMPARE(records->childName(), QStringLiteral("Dan"));
        QCOMPARE(records->recordsPath(), schoolStaffPath(QStringLiteral("kid-d")));
        QVERIFY(!records->parentMode());
    }

    // Uses two panels in turn for the same centre. The first loads one report from the backend,
    // the second gets a 500 and must fall back on what the first one left behind.
    void theLibraryKeepsItsSavedListWhenTheRefreshFails()
    {
        fixture().backend().overrideRoute(
            "GET", kRcCentreCardsPath,
            FakeReply::json(QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "r1"}, {"studentName", "Alice"},
                                                                         {"title", "Term 1"}}}}}));
        QVERIFY(openWith(threeLearners()));
        {
            InstitutionReportCardsPanel fresh(QStringLiteral("c1"));
            // Checked before the event loop has run, so the panel must already be busy when its
            // constructor returns.
            QVERIFY(fresh.isBusy());
            QTRY_VERIFY(fresh.loaded());
            QCOMPARE(fresh.reports().size(), 1);
            // Ends the block with the list loaded; the panel is destroyed here, so the second one
            // cannot get its rows from a living panel.
            QVERIFY(!fresh.isBusy());
        }
        fixture().backend().overrideRoute("GET", kRcCentreCardsPath, FakeReply::empty(500));
        InstitutionReportCardsPanel failing(QStringLiteral("c1"));
        // A failed refresh still ends in the loaded state. The failure is reported by its own
        // flag, next to the kept rows.
        QTRY_VERIFY(failing.loaded());
        QVERIFY(failing.refreshFailed());
        QCOMPARE(failing.reports().size(), 1);
        QCOMPARE(failing.reports().at(0).title, QStringLiteral("Term 1"));
    }

    // Goes through the three ways the flow can end: the dialog is closed, an evaluation is
    // recorded, or the row cannot be identified.
    void anAssessmentStartsOnlyWhenStaffRecordOne()
    {
        AcceptedInstitutionDashboard *dashboard = openWith(threeLearners());
        QVERIFY(dashboard);
        InstitutionDashboardState *state = dashboard->state();
        fixture().backend().overrideRoute("GET", kRcEvaluationsPath, rcOneEvaluation());
        state->selectTab(InstitutionDashboardState::reportCardTab);
        ReportManagementWorkspace *workspace = state->reportCards().workspace();
        QVERIFY(workspace);

        // Closing the evaluations opens nothing.
        auto done = std::make_shared<bool>(false);
        // The task is launched and not awaited, because it waits for the dialog that the next
        // lines close. State, row and flag are passed as parameters, which are copied into the
        // coroutine frame; captures would live in the temporary lambda and be gone once it
        // resumes. The flag is shared so that it survives an early return from the test.
        ErrorZone::launch([](QPointer<InstitutionDashboardState> on, QVariantMap row, std::shared_ptr<bool> out) -> QCoro::Task<> {
            co_await on->startEvaluationForStudent(row);
            *out = true;
        }(state, state->students().at(0) ? *state->students().at(0) : QVariantMap(), done));
        QTRY_VERIFY(rcEvaluationsDialog());
        QTest::mouseClick(rcEvaluationsDialog()->findChild<QToolButton *>(QStringLiteral("evaluationsClose")), Qt::LeftButton);
        // The flag is set after startEvaluationForStudent has returned, so the depth below is read
        // when the flow is over. A depth of 1 is the dashboard alone.
        QTRY_VERIFY(*done);
        QCOMPARE(fixture().navigator().depth(), 1);

        // Recording one opens the assessment at the learner's school grade.
        QTest::mouseClick(workspace->assessmentsAction(0), Qt::LeftButton);
        QTRY_VERIFY(rcEvaluationsDialog());
        auto *record = rcEvaluationsDialog()->findChild<QPushButton *>(QStringLiteral("evaluationsRecord"));
        // A click on a disabled button does nothing, so the test waits until the dialog allows
        // recording.
        QTRY_VERIFY(record->isEnabled());
        QTest::mouseClick(record, Qt::LeftButton);
        QTRY_COMPARE(fixture().navigator().topSettings().name, QStringLiteral("/evaluate"));
        // Slug and grade come from the learner's row: "Grade 7" gives 7, while the evaluation
        // reply says 3. The outer parentheses keep the commas of the initializer from splitting
        // the macro's arguments.
        QCOMPARE(fixture().navigator().topSettings().arguments.toMap(),
                 (QVariantMap{{"studentId", "kid-a"}, {"grade", 7}}));
        // Back to the dashboard, since the depth of 1 checked at the end counts on it.
        fixture().navigator().pop();

        // A row without slug or number cannot be assessed.
        awaitTask(state->startEvaluationForStudent(QVariantMap{{"name", "Nobody"}, {"slug", "  "}}));
        QCOMPARE(fixture().navigator().snackBarMessage(), QStringLiteral("Student record is missing slug/number"));
        QVERIFY(!rcEvaluationsDialog());
        QCOMPARE(fixture().navigator().depth(), 1);
    }

    // First a slug that is not among the loaded learners, then one that is.
    void reportsOpenByTheSlugOfALoadedLearner()
    {
        AcceptedInstitutionDashboard *dashboard = openWith(threeLearners());
        QVERIFY(dashboard);
        InstitutionDashboardState *state = dashboard->state();
        state->openReportCardBySlug(QStringLiteral("kid-z"));
        // Gives work queued by the call a chance to run, so that the unchanged depth means more
        // than a page that has not opened yet.
        QCoreApplication::processEvents();
        QCOMPARE(fixture().navigator().depth(), 1);

        state->openReportCardBySlug(QStringLiteral("kid-b"));
        QTRY_COMPARE(fixture().navigator().depth(), 2);
        QWidget *page = fixture().navigator().topPage();
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("pageTitle"))->text(),
                 QStringLiteral("Student reports & assessments"));
        auto *workspace = page->findChild<ReportManagementWorkspace *>();
        QVERIFY(workspace);
        // The pushed page has a workspace of its own with this one learner, unlike the tab, which
        // lists them all. Neither the library nor the saved assessments exist on it at this point.
        QCOMPARE(workspace->students().size(), 1);
        QCOMPARE(workspace->students().at(0).name, QStringLiteral("Alina"));
        QVERIFY(!workspace->library());
        QVERIFY(!workspace->assessmentList());

        // Its lesson history is the learner's report card screen in that mode.
        workspace->historyAction(0)->click();
        QTRY_VERIFY(qobject_cast<ReportCardScreen *>(fixture().navigator().topPage()));
        auto *screen = qobject_cast<ReportCardScreen *>(fixture().navigator().topPage());
        QCOMPARE(screen->studentId(), QStringLiteral("kid-b"));
        QVERIFY(screen->lessonHistoryOnly());
    }

    // Checks two steps: which booking and session a lookup is made for, and which guardian answer
    // then matches. The booking is written to the side database before the dashboard opens.
    void theAttendanceAnswerIsLookedForWhereTheLearnerIsBooked()
    {
        // Fixed before opening, so that the dashboard starts on the booked day, one hour before
        // the first slot.
        Clock::setNow(QDateTime(kRcMonday, QTime(7, 0)));
        // Starting at 08:00 with slots of 45 minutes puts the next slot at 08:45, so 08:00 has
        // index 0 and 23:59 is not on the grid.
        fixture().backend().route("GET", QStringLiteral("/v1/app/timetable/profiles"),
                                  FakeReply::json(QJsonObject{{"items", QJsonArray{QJsonObject{
                                                                            {"profileId", "roster_time"},
                                                                            {"startTime", "08:00"},
                                                                            {"durationMinutes", 45}}}}}));
        QVERIFY(fixture().side().exec(
            QStringLiteral("INSERT INTO schedule (franchise_id, day, week_day, slot, student_slug, teaching_space_slug, "
                           "class_session_slug, zentaro_booking) VALUES ('c1', '2025-03-10', 'Mon', '08:00', 'kid-a', "
                           "'', '', NULL)"),
            {}));
        InstitutionDashboardState *state = fixture().open(QVariantMap{{"franchiseId", "c1"}})->state();
        // Waits for the learners, the roster, the profile's start time and the timetable, because
        // they finish at different moments and the lookups below use more than one of them.
        QVERIFY(QTest::qWaitFor(
            [state] {
                return state->initialDataLoaded() && !state->roster().rosterLoading()
                    && state->rosterStartTime() == "08:00" && state->timetableController()
                    && !state->timetableState().loading;
            },
            60000));
        awaitTask(state->roster().loadRoster(false));
        // The default of -1 tells a learner without a slot from one in the first slot, whose index
        // is 0.
        QTRY_COMPARE(state->studentSlotIndex().value("kid-a", -1), 0);

        InstitutionTimetableState timetable;
        TimetableProfile profile;
        profile.profileId = QStringLiteral("roster_time");
        // Maps the booked slot to s1 although the booking itself has no session, so the first
        // lookup shows that the booking wins over the timetable.
        profile.slotSessionAssignments = {{"2025-03-10|08:00", "s1"}, {"2025-03-10|08:45", "s2"}};
        timetable.profiles = {profile};
        for (const char *slug : {"s1", "s2"}) {
            ClassSessionSummary session;
            session.slug = QString::fromLatin1(slug);
            timetable.classSessions.append(session);
        }

        // Booked with an empty session: only answers without a session match, whatever the
        // timetable maps.
        const auto booked = state->roster().scheduleRequestQuery(
            "2025-03-10", "08:00", QVariantMap{{"slug", "kid-a"}, {"name", "Alice"}}, rcTestAliases, timetable);
        QCOMPARE(booked.session, QString());
        QCOMPARE(booked.booking.value("slug").toString(), QStringLiteral("kid-a"));
        // The row passed in has no such key, so its presence shows that the result is the roster's
        // booking and not the caller's row handed back.
        QVERIFY(booked.booking.contains("_rosterSessionSlug"));
        QCOMPARE(booked.day, QStringLiteral("2025-03-10"));
        QCOMPARE(booked.slot, QStringLiteral("08:00"));

        // Not booked in the slot: the learner row itself, with the slot's session from the timetable.
        const QVariantMap other{{"slug", "kid-z"}};
        const auto unbooked =
            state->roster().scheduleRequestQuery("2025-03-10", "08:45", other, rcTestAliases, timetable);
        QCOMPARE(unbooked.session, QStringLiteral("s2"));
        QCOMPARE(unbooked.booking, other);
        // A slot that is not on the grid has no session.
        QCOMPARE(state->roster().scheduleRequestQuery("2025-03-10", "23:59", other, rcTestAliases, timetable).session,
                 QString());

        // The guardians' answers: of the two for the booking the later wins; one for a class
        // session does not match a booking without one.
        const auto reply = [](const char *type, const char *updated, const char *session) {
            return QJsonObject{{"studentSlug", "kid-a"}, {"day", "2025-03-10"}, {"slot", "8:00"}, {"requestType", type},
                               {"status", "pending"}, {"updatedAt", updated}, {"classSessionSlug", session}};
        };
        // For the 08:00 booking, "attending" from 12:00 beats "not_attending" from 10:00, though
        // it comes first in the list. "do_at_home" from 13:00 is newer than both but belongs to
        // s1, so it is passed over.
        fixture().backend().route("GET", QStringLiteral("/v1/app/schedule-requests"),
                                  FakeReply::json(QJsonArray{reply("attending", "2025-03-09T12:00:00Z", ""),
                                                             reply("not_attending", "2025-03-09T10:00:00Z", ""),
                                                             reply("do_at_home", "2025-03-09T13:00:00Z", "s1")}));
        awaitTask(state->roster().refreshAttendanceResponses());
        // All three answers are kept; the choice between them is made at lookup.
        QCOMPARE(state->roster().attendanceResponses().size(), 3);
        const std::optional<AttendanceResponse> answer =
            state->roster().scheduleRequestFor("2025-03-10", "08:00", QVariantMap{{"slug", "kid-a"}});
        QVERIFY(answer);
        QCOMPARE(answer->requestType, QStringLiteral("attending"));
        // The same learner has no answer in the neighbouring slot, so the slot is part of the
        // match and not just learner and day.
        QVERIFY(!state->roster().scheduleRequestFor("2025-03-10", "08:45", QVariantMap{{"slug", "kid-a"}}));
        // The returned widget is owned by this pointer and deleted at the end of the test.
        std::unique_ptr<QWidget> badge(
            state->roster().guardianScheduleRequestBadgeFor("2025-03-10", "08:00", QVariantMap{{"slug", "kid-a"}}));
        QVERIFY(qobject_cast<GuardianScheduleRequestBadge *>(badge.get()));
        QCOMPARE(qobject_cast<GuardianScheduleRequestBadge *>(badge.get())->label(), QStringLiteral("Parent: Attending"));
    }

    // The wording depends on type and status together. A declined answer gets its status appended,
    // an approved home request is reworded, and an approved "attending" reads without its status.
    // The dashed spelling must give the same kind as the one with underscores.
    void theBadgesReadAsTheirKind_data()
    {
        QTest::addColumn<QString>("requestType");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("kind");
        QTest::newRow("declined") << "not_attending" << "declined" << QStringLiteral("Parent: Can’t make it · declined")
                                  << int(GuardianRequestKind::attention);
        QTest::newRow("approved home") << "do_at_home" << "approved" << QStringLiteral("Home requested · Approved")
                                       << int(GuardianRequestKind::home);
        QTest::newRow("home spelled with a dash") << "do-at-home" << "" << QStringLiteral("Parent: Home requested")
                                                  << int(GuardianRequestKind::home);
        QTest::newRow("attending") << "attending" << "approved" << QStringLiteral("Parent: Attending")
                                   << int(GuardianRequestKind::attending);
    }

    void theBadgesReadAsTheirKind()
    {
        QFETCH(QString, requestType);
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(int, kind);
        // The badge is made by a static call from a plain map, so no dashboard is opened here.
        std::unique_ptr<QWidget> made(DashboardRoster::guardianScheduleRequestBadge(
            AttendanceResponse::fromMap(QVariantMap{{"requestType", requestType}, {"status", status}})));
        auto *badge = qobject_cast<GuardianScheduleRequestBadge *>(made.get());
        QVERIFY(badge);
        QCOMPARE(int(badge->kind()), kind);
        // The shown text depends on the width, so the badge is first made wide enough for the
        // whole label. The text is polled because the layout settles after the widget is shown.
        badge->resize(400, 24);
        badge->show();
        QTRY_COMPARE(badge->textLabel()->text(), label);
        // Plain text keeps Qt from reading markup in the label, which its automatic format would
        // do.
        QCOMPARE(badge->textLabel()->textFormat(), Qt::PlainText);
        // Narrow, the label is cut with an ellipsis.
        badge->resize(60, 24);
        // At 60 pixels none of the labels fits, not even "Parent: Attending", so this holds for
        // each data row.
        QTRY_VERIFY(badge->textLabel()->text().endsWith(QChar(0x2026)));

        std::unique_ptr<QWidget> home(DashboardRoster::homeLessonEligibilityBadge(10));
        auto *text = qobject_cast<QLabel *>(home.get());
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("CAN RECEIVE HOME LESSONS"));
        // The argument 10 passed above comes back as the font's size in pixels, not in points.
        QCOMPARE(text->font().pixelSize(), 10);
        QVERIFY(text->font().bold());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included below it
// for its meta-object code to be compiled.
KESTROVA_WIDGET_TEST_MAIN(InstitutionReportCardTabTest)
#include "institution_report_card_tab_test.moc"
