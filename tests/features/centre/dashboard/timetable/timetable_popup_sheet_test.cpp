/*
 * Drives the timetable setup sheet, mostly through a real dashboard whose HTTP calls go to a fake
 * backend and whose dialogs are scripted. init() fixes the clock and builds a fresh fixture,
 * openWith() installs the routes and waits for the dashboard to settle, and clickSpaces() opens
 * the sheet the way a user would. The tests then click tiles and chips and check three outcomes:
 * what the sheet draws, what the controller state holds and which requests the backend recorded.
 * Routes must be in place before the dashboard opens, and overrides are applied after that so the
 * first load still succeeds. A few tests build a sheet or panel directly, where the dashboard
 * would add nothing to the check.
 */
#include "await_task.h"
#include "fake_institution_dashboard_dialogs.h"
#include "institution_dashboard_fixture.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "features/centre/dashboard/timetable/session_usage_sheet.h"
#include "features/centre/dashboard/timetable/timetable_popup_sheet.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "features/centre/dashboard/roster/roster_slot_sheets.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/ui_capabilities.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {
// This date has to agree with the "2025-03-10" keys in the profile and in the bookings. At 07:00
// the 08:00 slot of that Monday is still ahead.
const QDateTime kPopupMonday(QDate(2025, 3, 10), QTime(7, 0));
const QString kPopupProfiles = QStringLiteral("/v1/app/timetable/profiles");
// The last segment must equal the profileId in popupRoomProfile(), because saves of that profile
// are recognised by this exact path.
const QString kPopupRoomProfile = kPopupProfiles + QStringLiteral("/roster_space_room_1");

// Finishes at once without suspending, so code that awaits this hook carries on with no reload
// from it. That keeps the load counts compared in the tests free of extra loads.
QCoro::Task<> noPopupReloadAfterLearners()
{
    co_return;
}

// The colour is passed through unchecked, which lets a test send an invalid one and see how the
// tile copes.
QJsonObject popupSpaceJson(const QString &slug, const QString &name, int capacity, const QString &colour = "#112233")
{
    return QJsonObject{{"slug", slug}, {"name", name}, {"capacity", capacity}, {"colour", colour}};
}

// The duration of 30 differs on purpose from the profile's 45 minutes, so an expected value shows
// which of the two records it came from.
QJsonObject popupSessionJson(const QString &slug, const QString &name, const QString &space, const QString &code = "C1")
{
    return QJsonObject{{"slug", slug},           {"name", name},           {"code", code},
                       {"colour", "#E91E63"},    {"duration", 30},         {"language", "afrikaans"},
                       {"level_code", "grade 3"}, {"teaching_space_slug", space}};
}

// The roster profile of "room-1", its default session "reading" and one dated slot assignment.
QJsonObject popupRoomProfile()
{
    // The capacity of 3 differs from the 8 or 9 seats the space lists give, so a saved 8 proves
    // that the space's own record was used. Slot assignments are keyed "day|slot", here 2025-03-10
    // at 08:00.
    return QJsonObject{{"profileId", "roster_space_room_1"},
                       {"teachingSpaceSlug", "room-1"},
                       {"teachingSpaceName", "Room 1"},
                       {"teachingSpaceCapacity", 3},
                       {"classSessionSlug", "reading"},
                       {"startTime", "08:00"},
                       {"durationMinutes", 45},
                       {"slotSessionAssignments", QJsonObject{{"2025-03-10|08:00", "reading"}}}};
}

// Keeps the order of the tiles, so comparing the result checks the sequence on the sheet as well
// as its members.
QStringList popupSlugsOf(const QList<BubbleTile *> &tiles)
{
    QStringList slugs;
    for (BubbleTile *tile : tiles)
        slugs.append(tile->property("slug").toString());
    return slugs;
}

// Returns the first tile with the slug, or nullptr when there is none. Callers that poll while the
// sheet is changing must test for null before using it.
BubbleTile *popupTileOf(const QList<BubbleTile *> &tiles, const QString &slug)
{
    for (BubbleTile *tile : tiles) {
        if (tile->property("slug").toString() == slug)
            return tile;
    }
    return nullptr;
}

// Matches the whole label, so "Default" does not find a "Set Default" chip. The nullptr for a
// missing chip is itself used as a check.
MiniActionChip *popupChipOf(BubbleTile *tile, const QString &label)
{
    for (MiniActionChip *chip : tile->chips()) {
        if (chip->text() == label)
            return chip;
    }
    return nullptr;
}

// Searches the whole subtree below root by object name. An empty list means that no such label
// exists, which is how the tests check that a line is absent.
QStringList popupLabelTexts(const QWidget *root, const QString &name)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>(name))
        texts.append(label->text());
    return texts;
}
} // namespace

// The timetable setup sheet over a real dashboard and timetable controller against the fake
// backend: its tiles and controls, the roster's default session, where a session is used, and the
// create buttons of the slot session and link sheets.
class TimetablePopupSheetTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    // Shared with the fixture's options, so a test can queue answers and read the recorded forms
    // while the dashboard uses the same object.
    std::shared_ptr<FakeInstitutionDashboardDialogs> m_dialogs;

    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // Collects the recorded requests whose method and path both match exactly, in the order the
    // backend lists them. The result is a snapshot, so a test that waits for a request must call
    // this again on each try.
    QList<FakeRequest> requestsTo(const QByteArray &method, const QString &path)
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : fixture().backend().requests()) {
            if (request.method == method && request.path == path)
                found.append(request);
        }
        return found;
    }

    // Opens the dashboard for centre "c1" with the given lists and returns its state, or nullptr
    // if it has not settled within 15 seconds. Callers check the result before going on. Without a
    // profiles argument, the centre has the one profile of "room-1".
    InstitutionDashboardState *openWith(const QJsonArray &spaces, const QJsonArray &sessions,
                                        const QJsonArray &profiles = {popupRoomProfile()})
    {
        FakeBackend &backend = fixture().backend();
        backend.route("GET", kPopupProfiles, FakeReply::json(QJsonObject{{"items", profiles}}));
        backend.route("GET", "/v1/app/teaching-space/list", FakeReply::json(spaces));
        backend.route("GET", "/v1/app/class-session/list", FakeReply::json(QJsonObject{{"items", sessions}}));
        // Echoes the body back, so a saved profile is answered with exactly what the client sent.
        backend.route("PUT", kPopupRoomProfile, [](const FakeRequest &request) { return FakeReply::json(request.json()); });
        InstitutionDashboardState *state = fixture().open(QVariantMap{{"franchiseId", "c1"}})->state();
        const int spaceCount = spaces.size();
        // With no profiles there is no start time to wait for, and a wait for 08:00 could run into
        // the timeout.
        const bool timed = !profiles.isEmpty();
        const bool ready = QTest::qWaitFor([state, spaceCount, timed] {
            const InstitutionTimetableState timetable = state->timetableState();
            // Each part covers a load that can finish on its own: the first data, the roster, the
            // controller and the profile's start time. An empty space list is accepted only when
            // the test asked for none, since otherwise it means the spaces have not arrived.
            return state->initialDataLoaded() && !state->roster().rosterLoading() && state->timetableController()
                && !timetable.loading && (spaceCount == 0 || !timetable.teachingSpaces.isEmpty())
                && (!timed || state->rosterStartTime() == QLatin1String("08:00"));
        }, 15000);
        return ready ? state : nullptr;
    }

    // Clicks the roster header's "Spaces" chip and returns the sheet it opened.
    InstitutionTimetablePopupSheet *clickSpaces(InstitutionDashboardState *state)
    {
        auto *chip = fixture().dashboard()->findChild<QPushButton *>(QStringLiteral("rosterSpacesChip"));
        if (!chip)
            return nullptr;
        QTest::mouseClick(chip, Qt::LeftButton);
        // The sheet need not exist as soon as the click returns, so the event loop runs until the
        // state reports one. A timeout gives nullptr, just as a missing chip does.
        if (!QTest::qWaitFor([state] { return state->timetableSetup().popupSheet() != nullptr; }, 5000))
            return nullptr;
        return qobject_cast<InstitutionTimetablePopupSheet *>(state->timetableSetup().popupSheet());
    }

    QJsonObject lastSavedRoomProfile()
    {
        const QList<FakeRequest> saves = requestsTo("PUT", kPopupRoomProfile);
        // With no save recorded this is an empty object, so lookups in it give empty values and a
        // comparison fails cleanly instead of last() being called on an empty list.
        return saves.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(saves.last().body).object();
    }

    // Inserts a booking straight into the schedule table over the fixture's second connection,
    // past the dashboard. The week day is written as 'Mon' whatever day is passed, so a test must
    // tell rows apart by the day column. An invalid QVariant as session stores NULL.
    bool book(const QString &day, const QString &slot, const QString &learner, const QString &space,
              const QVariant &session)
    {
        return fixture().side().exec(
            QStringLiteral("INSERT INTO schedule (franchise_id, day, week_day, slot, student_slug, teaching_space_slug, "
                           "class_session_slug) VALUES ('c1', ?, 'Mon', ?, ?, ?, ?)"),
            {day, slot, learner, space, session});
    }

private Q_SLOTS:
    // Runs before each test, or before each data row. Preferences and clock are set first because
    // the fixture may read them while it is being built.
    void init()
    {
        Preferences::instance().clear();
        Clock::setNow(kPopupMonday);
        m_dialogs = std::make_shared<FakeInstitutionDashboardDialogs>();
        InstitutionDashboardOptions options = InstitutionDashboardFixture::shortOptions();
        options.rosterReloadAfterStudents = noPopupReloadAfterLearners;
        // An hour is far longer than a test takes, so work repeated on this period does not come
        // round in the middle of one.
        options.clockPeriod = std::chrono::hours(1);
        options.dialogs = m_dialogs;
        m_fixture = std::make_unique<InstitutionDashboardFixture>(options);
    }

    // Qt Test calls this even after a failed check has left the test early, so the low-power
    // override and the pinned clock cannot leak into the next test. The fixture goes before the
    // clock is reset, so the dashboard is torn down while time is still pinned.
    void cleanup()
    {
        UiCapabilities::setLowPowerForTesting(std::nullopt);
        ErrorZone::resetHandler();
        m_fixture.reset();
        m_dialogs.reset();
        Clock::reset();
    }

    void theSpacesChipOpensTheSheetAndItFollowsTheState()
    {
        // Low power does not take the sheet's blur away.
        UiCapabilities::setLowPowerForTesting(true);
        // After trimming, " room-1 " is a duplicate of "room-1" and "  " is empty. The third space
        // has a colour that cannot be parsed. So four records should give two tiles.
        const QJsonArray spaces{popupSpaceJson("room-1", "Room 1", 8), popupSpaceJson(" room-1 ", "Room One", 9),
                                popupSpaceJson("room-2", "Room 2", 12, "not a colour"), popupSpaceJson("  ", "Blank", 4)};
        const QJsonArray sessions{popupSessionJson("reading", "Reading", "room-1"), popupSessionJson("maths", "Maths", "room-2"),
                                  popupSessionJson("  ", "Nameless", "room-1")};
        InstitutionDashboardState *state = openWith(spaces, sessions);
        // QVERIFY leaves the test function when it fails, so the lines below may use the pointer
        // freely.
        QVERIFY(state);
        InstitutionTimetablePopupSheet *sheet = clickSpaces(state);
        QVERIFY(sheet);
        QCOMPARE(sheet->franchiseId(), QStringLiteral("c1"));
        QVERIFY(sheet->panel()->options().radius == InstitutionTimetablePopupSheet::kPanelRadius);
        QVERIFY(!sheet->panel()->options().followLowPower);
        // The sheet sits two levels below the OverlaySheet that shows it. A layer added between
        // them would turn this cast into nullptr.
        auto *overlay = qobject_cast<OverlaySheet *>(sheet->parentWidget()->parentWidget());
        QVERIFY(overlay);
        QCOMPARE(overlay->heightFraction(), 0.82);
        QCOMPARE(popupLabelTexts(sheet, "timetablePopupTitle"), QStringList{"Teaching Spaces & Sessions"});
        // Both numbers come from the roster profile: startTime "08:00" and durationMinutes 45, not
        // the session's 30.
        QCOMPARE(popupLabelTexts(sheet, "timetablePopupRosterTime"), QStringList{"Active roster time: 08:00 • 45 mins"});

        // One tile per space slug, the later record's values in the first place; the blank slug drops.
        QTRY_COMPARE(popupSlugsOf(sheet->spaceTiles()), (QStringList{"room-1", "room-2"}));
        BubbleTile *first = sheet->spaceTiles().at(0);
        QCOMPARE(first->titleLabel()->text(), QStringLiteral("Room One"));
        // Nine seats is the value of the later " room-1 " record. The first record said 8 and the
        // profile said 3.
        QCOMPARE(first->subtitleLabel()->text(), QStringLiteral("9 seats"));
        QVERIFY(first->isSelected());
        QCOMPARE(first->bubble()->badge(), QStringLiteral("Active"));
        // #673AB7 is the colour a tile falls back to when the space's own colour cannot be parsed.
        QCOMPARE(sheet->spaceTiles().at(1)->bubble()->colour(), QColor(0x67, 0x3A, 0xB7));
        // The badge shows the seats on a space that is not active, while the active one reads
        // "Active" instead.
        QCOMPARE(sheet->spaceTiles().at(1)->bubble()->badge(), QStringLiteral("12 seats"));
        // Sessions are filtered by the active space: "maths" belongs to room-2, and the session
        // with the blank slug is dropped although it names room-1.
        QCOMPARE(popupSlugsOf(sheet->sessionTiles()), QStringList{"reading"});

        // A tap on the second space selects it: no profile saved, no roster day reloaded.
        const int loads = state->roster().rosterLoadGeneration();
        // Opening the dashboard may already have loaded and saved, so the counts are taken just
        // before the click and compared for change rather than with zero.
        const int puts = requestsTo("PUT", kPopupRoomProfile).size();
        // mouseClick aims at the widget's centre by default. A point near the corner hits the tile
        // itself and not a child lying in the middle.
        QTest::mouseClick(sheet->spaceTiles().at(1), Qt::LeftButton, {}, QPoint(4, 4));
        QTRY_COMPARE(state->timetableState().activeTeachingSpaceSlug.value_or(QString()), QStringLiteral("room-2"));
        QTRY_COMPARE(popupSlugsOf(sheet->sessionTiles()), QStringList{"maths"});
        QVERIFY(sheet->spaceTiles().at(1)->isSelected());
        // Checked after the waits above, when the selection has already reached both the state and
        // the tiles, so a reload started by the tap itself would be counted by now.
        QCOMPARE(state->roster().rosterLoadGeneration(), loads);
        QCOMPARE(requestsTo("PUT", kPopupRoomProfile).size(), puts);

        // Without an active space every session shows; the blank slug never does.
        state->timetableController()->selectTeachingSpace(QString());
        QTRY_COMPARE(popupSlugsOf(sheet->sessionTiles()), (QStringList{"reading", "maths"}));

        // The close button returns to the roster.
        QTest::mouseClick(sheet->control("timetablePopupClose"), Qt::LeftButton);
        QTRY_VERIFY(!state->timetableSetup().popupSheet());
    }

    void loadingAndEmptyStates()
    {
        // Three empty lists: openWith() then waits for neither a space nor a start time.
        InstitutionDashboardState *state = openWith({}, {}, {});
        QVERIFY(state);
        InstitutionTimetablePopupSheet *sheet = clickSpaces(state);
        QVERIFY(sheet);
        QVERIFY(popupLabelTexts(sheet, "timetablePopupLoading").isEmpty());
        QCOMPARE(popupLabelTexts(sheet, "timetablePopupNoSpaces"), QStringList{"No teaching spaces yet"});
        QCOMPARE(popupLabelTexts(sheet, "timetablePopupNoSessions"), QStringList{"No sessions yet"});
        // There is no profile, hence no roster time, and the line is left out rather than shown
        // with blanks.
        QVERIFY(popupLabelTexts(sheet, "timetablePopupRosterTime").isEmpty());

        // A controller still on its first load shows the loading line, and "Refresh" asks nothing.
        fixture().backend().overrideRoute("GET", kPopupProfiles, FakeReply::hang());
        // Repository, controller and sheet are declared in this order because each uses the one
        // before it. They are destroyed in reverse, so none outlives what it points to.
        TimetableRepository repository;
        InstitutionTimetableController loading(repository, QStringLiteral("c1"));
        // The task runs at once up to its first wait, so the loading flag is already set on the
        // next line. The hanging profiles route then keeps the controller in that state for the
        // rest of the test.
        ErrorZone::launch(loading.loadInitial(), &loading);
        QVERIFY(loading.state().loading);
        InstitutionTimetablePopupSheet early(QStringLiteral("c1"), &loading,
                                             {.refresh = [this]() -> QCoro::Task<> {
                                                 // Counts calls in a member instead of asserting
                                                 // here, so the check after the click can show that
                                                 // the callback was not run.
                                                 m_refreshes++;
                                                 co_return;
                                             }});
        QCOMPARE(popupLabelTexts(&early, "timetablePopupLoading"), QStringList{"Loading timetable spaces and sessions..."});
        QTest::mouseClick(early.control("timetablePopupRefresh"), Qt::LeftButton);
        // The click is delivered before mouseClick returns, and the callback would count before
        // any suspension, so zero can be checked without waiting.
        QCOMPARE(m_refreshes, 0);
    }

    void eachControlRunsItsAction()
    {
        const QJsonArray spaces{popupSpaceJson("room-1", "Room 1", 8)};
        const QJsonArray sessions{popupSessionJson("reading", "Reading", "room-1"), popupSessionJson("maths", "Maths", "room-1")};
        InstitutionDashboardState *state = openWith(spaces, sessions);
        QVERIFY(state);
        QStringList ran;
        // Makes an action that appends its name to the shared list. The name is captured by value
        // because the parameter is gone when the action runs, while the list is captured by
        // reference and outlives the sheet declared after it.
        const auto record = [&ran](const QString &name) {
            return [&ran, name]() -> QCoro::Task<> {
                ran.append(name);
                co_return;
            };
        };
        TimetablePopupActions actions;
        actions.addTeachingSpace = record("addSpace");
        actions.addSession = record("addSession");
        actions.refresh = record("refresh");
        // Appends the slug too, which proves that the chip passes on the space of its own tile.
        actions.editTeachingSpace = [&ran](TeachingSpaceSummary space) -> QCoro::Task<> {
            ran.append("editSpace " + space.slug);
            co_return;
        };
        actions.deleteTeachingSpace = [&ran](TeachingSpaceSummary space) -> QCoro::Task<> {
            ran.append("deleteSpace " + space.slug);
            co_return;
        };
        // These four actions share one signature, so a pointer to member lets a single loop fill
        // them. The name beside each pointer becomes the prefix in the recorded list, as in "usage
        // maths".
        for (auto [member, name] : {std::pair{&TimetablePopupActions::editSession, "editSession"},
                                    std::pair{&TimetablePopupActions::deleteSession, "deleteSession"},
                                    std::pair{&TimetablePopupActions::openSessionUsage, "usage"},
                                    std::pair{&TimetablePopupActions::setDefaultSession, "default"}}) {
            const QString label = QString::fromLatin1(name);
            actions.*member = [&ran, label](ClassSessionSummary session) -> QCoro::Task<> {
                ran.append(label + " " + session.slug);
                co_return;
            };
        }
        // Uses the dashboard's loaded controller but replaces the dashboard's actions, so clicks
        // are recorded and nothing is edited, deleted or saved.
        InstitutionTimetablePopupSheet sheet(QStringLiteral("c1"), state->timetableController(), actions);
        sheet.resize(900, 900);
        QTest::mouseClick(sheet.control("timetablePopupAddSpace"), Qt::LeftButton);
        QTest::mouseClick(sheet.control("timetablePopupAddSession"), Qt::LeftButton);
        QTest::mouseClick(sheet.control("timetablePopupRefresh"), Qt::LeftButton);
        BubbleTile *space = sheet.spaceTiles().first();
        QTest::mouseClick(popupChipOf(space, "Edit"), Qt::LeftButton);
        QTest::mouseClick(popupChipOf(space, "Delete"), Qt::LeftButton);
        // The list is kept for the rest of the test. That works because the recording actions
        // leave the controller's state as it is, so the clicks give the sheet no new data to draw.
        const QList<BubbleTile *> sessionTiles = sheet.sessionTiles();
        QCOMPARE(popupSlugsOf(sessionTiles), (QStringList{"reading", "maths"}));
        // The active profile's session is the default and drawn selected; the other offers it.
        QVERIFY(sessionTiles.at(0)->isSelected());
        // "reading" is the classSessionSlug of the active profile, which makes it the default
        // here.
        QCOMPARE(popupChipOf(sessionTiles.at(0), "Default")->look(), MiniActionChip::Look::selected);
        QVERIFY(!popupChipOf(sessionTiles.at(0), "Set Default"));
        QCOMPARE(popupChipOf(sessionTiles.at(1), "Set Default")->look(), MiniActionChip::Look::normal);
        QCOMPARE(popupChipOf(sessionTiles.at(1), "Delete")->look(), MiniActionChip::Look::destructive);
        QTest::mouseClick(popupChipOf(sessionTiles.at(1), "Set Default"), Qt::LeftButton);
        QTest::mouseClick(popupChipOf(sessionTiles.at(1), "Edit"), Qt::LeftButton);
        QTest::mouseClick(popupChipOf(sessionTiles.at(1), "Delete"), Qt::LeftButton);
        // A click on the tile outside its chips opens the usage of that session, so the point is
        // again near the corner.
        QTest::mouseClick(sessionTiles.at(1), Qt::LeftButton, {}, QPoint(2, 2));
        // The list must match the clicks one for one and in order. A chip click that also reached
        // its tile would add an extra "usage" entry and fail here.
        QTRY_COMPARE(ran, (QStringList{"addSpace", "addSession", "refresh", "editSpace room-1", "deleteSpace room-1",
                                       "default maths", "editSession maths", "deleteSession maths", "usage maths"}));

        // The three looks are drawn apart: violet, dark red and the faint normal fill.
        sheet.show();
        // Samples 4 pixels in from the right edge at half height, to meet the fill and not the
        // text. For a height of 28 the y value is 2 + 14 - 2 = 14.
        const auto centreColour = [](MiniActionChip *chip) {
            return chip->grab().toImage().pixelColor(chip->width() - 4, 2 + chip->height() / 2 - 2);
        };
        const QColor selected = centreColour(popupChipOf(sessionTiles.at(0), "Default"));
        const QColor destructive = centreColour(popupChipOf(sessionTiles.at(1), "Delete"));
        // Compares channels by a margin instead of an exact colour, which leaves room for blending
        // with the background. For the violet #673AB7 the gap is 183 - 58 = 125, well above 60.
        QVERIFY2(selected.blue() > selected.green() + 60, qPrintable(selected.name()));
        QVERIFY2(destructive.red() > destructive.blue() + 40, qPrintable(destructive.name()));
    }

    void theDashboardsSheetOpensItsSheets()
    {
        const QJsonArray spaces{popupSpaceJson("room-1", "Room 1", 8)};
        const QJsonArray sessions{popupSessionJson("reading", "Reading", "room-1")};
        InstitutionDashboardState *state = openWith(spaces, sessions);
        QVERIFY(state);
        InstitutionTimetablePopupSheet *sheet = clickSpaces(state);
        QVERIFY(sheet);
        QTest::mouseClick(sheet->control("timetablePopupAddSession"), Qt::LeftButton);
        // The scripted dialogs record one form per dialog opened, so the list grows from 1 for
        // adding to 2 for editing. The editing flag tells the two apart.
        QTRY_COMPARE(m_dialogs->sessionForms.size(), 1);
        QVERIFY(!m_dialogs->sessionForms.last().editing);
        QTest::mouseClick(popupChipOf(sheet->sessionTiles().first(), "Edit"), Qt::LeftButton);
        QTRY_COMPARE(m_dialogs->sessionForms.size(), 2);
        QVERIFY(m_dialogs->sessionForms.last().editing);
        // The edit form arrives filled in from the session whose chip was clicked, whereas the add
        // form above is only checked for not being an edit.
        QCOMPARE(m_dialogs->sessionForms.last().name, QStringLiteral("Reading"));
        QTest::mouseClick(sheet->control("timetablePopupAddSpace"), Qt::LeftButton);
        QTRY_COMPARE(m_dialogs->spaceForms.size(), 1);
        // Space forms are recorded in a list of their own, so the count starts again at 1 for
        // adding and reaches 2 here.
        QTest::mouseClick(popupChipOf(sheet->spaceTiles().first(), "Edit"), Qt::LeftButton);
        QTRY_COMPARE(m_dialogs->spaceForms.size(), 2);
        QVERIFY(m_dialogs->spaceForms.last().editing);
    }

    void setDefaultSavesTheSessionIntoTheRosterProfile_data()
    {
        // Both rows run the same checks. In the "queued" row the server answers the save with 503,
        // and the user must still see the same message and the same new default.
        QTest::addColumn<bool>("online");
        QTest::newRow("answered") << true;
        QTest::newRow("queued") << false;
    }
    void setDefaultSavesTheSessionIntoTheRosterProfile()
    {
        QFETCH(bool, online);
        const QJsonArray spaces{popupSpaceJson("room-1", "Room 1", 8, "#123456")};
        const QJsonArray sessions{popupSessionJson("reading", "Reading", "room-1"),
                                  popupSessionJson("maths", "Maths", "room-1", "M2")};
        InstitutionDashboardState *state = openWith(spaces, sessions);
        QVERIFY(state);
        // The failing route replaces the echo route only after openWith() has finished, so the
        // dashboard starts the same way in both rows.
        if (!online)
            fixture().backend().overrideRoute("PUT", kPopupRoomProfile, FakeReply::empty(503));
        InstitutionTimetablePopupSheet *sheet = clickSpaces(state);
        QVERIFY(sheet);
        const int loads = state->roster().rosterLoadGeneration();
        const int puts = requestsTo("PUT", kPopupRoomProfile).size();
        // Index 1 is "maths", the session that is not yet the default. "reading" at index 0 has no
        // "Set Default" chip to click.
        QTest::mouseClick(popupChipOf(sheet->sessionTiles().at(1), "Set Default"), Qt::LeftButton);
        QTRY_COMPARE(fixture().navigator().snackBarMessage(), QStringLiteral("Default session set to Maths"));
        // One click sends exactly one save. In the queued row this also shows that the save was
        // tried before the message appeared.
        QCOMPARE(requestsTo("PUT", kPopupRoomProfile).size(), puts + 1);
        const QJsonObject saved = lastSavedRoomProfile();
        QCOMPARE(saved.value("classSessionSlug").toString(), QStringLiteral("maths"));
        QCOMPARE(saved.value("classSessionName").toString(), QStringLiteral("Maths"));
        QCOMPARE(saved.value("classSessionCode").toString(), QStringLiteral("M2"));
        QCOMPARE(saved.value("classSessionColour").toString(), QStringLiteral("#E91E63"));
        QCOMPARE(saved.value("languageKey").toString(), QStringLiteral("afrikaans"));
        QCOMPARE(saved.value("levelCode").toString(), QStringLiteral("grade 3"));
        QCOMPARE(saved.value("teachingSpaceSlug").toString(), QStringLiteral("room-1"));
        // The 8 comes from the listed space and replaces the 3 in the loaded profile, so saving
        // also refreshes the copied space details.
        QCOMPARE(saved.value("teachingSpaceCapacity").toInt(), 8);
        QCOMPARE(saved.value("teachingSpaceColour").toString(), QStringLiteral("#123456"));
        // Start time and duration stay those of the profile. The session's own 30 minutes must not
        // overwrite the roster's 45.
        QCOMPARE(saved.value("startTime").toString(), QStringLiteral("08:00"));
        QCOMPARE(saved.value("durationMinutes").toInt(), 45);
        // Changing the default leaves single slots alone: the dated 08:00 slot keeps "reading"
        // although the default is now "maths".
        QCOMPARE(saved.value("slotSessionAssignments").toObject().value("2025-03-10|08:00").toString(),
                 QStringLiteral("reading"));
        QCOMPARE(state->roster().rosterLoadGeneration(), loads);
        QCOMPARE(state->timetableState().activeProfile()->profileId, QStringLiteral("roster_space_room_1"));
        // The state takes the new default in both rows, so it does not depend on the server having
        // accepted the save.
        QCOMPARE(state->timetableState().activeProfile()->classSessionSlug, QStringLiteral("maths"));
        // The sheet follows: the new default is drawn selected.
        QTRY_VERIFY(popupTileOf(sheet->sessionTiles(), "maths") && popupTileOf(sheet->sessionTiles(), "maths")->isSelected());
        // The tile is looked up by slug again rather than kept from before the click, so a sheet
        // that rebuilds its tiles cannot leave a stale pointer here.
        QVERIFY(popupChipOf(popupTileOf(sheet->sessionTiles(), "maths"), "Default"));
        QVERIFY(!popupTileOf(sheet->sessionTiles(), "reading")->isSelected());
    }

    void usageRules()
    {
        TeachingSpaceSummary room;
        room.slug = QStringLiteral("room-1");
        room.name = QStringLiteral("Room 1");
        ClassSessionSummary session;
        // The spaces around the slug check that the collector trims it before comparing it with
        // the assignments.
        session.slug = QStringLiteral(" reading ");
        session.teachingSpaceSlug = QStringLiteral("room-1");
        TimetableProfile profile;
        // Five cases: a bare time recurs, a dated key has a day and a slot, and "2025-03-04|x|y"
        // is cut at the first bar into day 2025-03-04 and slot "x|y". The "maths" entry belongs to
        // another session, and the blank key is dropped.
        profile.slotSessionAssignments = {{"08:00", "reading"},
                                          {"2025-03-03|08:45", " reading"},
                                          {"2025-03-04|x|y", "reading"},
                                          {"09:30", "maths"},
                                          {" ", "reading"}};
        // The profile names no space of its own, so its entries are placed in the session's space,
        // found as "Room 1" in this list.
        SessionUsageCollector usage({room});
        usage.addProfileAssignments({profile}, session);
        // Same day, slot and trimmed space as the profile's second entry, so the two merge into
        // one entry with 4 students instead of 0.
        usage.addUsage("2025-03-03", "08:45", " room-1 ", 4);
        // A blank space slug is kept and shown as "Unlinked Space", whereas the blank slot on the
        // next line discards the usage.
        usage.addUsage("2025-03-05", "10:00", "", 1);
        usage.addUsage("2025-03-05", "  ", "room-1", 2);
        QStringList shown;
        for (const SessionUsageEntry &entry : usage.entries())
            shown.append(QStringLiteral("%1|%2|%3|%4").arg(entry.spaceName, entry.day, entry.slot).arg(entry.studentCount));
        // Dated entries come first, by day, and the recurring one last. A count of 0 marks places
        // known only from the profile.
        QCOMPARE(shown, (QStringList{"Room 1|2025-03-03|08:45|4", "Room 1|2025-03-04|x|y|0",
                                     "Unlinked Space|2025-03-05|10:00|1", "Room 1|Recurring|08:00|0"}));

        QCOMPARE(SessionUsageSheet::summaryLine(1), QStringLiteral("This session is currently used in 1 roster placements."));
        QCOMPARE(SessionUsageSheet::summaryLine(0), QStringLiteral("This session is not assigned anywhere yet."));
        QCOMPARE(SessionUsageSheet::studentsText(1), QStringLiteral("1 student"));
        QCOMPARE(SessionUsageSheet::studentsText(0), QStringLiteral("0 students"));
    }

    void usageReadsTheDeviceAndShowsTheSheet()
    {
        const QJsonArray spaces{popupSpaceJson("room-1", "Room 1", 8)};
        const QJsonArray sessions{popupSessionJson("reading", "Reading", "room-1"), popupSessionJson("idle", "Idle", "room-1")};
        InstitutionDashboardState *state = openWith(spaces, sessions);
        // The bookings are inserted after the dashboard has settled, and the usage lookup reads
        // them when the tile is clicked.
        QVERIFY(state);
        // The profile's 08:00 place also has a learner on the device: one entry with its count.
        QVERIFY(book("2025-03-10", "08:00", "kid-a", "room-1", "reading"));
        QVERIFY(book("2025-03-11", "09:00", "kid-b", "room-1", "reading"));
        QVERIFY(book("2025-03-11", "09:00", "kid-c", "room-1", "reading"));
        // Same slot, but another session, so kid-d must not raise the count of "reading". The next
        // row has neither space nor session and must not count either.
        QVERIFY(book("2025-03-11", "09:00", "kid-d", "room-1", "maths"));
        QVERIFY(book("2025-03-12", "10:00", "kid-e", QString(), QVariant()));
        InstitutionTimetablePopupSheet *sheet = clickSpaces(state);
        QVERIFY(sheet);
        QTest::mouseClick(sheet->sessionTiles().first(), Qt::LeftButton, {}, QPoint(2, 2));
        SessionUsageSheet *usage = nullptr;
        // The usage sheet opens over the window, so it is searched from there. The assignment
        // inside the polled condition keeps the pointer for the checks below.
        QTRY_VERIFY((usage = fixture().dashboard()->window()->findChild<SessionUsageSheet *>()));
        // Placements are counted, not learners: 2025-03-10 at 08:00 and 2025-03-11 at 09:00 make
        // 2, although three learners are booked.
        QCOMPARE(popupLabelTexts(usage, "sessionUsageSummary"),
                 QStringList{"This session is currently used in 2 roster placements."});
        // These 30 minutes are the session's own length, in contrast to the 45 of the roster time.
        QCOMPARE(popupLabelTexts(usage, "sessionUsageDetails"), QStringList{"C1 • afrikaans • grade 3 • 30 mins"});
        QCOMPARE(popupLabelTexts(usage, "sessionUsagePlace"), (QStringList{"2025-03-10 • 08:00", "2025-03-11 • 09:00"}));
        QCOMPARE(popupLabelTexts(usage, "sessionUsageStudents"), (QStringList{"1 student", "2 students"}));
        QCOMPARE(popupLabelTexts(usage, "sessionUsageSpace"), (QStringList{"Room 1", "Room 1"}));
        // Closing it leaves the setup sheet.
        qobject_cast<OverlaySheet *>(usage->parentWidget()->parentWidget())->dismiss();
        // The sheet may go away some time after dismiss() returns, hence the wait.
        QTRY_VERIFY(!fixture().dashboard()->window()->findChild<SessionUsageSheet *>());
        QVERIFY(state->timetableSetup().popupSheet());

        // Index 1 is "idle", which no profile assigns and no row books, so the lookup has to
        // succeed with an empty list.
        const QList<SessionUsageEntry> none = awaitTask(state->timetableSetup().collectSessionUsage(
            state->timetableState().classSessions.at(1)));
        QVERIFY(none.isEmpty());
    }

    void aFailingLookupKeepsTheProfileEntries()
    {
        const QJsonArray spaces{popupSpaceJson("room-1", "Room 1", 8)};
        const QJsonArray sessions{popupSessionJson("reading", "Reading", "room-1")};
        InstitutionDashboardState *state = openWith(spaces, sessions);
        QVERIFY(state);
        // Makes the lookup fail without closing the database. SQLite allows a table to be dropped
        // while a view still reads from it, so "schedule" still exists as a name but querying it
        // gives an error. The real table is renamed first, to free that name and keep its rows.
        QVERIFY(fixture().side().exec("CREATE TABLE gone (x TEXT)"));
        QVERIFY(fixture().side().exec("ALTER TABLE schedule RENAME TO schedule_kept"));
        QVERIFY(fixture().side().exec("CREATE VIEW schedule AS SELECT * FROM gone"));
        QVERIFY(fixture().side().exec("DROP TABLE gone"));
        // Created just before the lookup, so that the warning it logs is captured.
        LogCapture log;
        const QList<SessionUsageEntry> entries =
            awaitTask(state->timetableSetup().collectSessionUsage(state->timetableState().classSessions.first()));
        QVERIFY(log.contains(QStringLiteral("⚠️ session usage lookup failed: ")));
        // The entry comes from the profile's dated assignment alone. With no answer from the
        // device its student count stays 0.
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().day, QStringLiteral("2025-03-10"));
        QCOMPARE(entries.first().studentCount, qint64(0));
        // Puts the real table back for whatever still uses the database. The view must go first,
        // since the table cannot take its old name while the view holds it.
        QVERIFY(fixture().side().exec("DROP VIEW schedule"));
        QVERIFY(fixture().side().exec("ALTER TABLE schedule_kept RENAME TO schedule"));
    }

    void createSessionForThisSlot()
    {
        const QJsonArray spaces{popupSpaceJson("room-1", "Room 1", 8, "#4A90E2")};
        InstitutionDashboardState *state = openWith(spaces, {});
        QVERIFY(state);
        fixture().backend().route("POST", "/v1/app/class-session/create",
                                  FakeReply::json(QJsonObject{{"slug", "session-0845"}}));
        int slot = -1;
        // Finds the slot by its time and not by a fixed index. With a start of 08:00 and 45
        // minutes per slot, the second one begins at 08:45. The index stays -1 if there is none,
        // which the check below catches.
        for (int index = 0; index < state->daySlots().size(); ++index) {
            if (state->daySlots().at(index).time() == QTime(8, 45))
                slot = index;
        }
        QVERIFY(slot >= 0);
        // This answer names no session and sets the flag that leads on to the session form. Both
        // answers must be queued before the sheet is opened, because the dialogs consume them
        // during the call.
        m_dialogs->slotSessionAnswers.append(RosterSlotSessionChoice{QString(), true});
        // Returns the form unchanged, so what gets created is exactly what the roster filled in.
        m_dialogs->sessionAnswers.append([](ClassSessionForm form) { return std::optional<ClassSessionForm>(form); });
        awaitTask(state->roster().openSlotSessionSheet(slot));
        QCOMPARE(m_dialogs->sessionForms.size(), 1);
        const ClassSessionForm form = m_dialogs->sessionForms.first();
        // The suggestions are derived from the slot and its space: 08:45 gives the name "Session
        // 08:45" and, without the colon, the code "0845". The duration is the roster's 45, and the
        // colour is the one of room-1.
        QCOMPARE(form.name, QStringLiteral("Session 08:45"));
        QCOMPARE(form.code, QStringLiteral("0845"));
        QCOMPARE(form.duration, QStringLiteral("45"));
        QCOMPARE(form.colour, QStringLiteral("#4A90E2"));
        QCOMPARE(form.teachingSpaceSlug, QStringLiteral("room-1"));
        // The new session is linked to the slot it was made for, under the key of the pinned day
        // and the slot time. Its slug is the one from the server's reply.
        QCOMPARE(lastSavedRoomProfile().value("slotSessionAssignments").toObject().value("2025-03-10|08:45").toString(),
                 QStringLiteral("session-0845"));

        // The real sheet offers the button.
        RosterSlotSessionPanel panel({"08:45", "Room 1", std::nullopt, {}});
        // The panel's signal is watched directly, because the scripted dialogs above stood in for
        // the panel and never showed its button.
        QSignalSpy create(&panel, &RosterSlotSessionPanel::createRequested);
        QTest::mouseClick(panel.findChild<QPushButton *>("rosterSlotSessionCreate"), Qt::LeftButton);
        QCOMPARE(create.size(), 1);
    }

    void createTeachingSpaceLinksIt()
    {
        InstitutionDashboardState *state = openWith({}, {}, {});
        QVERIFY(state);
        fixture().backend().route("POST", "/v1/app/teaching-space/create",
                                  FakeReply::json(QJsonObject{{"slug", "annex"}}));
        // The profile path contains the slug that the create route returns, so this save can only
        // be made after the space has been created.
        fixture().backend().route("PUT", kPopupProfiles + "/roster_space_annex",
                                  [](const FakeRequest &request) { return FakeReply::json(request.json()); });
        // The index -1 picks none of the listed spaces, of which there are none here, and the flag
        // asks for a new one.
        m_dialogs->spaceLinkAnswers.append(RosterSpaceLinkChoice{-1, true});
        // Types a name into the form, as a user would, before accepting it.
        m_dialogs->spaceAnswers.append([](TeachingSpaceForm form) {
            form.name = QStringLiteral("Annex");
            return std::optional<TeachingSpaceForm>(form);
        });
        awaitTask(state->roster().openRosterTeachingSpaceLinkSheet());
        QCOMPARE(m_dialogs->spaceForms.size(), 1);
        // The save may reach the backend after the awaited call has returned, so the request is
        // polled for.
        QTRY_COMPARE(requestsTo("PUT", kPopupProfiles + "/roster_space_annex").size(), 1);
        const QJsonObject saved =
            QJsonDocument::fromJson(requestsTo("PUT", kPopupProfiles + "/roster_space_annex").first().body).object();
        // The slug comes from the server's reply and the name from the submitted form, as the
        // reply holds no name.
        QCOMPARE(saved.value("teachingSpaceSlug").toString(), QStringLiteral("annex"));
        QCOMPARE(saved.value("teachingSpaceName").toString(), QStringLiteral("Annex"));
        // Creating a space from the link sheet also makes it the active one.
        QTRY_COMPARE(state->timetableState().activeTeachingSpaceSlug.value_or(QString()), QStringLiteral("annex"));

        RosterSpaceLinkPanel panel({std::nullopt, {}});
        QSignalSpy create(&panel, &RosterSpaceLinkPanel::createRequested);
        QTest::mouseClick(panel.findChild<QPushButton *>("rosterSpaceLinkCreate"), Qt::LeftButton);
        QCOMPARE(create.size(), 1);
    }

    // The slot sheets are built before they are placed, as the roster builds them: they read their
    // page's language once placed and again after each change; names and numbers stay as given.
    void slotSheetsSpeakThePagesLanguage()
    {
        // The preferences live in a temporary file, so choosing a language here does not touch the
        // shared instance. The directory is declared first and therefore outlives the object that
        // uses it.
        QTemporaryDir dir;
        Preferences preferences(dir.filePath(QStringLiteral("language.ini")));
        QWidget window;
        auto *page = new QWidget;
        auto *pageColumn = new QVBoxLayout(page);
        (new QVBoxLayout(&window))->addWidget(new KestrovaLanguageScope(page, &window, &preferences));
        // Afrikaans is chosen before any panel exists, so a panel that read the language only on a
        // later change would still show English.
        KestrovaLanguageScope::select(page, QStringLiteral("af"));
        auto *session = new RosterSlotSessionPanel({"08:45", "Room 1", QStringLiteral("Reading • R1"), {}});
        auto *spaces = new RosterSpaceLinkPanel({QStringLiteral("Room 1"), {}});
        pageColumn->addWidget(session);
        pageColumn->addWidget(spaces);
        RosterTimeRequest timing;
        timing.spaceName = QStringLiteral("Room 1");
        // "8am" is not in the HH:mm form, which makes the save below fail with an error text to
        // check.
        timing.startTime = QStringLiteral("8am");
        // One special session is enough to show its "Edit" and "Delete" buttons. The centre-wide
        // panel has none and shows the empty line instead.
        timing.specialSessions = {TimetableSpecialSession{QStringLiteral("tea")}};
        auto *time = new RosterTimePanel(timing);
        pageColumn->addWidget(time);
        // A timing without a space name gives the centre-wide introduction. Both timing panels use
        // the same inner object names, so this one is searched through its own pointer.
        auto *centreWide = new RosterTimePanel({});
        centreWide->setObjectName(QStringLiteral("centreWideTimePanel"));
        pageColumn->addWidget(centreWide);
        auto *add = new RosterAddToSlotDialog(QStringLiteral("08:45"), 3, {}, page);
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A refused save shows its errors in the page's language.
        QTest::mouseClick(time->findChild<QPushButton *>(QStringLiteral("rosterTimeSave")), Qt::LeftButton);
        // This error is checked once, in Afrikaans, while the table below covers the texts that
        // are shown without a failed save.
        QTRY_COMPARE(time->findChild<QLabel *>(QStringLiteral("rosterTimeStartError"))->text(), QStringLiteral("Gebruik HH:mm"));

        // Pairs a widget's object name with its text in each language, so one loop can check
        // labels and buttons alike.
        struct Shown
        {
            const char *name;
            QString english;
            QString afrikaans;
        };
        // Given data such as "Room 1", "Reading • R1" and the number 3 appears unchanged in both
        // columns, and only the words around it are translated.
        const QList<Shown> shown{
            {"rosterSlotSessionSpace", "Linked teaching space: Room 1", "Gekoppelde onderrigspasie: Room 1"},
            {"rosterSlotSessionCurrent", "Current session: Reading • R1", "Huidige sessie: Reading • R1"},
            {"rosterSlotSessionEmpty", "No sessions yet for this teaching space.",
             "Nog geen sessies vir hierdie onderrigspasie nie."},
            {"rosterSlotSessionCreate", "Create Session For This Slot", "Skep ’n sessie vir hierdie gleuf"},
            {"rosterSlotSessionClear", "Clear Slot Session", "Maak gleufsessie skoon"},
            {"rosterSpaceLinkSelected", "Selected space: Room 1", "Gekose spasie: Room 1"},
            {"rosterSpaceLinkEmpty", "No teaching spaces yet. Create one first.",
             "Nog geen onderrigspasies nie. Skep eers een."},
            {"rosterSpaceLinkCreate", "Create teaching space", "Skep onderrigspasie"},
            {"rosterAddRemaining", "Remaining: 3", "Oor: 3"},
            {"rosterAddCancel", "Cancel", "Kanselleer"},
            {"rosterAddConfirm", "Add to Slot", "Voeg by gleuf"},
            {"rosterTimeIntro", "This timing belongs to Room 1 and controls that space's roster slots.",
             "Hierdie tydsindeling behoort aan Room 1 en bepaal daardie spasie se roostergleuwe."},
            {"rosterTimeStartLabel", "Start time", "Begintyd"},
            {"rosterTimeDurationLabel", "Duration (minutes)", "Duur (minute)"},
            {"rosterTimeColourLabel", "Colour preview", "Kleurvoorskou"},
            {"rosterTimeSpecialIntro",
             "Add special sessions like breaks, preps, teatime and we will add it to your roster.",
             "Voeg spesiale sessies soos pouses, voorbereiding en teetyd by, en ons sit dit in jou rooster."},
            {"rosterTimeSpecialEdit", "Edit", "Wysig"},
            {"rosterTimeSpecialDelete", "Delete", "Skrap"},
            {"rosterTimeAddSpecial", "Add Special Session", "Voeg spesiale sessie by"},
            {"rosterTimeSave", "Save Roster Time", "Stoor roostertyd"},
        };
        // Looks below the window first and then in the dialog, and reads the text of either a
        // label or a button. The result is fetched anew on each call, so it can be polled.
        const auto read = [&window, add](const char *name) {
            const QString objectName = QLatin1String(name);
            QWidget *widget = window.findChild<QWidget *>(objectName);
            if (!widget)
                widget = add->findChild<QWidget *>(objectName);
            if (const auto *label = qobject_cast<QLabel *>(widget))
                return label->text();
            if (const auto *button = qobject_cast<QAbstractButton *>(widget))
                return button->text();
            // A missing widget yields a text holding its name, so the failed comparison says which
            // one was not found.
            return QStringLiteral("<no %1>").arg(objectName);
        };
        const auto *search = add->findChild<QLineEdit *>(QStringLiteral("rosterAddSearch"));
        // The page already speaks Afrikaans, so the first pass checks the initial texts. The next
        // two cover a change to English and a change back.
        for (const QString &language : {QStringLiteral("af"), QStringLiteral("en"), QStringLiteral("af")}) {
            KestrovaLanguageScope::select(page, language);
            const bool afrikaans = language == QLatin1String("af");
            // A language change may reach the widgets a little later, so each text is polled until
            // it matches.
            for (const Shown &item : shown)
                QTRY_COMPARE(read(item.name), afrikaans ? item.afrikaans : item.english);
            const auto *centre = centreWide->findChild<QLabel *>(QStringLiteral("rosterTimeIntro"));
            QTRY_COMPARE(centre->text(), afrikaans
                                             ? QStringLiteral("Hierdie roostertye geld vir die hele sentrum totdat jy dit aan ’n onderrigspasie koppel.")
                                             : QStringLiteral("This roster timing is centre-wide until you link it to a teaching space."));
            // Compared without waiting, because the same panel's introduction has just been seen
            // in the new language.
            QCOMPARE(centreWide->findChild<QLabel *>(QStringLiteral("rosterTimeNoSpecials"))->text(),
                     afrikaans ? QStringLiteral("Nog geen spesiale sessies bygevoeg nie.")
                               : QStringLiteral("No special sessions added yet."));
            // The placeholder is not part of text(), so the table loop cannot cover the search
            // field.
            QTRY_COMPARE(search->placeholderText(),
                         afrikaans ? QStringLiteral("Soek op naam of nommer") : QStringLiteral("Search by name or number"));
        }
    }

private:
    // Qt Test uses one object for the whole run and init() does not reset this count. That is
    // harmless while a single test uses it and expects it to stay 0.
    int m_refreshes = 0;
};

// Since the Q_OBJECT class is defined in a .cpp file, its moc output has to be included at the end
// of this same file. Without it the class would lack its meta-object and fail to link.
KESTROVA_WIDGET_TEST_MAIN(TimetablePopupSheetTest)

#include "timetable_popup_sheet_test.moc"
