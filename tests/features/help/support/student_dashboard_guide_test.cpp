#include "../../student/dashboard/dashboard_screen_fixture.h"
#include "test_environment.h"

#include "features/help/support/coachmark_overlay.h"
#include "features/help/support/student_dashboard_guide.h"
#include "features/help/onboarding/yarla_assistant_widget.h"
#include "features/student/dashboard/mission_control_identity.h"
#include "features/student/dashboard/student_stats.h"
#include "features/help/support/yarla_guide_search.h"
#include "kit/ui/overlay_sheet.h"

#include <QLabel>

namespace {

const QString kMissing = QStringLiteral(
    "This control is not visible on this screen yet. Close the guide and check the selected tab, expanded section or "
    "student list.");

QString cardText(const QWidget *overlay, const char *name)
{
    const auto *label = overlay->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

// The rectangle a coach mark would spotlight for `widget`.
QRectF windowRect(const QWidget *widget)
{
    return QRectF(widget->mapTo(widget->window(), QPointF(0, 0)), QSizeF(widget->size()));
}

} // namespace

class StudentDashboardGuideTest : public QObject, public DashboardScreenFixture
{
    Q_OBJECT

    QList<CoachmarkOverlay *> cards() const { return m_navigator->window()->findChildren<CoachmarkOverlay *>(); }

    // The card whose counter reads `counter`, once it is shown.
    CoachmarkOverlay *cardAt(const QString &counter)
    {
        CoachmarkOverlay *found = nullptr;
        detail::spinUntil([&] {
            for (CoachmarkOverlay *overlay : cards()) {
                if (overlay->isVisible() && cardText(overlay, "zida-guide-counter") == counter)
                    found = overlay;
            }
            return found != nullptr;
        }, 5000);
        return found;
    }

    static void press(CoachmarkOverlay *card, const char *button)
    {
        auto *control = card->findChild<QPushButton *>(QString::fromLatin1(button));
        QVERIFY(control);
        QTest::mouseClick(control, Qt::LeftButton);
    }

    static const YarlaScreenHelpAction *actionTitled(const QList<YarlaScreenHelpAction> &actions, const QString &title)
    {
        for (const YarlaScreenHelpAction &action : actions) {
            if (action.title == title)
                return &action;
        }
        return nullptr;
    }

    // Chooses a help action the way the assistant does, without waiting for the tour to end.
    void choose(StudentDashboard *dashboard, const QString &title)
    {
        const YarlaScreenHelpAction *action = actionTitled(dashboard->assistant()->actions(), title);
        QVERIFY2(action, qPrintable(title));
        ErrorZone::launch(action->onSelected(dashboard->assistant()->screen()), dashboard);
    }

    // Exits the tour on its current card and waits until nothing runs any more.
    void exitTour(StudentDashboard *dashboard, const QString &counter)
    {
        CoachmarkOverlay *card = cardAt(counter);
        QVERIFY(card);
        press(card, "zida-guide-exit");
        QTRY_VERIFY(!dashboard->screenController()->guideRunning());
        settle();
    }

private Q_SLOTS:
    void initTestCase() { fixtureInitTestCase(); }
    void init()
    {
        fixtureInit();
        setPendingStudentDashboardGuide(false);
        ReducedMotion::setForTesting(true);
    }
    void cleanup()
    {
        setPendingStudentDashboardGuide(false);
        ReducedMotion::setForTesting(true);
        fixtureCleanup();
    }

    void helpListHoldsTheTopicsThenTheFullGuide()
    {
        insertStudent();
        StudentDashboard *dashboard = open(ana());
        const QList<YarlaScreenHelpAction> actions = dashboard->assistant()->actions();
        QStringList titles;
        for (const YarlaScreenHelpAction &action : actions)
            titles.append(action.title);
        QCOMPARE(titles, (QStringList{
                             "Start a play journey", "Lesson settings", "Word workshop · Spelling",
                             "Eagle-eye station · Perceptual Reading", "Memory meteors · Perceptual Spelling",
                             "Sight-word stars · B.A.B.E.s", "Word rescue · Hangman", "Ticket to the Zoralune",
                             "Student performance", "Student profile & Zentaro", "Save & close", "Send home lesson",
                             "Evaluate a student", "Report card", "Full Dashboard Guide",
                         }));
        QCOMPARE(actions.last().description,
                 QStringLiteral("A guided first lesson: learner, content, activities, progress and sharing."));
        QVERIFY(actions.last().keywords.isEmpty());
        // "arcade" is only a keyword of the first topic.
        const QList<YarlaScreenHelpAction> found = matchingYarlaGuides(actions, QStringLiteral("arcade"));
        QVERIFY(!found.isEmpty());
        QCOMPARE(found.first().title, QStringLiteral("Start a play journey"));

        int points = 0;
        for (const GuideTopic &topic : studentDashboardGuideTopics())
            points += int(topic.points.size());
        QCOMPARE(points, 37);
    }

    void targetsNameEveryControlBeforeAnyStationOpened()
    {
        insertStudent();
        StudentDashboard *dashboard = open(ana());
        for (ZoraluneSettingsPanel *panel : dashboard->findChildren<ZoraluneSettingsPanel *>())
            QVERIFY(!panel->isBuilt() || panel == dashboard->missionControl());
        const StudentDashboardGuideTargets targets = dashboard->screenController()->guideTargets();
        QCOMPARE(targets.keys.size(), 36);
        QVERIFY(targets.revealSection);
        for (const QString &name : StudentDashboardScreenController::kGuideControlNames) {
            QVERIFY2(targets.keys.value(name), qPrintable(name));
            QCOMPARE(targets.keys.value(name)->label(), QStringLiteral("student-guide-") + name);
        }
        QCOMPARE(StudentDashboardScreenController::kGuideControlNames.size(), 29);
        QVERIFY(!targets.keys.value(QStringLiteral("spellingSpeed"))->widget());
        QCOMPARE(targets.keys.value(QStringLiteral("avatar"))->label(), QStringLiteral("identity"));
        QCOMPARE(targets.keys.value(QStringLiteral("avatar"))->widget(), static_cast<QWidget *>(dashboard->identity()));
        QCOMPARE(targets.keys.value(QStringLiteral("play"))->widget(), static_cast<QWidget *>(dashboard->hero()));
        QCOMPARE(targets.keys.value(QStringLiteral("stats"))->widget(), static_cast<QWidget *>(dashboard->stats()));
        QCOMPARE(targets.keys.value(QStringLiteral("home"))->label(), QStringLiteral("sendHome"));
        for (const char *name : {"save", "evaluate", "report"})
            QCOMPARE(targets.keys.value(QString::fromLatin1(name))->label(), QString::fromLatin1(name));
        // The same keys for the screen's whole life.
        QCOMPARE(dashboard->screenController()->guideTargets().keys.value(QStringLiteral("story")),
                 targets.keys.value(QStringLiteral("story")));
    }

    // With reduced motion the settle delay is skipped, however long it is.
    void spellingTopicOpensItsStationFirst()
    {
        insertStudent();
        StudentDashboard *dashboard = open(ana());
        dashboard->screenController()->setGuideSettleDelay(std::chrono::seconds(60));
        ZoraluneSettingsPanel *station = dashboard->station(QStringLiteral("spelling"));
        QVERIFY(station && !station->isExpanded() && !station->isBuilt());

        choose(dashboard, QStringLiteral("Word workshop · Spelling"));
        CoachmarkOverlay *card = cardAt(QStringLiteral("1 / 1"));
        QVERIFY(card);
        QVERIFY(station->isExpanded());
        QVERIFY(station->isBuilt());
        QCOMPARE(cardText(card, "zida-guide-title"), QStringLiteral("Look, remember, spell!"));
        QWidget *speed = dashboard->screenController()->guideControl(QStringLiteral("spellingSpeed"))->widget();
        QVERIFY(speed);
        QVERIFY(card->target());
        QTRY_COMPARE(*card->target(), windowRect(speed));
        QVERIFY(card->findChildren<QLabel *>(QStringLiteral("zida-guide-missing")).isEmpty());
        press(card, "zida-guide-next");
        QTRY_VERIFY(!dashboard->screenController()->guideRunning());
        settle();
        // A tour leaves what it opened open.
        QVERIFY(station->isExpanded());
    }

    void playStepOpensNoPanel()
    {
        insertStudent();
        StudentDashboard *dashboard = open(ana());
        const bool crewOpen = dashboard->missionControl()->isExpanded();
        choose(dashboard, QStringLiteral("Start a play journey"));
        CoachmarkOverlay *card = cardAt(QStringLiteral("1 / 2"));
        QVERIFY(card);
        QCOMPARE(cardText(card, "zida-guide-title"), QStringLiteral("Ready for an adventure?"));
        QVERIFY(card->target());
        QCOMPARE(*card->target(), windowRect(dashboard->hero()));
        for (ZoraluneSettingsPanel *panel : dashboard->findChildren<ZoraluneSettingsPanel *>()) {
            if (panel != dashboard->missionControl())
                QVERIFY2(!panel->isExpanded(), qPrintable(panel->title()));
        }
        QCOMPARE(dashboard->missionControl()->isExpanded(), crewOpen);
        exitTour(dashboard, QStringLiteral("1 / 2"));
    }

    void fullGuideWalksSixteenSteps()
    {
        insertStudent();
        StudentDashboard *dashboard = open(ana());
        choose(dashboard, QStringLiteral("Full Dashboard Guide"));
        CoachmarkOverlay *card = cardAt(QStringLiteral("1 / 16"));
        QVERIFY(card);
        QCOMPARE(cardText(card, "zida-guide-title"), QStringLiteral("Who is on this adventure?"));
        const QStringList titles{
            "Who is on this adventure?", "Choose your story language", "Find the right challenge",
            "Pick the story for this journey", "Set the reading pace", "Look, remember, spell!",
            "A separate reading workout", "Pick the memory challenge", "Build instant word recognition",
            "Rescue the mystery word", "All aboard: words or pictures?", "Choose which missions appear",
            "Ready for an adventure?", "Follow their progress", "Continue learning at home", "Their learning story",
        };
        for (int step = 1; step <= 16; ++step) {
            card = cardAt(QStringLiteral("%1 / 16").arg(step));
            QVERIFY2(card, qPrintable(QString::number(step)));
            QCOMPARE(cardText(card, "zida-guide-title"), titles.at(step - 1));
            if (step < 16)
                press(card, "zida-guide-next");
        }
        QCOMPARE(card->findChild<QPushButton *>(QStringLiteral("zida-guide-next"))->text(), QStringLiteral("Finish"));
        // The crew panel was opened for the last steps, and the report tile is what is shown.
        QVERIFY(dashboard->missionControl()->isExpanded());
        QVERIFY(card->findChildren<QLabel *>(QStringLiteral("zida-guide-missing")).isEmpty());
        press(card, "zida-guide-next");
        QTRY_VERIFY(!dashboard->screenController()->guideRunning());
        settle();
        QCOMPARE(m_navigator->topPage(), static_cast<QWidget *>(dashboard));
    }

    void centreTourHandOverStartsOneGuide()
    {
        insertStudent();
        setPendingStudentDashboardGuide(true);
        // Not open(): the tour keeps running while the loads end.
        auto *first = new StudentDashboard(ana());
        pushScreen(first);
        m_navigator->resize(1200, 900);
        m_navigator->show();
        QVERIFY(cardAt(QStringLiteral("1 / 16")));
        QVERIFY(!pendingStudentDashboardGuide());
        QVERIFY(first->screenController()->guideStarted());
        exitTour(first, QStringLiteral("1 / 16"));
        QCOMPARE(m_navigator->topPage(), static_cast<QWidget *>(first));

        StudentDashboard *second = open(ana());
        QVERIFY(!second->screenController()->guideStarted());
        QVERIFY(cards().isEmpty());
    }

    void routeArgumentStartsTheGuide_data()
    {
        QTest::addColumn<bool>("start");
        QTest::newRow("asked") << true;
        QTest::newRow("not asked") << false;
    }

    void routeArgumentStartsTheGuide()
    {
        QFETCH(bool, start);
        insertStudent();
        m_navigator = std::make_unique<Navigator>(
            RouteTable{{QStringLiteral("/"), [](const RouteSettings &) { return new QWidget; }},
                       {QStringLiteral("/studentDashboard"),
                        [](const RouteSettings &settings) -> QWidget * {
                            return new StudentDashboard(QJsonObject::fromVariantMap(
                                settings.arguments.toMap().value(QStringLiteral("studentData")).toMap()));
                        }}},
            QStringLiteral("/"));
        m_navigator->resize(1200, 900);
        m_navigator->show();
        ++m_openScreens;
        ErrorZone::launch(awaitClose(m_navigator->pushNamed(QStringLiteral("/studentDashboard"),
                                                            QVariantMap{{"studentData", ana().toVariantMap()},
                                                                        {"startStudentDashboardGuide", start}}),
                                     &m_openScreens, nullptr));
        auto *dashboard = qobject_cast<StudentDashboard *>(m_navigator->topPage());
        QVERIFY(dashboard);
        if (!start) {
            settle();
            QVERIFY(cards().isEmpty());
            QVERIFY(!dashboard->screenController()->guideStarted());
            return;
        }
        QVERIFY(cardAt(QStringLiteral("1 / 16")));
        exitTour(dashboard, QStringLiteral("1 / 16"));
    }

    void oneTourAtATime()
    {
        insertStudent();
        StudentDashboard *dashboard = open(ana());
        choose(dashboard, QStringLiteral("Report card"));
        QVERIFY(cardAt(QStringLiteral("1 / 1")));
        choose(dashboard, QStringLiteral("Student performance"));
        QVERIFY(!cardAt(QStringLiteral("1 / 8")));
        QCOMPARE(cards().size(), 1);
        exitTour(dashboard, QStringLiteral("1 / 1"));

        choose(dashboard, QStringLiteral("Student performance"));
        CoachmarkOverlay *card = cardAt(QStringLiteral("1 / 8"));
        QVERIFY(card);
        QCOMPARE(cardText(card, "zida-guide-title"), QStringLiteral("Follow their progress"));
        exitTour(dashboard, QStringLiteral("1 / 8"));
    }

    void failingTourFreesTheWay()
    {
        insertStudent();
        StudentDashboard *dashboard = open(ana());
        StudentDashboardScreenController *screen = dashboard->screenController();
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(screen->runReadOnlyGuide([]() -> QCoro::Task<> {
            co_await yieldToEventLoop();
            throw StateError(QStringLiteral("tour failed"));
        })));
        QVERIFY(!screen->guideRunning());
        bool ran = false;
        awaitTask(screen->runReadOnlyGuide([&ran]() -> QCoro::Task<> {
            ran = true;
            co_return;
        }));
        QVERIFY(ran);
    }

    // A point whose control is not on screen is shown with the notice, and the guide goes on.
    void missingControlShowsTheNotice()
    {
        QWidget window;
        window.resize(900, 700);
        auto *present = new QPushButton(QStringLiteral("present"), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList revealed;
        StudentDashboardGuideTargets targets;
        targets.keys.insert(QStringLiteral("present"), CoachmarkTargetKey::of(present));
        targets.keys.insert(QStringLiteral("unbuilt"), CoachmarkTargetKey::create());
        targets.revealSection = [&revealed](QString section) -> QCoro::Task<> {
            revealed.append(section);
            return yieldToEventLoop();
        };
        const QList<GuidePoint> points{
            {QStringLiteral("unbuilt"), QStringLiteral("sight"), QStringLiteral("Gone"), QStringLiteral("Not here."), std::nullopt, std::nullopt},
            {QStringLiteral("absent"), QString(), QStringLiteral("Unknown"), QStringLiteral("No such name."), std::nullopt, std::nullopt},
            {QStringLiteral("present"), QStringLiteral("crew"), QStringLiteral("Here"), QStringLiteral("Right here."), std::nullopt, std::nullopt},
        };
        QList<CoachmarkStep> steps;
        for (const GuidePoint &point : points)
            steps.append(point.bind(targets));
        QVERIFY(!steps.at(1).targetKey);
        SharedResult<bool> finished;
        feedSharedResult<bool>(CoachmarkRunner::runSequence(&window, steps), finished);
        const auto cardOn = [&window](const QString &counter) {
            CoachmarkOverlay *found = nullptr;
            detail::spinUntil([&] {
                for (CoachmarkOverlay *overlay : window.findChildren<CoachmarkOverlay *>()) {
                    if (cardText(overlay, "zida-guide-counter") == counter)
                        found = overlay;
                }
                return found != nullptr;
            }, 5000);
            return found;
        };
        // A name with no widget yet carries the notice; a name the map lacks is a card about the
        // screen as a whole.
        for (const auto &[counter, notice] : {std::pair{QStringLiteral("1 / 3"), kMissing}, std::pair{QStringLiteral("2 / 3"), QString()}}) {
            CoachmarkOverlay *card = cardOn(counter);
            QVERIFY(card);
            QVERIFY(!card->target());
            QCOMPARE(cardText(card, "zida-guide-missing"), notice);
            press(card, "zida-guide-next");
        }
        CoachmarkOverlay *card = cardOn(QStringLiteral("3 / 3"));
        QVERIFY(card && card->target());
        QVERIFY(card->findChildren<QLabel *>(QStringLiteral("zida-guide-missing")).isEmpty());
        press(card, "zida-guide-next");
        QVERIFY(detail::spinUntil([&] { return finished.isDone(); }, 5000));
        QVERIFY(finished.get());
        QCOMPARE(revealed, (QStringList{"sight", "", "crew"}));
    }
};

KESTROVA_WIDGET_TEST_MAIN(StudentDashboardGuideTest)
#include "student_dashboard_guide_test.moc"
