/*
 * Runs the Students tab of an institution's dashboard against a faked backend, faked dialogs and a
 * recording roster, and checks what the learner tiles show and do. A tab test serves a learner
 * list, opens the dashboard through the fixture, then types, clicks or sets provider values and
 * waits for the panel to follow. Results are read from the built tiles, the navigator, the
 * device's database, the request counts and the recorded roster calls. Data-driven tests check the
 * text and ticket helpers without a dashboard. The roster and fixture are made anew before each
 * test and torn down in a fixed order after it, because the roster is reached through a global
 * instance pointer.
 */
#include "await_task.h"
#include "fake_institution_dashboard_dialogs.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "features/centre/dashboard/institution_student_texts.h"
#include "features/players/pill/institution_student_action_pill.h"
#include "features/centre/dashboard/views/attendance_badges.h"
#include "features/centre/dashboard/views/institution_student_list_tile.h"
#include "features/centre/dashboard/views/institution_students_panel.h"
#include "features/players/identity/player_avatar.h"
#include "features/players/identity/player_portrait.h"
#include "features/players/identity/player_identity.h"
#include "features/student/dashboard/student_dashboard.h"
#include "features/records/student_sync/centre_roster_repository.h"
#include "kit/ui/kestrova_language_scope.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {
// The route overrides and the request counts share this path, so a count speaks of the same route
// that served the learners.
const QString kLearnersPath = QStringLiteral("/v1/app/students");

// The real roster reads over this device's rows, recording the learner reads and deactivations;
// it reaches no cloud.
class RecordingRosterRepository : public CentreRosterRepository
{
public:
    // Slugs in the order of the calls. Tests compare the whole list, so a second call for the same
    // learner would show as a failure.
    QStringList deactivated;
    // Keys passed to loadStudent, including those that found no learner.
    QStringList looked;

    // Records the slug and ends without calling the base class. The co_return makes this a
    // coroutine, so a caller can await it like the real one.
    QCoro::Task<> deactivateStudent(QString studentSlug) override
    {
        deactivated.append(studentSlug);
        co_return;
    }
    // Not a coroutine itself: it notes the key during the call and hands on the base class's task,
    // so the lookup result is the real one.
    QCoro::Task<std::optional<QVariantMap>> loadStudent(QString key) override
    {
        looked.append(key);
        return CentreRosterRepository::loadStudent(key);
    }
    // Ends at once, so the rows a test set up are not changed by a reconciliation.
    QCoro::Task<> reconcileCentreRoster(QString) override { co_return; }
    // Each call gets its own default-built watch, owned by the caller.
    std::unique_ptr<RosterWatch> watchRoster(QString) override { return std::make_unique<RosterWatch>(); }
};

// Builds a row from literal pairs. A key given twice keeps its last value, and a key left out is
// truly absent, which the fallback tests rely on.
QVariantMap tabRow(std::initializer_list<std::pair<const char *, QVariant>> fields)
{
    QVariantMap row;
    for (const auto &[key, value] : fields)
        row.insert(QString::fromLatin1(key), value);
    return row;
}

// Copies each map into a new shared object and keeps the order. Two calls with equal content
// therefore give distinct row objects, which lets a test tell equal content from the same object.
StudentRows sharedRows(const QList<QVariantMap> &rows)
{
    StudentRows shared;
    for (const QVariantMap &row : rows)
        shared.append(std::make_shared<QVariantMap>(row));
    return shared;
}

// Builds the backend's reply with just a slug and a name per learner, so level, story, speed and
// ticket fields are missing and the tiles must fall back.
QJsonArray learnerList(const QList<std::pair<QString, QString>> &slugAndName)
{
    QJsonArray list;
    for (const auto &[slug, name] : slugAndName)
        list.append(QJsonObject{{"slug", slug}, {"name", name}});
    return list;
}

// Gives null for a null widget or one of another type, so callers can pass tileAt() results
// without checking them first.
InstitutionStudentTileCard *cardOf(QWidget *widget)
{
    return qobject_cast<InstitutionStudentTileCard *>(widget);
}

// An unbuilt tile gives an empty string instead of a crash, so a QTRY_COMPARE on the name can keep
// polling until the tile appears.
QString nameOnTile(QWidget *widget)
{
    InstitutionStudentTileCard *card = cardOf(widget);
    return card ? card->tile()->identityView()->nameText() : QString();
}

// Lists the names of the tiles that are built, in the column's order. With a long list these are
// fewer than the learners, so a comparison with a full list suits short lists alone.
QStringList shownNames(InstitutionStudentsPanel *panel)
{
    QStringList names;
    for (QWidget *widget : panel->column()->builtWidgets())
        names.append(nameOnTile(widget));
    return names;
}

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject
{
public:
    // The counts are shared with the test, so the map stays alive whichever of the two lets go of
    // it last.
    PaintCounter(std::shared_ptr<QHash<QObject *, int>> paints, QObject *parent) : QObject(parent), m_paints(std::move(paints)) {}

protected:
    // Counts and then passes the event on: the base filter returns false, so the watched widget
    // still paints as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The first paint of a widget inserts a zero and raises it to one, so no widget needs
        // registering in the map beforehand.
        if (event->type() == QEvent::Paint)
            ++(*m_paints)[watched];
        return QObject::eventFilter(watched, event);
    }

private:
    std::shared_ptr<QHash<QObject *, int>> m_paints;
};

// One round of what waits: the posted events and those they post, then the window's pending
// paints, drawn now.
void drawWhatWaits(QWidget *window)
{
    // Handling one event may post another, such as a layout request that leads to a resize, so one
    // pass could leave work behind. Three passes bound the round; a caller that needs complete
    // quiet repeats the round.
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // Sent directly instead of posted, so the window repaints its dirty regions before this
    // function returns and the paints can be counted at once.
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window, &request);
}

// Matches a button by its tooltip or its text, so one lookup serves icon buttons and captioned
// ones. Hidden buttons are found as well, so a null result means that the tile has no such button
// at all. The tile must not be null.
QAbstractButton *actionOf(QWidget *tile, const QString &tooltip)
{
    for (QAbstractButton *button : tile->findChildren<QAbstractButton *>()) {
        if (button->toolTip() == tooltip || button->text() == tooltip)
            return button;
    }
    return nullptr;
}
} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for a data-driven one
// around each row, so no test sees the rows, dialogs or recorded calls of another.
class InstitutionStudentsTabTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingRosterRepository> m_roster;
    // Declared after the roster, so that by member order too the fixture is destroyed before the
    // roster it may still reach.
    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    // Shared with the fixture's options: the test queues answers in confirmAnswers and reads what
    // was asked from confirmationsShown.
    std::shared_ptr<FakeInstitutionDashboardDialogs> m_dialogs;

    // Valid between init() and cleanup(); outside them the pointer is empty.
    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // The dashboard on its Students tab once the learners served now are shown.
    AcceptedInstitutionDashboard *openStudentsTab(const QJsonArray &learners)
    {
        // The route must be in place before the dashboard opens, or the first load would not get
        // these learners.
        fixture().backend().overrideRoute("GET", kLearnersPath, FakeReply::json(learners));
        AcceptedInstitutionDashboard *dashboard = fixture().open(QVariantMap{{"franchiseId", "C1"}});
        if (!dashboard)
            return nullptr;
        InstitutionDashboardState *state = dashboard->state();
        // Waits for the first load to end before the tab is chosen. A timeout gives null, which
        // the tests turn into a failure with QVERIFY.
        if (!QTest::qWaitFor([state] { return state->initialDataLoaded(); }, 60000))
            return nullptr;
        state->selectTab(InstitutionDashboardState::studentsTab);
        InstitutionStudentsPanel *panel = dashboard->studentsPanel();
        const qsizetype expected = learners.size();
        // Up to three learners must all have tiles; longer lists need at least three, since the
        // column builds tiles near the viewport and not for every row. Two learners wait for
        // exactly 2 tiles, 60 learners for 3 or more, and an empty list is satisfied at once.
        if (!QTest::qWaitFor([panel, expected] { return panel->column()->builtWidgets().size() == std::min<qsizetype>(expected, 3)
                                                        || (expected > 3 && panel->column()->builtWidgets().size() >= 3); },
                             10000))
            return nullptr;
        return dashboard;
    }

private Q_SLOTS:
    // The roster instance is replaced before the fixture is built, so that anything the fixture
    // opens finds the recording roster.
    void init()
    {
        m_roster = std::make_unique<RecordingRosterRepository>();
        // Hands over a plain pointer: m_roster keeps the ownership, and cleanup() must clear the
        // instance before it frees the object.
        CentreRosterRepository::setInstanceForTesting(m_roster.get());
        m_fixture = std::make_unique<InstitutionDashboardFixture>();
        m_dialogs = std::make_shared<FakeInstitutionDashboardDialogs>();
        fixture().options().dialogs = m_dialogs;
        // Replaces the roster reload with a task that ends at once. The inner lambda is gone after
        // the call that starts its coroutine, which is harmless here because it captures nothing.
        fixture().options().rosterReloadAfterStudents = [] { return []() -> QCoro::Task<> { co_return; }(); };
        // One hour is far longer than a test runs, so no periodic work fires in the middle of one
        // and disturbs the exact request counts.
        for (auto *period : {&fixture().options().clockPeriod, &fixture().options().outboxPeriod,
                             &fixture().options().activityPeriod})
            *period = std::chrono::hours(1);
    }

    // The order matters. The fixture goes while the roster is still installed, because closing the
    // dashboard may still reach it; then the global pointer is cleared, and the roster is freed
    // last, so the pointer at no time refers to a destroyed object.
    void cleanup()
    {
        ErrorZone::resetHandler();
        m_fixture.reset();
        CentreRosterRepository::setInstanceForTesting(nullptr);
        m_roster.reset();
    }

    // Each row holds the learner's fields, the expected summary and the page's language. Fields
    // that a row leaves out must read as not set.
    void summaryTexts_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("language");
        // A speed of 0 counts as not set, so the summary takes the other field, here stored as
        // text.
        QTest::newRow("speed 0 falls to readingWpm")
            << tabRow({{"online_reading_speed", 0}, {"readingWpm", "110"}})
            << "Level: Not set  •  Story: Not set  •  Speed: 110 WPM" << "en";
        // A whole number stored as a decimal is shown without its fraction: 120.0 becomes 120.
        QTest::newRow("whole decimal speed") << tabRow({{"online_reading_speed", 120.0}})
                                             << "Level: Not set  •  Story: Not set  •  Speed: 120 WPM" << "en";
        // The spaces around the stored text go, the fraction stays.
        QTest::newRow("fractional speed") << tabRow({{"readingWpm", " 95.5 "}})
                                          << "Level: Not set  •  Story: Not set  •  Speed: 95.5 WPM" << "en";
        // The page is in English, yet the level reads "Vlak 3": its word follows the learner's
        // learning language, while the story and speed labels follow the page.
        QTest::newRow("Afrikaans grade") << tabRow({{"online_level", "Grade 3"}, {"learning_language", "Afrikaans"}})
                                         << "Vlak 3  •  Story: Not set  •  Speed: Not set" << "en";
        // The text "null", whatever its case and surrounding spaces, counts as absent, so the
        // level field is used. Its digits alone survive: "Gr 12a" gives 12.
        QTest::newRow("English grade from level") << tabRow({{"online_level", " NULL "}, {"level", "Gr 12a"}, {"language", "en"}})
                                                  << "Level 12  •  Story: Not set  •  Speed: Not set" << "en";
        // Without digits there is no number to put after the word for level, so the stored text is
        // shown as it is.
        QTest::newRow("level without digits") << tabRow({{"level", "Beginner"}})
                                              << "Beginner  •  Story: Not set  •  Speed: Not set" << "en";
        // The text "null" hides neither fallback: the level has none and reads as not set, while
        // the story is taken from storyLabel.
        QTest::newRow("level stored as null text")
            << tabRow({{"online_level", "null"}, {"online_story", "null"}, {"storyLabel", "The Fox"}})
            << "Level: Not set  •  Story: The Fox  •  Speed: Not set" << "en";
        // The labels follow the page's language; the level keeps the learner's learning language.
        QTest::newRow("Afrikaans page, English learner")
            << tabRow({{"online_level", "2"}, {"language", "en"}, {"online_story_label", "KATJIE"}, {"online_reading_speed", 70}})
            << "Level 2  •  Storie: KATJIE  •  Spoed: 70 WPM" << "af";
        // With no learning language in the row, the level's label follows the page like the other
        // two.
        QTest::newRow("Afrikaans page, nothing set") << tabRow({}) << "Vlak: Nie gestel nie  •  Storie: Nie gestel nie  •  Spoed: Nie gestel nie"
                                                     << "af";
    }

    void summaryTexts()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, summary);
        QFETCH(QString, language);
        QCOMPARE(lessonSettingsSummary(row, language), summary);
    }

    // The labels are made of parts, and the expected texts show each known part translated while
    // the separators stay in place.
    void guardianBadges_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("afrikaans");
        QTest::newRow("approved home") << "Home requested · Approved" << "Tuis versoek · Goedgekeur";
        QTest::newRow("attending") << "Parent: Attending" << "Ouer: Sal bywoon";
        QTest::newRow("declined") << "Parent: Can’t make it · declined" << "Ouer: Kan nie kom nie · afgewys";
        // The known parts are translated around the unknown status, which stays as written. A
        // status that has no translation must not turn the whole label back to English.
        QTest::newRow("a status without a row") << "Parent: Home requested · parked" << "Ouer: Tuis versoek · parked";
    }

    void guardianBadges()
    {
        QFETCH(QString, english);
        QFETCH(QString, afrikaans);
        QCOMPARE(guardianRequestLabel(english, QStringLiteral("af")), afrikaans);
        // In English the label must come back unchanged, including the parts that Afrikaans would
        // replace.
        QCOMPARE(guardianRequestLabel(english, QStringLiteral("en")), english);
    }

    // The flag can arrive as a number, a text or a boolean, so the rows cover each form along with
    // values that look like a yes but are none.
    void ticketRules_data()
    {
        QTest::addColumn<QVariant>("selected");
        QTest::addColumn<bool>("shown");
        QTest::newRow("2") << QVariant(2) << true;
        // Case and surrounding space are ignored.
        QTest::newRow("TRUE with a space") << QVariant(QStringLiteral("TRUE ")) << true;
        QTest::newRow("yes") << QVariant(QStringLiteral("yes")) << true;
        QTest::newRow("true") << QVariant(true) << true;
        // Any number other than zero counts. Reading the value as an integer first would turn 0.5
        // into 0 and hide the ticket.
        QTest::newRow("0.5") << QVariant(0.5) << true;
        // The single letter is not taken as short for yes.
        QTest::newRow("y") << QVariant(QStringLiteral("y")) << false;
        QTest::newRow("no") << QVariant(QStringLiteral("no")) << false;
        QTest::newRow("0") << QVariant(0) << false;
        QTest::newRow("absent") << QVariant() << false;
    }

    void ticketRules()
    {
        QFETCH(QVariant, selected);
        QFETCH(bool, shown);
        QVariantMap row;
        // An invalid value stands for a missing key, so nothing is inserted; the row then lacks
        // the field instead of holding an empty one.
        if (selected.isValid())
            row.insert(QStringLiteral("online_ticket_selected"), selected);
        QCOMPARE(studentHasTicket(row), shown);
    }

    void ticketArgumentsKeepStoredValues()
    {
        // A row without a slug or any ticket setting, so every argument below except the language
        // comes from a fallback or a default.
        const QVariantMap plain = tabRow({{"studentNumber", "S-9"}, {"learning_language", "afrikaans"}});
        const QVariantMap arguments = studentTicketArguments(plain);
        // The whole row travels along unchanged beside the arguments derived from it.
        QCOMPARE(arguments.value("student").toMap(), plain);
        // Without a slug, the student number identifies the learner; the second row below has
        // both, and there the slug wins.
        QCOMPARE(arguments.value("student_slug").toString(), QStringLiteral("S-9"));
        QCOMPARE(arguments.value("group").toString(), QStringLiteral("1"));
        QCOMPARE(arguments.value("mode").toString(), QStringLiteral("words"));
        // The default is the number 2000, while a stored speed is passed on in its stored form,
        // such as the text "3000" below. The group differs: the stored number 4 arrives as the
        // text "4".
        QCOMPARE(arguments.value("ticketMs"), QVariant(2000));
        QCOMPARE(arguments.value("language").toString(), QStringLiteral("afrikaans"));

        const QVariantMap set = studentTicketArguments(tabRow({{"slug", "kid-1"}, {"studentNumber", "S-9"},
                                                              {"online_ticket_group", 4}, {"online_ticket_type", "letters"},
                                                              {"online_ticket_speed", "3000"}}));
        QCOMPARE(set.value("student_slug").toString(), QStringLiteral("kid-1"));
        QCOMPARE(set.value("group").toString(), QStringLiteral("4"));
        QCOMPARE(set.value("mode").toString(), QStringLiteral("letters"));
        QCOMPARE(set.value("ticketMs"), QVariant(QStringLiteral("3000")));
        // A row without a language leaves the key out, so the receiver can tell an unset language
        // from a chosen one.
        QVERIFY(!set.contains("language"));
    }

    // The two widths lie on either side of the limit: 700 is the first one at which the actions
    // sit beside the learner's details.
    void actionsMoveBelowUnder700_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        QTest::newRow("699") << 699 << false;
        QTest::newRow("700") << 700 << true;
    }

    void actionsMoveBelowUnder700()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        QList<QWidget *> orbs;
        for (const char *tip : {"Dashboard", "Evaluate", "Delete", "Play"})
            orbs.append(studentListActionButton(Qt::blue, QIcon(), [] {}, QString::fromLatin1(tip)));
        InstitutionStudentListTile tile(QStringLiteral("kid-1"), QStringLiteral("Amy"), std::nullopt, true,
                                        studentTileDetails(QStringLiteral("Student #: 1")), studentTileActionRow(orbs));
        // The tile is shown on its own with no parent layout to give it a height, so it gets the
        // height that its own layout asks for at this width.
        tile.resize(width, tile.heightForWidth(width));
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        // The identity's parent is the block holding the learner's text, and the actions are
        // placed in relation to that block.
        QWidget *info = tile.identityView()->parentWidget();
        const QRect actions = tile.actions()->geometry();
        QVERIFY(tile.onlineMark());
        // The cast is unchecked and relies on studentListActionButton making orbs of this type.
        QCOMPARE(static_cast<DashboardActionOrb *>(orbs.first())->diameter(), 42);
        QCOMPARE(static_cast<DashboardActionOrb *>(orbs.first())->glyphSize(), 21);
        if (beside) {
            // Beside means to the right of the text block and starting above its lower edge, so
            // that the two share some height.
            QVERIFY(actions.left() > info->geometry().right());
            QVERIFY(actions.top() < info->geometry().bottom());
        } else {
            // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the first
            // free one. The actions start 12 pixels below whichever reaches lower, text or avatar:
            // with bottom() at 99 and an avatar no taller than 100, that is 100 + 12 = 112.
            QCOMPARE(actions.top(), std::max(info->geometry().bottom() + 1, InstitutionStudentListTile::kAvatarSize) + 12);
            // Right-aligned: the last action ends at the tile's right edge.
            QCOMPARE(orbs.last()->mapTo(&tile, QPoint(orbs.last()->width(), 0)).x(), width);
        }
    }

    void tilesShowTheRowsAndFollowTheSearch()
    {
        AcceptedInstitutionDashboard *dashboard =
            openStudentsTab(learnerList({{"kid-a", "Alice"}, {"kid-b", "Bob"}, {"kid-c", "Alina"}}));
        QVERIFY(dashboard);
        InstitutionStudentsPanel *panel = dashboard->studentsPanel();
        InstitutionDashboardState *state = dashboard->state();
        // The backend sent Alice, Bob, Alina, so this also checks that the tiles are sorted by
        // name.
        QCOMPARE(shownNames(panel), (QStringList{"Alice", "Alina", "Bob"}));
        QCOMPARE(panel->introLabel()->text(), InstitutionStudentsPanel::kIntroText);
        QVERIFY(!panel->noticeCard()->isVisible());
        const QLabel *details = panel->tileAt(0)->findChild<QLabel *>(QStringLiteral("studentDetailsLine"));
        // The reply holds no student number, so the line shows the slug in its place.
        QCOMPARE(details->text(), QStringLiteral("Student #: kid-a  •  Level: Not set  •  Story: Not set  •  Speed: Not set"));
        // Plain text keeps Qt from reading markup in a stored value as formatting.
        QCOMPARE(details->textFormat(), Qt::PlainText);
        QVERIFY(!actionOf(panel->tileAt(0), QStringLiteral("Ticket")));
        // The first tile carries the tour's anchors.
        const DashboardTourTargets &targets = state->tourTargets();
        QCOMPARE(targets.studentDashboardButton->widget(), actionOf(panel->tileAt(0), QStringLiteral("Dashboard")));
        QCOMPARE(targets.studentPlayButton->widget(), actionOf(panel->tileAt(0), QStringLiteral("Play")));
        // The tour points at the widget around the search field, not at the line edit itself.
        QCOMPARE(targets.studentsSearch->widget(), dashboard->studentsSearchField()->parentWidget());

        // Typing narrows the tiles; the rows that stay keep their tiles.
        QPointer<QWidget> alice = panel->tileAt(0);
        QPointer<QWidget> alina = panel->tileAt(1);
        QTest::keyClicks(dashboard->studentsSearchField(), QStringLiteral("ali"));
        // Compared without waiting: the query follows each key at once, while the tiles below may
        // take some turns of the event loop.
        QCOMPARE(state->studentsProviders().institutionStudentsSearchQueryProvider().value(), QStringLiteral("ali"));
        QTRY_COMPARE(shownNames(panel), (QStringList{"Alice", "Alina"}));
        // A QPointer turns null when its widget is deleted, so a new tile that happened to get the
        // old address could not pass as the one kept.
        QCOMPARE(panel->tileAt(0), alice.data());
        QCOMPARE(panel->tileAt(1), alina.data());

        // Nothing matches: the empty text, not every learner.
        QTest::keyClicks(dashboard->studentsSearchField(), QStringLiteral("zz"));
        // The letters are added to what is already in the box, so the query is now "alizz".
        QTRY_VERIFY(panel->emptyLabel()->isVisible());
        QCOMPARE(panel->emptyLabel()->text(), InstitutionStudentsPanel::kEmptyText);

        // A query set elsewhere shows in the box with the caret at its end.
        state->dashboardStudents().setInstitutionStudentsSearchQuery(QStringLiteral("bo"));
        // The box takes the query during the call, so no wait is needed here, unlike for the
        // tiles.
        QCOMPARE(dashboard->studentsSearchField()->text(), QStringLiteral("bo"));
        QCOMPARE(dashboard->studentsSearchField()->cursorPosition(), 2);
        QTRY_COMPARE(shownNames(panel), QStringList{"Bob"});

        // A blank query under another mode that matches nothing shows the empty text...
        state->dashboardStudents().setInstitutionStudentsSearchQuery(QString());
        // None of the three learners fits this mode. With the query blank, the mode alone must
        // empty the list, without falling back to every learner.
        state->dashboardStudents().setInstitutionStudentFilterMode(QStringLiteral("catchup_home"));
        QTRY_VERIFY(panel->emptyLabel()->isVisible());
        // ...and under "all" an empty list shows every learner.
        state->dashboardStudents().setInstitutionStudentFilterMode(QStringLiteral("all"));
        // Empties just the filtered source; the state keeps its own learners, and the panel falls
        // back to those.
        state->studentsProviders().institutionStudentsSourceProvider().setValue({});
        QTRY_COMPARE(shownNames(panel), (QStringList{"Alice", "Alina", "Bob"}));
    }

    void searchErasedShowsTheSameTilesAgain()
    {
        AcceptedInstitutionDashboard *dashboard =
            openStudentsTab(learnerList({{"kid-a", "Alice"}, {"kid-b", "Bob"}, {"kid-c", "Alina"}}));
        QVERIFY(dashboard);
        InstitutionStudentsPanel *panel = dashboard->studentsPanel();
        QLineEdit *search = dashboard->studentsSearchField();
        const QPointer<QWidget> alice = panel->tileAt(0);
        // Sorted by name, the tiles are Alice, Alina, Bob, so Bob has index 2.
        const QPointer<QWidget> bob = panel->tileAt(2);
        QCOMPARE(nameOnTile(bob), QStringLiteral("Bob"));

        // Bob's tile leaves with his row and comes back when the search is erased: no tile is built.
        QTest::keyClicks(search, QStringLiteral("ali"));
        QTRY_COMPARE(shownNames(panel), (QStringList{"Alice", "Alina"}));
        // One Backspace for each letter of "ali", so the filter also passes through "al" and "a"
        // on the way back.
        for (int key = 0; key < 3; ++key)
            QTest::keyClick(search, Qt::Key_Backspace);
        QTRY_COMPARE(shownNames(panel), (QStringList{"Alice", "Alina", "Bob"}));
        QCOMPARE(panel->tileAt(0), alice.data());
        QCOMPARE(panel->tileAt(2), bob.data());

        // A row that changed while its tile was away gets a tile that shows the change.
        QTest::keyClicks(search, QStringLiteral("ali"));
        QTRY_COMPARE(shownNames(panel), (QStringList{"Alice", "Alina"}));
        // The state's rows are shared objects, so this changes Bob's row in place, without setting
        // a provider and so without announcing a change.
        for (const StudentRow &row : dashboard->state()->students()) {
            if (row->value(QStringLiteral("name")) == QStringLiteral("Bob"))
                row->insert(QStringLiteral("online_level"), QStringLiteral("3"));
        }
        for (int key = 0; key < 3; ++key)
            QTest::keyClick(search, Qt::Key_Backspace);
        QTRY_COMPARE(shownNames(panel), (QStringList{"Alice", "Alina", "Bob"}));
        // If the old tile was deleted, bob.data() is null and this would hold even with no tile at
        // index 2; the next check then reads the tile itself.
        QVERIFY(panel->tileAt(2) != bob.data());
        QVERIFY(panel->tileAt(2)->findChild<QLabel *>(QStringLiteral("studentDetailsLine"))->text().contains("Level 3"));
    }

    // Switches between two groups of 30 learners that have no match in common, so every tile shown
    // after the second search must have changed its learner.
    void newMatchesRefillTheTilesKept()
    {
        QJsonArray learners;
        // Numbers are padded to two digits, 7 becoming "07", so that sorting by name gives the
        // numeric order used for the index checks below.
        for (int index = 0; index < 30; ++index)
            learners.append(QJsonObject{{"slug", QStringLiteral("ann-%1").arg(index, 2, 10, QLatin1Char('0'))},
                                        {"name", QStringLiteral("Ann %1").arg(index, 2, 10, QLatin1Char('0'))}});
        for (int index = 0; index < 30; ++index) {
            // The level runs from 1 to 5 and repeats: index 4 has 5 and index 5 has 1 again.
            // Neighbouring tiles thus differ, and a line left over from another learner would
            // show.
            QJsonObject ben{{"slug", QStringLiteral("ben-%1").arg(index, 2, 10, QLatin1Char('0'))},
                            {"name", QStringLiteral("Ben %1").arg(index, 2, 10, QLatin1Char('0'))},
                            {"online_level", QString::number(1 + index % 5)}};
            // A single learner has a ticket, so refilling must add the button to one tile and
            // leave it off the others.
            if (index == 1)
                ben.insert("online_ticket_selected", "yes");
            learners.append(ben);
        }
        AcceptedInstitutionDashboard *dashboard = openStudentsTab(learners);
        QVERIFY(dashboard);
        InstitutionStudentsPanel *panel = dashboard->studentsPanel();
        QLineEdit *search = dashboard->studentsSearchField();
        QTest::keyClicks(search, QStringLiteral("ann"));
        QTRY_VERIFY(!shownNames(panel).isEmpty() && shownNames(panel).first() == QLatin1String("Ann 00"));
        QList<QPointer<QWidget>> before;
        // Takes the column's direct children and not builtWidgets(), so that tiles the column
        // holds but does not show are remembered too.
        for (QWidget *widget : panel->column()->findChildren<InstitutionStudentTileCard *>(Qt::FindDirectChildrenOnly))
            before.append(widget);

        // Learners no tile has shown take the tiles the search hid: none is built.
        QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
        // The first letter replaces the selected text, so the query goes from "ann" to "b", "be"
        // and "ben" without being blank in between.
        QTest::keyClicks(search, QStringLiteral("ben"));
        QTRY_VERIFY(!shownNames(panel).isEmpty() && shownNames(panel).first() == QLatin1String("Ben 00"));
        const QList<QWidget *> shown = panel->column()->builtWidgets();
        // Guards the loop below, which would pass without checking anything on an empty list.
        QVERIFY(shown.size() >= 3);
        for (int index = 0; index < shown.size(); ++index) {
            // A deleted tile has become null in the remembered list, so a match proves that this
            // very widget lived through both searches.
            QVERIFY2(before.contains(shown.at(index)), qPrintable(nameOnTile(shown.at(index))));
            InstitutionStudentListTile *tile = cardOf(shown.at(index))->tile();
            const QString name = QStringLiteral("Ben %1").arg(index, 2, 10, QLatin1Char('0'));
            QCOMPARE(tile->identityView()->nameText(), name);
            QCOMPARE(tile->avatarView()->accessibleName(), name + QStringLiteral("\u2019s avatar"));
            // Index 7, for example, expects "ben-07" and level 1 + 7 % 5 = 3.
            QCOMPARE(tile->findChild<QLabel *>(QStringLiteral("studentDetailsLine"))->text(),
                     QStringLiteral("Student #: ben-%1  •  Level %2  •  Story: Not set  •  Speed: Not set")
                         .arg(index, 2, 10, QLatin1Char('0'))
                         .arg(1 + index % 5));
            // Checks both directions: the button is there for Ben 01 and missing on every other
            // tile.
            QCOMPARE(actionOf(shown.at(index), QStringLiteral("Ticket")) != nullptr, index == 1);
            // The name that marks the first tile's actions must move with the position, not stay
            // with the tile that had it before.
            QCOMPARE(tile->actions()->objectName() == QLatin1String("firstStudentActions"), index == 0);
        }
        const DashboardTourTargets &targets = dashboard->state()->tourTargets();
        // The anchors must point into the tile that is now first, even if another tile held that
        // place before the search.
        QCOMPARE(targets.studentDashboardButton->widget(), actionOf(panel->tileAt(0), QStringLiteral("Dashboard")));
        QCOMPARE(targets.studentPlayButton->widget(), actionOf(panel->tileAt(0), QStringLiteral("Play")));
        // Tab goes through the tiles top to bottom, whichever learner a tile was built for.
        QList<QWidget *> stops;
        for (QWidget *tile : shown) {
            for (const char *action : {"Dashboard", "Evaluate", "Delete", "Play", "Ticket"}) {
                // A missing action is skipped, so most tiles give four stops and Ben 01 gives
                // five, with the ticket last.
                if (QWidget *button = actionOf(tile, QLatin1String(action)))
                    stops.append(button);
            }
        }
        QList<QWidget *> tabbed;
        QWidget *at = stops.first();
        // The focus chain is a ring, so the walk ends when it is back at its first stop. Widgets
        // that are not tile actions are passed over, and the order of the rest is compared.
        do {
            if (stops.contains(at))
                tabbed.append(at);
            at = at->nextInFocusChain();
        } while (at && at != stops.first());
        QCOMPARE(tabbed, stops);

        // A refilled tile's actions act on the learner it shows now.
        QTest::mouseClick(actionOf(panel->tileAt(1), QStringLiteral("Delete")), Qt::LeftButton);
        // No answer is queued, so the learner stays, and the ticket click below still finds Ben 01
        // at index 1.
        QTRY_COMPARE(m_dialogs->confirmationsShown.size(), 1);
        QCOMPARE(m_dialogs->confirmationsShown.first().text, QStringLiteral("Are you sure you want to delete \"Ben 01\"?"));
        QTest::mouseClick(actionOf(panel->tileAt(1), QStringLiteral("Ticket")), Qt::LeftButton);
        QTRY_COMPARE(fixture().navigator().topSettings().name, QStringLiteral("/ticket"));
        QCOMPARE(fixture().navigator().topSettings().arguments.toMap().value("student_slug").toString(),
                 QStringLiteral("ben-01"));
    }

    // Covers three updates of the same learners: a full reload, a change that the tiles show, and
    // a change that they do not show. The tiles must survive all three, and the last must cause no
    // painting of the watched parts.
    void equalRowsKeepTheirTilesUndrawn()
    {
        AcceptedInstitutionDashboard *dashboard =
            openStudentsTab(learnerList({{"kid-a", "Alice"}, {"kid-b", "Bob"}, {"kid-c", "Cleo"}}));
        QVERIFY(dashboard);
        InstitutionStudentsPanel *panel = dashboard->studentsPanel();
        InstitutionDashboardState *state = dashboard->state();
        // The list of pointers is copied, so later comparisons check both the identity of the
        // tiles and their order.
        const QList<QWidget *> tiles = panel->column()->builtWidgets();
        QCOMPARE(tiles.size(), 3);

        // A reload (this device's rows, then the cloud's) shows the same learners in the same tiles.
        QTest::mouseClick(panel->refreshButton(), Qt::LeftButton);
        // The message marks the end of the reload, so the comparison after it sees the final rows
        // and not those of a half-done load.
        QTRY_COMPARE(fixture().navigator().snackBarMessage(), QStringLiteral("Students saved and synced"));
        QTRY_COMPARE(panel->column()->builtWidgets(), tiles);
        QCOMPARE(shownNames(panel), (QStringList{"Alice", "Bob", "Cleo"}));
        // The message would otherwise end in the middle of the count below and uncover the tiles it lies on.
        fixture().navigator().clearSnackBars();

        // What a tile draws, apart from the avatar whose look loads on its own.
        auto paints = std::make_shared<QHash<QObject *, int>>();
        // The panel owns the counter and deletes it with itself.
        auto *counter = new PaintCounter(paints, panel);
        // Captures a copy of the tile list and looks the parts up at each call: one detail line
        // and one Dashboard button per tile, six parts for three tiles.
        const auto drawn = [tiles] {
            QList<QWidget *> parts;
            for (QWidget *tile : tiles)
                parts << tile->findChild<QLabel *>(QStringLiteral("studentDetailsLine")) << actionOf(tile, QStringLiteral("Dashboard"));
            return parts;
        };
        for (QWidget *part : drawn())
            part->installEventFilter(counter);
        // A layout asks for the next and each for a paint: rounds run until one draws none of the
        // parts, so that no paint asked for before a count lands in it.
        const auto drawnOut = [&] {
            return QTest::qWaitFor(
                [&] {
                    // Reading with value() gives 0 for a part that has not painted yet, without
                    // adding it to the map.
                    const auto total = [&] {
                        int sum = 0;
                        for (QWidget *part : drawn())
                            sum += paints->value(part);
                        return sum;
                    };
                    // A round is quiet when the sum does not change. Going from 6 to 9 asks for
                    // another round; 9 before and 9 after ends the wait. If that does not happen
                    // in ten seconds, the result is false and the caller's QVERIFY fails.
                    const int before = total();
                    drawWhatWaits(panel->window());
                    return total() == before;
                },
                10000);
        };
        QList<QVariantMap> rows;
        for (const StudentRow &row : state->students()) {
            // Works on a copy, so the state's own rows stay unchanged and the new values reach the
            // panel through the source alone.
            QVariantMap copy = *row;
            copy.insert(QStringLiteral("online_ticket_selected"), QStringLiteral("yes"));
            copy.insert(QStringLiteral("online_ticket_speed"), QStringLiteral("3000"));
            rows.append(copy);
        }
        // A field the tiles show: refilled where they are, and drawn again.
        state->studentsProviders().institutionStudentsSourceProvider().setValue(sharedRows(rows));
        // Waits for the last tile, to be sure that the refill has gone through the whole list
        // before the tiles are compared.
        QTRY_VERIFY(panel->tileAt(2) && actionOf(panel->tileAt(2), QStringLiteral("Ticket")));
        QCOMPARE(panel->column()->builtWidgets(), tiles);
        // Shows that the counter does see paints; without this, the zeros expected further down
        // would prove nothing.
        QTRY_VERIFY(paints->value(drawn().first()) > 0);
        // The honours move the detail line when they come.
        for (QWidget *tile : tiles)
            QTRY_VERIFY(cardOf(tile)->tile()->identityView()->honours().has_value());
        QVERIFY(drawnOut());
        // Cleared after everything has settled, since a paint still pending from the refill would
        // otherwise be counted against the next update.
        paints->clear();

        // New rows that differ only where no tile looks: neither refilled nor drawn again, and the
        // actions read the new rows.
        for (QVariantMap &row : rows)
            row.insert(QStringLiteral("online_ticket_speed"), QStringLiteral("1500"));
        // The rows are new objects that differ in the ticket speed alone, 1500 instead of 3000, so
        // the panel must compare content and not pointers to leave the tiles as they are.
        state->studentsProviders().institutionStudentsSourceProvider().setValue(sharedRows(rows));
        QVERIFY(drawnOut());
        QCOMPARE(panel->column()->builtWidgets(), tiles);
        for (QWidget *part : drawn())
            QCOMPARE(paints->value(part), 0);
        QTest::mouseClick(actionOf(tiles.first(), QStringLiteral("Ticket")), Qt::LeftButton);
        QTRY_COMPARE(fixture().navigator().topSettings().name, QStringLiteral("/ticket"));
        // The tile was not refilled, yet its action must use the new row: an action that had kept
        // the earlier one would pass 3000.
        QCOMPARE(fixture().navigator().topSettings().arguments.toMap().value("ticketMs"), QVariant(QStringLiteral("1500")));
    }

    void noticeAndLoadingTakeTheListArea()
    {
        AcceptedInstitutionDashboard *dashboard = openStudentsTab(learnerList({{"kid-a", "Alice"}}));
        QVERIFY(dashboard);
        InstitutionStudentsPanel *panel = dashboard->studentsPanel();
        InstitutionStudentsProviders &providers = dashboard->state()->studentsProviders();
        // While loading is on, the indicator takes the place of the tiles and the column has none
        // built; turning it off must bring back the same learner without a new load.
        providers.institutionStudentsLoadingProvider().setValue(true);
        QTRY_VERIFY(panel->busyIndicator()->isVisible());
        QVERIFY(panel->column()->builtWidgets().isEmpty());
        providers.institutionStudentsLoadingProvider().setValue(false);
        QTRY_COMPARE(shownNames(panel), QStringList{"Alice"});

        // A guardian without linked learners: the notice on its card and in place of the list.
        const std::optional<QString> role = Preferences::instance().getString(QStringLiteral("session_role"));
        // The previous role was read first, because these preferences are a shared instance that
        // later tests use as well.
        Preferences::instance().setString(QStringLiteral("session_role"), QStringLiteral("Guardian"));
        fixture().backend().overrideRoute("GET", kLearnersPath, FakeReply::json(QJsonArray()));
        // Returns once the load has ended, so the role can be put back before any check. A failing
        // check leaves the function at once and would otherwise leave the guardian role behind.
        awaitTask(dashboard->state()->dashboardStudents().loadStudentsByFranchise());
        // A role that was not set before is removed again, not stored as an empty text.
        if (role)
            Preferences::instance().setString(QStringLiteral("session_role"), *role);
        else
            Preferences::instance().remove(QStringLiteral("session_role"));
        const QString notice = QStringLiteral("No students linked to this guardian account online yet.");
        QTRY_VERIFY(panel->noticeCard()->isVisible());
        QCOMPARE(panel->noticeLabel()->text(), notice);
        QVERIFY(panel->emptyLabel()->isVisible());
        QCOMPARE(panel->emptyLabel()->text(), notice);
    }

    void rowWithoutIdsShowsFallbacksAndDeletesNothing()
    {
        AcceptedInstitutionDashboard *dashboard = openStudentsTab(learnerList({{"kid-a", "Alice"}}));
        QVERIFY(dashboard);
        InstitutionStudentsPanel *panel = dashboard->studentsPanel();
        // The row has no slug, number or name, but it has a ticket flag, so its tile shows the
        // fallbacks and still offers the ticket.
        dashboard->state()->studentsProviders().institutionStudentsSourceProvider().setValue(
            sharedRows({tabRow({{"online_ticket_selected", "yes"}})}));
        QTRY_COMPARE(shownNames(panel), QStringList{"Student"});
        // With an empty number, three spaces stand before the dot: one from the label and two from
        // the separator.
        QCOMPARE(panel->tileAt(0)->findChild<QLabel *>(QStringLiteral("studentDetailsLine"))->text(),
                 QStringLiteral("Student #:   •  Level: Not set  •  Story: Not set  •  Speed: Not set"));
        QVERIFY(!cardOf(panel->tileAt(0))->tile()->onlineMark());
        QVERIFY(actionOf(panel->tileAt(0), QStringLiteral("Ticket")));

        // The answer is yes, so it is the missing id and not a cancelled dialog that must stop the
        // deletion.
        m_dialogs->confirmAnswers = {true};
        const int loads = fixture().backend().requestCount("GET", kLearnersPath);
        QTest::mouseClick(actionOf(panel->tileAt(0), QStringLiteral("Delete")), Qt::LeftButton);
        QTRY_COMPARE(m_dialogs->confirmationsShown.size(), 1);
        // The question quotes the stored name, which is empty here, and not the fallback "Student"
        // that the tile shows.
        QCOMPARE(m_dialogs->confirmationsShown.first().text, QStringLiteral("Are you sure you want to delete \"\"?"));
        QTest::mouseClick(actionOf(panel->tileAt(0), QStringLiteral("Dashboard")), Qt::LeftButton);
        // Neither button may reach the roster for a row without an id: no deactivation after the
        // confirmed delete, and no lookup from the Dashboard button.
        QVERIFY(m_roster->deactivated.isEmpty());
        QVERIFY(m_roster->looked.isEmpty());
        // The list must not be asked for again either, since nothing was deleted.
        QCOMPARE(fixture().backend().requestCount("GET", kLearnersPath), loads);
    }

    void deleteAsksThenDeletesAndReloads()
    {
        AcceptedInstitutionDashboard *dashboard = openStudentsTab(learnerList({{"kid-a", "Alice"}, {"kid-b", "Bob"}}));
        QVERIFY(dashboard);
        InstitutionStudentsPanel *panel = dashboard->studentsPanel();
        // Asks the device's own database, so the test sees whether the row is really gone and not
        // just missing from the tiles.
        const QString countAlice = QStringLiteral("SELECT COUNT(*) FROM students WHERE slug = 'kid-a'");
        QCOMPARE(fixture().side().value(countAlice).toInt(), 1);
        const int loads = fixture().backend().requestCount("GET", kLearnersPath);

        // Cancel: no call.
        QTest::mouseClick(actionOf(panel->tileAt(0), QStringLiteral("Delete")), Qt::LeftButton);
        // No answer is queued yet, and the checks below expect this to count as a cancel.
        QTRY_COMPARE(m_dialogs->confirmationsShown.size(), 1);
        const auto shown = m_dialogs->confirmationsShown.first();
        QCOMPARE(shown.title, QStringLiteral("Confirm Delete"));
        QCOMPARE(shown.text, QStringLiteral("Are you sure you want to delete \"Alice\"?"));
        QCOMPARE(shown.cancelLabel, QStringLiteral("Cancel"));
        QCOMPARE(shown.okLabel, QStringLiteral("Delete"));
        QCOMPARE(fixture().side().value(countAlice).toInt(), 1);
        QVERIFY(m_roster->deactivated.isEmpty());

        // Delete: the row goes, the roster is told, the learners reload.
        fixture().backend().overrideRoute("GET", kLearnersPath, FakeReply::json(learnerList({{"kid-b", "Bob"}})));
        // The answer and the shortened list are both set before the click, because the deletion
        // and the reload follow from it without another step by the test.
        m_dialogs->confirmAnswers = {true};
        QTest::mouseClick(actionOf(panel->tileAt(0), QStringLiteral("Delete")), Qt::LeftButton);
        QTRY_COMPARE(m_roster->deactivated, QStringList{"kid-a"});
        // Checked without waiting: by the time the roster has been told, the row must already have
        // left the local table.
        QCOMPARE(fixture().side().value(countAlice).toInt(), 0);
        QTRY_COMPARE(shownNames(panel), QStringList{"Bob"});
        // Exactly one more request in all, so the cancelled attempt must not have caused a load.
        QCOMPARE(fixture().backend().requestCount("GET", kLearnersPath), loads + 1);
    }

    void failedDeleteReachesTheHandlerAndReloadsNothing()
    {
        AcceptedInstitutionDashboard *dashboard = openStudentsTab(learnerList({{"kid-a", "Alice"}}));
        QVERIFY(dashboard);
        // Shared with the handler, which stays installed until cleanup() and so outlives this
        // function's local variables.
        auto handled = std::make_shared<QStringList>();
        ErrorZone::setHandler([handled](std::exception_ptr error) { handled->append(describeError(error)); });
        // The trigger makes SQLite abort the deletion with a known text, so the failure comes from
        // the database itself and the text can be found again in the reported error.
        QVERIFY(fixture().side().exec(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON students "
                                                     "BEGIN SELECT RAISE(ABORT, 'delete refused'); END")));
        const int loads = fixture().backend().requestCount("GET", kLearnersPath);
        m_dialogs->confirmAnswers = {true};
        QTest::mouseClick(actionOf(dashboard->studentsPanel()->tileAt(0), QStringLiteral("Delete")), Qt::LeftButton);
        // The error must arrive exactly once.
        QTRY_COMPARE(handled->size(), 1);
        QVERIFY(handled->first().contains(QStringLiteral("delete refused")));
        QCOMPARE(fixture().backend().requestCount("GET", kLearnersPath), loads);
        // The local deletion comes before the call to the roster, so a failed one must not
        // deactivate the learner there.
        QVERIFY(m_roster->deactivated.isEmpty());
    }

    void dashboardOpensTheLearnerOrTellsItIsUnknown()
    {
        AcceptedInstitutionDashboard *dashboard = openStudentsTab(learnerList({{"kid-a", "Alice"}}));
        QVERIFY(dashboard);
        InstitutionStudentsPanel *panel = dashboard->studentsPanel();

        // A learner this device does not know: only the message.
        dashboard->state()->studentsProviders().institutionStudentsSourceProvider().setValue(
            sharedRows({tabRow({{"slug", "ghost"}, {"name", "Ghost"}})}));
        QTRY_COMPARE(shownNames(panel), QStringList{"Ghost"});
        QTest::mouseClick(actionOf(panel->tileAt(0), QStringLiteral("Dashboard")), Qt::LeftButton);
        QTRY_COMPARE(fixture().navigator().snackBarMessage(), QStringLiteral("Student not found in database"));
        // The lookup did take place, with the slug as its key, so the message comes from a search
        // that found nothing.
        QCOMPARE(m_roster->looked, QStringList{"ghost"});
        // A depth of 1 is the institution's dashboard alone: no learner page was opened.
        QCOMPARE(fixture().navigator().depth(), 1);

        // A known learner: the learner's dashboard in its centre-staff mode. Closing it with no
        // refreshes nothing.
        dashboard->state()->studentsProviders().institutionStudentsSourceProvider().setValue(dashboard->state()->students());
        QTRY_COMPARE(shownNames(panel), QStringList{"Alice"});
        // Taken before the first opening, so both closings below are measured against the same
        // number.
        const int loads = fixture().backend().requestCount("GET", kLearnersPath);
        QTest::mouseClick(actionOf(panel->tileAt(0), QStringLiteral("Dashboard")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<StudentDashboard *>(fixture().navigator().topPage()));
        auto *learner = qobject_cast<StudentDashboard *>(fixture().navigator().topPage());
        QVERIFY(learner->openedFromCentre());
        QCOMPARE(learner->studentData().value("slug").toString(), QStringLiteral("kid-a"));
        // The open action waits for the page; once it has ended nothing more follows.
        const int whileOpen = ErrorZone::running();
        // Closing with false stands for a learner whose data did not change.
        learner->closeDashboard(false);
        // Waits for the open action itself to end. Checking the request count earlier could miss a
        // refresh that was still to come.
        QTRY_VERIFY(ErrorZone::running() < whileOpen);
        QCOMPARE(fixture().navigator().depth(), 1);
        QCOMPARE(fixture().backend().requestCount("GET", kLearnersPath), loads);

        // Closing with yes refreshes the learners.
        QTest::mouseClick(actionOf(panel->tileAt(0), QStringLiteral("Dashboard")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<StudentDashboard *>(fixture().navigator().topPage()));
        // The page is fetched from the navigator again, as the first one has been closed and its
        // pointer must not be used.
        qobject_cast<StudentDashboard *>(fixture().navigator().topPage())->closeDashboard(true);
        // One request more than before both openings, so the refresh belongs to this closing
        // alone.
        QTRY_COMPARE(fixture().backend().requestCount("GET", kLearnersPath), loads + 1);
        QCOMPARE(fixture().navigator().depth(), 1);
    }

    void ticketOpensTheTicketRoute()
    {
        QJsonArray learners;
        learners.append(QJsonObject{{"slug", "kid-t"}, {"name", "Tia"}, {"online_ticket_selected", "yes"},
                                    {"online_ticket_speed", "3000"}});
        AcceptedInstitutionDashboard *dashboard = openStudentsTab(learners);
        QVERIFY(dashboard);
        QAbstractButton *ticket = actionOf(dashboard->studentsPanel()->tileAt(0), QStringLiteral("Ticket"));
        QVERIFY(ticket);
        // Keeps the button large enough to hit, at least 48 by 44 pixels.
        QVERIFY(ticket->width() >= 48 && ticket->height() >= 44);
        QTest::mouseClick(ticket, Qt::LeftButton);
        QTRY_COMPARE(fixture().navigator().topSettings().name, QStringLiteral("/ticket"));
        const QVariantMap arguments = fixture().navigator().topSettings().arguments.toMap();
        QCOMPARE(arguments.value("student_slug").toString(), QStringLiteral("kid-t"));
        // The speed arrives as the stored text, while group and mode, which the learner lacks,
        // take their defaults.
        QCOMPARE(arguments.value("ticketMs"), QVariant(QStringLiteral("3000")));
        QCOMPARE(arguments.value("group").toString(), QStringLiteral("1"));
        QCOMPARE(arguments.value("mode").toString(), QStringLiteral("words"));
    }

    // The tab is built under the page's language scope, as the program builds it: in Afrikaans, then
    // English and Afrikaans again after each change; names, stories and numbers stay as stored.
    void speaksThePagesLanguage()
    {
        // Declared before the preferences, so the folder is removed after the object that uses a
        // file in it is gone.
        QTemporaryDir dir;
        // The language choice goes to a file of its own and leaves the shared preferences alone.
        Preferences preferences(dir.filePath(QStringLiteral("language.ini")));
        Navigator &navigator = fixture().navigator();
        // Locals are destroyed in reverse order, so the guard declared below runs before this
        // window goes. It takes the navigator out first; otherwise the window would delete it as a
        // child and the fixture would delete it again.
        QWidget window;
        auto *scope = new KestrovaLanguageScope(&navigator, &window, &preferences);
        (new QVBoxLayout(&window))->addWidget(scope);
        // The fixture deletes its navigator: it leaves the window first.
        const auto release = qScopeGuard([&navigator] { navigator.setParent(nullptr); });
        // Chosen before the dashboard opens, so the first pass of the loop checks texts built in
        // Afrikaans and not texts changed to it.
        KestrovaLanguageScope::select(&navigator, QStringLiteral("af"));
        window.resize(1000, 760);
        window.show();
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QJsonArray learners;
        learners.append(QJsonObject{{"slug", "anika"}, {"name", "Anika"}, {"online_level", "1"}, {"learning_language", "Afrikaans"},
                                    {"online_story_label", "KATJIE"}, {"online_reading_speed", 70}});
        AcceptedInstitutionDashboard *dashboard = openStudentsTab(learners);
        QVERIFY(dashboard);
        InstitutionStudentsPanel *panel = dashboard->studentsPanel();
        // Gives an empty text while the tile or its line is missing, so the waiting comparisons
        // keep trying instead of using a null pointer.
        const auto detailsLine = [panel] {
            QWidget *tile = panel->tileAt(0);
            const QLabel *line = tile ? tile->findChild<QLabel *>(QStringLiteral("studentDetailsLine")) : nullptr;
            return line ? line->text() : QString();
        };
        // Everything expected for one language, so that the same checks run for both.
        struct Language
        {
            QString code;
            QString intro;
            QString search;
            QString refresh;
            QString details;
            QStringList actions;
            QString empty;
        };
        const Language afrikaans{
            "af", "Hierdie leerders word met jou Zentaro-adminprogram gesinkroniseer. Nuwe leerders moet jy in die Zentaro-program skep.",
            "Soek leerder", "Verfris uit Zentaro", "Leerder #: anika  •  Vlak 1  •  Storie: KATJIE  •  Spoed: 70 WPM",
            {"Paneelbord", "Evalueer", "Skrap", "Speel"},
            "Geen gekoppelde leerders gevind nie. Koppel asseblief die ouer/voog aan ’n leerder in Zentaro-admin."};
        // The level still reads "Vlak 1" on the English page, because the learner's learning
        // language is Afrikaans.
        const Language english{"en", InstitutionStudentsPanel::kIntroText, "Search Student", "Refresh from Zentaro",
                               "Student #: anika  •  Vlak 1  •  Story: KATJIE  •  Speed: 70 WPM",
                               {"Dashboard", "Evaluate", "Delete", "Play"}, InstitutionStudentsPanel::kEmptyText};
        // Three passes: as built, changed to English, and changed back. The last would catch a
        // text that can leave its first language but not return to it.
        for (const Language &language : {afrikaans, english, afrikaans}) {
            KestrovaLanguageScope::select(&navigator, language.code);
            // Waits on the detail line alone; once it has changed, the other texts are expected to
            // have changed too and are compared without waiting.
            QTRY_COMPARE(detailsLine(), language.details);
            QCOMPARE(panel->introLabel()->text(), language.intro);
            QCOMPARE(panel->searchField()->placeholderText(), language.search);
            QCOMPARE(panel->searchField()->accessibleName(), language.search);
            QCOMPARE(panel->refreshButton()->toolTip(), language.refresh);
            QCOMPARE(nameOnTile(panel->tileAt(0)), QStringLiteral("Anika"));
            for (const QString &action : language.actions) {
                // The button is found by its translated tooltip or text, so a caption left in the
                // other language gives null and fails the next check.
                QAbstractButton *button = actionOf(panel->tileAt(0), action);
                QVERIFY2(button, qPrintable(action));
                QCOMPARE(button->accessibleName(), action);
            }
            // The empty text is translated even though a learner is shown, so it is right from the
            // moment the list becomes empty.
            QCOMPARE(panel->emptyLabel()->text(), language.empty);
        }

        // A tile built while the page is in Afrikaans, for a learner without a name, a level or a story.
        dashboard->state()->studentsProviders().institutionStudentsSourceProvider().setValue(
            sharedRows({tabRow({{"slug", "kid-x"}})}));
        QTRY_COMPARE(nameOnTile(panel->tileAt(0)), QStringLiteral("Leerder"));
        QCOMPARE(detailsLine(), QStringLiteral("Leerder #: kid-x  •  Vlak: Nie gestel nie  •  Storie: Nie gestel nie  •  Spoed: Nie gestel nie"));
        QVERIFY(actionOf(panel->tileAt(0), QStringLiteral("Skrap")));
        KestrovaLanguageScope::select(&navigator, QStringLiteral("en"));
        // The fallback name follows the page as well, unlike a stored name such as Anika, which
        // stays the same.
        QTRY_COMPARE(nameOnTile(panel->tileAt(0)), QStringLiteral("Student"));
        QCOMPARE(detailsLine(), QStringLiteral("Student #: kid-x  •  Level: Not set  •  Story: Not set  •  Speed: Not set"));
        // A booked learner's line names the slot.
        const QVariantMap booked = tabRow({{"slug", "kid-b"}, {"scheduledSlot", "08:00"}});
        QVERIFY(studentTileDetailsLine(booked, QStringLiteral("af")).endsWith(QStringLiteral("  •  Geskeduleer 08:00")));
        // Called without a language, the line is in English.
        QVERIFY(studentTileDetailsLine(booked).endsWith(QStringLiteral("  •  Scheduled 08:00")));
    }

    // The dashboard keeps its notices in English; the panel shows them, and its own texts, in its
    // page's language, also after a change; so does a tile's home-lessons badge.
    void noticesInThePagesLanguage_data()
    {
        // An empty notice: none.
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("afrikaans");
        QTest::newRow("offline") << QStringLiteral("Offline mode — showing last synced students.")
                                 << "Vanlynmodus — die laaste gesinkroniseerde leerders word gewys.";
        QTest::newRow("guardian") << QStringLiteral("No students linked to this guardian account online yet.")
                                  << "Nog geen leerders is aanlyn aan hierdie voogrekening gekoppel nie.";
        // A notice without a translation is shown as it came, in either language.
        QTest::newRow("a notice without a row") << QStringLiteral("Service said no")
                                                << "Service said no";
        // Without a notice, the panel shows its general text for an empty list.
        QTest::newRow("no notice") << QString()
                                   << "Geen gekoppelde leerders gevind nie. Koppel asseblief die ouer/voog aan ’n leerder in Zentaro-admin.";
    }

    void noticesInThePagesLanguage()
    {
        QFETCH(QString, notice);
        // An empty text stands for no notice in the data and is handed to the panel as nullopt,
        // not as an empty notice.
        const bool noticed = !notice.isEmpty();
        QFETCH(QString, afrikaans);
        QTemporaryDir dir;
        Preferences preferences(dir.filePath(QStringLiteral("language.ini")));
        QWidget window;
        auto *page = new QWidget;
        auto *pageColumn = new QVBoxLayout(page);
        (new QVBoxLayout(&window))->addWidget(new KestrovaLanguageScope(page, &window, &preferences));
        KestrovaLanguageScope::select(page, QStringLiteral("en"));
        // Built before it is placed, as the tab builds it.
        auto *panel = new InstitutionStudentsPanel({});
        // The notice is set while the panel has no parent, so it cannot yet find a language scope
        // above it.
        panel->setStudents({}, false, noticed ? std::optional<QString>(notice) : std::nullopt);
        auto *homeLessons = new HomeLessonEligibilityBadge(10);
        // The language changes while neither the panel nor the badge is on the page, so both must
        // pick it up when they are placed and not from a change signal alone.
        KestrovaLanguageScope::select(page, QStringLiteral("af"));
        pageColumn->addWidget(panel);
        pageColumn->addWidget(homeLessons);
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(panel->emptyLabel()->text(), afrikaans);
        // The two labels part ways when there is no notice: the list area shows the general text,
        // while the notice card stays empty and hidden.
        QCOMPARE(panel->noticeLabel()->text(), noticed ? afrikaans : QString());
        QCOMPARE(panel->noticeCard()->isVisible(), noticed);
        QCOMPARE(panel->busyIndicator()->accessibleName(), QStringLiteral("Leerders word gelaai"));
        QCOMPARE(homeLessons->text(), QStringLiteral("KAN TUISLESSE ONTVANG"));
        KestrovaLanguageScope::select(page, QStringLiteral("en"));
        // Changing back must give the exact English notice again, which needs the original text
        // and not a translation of what is shown.
        QTRY_COMPARE(panel->emptyLabel()->text(), noticed ? notice : InstitutionStudentsPanel::kEmptyText);
        QCOMPARE(panel->noticeLabel()->text(), notice);
        QCOMPARE(panel->busyIndicator()->accessibleName(), QStringLiteral("Loading students"));
        QCOMPARE(homeLessons->text(), QStringLiteral("CAN RECEIVE HOME LESSONS"));
    }

    void onlyTilesNearTheViewportExist()
    {
        AcceptedInstitutionDashboard *dashboard = openStudentsTab(learnerList({{"kid-a", "Alice"}}));
        QVERIFY(dashboard);
        InstitutionStudentsPanel *panel = dashboard->studentsPanel();
        QList<QVariantMap> many;
        // Four padded digits keep the order by name equal to the order by number, so index 1999 is
        // "Learner 1999".
        for (int index = 0; index < 2000; ++index)
            many.append(tabRow({{"slug", QStringLiteral("kid-%1").arg(index, 4, 10, QLatin1Char('0'))},
                                {"name", QStringLiteral("Learner %1").arg(index, 4, 10, QLatin1Char('0'))}}));
        dashboard->state()->studentsProviders().institutionStudentsSourceProvider().setValue(sharedRows(many));
        QTRY_VERIFY(panel->tileAt(0));
        QTRY_VERIFY(!panel->column()->builtWidgets().isEmpty());
        const qsizetype built = panel->column()->builtWidgets().size();
        // The bound is loose on purpose, as the exact number depends on tile and window heights;
        // what matters is that it stays far below 2000.
        QVERIFY2(built < 40, qPrintable(QString::number(built)));
        // A row outside the built range has no tile, and tileAt() says so with null.
        QVERIFY(!panel->tileAt(1999));

        QScrollBar *bar = dashboard->studentsScroll()->verticalScrollBar();
        // The lambda runs again at each retry and scrolls to the current maximum, which can change
        // as tiles are built and the column's height is corrected. Scrolling once could stop short
        // of the last learner.
        QTRY_VERIFY([&] {
            bar->setValue(bar->maximum());
            return panel->tileAt(1999) != nullptr;
        }());
        QCOMPARE(nameOnTile(panel->tileAt(1999)), QStringLiteral("Learner 1999"));
        // Tiles left behind must go out of use. If they stayed, the number built would grow with
        // the distance scrolled, which the last check rules out.
        QVERIFY(!panel->tileAt(0));
        QVERIFY(panel->column()->builtWidgets().size() < 40);
    }
};

// The .moc file included below is needed because the Q_OBJECT class is defined in this .cpp;
// without it the class's meta-object code would be missing at link time.
KESTROVA_WIDGET_TEST_MAIN(InstitutionStudentsTabTest)
#include "institution_students_tab_test.moc"
