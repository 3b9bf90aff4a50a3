/*
 * Drives the parent dashboard's home through a fixture with a fake backend, uses its controls and
 * checks which page ends up on top of the navigator. A test routes the answers it needs, opens the
 * home with readyHome, acts on a control and often pops the page again to see which requests
 * closing it causes. Pages and answers arrive asynchronously, so the checks poll with a time
 * limit, and request counts are taken only once earlier loads are done. The fixture is shared by
 * the helpers and tests, and is set up and torn down around each test function.
 */
#include "parent_dashboard_fixture.h"
#include "test_environment.h"

#include "features/centre/dashboard/create_student_screen.h"
#include "features/family/hub/family_card_action_screen.h"
#include "features/family/hub/family_hub_screen.h"
#include "features/family/lesson_launch/home_lesson_card.h"
#include "kit/family/family_views.h"
#include "features/family/kid_space/learning_world_portal.h"
#include "features/family/kid_space/learning_world_screen.h"
#include "features/family/hub/parent_child_overview.h"
#include "features/family/hub/parent_family_home.h"
#include "features/family/hub/parent_lesson_launcher.h"
#include "features/family/hub/player_start_sheet.h"
#include "kit/zori/zori_shell.h"
#include "screens/parent_invoices_controller.h"
#include "screens/parent_invoices_screen.h"
#include "screens/parent_reports_screen.h"
#include "features/records/schedule/parent_centre_lesson.h"
#include "kit/zori/zori_views.h"
#include "screens/parent_schedule/parent_centre_schedule_screen.h"
#include "kit/ui/kestrova_copy.h"
#include "screens/parent_dashboard/parent_tenant_directory_screen.h"
#include "kit/ui/overlay_sheet.h"
#include "features/arcade/hub/platform/arcade_screen.h"
#include "data/database/arcade_rows.h"
#include "features/assessments/evaluation/evaluation_booking_screen.h"
#include "screens/arcade_player_create_controller.h"
#include "screens/arcade_player_create_screen.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QTest>

// The dashboard's home reaches the pages other parts bring through its own controls: a child's card,
// the provider's world and the family's connections.
class ParentDashboardWiringTest : public QObject
{
    Q_OBJECT

    ParentDashboardFixture f;

    // The slug is what ties the tests together: "ana" comes back in button names such as
    // "family-child-student:ana" and in request paths such as "/v1/app/students/ana/invoices". A
    // change here has to be followed in those strings.
    static QJsonArray oneLearner() { return QJsonArray{QJsonObject{{"slug", "ana"}, {"name", "Ana"}}}; }

    // The provider the gateway names for this account: connected, centre "c1".
    void answerConnectedProvider()
    {
        // The ids route straight into the world's key: tenant "north-side" and centre "c1" give
        // "north-side:c1", and its button is named "world-north-side:c1". Tests call this before
        // readyHome so that the first load already gets the answer.
        f.service.backend().route("GET", QStringLiteral("/v1/app/bootstrap"),
                                  FakeReply::json(QJsonObject{{"tenantId", "north-side"},
                                                              {"tenantName", "North Side"},
                                                              {"centreId", "c1"},
                                                              {"centres", QJsonArray{QJsonObject{{"centreId", "c1"}, {"name", "Hill Centre"}}}}}));
    }

    // Returns null when the screen does not open, the fixture does not settle or no home appears
    // within ten seconds, so callers verify the pointer before they use it. A home that exists may
    // still be waiting for worlds, lessons or notices, which is why many tests go on to wait for
    // the piece of data they need.
    ParentFamilyHome *readyHome()
    {
        AcceptedParentDashboardScreen *screen = f.open();
        if (!screen || !f.settled() || !detail::spinUntil([screen] { return screen->home() != nullptr; }, 10000))
            return nullptr;
        return screen->home();
    }

    // Shows the home's tab `index` (0 home, 2 the team) and clicks the shown button named `name` on it.
    static bool click(ParentFamilyHome *home, int index, const QString &name)
    {
        // The index is a position in tabs() and is turned into the tab's label here. It has to lie
        // inside that list, as at() does not accept a position past the end.
        home->chooseTab(home->tabs().at(index));
        const auto shownButton = [&]() -> QAbstractButton * {
            // A page the home replaced goes first, so only the shown page's button is found.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QAbstractButton *found = home->findChild<QAbstractButton *>(name);
            // findChild returns hidden children too. A hidden match counts as not found yet, so
            // the wait below goes on until the button can really be pressed.
            return found && found->isVisible() ? found : nullptr;
        };
        if (!detail::spinUntil([&] { return shownButton() != nullptr; }, 10000))
            return false;
        // Looked up again after the wait: what it delivers after the button appears may replace the page.
        QPointer<QAbstractButton> button = shownButton();
        if (!button)
            return false;
        // Press and release are sent apart because handling the press may delete the button. The
        // QPointer then turns null and the release is left out, where a single mouseClick would
        // send both to the same raw pointer.
        QTest::mousePress(button, Qt::LeftButton);
        if (!button)
            return false;
        QTest::mouseRelease(button, Qt::LeftButton);
        // True means only that both events were delivered. What the click opens may come later, so
        // callers wait for the new page themselves.
        return true;
    }

    // The order matters: schedulePage compares its learners in sequence, and one test takes the
    // last learner and expects "ben".
    static QJsonArray twoLearners()
    {
        return QJsonArray{QJsonObject{{"slug", "ana"}, {"name", "Ana"}}, QJsonObject{{"slug", "ben"}, {"name", "Ben"}}};
    }

    // Both learners' centre schedules, Ana's with one lesson tomorrow at the centre.
    void answerSchedules()
    {
        // The day is counted from centreScheduleNow, which the test of the coming lesson also uses
        // for the day it expects. If that clock says 3 March, the lesson is on 4 March and the
        // page has to open at 4 March.
        const QString tomorrow = ParentCentreLesson::dayIso(centreScheduleNow().date().addDays(1));
        // The lesson names centre "c1", the centre answerConnectedProvider connects, and learner
        // "ana". Both come back in the key of the home's notice, which starts with
        // "schedule:c1|ana|".
        const QJsonObject lesson{{"studentSlug", "ana"}, {"centreId", "c1"}, {"day", tomorrow}, {"slot", "15:00"},
                                 {"classSessionName", "Phonics"}};
        f.service.backend().route("GET", QStringLiteral("/v1/app/students/ana/centre-schedule"),
                                          FakeReply::json(QJsonObject{{"source", "centre_roster"},
                                                                      {"items", QJsonArray{lesson}},
                                                                      {"requestsAvailable", true}}));
        // An empty list is still a successful answer. The family schedule test waits until two
        // schedules are loaded, so the learner without lessons has to be answered as well and not
        // left on the 404 that init routes.
        f.service.backend().route("GET", QStringLiteral("/v1/app/students/ben/centre-schedule"),
                                          FakeReply::json(QJsonObject{{"source", "centre_roster"}, {"items", QJsonArray{}}}));
    }

    // Counts the requests for one learner only, so that one reload of the family's schedules shows
    // as a rise of one, not of two.
    int scheduleReads() const
    {
        return f.service.backend().requestCount("GET", QStringLiteral("/v1/app/students/ana/centre-schedule"));
    }

    // The schedule page on top, with the learners it shows.
    ParentCentreScheduleScreen *schedulePage(const QStringList &learners)
    {
        // Null stands for three failures: no schedule page within ten seconds, other learners than
        // expected, or a read-only page. One QVERIFY in the caller therefore covers them all.
        if (!detail::spinUntil([this] { return qobject_cast<ParentCentreScheduleScreen *>(f.navigator->topPage()); }, 10000))
            return nullptr;
        auto *page = qobject_cast<ParentCentreScheduleScreen *>(f.navigator->topPage());
        QStringList shown;
        for (const ParentScheduleStudent &student : page->controller()->students())
            shown << student.linkedStudentId;
        // The lists are compared in order and in full: a page for "ben" and "ana" does not pass
        // for {"ana", "ben"}, nor does one that shows an extra learner.
        return shown == learners && !page->controller()->readOnly() ? page : nullptr;
    }

private Q_SLOTS:
    void init()
    {
        // QTest calls init before each test function, and before each row of a data-driven one.
        // The fixture comes first because the routes below are set on its backend.
        f.setUp();
        // The schedules a test answered end with it.
        for (const QString &learner : {QStringLiteral("ana"), QStringLiteral("ben")})
            f.service.backend().route("GET", QStringLiteral("/v1/app/students/%1/centre-schedule").arg(learner),
                                      FakeReply::json(QJsonObject{{"message", "Not found."}}, 404));
        // Entries with this prefix are dropped so that nothing one test stores under it reaches
        // the next. Other preferences are left alone.
        for (const QString &key : Preferences::instance().keys()) {
            if (key.startsWith(QLatin1String("parent_centre_schedule_v1_")))
                Preferences::instance().remove(key);
        }
    }

    void theFamilyScheduleOpensForEveryLearnerAndRefreshesTheHomeOnClose()
    {
        answerConnectedProvider();
        answerSchedules();
        f.answerLearners(twoLearners());
        ParentFamilyHome *home = readyHome();
        QVERIFY(home);
        // Two learners at one centre still make one provider world, hence the size of 1. The
        // home's own schedule must be loaded too, or its requests could still come in and blur the
        // count taken further down.
        QTRY_VERIFY_WITH_TIMEOUT(home->inputs().learningWorlds.size() == 1 && f.state().homeSchedule()
                                     && f.state().homeSchedule()->loaded(),
                                 10000);
        QVERIFY(home->tabs().contains(QStringLiteral("Calendar")));
        QVERIFY(click(home, 0, QStringLiteral("world-north-side:c1")));
        QTRY_VERIFY(qobject_cast<LearningWorldScreen *>(f.navigator->topPage()));
        // The learner's world has a button of the same name. On the provider's world it opens the
        // schedule for both learners, on a learner's world for that learner alone, so the page it
        // is looked up in decides what is tested.
        auto *family = f.navigator->topPage()->findChild<QAbstractButton *>(QStringLiteral("world-action-schedule"));
        QVERIFY(family);
        QTest::mouseClick(family, Qt::LeftButton);
        ParentCentreScheduleScreen *page = schedulePage({"ana", "ben"});
        QVERIFY(page);
        // Both schedules have to be in before the reads are counted. A late request of the page
        // itself would otherwise pass for the refresh that closing it should cause.
        QTRY_VERIFY(!page->controller()->loading() && page->controller()->loaded().size() == 2);
        const int before = scheduleReads();
        QVERIFY(f.navigator->pop());
        QTRY_COMPARE(scheduleReads(), before + 1);
        // The line above is satisfied as soon as the count reaches before + 1. The extra 100 ms
        // give a second read time to show up, so the final comparison proves that closing the page
        // causes exactly one.
        QTest::qWait(100);
        QCOMPARE(scheduleReads(), before + 1);
    }

    void theHomeAndTheLearnersWorldOpenTheSchedule()
    {
        answerConnectedProvider();
        answerSchedules();
        f.answerLearners(twoLearners());
        ParentFamilyHome *home = readyHome();
        QVERIFY(home);
        // Only "ana" has a lesson in the routed schedules, so the home must list a single entry;
        // the empty schedule of the other learner adds none.
        QTRY_VERIFY_WITH_TIMEOUT(home->inputs().attention.size() == 1, 10000);

        // The coming lesson opens the schedule at its day for its learner.
        const FamilyAttention lesson = home->inputs().attention.first();
        // Only the start of the key is compared, which holds the centre and the learner. The entry
        // was copied out of the home's inputs, so its action can still be called if the home
        // receives new inputs meanwhile.
        QVERIFY(lesson.key.startsWith(QStringLiteral("schedule:c1|ana|")));
        lesson.action();
        ParentCentreScheduleScreen *page = schedulePage({"ana"});
        QVERIFY(page);
        // The expected day is wrapped in std::optional because QCOMPARE wants the same type on
        // both sides. A page without a selected day fails here as well.
        QCOMPARE(page->controller()->selectedDay(), std::optional<QDate>(centreScheduleNow().date().addDays(1)));
        QVERIFY(f.navigator->pop());
        // The dashboard has to be on top again before the next control is used. Otherwise
        // schedulePage could find the page that is just closing and pass without a new one having
        // opened.
        QTRY_COMPARE(f.navigator->topPage(), f.page.data());

        // The "Calendar" tab and "Full schedule" open it for every learner.
        home->chooseTab(QStringLiteral("Calendar"));
        // Choosing this tab puts the schedule page on the navigator instead of only changing what
        // the home shows, so it is left with pop like a page opened by a button.
        QVERIFY(schedulePage({"ana", "ben"}));
        QVERIFY(f.navigator->pop());
        QTRY_COMPARE(f.navigator->topPage(), f.page.data());
        ZoriSection *soon = nullptr;
        for (ZoriSection *section : home->findChildren<ZoriSection *>()) {
            // The section is found by the text of its button. A section may have no button, so the
            // pointer is tested before its text is read, and soon stays null if none matches.
            if (section->actionButton() && section->actionButton()->text() == QStringLiteral("Full schedule"))
                soon = section;
        }
        QVERIFY(soon);
        QTest::mouseClick(soon->actionButton(), Qt::LeftButton);
        QVERIFY(schedulePage({"ana", "ben"}));
        QVERIFY(f.navigator->pop());
        QTRY_COMPARE(f.navigator->topPage(), f.page.data());

        // The learner's world: "Schedule" for that learner.
        ErrorZone::launch(f.navigator->push(new LearningWorldScreen(
            f.state().worlds().childWorld(f.state().students().last(), KestrovaCopy::of(f.screen())))));
        // This world was built for the last learner, "ben". Its schedule button must pass on that
        // learner alone although the family has two.
        QTRY_VERIFY(qobject_cast<LearningWorldScreen *>(f.navigator->topPage()));
        auto *schedule = f.navigator->topPage()->findChild<QAbstractButton *>(QStringLiteral("world-action-schedule"));
        QVERIFY(schedule);
        QTest::mouseClick(schedule, Qt::LeftButton);
        QVERIFY(schedulePage({"ben"}));
    }

    void aScheduleNoticeOpensTheScheduleAtItsDay()
    {
        answerSchedules();
        f.answerLearners(twoLearners());
        f.service.backend().route("POST", QStringLiteral("/v1/app/notifications/*"), FakeReply::json(QJsonObject{{"ok", true}}));
        f.service.backend().route(
            "GET", QStringLiteral("/v1/app/notifications"),
            FakeReply::json(QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "s1"}, {"destination", "schedule"},
                                                                         {"studentSlug", "ben"}, {"day", "2026-03-04"},
                                                                         {"title", "Moved"}, {"isNew", true},
                                                                         {"createdAt", "2026-03-01T10:00:00Z"}}}}}));
        ParentFamilyHome *home = readyHome();
        QVERIFY(home);
        // Waits for any entry and not for exactly one, since the routed schedules also hold a
        // lesson of the other learner that may be listed next to the notice.
        QTRY_VERIFY_WITH_TIMEOUT(!home->inputs().attention.isEmpty(), 10000);
        // The card's name ends with the notice's id: "s1" in the routed answer gives
        // "for-you-inbox:s1".
        QVERIFY(click(home, 0, QStringLiteral("for-you-inbox:s1")));
        ParentCentreScheduleScreen *page = schedulePage({"ben"});
        QVERIFY(page);
        // This learner's routed schedule is empty, so the day can come only from the notice:
        // "2026-03-04" has to arrive as 4 March 2026.
        QCOMPARE(page->controller()->selectedDay(), std::optional<QDate>(QDate(2026, 3, 4)));
    }
    // QTest runs cleanup even when a QVERIFY has left the test early, so the fixture is also torn
    // down with pages still open on the navigator.
    void cleanup() { f.tearDown(); }

    void aChildsControlsOpenItsOverviewOrCardActions_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("destination");
        // The empty destination marks the row that leads to the overview. The other rows carry the
        // destination which the card action screen has to receive.
        QTest::newRow("child card") << 0 << QStringLiteral("family-child-student:ana") << QString();
        QTest::newRow("explore progress") << 2 << QStringLiteral("team-insights-student:ana") << QStringLiteral("learning-plan");
        QTest::newRow("school") << 2 << QStringLiteral("team-school-student:ana") << QStringLiteral("school");
    }

    void aChildsControlsOpenItsOverviewOrCardActions()
    {
        QFETCH(int, tab);
        QFETCH(QString, control);
        QFETCH(QString, destination);
        f.answerLearners(oneLearner());
        ParentFamilyHome *home = readyHome();
        QVERIFY(home);
        // Taken before the click because the two kinds of page differ on closing: leaving the
        // overview must add one learner request, leaving a card action must add none.
        const int reads = f.learnerRequests();
        QVERIFY(click(home, tab, control));
        if (destination.isEmpty()) {
            QTRY_VERIFY(qobject_cast<ParentChildOverview *>(f.navigator->topPage()));
            auto *overview = qobject_cast<ParentChildOverview *>(f.navigator->topPage());
            QVERIFY(overview->findChild<KidWallet *>());
            // The learner's own world, the one the home's card carries, sits among the overview's
            // Vuvivovo Dereds.
            const std::optional<LearningWorld> world = home->inputs().children.first().world;
            // The world is optional, so it is checked before its key is read. Only the learner's
            // part at the end of the key is compared, which keeps the test independent of the
            // provider part in front.
            QVERIFY(world && world->key.endsWith(QLatin1String(":ana")));
            QVERIFY(overview->findChild<QAbstractButton *>(QStringLiteral("world-") + world->key));
            QVERIFY(f.navigator->pop());
            // Back on the home the dashboard loads again.
            QTRY_COMPARE_WITH_TIMEOUT(f.learnerRequests(), reads + 1, 10000);
            return;
        }
        QTRY_VERIFY(qobject_cast<FamilyCardActionScreen *>(f.navigator->topPage()));
        auto *screen = qobject_cast<FamilyCardActionScreen *>(f.navigator->topPage());
        QCOMPARE(screen->flow()->inputs().name, QStringLiteral("Ana"));
        QCOMPARE(screen->flow()->inputs().destination, destination);
        // loadSource hands back a task, and awaitTask waits for its result. The source names the
        // learner by kind and slug and not by the display name "Ana", which two children could
        // share.
        const std::optional<QJsonObject> source = awaitTask(screen->flow()->inputs().loadSource());
        QCOMPARE(source, std::optional<QJsonObject>(QJsonObject{{"kind", "student"}, {"studentSlug", "ana"}}));
        QVERIFY(f.navigator->pop());
        // Here the wait is meant to run out: a learner request within 300 ms would end it early,
        // return true and fail the test.
        QVERIFY(!detail::spinUntil([&] { return f.learnerRequests() > reads; }, 300));
    }

    void theOverviewsLessonCardStartsTheLearnersLesson()
    {
        f.answerLearners(oneLearner());
        f.service.backend().route("GET", ParentDashboardFixture::kAssignments,
                                  FakeReply::json(QJsonArray{QJsonObject{{"id", "a1"},
                                                                         {"studentSlug", "ana"},
                                                                         {"status", "assigned"},
                                                                         {"assigned_at", "2026-03-01T08:00:00Z"}}}));
        ParentFamilyHome *home = readyHome();
        QVERIFY(home);
        // The home can be there before the assignments are. Waiting until the state counts the
        // lesson as active makes sure that the overview is opened with a lesson to offer.
        QTRY_VERIFY_WITH_TIMEOUT(!f.state().activeLessonsForStudent(QStringLiteral("ana")).isEmpty(), 10000);
        QVERIFY(click(home, 0, QStringLiteral("family-child-student:ana")));
        QTRY_VERIFY(qobject_cast<ParentChildOverview *>(f.navigator->topPage()));
        auto *overview = qobject_cast<ParentChildOverview *>(f.navigator->topPage());
        auto *card = overview->findChild<HomeLessonCard *>(QStringLiteral("kid-home-lesson"));
        QVERIFY(card);
        // The parent's card carries no provider mark.
        QVERIFY(!card->findChild<QWidget *>(QStringLiteral("kid-home-lesson-provider")));
        // Both checks protect the click below: the button may be absent, and a disabled one would
        // not react, which would show up only as a missing page.
        QVERIFY(card->playButton() && card->playButton()->isEnabled());
        QTest::mouseClick(card->playButton(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<FamilyCardActionScreen *>(f.navigator->topPage()));
        auto *screen = qobject_cast<FamilyCardActionScreen *>(f.navigator->topPage());
        QCOMPARE(screen->flow()->inputs().destination, QStringLiteral("lesson"));
        // The launcher has to report the action as being opened while its screen is up; the
        // screen's type and destination alone would not show that.
        QVERIFY(f.state().lessonLauncher().openingChildAction());
    }

    void aLessonCardWithItsProviderShowsTheProvidersMark_data()
    {
        QTest::addColumn<QVariantMap>("lesson");
        QTest::addColumn<bool>("lit");
        QTest::addColumn<QColor>("accent");
        // The mark is lit only for a lesson that is new and not completed. Unlit, its ring is cyan
        // while the lesson can still be continued, and grey once it is completed or its submission
        // is pending, even if it is also new.
        const QColor cyan(0x22, 0xD3, 0xEE);
        const QColor grey(0x9E, 0x9E, 0x9E);
        QTest::newRow("new") << QVariantMap{{"available", true}, {"isNew", true}} << true << cyan;
        QTest::newRow("to continue") << QVariantMap{{"available", true}} << false << cyan;
        QTest::newRow("new but done") << QVariantMap{{"available", true}, {"isNew", true}, {"completed", true}} << false << grey;
        QTest::newRow("waiting to send") << QVariantMap{{"available", true}, {"submissionPending", true}} << false << grey;
    }

    void aLessonCardWithItsProviderShowsTheProvidersMark()
    {
        QFETCH(QVariantMap, lesson);
        QFETCH(bool, lit);
        QFETCH(QColor, accent);
        LearningProviderIdentity identity;
        identity.tenantId = QStringLiteral("north-side");
        identity.providerName = QStringLiteral("North Side");
        identity.centreName = QStringLiteral("Hill Centre");
        // The card is built directly, without a home or a backend, and lives on the stack, so its
        // child widgets are destroyed with it at the end of each row.
        HomeLessonCard card(lesson, [] {}, false, false, identity);
        auto *mark = card.findChild<LearningProviderMark *>(QStringLiteral("kid-home-lesson-provider"));
        QVERIFY(mark);
        QCOMPARE(mark->size(), QSize(46, 46));
        QCOMPARE(mark->isLit(), lit);
        // The ring's colour is compared on unlit rows only. rgb() leaves transparency out, so a
        // ring painted with another alpha but the same red, green and blue still matches.
        if (!lit)
            QCOMPARE(mark->ringColour().rgb(), accent.rgb());
        QCOMPARE(mark->accessibleName(), QStringLiteral("North Side, Hill Centre"));
        // The same lesson without an identity shows that the mark comes from the provider passed
        // in and not from the lesson's own data.
        HomeLessonCard plain(lesson, [] {}, false, false);
        QVERIFY(!plain.findChild<LearningProviderMark *>());
    }

    void theProviderWorldOpensItsPageAndTheProviderInvoices()
    {
        answerConnectedProvider();
        f.answerLearners(oneLearner());
        ParentFamilyHome *home = readyHome();
        QVERIFY(home);
        QTRY_VERIFY_WITH_TIMEOUT(home->inputs().learningWorlds.size() == 1, 10000);
        const LearningWorld world = home->inputs().learningWorlds.first();
        QCOMPARE(world.key, QStringLiteral("north-side:c1"));
        QVERIFY(click(home, 0, QStringLiteral("world-north-side:c1")));
        QTRY_VERIFY(qobject_cast<LearningWorldScreen *>(f.navigator->topPage()));
        QWidget *page = f.navigator->topPage();
        // The provider's world lists its learners as actions named by slug, next to those that
        // concern the whole provider, such as the invoices used below.
        QVERIFY(page->findChild<QAbstractButton *>(QStringLiteral("world-action-child:ana")));
        auto *invoices = page->findChild<QAbstractButton *>(QStringLiteral("world-action-invoices"));
        QVERIFY(invoices);
        QTest::mouseClick(invoices, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<ParentInvoicesScreen *>(f.navigator->topPage()));
    }

    void aChildsInvoicesOpenForThatChildAndRecountOnClose()
    {
        answerConnectedProvider();
        f.answerLearners(oneLearner());
        const QString list = QStringLiteral("/v1/app/students/ana/invoices");
        f.service.backend().route("GET", list, FakeReply::json(QJsonObject{{"invoices", QJsonArray{}}}));
        ParentFamilyHome *home = readyHome();
        QVERIFY(home);
        QVERIFY(click(home, 0, QStringLiteral("family-child-student:ana")));
        QTRY_VERIFY(qobject_cast<ParentChildOverview *>(f.navigator->topPage()));
        const std::optional<LearningWorld> world = home->inputs().children.first().world;
        QVERIFY(world);
        // The portal's name is "world-" followed by the world's key, so it is built from the key
        // the home carries and does not depend on how that key is put together.
        auto *portal = f.navigator->topPage()->findChild<QAbstractButton *>(QStringLiteral("world-") + world->key);
        QVERIFY(portal);
        QTest::mouseClick(portal, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<LearningWorldScreen *>(f.navigator->topPage()));
        auto *invoices = f.navigator->topPage()->findChild<QAbstractButton *>(QStringLiteral("world-action-invoices"));
        QVERIFY(invoices);
        QTest::mouseClick(invoices, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<ParentInvoicesScreen *>(f.navigator->topPage()));
        auto *screen = qobject_cast<ParentInvoicesScreen *>(f.navigator->topPage());
        QCOMPARE(screen->students().size(), 1);
        QCOMPARE(screen->students().first().slug, QStringLiteral("ana"));
        QCOMPARE(screen->students().first().name, QStringLiteral("Ana"));
        // Three things have to come to rest before the baseline is read: the invoice page's loads,
        // the dashboard's refresh and events still queued. A list request from any of them would
        // otherwise be counted as the recount on closing.
        QVERIFY(detail::spinUntil([&] { return !screen->controller()->anyLoading(); }, 10000));
        QVERIFY(detail::spinUntil([&] { return !f.state().refresh().loading(); }, 10000));
        TestEnvironment::settle();
        const int reads = f.service.backend().requestCount("GET", list);
        QVERIFY(f.navigator->pop());
        // The counts are loaded again with a forced list request, once.
        QTRY_COMPARE_WITH_TIMEOUT(f.service.backend().requestCount("GET", list), reads + 1, 10000);
        // The first new request has been seen already, so this wait must run out. A second request
        // within 300 ms, reads + 2 in total, fails the test.
        QVERIFY(!detail::spinUntil([&] { return f.service.backend().requestCount("GET", list) > reads + 1; }, 300));
    }

    void anOwnPlayersOverviewEditsThePlayerAndConnectsAProvider()
    {
        ParentFamilyHome *home = readyHome();
        QVERIFY(home);
        QVERIFY(f.state().parentRow());
        const qint64 parentId = f.state().parentRow()->value("id").toLongLong();
        // The player goes straight into the database with the current parent's id. The new row's
        // id is kept because the child's key is made from it.
        const qint64 playerId = awaitTask(ArcadeRows::insertArcadePlayer({{"parent_id", parentId}, {"screen_name", "Zed"}}));
        // The insert went past the dashboard, so the state has to be loaded again before the
        // player appears among the children.
        awaitTask(f.state().load());
        // The list is kept in a local variable because the iterator found below points into it;
        // searching a temporary would leave that iterator dangling.
        const QList<FamilyChildSummary> children = f.state().childSummaries();
        const auto zed = std::find_if(children.cbegin(), children.cend(), [&](const FamilyChildSummary &child) {
            return child.key == FamilyChildSummary::playerKey(QString::number(playerId));
        });
        QVERIFY(zed != children.cend());
        zed->open();
        QTRY_VERIFY(qobject_cast<ParentChildOverview *>(f.navigator->topPage()));
        QWidget *overview = f.navigator->topPage();
        QTest::mouseClick(overview->findChild<FamilyActionCard *>(QStringLiteral("overview-edit")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<ArcadePlayerCreateScreen *>(f.navigator->topPage()));
        QVERIFY(qobject_cast<ArcadePlayerCreateScreen *>(f.navigator->topPage())->controller()->isEditing());
        QVERIFY(f.navigator->pop());
        // The same widget has to return, not merely another overview: the page stays alive under
        // the one pushed above it, so the pointer can be used for the next click.
        QTRY_COMPARE(f.navigator->topPage(), overview);
        // "Connect a Vuvivovo Dered" asks the family's centre to enrol the player, or says there is none.
        QTest::mouseClick(overview->findChild<FamilyActionCard *>(QStringLiteral("overview-connect")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<CreateStudentScreen *>(f.navigator->topPage()));
        auto *enrol = qobject_cast<CreateStudentScreen *>(f.navigator->topPage());
        QCOMPARE(enrol->franchiseId(), f.state().franchiseId().value_or(QString()));
        // Two missing ids would both be empty and pass the comparison above, so the id is also
        // required to be there.
        QVERIFY(!enrol->franchiseId().isEmpty());
        QCOMPARE(enrol->nameField()->text(), QStringLiteral("Zed"));
        QVERIFY(f.navigator->pop());
        QTRY_COMPARE(f.navigator->topPage(), overview);
    }

    void theStoresAssessmentRequestReachesTheArcade()
    {
        answerConnectedProvider();
        f.answerLearners(oneLearner());
        ParentFamilyHome *home = readyHome();
        QVERIFY(home);
        QVERIFY(click(home, 0, QStringLiteral("family-child-student:ana")));
        QTRY_VERIFY(qobject_cast<ParentChildOverview *>(f.navigator->topPage()));
        QTest::mouseClick(f.navigator->topPage()->findChild<FamilyActionCard *>(QStringLiteral("overview-shop")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ArcadeScreen *>(f.navigator->topPage()), 10000);
        auto *arcade = qobject_cast<ArcadeScreen *>(f.navigator->topPage());
        QCOMPARE(arcade->studentSlug(), std::optional<QString>(QStringLiteral("ana")));
        QCOMPARE(arcade->initialTab(), ArcadeTab::store);
        const QVariant request = f.navigator->settingsOf(arcade).arguments.toMap().value("onRequestProfessionalAssessment");
        // The callback travels as a QVariant in the page's route arguments. Its type is checked
        // first, since value() on a variant of another type returns a default-made object and not
        // an error.
        QVERIFY(request.metaType() == QMetaType::fromType<ArcadeRequestAssessment>());
        // Asking leads on from the arcade: to the booking at the learner's centre or the providers.
        request.value<ArcadeRequestAssessment>()();
        QTRY_VERIFY(f.navigator->topPage() != arcade);
        // Either page is accepted, because which of them opens depends on whether the learner has
        // a centre to book with.
        QVERIFY(qobject_cast<EvaluationBookingScreen *>(f.navigator->topPage())
                || qobject_cast<ParentTenantDirectoryScreen *>(f.navigator->topPage()));
    }

    void aReportNoticeOpensAboveTheLearnersWorldAndOverview()
    {
        f.answerLearners(oneLearner());
        f.service.backend().route("POST", QStringLiteral("/v1/app/notifications/*"), FakeReply::json(QJsonObject{{"ok", true}}));
        f.service.backend().route(
            "GET", QStringLiteral("/v1/app/notifications"),
            FakeReply::json(QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "n1"}, {"destination", "report"},
                                                                         {"studentSlug", "ana"}, {"refId", "r-7"},
                                                                         {"title", "Report"}, {"isNew", true},
                                                                         {"createdAt", "2026-03-01T10:00:00Z"}}}}}));
        ParentFamilyHome *home = readyHome();
        QVERIFY(home);
        QTRY_VERIFY_WITH_TIMEOUT(home->inputs().attention.size() == 1, 10000);
        QVERIFY(click(home, 0, QStringLiteral("for-you-inbox:n1")));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ParentReportsScreen *>(f.navigator->topPage()), 10000);
        // Back leads from the report to the learner's world, then the learner's overview, then home.
        QCOMPARE(f.navigator->depth(), 5);
        QVERIFY(f.navigator->pop());
        QTRY_VERIFY(qobject_cast<LearningWorldScreen *>(f.navigator->topPage()));
        QVERIFY(f.navigator->pop());
        QTRY_VERIFY(qobject_cast<ParentChildOverview *>(f.navigator->topPage()));
        QVERIFY(f.navigator->pop());
        QTRY_COMPARE(f.navigator->topPage(), f.page.data());
    }

    void aLessonUpdateStartsTheLearnersLesson()
    {
        f.answerLearners(oneLearner());
        f.service.backend().route("GET", ParentDashboardFixture::kAssignments,
                                  FakeReply::json(QJsonArray{QJsonObject{{"id", "a1"}, {"studentSlug", "ana"}, {"status", "assigned"}}}));
        QVERIFY(readyHome());
        // The update below names assignment "a1", so that lesson has to be in the state before the
        // update is opened.
        QTRY_VERIFY_WITH_TIMEOUT(!f.state().activeLessonsForStudent(QStringLiteral("ana")).isEmpty(), 10000);
        // The update goes directly to the state, without a card on the home. launch starts the
        // task and does not wait for its end, hence the wait for the page.
        ErrorZone::launch(f.state().openActivity(
            QVariantMap{{"destination", "lesson"}, {"studentSlug", "ana"}, {"assignmentId", "a1"}}));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<FamilyCardActionScreen *>(f.navigator->topPage()), 10000);
        auto *screen = qobject_cast<FamilyCardActionScreen *>(f.navigator->topPage());
        QCOMPARE(screen->flow()->inputs().destination, QStringLiteral("lesson"));
    }

    void connectingAProviderOpensTheDirectoryAndLeavingRestoresTheContext_data()
    {
        QTest::addColumn<bool>("fromSheet");
        QTest::newRow("account card") << false;
        QTest::newRow("add a child sheet") << true;
    }

    void connectingAProviderOpensTheDirectoryAndLeavingRestoresTheContext()
    {
        QFETCH(bool, fromSheet);
        ParentFamilyHome *home = readyHome();
        QVERIFY(home);
        const auto bootstrapReads = [this] { return f.service.backend().requestCount("GET", QStringLiteral("/v1/app/bootstrap")); };
        QTRY_VERIFY_WITH_TIMEOUT(bootstrapReads() > 0, 10000);
        // A bootstrap request has been sent by now, but the refresh around it may still be
        // running. The baseline is read once that is over, so that the extra read at the end can
        // be put down to leaving the directory.
        QVERIFY(detail::spinUntil([&] { return !f.state().refresh().loading(); }, 10000));
        const int reads = bootstrapReads();
        if (fromSheet) {
            home->inputs().addChild();
            const QList<OverlaySheet *> sheets = OverlaySheet::openOver(f.screen());
            QCOMPARE(sheets.size(), 1);
            auto *sheet = sheets.first()->findChild<PlayerStartSheet *>();
            QVERIFY(sheet);
            QTest::mouseClick(sheet->connectButton(), Qt::LeftButton);
            // The sheet has to close by itself after the click; left open, it would lie over the
            // directory.
            QTRY_VERIFY(OverlaySheet::openOver(f.screen()).isEmpty());
        } else {
            QVERIFY(click(home, 3, QStringLiteral("parent-card-worlds")));
        }
        QTRY_VERIFY(qobject_cast<ParentTenantDirectoryScreen *>(f.navigator->topPage()));
        QVERIFY(f.navigator->pop());
        // The bootstrap answer names the account's provider and centre, so one more read after the
        // directory closes is the sign that the context is being loaded again.
        QTRY_COMPARE_WITH_TIMEOUT(bootstrapReads(), reads + 1, 10000);
    }

    void playerConnectionsOpenTheFamilyScreenInDevicesMode()
    {
        ParentFamilyHome *home = readyHome();
        QVERIFY(home);
        QVERIFY(click(home, 2, QStringLiteral("parent-card-devices")));
        QTRY_VERIFY(qobject_cast<FamilyHubScreen *>(f.navigator->topPage()));
        auto *hub = qobject_cast<FamilyHubScreen *>(f.navigator->topPage());
        // Neither the screen's type nor its route name tells which mode it is in, so the flag is
        // checked as well.
        QVERIFY(hub->controller()->devices());
        QCOMPARE(f.navigator->topSettings().name, QStringLiteral("/family/home"));
    }
};

// The test class sits in a .cpp file, so the moc output for its Q_OBJECT has to be included below;
// without it the program would not link.
KESTROVA_WIDGET_TEST_MAIN(ParentDashboardWiringTest)
#include "parent_dashboard_wiring_test.moc"
