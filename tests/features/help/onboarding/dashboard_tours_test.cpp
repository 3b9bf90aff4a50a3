/*
 * Runs the dashboard's guided tours on a fake backend and checks the tour catalogue, the cards
 * that appear, the controls they point at and how each run ends. runTour starts a tour and feeds
 * its result into m_run; the tests then find each card by its counter with cardAt, press its
 * buttons, and read the end with outcome: true when finished, false after Exit. Reports and saved
 * assessments must be in place before openDashboard, and outcome needs an earlier runTour. The
 * pending student guide flag lives outside the fixture, so it is cleared around each test.
 */
#include "await_task.h"
#include "fake_institution_dashboard_dialogs.h"
#include "local/fake_report_cards.h"
#include "institution_dashboard_fixture.h"
#include "test_environment.h"

#include "core/kestrova_application.h"

#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/reports/report_cards/evaluations/evaluation_report_list.h"
#include "features/reports/report_cards/management/institution_report_cards_panel.h"
#include "features/reports/report_cards/management/report_management_workspace.h"
#include "features/centre/dashboard/views/institution_students_panel.h"
#include "features/records/student_sync/centre_roster_repository.h"
#include "features/help/support/coachmark_overlay.h"
#include "features/help/support/student_dashboard_guide.h"
#include "features/help/onboarding/dashboard_tour_controller.h"
#include "features/help/onboarding/tour_registry.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/institution_dashboard/institution_dashboard_state.h"
#include "kit/ui/reduced_motion.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

const QString kLearnersPath = QStringLiteral("/v1/app/students");

// learners(2) gives kid-000 and kid-001. Padding to three digits keeps text order equal to number
// order, so "Learner 010" sorts after "Learner 002".
QJsonArray learners(int count)
{
    QJsonArray list;
    for (int index = 0; index < count; ++index)
        list.append(QJsonObject{{"slug", QStringLiteral("kid-%1").arg(index, 3, 10, QLatin1Char('0'))},
                                {"name", QStringLiteral("Learner %1").arg(index, 3, 10, QLatin1Char('0'))}});
    return list;
}

// A missing label reads the same as an empty one, so the checks that "zida-guide-missing" is empty
// also hold when the card has no such label.
QString cardText(const QWidget *card, const char *name)
{
    const auto *label = card->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

// Window coordinates are what a card's target uses, so a control's rectangle can be compared with
// it directly, whatever the control's parent is.
QRectF windowRect(const QWidget *widget)
{
    return QRectF(widget->mapTo(widget->window(), QPointF(0, 0)), QSizeF(widget->size()));
}

} // namespace

// Lets the enum travel in a QVariant, which the data rows with a YarlaMenuAction column need.
Q_DECLARE_METATYPE(YarlaMenuAction)

class DashboardToursTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<InstitutionDashboardFixture> m_fixture;
    // Empty until runTour fills it. Each run gets a new result, because one that is already
    // complete would end the next wait at once.
    std::optional<SharedResult<bool>> m_run;

    // The learner list is set before the page opens, since opening starts the loading. Returns
    // null if the page does not open or its first data is not there within 10 seconds.
    AcceptedInstitutionDashboard *openDashboard(int learnerCount)
    {
        m_fixture->backend().overrideRoute("GET", kLearnersPath, FakeReply::json(learners(learnerCount)));
        AcceptedInstitutionDashboard *dashboard = m_fixture->open(QVariantMap{{"franchiseId", "C1"}});
        if (!dashboard)
            return nullptr;
        InstitutionDashboardState *state = dashboard->state();
        if (!QTest::qWaitFor([state] { return state->initialDataLoaded(); }, 10000))
            return nullptr;
        return dashboard;
    }

    // Returns while the tour is still running. The run ends only after its cards have been
    // pressed, so awaiting it here would block the test that has to press them.
    void runTour(AcceptedInstitutionDashboard *dashboard, YarlaMenuAction action)
    {
        m_run.emplace();
        feedSharedResult<bool>(dashboard->state()->tours().controller()->run(dashboard, action), *m_run);
    }

    // The card whose counter reads `counter`.
    CoachmarkOverlay *cardAt(const QString &counter, const QString &title = QString())
    {
        CoachmarkOverlay *found = nullptr;
        // The next card appears some time after a press, so this polls for up to 5 seconds and
        // gives null if none matches. Several tours have two steps and share the counter "1 / 2";
        // passing the title as well tells their cards apart.
        detail::spinUntil([&] {
            for (CoachmarkOverlay *card : m_fixture->navigator().window()->findChildren<CoachmarkOverlay *>()) {
                if (card->isVisible() && cardText(card, "zida-guide-counter") == counter
                    && (title.isEmpty() || cardText(card, "zida-guide-title") == title))
                    found = card;
            }
            return found != nullptr;
        }, 5000);
        return found;
    }

    // Takes the button's object name, such as "zida-guide-next", so the press does not depend on
    // the wording shown.
    static void press(CoachmarkOverlay *card, const char *button)
    {
        QTest::mouseClick(card->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
    }

    // No value means that the run was still going after 5 seconds, which keeps a stuck tour apart
    // from one that was left with false. Call runTour first, as m_run is read without a check.
    std::optional<bool> outcome()
    {
        if (!detail::spinUntil([this] { return m_run->isDone(); }, 5000))
            return std::nullopt;
        return m_run->get();
    }

private Q_SLOTS:
    void init()
    {
        ReducedMotion::setForTesting(true);
        setPendingStudentDashboardGuide(false);
        m_fixture = std::make_unique<InstitutionDashboardFixture>();
        m_fixture->options().dialogs = std::make_shared<FakeInstitutionDashboardDialogs>();
        m_fixture->options().tourTabWait = std::chrono::milliseconds(20);
        // With periods of an hour these jobs stay quiet for the length of a test.
        for (auto *period : {&m_fixture->options().clockPeriod, &m_fixture->options().outboxPeriod,
                             &m_fixture->options().activityPeriod})
            *period = std::chrono::hours(1);
    }

    void cleanup()
    {
        ErrorZone::resetHandler();
        // The fixture goes before the result, so a tour still running during teardown has its
        // result object in place.
        m_fixture.reset();
        m_run.reset();
        // The hand-off test can end with this flag set, and destroying the fixture does not clear
        // it.
        setPendingStudentDashboardGuide(false);
    }

    void catalogue()
    {
        using A = YarlaMenuAction;
        const QList<YarlaGuideEntry> entries = TourRegistry::allEntries();
        // The eleven entries are the nine tours listed further down plus the full tour and the
        // student dashboard. Those two have no definition of their own, which the checks below
        // confirm.
        QCOMPARE(entries.size(), 11);
        QCOMPARE(entries.first().action, A::fullTour);
        QCOMPARE(entries.first().title, QStringLiteral("Full Centre Tour"));
        QCOMPARE(entries.last().action, A::uploadStories);
        QVERIFY(!TourRegistry::definitionFor(A::fullTour));
        QVERIFY(!TourRegistry::definitionFor(A::studentDashboard));
        QCOMPARE(TourRegistry::entryFor(A::studentDashboard)->title, QStringLiteral("Student Dashboard"));
        QVERIFY(!TourRegistry::recommendedActionsForTab(3).contains(A::fullTour));
        // Tabs 7 and -1 have no tours of their own and fall back to the full tour alone, while tab
        // 3 has its own and leaves the full tour out of its recommendations.
        QCOMPARE(TourRegistry::recommendedActionsForTab(7), QList<A>{A::fullTour});
        QCOMPARE(TourRegistry::recommendedActionsForTab(-1), QList<A>{A::fullTour});
        const YarlaAreaSummary help = TourRegistry::currentAreaForTab(5);
        QCOMPARE(help.title, QStringLiteral("Help Centre"));
        // An area can have a title without a tour: the Help Centre on tab 5 offers no action.
        QVERIFY(!help.action);
        QCOMPARE(TourRegistry::currentAreaForTab(3).action, std::optional<A>(A::readingReports));

        // Tab and number of steps of every tour; every step points at an anchor.
        const DashboardTourTargets targets = DashboardTourTargets::create();
        // Each row holds the action, the tab its tour runs on and its number of steps. A tour that
        // gains or loses a step needs its count changed here and in the counters the other tests
        // wait for, such as "1 / 5" for students.
        const QList<std::tuple<A, int, int>> tours{
            {A::rosterSync, 0, 2}, {A::homeLessons, 0, 2}, {A::connectedData, 1, 2},
            {A::roster, 0, 8},     {A::students, 1, 5},    {A::catchup, 2, 6},
            {A::readingReports, 3, 4}, {A::evaluate, 3, 4}, {A::uploadStories, 4, 1},
        };
        for (const auto &[action, tab, count] : tours) {
            const TourDefinition *definition = TourRegistry::definitionFor(action);
            QVERIFY(definition);
            QCOMPARE(definition->tabIndex, tab);
            const QList<CoachmarkStep> steps = definition->steps(targets);
            QCOMPARE(steps.size(), count);
            for (const CoachmarkStep &step : steps)
                QVERIFY(targets.ordered().contains(step.targetKey));
        }
        QCOMPARE(TourRegistry::definitionFor(A::homeLessons)->steps(targets).first().missingText,
                 TourRegistry::kMissingEditRow);
    }

    void studentsTourSwitchesTabAndPointsAtTheSearch()
    {
        AcceptedInstitutionDashboard *dashboard = openDashboard(2);
        QVERIFY(dashboard);
        QCOMPARE(dashboard->state()->selectedTab(), 0);
        runTour(dashboard, YarlaMenuAction::students);
        // Checked with no wait: the tour switches the tab before runTour returns.
        QCOMPARE(dashboard->state()->selectedTab(), 1);
        CoachmarkOverlay *card = cardAt(QStringLiteral("1 / 5"));
        QVERIFY(card);
        QCOMPARE(cardText(card, "zida-guide-title"), QStringLiteral("Find your explorer"));
        QVERIFY(card->target());
        // The anchor gives the search field as it is now, so equal rectangles mean that the
        // spotlight lies exactly on it.
        QCOMPARE(*card->target(), windowRect(dashboard->state()->tourTargets().studentsSearch->widget()));
        press(card, "zida-guide-next");
        card = cardAt(QStringLiteral("2 / 5"));
        QVERIFY(card && card->target());
        QVERIFY(cardText(card, "zida-guide-missing").isEmpty());
        // Exit on the second of five cards ends the whole run, and the result is false although
        // the steps before it were completed.
        press(card, "zida-guide-exit");
        QCOMPARE(outcome(), std::optional<bool>(false));
    }

    void noLearnersShowsTheStudentNotice()
    {
        AcceptedInstitutionDashboard *dashboard = openDashboard(0);
        QVERIFY(dashboard);
        runTour(dashboard, YarlaMenuAction::students);
        press(cardAt(QStringLiteral("1 / 5")), "zida-guide-next");
        CoachmarkOverlay *card = cardAt(QStringLiteral("2 / 5"));
        QVERIFY(card);
        // With no learners there is no row to point at. The step is still shown, without a target
        // and with the text that explains why, so the tour does not stall or skip a number.
        QVERIFY(!card->target());
        QCOMPARE(cardText(card, "zida-guide-missing"), TourRegistry::kMissingStudentAction);
        press(card, "zida-guide-exit");
        QCOMPARE(outcome(), std::optional<bool>(false));
    }

    void lazyListScrollsBackToTheFirstRow()
    {
        AcceptedInstitutionDashboard *dashboard = openDashboard(1);
        QVERIFY(dashboard);
        // The page opens with one learner, and the 300 rows are then put straight into the
        // provider. That many do not fit in the view, so the list builds tiles only for the part
        // on show.
        StudentRows many;
        for (int index = 0; index < 300; ++index)
            many.append(std::make_shared<QVariantMap>(
                QVariantMap{{"slug", QStringLiteral("kid-%1").arg(index, 3, 10, QLatin1Char('0'))},
                            {"name", QStringLiteral("Learner %1").arg(index, 3, 10, QLatin1Char('0'))}}));
        dashboard->state()->studentsProviders().institutionStudentsSourceProvider().setValue(many);
        dashboard->state()->selectTab(InstitutionDashboardState::studentsTab);
        InstitutionStudentsPanel *panel = dashboard->studentsPanel();
        QTRY_VERIFY(panel->tileAt(0));
        QScrollBar *bar = dashboard->studentsScroll()->verticalScrollBar();
        // The bar is pushed to the bottom again at each poll, because its maximum can grow as
        // tiles are laid out. The wait ends once the last tile, 299, exists and tile 0 has been
        // dropped.
        QTRY_VERIFY([&] {
            bar->setValue(bar->maximum());
            return panel->tileAt(299) != nullptr && !panel->tileAt(0);
        }());
        // The starting point this test depends on: the button the second step points at is gone or
        // not visible, so the tour has to scroll to bring it back.
        QVERIFY(!dashboard->state()->tourTargets().studentDashboardButton->widget()
                || !dashboard->state()->tourTargets().studentDashboardButton->widget()->isVisible());
        runTour(dashboard, YarlaMenuAction::students);
        press(cardAt(QStringLiteral("1 / 5")), "zida-guide-next");
        CoachmarkOverlay *card = cardAt(QStringLiteral("2 / 5"));
        QVERIFY(card);
        // Tile 0 exists again and the bar has left the bottom, so the tour scrolled up and had the
        // first row rebuilt before showing the card.
        QVERIFY(panel->tileAt(0));
        QVERIFY(card->target());
        QVERIFY(bar->value() < bar->maximum());
        press(card, "zida-guide-exit");
        QCOMPARE(outcome(), std::optional<bool>(false));
    }

    void reportCardToursPointAtTheirControls_data()
    {
        QTest::addColumn<YarlaMenuAction>("action");
        QTest::addColumn<bool>("withAssessment");
        QTest::newRow("reading reports") << YarlaMenuAction::readingReports << true;
        QTest::newRow("report card records") << YarlaMenuAction::evaluate << true;
        QTest::newRow("records without an assessment") << YarlaMenuAction::evaluate << false;
    }

    void reportCardToursPointAtTheirControls()
    {
        QFETCH(YarlaMenuAction, action);
        QFETCH(bool, withAssessment);
        const bool reading = action == YarlaMenuAction::readingReports;
        FakeReportCards cards(m_fixture->backend());
        cards.add(QJsonObject{{"id", "r1"}, {"studentSlug", "kid-000"}, {"studentName", "Learner 000"},
                              {"title", "Term 1"}, {"status", "draft"}});
        // The centre's saved assessments are only those of this case.
        EvaluationLocalDb store(LocalDatabase::instance());
        // The local database is shared by the whole run, so sessions saved by an earlier row would
        // still be listed and would give the row without an assessment something to point at.
        for (const EvaluationSession &session : awaitTask(store.listAll()))
            awaitTask(store.deleteSession(session.id));
        // The list also has a cache. Without this reset it could show sessions that were just
        // deleted, or miss the one saved below.
        EvaluationReportListCache::resetForTesting();
        if (withAssessment) {
            // The slug kid-000 ties together this student, the session saved below and the first
            // learner served by openDashboard(2).
            QVERIFY(m_fixture->side().exec(
                QStringLiteral("INSERT INTO students (name, school_grade, slug, learning_language, franchise_id) "
                               "VALUES ('Learner 000', '3', 'kid-000', 'en', 'C1')")));
            awaitTask(store.saveSession(
                EvaluationSession::initial(QStringLiteral("s1"), QStringLiteral("kid-000"), 3,
                                           QStringLiteral("Learner 000"), AppLanguage::en)));
        }
        AcceptedInstitutionDashboard *dashboard = openDashboard(2);
        QVERIFY(dashboard);
        InstitutionDashboardState *state = dashboard->state();
        const DashboardTourTargets &targets = state->tourTargets();
        // The anchors stand in the order of the steps, so step 1 is compared with keys.at(0), the
        // search field.
        const QList<CoachmarkTarget> keys =
            reading ? QList<CoachmarkTarget>{targets.reportSearch, targets.reportFilters, targets.reportSelectMode,
                                             targets.reportSharing}
                    : QList<CoachmarkTarget>{targets.evaluationSearch, targets.evaluationFilters,
                                             targets.evaluationSelectMode, targets.evaluationActions};

        runTour(dashboard, action);
        for (int step = 1; step <= 4; ++step) {
            CoachmarkOverlay *card = cardAt(QStringLiteral("%1 / 4").arg(step));
            QVERIFY(card);
            const CoachmarkTarget &key = keys.at(step - 1);
            // Only the last step depends on a saved assessment: its actions belong to a row in the
            // list. Search, filters and select mode are there with an empty list too, so steps 1
            // to 3 must have a target in all the cases.
            if (step == 4 && !withAssessment) {
                QVERIFY(!card->target());
                QCOMPARE(cardText(card, "zida-guide-missing"), TourRegistry::kMissingControl);
            } else {
                QVERIFY2(card->target(), qPrintable(key->label()));
                QVERIFY(key->widget()->isVisible());
                // The spotlight follows a control that late content moves.
                QTRY_COMPARE(*card->target(), windowRect(key->widget()));
                auto *highlight = card->findChild<QWidget *>(QStringLiteral("zida-guide-highlight"));
                QVERIFY(highlight && highlight->isVisible());
                // A widget's geometry has whole pixels, so the expected rectangle is widened to
                // whole pixels as well before the two are compared.
                QTRY_COMPARE(QRectF(highlight->geometry()), windowRect(key->widget()).toAlignedRect().toRectF());
                QVERIFY(cardText(card, "zida-guide-missing").isEmpty());
            }
            // On the fourth card this press finishes the tour, which is why the outcome after the
            // loop is true.
            press(card, "zida-guide-next");
        }
        QCOMPARE(outcome(), std::optional<bool>(true));
        QCOMPARE(state->selectedTab(), 3);

        // The section the tour opened stays open; nothing in it was chosen or filtered.
        ReportManagementWorkspace *workspace = state->reportCards().workspace();
        QVERIFY(workspace);
        if (reading) {
            auto *library = qobject_cast<InstitutionReportCardsPanel *>(workspace->library());
            QVERIFY(library && library->isVisible());
            // Each tour opens just one of the two sections, so the other one must not have been
            // created.
            QVERIFY(!workspace->assessmentList());
            // A default-built Filters serves as the reference, so the check keeps holding if a
            // default changes.
            const InstitutionReportCardsPanel::Filters untouched;
            QCOMPARE(library->filters().status, untouched.status);
            QCOMPARE(library->filters().type, untouched.type);
            QCOMPARE(library->filters().sort, untouched.sort);
            QVERIFY(library->filters().query.isEmpty());
            QVERIFY(library->searchField()->text().isEmpty());
            QVERIFY(!library->isSelecting());
            QVERIFY(library->selection().isEmpty());
            QCOMPARE(library->rows().size(), 1);
        } else {
            auto *list = qobject_cast<EvaluationReportList *>(workspace->assessmentList());
            QVERIFY(list && list->isVisible());
            QVERIFY(!workspace->library());
            QVERIFY(list->controller()->query().isEmpty());
            QCOMPARE(list->controller()->pathFilter(), QStringLiteral("All"));
            QCOMPARE(list->controller()->whereSavedFilter(), QStringLiteral("All"));
            QCOMPARE(list->controller()->dateOrder(), QStringLiteral("Newest"));
            QVERIFY(list->controller()->selectedIds().isEmpty());
            // One row for the session saved above, none in the case without an assessment.
            QCOMPARE(list->rows().size(), withAssessment ? 1 : 0);
        }
    }

    void theFullTourRunsToTheLastCard()
    {
        FakeReportCards cards(m_fixture->backend());
        cards.add(QJsonObject{{"id", "r1"}, {"studentSlug", "kid-000"}, {"title", "Term 1"}, {"status", "draft"}});
        AcceptedInstitutionDashboard *dashboard = openDashboard(2);
        QVERIFY(dashboard);
        runTour(dashboard, YarlaMenuAction::fullTour);
        QStringList titles;
        // The limit keeps a tour that never ends from hanging the test. The nine tours of the
        // catalogue have 34 steps together, so 60 leaves room.
        for (int pressed = 0; pressed < 60 && !m_run->isDone(); ++pressed) {
            CoachmarkOverlay *card = nullptr;
            detail::spinUntil([&] {
                for (CoachmarkOverlay *shown : m_fixture->navigator().window()->findChildren<CoachmarkOverlay *>()) {
                    // The card just pressed may still be visible for a moment. Skipping title and
                    // counter pairs already seen keeps it from being pressed twice. The two are
                    // joined without a space, as in "Find the right learner first1 / 2".
                    if (shown->isVisible() && !titles.contains(cardText(shown, "zida-guide-title") + cardText(shown, "zida-guide-counter")))
                        card = shown;
                }
                return card != nullptr || m_run->isDone();
            }, 5000);
            // No card means that the run is over or that nothing new came within 5 seconds; the
            // outcome below tells the two apart.
            if (!card)
                break;
            titles.append(cardText(card, "zida-guide-title") + cardText(card, "zida-guide-counter"));
            press(card, "zida-guide-next");
        }
        QCOMPARE(outcome(), std::optional<bool>(true));
        QCOMPARE(titles.constFirst(), QStringLiteral("Find the right learner first1 / 2"));
        // Tab 4 belongs to the story upload tour, the last entry of the catalogue. The two titles
        // checked next show that both report sections on tab 3 were visited on the way.
        QCOMPARE(dashboard->state()->selectedTab(), 4);
        QVERIFY(titles.contains(QStringLiteral("Find the learning story1 / 4")));
        QVERIFY(titles.contains(QStringLiteral("Find a saved assessment1 / 4")));
    }

    void exitInsideTheFullTourEndsIt()
    {
        AcceptedInstitutionDashboard *dashboard = openDashboard(2);
        QVERIFY(dashboard);
        runTour(dashboard, YarlaMenuAction::fullTour);
        // The connected-data tour (two cards), then the roster tour.
        press(cardAt(QStringLiteral("1 / 2"), QStringLiteral("Find the right learner first")), "zida-guide-next");
        press(cardAt(QStringLiteral("2 / 2"), QStringLiteral("Records and learning have different jobs")), "zida-guide-next");
        // Two of the eight roster cards are passed, so Exit comes in the middle of a tour that is
        // itself one part of the full tour.
        for (int step = 1; step <= 2; ++step)
            press(cardAt(QStringLiteral("%1 / 8").arg(step)), "zida-guide-next");
        CoachmarkOverlay *third = cardAt(QStringLiteral("3 / 8"));
        QVERIFY(third);
        QCOMPARE(cardText(third, "zida-guide-title"), QStringLiteral("Give each learner a landing spot"));
        QCOMPARE(dashboard->state()->selectedTab(), 0);
        press(third, "zida-guide-exit");
        QCOMPARE(outcome(), std::optional<bool>(false));
        QCOMPARE(dashboard->state()->selectedTab(), 0);
        // No overlay is left in the window, not even a hidden one, so Exit ended the whole
        // sequence and did not just move on to the next tour.
        QVERIFY(m_fixture->navigator().window()->findChildren<CoachmarkOverlay *>().isEmpty());
    }

    void handOffSetsThePendingGuideOnlyWhenFinished_data()
    {
        QTest::addColumn<bool>("finish");
        QTest::newRow("next") << true;
        QTest::newRow("exit") << false;
    }

    void handOffSetsThePendingGuideOnlyWhenFinished()
    {
        QFETCH(bool, finish);
        AcceptedInstitutionDashboard *dashboard = openDashboard(2);
        QVERIFY(dashboard);
        runTour(dashboard, YarlaMenuAction::studentDashboard);
        CoachmarkOverlay *card = cardAt(QStringLiteral("1 / 1"), QStringLiteral("Choose your explorer"));
        QVERIFY(card);
        QCOMPARE(dashboard->state()->selectedTab(), 1);
        QVERIFY(card->target());
        QCOMPARE(*card->target(), windowRect(dashboard->state()->tourTargets().studentDashboardButton->widget()));
        // Showing the card must not set the flag; only the press that follows may.
        QVERIFY(!pendingStudentDashboardGuide());
        press(card, finish ? "zida-guide-next" : "zida-guide-exit");
        QCOMPARE(outcome(), std::optional<bool>(finish));
        // Next ends the run with true and leaves the guide pending, Exit ends it with false and
        // leaves it unset, so the flag has to equal the outcome.
        QCOMPARE(pendingStudentDashboardGuide(), finish);
    }

    // The first opening for a centre welcomes staff; Skip is remembered for that centre.
    void dashboardOffersTheWelcomeOnce()
    {
        // Preferences are shared by the whole run, and a welcome already recorded for C1 would
        // keep this one from appearing. C1 is the centre that openDashboard opens.
        Preferences::instance().remove(QStringLiteral("onboarding_completed_C1"));
        Preferences::instance().remove(QStringLiteral("onboarding_version_C1"));
        m_fixture->options().offerOnboarding = true;
        AcceptedInstitutionDashboard *dashboard = openDashboard(1);
        QVERIFY(dashboard);
        QDialog *welcome = nullptr;
        // The assignment sits inside the polled condition, so the dialog that ends the wait is
        // also the one used below.
        QTRY_VERIFY((welcome = dashboard->findChild<QDialog *>(QStringLiteral("onboarding-welcome"))) != nullptr);
        QTest::mouseClick(welcome->findChild<QPushButton *>(QStringLiteral("onboarding-skip")), Qt::LeftButton);
        // Skip stores version 1 under a key that ends in the centre's id, so another centre would
        // have its own record.
        QTRY_COMPARE(Preferences::instance().getInt(QStringLiteral("onboarding_version_C1")), std::optional<qint64>(1));
    }
};


KESTROVA_WIDGET_TEST_MAIN(DashboardToursTest)
#include "dashboard_tours_test.moc"
