/*
 * Opens the institution dashboard through the fixture's navigator and checks what a user would
 * see: title, tabs, look, tour anchors, snack bar and day label. Each case gets its own fixture
 * from init() and loses it in cleanup(), so rows added to the database reach only that case. Rows
 * must be in place before fixture().open(), because opening the page starts the lookup of the
 * centre. Cases about the looked-up record then call settle(), since the title changes only when
 * that asynchronous work has ended.
 */
#include "await_task.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/games/zoralune_backdrop.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "features/centre/dashboard/views/dashboard_action_icon.h"
#include "features/centre/dashboard/views/institution_dashboard_header.h"
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/help/onboarding/dashboard_tour_targets.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "screens/story_builder/story_builder_screen.h"
#include "screens/story_builder/story_builder_screen_state.h"

#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTest>

#include <memory>

namespace {
// Reads the title from the label itself, so the cases check the text on the page and not only the
// name held by the state.
QString dashboardTitle(AcceptedInstitutionDashboard *dashboard)
{
    return dashboard->header()->titleLabel()->text();
}

// Samples every seventh pixel in both directions. An image of 320 by 240 gives 46 columns and 35
// rows, so 1610 samples. The result is a lower bound, as a colour that falls between the sampled
// points isn't counted.
int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}
} // namespace

class InstitutionDashboardPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;

    // Dereferences the pointer without a check, so it may be called only between init() and
    // cleanup().
    InstitutionDashboardFixture &fixture() { return *m_fixture; }

    // The centre lookup and the after-frame work the page started have ended: what still runs is
    // the push of each open page, which ends when the page closes.
    void settle()
    {
        // Gives work that is already posted to the event loop a chance to start, so the count
        // below isn't read before that work has begun.
        QCoreApplication::processEvents();
        // With one open page the depth is 1, so this waits until a single task is left. A timeout
        // marks the case as failed but returns only from settle(), not from the case that called
        // it.
        QTRY_COMPARE(ErrorZone::running(), fixture().navigator().depth());
    }

private Q_SLOTS:
    // Qt Test runs this before each case and each data row, so the long periods are set before any
    // case opens the page.
    void init()
    {
        m_fixture = std::make_unique<InstitutionDashboardFixture>();
        // No periodic work in these cases, so the page's own work can be waited for.
        for (auto *period : {&fixture().options().clockPeriod, &fixture().options().outboxPeriod,
                             &fixture().options().activityPeriod})
            *period = std::chrono::hours(1);
    }
    // Runs after a failed check as well, so a case that stops early still gives up its page and
    // database before the next one starts.
    void cleanup() { m_fixture.reset(); }

    void withoutArgumentsNoCentreRecordIsRead()
    {
        // A row whose slug is empty would answer a lookup of the empty id.
        QVERIFY(fixture().addFranchise(QString(), QStringLiteral("Wrong")));
        AcceptedInstitutionDashboard *dashboard = fixture().open();
        QVERIFY(dashboard);
        InstitutionDashboardState *state = dashboard->state();
        // The wait matters for a case that expects nothing to happen: without it the checks could
        // pass before a lookup had time to answer with "Wrong".
        settle();

        QCOMPARE(state->franchiseId(), QString());
        // "Center" is the name used when the route gives none. The title puts "Welcome, " before
        // it and " Centre" after it, hence "Welcome, Center Centre" below.
        QCOMPARE(state->centreName(), QStringLiteral("Center"));
        QCOMPARE(state->centreAvatar(), QString());
        // An empty optional shows that no lookup was made. The title alone couldn't tell that
        // apart from a lookup that found nothing.
        QVERIFY(!state->lookedUpFranchiseId().has_value());
        QCOMPARE(dashboardTitle(dashboard), QStringLiteral("Welcome, Center Centre"));
        // The expected text is built from the state's own selected day, so the check holds on
        // whatever date it runs.
        QCOMPARE(dashboard->header()->dayLabel()->text(), InstitutionDashboardState::dayLabel(state->selectedDay()));
    }

    // Each row pairs the route's arguments with one stored record, then gives the id and title
    // that must result. A name in the record wins over the route's name, and the route's name wins
    // over "Center".
    void routeArgumentsReadTheCentreRecord_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("rowSlug");
        QTest::addColumn<QString>("rowName");
        QTest::addColumn<bool>("tableWithoutNames");
        QTest::addColumn<QString>("franchiseId");
        QTest::addColumn<QString>("title");

        QTest::newRow("record names the centre")
            << QVariant(QVariantMap{{"franchiseId", "C1"}}) << "C1" << "Alpha" << false << "C1"
            << "Welcome, Alpha Centre";
        // The empty record name is never stored here: the true flag selects a table that has no
        // name column at all.
        QTest::newRow("record without a name keeps the route's")
            << QVariant(QVariantMap{{"franchiseId", "C1"}}) << "C1" << "" << true << "C1" << "Welcome, Center Centre";
        // The stored record is C1 while the route asks for C9, so nothing matches and "Riverside"
        // from the route must stay in the title.
        QTest::newRow("unknown centre keeps the route's name")
            << QVariant(QVariantMap{{"franchiseId", "C9"}, {"franchiseName", "Riverside"}}) << "C1" << "Alpha" << false
            << "C9" << "Welcome, Riverside Centre";
        // The id arrives as a JSON number, not as text. It has to become exactly "7", with no
        // decimals, to match the slug of the stored record.
        QTest::newRow("number id read as text")
            << QVariant(QJsonObject{{"franchiseId", 7}}.toVariantMap()) << "7" << "Seven" << false << "7"
            << "Welcome, Seven Centre";
        // The stored slug is empty, so a lookup made with the missing id would match this record
        // and put "Wrong" in the title.
        QTest::newRow("map without franchiseId reads nothing")
            << QVariant(QVariantMap{{"franchiseName", "Hill"}}) << "" << "Wrong" << false << "" << "Welcome, Hill Centre";
    }

    void routeArgumentsReadTheCentreRecord()
    {
        QFETCH(QVariant, arguments);
        QFETCH(QString, rowSlug);
        QFETCH(QString, rowName);
        QFETCH(bool, tableWithoutNames);
        QFETCH(QString, franchiseId);
        QFETCH(QString, title);

        if (tableWithoutNames) {
            // The table is rebuilt with the id and slug columns only, so the lookup finds a record
            // but no name in it. This has to happen before open(), which starts the lookup.
            QVERIFY(fixture().side().exec(QStringLiteral("DROP TABLE franchises")));
            QVERIFY(fixture().side().exec(QStringLiteral("CREATE TABLE franchises (id INTEGER PRIMARY KEY, franchise_id TEXT, slug TEXT)")));
            QVERIFY(fixture().side().exec(QStringLiteral("INSERT INTO franchises (slug) VALUES (?)"), {rowSlug}));
        } else {
            QVERIFY(fixture().addFranchise(rowSlug, rowName));
        }

        AcceptedInstitutionDashboard *dashboard = fixture().open(arguments);
        QVERIFY(dashboard);
        settle();
        QCOMPARE(dashboard->state()->franchiseId(), franchiseId);
        QCOMPARE(dashboardTitle(dashboard), title);
        // The view keeps what the route table built it with.
        QCOMPARE(dashboard->state()->viewFranchiseId(), dashboard->franchiseId());
    }

    // Clicks through the tabs and checks after each click that the state, the stacked widget, the
    // buttons and the tour targets agree on the same index.
    void tabButtonsShowTheirBodies()
    {
        AcceptedInstitutionDashboard *dashboard = fixture().open();
        QVERIFY(dashboard);
        const QList<DashboardActionIcon *> &buttons = dashboard->header()->tabButtons();
        // Checked first because the loops below index the lists with at(), which must stay in
        // range.
        QCOMPARE(buttons.size(), InstitutionDashboardState::kTabCount);
        QCOMPARE(dashboard->state()->selectedTab(), 0);

        const QStringList labels{"Roster", "Students", "Catch up", "Report Card", "Upload Stories"};
        const QStringList bodies{"rosterTabBody", "studentsTabBody", "catchupTabBody", "reportCardTabBody",
                                 "uploadStoriesTabBody"};
        // Tab 0 is selected at the start, so this order makes each click change the selection. It
        // covers all five tabs and ends on the first.
        for (int index : {4, 1, 3, 2, 0}) {
            QTest::mouseClick(buttons.at(index), Qt::LeftButton);
            QCOMPARE(dashboard->state()->selectedTab(), index);
            QCOMPARE(dashboard->tabBodies()->currentIndex(), index);
            QCOMPARE(dashboard->tabBodies()->currentWidget()->objectName(), bodies.at(index));
            // The target's widget must be the very body on show, so a tour that points at this tab
            // finds the right place.
            QCOMPARE(dashboard->state()->tabBodyTargets().at(index)->widget(), dashboard->tabBodies()->currentWidget());
            // All buttons are checked after each click, not just the clicked one. A button that
            // stayed bold or selected after losing the selection would be caught here.
            for (int other = 0; other < buttons.size(); ++other) {
                QCOMPARE(buttons.at(other)->labelWidget()->text(), labels.at(other));
                QCOMPARE(buttons.at(other)->labelWidget()->font().bold(), other == index);
                QCOMPARE(buttons.at(other)->isSelected(), other == index);
            }
            QCOMPARE(dashboard->state()->tabButtonTargets().at(index)->widget(), buttons.at(index));
        }
    }

    void storyBuilderOpensForTheViewsCentre()
    {
        AcceptedInstitutionDashboard *dashboard = fixture().open();
        QVERIFY(dashboard);
        // The story builder button lies in the body of this tab, so the tab has to be shown before
        // the button can be clicked.
        QTest::mouseClick(dashboard->header()->tabButtons().at(InstitutionDashboardState::uploadStoriesTab),
                          Qt::LeftButton);
        auto *button = dashboard->findChild<QPushButton *>(QStringLiteral("openStoryBuilderButton"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Open Story Builder"));
        QCOMPARE(dashboard->findChild<QLabel *>(QStringLiteral("uploadStoriesText"))->text(),
                 QStringLiteral("Create and upload local stories for your centre."));
        QTRY_VERIFY(button->isVisible());

        QTest::mouseClick(button, Qt::LeftButton);
        // Read straight after the click with no retry, so the click itself must put the new page
        // on top.
        auto *builder = qobject_cast<StoryBuilderScreen *>(fixture().navigator().topPage());
        QVERIFY(builder);
        // The dashboard was opened without arguments, so the builder gets the same empty id. A
        // depth of 2 shows that the dashboard stays below it.
        QCOMPARE(builder->state()->franchiseId(), QString());
        QCOMPARE(fixture().navigator().depth(), 2);
    }

    void classicModeShowsTheWatermarkInsteadOfTheBackdrop()
    {
        AcceptedInstitutionDashboard *dashboard = fixture().open();
        QVERIFY(dashboard);
        DashboardViewModeController &viewMode = dashboardViewModeProvider();
        // Compared before any change, so the page must take up the controller's mode on opening,
        // whichever mode that is.
        QCOMPARE(dashboard->viewScope()->mode(), viewMode.state());
        // Waits until the change of mode has finished, which is why the visibility checks that
        // follow need no retries.
        awaitTask(viewMode.setMode(DashboardViewMode::colourful));
        QVERIFY(dashboard->backdrop()->isVisible());
        QVERIFY(!dashboard->watermark()->isVisible());
        QVERIFY(!dashboard->classicBackground()->isVisible());

        awaitTask(viewMode.setMode(DashboardViewMode::classic));
        QCOMPARE(dashboard->viewScope()->mode(), DashboardViewMode::classic);
        QVERIFY(!dashboard->backdrop()->isVisible());
        QVERIFY(dashboard->watermark()->isVisible());
        QVERIFY(dashboard->classicBackground()->isVisible());
        // The watermark must let mouse events through, or it would take clicks meant for the
        // widgets it covers.
        QVERIFY(dashboard->watermark()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The header follows the look: its title takes the classic palette's strong text colour.
        QCOMPARE(dashboard->header()->titleLabel()->palette().color(QPalette::WindowText),
                 DashboardPalette::classic().textStrong);

        // Switching back shows that the widgets follow the mode in both directions and not just on
        // the first change.
        awaitTask(viewMode.setMode(DashboardViewMode::colourful));
        QVERIFY(dashboard->backdrop()->isVisible());
        QVERIFY(!dashboard->watermark()->isVisible());
    }

    void backdropIsFlatOnlyInTheClassicLook()
    {
        for (DashboardViewMode mode : {DashboardViewMode::classic, DashboardViewMode::colourful}) {
            auto *backdrop = new ZoraluneBackdrop();
            DashboardViewScope scope(mode, DashboardPalette::forMode(mode), backdrop);
            scope.resize(320, 240);
            // grab() renders the widget into a pixmap, so neither the scope nor the backdrop has
            // to be shown on screen.
            const QImage image = backdrop->grab().toImage();
            if (mode == DashboardViewMode::classic) {
                QCOMPARE(distinctColours(image), 1);
                // 10 isn't a multiple of 7, so this pixel lies off the sampled grid and adds one
                // more point to the check of the flat colour.
                QCOMPARE(QColor(image.pixel(10, 10)), ZoraluneBackdrop::kClassicColour);
            } else {
                // The limit is loose on purpose of the check: a flat fill gives 1 and fails, while
                // the picture may change in detail without touching this case.
                QVERIFY2(distinctColours(image) > 8, "the colourful backdrop shows its picture and veil");
            }
        }
    }

    void tourAnchorsAreMadeOnceInOrder()
    {
        const QStringList expected{
            "storyBuilderButton", "rosterDayPicker", "rosterSpaceButton", "rosterSlot", "rosterEditButton",
            "rosterPlayButton", "rosterCatchupButton", "rosterDoAtHomeButton", "rosterRemoveButton", "studentsSearch",
            "studentsList", "studentDashboardButton", "studentEvaluateButton", "studentDeleteButton",
            "studentPlayButton", "catchupClassTodo", "catchupStartLessonButton", "catchupClassDone", "catchupHomeTodo",
            "catchupHomeDone", "catchupViewReportButton", "reportSharing", "reportSearch", "reportFilters",
            "reportSelectMode", "evaluationActions", "evaluationSearch", "evaluationFilters", "evaluationSelectMode"};
        // The names and the anchors are compared in order, so an anchor added or moved in one list
        // has to be changed in this one too.
        QCOMPARE(DashboardTourTargets::names(), expected);

        AcceptedInstitutionDashboard *dashboard = fixture().open();
        QVERIFY(dashboard);
        const QList<CoachmarkTarget> anchors = dashboard->state()->tourTargets().ordered();
        QCOMPARE(anchors.size(), 29);
        QSet<CoachmarkTargetKey *> distinct;
        for (int i = 0; i < anchors.size(); ++i) {
            QVERIFY(anchors.at(i));
            QCOMPARE(anchors.at(i)->label(), expected.at(i));
            distinct.insert(anchors.at(i).get());
        }
        // The set holds pointers, so 29 entries mean that no two names share the same anchor
        // object.
        QCOMPARE(distinct.size(), 29);
        // The Upload Stories tab hasn't been opened here, so the button must exist and carry its
        // anchor from the moment the page is built.
        QCOMPARE(dashboard->state()->tourTargets().storyBuilderButton->widget(),
                 dashboard->findChild<QPushButton *>(QStringLiteral("openStoryBuilderButton")));
        // The Report Card tab's anchors are handed to the tours but carried by nothing yet.
        QVERIFY(!dashboard->state()->tourTargets().reportSearch->widget());
    }

    void snackBarOnlyWhileThePageIsOpen()
    {
        AcceptedInstitutionDashboard *dashboard = fixture().open();
        QVERIFY(dashboard);
        // The state is destroyed during this case. QPointer turns null when that happens, which
        // lets the last line wait for it.
        QPointer<InstitutionDashboardState> state(dashboard->state());
        Navigator &navigator = fixture().navigator();
        // The tags must arrive unchanged, as the message is compared character for character.
        state->showDashboardSnackBar(QStringLiteral("<b>Saved</b>"));
        QCOMPARE(navigator.snackBarMessage(), QStringLiteral("<b>Saved</b>"));
        // Clears the first message, so the empty text expected later can't be confused with a
        // message that was left over.
        navigator.clearSnackBars();

        navigator.replaceNamed(QStringLiteral("/institutionDashboard"), QVariantMap{{"franchiseName", "Other"}});
        // Right after the replacement the state still exists but is no longer mounted. A call in
        // that gap must show nothing, and the object itself goes a little later in the event loop.
        QVERIFY(state);
        QVERIFY(!state->isMounted());
        state->showDashboardSnackBar(QStringLiteral("Too late"));
        QCOMPARE(navigator.snackBarMessage(), QString());
        QTRY_VERIFY(!state);
    }

    void dayLabelIsEnglishWeekdayAndDate_data()
    {
        QTest::addColumn<QDateTime>("day");
        QTest::addColumn<QString>("label");
        // Day 5 and month 1 differ, so a label with the two swapped would read 01/05 and fail.
        QTest::newRow("monday") << QDateTime(QDate(2026, 1, 5), QTime(9, 0)) << "Mon, 05/01/2026";
        QTest::newRow("sunday, end of year") << QDateTime(QDate(2023, 12, 31), QTime(23, 59)) << "Sun, 31/12/2023";
        // An invalid date must give an empty label and no placeholder text.
        QTest::newRow("no date") << QDateTime() << "";
    }

    void dayLabelIsEnglishWeekdayAndDate()
    {
        QFETCH(QDateTime, day);
        QFETCH(QString, label);
        // With Afrikaans as the default locale, a label that took its day names from the default
        // would no longer read "Mon" or "Sun".
        QLocale::setDefault(QLocale(QLocale::Afrikaans, QLocale::SouthAfrica));
        QCOMPARE(InstitutionDashboardState::dayLabel(day), label);
        QLocale::setDefault(QLocale::c());
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its moc output is included below, where
// the full class is known.
KESTROVA_WIDGET_TEST_MAIN(InstitutionDashboardPageTest)
#include "institution_dashboard_page_test.moc"
