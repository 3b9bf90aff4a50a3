/*
 * Checks that the card actions, the hub's rows and the learning pages end up on the right real
 * page with the right inputs, once installAppBindings() has connected them. init() sets up a
 * session with family f1 and its players p1 and p2, and swaps the start of Kid Mode for a recorder
 * that fills m_starts. The helpers open a page above a blank one, a test triggers an action, and
 * the navigator's top page, route and depth show where it led. Pages load in coroutines, so most
 * checks retry until a timeout, and cleanup() waits for the coroutines to end before it drops the
 * session.
 */
#include "await_task.h"
#include "family_test_session.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "features/family/calendar/shared_calendar_store.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/family/kid_mode/kid_mode_actions.h"
#include "features/family/insights/learning_hub_screen.h"
#include "features/family/practice/player_practice_workspace.h"
#include "features/family/devices/player_devices_screen.h"
#include "features/family/hub/family_card_action_screen.h"
#include "features/family/hub/family_card_targets.h"
#include "features/family/hub/family_hub_screen.h"
#include "features/family/zori_hub/zori_controller.h"
#include "features/family/zori_hub/zori_hub.h"
#include "features/family/zori_hub/zori_mission_copy.h"
#include "features/family/team_shop/team_shop_screen.h"
#include "kit/zori/zori_presentation_cache.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "startup/app_bindings.h"

#include <QAbstractButton>
#include <QTest>

#include <memory>

// The app's bindings between the family card actions, the family hub and Kid Mode, driven through
// the real screens against the fake family service.
class FamilyHubWiringTest : public QObject
{
    Q_OBJECT

    struct KidStart
    {
        QString familyId;
        QString playerId;
        // Empty when a card action starts Kid Mode, and set to the arcade when the start comes
        // from the hub's "Play as" row.
        std::optional<ChildLearningIntent> intent;
        QString name;
    };

    FakeFamilyService m_service;
    SecureStorage m_secure;
    std::unique_ptr<FamilyTestSession> m_session;
    std::unique_ptr<Navigator> m_navigator;
    // Starts recorded in place of really entering Kid Mode. Since the recorder returns at once,
    // each one looks to the caller like a start that ended without leaving the page.
    QList<KidStart> m_starts;

    // The blank page is the bottom of the stack and counts in the depths checked below: a page
    // pushed on it makes two.
    void showNavigator()
    {
        m_navigator = std::make_unique<Navigator>(RouteTable());
        m_navigator->replaceAll(new QWidget);
        m_navigator->resize(1000, 1000);
        m_navigator->show();
    }

    // Returns a QPointer because most actions replace this screen with their target. The pointer
    // turning null is how a test learns that this has happened. The push is launched and not
    // awaited, so the helper returns while the screen is still working.
    QPointer<FamilyCardActionScreen> openCardAction(const QString &action, std::optional<QString> missionGame = std::nullopt)
    {
        showNavigator();
        FamilyCardActionFlow::Inputs inputs;
        inputs.name = QStringLiteral("Ava");
        inputs.destination = action;
        inputs.loadSource = []() -> QCoro::Task<std::optional<QJsonObject>> {
            co_return QJsonObject{{"kind", "student"}, {"id", "p1"}};
        };
        inputs.missionGame = missionGame;
        QPointer<FamilyCardActionScreen> screen = new FamilyCardActionScreen(std::move(inputs));
        ErrorZone::launch(m_navigator->push(screen));
        return screen;
    }

    ZoriHub *openParentHub()
    {
        showNavigator();
        ZoriHubInputs inputs;
        inputs.familyId = QStringLiteral("f1");
        inputs.playerId = QStringLiteral("p1");
        inputs.playerName = QStringLiteral("Ava");
        inputs.canLinkPlayers = true;
        inputs.offerKidMode = true;
        auto *hub = new ZoriHub(std::move(inputs));
        ErrorZone::launch(m_navigator->push(hub));
        // On a failure the QTRY macros return without a value, which does not compile in a
        // function that returns a pointer. The void lambda takes that return. After a timeout the
        // failure is recorded, but the helper still returns the hub.
        [hub] { QTRY_VERIFY_WITH_TIMEOUT(hub->state()->c->canAct(), 10000); }();
        return hub;
    }

    // Finds the first widget of that object name that is not hidden below root, or null. Hidden
    // ones of the same name are passed over.
    template<typename T = QWidget>
    static T *shown(QWidget *root, const QString &name)
    {
        for (T *found : root->findChildren<T *>(name))
            if (found->isVisibleTo(root))
                return found;
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        m_session = std::make_unique<FamilyTestSession>(m_service, m_secure);
        m_service.setFamilies({QJsonObject{{"id", "f1"}, {"name", "Dube"}, {"capabilities", QJsonObject{{"linkPlayers", true}}}}});
        m_service.setPlayers("f1", {FakeFamilyService::player("p1", "Ava"), FakeFamilyService::player("p2", "Ben")});
        // Both keep static state across tests. A target or a child remembered from the test before
        // could otherwise decide which page opens.
        FamilyCardTargets::resetForTesting();
        ZoriFamilySelection::resetForTesting();
        // Another test of this run may have replaced a binding.
        installAppBindings();
        m_starts.clear();
        // Set after installAppBindings(), so whatever that call installs, the recorder is in place
        // when a test starts. It captures this, and cleanup() removes it again.
        KidModeActions::setForTesting(
            [this](QWidget *, const QString &familyId, const QString &playerId, const std::optional<ChildLearningIntent> &intent,
                   const QString &name) { m_starts.append({familyId, playerId, intent, name}); },
            {});
    }

    void cleanup()
    {
        m_navigator.reset();
        // Removing the navigator lets the coroutines that wait on its pages finish. They must be
        // done before the session goes, as they may still use it on their way out.
        QTRY_COMPARE(ErrorZone::running(), 0);
        KidModeActions::setForTesting({}, {});
        m_session.reset();
    }

    // Device actions open the child's devices (a new code at once for "login"), the shop actions the
    // family's Team shop to manage, "challenge" the practice workspace sending a mission for the
    // card's game, the others the family hub on the action; each replaces the card action under
    // "/family/home".
    void cardActionsOpenTheirPages_data()
    {
        QTest::addColumn<QString>("action");
        // Chooses the branch of checks: "shop" and "workspace" name one each, an empty value means
        // the devices page, and anything else is the action the family hub must have received.
        QTest::addColumn<QString>("initialAction");
        // The number of pairing codes that must have been requested. Only "login" asks for one
        // without a further click.
        QTest::addColumn<int>("codes");
        QTest::newRow("devices") << "devices" << "" << 0;
        QTest::newRow("login") << "login" << "" << 1;
        QTest::newRow("team shop") << "team-shop" << "shop" << 0;
        QTest::newRow("rewards") << "rewards" << "shop" << 0;
        QTest::newRow("challenge") << "challenge" << "workspace" << 0;
        QTest::newRow("catalogue rewards") << "catalogue-rewards" << "catalogue-rewards" << 0;
    }
    void cardActionsOpenTheirPages()
    {
        QFETCH(QString, action);
        QFETCH(QString, initialAction);
        QFETCH(int, codes);
        m_service.setCapabilities(QJsonObject{{"familyHub", true}, {"playerPairing", true}});
        QPointer<FamilyCardActionScreen> screen = openCardAction(action, QStringLiteral("meteor_maths"));
        // The card action's screen is deleted once its target has replaced it, so the top page is
        // looked at only after that.
        QTRY_VERIFY_WITH_TIMEOUT(!screen, 10000);
        QCOMPARE(m_navigator->topSettings().name, FamilyCardActionScreen::kReplacementRoute);
        // The blank page and the target. A depth of three would mean the card action was left
        // underneath, and Back would lead into it.
        QCOMPARE(m_navigator->depth(), 2);
        QWidget *page = m_navigator->topPage();
        if (initialAction == QLatin1String("shop")) {
            auto *shop = qobject_cast<TeamShopScreen *>(page);
            QVERIFY(shop);
            const TeamShopInputs &inputs = shop->state()->inputs();
            QVERIFY(inputs.manageMode && inputs.closesClient && !inputs.kidMode && !inputs.create);
            QCOMPARE(inputs.shopPath, QStringLiteral("/f1/team-shop"));
            // The path in the inputs is relative to the families. The request shows that it was
            // joined to the full route.
            QTRY_VERIFY_WITH_TIMEOUT(m_service.requestCount("/families/f1/team-shop", "GET") >= 1, 10000);
            return;
        }
        if (initialAction == QLatin1String("workspace")) {
            auto *workspace = qobject_cast<PlayerPracticeWorkspace *>(page);
            QVERIFY(workspace);
            QVERIFY(workspace->state()->missionMode());
            QCOMPARE(workspace->state()->familyId(), QStringLiteral("f1"));
            QCOMPARE(workspace->state()->playerId(), QStringLiteral("p1"));
            return;
        }
        if (initialAction.isEmpty()) {
            auto *devices = qobject_cast<PlayerDevicesScreen *>(page);
            QVERIFY(devices);
            // The page has to finish loading before the codes are counted. In the "devices" row
            // the expected count is 0, which would match at once and miss a code requested a
            // moment later.
            QTRY_VERIFY_WITH_TIMEOUT(m_service.requestCount("/f1/players/p1/devices", "GET") >= 1
                                         && !devices->controller()->busy(), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(m_service.requestCount("/f1/players/p1/pairing", "POST"), codes, 10000);
            return;
        }
        auto *hub = qobject_cast<ZoriHub *>(page);
        QVERIFY(hub);
        const ZoriHubInputs &inputs = hub->state()->inputs();
        QVERIFY(!inputs.kidMode);
        QCOMPARE(inputs.familyId, std::optional<QString>("f1"));
        QCOMPARE(inputs.playerId, QStringLiteral("p1"));
        QCOMPARE(inputs.playerName, QStringLiteral("Ava"));
        QCOMPARE(inputs.initialAction, std::optional<QString>(initialAction));
        QVERIFY(inputs.canLinkPlayers && inputs.offerKidMode && inputs.centreLearning);
        if (initialAction == QLatin1String("catalogue-rewards"))
            QTRY_COMPARE_WITH_TIMEOUT(hub->state()->_tab, QStringLiteral("Rewards"), 10000);
    }

    // The card action resolves its source to family f1 and player p1 and passes both on with the
    // child's name. It gives no intent, so no particular page is asked for.
    void theKidActionHandsThePhoneToTheChild()
    {
        QPointer<FamilyCardActionScreen> screen = openCardAction(QStringLiteral("kid"));
        QTRY_COMPARE_WITH_TIMEOUT(m_starts.size(), 1, 10000);
        QCOMPARE(m_starts.first().familyId, QStringLiteral("f1"));
        QCOMPARE(m_starts.first().playerId, QStringLiteral("p1"));
        QCOMPARE(m_starts.first().name, QStringLiteral("Ava"));
        QVERIFY(!m_starts.first().intent);
        // The start ended without leaving: the screen offers to play again.
        QTRY_VERIFY_WITH_TIMEOUT(screen && screen->flow()->resumeTarget(), 10000);
    }

    // The hub's "More" rows lead to the real devices and members pages, and "Play as" to Kid Mode
    // with the arcade.
    void theHubsRowsLeadToTheirPages_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("page");
        QTest::newRow("devices") << "hub-more-devices" << "PlayerDevicesScreen";
        QTest::newRow("members") << "hub-more-members" << "FamilyHubScreen";
        // The empty page marks the row that opens none: it is checked through the recorded start
        // instead.
        QTest::newRow("play as") << "hub-more-play" << "";
    }
    void theHubsRowsLeadToTheirPages()
    {
        QFETCH(QString, row);
        QFETCH(QString, page);
        ZoriHub *hub = openParentHub();
        hub->state()->_go(QStringLiteral("More"));
        QAbstractButton *button = nullptr;
        // A row can be drawn before it may be used, and a click on a disabled button does nothing,
        // so this waits until it is enabled too.
        QTRY_VERIFY_WITH_TIMEOUT((button = shown<QAbstractButton>(hub, row)) && button->isEnabled(), 10000);
        QTest::mouseClick(button, Qt::LeftButton);
        if (page.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(m_starts.size(), 1, 10000);
            QCOMPARE(m_starts.first().familyId, QStringLiteral("f1"));
            QCOMPARE(m_starts.first().playerId, QStringLiteral("p1"));
            QVERIFY(m_starts.first().intent);
            QCOMPARE(m_starts.first().intent->destination, ChildLearningDestination::arcade);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_navigator->topPage()->objectName(), page, 10000);
        if (auto *members = qobject_cast<FamilyHubScreen *>(m_navigator->topPage())) {
            // Members and devices share one screen class, so the object name alone does not tell
            // which of the two was opened.
            QVERIFY(!members->controller()->devices());
            QTRY_VERIFY_WITH_TIMEOUT(members->controller()->selected() && !members->controller()->busy(), 10000);
            QCOMPARE(members->controller()->selected()->id, QStringLiteral("f1"));
        }
        // Back returns to the hub.
        QVERIFY(m_navigator->maybePop());
        QCOMPARE(m_navigator->topPage(), hub);
    }

    // A game chosen in the learning pages closes them and makes a mission of it.
    void aGameChosenInTheLearningPagesStartsAMission()
    {
        ZoriHub *hub = openParentHub();
        hub->state()->_learningAdult(QStringLiteral("packs"));
        LearningHubScreen *learning = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(learning = qobject_cast<LearningHubScreen *>(m_navigator->topPage()), 10000);
        // Emitting the signal stands in for a click on a game, so the test does not depend on how
        // the learning page draws its list.
        Q_EMIT learning->gameChosen(QStringLiteral("hangman"));
        QTRY_COMPARE_WITH_TIMEOUT(m_navigator->topSettings().name, QStringLiteral("/family/practice-workspace"), 10000);
        const QVariantMap arguments = m_navigator->topSettings().arguments.toMap();
        // The id is translated on the way: the learning page speaks of "hangman", and the
        // workspace is opened with "diraziru".
        QCOMPARE(arguments.value("game").toString(), QStringLiteral("diraziru"));
        QVERIFY(arguments.value("missionMode").toBool());
        // The learning page is gone: back from the workspace leads to the hub.
        QCOMPARE(m_navigator->depth(), 3);
    }

    // A learner's progress marks the shared calendar's recent entries stale, and the hub words its
    // missions with the mission copy.
    void progressMarksTheSharedCalendarAndMissionsUseTheirCopy()
    {
        ZoriHub *hub = openParentHub();
        const int revision = SharedCalendarStore::calendarRevision();
        // This learner is neither p1 nor p2, so the calendar must go stale for a change by anyone,
        // not just by the child the hub shows.
        ProgressChanges::notify(QStringLiteral("someone-else"));
        QTRY_VERIFY_WITH_TIMEOUT(SharedCalendarStore::calendarRevision() > revision, 5000);
        const QVariantMap mission{{"stars", 5}, {"activity", QVariantMap{{"kind", "home"}}}};
        // Both languages go through the same mission, as the hub is told the language with each
        // call. The expected words come from ZoriMissionCopy itself, so the test checks that the
        // hub uses it and not how it phrases things.
        for (bool afrikaans : {false, true}) {
            const ZoriMissionCopy copy(afrikaans, mission);
            QCOMPARE(hub->state()->missionType(mission, afrikaans), copy.type());
            QCOMPARE(hub->state()->missionReward(mission, afrikaans), copy.reward());
            QCOMPARE(hub->state()->missionInstructions(mission, afrikaans), copy.instructions(false));
        }
        QVERIFY(hub->state()->missionHomeTask(mission));
    }

    // The child's calendar lesson start runs under the mission rocket, which goes on a failure too.
    void aCalendarLessonStartsUnderTheRocket()
    {
        showNavigator();
        ZoriHubInputs inputs;
        inputs.kidMode = true;
        inputs.playerId = QStringLiteral("p1");
        inputs.playerName = QStringLiteral("Ava");
        auto *hub = new ZoriHub(std::move(inputs));
        ErrorZone::launch(m_navigator->push(hub));
        // The refusal is held, which keeps the start under way long enough to look for the rocket.
        // Releasing it then makes the start fail with a 404.
        m_service.failRoute("/player/lesson/start", FakeFamilyService::refusal(404, "NOT_FOUND").heldUntilReleased());
        ErrorZone::launch(hub->state()->_openCalendarItem(QVariantMap{{"kind", "home_lesson"}, {"assignmentId", "a1"}}));
        QTRY_VERIFY_WITH_TIMEOUT(m_service.requestCount("/player/lesson/start", "POST") == 1, 10000);
        // Searched from the window and not from the hub, since the rocket need not be a child of
        // the page it covers.
        QWidget *rocket = shown(m_navigator->window(), QStringLiteral("KidMissionLaunch"));
        QVERIFY(rocket);
        // The rocket may be deleted or merely hidden when it goes. The QPointer allows the wait to
        // accept either without touching a deleted widget.
        const QPointer<QWidget> cover(rocket);
        m_service.backend().releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!cover || !cover->isVisible(), 10000);
        // After the failure the child is back on the hub, with no lesson page opened above it.
        QCOMPARE(m_navigator->topPage(), hub);
    }
};

KESTROVA_WIDGET_TEST_MAIN(FamilyHubWiringTest)
#include "family_hub_wiring_test.moc"
