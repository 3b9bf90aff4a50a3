/*
 * Builds the Roster tab's column from bookings written to the database and checks it as a user
 * would meet it: texts, clicks on chips and pills, drops on bins, a language change. A test books
 * learners with openWith, acts on widgets or on the roster state, then reads the column again.
 * State changes redraw the column later, not at once, so column() first waits for a pending
 * rebuild and hands out the current widget. Pointers to pills and chips should therefore be
 * fetched anew after each change, except where a test checks that nothing was rebuilt.
 */
#include "await_task.h"
#include "fake_institution_dashboard_dialogs.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "features/centre/dashboard/roster/roster_card.h"
#include "features/centre/dashboard/views/institution_dashboard_header.h"
#include "platform/preferences.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/map_drag_payload.h"
#include "kit/ui/round_drop_target.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {
// Monday 07:40 lies in the first slot, 07:30 to 08:15, so slot 0 is the current one when a test
// starts.
const QDateTime kColumnMonday(QDate(2026, 1, 5), QTime(7, 40));

// Does nothing, so no extra roster reload follows the learners and redraws the column during a
// test.
QCoro::Task<> noColumnReloadAfterLearners()
{
    co_return;
}

// Reads only the buttons inside the header controls, not those on pills or bins. Four chips with
// fixed texts come first, so index 4 is the selection chip, and "Clear" follows it while learners
// are selected.
QStringList chipTexts(QWidget *column)
{
    QStringList texts;
    auto *controls = column->findChild<QWidget *>(QStringLiteral("timetableHeaderControls"));
    for (QPushButton *chip : controls->findChildren<QPushButton *>())
        texts.append(chip->text());
    return texts;
}

// Searches the whole column for the exact text, count included: with one learner selected the chip
// is found as "Done (1)", not as "Done". Null when nothing matches.
QPushButton *chipNamed(QWidget *column, const QString &text)
{
    for (QPushButton *chip : column->findChildren<QPushButton *>()) {
        if (chip->text() == text)
            return chip;
    }
    return nullptr;
}

// A pill is known by the slug in its drag payload, which it carries in selection mode too, when it
// cannot be dragged. The pointer is good only until the pills are drawn again.
RosterPillHolder *pillOf(QWidget *column, const QString &key)
{
    for (RosterPillHolder *holder : column->findChildren<RosterPillHolder *>()) {
        if (holder->dragPayload().value("slug").toString() == key)
            return holder;
    }
    return nullptr;
}

// The bins are neither labels nor buttons, so their caption is read through their own type. For
// another kind of widget the marker text makes the comparison fail with a readable message.
QString shownText(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *bin = qobject_cast<const RoundDropTarget *>(widget))
        return bin->label();
    return QStringLiteral("<not a text>");
}

// The pill of `key` is drawn for selection mode (a pill there is not dragged).
bool pillSelectable(QWidget *column, const QString &key)
{
    // A missing pill counts as not selectable, so the check can be repeated while the column is
    // being redrawn.
    const RosterPillHolder *holder = pillOf(column, key);
    return holder && !holder->isDraggable();
}
} // namespace

// The Roster tab's column on a real dashboard: its texts, the header chips and the pills driven by
// clicks, removals through the bins, a failing build and the clock redraw.
class RosterTabColumnTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    // Shared with the dashboard's options: the test sets the answers here and reads back which
    // questions were shown.
    std::shared_ptr<FakeInstitutionDashboardDialogs> m_dialogs;
    // Not owned. It comes from the fixture's open() and is cleared before the fixture goes.
    AcceptedInstitutionDashboard *m_dashboard = nullptr;

    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // Books `learners` at `slot` on Monday and opens the dashboard on its Roster tab.
    InstitutionDashboardState *openWith(const QList<std::pair<QString, QString>> &bookings)
    {
        // The rows are written before the dashboard opens, so its first load finds them. The slot
        // text goes in as given, which lets a test book an invalid time such as "later".
        for (const auto &[learner, slot] : bookings) {
            if (!fixture().side().exec(
                    QStringLiteral("INSERT INTO schedule (franchise_id, day, week_day, slot, student_slug, "
                                   "teaching_space_slug) VALUES ('c1', '2026-01-05', 'Mon', ?, ?, '')"),
                    {slot, learner}))
                return nullptr;
        }
        m_dashboard = fixture().open(QVariantMap{{"franchiseId", "c1"}});
        InstitutionDashboardState *state = m_dashboard->state();
        // Null after a failed insert or a load that takes over a minute, so callers check the
        // result before using it.
        if (!QTest::qWaitFor([state] { return state->initialDataLoaded() && !state->roster().rosterLoading(); }, 60000))
            return nullptr;
        // One more load is run to its end, and then the rebuild it may cause, so the caller starts
        // with a column that shows the bookings.
        awaitTask(state->roster().loadRoster(false));
        settle();
        return state;
    }

    // QVERIFY leaves only this function when it fails. The test is marked as failed, but the
    // caller carries on with its next line.
    void settle()
    {
        QVERIFY(QTest::qWaitFor([this] { return !m_dashboard->rosterRebuildPending(); }, 5000));
    }

    // Waiting first matters: a change of state only marks the column for rebuilding, and reading
    // at once could return the old widgets.
    QWidget *column()
    {
        settle();
        return m_dashboard->rosterColumn();
    }

private Q_SLOTS:
    void init()
    {
        Preferences::instance().clear();
        Clock::setNow(kColumnMonday);
        m_dialogs = std::make_shared<FakeInstitutionDashboardDialogs>();
        InstitutionDashboardOptions options = InstitutionDashboardFixture::shortOptions();
        options.rosterReloadAfterStudents = noColumnReloadAfterLearners;
        // Goes into the options before the fixture is built from them, so the questions asked by
        // this dashboard reach the fake.
        options.dialogs = m_dialogs;
        m_fixture = std::make_unique<InstitutionDashboardFixture>(options);
    }

    // The plain pointer is cleared before the fixture destroys what it points to. The dialogs and
    // the clock follow, once the dashboard no longer needs them.
    void cleanup()
    {
        ErrorZone::resetHandler();
        m_dashboard = nullptr;
        m_fixture.reset();
        m_dialogs.reset();
        Clock::reset();
    }

    void columnTexts()
    {
        // Only "07:30" is a valid slot time. "8am" and "later" cannot be placed, which gives the 2
        // in the warning, while kid-a lands in slot 0 and becomes the first learner.
        InstitutionDashboardState *state = openWith({{"kid-a", "07:30"}, {"kid-b", "8am"}, {"kid-c", "later"}});
        QVERIFY(state);
        // The timetable's spaces and sessions load on their own; the caption says so until then.
        const auto caption = [this] {
            const QLabel *label = column()->findChild<QLabel *>(QStringLiteral("timetableHeaderCaption"));
            return label ? label->text() : QString();
        };
        // The caption is looked up again on each try, so a column rebuilt in the meantime is read
        // and not the one from the first try.
        QTRY_COMPARE(caption(), QStringLiteral("Roster time controls only the start time and slot duration."));
        QWidget *shown = column();
        QVERIFY(shown->findChild<RosterCard *>());
        QCOMPARE(shown->findChild<QLabel *>(QStringLiteral("rosterUnplacedWarning"))->text(),
                 QStringLiteral("2 saved bookings have an invalid time. Check the slot times."));
        QCOMPARE(shown->findChild<QLabel *>(QStringLiteral("rosterInfoText"))->text(),
                 QStringLiteral("Kestrova stores spaces, sessions and student slots in the shared Centre roster. Changes "
                                "appear on other devices and in Parent after sync. Offline edits stay queued until "
                                "connection returns."));
        QVERIFY(shown->findChild<QLabel *>(QStringLiteral("rosterInfoIcon")));
        auto *dayChip = shown->findChild<QPushButton *>(QStringLiteral("rosterDayChip"));
        QCOMPARE(dayChip->text(), QStringLiteral("Monday"));
        // 1 January 2026 is a Thursday, so week 1 ends on Sunday 4 January and Monday the 5th
        // opens week 2.
        QCOMPARE(dayChip->toolTip(), QStringLiteral("Mon, 05/01/2026 • Week 2"));
        // Without a status text the label is not built at all; the same holds for the warning when
        // every booking fits.
        QVERIFY(!shown->findChild<QLabel *>(QStringLiteral("roster_import_status")));
        QCOMPARE(state->roster().firstRosterSlotIndex(), std::optional<int>(0));
        QCOMPARE(state->firstRosterSlug(), std::optional<QString>(QStringLiteral("kid-a")));
        // The tour learner's Play and Edit carry their anchors.
        QCOMPARE(state->tourTargets().rosterPlayButton->widget()->objectName(), QStringLiteral("rosterPillPlay"));
        // Each pill has its own Edit button, so the anchor is checked by its place inside the pill
        // of kid-a.
        QVERIFY(pillOf(shown, "kid-a")->isAncestorOf(state->tourTargets().rosterEditButton->widget()));

        state->roster().setRosterRefreshing(true);
        state->roster().setRosterStatusText(QStringLiteral("Roster imported"));
        // Fetched again because the two setters above cause a rebuild. While refreshing, the
        // progress widget is present and the info icon is gone.
        shown = column();
        auto *status = shown->findChild<QLabel *>(QStringLiteral("roster_import_status"));
        QCOMPARE(status->text(), QStringLiteral("Roster imported"));
        QVERIFY(status->font().bold());
        QVERIFY(shown->findChild<QWidget *>(QStringLiteral("rosterRefreshProgress")));
        QVERIFY(!shown->findChild<QLabel *>(QStringLiteral("rosterInfoIcon")));
    }

    void noWarningWhenEveryBookingFits()
    {
        QVERIFY(openWith({{"kid-a", "07:30"}}));
        QVERIFY(!column()->findChild<QLabel *>(QStringLiteral("rosterUnplacedWarning")));
    }

    // The tab is built under its page's language scope, as the program builds it: it opens in
    // Afrikaans, reads English after a change and Afrikaans again after another.
    void speaksThePagesLanguage()
    {
        QTemporaryDir dir;
        // The language choice goes to a settings file in a temporary folder, apart from the shared
        // Preferences instance that the other tests clear.
        Preferences preferences(dir.filePath(QStringLiteral("language.ini")));
        Navigator &navigator = fixture().navigator();
        // Declared before the guard below, so the guard runs first when the function ends, a
        // failed check included. Otherwise the window would delete the navigator as its child, and
        // the fixture would delete it a second time.
        QWidget window;
        auto *scope = new KestrovaLanguageScope(&navigator, &window, &preferences);
        (new QVBoxLayout(&window))->addWidget(scope);
        // The fixture deletes its navigator: it leaves the window first.
        const auto release = qScopeGuard([&navigator] { navigator.setParent(nullptr); });
        // Chosen before the dashboard opens, so the first build is already in Afrikaans and not a
        // translation of an English one.
        KestrovaLanguageScope::select(&navigator, QStringLiteral("af"));
        window.resize(1100, 900);
        window.show();
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Both bookings are needed for the table: kid-a gives a pill with Play and Edit, kid-c
        // gives the warning with a count of 1. The slots left without learners show the empty
        // text.
        QVERIFY(openWith({{"kid-a", "07:30"}, {"kid-c", "later"}}));

        // Says which property a row compares, since some widgets, such as the day chip, appear
        // once for their text and once for their tooltip.
        enum class Read { text, toolTip };
        struct Shown
        {
            const char *name;
            Read read;
            QString english;
            QString afrikaans;
        };
        const QList<Shown> shown{
            {"rosterSetTimeChip", Read::text, "Set Time", "Stel tyd"},
            {"rosterSpacesChip", Read::text, "Spaces", "Spasies"},
            {"rosterRefreshChip", Read::text, "Refresh roster", "Verfris rooster"},
            {"rosterGenerateWeekChip", Read::text, "Generate Week", "Skep week"},
            {"rosterSelectChip", Read::text, "Select", "Kies"},
            {"timetableHeaderCaption", Read::text, "Roster time controls only the start time and slot duration.",
             "Roostertyd bepaal net die begintyd en hoe lank ’n gleuf duur."},
            {"rosterInfoText", Read::text,
             "Kestrova stores spaces, sessions and student slots in the shared Centre roster. Changes appear on other "
             "devices and in Parent after sync. Offline edits stay queued until connection returns.",
             "Kestrova bewaar spasies, sessies en leerderplekke in die gedeelde sentrumrooster. Veranderinge verskyn ná "
             "sinkronisering op ander toestelle en by Ouer. Vanlyn-wysigings wag in die ry totdat die verbinding terug is."},
            {"rosterUnplacedWarning", Read::text, "1 saved bookings have an invalid time. Check the slot times.",
             "1 gestoorde besprekings het ’n ongeldige tyd. Kyk na die gleuftye."},
            {"rosterDayChip", Read::text, "Monday", "Maandag"},
            {"rosterDayChip", Read::toolTip, "Mon, 05/01/2026 • Week 2", "Ma, 05/01/2026 • Week 2"},
            {"rosterTodayBadge", Read::text, "Today", "Vandag"},
            {"rosterPreviousDay", Read::toolTip, "Previous day", "Vorige dag"},
            {"rosterNextDay", Read::toolTip, "Next day", "Volgende dag"},
            {"rosterDayModeChip", Read::text, "Day", "Dag"},
            {"rosterSessionModeChip", Read::text, "Session", "Sessie"},
            {"rosterSpaceChip", Read::text, "Space", "Spasie"},
            {"rosterCatchupBin", Read::text, "Catch-Up", "Inhaalwerk"},
            {"rosterHomeBin", Read::text, "Do-At-Home", "Doen tuis"},
            {"rosterRemoveBin", Read::text, "Remove", "Verwyder"},
            {"rosterSlotAdd", Read::text, "Add", "Voeg by"},
            {"rosterSlotAdd", Read::toolTip, "Add students", "Voeg leerders by"},
            {"rosterSlotEmpty", Read::text, "No students scheduled", "Geen leerders geskeduleer nie"},
            {"rosterPillPlay", Read::toolTip, "Play", "Speel"},
            {"rosterPillEdit", Read::toolTip, "Edit", "Wysig"},
        };
        // Looks the widget up on every call, because a language change may rebuild the column. A
        // missing widget gives a text with its name in it, so the failed comparison tells which
        // row it was. Where several widgets share a name, only the first one found is read.
        const auto read = [this](const Shown &item) {
            const QWidget *widget = column()->findChild<QWidget *>(QLatin1String(item.name));
            if (!widget)
                return QStringLiteral("<no %1>").arg(QLatin1String(item.name));
            return item.read == Read::text ? shownText(widget) : widget->toolTip();
        };
        // English in the middle proves the change away from the opening language, and the second
        // Afrikaans pass proves the way back.
        for (const QString &language : {QStringLiteral("af"), QStringLiteral("en"), QStringLiteral("af")}) {
            KestrovaLanguageScope::select(&navigator, language);
            for (const Shown &item : shown)
                QTRY_COMPARE(read(item), language == QLatin1String("af") ? item.afrikaans : item.english);
        }

        // The selection chips and the bins' "use selected", pressed in Afrikaans.
        InstitutionDashboardState *state = m_dashboard->state();
        QTest::mouseClick(column()->findChild<QPushButton *>(QStringLiteral("rosterSelectChip")), Qt::LeftButton);
        QTRY_VERIFY(state->roster().rosterSelectionMode());
        // The chip after the four fixed ones. value() gives an empty text when the list is
        // shorter, so the check can go on trying during a rebuild.
        QTRY_COMPARE(chipTexts(column()).value(4), QStringLiteral("Klaar"));
        QTRY_VERIFY(pillSelectable(column(), "kid-a"));
        QTest::mouseClick(pillOf(column(), "kid-a"), Qt::LeftButton);
        QTRY_COMPARE(state->roster().rosterSelection(), QStringList{"kid-a"});
        // Drops the four fixed chips and adds the button of the Catch-Up bin. With kid-a selected
        // in English that makes "Done (1)", "Clear", "Use selected (1)". A button that is not
        // there yet adds an empty text.
        const auto selectionTexts = [this] {
            const auto *apply = column()->findChild<QPushButton *>(QStringLiteral("rosterCatchupBinUseSelected"));
            return chipTexts(column()).mid(4) << (apply ? apply->text() : QString());
        };
        QTRY_COMPARE(selectionTexts(), (QStringList{"Klaar (1)", "Maak skoon", "Gebruik gekose (1)"}));
        // The count has to stay at 1 through both changes: a new language redraws the texts but
        // must not lose the selection.
        KestrovaLanguageScope::select(&navigator, QStringLiteral("en"));
        QTRY_COMPARE(selectionTexts(), (QStringList{"Done (1)", "Clear", "Use selected (1)"}));
        KestrovaLanguageScope::select(&navigator, QStringLiteral("af"));
        QTRY_COMPARE(selectionTexts(), (QStringList{"Klaar (1)", "Maak skoon", "Gebruik gekose (1)"}));
        // The chip is found by object name, as its text depends on the language. Pressing it also
        // leaves selection mode, so the chip reads "Kies" again.
        QTest::mouseClick(column()->findChild<QPushButton *>(QStringLiteral("rosterClearChip")), Qt::LeftButton);
        QTRY_VERIFY(!state->roster().rosterSelectionMode());
        QTRY_COMPARE(chipTexts(column()).value(4), QStringLiteral("Kies"));
    }

    // Follows the three ways out of selection mode: "Clear", "Done", and a second click on the
    // only selected pill. Each must leave the selection empty, or the next round would start with
    // old learners in it.
    void chipsAndPillsDriveTheSelection()
    {
        InstitutionDashboardState *state = openWith({{"kid-a", "07:30"}, {"kid-b", "07:30"}});
        QVERIFY(state);
        const QStringList fixed{"Set Time", "Spaces", "Refresh roster", "Generate Week"};
        QCOMPARE(chipTexts(column()), fixed + QStringList{"Select"});
        RosterPillHolder *kidA = pillOf(column(), "kid-a");
        QVERIFY(kidA->isDraggable());
        // The payload names the learner and the slot index the drag starts from: 07:30 is slot 0.
        QCOMPARE(kidA->dragPayload(), (QVariantMap{{"slug", "kid-a"}, {"from", 0}}));

        QTest::mouseClick(chipNamed(column(), "Select"), Qt::LeftButton);
        QTRY_VERIFY(state->roster().rosterSelectionMode());
        // A roster read landing now, before anybody is chosen, leaves the mode on.
        awaitTask(state->roster().loadRoster(false));
        QVERIFY(state->roster().rosterSelectionMode());
        // With nobody chosen the chip has no count and there is no "Clear"; with two chosen it
        // reads "Done (2)" and "Clear" follows.
        QCOMPARE(chipTexts(column()), fixed + QStringList{"Done"});
        QTRY_VERIFY(pillSelectable(column(), "kid-a"));
        QTest::mouseClick(pillOf(column(), "kid-a"), Qt::LeftButton);
        QTRY_COMPARE(state->roster().rosterSelection(), QStringList{"kid-a"});
        // The pill is looked up again, because the first click changed the selection and may have
        // redrawn the pills.
        QTest::mouseClick(pillOf(column(), "kid-b"), Qt::LeftButton);
        QTRY_COMPARE(state->roster().rosterSelection(), (QStringList{"kid-a", "kid-b"}));
        QCOMPARE(chipTexts(column()), fixed + QStringList({"Done (2)", "Clear"}));
        QTest::mouseClick(chipNamed(column(), "Clear"), Qt::LeftButton);
        QTRY_VERIFY(!state->roster().rosterSelectionMode());
        QVERIFY(state->roster().rosterSelection().isEmpty());

        // "Done" empties the selection too; unselecting the last learner leaves the mode.
        QTest::mouseClick(chipNamed(column(), "Select"), Qt::LeftButton);
        QTRY_VERIFY(state->roster().rosterSelectionMode());
        // The column shows the mode once its pills are drawn again: click those, not the old ones.
        QTRY_VERIFY(pillSelectable(column(), "kid-b"));
        QTest::mouseClick(pillOf(column(), "kid-b"), Qt::LeftButton);
        QTRY_COMPARE(state->roster().rosterSelection(), QStringList{"kid-b"});
        QTest::mouseClick(chipNamed(column(), "Done (1)"), Qt::LeftButton);
        QTRY_VERIFY(!state->roster().rosterSelectionMode());
        QVERIFY(state->roster().rosterSelection().isEmpty());
        QTest::mouseClick(chipNamed(column(), "Select"), Qt::LeftButton);
        QTRY_VERIFY(state->roster().rosterSelectionMode());
        QTRY_VERIFY(pillSelectable(column(), "kid-a"));
        QTest::mouseClick(pillOf(column(), "kid-a"), Qt::LeftButton);
        QTRY_COMPARE(state->roster().rosterSelection(), QStringList{"kid-a"});
        QTest::mouseClick(pillOf(column(), "kid-a"), Qt::LeftButton);
        // The second click on kid-a takes away the last learner, which ends the mode without a
        // chip being pressed.
        QTRY_VERIFY(!state->roster().rosterSelectionMode());
    }

    // Covers both ways to the "Remove" bin. A dropped pill is removed without a question, while
    // the button for the whole selection asks first.
    void removalsThroughTheBins()
    {
        InstitutionDashboardState *state = openWith({{"kid-a", "07:30"}, {"kid-b", "07:30"}, {"kid-c", "08:15"}});
        QVERIFY(state);
        // Dragging the only selected learner onto "Remove" ends selection mode.
        state->roster().toggleRosterSelectionMode();
        state->roster().toggleRosterStudentSelection("kid-a");
        // Taken after both toggles, so the card belongs to the column that shows the selection and
        // is not about to be replaced.
        RosterCard *card = column()->findChild<RosterCard *>();
        // The same payload a dragged pill carries, with kid-a in slot 0. The events keep only a
        // pointer to it, so it must live until the drop has been handled.
        std::unique_ptr<QMimeData> mime(MapDragPayload::toMimeData({{"slug", "kid-a"}, {"from", 0}}));
        const QPoint at(card->removeBin()->width() / 2, 60);
        // A drop is normally preceded by an enter event, in which the target accepts the payload,
        // so both are sent in that order. sendEvent delivers them directly, which is why the
        // result is checked right after without waiting.
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card->removeBin(), &enter);
        QDropEvent drop(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card->removeBin(), &drop);
        QVERIFY(!state->studentSlotIndex().contains("kid-a"));
        QVERIFY(!state->roster().rosterSelectionMode());

        // "Use selected" under "Remove" asks, then removes both.
        state->roster().toggleRosterSelectionMode();
        state->roster().toggleRosterStudentSelection("kid-b");
        state->roster().toggleRosterStudentSelection("kid-c");
        // The answer is set before the click, because the question comes up while the click is
        // being handled.
        m_dialogs->confirmAnswers = {true};
        auto *useSelected = column()->findChild<QPushButton *>(QStringLiteral("rosterRemoveBinUseSelected"));
        QCOMPARE(useSelected->text(), QStringLiteral("Use selected (2)"));
        QTest::mouseClick(useSelected, Qt::LeftButton);
        // The message comes at the end of the removal, so waiting for it lets the checks below
        // read the state once, without retrying.
        QTRY_COMPARE(fixture().navigator().snackBarMessage(), QStringLiteral("2 students removed from the roster"));
        QCOMPARE(m_dialogs->confirmationsShown.size(), 1);
        QVERIFY(state->studentSlotIndex().isEmpty());
        QVERIFY(pillOf(column(), "kid-b") == nullptr);
    }

    void aFailingBuildShowsItsText()
    {
        InstitutionDashboardState *state = openWith({{"kid-a", "07:30"}});
        QVERIFY(state);
        // Arms the failure before the change of view mode, which is what causes the next build.
        state->roster().failNextRosterBuildForTesting();
        state->roster().setRosterViewMode(DashboardRoster::RosterViewMode::session);
        // After a failed build the column itself is a label with the message, not a container
        // holding one. The header above it has to stay visible.
        auto *failure = qobject_cast<QLabel *>(column());
        QVERIFY(failure);
        QCOMPARE(failure->text(), QStringLiteral("Roster failed to build. Check logs."));
        QVERIFY(m_dashboard->header()->isVisible());
        // Only one build fails. Changing the mode back causes another build, and the card is there
        // again.
        state->roster().setRosterViewMode(DashboardRoster::RosterViewMode::day);
        QVERIFY(column()->findChild<RosterCard *>());
    }

    void theClockMovesOnlyTheMark()
    {
        InstitutionDashboardState *state = openWith({{"kid-a", "07:30"}, {"kid-b", "08:15"}});
        QVERIFY(state);
        // The three timers are stopped so that none of them can reload or redraw the roster
        // between the two readings. The clock signal is then sent by hand.
        state->clockTimer()->stop();
        state->outboxTimer()->stop();
        state->activityTimer()->stop();
        settle();
        RosterCard *card = m_dashboard->rosterCard();
        QCOMPARE(card->currentSlotIndex(), 0);
        // Keeps the pill pointers from before the change, to compare them with those on the card
        // afterwards.
        const QList<RosterPillHolder *> pills = card->findChildren<RosterPillHolder *>();
        QCOMPARE(pills.size(), 2);
        // 07:40 plus 45 minutes is 08:25, which lies in the slot that starts at 08:15, so the
        // current index goes from 0 to 1.
        Clock::setNow(kColumnMonday.addSecs(45 * 60));
        Q_EMIT state->rosterClockChanged();
        QCOMPARE(card->currentSlotIndex(), 1);
        // isHidden tells whether the mark itself was hidden. isVisible would also depend on the
        // widgets around it being shown.
        QVERIFY(!card->slotCard(1)->findChild<QWidget *>(QStringLiteral("rosterCurrentSlotMark"))->isHidden());
        QVERIFY(card->slotCard(0)->findChild<QWidget *>(QStringLiteral("rosterCurrentSlotMark"))->isHidden());
        // The same card and the same pill objects, not just equal ones: the clock moves the mark
        // without a rebuild, so a drag or click under way keeps its widget.
        QCOMPARE(m_dashboard->rosterCard(), card);
        QCOMPARE(card->findChildren<RosterPillHolder *>(), pills);
    }
};

KESTROVA_WIDGET_TEST_MAIN(RosterTabColumnTest)

#include "roster_tab_column_test.moc"
