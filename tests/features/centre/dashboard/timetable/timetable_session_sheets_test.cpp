/*
 * Exercises the two timetable sheets at three depths: form values worked out from timetable state
 * and options, sheet widgets clicked on their own, and a whole dashboard on a fake backend. The
 * sheet cases build a sheet straight from a form and read its error texts or its submitted signal.
 * The save cases call openDashboard, register a route, queue an answer in m_dialogs, await the
 * open call and then read the last recorded request body. init has to fill m_options and m_dialogs
 * before openDashboard runs, because the fixture is built from them.
 */
#include "await_task.h"
#include "fake_institution_dashboard_dialogs.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "features/centre/dashboard/timetable/timetable_session_sheets.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "kit/ui/overlay_sheet.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// Finishes without awaiting anything, so the roster reload hook that init sets to it adds neither
// work nor delay to a case.
QCoro::Task<> noSheetReloadAfterLearners()
{
    // The co_return makes this empty body a coroutine; without it the function would run off its
    // end and return no task.
    co_return;
}

// Sets only slug and name; the other fields of the summary keep their defaults.
TeachingSpaceSummary sheetSpace(const QString &slug, const QString &name)
{
    TeachingSpaceSummary space;
    space.slug = slug;
    space.name = name;
    return space;
}

// Passes every check of the session sheet, so a case that spoils one field sees the error of that
// field alone. The chosen slug room-1 is also the one entry in spaces, so the choice points at a
// listed space.
ClassSessionForm validForm()
{
    ClassSessionForm form;
    form.name = QStringLiteral("Reading");
    form.code = QStringLiteral("R1");
    form.duration = QStringLiteral("45");
    form.colour = QStringLiteral("#5FBF3F");
    form.spaces = {sheetSpace("room-1", "Room 1")};
    form.teachingSpaceSlug = QStringLiteral("room-1");
    return form;
}
} // namespace

// The class-session and teaching-space sheets: their checks, the values they open with, the
// swatches, and their saves against the node API of the fake backend.
class TimetableSessionSheetsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    // Shared with the dashboard through m_options, so a case can queue answers after the dashboard
    // is open and read back the forms it was given.
    std::shared_ptr<FakeInstitutionDashboardDialogs> m_dialogs;

    // Returns null when the timetable has not settled within 15 seconds, so callers check the
    // result first. The state is borrowed and must not be used once m_fixture is reset.
    InstitutionDashboardState *openDashboard()
    {
        m_fixture = std::make_unique<InstitutionDashboardFixture>(m_options);
        InstitutionDashboardState *state = m_fixture->open(QVariantMap{{"franchiseId", "c1"}})->state();
        // The loading flag is read only after the initial data is in and a controller exists,
        // because && stops at the first false term.
        if (!QTest::qWaitFor([state] {
                return state->initialDataLoaded() && state->timetableController() && !state->timetableState().loading;
            }, 15000))
            return nullptr;
        return state;
    }

    // Runs through the whole request list without stopping, so the latest match wins over earlier
    // ones. With no match the result is empty; it parses to an empty JSON object and the value
    // checks of the caller fail. The path must be equal character for character.
    QByteArray lastBody(const QByteArray &method, const QString &path)
    {
        QByteArray body;
        for (const auto &request : m_fixture->backend().requests()) {
            if (request.method == method && request.path == path)
                body = request.body;
        }
        return body;
    }

    InstitutionDashboardOptions m_options;

private Q_SLOTS:
    void init()
    {
        // The preferences are shared by the whole process, so values left by an earlier case would
        // otherwise carry over.
        Preferences::instance().clear();
        // Fixes the time at Monday 5 January 2026, 09:00, so results do not depend on the day of
        // the run.
        Clock::setNow(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
        m_dialogs = std::make_shared<FakeInstitutionDashboardDialogs>();
        m_options = InstitutionDashboardFixture::shortOptions();
        m_options.rosterReloadAfterStudents = noSheetReloadAfterLearners;
        // An hour is far longer than a case lasts, so no clock tick changes the state in the
        // middle of one.
        m_options.clockPeriod = std::chrono::hours(1);
        m_options.dialogs = m_dialogs;
    }

    // The fixture goes before the clock is reset, so the dashboard is torn down under the same
    // fixed time it ran with.
    void cleanup()
    {
        ErrorZone::resetHandler();
        m_fixture.reset();
        m_dialogs.reset();
        Clock::reset();
    }

    // Each row changes one field of the valid form. An empty message means that the sheet has to
    // accept the value and submit.
    void checks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // This row and the next pin the limit from both sides: 20 characters pass, 21 do not.
        QTest::newRow("code of 20") << "code" << QString(20, 'C') << "";
        QTest::newRow("code of 21") << "code" << QString(21, 'C') << "Max 20 characters";
        // Two blanks count as no code, so a test for an empty string alone would let this row
        // through.
        QTest::newRow("blank code") << "code" << "  " << "Enter a code";
        QTest::newRow("colour without #") << "colour" << "5FBF3F" << "Enter a hex colour";
        QTest::newRow("duration 0") << "duration" << "0" << "Enter a valid duration";
        QTest::newRow("duration abc") << "duration" << "abc" << "Enter a valid duration";
        QTest::newRow("blank name") << "name" << " " << "Enter a name";
        QTest::newRow("no space") << "teachingSpace" << "" << "Choose a teaching space";
    }

    void checks()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        ClassSessionForm form = validForm();
        // The space is chosen from a list and not typed, so its value has to be in the form before
        // the sheet is built from it.
        if (field == "teachingSpace")
            form.teachingSpaceSlug = value;
        ClassSessionSheet sheet(form);
        QSignalSpy submitted(&sheet, &ClassSessionSheet::submitted);
        // When field() gives null nothing is typed, and the value put into the form above is what
        // gets checked.
        if (QLineEdit *edit = sheet.field(field)) {
            // Typing adds to the text already there: without the clear, 20 letters after "R1"
            // would make 22 and break the row that should pass.
            edit->clear();
            QTest::keyClicks(edit, value);
        }
        QTest::mouseClick(sheet.submitButton(), Qt::LeftButton);
        QCOMPARE(sheet.errorText(field), message);
        // A refused value must also hold back the signal, not just show its text: one submission
        // for an empty message, none otherwise.
        QCOMPARE(submitted.size(), message.isEmpty() ? 1 : 0);
    }

    // Empty and unreadable text both give the opaque fallback 673AB7. Blanks around the text and
    // the # are optional. Six digits get alpha FF, while with eight the first pair is the alpha,
    // so 804A90E2 is colour 4A90E2 at alpha 80.
    void parseHexColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("argb");
        QTest::newRow("empty") << "" << 0xFF673AB7u;
        QTest::newRow("unreadable") << "zz" << 0xFF673AB7u;
        QTest::newRow("opaque") << " #4A90E2 " << 0xFF4A90E2u;
        QTest::newRow("with alpha") << "804A90E2" << 0x804A90E2u;
    }

    void parseHexColor()
    {
        QFETCH(QString, text);
        QFETCH(uint, argb);
        // rgba() keeps the alpha; rgb() would report FF for each colour and the last row could not
        // match.
        QCOMPARE(DashboardTimetableSetup::parseHexColor(text).rgba(), argb);
    }

    // Walks down the order of precedence with one state: it clears initialName and then
    // initialSession, so each step uncovers the next source of the name.
    void theFormsOpenWith()
    {
        // Nothing anywhere: the defaults, and no space.
        ClassSessionForm bare = DashboardTimetableSetup::sessionSheetForm(InstitutionTimetableState(), {});
        QCOMPARE(QStringList({bare.name, bare.code, bare.duration, bare.colour, bare.languageKey, bare.levelCode}),
                 QStringList({"Kestrova", "011", "45", "#5FBF3F", "english", "grade 2"}));
        QVERIFY(bare.teachingSpaceSlug.isEmpty());
        QVERIFY(!bare.editing);
        ClassSessionSheet sheet(bare);
        QCOMPARE(sheet.title(), QStringLiteral("Create Session"));
        // Submitting the untouched defaults fails on the space, the one value without a default.
        QTest::mouseClick(sheet.submitButton(), Qt::LeftButton);
        QCOMPARE(sheet.errorText("teachingSpace"), QStringLiteral("Choose a teaching space"));

        // An option beats the session, the session the profile, the profile the default.
        InstitutionTimetableState state;
        TimetableProfile profile;
        profile.profileId = QStringLiteral("roster_time");
        profile.classSessionName = QStringLiteral("From profile");
        profile.classSessionCode = QStringLiteral("P1");
        profile.durationMinutes = 30;
        profile.teachingSpaceSlug = QStringLiteral("room-2");
        state.profiles = {profile};
        state.teachingSpaces = {sheetSpace("room-1", "Room 1"), sheetSpace("room-2", "Room 2")};
        ClassSessionSummary session;
        session.slug = QStringLiteral("s1");
        session.name = QStringLiteral("From session");
        // This slug is neither room-1 nor room-2, so it cannot be matched to a listed space.
        session.teachingSpaceSlug = QStringLiteral("gone");
        DashboardTimetableSetup::SessionSheetOptions options;
        options.initialSession = session;
        options.initialName = QStringLiteral("From option");
        ClassSessionForm editing = DashboardTimetableSetup::sessionSheetForm(state, options);
        QCOMPARE(editing.name, QStringLiteral("From option"));
        // The session carries no code, yet the form shows the default 011 and not P1 of the
        // profile: once a session is given, the profile does not fill this gap.
        QCOMPARE(editing.code, QStringLiteral("011"));
        QVERIFY(editing.editing);
        // The session's space no longer exists: nothing is chosen.
        QVERIFY(editing.teachingSpaceSlug.isEmpty());
        ClassSessionSheet editSheet(editing);
        QCOMPARE(editSheet.title(), QStringLiteral("Edit Session"));
        // An index of -1 is how QComboBox says that nothing is selected; 0 would silently move the
        // session to the first room.
        QCOMPARE(editSheet.choice("teachingSpace")->currentIndex(), -1);
        QCOMPARE(editSheet.submitButton()->text(), QStringLiteral("Save Session"));
        options.initialName.reset();
        QCOMPARE(DashboardTimetableSetup::sessionSheetForm(state, options).name, QStringLiteral("From session"));
        options.initialSession.reset();
        const ClassSessionForm fromProfile = DashboardTimetableSetup::sessionSheetForm(state, options);
        QCOMPARE(fromProfile.name, QStringLiteral("From profile"));
        // The profile holds minutes as a number, and the form holds the text the user can edit.
        QCOMPARE(fromProfile.duration, QStringLiteral("30"));
        // room-2 is in the list of spaces, so this slug is kept where "gone" was dropped.
        QCOMPARE(fromProfile.teachingSpaceSlug, QStringLiteral("room-2"));

        const TeachingSpaceForm space = DashboardTimetableSetup::teachingSpaceSheetForm(InstitutionTimetableState(), {});
        QCOMPARE(QStringList({space.name, space.capacity, space.colour}), QStringList({"Kestrova", "10", "#673AB7"}));
    }

    void aSwatchFillsTheField()
    {
        ClassSessionSheet sheet(validForm());
        TimetableSwatchRow *row = sheet.swatchRow();
        // The ring is set from the colour the form opens with, before any click.
        QCOMPARE(row->ringed()->property("swatchValue").toString(), QStringLiteral("#5FBF3F"));
        // Index 3 is the fourth swatch, whose value is the orange expected below.
        QTest::mouseClick(row->swatches().at(3), Qt::LeftButton);
        QCOMPARE(sheet.field("colour")->text(), QStringLiteral("#FF9800"));
        QCOMPARE(row->ringed(), row->swatches().at(3));
        // The ring follows the text of the field and not the last click: a colour without a swatch
        // leaves no ring at all.
        sheet.field("colour")->setText(QStringLiteral("#123456"));
        QVERIFY(!row->ringed());
    }

    void creatingASession()
    {
        InstitutionDashboardState *state = openDashboard();
        QVERIFY(state);
        m_fixture->backend().route("POST", "/v1/app/class-session/create",
                                   FakeReply::json(QJsonObject{{"slug", "s9"}, {"name", "Reading"}, {"code", "R1"},
                                                               {"teaching_space_slug", "room-1"}}));
        // The queued answer receives the form the sheet would open with and returns it as the user
        // would submit it. The return type is spelled out because returning form would otherwise
        // deduce the plain form and not the optional.
        m_dialogs->sessionAnswers = {[](ClassSessionForm form) -> std::optional<ClassSessionForm> {
            // The blanks are there on purpose: the body checked below must hold the trimmed name.
            form.name = QStringLiteral(" Reading ");
            form.code = QStringLiteral("R1");
            form.spaces = {sheetSpace("room-1", "Room 1")};
            form.chooseTeachingSpace(QStringLiteral("room-1"));
            form.chooseLevelCode(QStringLiteral("grade 3"));
            return form;
        }};
        QStringList calls;
        DashboardTimetableSetup::SessionSheetOptions options;
        options.onSaved = [&calls](const ClassSessionSummary &saved) { calls.append("saved " + saved.slug); };
        options.onCreated = [&calls](const ClassSessionSummary &saved) { calls.append("created " + saved.slug); };
        awaitTask(state->timetableSetup().openSessionSheet(options));
        // Both callbacks run for a new session, onSaved before onCreated.
        QCOMPARE(calls, (QStringList{"saved s9", "created s9"}));
        const QJsonObject body = QJsonDocument::fromJson(lastBody("POST", "/v1/app/class-session/create")).object();
        QCOMPARE(body.value("name").toString(), QStringLiteral("Reading"));
        QCOMPARE(body.value("code").toString(), QStringLiteral("R1"));
        // toInt() gives 0 for a JSON string, so this also shows that the text "45" was sent as a
        // number.
        QCOMPARE(body.value("duration").toInt(), 45);
        QCOMPARE(body.value("colour").toString(), QStringLiteral("#5FBF3F"));
        // Looks among the values under any key, so the level and the space are checked without
        // tying the case to their key names.
        QCOMPARE(body.toVariantMap().values().contains(QVariant(QStringLiteral("grade 3"))), true);
        QCOMPARE(body.toVariantMap().values().contains(QVariant(QStringLiteral("room-1"))), true);

        // The same call now gets a 500, to follow the path where the save fails.
        m_fixture->backend().overrideRoute("POST", "/v1/app/class-session/create", FakeReply::empty(500));
        m_dialogs->sessionAnswers = {[](ClassSessionForm form) -> std::optional<ClassSessionForm> {
            form.teachingSpaceSlug = QStringLiteral("room-1");
            return form;
        }};
        // The options with their callbacks are used again, so the entries of the first save must
        // go before the list can show that neither ran.
        calls.clear();
        awaitTask(state->timetableSetup().openSessionSheet(options));
        QVERIFY(calls.isEmpty());
        // Only the start is compared, since the rest is the text of the error.
        QVERIFY(m_fixture->navigator().snackBarMessage().startsWith(QStringLiteral("Failed to save session: ")));
    }

    // Uses the widget dialogs instead of the fake ones, to check the order of two events: the
    // overlay is dismissed, then the awaiting caller gets its form.
    void theRealSheetClosesBeforeItAnswers()
    {
        QWidget window;
        window.resize(800, 700);
        window.show();
        WidgetInstitutionDashboardDialogs dialogs(&window);
        // The task runs up to its first wait and is held here; awaiting it at once would block
        // before the button could be pressed.
        QCoro::Task<std::optional<ClassSessionForm>> asked = dialogs.editClassSession(validForm());
        QTRY_COMPARE(OverlaySheet::openOver(&window).size(), 1);
        auto *sheet = window.findChild<ClassSessionSheet *>();
        QVERIFY(sheet);
        QPointer<OverlaySheet> overlay(OverlaySheet::openOver(&window).first());
        bool closedFirst = false;
        // If the answer came first, this flag would still be false when awaitTask returns.
        QObject::connect(overlay, &OverlaySheet::dismissed, &window, [&closedFirst] { closedFirst = true; });
        QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
        // A QCoro task can be moved but not copied, hence the move.
        const std::optional<ClassSessionForm> answer = awaitTask(std::move(asked));
        QVERIFY(closedFirst);
        QVERIFY(answer);
        QCOMPARE(answer->name, QStringLiteral("Reading"));
    }

    void teachingSpaceSaves()
    {
        InstitutionDashboardState *state = openDashboard();
        QVERIFY(state);
        // The slug contains a blank, and both the route and the later lookup name the path with it
        // unescaped.
        m_fixture->backend().route("PATCH", "/v1/app/teaching-space/room 1",
                                   FakeReply::json(QJsonObject{{"slug", "room 1"}, {"name", "Hall"}, {"capacity", 12}}));
        m_dialogs->spaceAnswers = {[](TeachingSpaceForm form) -> std::optional<TeachingSpaceForm> {
            form.name = QStringLiteral("Hall");
            form.capacity = QStringLiteral("12");
            return form;
        }};
        DashboardTimetableSetup::TeachingSpaceSheetOptions options;
        // An initial space turns the save into a PATCH on its slug.
        options.initialSpace = sheetSpace("room 1", "Room 1");
        awaitTask(state->timetableSetup().openTeachingSpaceSheet(options));
        // spaceForms holds the form as it was opened, so the name is still Room 1 although the
        // answer changes it to Hall.
        QCOMPARE(m_dialogs->spaceForms.first().name, QStringLiteral("Room 1"));
        QVERIFY(m_dialogs->spaceForms.first().editing);
        const QJsonObject body = QJsonDocument::fromJson(lastBody("PATCH", "/v1/app/teaching-space/room 1")).object();
        QCOMPARE(body.value("name").toString(), QStringLiteral("Hall"));
        QCOMPARE(body.value("capacity").toInt(), 12);
        // The request names the signed-in user, a value the form does not ask for.
        QCOMPARE(body.value("therapist_slug").toString(), state->currentUserSlug());

        TeachingSpaceSheet sheet(DashboardTimetableSetup::teachingSpaceSheetForm(InstitutionTimetableState(), {}));
        QSignalSpy submitted(&sheet, &TeachingSpaceSheet::submitted);
        // Zero is a number but not a capacity, so the sheet shows the error and sends no signal.
        sheet.field("capacity")->setText(QStringLiteral("0"));
        QTest::mouseClick(sheet.submitButton(), Qt::LeftButton);
        QCOMPARE(sheet.errorText("capacity"), QStringLiteral("Enter a valid capacity"));
        QCOMPARE(submitted.size(), 0);
    }

    void theTeachingSpaceSheetSaysWhatItDoes_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("intro");
        QTest::newRow("create") << false << "Create Teaching Space" << "Creates a teaching space in the shared Kestrova roster.";
        QTest::newRow("edit") << true << "Edit Teaching Space" << "Updates this teaching space for all Centre devices.";
    }
    void theTeachingSpaceSheetSaysWhatItDoes()
    {
        QFETCH(bool, editing);
        QFETCH(QString, title);
        QFETCH(QString, intro);
        TeachingSpaceForm form;
        // Only this flag differs between the rows; title and intro must both follow from it.
        form.editing = editing;
        TeachingSpaceSheet sheet(form);
        QCOMPARE(sheet.title(), title);
        QStringList texts;
        for (QLabel *label : sheet.findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(intro));
        QVERIFY(texts.contains(QStringLiteral("Teaching space name")));
        // The sheet around the panel carries the title; the panel does not say it again.
        QCOMPARE(texts.count(title), 0);
    }
};

KESTROVA_WIDGET_TEST_MAIN(TimetableSessionSheetsTest)

#include "timetable_session_sheets_test.moc"
