/*
 * Drives the cards a parent sees for one child, from the widgets down to the callback, page or
 * route that a click ends in. The tests put a home page in a real navigator, start an action from
 * it and then read the navigator's top page to see which destination, name and intent were passed
 * on. Where the child comes from is given as a source loader, an asynchronous function that yields
 * a JSON description or nothing. The remaining tests call the source and routing functions
 * directly, without widgets. Remembered card targets are process-wide and are cleared before each
 * test.
 */
#include "await_task.h"
#include "family_test_session.h"
#include "quiet_session_reports.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "database_fixture.h"
#include "features/family/hub/parent_child_arcade.h"
#include "features/family/hub/parent_lesson_launcher.h"
#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "features/family/learning_plan/parent_learning_plan.h"
#include "features/family/hub/family_card_action_screen.h"
#include "features/family/hub/family_card_targets.h"
#include "kit/family/family_views.h"
#include "features/family/hub/parent_child_cards.h"
#include "features/family/hub/parent_child_overview.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QAbstractButton>
#include <QTest>

#include <memory>

namespace {
// The smallest source that names a centre student; tests also use it as the lookup key for
// remembered targets.
QJsonObject learnerSource() { return QJsonObject{{"kind", "student"}, {"studentSlug", "s-1"}}; }

// The value is captured by copy, so the loader can be called many times and gives the same answer,
// including none when the optional is empty.
FamilyCardActionFlow::SourceLoader fixedSource(std::optional<QJsonObject> source)
{
    return [source]() -> QCoro::Task<std::optional<QJsonObject>> { co_return source; };
}
} // namespace

// Keeps the session and the navigator as members so that cleanup() controls the order in which
// they go; the fake service outlives both.
class ParentChildCardsTest : public QObject
{
    Q_OBJECT

    FakeFamilyService m_service;
    SecureStorage m_secure;
    std::unique_ptr<FamilyTestSession> m_session;
    std::unique_ptr<Navigator> m_navigator;

    // Builds a new navigator in the given locale and returns its only page. Actions get this page
    // as their starting point, and their result is read from m_navigator, so the page has to sit
    // inside that navigator.
    QWidget *showHome(const QString &locale = QStringLiteral("en_ZA"))
    {
        m_navigator = std::make_unique<Navigator>(RouteTable());
        m_navigator->setLocale(QLocale(locale));
        auto *home = new QWidget;
        m_navigator->replaceAll(home);
        m_navigator->resize(1280, 900);
        m_navigator->show();
        return home;
    }

private Q_SLOTS:
    void init()
    {
        m_session = std::make_unique<FamilyTestSession>(m_service, m_secure);
        // A target remembered by an earlier test would otherwise satisfy a lookup that should find
        // nothing.
        FamilyCardTargets::resetForTesting();
    }

    void cleanup()
    {
        // The pages go first, while the session they were opened under still exists.
        m_navigator.reset();
        m_session.reset();
    }

    // The four texts vary along two axes: learner or own player changes the edit and connect
    // cards, while the locale changes all of them.
    void theCardsOfEachKindOfChild_data()
    {
        QTest::addColumn<bool>("learner");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("practice");
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("connect");
        QTest::newRow("learner") << true << "en_ZA" << "Lindiwe’s Kestrova" << "Kestrova Shop" << "Edit student"
                                 << "Connect more Vuvivovo Dereds";
        QTest::newRow("own player") << false << "en_ZA" << "Lindiwe’s Kestrova" << "Kestrova Shop" << "Edit player"
                                    << "Connect a Vuvivovo Dered";
        QTest::newRow("learner in Afrikaans") << true << "af_ZA" << "Lindiwe se Kestrova" << "Kestrova-winkel" << "Wysig leerder"
                                              << "Koppel meer Leerwêrelde";
        QTest::newRow("own player in Afrikaans") << false << "af_ZA" << "Lindiwe se Kestrova" << "Kestrova-winkel" << "Wysig speler"
                                                 << "Koppel ’n Leerwêreld";
    }

    void theCardsOfEachKindOfChild()
    {
        QFETCH(bool, learner);
        QFETCH(QString, locale);
        QWidget *home = showHome(locale);
        // Collects the callbacks in the order they run, so one comparison covers which ran, how
        // often and in what order.
        QStringList ran;
        ParentChildCardActions actions;
        actions.learner = learner;
        actions.name = QStringLiteral("Lindiwe");
        actions.source = fixedSource(learnerSource());
        actions.workspace = [&ran] { ran << "workspace"; };
        actions.shop = [&ran] { ran << "shop"; };
        actions.edit = [&ran] { ran << "edit"; };
        actions.connect = [&ran] { ran << "connect"; };
        ParentChildOverviewInputs inputs;
        inputs.name = actions.name;
        // Fills the inputs with the cards before the overview is built from them; the inputs are
        // then moved away and must not be used again.
        addParentChildCards(inputs, actions, home);
        auto *overview = new ParentChildOverview(std::move(inputs));
        ErrorZone::launch(m_navigator->push(overview));
        // Mouse clicks need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_navigator.get()));

        // Gives an empty text when a card is missing, so the test fails on the comparison and does
        // not crash on a null pointer.
        const auto titled = [overview](const QString &name) {
            auto *found = overview->findChild<FamilyActionCard *>(name);
            return found ? found->text() : QString();
        };
        QTEST(titled("overview-practice"), "practice");
        QTEST(titled("overview-shop"), "shop");
        QTEST(titled("overview-edit"), "edit");
        QTEST(titled("overview-connect"), "connect");
        // Clicks the cards in the order of the list, which the next check expects to find again in
        // `ran`.
        for (const char *name : {"overview-practice", "overview-shop", "overview-edit", "overview-connect"})
            QTest::mouseClick(overview->findChild<FamilyActionCard *>(QLatin1String(name)), Qt::LeftButton);
        QCOMPARE(ran, (QStringList{"workspace", "shop", "edit", "connect"}));

        // The family tiles open the card action screen for this child.
        auto *tiles = overview->findChild<FamilyCardActions *>();
        QVERIFY(tiles);
        QTest::mouseClick(overview->findChild<QAbstractButton *>(QStringLiteral("player-team-school")), Qt::LeftButton);
        // The page is pushed some time after the click, so the test spins until the top page has
        // the right type. That check also makes the static_cast on the next line valid.
        QVERIFY(detail::spinUntil([this] { return qobject_cast<FamilyCardActionScreen *>(m_navigator->topPage()); }, 10000));
        QCOMPARE(static_cast<FamilyCardActionScreen *>(m_navigator->topPage())->flow()->destination(), QStringLiteral("school"));
    }

    // Wraps a plain loader with two questions that are asked anew on each call: whether the adult
    // scope still holds, and which family player the child is. Both answers come from locals
    // captured by reference, so changing a local changes what the same loader does next.
    void aSourceOnlyInItsAdultScope()
    {
        const FamilySummary family = FamilySummary::fromJson(QJsonObject{{"id", "f1"}, {"name", "Mokoena"}});
        bool sameScope = true;
        std::optional<QPair<FamilySummary, QString>> known = QPair<FamilySummary, QString>(family, QStringLiteral("p1"));
        const FamilyCardActionFlow::SourceLoader source = rememberingChildSource(
            fixedSource(learnerSource()), [&sameScope] { return sameScope; }, [&known] { return known; });

        // The task must be awaited before the lookup, because remembering the target is a side
        // effect of running the loader.
        QCOMPARE(awaitTask(source()), std::optional<QJsonObject>(learnerSource()));
        QVERIFY(FamilyCardTargets::get(learnerSource()));
        QCOMPARE(FamilyCardTargets::get(learnerSource())->playerId(), QStringLiteral("p1"));

        // Outside the adult scope: nothing, and nothing remembered.
        FamilyCardTargets::resetForTesting();
        // Only the scope changes; the inner loader would still give a source, so an empty result
        // can only come from the scope check.
        sameScope = false;
        QVERIFY(!awaitTask(source()));
        QVERIFY(!FamilyCardTargets::get(learnerSource()));

        // Without a known family player the source is given but nothing is remembered.
        sameScope = true;
        // The two outcomes are separate: the source does not depend on a known player, only the
        // remembering does.
        known.reset();
        QVERIFY(awaitTask(source()));
        QVERIFY(!FamilyCardTargets::get(learnerSource()));
    }

    // Follows one callback through three layers: the card action screen, the learning plan shown
    // inside it and the button in that plan.
    void theCentreWorkReachesTheLearningPlan()
    {
        // The family carries the capability to link players, so the flow runs with a family that
        // allows it.
        m_service.setFamilies({QJsonObject{{"id", "f1"}, {"name", "Mokoena"}, {"capabilities", QJsonObject{{"linkPlayers", true}}}}});
        QWidget *home = showHome();
        int centreWork = 0;
        ErrorZone::launch(openChildCardAction(home, QStringLiteral("Lindiwe"), fixedSource(learnerSource()),
                                              QStringLiteral("learning-plan"), [&centreWork] { ++centreWork; }));
        // Set inside the wait below and used after it. The wait asks for the inline page as well,
        // because the screen comes to the top before its content is there.
        FamilyCardActionScreen *screen = nullptr;
        QVERIFY(detail::spinUntil([&] {
            screen = qobject_cast<FamilyCardActionScreen *>(m_navigator->topPage());
            return screen && screen->inlinePage();
        }, 10000));
        // The centre's work is in the plan's "From your centre" section.
        auto *plan = qobject_cast<ParentLearningPlan *>(screen->inlinePage());
        QVERIFY(plan);
        // Sections are chosen only once the plan has finished loading, so the content being looked
        // for is not that of a loading page.
        QVERIFY(detail::spinUntil([plan] { return !plan->loading(); }, 10000));
        plan->showSection(2);
        // The guarded pointer turns null if the plan replaces its widgets between finding the
        // button and clicking it.
        QPointer<QAbstractButton> button;
        QVERIFY(detail::spinUntil([&] {
            return (button = plan->findChild<QAbstractButton *>(QStringLiteral("learning-plan-centre-work"))) != nullptr;
        }, 10000));
        QVERIFY(!screen->inlinePage()->findChildren<QLabel *>().isEmpty());
        QTest::mouseClick(button, Qt::LeftButton);
        // Exactly one call: the callback is neither lost on the way nor run when the page opens.
        QCOMPARE(centreWork, 1);
    }

    // A local player has a source only when its number is bound to a cloud player. The test asks
    // before and after the binding, then checks which kinds of id are accepted at all.
    void aPlayerOfThisAccountNeedsItsCloudBinding()
    {
        DatabaseFixture database;
        // Player 3 has no binding yet, so there is no source, although the id itself is valid.
        QVERIFY(!awaitTask(personalSource(QVariantMap{{"id", 3}})));
        // Ties the local name arcade_player:3 to cloud-3. The source below must therefore carry
        // cloud-3 and not the local number.
        awaitTask(ArcadeCloudDatabase::bindArcadeCloud(QStringLiteral("owner-1"), QStringLiteral("cloud-3"),
                                                       QStringLiteral("arcade_player:3")));
        // 3.0 counts as the whole number 3, so an id that was read as a floating-point number
        // still finds its binding.
        QCOMPARE(awaitTask(personalSource(QVariantMap{{"id", 3.0}})),
                 std::optional<QJsonObject>(QJsonObject{{"kind", "personal"}, {"arcadePlayerId", "cloud-3"}}));
        // Only a whole-number id names a player.
        QVERIFY(!awaitTask(personalSource(QVariantMap{{"id", "3"}})));
        // 3.5 is refused rather than rounded to a neighbouring player.
        QVERIFY(!arcadePlayerId(QVariantMap{{"id", 3.5}}));

        // Its store opens on this phone in the child's own card action screen.
        QWidget *home = showHome();
        ParentLessonLauncher launcher({});
        ErrorZone::launch(playArcadeAs(home, QVariantMap{{"id", 3}, {"screen_name", "Kea"}}, ArcadeTab::store, launcher));
        QVERIFY(detail::spinUntil([this] { return qobject_cast<FamilyCardActionScreen *>(m_navigator->topPage()); }, 10000));
        // The cast relies on the wait just above having seen a page of this type on top.
        const FamilyCardActionFlow *flow = static_cast<FamilyCardActionScreen *>(m_navigator->topPage())->flow();
        QCOMPARE(flow->destination(), QStringLiteral("play"));
        QCOMPARE(flow->name(), QStringLiteral("Kea"));
        // The store is carried in the intent, while the flow's own destination is the broader
        // play; both are needed to land on the right tab.
        QCOMPARE(flow->inputs().intent->destination, ChildLearningDestination::store);
        QVERIFY(m_navigator->maybePop());
    }

    // The same function takes two ways by tab: the store hands a map of arguments to the given
    // callback, while stats pushes a card action screen.
    void aLearnersArcadeByTab()
    {
        QWidget *home = showHome();
        ParentLessonLauncher launcher({});
        QList<QVariantMap> stores;
        // Takes its arguments by value, since a coroutine may outlive the caller's map, and
        // records them instead of opening anything.
        const auto openStore = [&stores](QVariantMap arguments) -> QCoro::Task<> {
            stores.append(arguments);
            co_return;
        };
        const QVariantMap learner{{"studentNumber", "S-4"}, {"screen_name", "Thabo"}, {"language", "Afrikaans"}, {"grade", 3}};
        ErrorZone::launch(launchStudentArcade(home, learner, ArcadeTab::store, launcher, openStore));
        // Checked without spinning the event loop, so the callback has to run within the launch
        // itself.
        QCOMPARE(stores.size(), 1);
        const QVariantMap arguments = stores.first();
        // The learner map has no slug of its own; its student number fills that place.
        QCOMPARE(arguments.value("slug").toString(), QStringLiteral("S-4"));
        QCOMPARE(arguments.value("name").toString(), QStringLiteral("Thabo"));
        QCOMPARE(arguments.value("language").toString(), QStringLiteral("Afrikaans"));
        QCOMPARE(arguments.value("arcadeTab").toString(), QStringLiteral("store"));
        QCOMPARE(arguments.value("grade").toInt(), 3);
        QCOMPARE(arguments.value("arcadeOnly").toBool(), false);
        // The store opens as a single destination seen by a parent, and these flags tell the
        // receiver so.
        QCOMPARE(arguments.value("destinationOnly").toBool(), true);
        QCOMPARE(arguments.value("parentView").toBool(), true);

        ErrorZone::launch(launchStudentArcade(home, learner, ArcadeTab::stats, launcher, openStore));
        QVERIFY(qobject_cast<FamilyCardActionScreen *>(m_navigator->topPage()));
        const FamilyCardActionFlow *flow = static_cast<FamilyCardActionScreen *>(m_navigator->topPage())->flow();
        QCOMPARE(flow->destination(), QStringLiteral("insights"));
        // The stats way uses the general words although the map has a screen name, unlike the
        // store way above, which passes that name on.
        QCOMPARE(flow->name(), QStringLiteral("Your child"));
        QVERIFY(m_navigator->maybePop());

        // No slug: nothing.
        ErrorZone::launch(launchStudentArcade(home, QVariantMap{{"name", "X"}}, ArcadeTab::store, launcher, openStore));
        // Still 1 from the first launch: neither the stats tab nor the learner without a slug
        // reached the store callback.
        QCOMPARE(stores.size(), 1);
    }

    // The rows follow the decision from the outside in: is the request still current, does the
    // learner's centre match the chosen one, and is there a usable parent id. Only when all three
    // hold does the route become a booking.
    void theAssessmentRequestRoute_data()
    {
        QTest::addColumn<bool>("current");
        QTest::addColumn<QVariantMap>("learner");
        QTest::addColumn<QVariant>("parentId");
        QTest::addColumn<int>("kind");
        // Everything else in this row would lead to a booking, so the outcome comes from the first
        // flag alone.
        QTest::newRow("not current") << false << QVariantMap{{"centreId", "c1"}} << QVariant(7) << int(AssessmentRequestRoute::nothing);
        QTest::newRow("another centre") << true << QVariantMap{{"centreId", "c9"}} << QVariant(7)
                                        << int(AssessmentRequestRoute::chooseProvider);
        // The id may come as text or, in the next row, as a floating-point number; both must give
        // the integer 7.
        QTest::newRow("parent id as digits") << true << QVariantMap{{"centreId", "c1"}} << QVariant("7")
                                             << int(AssessmentRequestRoute::booking);
        QTest::newRow("by the centre's franchise slug") << true << QVariantMap{{"franchiseSlug", "sunrise"}} << QVariant(7.0)
                                                        << int(AssessmentRequestRoute::booking);
        // Zero is not an id. It is treated like a missing one and leads to the directory.
        QTest::newRow("parent id 0") << true << QVariantMap{{"centreId", "c1"}} << QVariant(0) << int(AssessmentRequestRoute::directory);
        QTest::newRow("no parent id") << true << QVariantMap{{"centreId", "c1"}} << QVariant() << int(AssessmentRequestRoute::directory);
    }

    void theAssessmentRequestRoute()
    {
        QFETCH(bool, current);
        QFETCH(QVariantMap, learner);
        QFETCH(QVariant, parentId);
        const QVariantList centres{QVariantMap{{"centreId", "c1"}, {"franchiseSlug", "sunrise"}},
                                   QVariantMap{{"centreId", "c2"}, {"franchiseSlug", "other"}}};
        // The tenant centre is left empty, so c1 from the next argument decides. In the franchise
        // row the learner has no centre id and is matched through the slug that the list gives for
        // c1.
        const AssessmentRequestRoute route = assessmentRequestRoute(current, QString(), QStringLiteral("c1"), centres, learner, parentId);
        QTEST(int(route.kind), "kind");
        // Only a booking carries a centre and a parent, so the other routes are not asked for
        // them.
        if (route.kind == AssessmentRequestRoute::booking)
        {
            QCOMPARE(route.centreId, QStringLiteral("c1"));
            QCOMPARE(route.parentId, qint64(7));
        }
        // The tenant context's centre comes first.
        if (current)
            QCOMPARE(int(assessmentRequestRoute(true, QStringLiteral("c2"), QStringLiteral("c1"), centres,
                                                QVariantMap{{"centreId", "c2"}}, QVariant(7)).kind),
                     int(AssessmentRequestRoute::booking));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ParentChildCardsTest)
#include "parent_child_cards_test.moc"
