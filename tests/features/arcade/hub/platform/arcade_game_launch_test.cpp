/*
 * Launches games from the hub and checks which page opens, what arguments it receives and how the
 * hub is left afterwards. Most tests follow one course: build a Hub, start launch() without
 * awaiting it, wait until the navigator is at depth 2, inspect the top page, pop it, and then
 * await the launch. Awaiting a launch before its page is popped would leave the test stuck. The
 * journey case provides the fake backend, and launches that fail are read from the navigator's
 * snack bar.
 */
#include "../../../rewards/ledger/journey_test_case.h"
#include "arcade_launch_support.h"
#include "arcade_practice_rounds.h"
#include "local/reward_docs.h"
#include "test_environment.h"

#include "features/arcade/hub/factory/arcade_native_content.h"
#include "features/arcade/hub/factory/arcade_native_content_cache.h"
#include "features/arcade/hub/factory/education_digest.h"
#include "features/arcade/hub/platform/arcade_platform_launch.h"
#include "features/arcade/hub/platform/arcade_scope_guard.h"
#include "features/arcade/hub/platform/assessments/quick_reading_check_screen.h"
#include "features/arcade/hub/platform/games/arcade_mission_screen.h"
#include "features/arcade/hub/platform/launch/arcade_game_screens.h"
#include "features/arcade/hub/platform/launch/arcade_launch_levels.h"
#include "features/arcade/hub/platform/launch/arcade_stage_frame.h"
#include "features/arcade/hub/platform/launch/arcade_stage_result.h"
#include "core/app_exception.h"
#include "features/arcade/diraziru/hangman_screen.h"
#include "features/arcade/memory/memory_game_screen.h"
#include "backend/session/session_runtime.h"
#include "core/utils/exact_json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using arcade_launch::Hub;
using arcade_launch::gameById;

namespace {

// Grade-4 sums for stage 1:1 of the maths mission, as the content factory made them and the
// journal's cache kept them.
QVariantMap gradeFourSums()
{
    // Eight equal sums; the test that plays them counts on eight trials reaching the mission.
    QVariantList trials;
    for (int i = 0; i < 8; ++i) {
        trials.append(QVariantMap{{"prompt", "12 × 3 = ?"},
                                  {"options", QStringList{"36", "35", "34", "33"}},
                                  {"answer", "36"},
                                  {"sequence", QVariantList()}});
    }
    // The cache's record name is made from this map, so game, language, level, stage and grade
    // must agree with the launch in the test below, or the stored item would not be found.
    const QVariantMap selection{{"game", "meteor_maths"}, {"language", "en"},          {"level", qlonglong(1)},
                                {"stage", qlonglong(1)},  {"gameBankVersion", qlonglong(1)}, {"contentGrade", qlonglong(4)}};
    const QVariantMap written{{"schema", ArcadeNativeContent::kSchema},
                              {"selection", selection},
                              {"audience", QVariantMap{{"age", "9-10"}}},
                              {"payload", QVariantMap{{"kind", "trials"}, {"trials", trials}}}};
    // A trip through JSON text gives the values the types of a parsed document, not those of the
    // literals above; the QStringList of options, for one, comes back as a plain list. The digest
    // is then taken over that form.
    QVariantMap item = ExactJson::parse(QJsonDocument::fromVariant(written).toJson(QJsonDocument::Compact))->toMap();
    // Taken before id and revision are added, so it covers schema, selection, audience and payload
    // only. Moving it below those inserts would give another digest.
    item.insert("digest", educationDigest(item));
    item.insert("id", QStringLiteral("arcade_") + QString(40, QLatin1Char('b')));
    item.insert("revision", qlonglong(2));
    return item;
}

} // namespace

class ArcadeGameLaunchTest : public QObject
{
    Q_OBJECT

private:
    JourneyTestCase m_case;
    const QString m_player = RewardDocs::kLearner;

    // Returned by value, so a test can change its own copy before it builds the Hub.
    ArcadePlatformInputs inputs() const { return arcade_launch::hubInputs(m_player); }

private Q_SLOTS:
    void initTestCase() { m_case.beforeAll(); }
    void cleanupTestCase() { m_case.afterAll(); }
    void init() { m_case.beforeEach(); }
    void cleanup()
    {
        // The session runtime outlives a test, so it is reset here before the case is taken down
        // and the next test starts without the old session.
        SessionRuntime::resetForTesting();
        m_case.afterEach();
    }

    // A game's rewards service calls the hub's round hooks: one hears of the round, the other gets it.
    void roundHooksGetTheIssuedRound()
    {
        // The smallest round that satisfies the interface. The hook is a template on the round
        // type, so a local type will do, and id() is the part the test reads back.
        struct Round final : IssuedRewardSession
        {
            QString id() const override { return QStringLiteral("round-7"); }
            QString ownerScope() const override { return QStringLiteral("scope"); }
            int maximumMoves() const override { return 8; }
            QVariantMap toJson() const override { return {}; }
        };
        int told = 0;
        QStringList rounds;
        const auto withRound = [&rounds](const IssuedRewardSession &round) { rounds.append(round.id()); };
        // With neither callback the hook itself is empty, so whoever holds it can test it before a
        // call.
        QVERIFY(!roundIssuedHook<Round>({}, {}));
        awaitTask(roundIssuedHook<Round>([&told] { ++told; }, withRound)(Round()));
        QCOMPARE(told, 1);
        QCOMPARE(rounds, QStringList{QStringLiteral("round-7")});
        // Either callback works alone: this call adds a second id without telling, and the next
        // one tells without adding an id. Both counts therefore end at 2.
        awaitTask(roundIssuedHook<Round>({}, withRound)(Round()));
        awaitTask(roundIssuedHook<Round>([&told] { ++told; })(Round()));
        QCOMPARE(told, 2);
        QCOMPARE(rounds.size(), 2);
    }

    // The last column names the branch that the test takes. A game launched alone stops at its
    // levels page, while the same kind of launch from a pack goes straight into play.
    void tapOpensLevelsOrGame_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<bool>("inPack");
        QTest::addColumn<bool>("missionChoice");
        QTest::addColumn<QString>("opens");
        QTest::newRow("a launch game alone opens its levels") << "space_scan" << false << false << "levels";
        QTest::newRow("a launch game in a pack opens at once") << "story_detective" << true << false << "mission";
        QTest::newRow("mission choice refuses the word mystery") << "hangman" << false << true << "nothing";
        QTest::newRow("mission choice lets a mission reach its levels") << "word_rocket" << false << true << "levels";
    }

    void tapOpensLevelsOrGame()
    {
        QFETCH(QString, game);
        QFETCH(bool, inPack);
        QFETCH(bool, missionChoice);
        QFETCH(QString, opens);
        ArcadePlatformInputs settings = inputs();
        settings.missionChoice = missionChoice;
        Hub hub(settings);
        QVERIFY(hub.settled());

        ArcadeLaunchOptions options;
        // Marks the launch as one activity of a pack run, which is what takes it past the levels
        // page.
        if (inPack) {
            options.packId = QStringLiteral("reading_booster");
            options.packSessionId = QStringLiteral("run-1");
            options.packActivityIndex = 3;
        }
        bool opened = false;
        options.onOpened = [&opened] { opened = true; };
        // A QCoro task starts running when it is created, so the launch goes on while the test
        // waits for its page. Keep the task until it is awaited at the end.
        QCoro::Task<> launching = hub.state().launch(gameById(game), 3, options);
        if (opens == QLatin1String("nothing")) {
            // A refused launch opens no page and ends by itself, so it can be awaited without a
            // pop.
            awaitTask(std::move(launching));
            QCOMPARE(hub.navigator->depth(), 1);
            QVERIFY(!hub.state().busy());
            return;
        }
        // A failed launch explains itself in the snack bar, so that text is put into the failure
        // message.
        QVERIFY2(QTest::qWaitFor([&hub] { return hub.navigator->depth() == 2; }, 15000),
                 qPrintable(hub.navigator->snackBarMessage()));
        QWidget *top = hub.navigator->topPage();
        QVERIFY(qobject_cast<ArcadeScopeGuard *>(top));
        if (opens == QLatin1String("levels")) {
            QVERIFY(top->findChild<ArcadeLaunchLevels *>());
            QCOMPARE(top->findChild<ArcadeLaunchLevels *>()->game().id, game);
            // Showing the levels is not yet playing: onOpened has not been called and the hub is
            // free. In the other branch both are the opposite.
            QVERIFY(!opened);
            QVERIFY(!hub.state().busy());
        } else {
            auto *mission = top->findChild<ArcadeMissionScreen *>();
            QVERIFY(mission);
            const ArcadeMissionScreenArguments &arguments = mission->state()->arguments();
            QCOMPARE(arguments.game.id, game);
            QCOMPARE(arguments.playerId, m_player);
            // Outside a stage the mission gets eight rounds and a nominal stage 1, while level 3
            // comes straight from the launch call.
            QCOMPARE(arguments.rounds, 8);
            QVERIFY(!arguments.checkModule);
            QVERIFY(!arguments.stageMode);
            QCOMPARE(arguments.stage, 1);
            QCOMPARE(arguments.level, 3);
            QVERIFY(!top->findChild<ArcadeStageFrame *>());
            QVERIFY(opened);
            QVERIFY(hub.state().busy());
        }
        hub.navigator->pop();
        // Popping lets the launch run to its end; awaiting it makes sure that the hub's busy flag
        // is final before it is read.
        awaitTask(std::move(launching));
        QCOMPARE(hub.navigator->depth(), 1);
        QVERIFY(!hub.state().busy());
    }

    // The third column is a class name as text, because the opened screens share no type that a
    // table could hold.
    void practiceOpensUnderItsCaption_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("screen");
        QTest::newRow("word mystery") << "hangman" << 3 << "HangmanScreen";
        QTest::newRow("spelling bee") << "spelling_bee" << 3 << "SpellingBeeScreen";
        QTest::newRow("memory game, on its free levels") << "memory_match" << 1 << "MemoryLevelsPage";
        QTest::newRow("a mission") << "meteor_maths" << 3 << "ArcadeMissionScreen";
    }

    void practiceOpensUnderItsCaption()
    {
        QFETCH(QString, game);
        QFETCH(int, step);
        QFETCH(QString, screen);
        Hub hub(inputs());
        QVERIFY(hub.settled());
        ArcadeLaunchOptions options;
        // The step given here has to win over the level 1 passed to launch(): the mission row
        // expects level 3.
        options.assignedPractice =
            ArcadePracticeLaunch(game, step, QStringLiteral("en"), QStringLiteral("Words from class"));
        QCoro::Task<> launching = hub.state().launch(gameById(game), 1, options);
        QVERIFY(QTest::qWaitFor([&hub] { return hub.navigator->depth() == 2; }, 15000));
        QWidget *top = hub.navigator->topPage();
        QWidget *opened = nullptr;
        // Searches by the meta-object's class name, so no header is needed for each screen. If
        // several widgets match, the last one found is used.
        for (QWidget *child : top->findChildren<QWidget *>()) {
            if (QString::fromLatin1(child->metaObject()->className()) == screen)
                opened = child;
        }
        QVERIFY(opened);
        // Assigned practice goes straight into the game, with neither a choice of level nor a
        // stage around it.
        QVERIFY(!top->findChild<ArcadeLaunchLevels *>());
        QVERIFY(!top->findChild<ArcadeStageFrame *>());
        auto *caption = top->findChild<QLabel *>(QStringLiteral("arcade-practice-caption"));
        QVERIFY(caption);
        QCOMPARE(caption->text(), QStringLiteral("Words from class"));
        // An own-reward screen reads the route arguments of the page around it.
        const QVariantMap arguments = hub.navigator->settingsOf(opened).arguments.toMap();
        // The own-reward screens take their settings from the route and missions take theirs from
        // the arguments object, so for a mission the route must carry nothing.
        if (gameById(game).ownRewards) {
            QCOMPARE(arguments.value("level").toInt(), step);
            QCOMPARE(arguments.value("arcade").toBool(), true);
            QCOMPARE(arguments.value("studentSlug").toString(), m_player);
            // The code "en" of the assignment is handed on as the language's name.
            QCOMPARE(arguments.value("language").toString(), QStringLiteral("English"));
            QCOMPARE(arguments.value("hangmanPath").toString(), QStringLiteral("assets/HANGL/LISTE.TXT"));
        } else {
            QVERIFY(arguments.isEmpty());
            QCOMPARE(qobject_cast<ArcadeMissionScreen *>(opened)->state()->arguments().level, step);
        }
        if (auto *mystery = qobject_cast<HangmanScreen *>(opened)) {
            QCOMPARE(mystery->launch().studentKey, m_player);
            // The word mystery is still starting when its page appears, so the test lets it leave
            // that view before popping the page.
            QVERIFY(QTest::qWaitFor([mystery] { return mystery->view() != QLatin1String("starting"); }, 15000));
        }
        hub.navigator->pop();
        awaitTask(std::move(launching));
        QVERIFY(!hub.state().busy());
        QVERIFY(hub.settled());
    }

    // Emits the hub's two signals directly. The test holds no launch task here, so after each pop
    // it can only wait for the hub to settle before it goes on.
    void hubRequestsReachTheLaunch()
    {
        Hub hub(inputs());
        QVERIFY(hub.settled());
        emit hub.screen->levelsRequested(gameById("meteor_maths"));
        QVERIFY(QTest::qWaitFor([&hub] { return hub.navigator->depth() == 2; }, 15000));
        QVERIFY(hub.navigator->topPage()->findChild<ArcadeLaunchLevels *>());
        hub.navigator->pop();
        QVERIFY(hub.settled());
        // The reading check has no levels page on the way, so its screen opens at once and the hub
        // is busy.
        emit hub.screen->gameRequested(gameById("quick_reading_check"), 1);
        QVERIFY(QTest::qWaitFor([&hub] { return hub.navigator->depth() == 2; }, 15000));
        QVERIFY(hub.navigator->topPage()->findChild<QuickReadingCheckScreen *>());
        QVERIFY(hub.state().busy());
        hub.navigator->pop();
        QVERIFY(hub.settled());
    }

    // A 0 for grade or step means none. The level and stage columns are the stage to play, and
    // rewards says whether a reward service is expected.
    void stageScreensGetTheirArguments_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("tier");
        QTest::addColumn<int>("grade");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("rewards");
        QTest::addColumn<QString>("source");
        QTest::newRow("a tier mission's cognitive step") << "colour_clash" << 2 << 0 << 2 << 1 << 7 << true
                                                         << "Included activities";
        QTest::newRow("a grade game without content") << "meteor_maths" << 1 << 0 << 1 << 2 << 0 << true
                                                      << "Included activities";
        // Grade 4 was asked for but has no content in this setup, so the game still opens with
        // general practice, says so in its source line and gets no reward service.
        QTest::newRow("a grade without its content earns nothing")
            << "meteor_maths" << 1 << 4 << 1 << 1 << 0 << false << "General practice · Grade 4 is not published yet";
        QTest::newRow("the memory game's timed step") << "memory_match" << 3 << 0 << 4 << 2 << 14 << true
                                                      << "Included activities";
    }

    void stageScreensGetTheirArguments()
    {
        QFETCH(QString, game);
        QFETCH(int, tier);
        QFETCH(int, grade);
        QFETCH(int, level);
        QFETCH(int, stage);
        QFETCH(int, step);
        QFETCH(bool, rewards);
        QFETCH(QString, source);
        Hub hub(inputs());
        QVERIFY(hub.settled());
        const std::optional<int> practiceGrade = grade ? std::optional<int>(grade) : std::nullopt;
        const ArcadeStage played(level, stage);
        // Records enough passed stages, for this same grade and tier, to open the one under test.
        // Without it a stage such as 2:1 is refused, as lockedStageShowsTheMessage() shows.
        hub.passUpTo(game, practiceGrade, tier, played);

        ArcadeLaunchOptions options;
        // Naming a stage skips the levels page. The label then shows the stage's own level: the
        // first row reads LEVEL 2 although launch() is called with 1.
        options.launchStage = played;
        options.challengeTier = tier;
        options.practiceGrade = practiceGrade;
        QCoro::Task<> launching = hub.state().launch(gameById(game), 1, options);
        QVERIFY(QTest::qWaitFor([&hub] { return hub.navigator->depth() == 2; }, 15000));
        QWidget *top = hub.navigator->topPage();
        auto *frame = top->findChild<ArcadeStageFrame *>();
        QVERIFY(frame);
        QCOMPARE(frame->contentSourceLabel()->text(), source);
        QCOMPARE(frame->stageLabel()->text(), QStringLiteral("LEVEL %1  /  STAGE %2").arg(level).arg(stage));
        if (game == QLatin1String("memory_match")) {
            auto *memory = top->findChild<MemoryGameScreen *>();
            QVERIFY(memory);
            // The memory game receives the step as its timed step, while a mission receives it as
            // its cognitive step. The tier reaches the memory game as the track of its stage.
            QCOMPARE(memory->controller()->arguments().timedStep, std::optional<int>(step));
            QVERIFY(memory->controller()->arguments().arcadeStage);
            QCOMPARE(memory->controller()->arguments().arcadeStage->value("track").toInt(), tier);
        } else {
            auto *mission = top->findChild<ArcadeMissionScreen *>();
            QVERIFY(mission);
            const ArcadeMissionScreenArguments &arguments = mission->state()->arguments();
            QVERIFY(arguments.stageMode);
            QCOMPARE(arguments.stage, stage);
            QCOMPARE(arguments.cognitiveStep, step ? std::optional<int>(step) : std::nullopt);
            // No trials came from the content service in any of these rows, so the mission has to
            // make its own.
            QVERIFY(!arguments.serverTrials);
            QCOMPARE(arguments.rewardService.has_value(), rewards);
        }
        hub.navigator->pop();
        awaitTask(std::move(launching));
        QVERIFY(!hub.state().busy());
    }

    // Each row plays grade 4 content. What varies is the learner's school grade and whether the
    // content is served fresh or read from the cache.
    void gradedContentEarnsOnlyAtTheEarningGrade_data()
    {
        QTest::addColumn<QString>("schoolGrade");
        QTest::addColumn<bool>("served");
        QTest::addColumn<bool>("rewards");
        // The grade 4 content opens as usual, but the learner earns at grade 5, so the mission is
        // given no reward service.
        QTest::newRow("earning grade 5 plays grade 4 for practice") << "5" << false << false;
        QTest::newRow("earning grade 4 earns") << "4" << false << true;
        QTest::newRow("served content opens the next grade") << "4" << true << true;
    }

    void gradedContentEarnsOnlyAtTheEarningGrade()
    {
        QFETCH(QString, schoolGrade);
        QFETCH(bool, served);
        QFETCH(bool, rewards);
        ArcadePlatformInputs settings = inputs();
        settings.student = QVariantMap{{"school_grade", schoolGrade}};
        Hub hub(settings);
        QVERIFY(hub.settled());
        QVariantMap item = gradeFourSums();
        // The item reaches the launch by one of two ways. When it is not served, no reply is set
        // up for the content request, so the trials can only come from the record saved in the
        // store.
        if (served) {
            // Added to the finished item, and so outside what its digest covers.
            item.insert("nextGradeAvailable", true);
            m_case.fake.backend().route(
                "POST", QStringLiteral("/v1/app/arcade/students/%1/factory/v1/native-content").arg(m_player),
                FakeReply::json(QJsonObject{{"contractVersion", 1}, {"item", QJsonObject::fromVariantMap(item)}}));
        } else {
            // Awaited before the launch, since the launch must find the record already there.
            awaitTask(hub.state().store()->saveFactoryCheckpoint(
                ArcadeNativeContentCache::recordName(item.value("selection").toMap()), QVariantMap{{"item", item}}));
        }

        ArcadeLaunchOptions options;
        // The first stage is open from the start, so this test needs no passUpTo().
        options.launchStage = ArcadeStage(1, 1);
        options.practiceGrade = 4;
        QCoro::Task<> launching = hub.state().launch(gameById("meteor_maths"), 1, options);
        QVERIFY2(QTest::qWaitFor([&hub] { return hub.navigator->depth() == 2; }, 15000),
                 qPrintable(hub.navigator->snackBarMessage()));
        QWidget *top = hub.navigator->topPage();
        QCOMPARE(top->findChild<ArcadeStageFrame *>()->contentSourceLabel()->text(), QStringLiteral("Grade 4 activities"));
        const ArcadeMissionScreenArguments &arguments = top->findChild<ArcadeMissionScreen *>()->state()->arguments();
        QVERIFY(arguments.serverTrials);
        QCOMPARE(arguments.serverTrials->size(), 8);
        QCOMPARE(arguments.rewardService.has_value(), rewards);
        // Only fresh content of the grade that offers the next one makes the next grade available.
        const std::optional<QVariantMap> availability = awaitTask(hub.state().store()->factoryCheckpoint(
            ArcadePracticeGrades::availabilityName("meteor_maths", "en", 4)));
        // A record is there in both cases. For cached content its available value reads false,
        // which is not the same as having no record.
        QVERIFY(availability);
        QCOMPARE(availability->value("available").toBool(), served);
        hub.navigator->pop();
        awaitTask(std::move(launching));
    }

    // No stage has been passed, so 2:1 is still locked. The launch ends by itself with a message
    // instead of an exception, opens no page and leaves the hub free.
    void lockedStageShowsTheMessage()
    {
        Hub hub(inputs());
        QVERIFY(hub.settled());
        ArcadeLaunchOptions options;
        options.launchStage = ArcadeStage(2, 1);
        awaitTask(hub.state().launch(gameById("meteor_maths"), 1, options));
        QCOMPARE(hub.navigator->depth(), 1);
        QCOMPARE(hub.navigator->snackBarMessage(), QStringLiteral("Could not open this mission. Please try again."));
        QVERIFY(!hub.state().busy());
    }

    void chosenStageStartsAtOnce()
    {
        Hub hub(inputs());
        QVERIFY(hub.settled());
        // Opens the third stage of level 1. It is the last of its level, so passing it has to lead
        // on to level 2.
        hub.passUpTo(QStringLiteral("meteor_maths"), std::nullopt, 1, ArcadeStage(1, 3));
        QCoro::Task<> levelsOpen = hub.state().launchLevels(gameById("meteor_maths"));
        QVERIFY(QTest::qWaitFor([&hub] { return hub.navigator->depth() == 2; }, 15000));
        auto *levels = hub.navigator->topPage()->findChild<ArcadeLaunchLevels *>();
        QVERIFY(levels);
        // The levels page reads its progress after it appears, and the test lets that finish
        // before it chooses a stage.
        QVERIFY(QTest::qWaitFor([levels] { return levels->progress().has_value(); }, 15000));

        // One play() task covers a whole run of stages: it opens the next one when asked and ends
        // when the player goes back.
        QCoro::Task<> playing = levels->play(ArcadeStage(1, 3));
        QVERIFY(QTest::qWaitFor([&hub] { return hub.navigator->depth() == 3; }, 15000));
        // A guarded pointer, because this page may be destroyed when the next stage opens. A raw
        // pointer could then equal a new page at the same address and make the comparison below
        // wrong.
        const QPointer<QWidget> firstPage = hub.navigator->topPage();
        auto *mission = firstPage->findChild<ArcadeMissionScreen *>();
        QVERIFY(mission);
        const ArcadeMissionScreenArguments first = mission->state()->arguments();
        // A perfect round, 8 of 8, reported by hand in place of playing the mission. Its player,
        // game and level match what the screen was opened with.
        const ArcadeGameSession passed = practice_rounds::Round()
                                             .id("stage-1-3")
                                             .player(m_player)
                                             .game("meteor_maths")
                                             .level(first.level)
                                             .score(8, 8)
                                             .accurate(1.0);
        awaitTask(first.onComplete(passed));
        auto *frame = hub.navigator->topPage()->findChild<ArcadeStageFrame *>();
        // The result panel appears some time after the round is accepted; its primary button leads
        // to the next stage.
        QVERIFY(QTest::qWaitFor([frame] { return frame->result() != nullptr; }, 15000));
        QTest::mouseClick(frame->result()->primaryButton(), Qt::LeftButton);

        // The next stage opens in a new page, with a fresh progress read.
        QVERIFY(QTest::qWaitFor(
            [&hub, &firstPage] {
                // The depth is 3 both before and after the change, so it proves nothing alone. The
                // top page must also be a different one and already hold its mission.
                QWidget *top = hub.navigator->topPage();
                return hub.navigator->depth() == 3 && top != firstPage && top->findChild<ArcadeMissionScreen *>();
            },
            15000));
        auto *next = hub.navigator->topPage()->findChild<ArcadeStageFrame *>();
        QVERIFY(next);
        // Stage 1:3 is followed by 2:1, with the stage count starting over.
        QCOMPARE(next->stageLabel()->text(), QStringLiteral("LEVEL 2  /  STAGE 1"));
        QCOMPARE(hub.navigator->topPage()->findChild<ArcadeMissionScreen *>()->state()->arguments().stage, 1);

        // Going back ends the loop on the levels.
        QTest::mouseClick(next->backButton(), Qt::LeftButton);
        awaitTask(std::move(playing));
        QCOMPARE(hub.navigator->depth(), 2);
        QVERIFY(hub.navigator->topPage()->findChild<ArcadeLaunchLevels *>());
        // The levels page has its own launch, still open beneath the stages, so it is popped and
        // awaited last.
        hub.navigator->pop();
        awaitTask(std::move(levelsOpen));
    }

    void readingBoosterClosesTheCheck()
    {
        Hub hub(inputs());
        QVERIFY(hub.settled());
        QStringList packs;
        // Replaces the pack's screen with a plain label and records the id, so the test sees which
        // pack was opened without running it.
        hub.state().packScreen = [&packs](const SkillPackDefinition &pack, std::shared_ptr<ArcadePlatformStore>,
                                          ArcadePlatformScreenState::PackPlay, ArcadePlatformScreenState::PackPlayOutside) {
            packs.append(pack.id);
            return new QLabel(pack.title);
        };
        QCoro::Task<> launching = hub.state().launch(gameById("quick_reading_check"), 2, ArcadeLaunchOptions());
        QVERIFY(QTest::qWaitFor([&hub] { return hub.navigator->depth() == 2; }, 15000));
        auto *check = hub.navigator->topPage()->findChild<QuickReadingCheckScreen *>();
        QVERIFY(check);
        QCOMPARE(check->state().inputs().level, 2);
        // Calls the callback the check was given, without going through its buttons.
        check->state().inputs().onOpenReadingBooster();
        QVERIFY(QTest::qWaitFor([&packs] { return packs == QStringList{QStringLiteral("reading_booster")}; }, 15000));
        // The depth is still 2 because the booster takes the place of the check and is not stacked
        // on top of it. One pop therefore returns to the hub and ends the launch.
        QCOMPARE(hub.navigator->depth(), 2);
        QVERIFY(!hub.navigator->topPage()->findChild<QuickReadingCheckScreen *>());
        hub.navigator->pop();
        awaitTask(std::move(launching));
        QCOMPARE(hub.navigator->depth(), 1);
    }

    void accountSwitchReplacesTheGame()
    {
        Hub hub(inputs());
        QVERIFY(hub.settled());
        ArcadeLaunchOptions options;
        // A pack id alone is enough to pass the levels page and open the mission directly.
        options.packId = QStringLiteral("reading_booster");
        QCoro::Task<> launching = hub.state().launch(gameById("story_detective"), 1, options);
        QVERIFY(QTest::qWaitFor([&hub] { return hub.navigator->depth() == 2; }, 15000));
        auto *guard = qobject_cast<ArcadeScopeGuard *>(hub.navigator->topPage());
        QVERIFY(guard);
        // Copied by value on purpose: the guard replaces its content below, and the mission that
        // holds the arguments may be gone when onComplete is called.
        const ArcadeMissionScreenArguments arguments = guard->findChild<ArcadeMissionScreen *>()->state()->arguments();
        // Cleared so that the check for an empty message at the end sees just what the switch and
        // the late round cause.
        hub.navigator->clearSnackBars();

        hub.state().scopeChanged();
        QVERIFY(QTest::qWaitFor([guard] { return guard->replaced(); }, 15000));
        const ArcadeGameSession late =
            practice_rounds::Round().id("late").player(m_player).game("story_detective").level(arguments.level);
        // A round that finishes after the switch is turned away with an exception, so it is not
        // recorded as if the session were unchanged. The player sees no message about it.
        QVERIFY_THROWS_EXCEPTION(SessionChangedError, awaitTask(arguments.onComplete(late)));
        QCOMPARE(hub.navigator->snackBarMessage(), QString());
        hub.navigator->pop();
        awaitTask(std::move(launching));
    }

    // The number selects how the parent's setting is answered. Each of the three cases must keep
    // the check closed, because anything short of a clear yes counts as no.
    void childHomeCheckNeedsTheParent_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("turned off") << 0;
        QTest::newRow("no answer") << 1;
        QTest::newRow("the family service fails") << 2;
    }

    void childHomeCheckNeedsTheParent()
    {
        QFETCH(int, answer);
        ArcadePlatformInputs settings = inputs();
        settings.childHome = true;
        QStringList asked;
        // The callback keeps a reference to the list, so the list is declared before the Hub and
        // outlives it.
        settings.isLearningActive = [&asked, answer](QString id) { return arcade_launch::answerWith(asked, id, answer); };
        Hub hub(settings);
        QVERIFY(hub.settled());
        // The check never opens, so the launch ends without a pop and can be awaited directly.
        awaitTask(hub.state().launch(gameById("quick_reading_check"), 1, ArcadeLaunchOptions()));
        // Comparing the whole list also shows that the question was asked exactly once.
        QCOMPARE(asked, QStringList{QStringLiteral("quick_reading_check")});
        QCOMPARE(hub.navigator->depth(), 1);
        QCOMPARE(hub.navigator->snackBarMessage(), ArcadePlatformScreenState::kAskParent);
        // An ordinary game outside a pack is not asked about.
        asked.clear();
        QCoro::Task<> game = hub.state().launch(gameById("space_scan"), 1, ArcadeLaunchOptions());
        QVERIFY(QTest::qWaitFor([&hub] { return hub.navigator->depth() == 2; }, 15000));
        QVERIFY(asked.isEmpty());
        hub.navigator->pop();
        awaitTask(std::move(game));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ArcadeGameLaunchTest)
#include "arcade_game_launch_test.moc"
