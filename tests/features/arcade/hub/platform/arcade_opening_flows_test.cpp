/*
 * Drives the hub through its automatic openings and its skill packs, judging them by navigator
 * depth, exit calls and saved sessions. Openings run asynchronously, so the tests poll with
 * 15-second limits instead of checking straight after an action. Depth 1 is the hub, 2 a page
 * opened from it and 3 a game above a pack page. The pack tests use either the real pack page or
 * PackPage, which captures the play callback so the test can start activities itself.
 */
#include "../../../rewards/ledger/journey_test_case.h"
#include "arcade_launch_support.h"
#include "arcade_practice_rounds.h"
#include "local/reward_docs.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/arcade_scope_guard.h"
#include "features/arcade/hub/platform/assessments/quick_reading_check_screen.h"
#include "features/arcade/hub/platform/games/arcade_mission_screen.h"
#include "features/arcade/hub/platform/launch/arcade_game_screens.h"
#include "features/arcade/hub/platform/models/skill_pack_definition.h"
#include "features/arcade/hub/platform/views/skill_pack_screen.h"
#include "features/arcade/diraziru/hangman_screen.h"
#include "backend/session/session_runtime.h"

#include <QLabel>
#include <QTest>

using arcade_launch::Hub;

namespace {

// A pack page that hands its two launch actions to the test.
struct PackPage
{
    QStringList opened;
    // Empty until the hub has built the pack page; wait for depth 2 before calling it.
    ArcadePlatformScreenState::PackPlay play;

    void attach(ArcadePlatformScreenState &state)
    {
        // The factory captures `this`, so the PackPage must stay alive for as long as the state
        // may open a pack.
        state.packScreen = [this](const SkillPackDefinition &pack, std::shared_ptr<ArcadePlatformStore>,
                                  ArcadePlatformScreenState::PackPlay playGame,
                                  ArcadePlatformScreenState::PackPlayOutside) {
            // An entry appears when the hub really asks for a page, which is how a refused pack is
            // told from an opened one.
            opened.append(pack.id);
            play = std::move(playGame);
            return new QLabel(pack.title);
        };
    }
};

} // namespace

// A slot ending in _data supplies the rows for the test of the same name. Qt Test runs init() and
// cleanup() around each row, so the rows of one test do not share the fixture's per-test setup.
class ArcadeOpeningFlowsTest : public QObject
{
    Q_OBJECT

private:
    JourneyTestCase m_case;
    const QString m_player = RewardDocs::kLearner;

    ArcadePlatformInputs inputs() const { return arcade_launch::hubInputs(m_player); }

private Q_SLOTS:
    void initTestCase() { m_case.beforeAll(); }
    void cleanupTestCase() { m_case.afterAll(); }
    void init() { m_case.beforeEach(); }
    void cleanup()
    {
        SessionRuntime::resetForTesting();
        m_case.afterEach();
    }

    void initialPracticeLeavesOnceOpened_data()
    {
        QTest::addColumn<bool>("screenMissing");
        QTest::newRow("opens and closes") << false;
        QTest::newRow("fails before its page opens") << true;
    }

    // A practice launch that opened must call onExit exactly once, after its page closes. One that
    // fails before its page opens must leave the player on the hub with a message and no exit
    // call.
    void initialPracticeLeavesOnceOpened()
    {
        QFETCH(bool, screenMissing);
        const QString kind = QStringLiteral("existing_diraziru");
        // Kept so that the failing row can put it back: the registry belongs to no single hub, and
        // an empty maker left in it would break later launches of this kind.
        const ArcadeGameScreens::Maker maker = ArcadeGameScreens::find(kind);
        QVERIFY(maker);
        if (screenMissing)
            ArcadeGameScreens::install(kind, {});
        ArcadePlatformInputs settings = inputs();
        settings.initialPractice =
            ArcadePracticeLaunch(QStringLiteral("hangman"), 3, QStringLiteral("en"), QStringLiteral("Practise"));
        int exits = 0;
        settings.onExit = [&exits] { ++exits; };
        Hub hub(settings);
        // This becomes true in both rows, so it says that the attempt was made, not that it
        // succeeded. The message or the depth tells which.
        QVERIFY(QTest::qWaitFor([&hub] { return hub.state().initialOpeningDone(); }, 15000));
        if (screenMissing) {
            QVERIFY(QTest::qWaitFor([&hub] { return !hub.navigator->snackBarMessage().isEmpty(); }, 15000));
            // Put back ahead of the comparisons, since a failing QCOMPARE returns from the
            // function at once.
            ArcadeGameScreens::install(kind, maker);
            QCOMPARE(hub.navigator->snackBarMessage(), QStringLiteral("Could not open this mission. Please try again."));
            QCOMPARE(hub.navigator->depth(), 1);
            // Settling first makes the zero below mean that no exit came, not that it was still on
            // its way.
            QVERIFY(hub.settled());
            QCOMPARE(exits, 0);
            return;
        }
        QVERIFY(QTest::qWaitFor([&hub] { return hub.navigator->depth() == 2; }, 15000));
        QVERIFY(hub.navigator->topPage()->findChild<HangmanScreen *>());
        // The page is open here, so an exit counted already would have come from opening it and
        // not from closing it.
        QCOMPARE(exits, 0);
        hub.navigator->pop();
        QVERIFY(QTest::qWaitFor([&exits] { return exits == 1; }, 15000));
        // Once the hub is quiet the count is compared again, which catches a second exit call
        // arriving after the first.
        QVERIFY(hub.settled());
        QCOMPARE(exits, 1);
    }

    void initialCheckWaitsForTheParent_data()
    {
        QTest::addColumn<bool>("activated");
        QTest::newRow("not added") << false;
        QTest::newRow("added") << true;
    }

    // The check named in the inputs opens by itself only after the family's answer is yes. A no
    // keeps the player on the hub with the ask-a-parent message and does not count as an exit.
    void initialCheckWaitsForTheParent()
    {
        QFETCH(bool, activated);
        ArcadePlatformInputs settings = inputs();
        settings.childHome = true;
        settings.initialCheckId = QStringLiteral("quick_reading_check");
        QStringList asked;
        // The callbacks hold references to `asked` and `exits`, so both are declared before the
        // Hub and are destroyed after it.
        settings.isLearningActive = [&asked, activated](QString id) -> QCoro::Task<std::optional<bool>> {
            // answerWith turns 3 into true and 0 into false; its "none" and failing answers are
            // not used here.
            return arcade_launch::answerWith(asked, id, activated ? 3 : 0);
        };
        int exits = 0;
        settings.onExit = [&exits] { ++exits; };
        Hub hub(settings);
        QVERIFY(QTest::qWaitFor([&asked] { return !asked.isEmpty(); }, 15000));
        if (!activated) {
            QVERIFY(QTest::qWaitFor([&hub] { return hub.state().message().has_value(); }, 15000));
            // The refusal has to reach both places: the state's own message and the navigator's
            // snack bar.
            QCOMPARE(*hub.state().message(), ArcadePlatformScreenState::kAskParent);
            QCOMPARE(hub.navigator->snackBarMessage(), ArcadePlatformScreenState::kAskParent);
            QVERIFY(hub.settled());
            QCOMPARE(hub.navigator->depth(), 1);
            QCOMPARE(exits, 0);
            return;
        }
        QVERIFY(QTest::qWaitFor([&hub] { return hub.navigator->depth() == 2; }, 15000));
        QVERIFY(hub.navigator->topPage()->findChild<QuickReadingCheckScreen *>());
        hub.navigator->pop();
        QVERIFY(QTest::qWaitFor([&exits] { return exits == 1; }, 15000));
        // Looks for the id instead of comparing the whole list, so the hub may ask more than once
        // or about other activities too.
        QVERIFY(asked.contains(QStringLiteral("quick_reading_check")));
    }

    void packWithAnUnavailableGameDoesNotOpen()
    {
        Hub hub(inputs());
        QVERIFY(hub.settled());
        // Attached after the hub has settled, and before the launch that would use it.
        PackPage page;
        page.attach(hub.state());
        std::optional<QString> planned;
        // Keeps the last catalogue game that cannot be launched. The check below fails if the
        // catalogue has none, because the test would then prove nothing.
        for (const ArcadeGameDefinition &game : ArcadeGameRepository::all()) {
            if (!game.isLaunchable())
                planned = game.id;
        }
        QVERIFY(planned);
        SkillPackDefinition pack = *skillPackById(QStringLiteral("maths_booster"));
        // The unavailable game goes at the end of a pack that is otherwise left as it is, so
        // looking at the first activity alone would not be enough to refuse it.
        pack.games.append(*planned);
        bool opened = false;
        // The refusal is a normal end of the task: it completes without throwing, builds no page
        // and leaves the callback uncalled.
        awaitTask(hub.state().launchPack(pack, [&opened] { opened = true; }));
        QVERIFY(page.opened.isEmpty());
        QVERIFY(!opened);
        QCOMPARE(hub.navigator->depth(), 1);
    }

    void packFromTheHubOpensItsPageAndStarts()
    {
        Hub hub(inputs());
        QVERIFY(hub.settled());
        const SkillPackDefinition pack = *skillPackById(QStringLiteral("maths_booster"));
        hub.state().openPack(pack);
        QVERIFY(QTest::qWaitFor([&hub] { return hub.navigator->depth() == 2; }, 15000));
        // findChild searches below the top page and does not match that page itself, so the pack
        // screen has to sit inside a wrapper.
        auto *page = hub.navigator->topPage()->findChild<SkillPackScreen *>();
        QVERIFY(page);
        QCOMPARE(page->state().pack().id, pack.id);
        // The button may be absent or disabled while the page prepares; a click before both
        // conditions hold would do nothing.
        QVERIFY(QTest::qWaitFor([page] { return page->startButton() && page->startButton()->isEnabled(); }, 15000));

        QTest::mouseClick(page->startButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&hub] { return hub.navigator->depth() == 3; }, 15000));
        auto *mission = hub.navigator->topPage()->findChild<ArcadeMissionScreen *>();
        QVERIFY(mission);
        // Starting a pack from its page must lead to the first game in its list.
        QCOMPARE(mission->state()->arguments().game.id, pack.games.first());
        // Closing the game must return to the pack page at depth 2, not to the hub; the second pop
        // closes the pack.
        hub.navigator->pop();
        QVERIFY(QTest::qWaitFor([&hub] { return hub.navigator->depth() == 2; }, 15000));
        hub.navigator->pop();
        QVERIFY(hub.settled());
    }

    // Rounds finished from a pack page must be saved with the pack's id, the run and the
    // activity's position, while a replay within the same launch must not be.
    void packPlaysItsActivityUnderTheRun()
    {
        Hub hub(inputs());
        QVERIFY(hub.settled());
        PackPage page;
        page.attach(hub.state());
        const SkillPackDefinition pack = *skillPackById(QStringLiteral("maths_booster"));
        // Held and not awaited here, since the launch spans the life of the pack page. It is
        // awaited at the end, after the page is popped.
        QCoro::Task<> packOpen = hub.state().launchPack(pack);
        QVERIFY(QTest::qWaitFor([&hub] { return hub.navigator->depth() == 2; }, 15000));
        QCOMPARE(page.opened, QStringList{pack.id});
        QVERIFY(qobject_cast<ArcadeScopeGuard *>(hub.navigator->topPage()));

        // The pack's first activity, then its second, each from the pack page.
        for (int index = 0; index < 2; ++index) {
            const QString game = pack.games.at(index);
            // Like the pack's own task, this one is awaited only after the game page has been
            // popped.
            QCoro::Task<> playing = page.play(game, QStringLiteral("run-7"), index);
            QVERIFY(QTest::qWaitFor([&hub] { return hub.navigator->depth() == 3; }, 15000));
            auto *mission = hub.navigator->topPage()->findChild<ArcadeMissionScreen *>();
            QVERIFY(mission);
            QCOMPARE(mission->state()->arguments().game.id, game);
            // Taken from the launch itself, so the finished round matches the level the mission
            // was opened at.
            const int level = mission->state()->arguments().level;
            const QString id = QStringLiteral("pack-round-%1").arg(index);
            // Calls the mission's completion callback directly in place of playing. The rounds end
            // at 10:00 for index 0 and 10:05 for index 1, with distinct ids to find them by
            // afterwards.
            awaitTask(mission->state()->arguments().onComplete(
                practice_rounds::Round().id(id).player(m_player).game(game).level(level).at(index ? "2024-03-01T10:05:00Z" : "2024-03-01T10:00:00Z")));
            if (index == 1) {
                // A replay in the same launch is saved as an ordinary game.
                awaitTask(mission->state()->arguments().onComplete(
                    practice_rounds::Round().id("pack-replay").player(m_player).game(game).level(level).at("2024-03-01T10:10:00Z")));
            }
            hub.navigator->pop();
            awaitTask(std::move(playing));
            QCOMPARE(hub.navigator->depth(), 2);
        }
        hub.navigator->pop();
        awaitTask(std::move(packOpen));
        QVERIFY(hub.settled());

        std::optional<ArcadePackActivity> saved;
        // Starts as true so that the last check also fails when the replay was not saved at all.
        // `saved` likewise stays empty, and fails its comparison, if its round is absent.
        bool replayInPack = true;
        for (const ArcadeGameSession &game : hub.state().snapshot()->sessions()) {
            if (game.sessionId() == QLatin1String("pack-round-1"))
                saved = game.pack();
            if (game.sessionId() == QLatin1String("pack-replay"))
                replayInPack = game.pack().has_value();
        }
        // The position counts from 0, so the second activity carries 1.
        QCOMPARE(saved, std::optional<ArcadePackActivity>(ArcadePackActivity{pack.id, QStringLiteral("run-7"), 1}));
        QVERIFY(!replayInPack);
    }
};

KESTROVA_WIDGET_TEST_MAIN(ArcadeOpeningFlowsTest)
#include "arcade_opening_flows_test.moc"
