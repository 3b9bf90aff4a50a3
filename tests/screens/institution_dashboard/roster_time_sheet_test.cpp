/*
 * Checks how special sessions shift the roster grid, and how the time sheet and the session dialog
 * collect values and hand them back. The cases that need a dashboard get it from open, which
 * serves one 08:00 profile of 45 minutes and echoes each save. The sheet and the editor are built
 * directly by the tests: the dialog fake records the request the dashboard made, a real panel is
 * driven with that request, and the values it reports are queued as the fake's answer for the next
 * opening. lastSaved then shows what reached the backend.
 */
#include "await_task.h"
#include "fake_institution_dashboard_dialogs.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// A Monday, one hour before the 08:00 start of the served profile.
const QDateTime kTimeMonday(QDate(2025, 3, 10), QTime(7, 0));
const QString kTimeProfiles = QStringLiteral("/v1/app/timetable/profiles");

// Finishes at once and does nothing, which keeps the reload after the learners load out of these
// cases.
QCoro::Task<> noTimeReloadAfterLearners()
{
    co_return;
}

// The colour is not set here, so it keeps the type's default.
TimetableSpecialSession timeSpecial(const QString &id, const QString &title, const QString &start, qint64 minutes)
{
    TimetableSpecialSession special;
    special.id = id;
    special.title = title;
    special.startTime = start;
    special.durationMinutes = minutes;
    return special;
}

// Reduces slot starts to zero-padded times, so a failed comparison prints readable text and the
// date plays no part.
QStringList timeLabels(const QList<QDateTime> &starts)
{
    QStringList labels;
    for (const QDateTime &start : starts)
        labels.append(start.time().toString("HH:mm"));
    return labels;
}

// Lists the titles of the rows on show, in the order findChildren returns them.
QStringList specialRowTitles(const RosterTimePanel &panel)
{
    QStringList titles;
    for (QLabel *label : panel.findChildren<QLabel *>("rosterTimeSpecialTitle")) {
        // findChildren also returns labels whose row has been hidden, so those are dropped.
        // isHidden looks at the row's own state and does not depend on the panel being visible, as
        // isVisible would.
        if (!label->parentWidget()->isHidden())
            titles.append(label->text());
    }
    return titles;
}
} // namespace

// The roster time sheet with its colour and special sessions, the special session dialog and the
// suggested next start, over a real dashboard and timetable controller against the fake backend.
class RosterTimeSheetTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    std::shared_ptr<FakeInstitutionDashboardDialogs> m_dialogs;

    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // Sets the routes first, since opening the dashboard starts the requests that need them, then
    // waits up to 15 seconds for the roster and the timetable to be loaded. It returns null on a
    // timeout.
    InstitutionDashboardState *open()
    {
        fixture().backend().route(
            "GET", kTimeProfiles,
            FakeReply::json(QJsonObject{{"items", QJsonArray{QJsonObject{{"profileId", "roster_time"},
                                                                         {"startTime", "08:00"},
                                                                         {"durationMinutes", 45}}}}}));
        // Echoes the sent profile as the server's answer, so a save comes back with just the
        // values the dashboard sent.
        fixture().backend().route("PUT", kTimeProfiles + "/roster_time",
                                  [](const FakeRequest &request) { return FakeReply::json(request.json()); });
        InstitutionDashboardState *state = fixture().open(QVariantMap{{"franchiseId", "c1"}})->state();
        const bool ready = QTest::qWaitFor(
            [state] {
                return state->initialDataLoaded() && !state->roster().rosterLoading() && state->timetableController()
                    && !state->timetableState().loading && state->rosterStartTime() == QLatin1String("08:00");
            },
            15000);
        return ready ? state : nullptr;
    }

    // Walks all recorded requests and keeps the body of the last matching PUT. With no such
    // request the body is empty, parsing yields a null document, and the result is an empty
    // object; the sheet case uses this to show that nothing was saved.
    QJsonObject lastSaved()
    {
        QByteArray body;
        for (const FakeRequest &request : fixture().backend().requests()) {
            if (request.method == "PUT" && request.path == kTimeProfiles + "/roster_time")
                body = request.body;
        }
        return QJsonDocument::fromJson(body).object();
    }

private Q_SLOTS:
    void init()
    {
        Preferences::instance().clear();
        Clock::setNow(kTimeMonday);
        m_dialogs = std::make_shared<FakeInstitutionDashboardDialogs>();
        InstitutionDashboardOptions options = InstitutionDashboardFixture::shortOptions();
        options.rosterReloadAfterStudents = noTimeReloadAfterLearners;
        // The GET route goes on answering 08:00 whatever has been saved, so a periodic refresh in
        // the middle of a case could bring the old timing back. An hour keeps it out.
        options.clockPeriod = std::chrono::hours(1);
        options.dialogs = m_dialogs;
        m_fixture = std::make_unique<InstitutionDashboardFixture>(options);
    }

    void cleanup()
    {
        ErrorZone::resetHandler();
        m_fixture.reset();
        m_dialogs.reset();
        Clock::reset();
    }

    // Each row gives the special sessions, the first slots of the resulting day and the suggested
    // start for one more session, all for an 08:00 start and 45-minute slots.
    void suggestions_data()
    {
        QTest::addColumn<QList<TimetableSpecialSession>>("specials");
        QTest::addColumn<QStringList>("firstSlots");
        QTest::addColumn<QString>("suggestion");
        // The slot from 09:30 ends at 10:15, just as the break begins. The grid goes on at 10:30
        // when the break ends, and the suggestion is the end of that slot, 10:30 + 45 = 11:15.
        QTest::newRow("a break") << QList{timeSpecial("b", "Break", "10:15", 15)}
                                 << QStringList{"08:00", "08:45", "09:30", "10:30", "11:15"} << "11:15";
        QTest::newRow("none") << QList<TimetableSpecialSession>{} << QStringList{"08:00", "08:45"} << "08:45";
        // Long runs from 09:00 to 10:30, and Tea starts later but ends at 10:15. A slot at 08:45
        // would run into Long, so the grid jumps to 10:30, and the suggestion counts from 10:30
        // and not from Tea's end.
        QTest::newRow("the greatest end counts")
            << QList{timeSpecial("a", "Long", "09:00", 90), timeSpecial("b", "Tea", "10:00", 15)}
            << QStringList{"08:00", "10:30", "11:15"} << "11:15";
        // Late ends at 16:30 + 60 minutes = 17:30. That end is itself the suggestion here, with no
        // slot length added.
        QTest::newRow("after the last slot") << QList{timeSpecial("a", "Late", "16:30", 60)}
                                             << QStringList{"08:00", "08:45"} << "17:30";
    }
    void suggestions()
    {
        QFETCH(QList<TimetableSpecialSession>, specials);
        QFETCH(QStringList, firstSlots);
        QFETCH(QString, suggestion);
        InstitutionDashboardState *state = open();
        QVERIFY(state);
        TimetableProfile profile;
        profile.profileId = QStringLiteral("roster_time");
        profile.startTime = QStringLiteral("08:00");
        profile.durationMinutes = 45;
        profile.specialSessions = specials;
        // Only as many slots as the row lists are compared, as the day goes on beyond them.
        QCOMPARE(timeLabels(state->buildDaySlots(state->selectedDay(), profile)).mid(0, firstSlots.size()), firstSlots);
        QCOMPARE(state->roster().suggestNextSpecialSessionStart(profile), suggestion);
    }

    // Takes one sheet through add, edit, delete, colour and save, then gives its values to the
    // dashboard and checks the stored profile, the grid and the next opening.
    void theSheetEditsItsWorkingListAndSaves()
    {
        InstitutionDashboardState *state = open();
        QVERIFY(state);
        // The sheet is driven for real with the request the dashboard gave it.
        awaitTask(state->roster().openRosterTimeSheet());
        QCOMPARE(m_dialogs->rosterTimeRequests.size(), 1);
        // Copied, because later openings add to the same list of requests.
        const RosterTimeRequest request = m_dialogs->rosterTimeRequests.first();
        QCOMPARE(request.colour, QStringLiteral("#5FBF3F"));
        RosterTimePanel panel(request);
        panel.show();
        QCOMPARE(panel.findChild<QLabel *>("rosterTimeNoSpecials")->text(), QStringLiteral("No special sessions added yet."));

        // "Add Special Session" suggests from the typed, unsaved start.
        panel.startField()->clear();
        QTest::keyClicks(panel.startField(), "09:00");
        // The answer must be queued before the click, since the click is what asks for the
        // session.
        m_dialogs->specialSessionAnswers = {timeSpecial("special_1", "tea", "10:00", 20)};
        QTest::mouseClick(panel.addSpecialButton(), Qt::LeftButton);
        QTRY_COMPARE(panel.specialSessions().size(), 1);
        // 09:00 as typed plus one 45-minute slot. The stored 08:00 start would have given 08:45.
        QCOMPARE(m_dialogs->specialSessionRequests.first().suggestedStart.value_or(QString()), QStringLiteral("09:45"));
        QVERIFY(!m_dialogs->specialSessionRequests.first().initial);
        m_dialogs->specialSessionAnswers = {timeSpecial("special_2", "Break", "10:00", 15)};
        QTest::mouseClick(panel.addSpecialButton(), Qt::LeftButton);
        // Two at one start are listed by title, ignoring case.
        QTRY_COMPARE(specialRowTitles(panel), (QStringList{"Break", "tea"}));
        // The last row is "tea", the one of 20 minutes.
        QCOMPARE(panel.findChildren<QLabel *>("rosterTimeSpecialDetail").last()->text(), QStringLiteral("10:00 • 20 mins"));

        // Edit replaces by id; delete goes at once; nothing is saved meanwhile.
        m_dialogs->specialSessionAnswers = {timeSpecial("special_1", "Tea time", "11:00", 20)};
        // The last row belongs to special_1. The answer carries the same id, so the row is
        // replaced and the list stays at two.
        QTest::mouseClick(panel.findChildren<QPushButton *>("rosterTimeSpecialEdit").last(), Qt::LeftButton);
        QTRY_COMPARE(specialRowTitles(panel), (QStringList{"Break", "Tea time"}));
        QCOMPARE(m_dialogs->specialSessionRequests.last().initial->id, QStringLiteral("special_1"));
        // The first row is "Break", which leaves only "Tea time".
        QTest::mouseClick(panel.findChildren<QPushButton *>("rosterTimeSpecialDelete").first(), Qt::LeftButton);
        QTRY_COMPARE(specialRowTitles(panel), QStringList{"Tea time"});
        QVERIFY(lastSaved().isEmpty());

        // A swatch sets the colour; "Save Roster Time" reports the working values.
        for (QPushButton *swatch : panel.swatchRow()->swatches()) {
            // The swatch is found by its value and not by its position, so the order of the
            // colours may change.
            if (swatch->property("swatchValue").toString() == QLatin1String("#E91E63"))
                QTest::mouseClick(swatch, Qt::LeftButton);
        }
        QCOMPARE(panel.swatchRow()->ringed()->property("swatchValue").toString(), QStringLiteral("#E91E63"));
        QSignalSpy saved(&panel, &RosterTimePanel::saved);
        QTest::mouseClick(panel.saveButton(), Qt::LeftButton);
        QCOMPARE(saved.size(), 1);
        // The spy keeps one argument list for each emission; the first argument of the first one
        // holds the values.
        const RosterTimeValues values = saved.first().first().value<RosterTimeValues>();
        QCOMPARE(values.colour, QStringLiteral("#E91E63"));
        QCOMPARE(values.startTime, QStringLiteral("09:00"));
        QCOMPARE(values.specialSessions.size(), 1);

        // The dashboard stores them and re-times the grid around the special session.
        m_dialogs->rosterTimeAnswers = {values};
        awaitTask(state->roster().openRosterTimeSheet());
        const QJsonObject body = lastSaved();
        QCOMPARE(body.value("classSessionColour").toString(), QStringLiteral("#E91E63"));
        QCOMPARE(body.value("startTime").toString(), QStringLiteral("09:00"));
        QCOMPARE(body.value("specialSessions").toArray().size(), 1);
        QCOMPARE(body.value("specialSessions").toArray().first().toObject().value("title").toString(),
                 QStringLiteral("Tea time"));
        // The slot from 09:45 ends at 10:30, and another from 10:30 would run to 11:15, into "Tea
        // time" at 11:00. The grid therefore goes on when that session ends, 11:00 + 20 = 11:20,
        // and then at 12:05.
        QCOMPARE(timeLabels(state->daySlots()).mid(0, 4), (QStringList{"09:00", "09:45", "11:20", "12:05"}));
        // The next opening starts from the stored values.
        awaitTask(state->roster().openRosterTimeSheet());
        QCOMPARE(m_dialogs->rosterTimeRequests.last().colour, QStringLiteral("#E91E63"));
        QCOMPARE(m_dialogs->rosterTimeRequests.last().specialSessions.size(), 1);
    }

    // Deletes the panel while its add request is still waiting, then answers it. No value is
    // compared at the end: the case passes if the late answer does not touch the deleted panel.
    void aResultAfterTheSheetClosedIsDropped()
    {
        InstitutionDashboardState *state = open();
        QVERIFY(state);
        awaitTask(state->roster().openRosterTimeSheet());
        RosterTimeRequest request = m_dialogs->rosterTimeRequests.first();
        SharedResult<std::optional<TimetableSpecialSession>> answer;
        request.editSpecialSession = [answer](std::optional<TimetableSpecialSession>,
                                              std::optional<QString>) -> QCoro::Task<std::optional<TimetableSpecialSession>> {
            // Copied into the coroutine's own frame, because the captured one lives in the lambda
            // object, which can be destroyed with the panel while the coroutine is suspended.
            SharedResult<std::optional<TimetableSpecialSession>> waiting = answer;
            co_return co_await waiting;
        };
        // On the heap, so it can be deleted at a chosen moment in the middle of the case.
        auto *panel = new RosterTimePanel(request);
        QTest::mouseClick(panel->addSpecialButton(), Qt::LeftButton);
        delete panel;
        answer.complete(timeSpecial("late", "Late", "12:00", 15));
        // Gives anything the answer has queued a chance to run before the case ends.
        QCoreApplication::processEvents();
    }

    // The first three rows each break one rule and name the field that must show the message; the
    // last one passes.
    void theDialogChecksAndMakesTheSession_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        // A title of blanks counts as missing.
        QTest::newRow("blank title") << "  " << "10:00" << "15" << "title" << "Enter a title";
        // The hour needs two digits, so 9:05 is refused although it is a readable time.
        QTest::newRow("one-digit hour") << "Break" << "9:05" << "15" << "start" << "Use HH:mm";
        QTest::newRow("no length") << "Break" << "10:00" << "0" << "duration" << "Enter a duration";
        QTest::newRow("valid") << " Prep " << "10:30" << "20" << "" << "";
    }
    // Checks what a new session's dialog is filled with, then types the row's values over it and
    // saves.
    void theDialogChecksAndMakesTheSession()
    {
        QFETCH(QString, title);
        QFETCH(QString, start);
        QFETCH(QString, minutes);
        QFETCH(QString, field);
        QFETCH(QString, message);
        // The id of a new session is built from the clock in milliseconds, so the clock is pinned
        // to make the id below predictable.
        Clock::setNow(QDateTime::fromMSecsSinceEpoch(1741600000000));
        SpecialSessionEditor editor(std::nullopt, QStringLiteral("11:15"), QStringLiteral("08:00"));
        QCOMPARE(editor.windowTitle(), QStringLiteral("Add Special Session"));
        QCOMPARE(editor.startField()->text(), QStringLiteral("11:15"));
        QCOMPARE(editor.findChild<QLabel *>("specialSessionSuggestion")->text(),
                 QStringLiteral("Suggested from adjusted roster: 11:15"));
        QCOMPARE(editor.titleField()->text(), QStringLiteral("Break"));
        QCOMPARE(editor.durationField()->text(), QStringLiteral("15"));
        QCOMPARE(editor.swatchRow()->ringed()->property("swatchValue").toString(), QStringLiteral("#FF9800"));
        for (auto [edit, text] : {std::pair{editor.titleField(), title}, std::pair{editor.startField(), start},
                                  std::pair{editor.durationField(), minutes}}) {
            // The fields come filled in, so they are cleared first; otherwise the typed text would
            // join the default.
            edit->clear();
            QTest::keyClicks(edit, text);
        }
        QSignalSpy accepted(&editor, &QDialog::accepted);
        QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
        // A refused save shows the message and leaves the dialog unaccepted, so there is no
        // session to look at.
        if (!field.isEmpty()) {
            QCOMPARE(editor.errorText(field), message);
            QCOMPARE(accepted.size(), 0);
            return;
        }
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(editor.session().id, QStringLiteral("special_1741600000000"));
        // The typed title was " Prep ", so the blanks around it are trimmed.
        QCOMPARE(editor.session().title, QStringLiteral("Prep"));
        QCOMPARE(editor.session().startTime, QStringLiteral("10:30"));
        QCOMPARE(editor.session().durationMinutes, qint64(20));
        QCOMPARE(editor.session().colour, QStringLiteral("#FF9800"));
    }

    // An existing session keeps its id and does not get one from the clock. With no suggested
    // start, the hint label is not created at all.
    void anEditKeepsItsIdAndMidnightTakesTheRosterStart()
    {
        SpecialSessionEditor editor(timeSpecial("keep", "Tea", "10:00", 10), std::nullopt, QStringLiteral("07:30"));
        QCOMPARE(editor.windowTitle(), QStringLiteral("Edit Special Session"));
        QVERIFY(!editor.findChild<QLabel *>("specialSessionSuggestion"));
        editor.startField()->clear();
        // "24:00" passes the check but is not kept: the session takes the roster start given as
        // the editor's last argument, 07:30.
        QTest::keyClicks(editor.startField(), "24:00");
        QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(editor.session().id, QStringLiteral("keep"));
        QCOMPARE(editor.session().startTime, QStringLiteral("07:30"));
    }

    // The saved answer holds text where a list of special sessions belongs, so it cannot be read
    // and the save fails.
    void aFailingSaveSays()
    {
        InstitutionDashboardState *state = open();
        QVERIFY(state);
        // Replaces the echoing PUT route that open has set, so it has to come after open.
        fixture().backend().overrideRoute("PUT", kTimeProfiles + "/roster_time",
                                          FakeReply::json(QJsonObject{{"item", QJsonObject{{"specialSessions", "none"}}}}));
        m_dialogs->rosterTimeAnswers = {RosterTimeValues{"09:00", 30, "#4A90E2", {}}};
        awaitTask(state->roster().openRosterTimeSheet());
        // Only the start is compared, since the error's own text follows it.
        QVERIFY(fixture().navigator().snackBarMessage().startsWith(QStringLiteral("Failed to save roster time: ")));
        // The 09:00 from the failed save must not remain as the roster's start.
        QCOMPARE(state->rosterStartTime(), QStringLiteral("08:00"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(RosterTimeSheetTest)

#include "roster_time_sheet_test.moc"
