/*
 * Drives the arcade hub screen and its game sheet as live widgets and checks what a player or
 * parent sees and where a click leads. The screen tests open a whole hub, wait for its load to
 * settle, move between pages with state().go() and then look widgets up by object name under the
 * current page. The sheet tests build the game detail directly, with no screen behind it.
 * Data-driven tests take their rows from the slot of the same name ending in _data. The shared
 * test case wraps the run and each test, and the session runtime is reset before its per-test
 * teardown.
 */
#include "../../../../rewards/ledger/journey_test_case.h"
#include "local/reward_docs.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/arcade_platform_screen.h"
#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/arcade_scope_guard.h"
#include "features/arcade/hub/platform/arcade_content_access.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "features/arcade/hub/platform/launch/arcade_launch_games.h"
#include "features/arcade/hub/platform/services/arcade_referral_service.h"
#include "features/arcade/hub/platform/views/arcade_game_detail.h"
#include "features/arcade/hub/platform/views/arcade_hub_pages.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/arcade/hub/zoralune/zoralune_level_picker.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "kit/ui/kestrova_header.h"
#include "kit/ui/overlay_sheet.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Gives the plain inputs that tests start from; restricted, parentView and the callbacks are added
// by the test that needs them. The name Amy matters later, because the summary test computes its
// expected text with it.
ArcadePlatformInputs pagesInputs(const QString &player = QStringLiteral("arcade_guest"))
{
    ArcadePlatformInputs inputs;
    inputs.playerKey = player;
    inputs.playerName = QStringLiteral("Amy");
    return inputs;
}

bool pagesSettled(const ArcadePlatformScreenState &state)
{
    // Waits for the load flag and for background work to end, since either may finish last.
    // qWaitFor keeps the event loop running and returns false after 15 seconds instead of failing
    // the test, so the result has to be checked.
    return QTest::qWaitFor([&state] { return !state.loading() && ErrorZone::running() == 0; }, 15000);
}

QStringList labelTexts(const QWidget *root, const QString &name)
{
    QStringList texts;
    // findChildren searches the whole subtree, and a null name matches every label. The restricted
    // test passes QString() for that reason, to prove that a page holds one text and nothing else.
    for (const QLabel *label : root->findChildren<QLabel *>(name))
        texts.append(label->text());
    return texts;
}

QAction *menuEntry(ArcadePlatformScreen &screen, const QString &text)
{
    // Hidden actions are searched too, so the restricted test can find an entry and check that it
    // is not visible. The match is on the exact text, and nullptr means that no action carries it.
    for (QAction *action : screen.pages()->menuButton()->menu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// A planned game outside the launch ladder.
std::optional<ArcadeGameDefinition> plannedGame()
{
    // Takes the first match in repository order. The empty result is kept apart from a game so
    // that the caller can fail with QVERIFY before it dereferences anything.
    for (const ArcadeGameDefinition &game : ArcadeGameRepository::all()) {
        if (game.planned && !arcade_launch_games::isLaunchGame(game.id))
            return game;
    }
    return std::nullopt;
}

} // namespace

class ArcadeHubPagesTest : public QObject
{
    Q_OBJECT

private:
    // One object serves the whole run. Qt Test finds the four slots below by name and calls them
    // once around the run or around each test, and they pass the calls on.
    JourneyTestCase m_case;

    // Returns nullptr when the screen does not settle in time, so callers must verify the pointer
    // before using it. QVERIFY itself leaves by a plain return, which a function that returns a
    // value cannot use.
    std::unique_ptr<ArcadePlatformScreen> openHub(ArcadePlatformInputs inputs)
    {
        auto screen = std::make_unique<ArcadePlatformScreen>(std::move(inputs));
        screen->resize(1000, 800);
        screen->show();
        if (!pagesSettled(screen->state()))
            return nullptr;
        return screen;
    }

private Q_SLOTS:
    void initTestCase() { m_case.beforeAll(); }
    void cleanupTestCase() { m_case.afterAll(); }
    void init() { m_case.beforeEach(); }
    void cleanup()
    {
        // handOffFollowsTheSession binds a manager that lives only as long as the test function.
        // The reset keeps that binding from reaching the next test, and it also runs when a test
        // has failed half-way.
        SessionRuntime::resetForTesting();
        m_case.afterEach();
    }

    void headerAndMenuReachTheirPages()
    {
        ArcadePlatformInputs inputs = pagesInputs();
        // Parent view is what puts the subtitle under the title here; the restricted test shows
        // the subtitle missing even with this flag set.
        inputs.parentView = true;
        const auto screen = openHub(inputs);
        QVERIFY(screen);
        ArcadeHubPages *pages = screen->pages();
        QCOMPARE(pages->kestrovaHeader()->title()->text(), QStringLiteral("Kestrova Arcade"));
        QVERIFY(pages->kestrovaHeader()->subtitle());
        QCOMPARE(pages->kestrovaHeader()->subtitle()->text(), QStringLiteral("Parent view · Progress and practice"));
        QCOMPARE(pages->menuButton()->toolTip(), QStringLiteral("More Arcade options"));
        QVERIFY(!pages->storeButton()->isHidden());
        QTest::mouseClick(pages->storeButton(), Qt::LeftButton);
        QCOMPARE(screen->state().page(), ArcadePlatformPage::store);

        // The order matters as well as the content: entries are compared one by one with the
        // visible menu actions. The last one also decides which page the screen is left on for the
        // title check after the loop.
        const QList<std::pair<QString, ArcadePlatformPage>> entries = {
            {"Ready for School", ArcadePlatformPage::readyForSchool}, {"Adventures", ArcadePlatformPage::adventures},
            {"My Skills", ArcadePlatformPage::skills},                {"Achievements", ArcadePlatformPage::achievements},
            {"My Revez", ArcadePlatformPage::revez},                  {"For parents", ArcadePlatformPage::support}};
        QStringList shown;
        // Entries that do not apply stay in the menu as invisible actions, so counting every
        // action would give the wrong number.
        for (const QAction *action : pages->menuButton()->menu()->actions()) {
            if (action->isVisible())
                shown.append(action->text());
        }
        // Comparing the sizes first also guards the loop, because takeFirst() must not be called
        // on an empty list.
        QCOMPARE(shown.size(), entries.size());
        for (const auto &[text, page] : entries) {
            QCOMPARE(shown.takeFirst(), text);
            // trigger() runs the action without popping up the menu, so no popup has to be opened
            // or closed between entries.
            menuEntry(*screen, text)->trigger();
            QCOMPARE(screen->state().page(), page);
        }
        // The built pages open with their title blocks.
        QCOMPARE(labelTexts(screen->pageScroll()->widget(), "hub-page-title"), QStringList{"For parents"});
        // The page widget is read from pageScroll() again after each go(), so that each check
        // looks at the page now showing.
        screen->state().go(ArcadePlatformPage::skills);
        QCOMPARE(labelTexts(screen->pageScroll()->widget(), "hub-page-subtitle"),
                 QStringList{"Growing through practice."});
        QVERIFY(screen->pageScroll()->widget()->findChild<QWidget *>("hub-skill-insights"));
        screen->state().go(ArcadePlatformPage::achievements);
        // Tiles exist for unearned badges too: 14 are shown while the subtitle below counts 0
        // earned.
        QCOMPARE(screen->pageScroll()->widget()->findChildren<QWidget *>("hub-badge").size(), 14);
        QCOMPARE(labelTexts(screen->pageScroll()->widget(), "hub-page-subtitle"),
                 QStringList{"0 badges earned through play"});
    }

    void restrictedHubHidesTheParentsSide()
    {
        ArcadePlatformInputs inputs = pagesInputs();
        inputs.restricted = true;
        // Both flags are set on purpose. The checks below show that restricted wins over
        // parentView: no store button, no visible For parents entry and no subtitle.
        inputs.parentView = true;
        const auto screen = openHub(inputs);
        QVERIFY(screen);
        ArcadeHubPages *pages = screen->pages();
        QVERIFY(pages->storeButton()->isHidden());
        QVERIFY(!menuEntry(*screen, "For parents")->isVisible());
        QVERIFY(menuEntry(*screen, "My Revez")->isVisible());
        QVERIFY(!pages->kestrovaHeader()->subtitle());
        // Hiding the menu entry does not block the page itself, so the test goes there directly
        // and checks what a restricted player would find.
        screen->state().go(ArcadePlatformPage::support);
        QWidget *page = screen->pageScroll()->widget();
        QCOMPARE(labelTexts(page, QString()), QStringList{ArcadeHubPages::kAskGuardian});
        QVERIFY(!page->findChild<QPushButton *>());
        // Neither the support request nor the hand-off does anything here.
        pages->requestProfessionalSupport();
        // Both calls go straight to the pages object, as no button is left on the page to click. A
        // dialog would turn up as a child of the screen, which is how the next test finds it.
        pages->parentHandoff();
        QVERIFY(!screen->findChild<QDialog *>());
    }

    void parentViewRunsItsOwnSupportAction()
    {
        // Declared before the screen so that it outlives the callback, which holds it by
        // reference.
        int asked = 0;
        ArcadePlatformInputs inputs = pagesInputs();
        inputs.parentView = true;
        inputs.onRequestProfessionalAssessment = [&asked] { ++asked; };
        const auto screen = openHub(inputs);
        QVERIFY(screen);
        screen->state().go(ArcadePlatformPage::support);
        auto *button = screen->pageScroll()->widget()->findChild<QPushButton *>("hub-professional-support");
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Get professional support"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(asked, 1);
        // The supplied action takes the place of the built-in dialog; it does not run in addition
        // to it.
        QVERIFY(!screen->findChild<QDialog *>());

        // Without the action, a dialog leads to the parent enrolment.
        const auto plain = openHub(pagesInputs());
        QVERIFY(plain);
        // Called without visiting the support page first. These inputs also leave parentView
        // unset.
        plain->pages()->requestProfessionalSupport();
        auto *dialog = plain->findChild<QDialog *>("hub-professional-dialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QPushButton *>("hub-open-parent-enrolment")->text(),
                 QStringLiteral("Open parent enrolment"));
        QCOMPARE(dialog->findChild<QPushButton *>("hub-professional-close")->text(), QStringLiteral("Close"));
    }

    void handOffFollowsTheSession_data()
    {
        // The role travels through the table as an int and is cast back to UserRole when the
        // session is built.
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("route");
        QTest::newRow("parent") << int(UserRole::parent) << true << "/parentDashboard";
        QTest::newRow("affiliated parent") << int(UserRole::affiliatedParent) << true << "/parentDashboard";
        QTest::newRow("centre staff") << int(UserRole::institutionStaff) << true << "/apiLogin";
        // The role in this row is never read: with signedIn false no manager is created, so the
        // hand-off has to cope with no bound session at all. It ends at the login just as a
        // signed-in staff member does.
        QTest::newRow("no session") << int(UserRole::guest) << false << "/apiLogin";
    }
    void handOffFollowsTheSession()
    {
        QFETCH(int, role);
        QFETCH(bool, signedIn);
        QFETCH(QString, route);
        // Declared ahead of the navigator so that it is destroyed after it, which keeps the
        // session in place while the pages are torn down. It stays null in the row without a
        // session.
        std::unique_ptr<SessionManager> manager;
        if (signedIn) {
            manager = std::make_unique<SessionManager>(SessionStorage());
            AppSession session;
            session.userId = QStringLiteral("user-1");
            session.role = UserRole(role);
            session.signedIn = true;
            session.resolved = true;
            SessionRuntime::bind(manager.get());
            awaitTask(manager->applyGatewaySession(session, std::nullopt));
        }
        RouteTable routes;
        // Only the two destinations named in the rows are registered, each as a plain label. The
        // name is captured by value because the builder runs after this loop has ended.
        for (const QString &name : {QStringLiteral("/parentDashboard"), QStringLiteral("/apiLogin")})
            routes.insert(name, [name](const RouteSettings &) -> QWidget * { return new QLabel(name); });
        Navigator navigator(routes);
        navigator.resize(1000, 800);
        navigator.show();
        auto *screen = new ArcadePlatformScreen(pagesInputs());
        ErrorZone::launch(navigator.push(screen, RouteSettings{QStringLiteral("/arcade"), {}}));
        // The push itself runs until the page leaves: wait for the load only.
        QVERIFY(QTest::qWaitFor([screen] { return !screen->state().loading(); }, 15000));
        // A precondition for the rest of the test: a restricted hub ignores the hand-off, so the
        // route check would wait for a page that never comes.
        QVERIFY(!screen->state().restricted());
        QVERIFY(!screen->state().locked());
        screen->pages()->parentHandoff();
        // The destination may open only after more events have run, so the top route is polled for
        // up to five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(navigator.topSettings().name, route, 5000);
        // Depth 2 means that the destination was pushed over the arcade and did not replace it, so
        // there is a page to go back to.
        QCOMPARE(navigator.depth(), 2);
        // Only the dashboard route has an argument to check; the login rows stop at the route
        // name.
        if (route == QLatin1String("/parentDashboard"))
            QCOMPARE(navigator.topSettings().arguments.toMap().value("showAffiliationCard"), QVariant(true));
    }

    void walletDrivesRevezAndItsBadge_data()
    {
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<qint64>("earned");
        QTest::addColumn<bool>("badge");
        // A thousand units make one Revez, so 1000000 units are exactly the 1000 that the badge
        // asks for and 999999 fall one unit short. The unavailable row carries 5000000, far above
        // the mark, to show that amounts in an unavailable wallet do not count.
        QTest::newRow("unavailable") << true << qint64(5000000) << false;
        QTest::newRow("exactly a thousand Revez") << false << qint64(1000000) << true;
        QTest::newRow("one unit short") << false << qint64(999999) << false;
    }
    void walletDrivesRevezAndItsBadge()
    {
        QFETCH(bool, unavailable);
        QFETCH(qint64, earned);
        QFETCH(bool, badge);
        ArcadePlatformInputs inputs = pagesInputs();
        // Replaces the wallet source with fixed figures. Nothing is spent, so balance and earned
        // are equal. The coroutine has no co_await, so it runs straight through and reads its
        // captures while the closure is still alive.
        inputs.walletLoader = [unavailable, earned]() -> QCoro::Task<RevezWallet> {
            RevezWallet wallet;
            wallet.rewardAccount = true;
            wallet.unavailable = unavailable;
            wallet.earnedRevezUnits = earned;
            wallet.spentRevezUnits = 0;
            wallet.balanceRevezUnits = earned;
            co_return wallet;
        };
        const auto screen = openHub(inputs);
        QVERIFY(screen);
        // Read before any page is opened, so the badge has to follow from the loaded wallet and
        // not from a visit to the Revez page.
        QCOMPARE(screen->pages()->earnedAchievements().contains("REVEZ_1000"), badge);
        screen->state().go(ArcadePlatformPage::revez);
        QWidget *page = screen->pageScroll()->widget();
        const QString balance = page->findChild<QLabel *>("hub-revez-balance")->text();
        const QString totals = page->findChild<QLabel *>("hub-revez-totals")->text();
        // An unavailable wallet shows dashes for every figure, although the loader did supply a
        // spent amount of zero and an earned amount.
        if (unavailable) {
            QCOMPARE(balance, QStringLiteral("—"));
            QCOMPARE(totals, QStringLiteral("— earned · — spent"));
        } else {
            // Checks only that a figure is shown; its exact format is not fixed here.
            QVERIFY(balance != QStringLiteral("—"));
        }
        QTest::mouseClick(page->findChild<QPushButton *>("hub-revez-store"), Qt::LeftButton);
        QCOMPARE(screen->state().page(), ArcadePlatformPage::store);

        screen->state().go(ArcadePlatformPage::achievements);
        QWidget *tile = nullptr;
        for (QWidget *candidate : screen->pageScroll()->widget()->findChildren<QWidget *>("hub-badge")) {
            // All tiles share one object name, so the achievement is told apart by its property.
            if (candidate->property("achievementId") == QStringLiteral("REVEZ_1000"))
                tile = candidate;
        }
        QVERIFY(tile);
        const QString status = tile->findChild<QLabel *>("hub-badge-status")->text();
        if (unavailable) {
            QCOMPARE(status, ArcadeHubPages::kUnknownRevez);
            // With the amount unknown there is no progress to draw, so the bar is left out and not
            // shown at zero.
            QVERIFY(!tile->findChild<QWidget *>("hub-badge-bar"));
        } else {
            // 999999 units are 999.999 Revez. The expected 999 shows that the progress is cut
            // down, not rounded; rounding would read 1000 / 1000 on a badge that is not earned.
            QCOMPARE(status, badge ? QStringLiteral("Badge earned") : QStringLiteral("999 / 1000"));
        }
    }

    void detailOpensLevelsOrTheSheet()
    {
        const auto screen = openHub(pagesInputs());
        QVERIFY(screen);
        ArcadeHubPages *pages = screen->pages();
        // Both spies are attached before the first call. levelsRequested reports a game that goes
        // to its level page, gameRequested a start from the sheet.
        QSignalSpy levels(screen.get(), &ArcadePlatformScreen::levelsRequested);
        QSignalSpy started(screen.get(), &ArcadePlatformScreen::gameRequested);

        awaitTask(pages->detail(*ArcadeGameRepository::byId("memory_match")));
        QCOMPARE(levels.size(), 1);
        QVERIFY(!screen->findChild<ArcadeGameDetail *>());

        // A check opens its sheet at the selected step; a choice from the drop-down starts it there.
        const ArcadeGameDefinition check = *ArcadeGameRepository::byId("quick_reading_check");
        // The awaited task ends while the sheet is still open, which lets the test go on and work
        // in it.
        awaitTask(pages->detail(check));
        auto *detail = screen->findChild<ArcadeGameDetail *>();
        QVERIFY(detail);
        QVERIFY(!OverlaySheet::openOver(detail).isEmpty() || detail->isVisible());
        QVERIFY(detail->stepChoice());
        // The drop-down has one entry for each step in the developmental catalogue.
        QCOMPARE(detail->stepChoice()->count(), DevelopmentalCatalogue::byId(check.id).steps.size());
        QCOMPARE(detail->findChild<QLabel *>("hub-detail-rewards")->text(), ArcadeGameDetail::kCheckSaves);
        QCOMPARE(detail->startButton()->text(), QStringLiteral("Start check"));
        // setCurrentIndex() does not emit activated(), which QComboBox keeps for a choice made by
        // the user, so the signal is sent by hand. Indexes start at 0 and steps at 1: index 2
        // gives step 3, both in the label and in the start signal.
        detail->stepChoice()->setCurrentIndex(2);
        emit detail->stepChoice()->activated(2);
        QCOMPARE(detail->findChild<QLabel *>("hub-detail-step")->text(), QStringLiteral("Practice step 3 · English"));
        QTest::mouseClick(detail->startButton(), Qt::LeftButton);
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().at(0).value<ArcadeGameDefinition>().id, check.id);
        QCOMPARE(started.first().at(1).toInt(), 3);
        // The sheet may go away only after further events, so its absence is polled. It must be
        // gone before the next part, which would otherwise find this old sheet.
        QTRY_VERIFY(!screen->findChild<ArcadeGameDetail *>());

        // A reload while the sheet is open: Start only closes it.
        awaitTask(pages->detail(check));
        detail = screen->findChild<ArcadeGameDetail *>();
        QVERIFY(detail);
        // Loads the state again under the open sheet. The spy already holds one start from above,
        // so a count that stays at 1 means that this click started nothing.
        awaitTask(screen->state().load());
        QTest::mouseClick(detail->startButton(), Qt::LeftButton);
        QCOMPARE(started.size(), 1);
        QTRY_VERIFY(!screen->findChild<ArcadeGameDetail *>());

        const std::optional<ArcadeGameDefinition> planned = plannedGame();
        // Fails here with a clear message if the repository no longer has such a game.
        QVERIFY(planned);
        awaitTask(pages->detail(*planned));
        detail = screen->findChild<ArcadeGameDetail *>();
        QVERIFY(detail);
        QCOMPARE(detail->findChild<QLabel *>("hub-detail-unavailable")->text(),
                 QStringLiteral("Coming soon. Yarla is preparing this mission."));
        // The unavailable sheet has no start button at all, not a disabled one.
        QVERIFY(!detail->startButton());
    }

    void singleStepCheckPractisesAtItsOwnPace()
    {
        // No catalogue check has a single step today; a one-step activity dressed as a check shows the path.
        ArcadeGameDefinition oneStep = *ArcadeGameRepository::byId("space_scan");
        // Guards the premise: if this activity gained a second step, the sheet would no longer
        // take the path tested below.
        QCOMPARE(DevelopmentalCatalogue::byId(oneStep.id).steps.size(), 1);
        // Changes a local copy only; the repository entry keeps its own value.
        oneStep.isCheck = true;
        ArcadeGameDetail detail(oneStep, "af", 1, false, std::nullopt, ArcadeCopy::forLanguage("af"));
        QCOMPARE(detail.findChild<QLabel *>("hub-detail-own-pace")->text(), ArcadeGameDetail::kOwnPace);
        // With a single step there is nothing to choose, so the own-pace note stands where the
        // drop-down would be.
        QVERIFY(!detail.stepChoice());
        QCOMPARE(detail.findChild<QLabel *>("hub-detail-step")->text(), QStringLiteral("Practice step 1 · Afrikaans"));
        QCOMPARE(detail.startButton()->text(), QStringLiteral("Start check"));
    }

    void rewardNoteFollowsTheGame_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<bool>("localPractice");
        QTest::addColumn<QString>("key");
        QTest::newRow("mission game") << "space_scan" << false << "gameVerifiedRewards";
        // Same game as the row above with only localPractice changed, so the different key must
        // come from that flag.
        QTest::newRow("mission game, local practice") << "space_scan" << true << "gamePracticeRewards";
        QTest::newRow("own rewards") << "hangman" << false << "gameVerifiedRewards";
    }
    void rewardNoteFollowsTheGame()
    {
        QFETCH(QString, game);
        QFETCH(bool, localPractice);
        QFETCH(QString, key);
        const ArcadeCopy copy = ArcadeCopy::forLanguage("af");
        ArcadeGameDetail detail(*ArcadeGameRepository::byId(game), "af", 1, localPractice, std::nullopt, copy);
        // The expected text comes from the same copy object that the sheet was given. The test
        // therefore checks which key is chosen, not the wording behind it.
        QCOMPARE(detail.findChild<QLabel *>("hub-detail-rewards")->text(), copy.text(key));
    }

    void sheetPicksTheLevelOrTheStep_data()
    {
        // opened is the level that the sheet starts at, and picked the one expected when Start is
        // pressed. Rows without bands click no card, so their two values are equal.
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("opened");
        // The bands' first levels; empty where the sheet shows no level picker.
        QTest::addColumn<QList<int>>("bands");
        QTest::addColumn<int>("picked");
        QTest::addColumn<QString>("start");
        QTest::newRow("five bands") << "word_rocket" << "en" << 2 << QList<int>{1, 2, 3, 4, 5} << 4 << "Choose level";
        // Opened between two bands: no card is marked until one is picked.
        QTest::newRow("bands from 1, 3, 5") << "story_detective" << "af" << 2 << QList<int>{1, 3, 5} << 3
                                            << "Choose level";
        QTest::newRow("single band") << "space_scan" << "en" << 1 << QList<int>{1} << 1 << "Choose level";
        QTest::newRow("word mystery") << "hangman" << "af" << 1 << QList<int>{1, 2, 3, 4, 5} << 5 << "Choose level";
        QTest::newRow("memory game") << "memory_match" << "en" << 1 << QList<int>{} << 1 << "Choose level";
        QTest::newRow("spelling bee") << "spelling_bee" << "en" << 1 << QList<int>{} << 1 << "Choose level";
        QTest::newRow("check") << "quick_reading_check" << "en" << 2 << QList<int>{} << 2 << "Start check";
    }
    void sheetPicksTheLevelOrTheStep()
    {
        QFETCH(QString, game);
        QFETCH(QString, language);
        QFETCH(int, opened);
        QFETCH(QList<int>, bands);
        QFETCH(int, picked);
        QFETCH(QString, start);
        ArcadeGameDetail detail(*ArcadeGameRepository::byId(game), language, opened, false, std::nullopt,
                                ArcadeCopy::forLanguage(language));
        // The window takes the height that the sheet asks for, so the cards and the start button
        // have their room when they are clicked. The click positions rely on a finished layout,
        // hence the wait for exposure below.
        detail.resize(420, detail.sizeHint().height());
        detail.show();
        QVERIFY(QTest::qWaitForWindowExposed(&detail));
        QSignalSpy started(&detail, &ArcadeGameDetail::startRequested);
        QCOMPARE(detail.startButton()->text(), start);
        // Collects the first level of each checked card, so it also shows when two are checked at
        // once. Call it only where a level picker exists.
        const auto marks = [&detail] {
            QList<int> marked;
            for (ZoraluneLevelCard *card : detail.levelPicker()->cards()) {
                if (card->isChecked())
                    marked << card->firstLevel();
            }
            return marked;
        };

        if (bands.isEmpty()) {
            QVERIFY(!detail.levelPicker());
        } else {
            QVERIFY(detail.levelPicker());
            QVERIFY(!detail.stepChoice());
            QList<int> shown;
            for (ZoraluneLevelCard *card : detail.levelPicker()->cards())
                shown << card->firstLevel();
            QCOMPARE(shown, bands);
            // Opened at 2 with bands 1, 2, 3, 4, 5, the card for 2 is marked. Opened at 2 with
            // bands 1, 3, 5, no band starts there and the list is empty.
            QCOMPARE(marks(), bands.contains(opened) ? QList<int>{opened} : QList<int>{});
            // The cards have just been shown to follow the order of bands, so an index in one fits
            // the other: level 3 in 1, 3, 5 is index 1, the second card.
            ZoraluneLevelCard *card = detail.levelPicker()->cards().at(bands.indexOf(picked));
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, card->height() / 2));
            // Exactly one mark is left, so the click also cleared a card that was marked before.
            QCOMPARE(marks(), QList<int>{picked});
        }
        QCOMPARE(detail.step(), picked);
        // The rows use only af and en; another language would need its own name here.
        QCOMPARE(detail.findChild<QLabel *>("hub-detail-step")->text(),
                 QStringLiteral("Practice step %1 · %2")
                     .arg(picked)
                     .arg(language == QLatin1String("af") ? QStringLiteral("Afrikaans") : QStringLiteral("English")));
        QTest::mouseClick(detail.startButton(), Qt::LeftButton);
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().at(0).toInt(), picked);
    }

    void summaryLeavesOnlyThroughConsentedCopy()
    {
        const auto screen = openHub(pagesInputs());
        QVERIFY(screen);
        screen->state().go(ArcadePlatformPage::support);
        QClipboard *clipboard = QGuiApplication::clipboard();
        // A known text on the clipboard shows whether Copy wrote to it.
        clipboard->setText(QStringLiteral("before"));
        QTest::mouseClick(screen->pageScroll()->widget()->findChild<QPushButton *>("hub-prepare-summary"), Qt::LeftButton);
        // The dialog may be deleted once it closes. QPointer turns null in that case, while a
        // plain pointer would dangle in the wait below.
        QPointer<QDialog> dialog = screen->findChild<QDialog *>("hub-summary-dialog");
        QVERIFY(dialog);
        auto *consent = dialog->findChild<QCheckBox *>("hub-summary-consent");
        auto *copy = dialog->findChild<QPushButton *>("hub-summary-copy");
        QVERIFY(!consent->isChecked());
        // Until consent is given the summary can be neither read nor copied.
        QVERIFY(!copy->isEnabled());
        QVERIFY(dialog->findChild<QLabel *>("hub-summary-text")->isHidden());
        consent->click();
        // Built from the same snapshot and name that the screen holds, so the dialog and the
        // clipboard must match the service's text exactly.
        const QString expected = ArcadeReferralService::summary(*screen->state().snapshot(), QStringLiteral("Amy"));
        QCOMPARE(dialog->findChild<QLabel *>("hub-summary-text")->text(), expected);
        QVERIFY(copy->isEnabled());
        QTest::mouseClick(copy, Qt::LeftButton);
        QCOMPARE(clipboard->text(), expected);
        // Accepts a dialog that was deleted as well as one that is only hidden.
        QTRY_VERIFY(!dialog || !dialog->isVisible());

        // Another player while it is open: the guard replaces it and Copy does nothing.
        clipboard->setText(QStringLiteral("before"));
        screen->pages()->prepareSummary();
        dialog = nullptr;
        // The first dialog may still exist in hidden form under the same name, so the visible one
        // is searched for.
        for (QDialog *candidate : screen->findChildren<QDialog *>("hub-summary-dialog")) {
            if (candidate->isVisible())
                dialog = candidate;
        }
        QVERIFY(dialog);
        copy = dialog->findChild<QPushButton *>("hub-summary-copy");
        dialog->findChild<QCheckBox *>("hub-summary-consent")->click();
        // Consent is ticked before the identity changes. Copy was therefore ready to work, and it
        // is the change of identity alone that stops it.
        screen->state().invalidateIdentity();
        QTRY_VERIFY(dialog->findChild<ArcadeScopeGuard *>()->replaced());
        // click() has no effect on a disabled button either, so the check holds whether Copy is
        // disabled or declines to act.
        copy->click();
        QCOMPARE(clipboard->text(), QStringLiteral("before"));
    }
};

// The test class is declared in this source file, so its moc output has to be included below for
// Q_OBJECT to link.
KESTROVA_WIDGET_TEST_MAIN(ArcadeHubPagesTest)

#include "arcade_hub_pages_test.moc"
