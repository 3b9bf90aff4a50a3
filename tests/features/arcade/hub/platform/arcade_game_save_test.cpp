/*
 * Runs games and reading checks through the hub's save path and checks what reaches the stored
 * rounds, the stage completion notifier and the player's practice XP. Each test builds a launch
 * that describes how a game was opened and a round that describes how it was played, hands both to
 * the hub, then reads the result back from the hub's snapshot or from a store opened for the same
 * player. The hub, the notifier and the stored data are set up afresh around each test and data
 * row. A launch carries the hub's generation from the moment it is built, so it has to be made
 * after the hub has started and before any scope change that the test wants it to miss.
 */
#include "session_change.h"
#include "../../../rewards/ledger/journey_test_case.h"
#include "arcade_practice_rounds.h"
#include "await_task.h"
#include "local/reward_docs.h"
#include "services/insight_snapshots.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/arcade_platform_launch.h"
#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/launch/arcade_game_save_keys.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "platform/package_info.h"

#include <QTest>

#include <memory>

using practice_rounds::Round;

namespace {

// Runs the task to its end and turns the outcome into a string, so a test can compare success and
// failure alike. Success gives a null string and the task's own result is dropped. Exceptions
// other than the two caught here still escape and fail the test.
template<typename T>
QString saveFailure(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
        return QString();
    } catch (const SessionChangedError &) {
        return kSessionChangedOutcome;
    } catch (const AppException &error) {
        return error.message();
    }
}

// Returns a copy of the round from the hub's current snapshot, or nullopt when no id matches. The
// snapshot must exist, as it is dereferenced unchecked; callers that use the result directly also
// rely on the round being there.
std::optional<ArcadeGameSession> savedRound(const ArcadePlatformScreenState &state, const QString &sessionId)
{
    for (const ArcadeGameSession &round : state.snapshot()->sessions()) {
        if (round.sessionId() == sessionId)
            return round;
    }
    return std::nullopt;
}

} // namespace

class ArcadeGameSaveTest : public QObject
{
    Q_OBJECT

private:
    JourneyTestCase m_case;
    const QString m_player = RewardDocs::kLearner;
    std::unique_ptr<ArcadePlatformScreenState> m_hub;
    // Launches from stageLaunch() hold a raw pointer to this object, so it has to outlive any save
    // made with them.
    std::unique_ptr<ArcadeStageCompletionNotifier> m_completion;

    Round round(const QString &id, const QString &game = QStringLiteral("meteor_maths")) const
    {
        return Round().id(id).player(m_player).game(game);
    }

    // Needs m_hub, because the generation is read from it here. Each launch opens its own store
    // for the same player, so what two launches share is the stored data and not the store object.
    std::shared_ptr<ArcadePlatformLaunch> launch(const QString &game = QStringLiteral("meteor_maths")) const
    {
        auto launch = std::make_shared<ArcadePlatformLaunch>();
        launch->journal = std::make_shared<ArcadePlatformStore>(awaitTask(ArcadePlatformStore::forPlayer(m_player)));
        launch->generation = m_hub->generation();
        launch->gameId = game;
        launch->language = QStringLiteral("en");
        return launch;
    }

    // A launch of stage 1:1 at tier 1, with a grade when one is given.
    std::shared_ptr<ArcadePlatformLaunch> stageLaunch(std::optional<int> grade = std::nullopt) const
    {
        auto stage = launch();
        stage->stage = ArcadeStageSaveKeys{};
        stage->stage->practiceGrade = grade;
        // Progress and grades are both built on the journal that launch() has already set. The
        // grades get an empty map, so no content has a grade listed there.
        stage->progress.emplace(*stage->journal, grade, 1, stage->language);
        stage->grades.emplace(*stage->journal, QVariantMap{});
        stage->completion = m_completion.get();
        return stage;
    }

    // Gives back the XP gained. A failed save throws out of here, so tests that expect a failure
    // pass the hub's task to saveFailure() instead.
    qint64 save(const std::shared_ptr<ArcadePlatformLaunch> &launch, const ArcadeGameSession &game)
    {
        return awaitTask(m_hub->save(launch, game));
    }

private Q_SLOTS:
    // Qt Test finds these slots by name: the two here run once for the whole class, while init()
    // and cleanup() run around each test function and each row of its data.
    void initTestCase() { m_case.beforeAll(); }
    void cleanupTestCase() { m_case.afterAll(); }

    void init()
    {
        m_case.beforeEach();
        ArcadePlatformInputs inputs;
        inputs.playerKey = m_player;
        m_hub = std::make_unique<ArcadePlatformScreenState>(inputs);
        m_completion = std::make_unique<ArcadeStageCompletionNotifier>();
        m_hub->start();
        // Starting is asynchronous. Waiting for loading to end and for the error zone to have
        // nothing running keeps that work from overlapping with a test's own saves; after 15
        // seconds the test fails here instead.
        QVERIFY(QTest::qWaitFor([this] { return !m_hub->loading() && ErrorZone::running() == 0; }, 15000));
        QVERIFY(m_hub->snapshot());
    }

    void cleanup()
    {
        // The hook is set through a static function, so it isn't tied to m_hub. The one set by the
        // retry test captures a local variable by reference and must not be called after that test
        // has returned.
        ArcadePlatformScreenState::setBeforeDevelopmentalImportForTesting({});
        m_hub.reset();
        m_completion.reset();
        RewardAccountStore::instance().resetForTesting();
        m_case.afterEach();
    }

    void stamping_data()
    {
        QTest::addColumn<QString>("appVersion");
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<QString>("savedVersion");
        QTest::addColumn<QString>("savedDevice");
        const QString platform = PackageInfo::fromBuild().platformName;
        // The two fields are filled in separately: an empty one takes the fallback and a filled
        // one is kept. With "2.1.0" and an empty device, the version stays "2.1.0" and only the
        // device becomes the platform name.
        QTest::newRow("both empty") << "" << "" << "hub" << platform;
        QTest::newRow("both kept") << "2.1.0" << "tablet" << "2.1.0" << "tablet";
        QTest::newRow("only the device empty") << "2.1.0" << "" << "2.1.0" << platform;
    }

    void stamping()
    {
        QFETCH(QString, appVersion);
        QFETCH(QString, deviceType);
        QFETCH(QString, savedVersion);
        QFETCH(QString, savedDevice);
        QVariantMap map = round("r").build().toJson().toVariantMap();
        map.insert("appVersion", appVersion);
        map.insert("deviceType", deviceType);
        const ArcadeGameSession game =
            arcade_game_save::stamped(ArcadeGameSession::fromJson(map), "hub", PackageInfo::fromBuild().platformName);
        QCOMPARE(game.appVersion(), savedVersion);
        QCOMPARE(game.deviceType(), savedDevice);
        // With an empty platform name, the rows that expect it would pass even if no device had
        // been stamped.
        QVERIFY(!PackageInfo::fromBuild().platformName.isEmpty());
    }

    void packKeysOnlyOnTheFirstGame()
    {
        // One launch object serves all three saves, because the id of its first game is kept on it
        // as packGameId and decides which round gets the pack keys.
        auto pack = launch();
        pack->pack = ArcadePackActivity{"maths_booster", "run-1", 0};
        save(pack, round("first"));
        // A retried save of the first game keeps its keys; the journal knows it and pays nothing again.
        save(pack, round("first"));
        save(pack, round("replay").at("2024-03-01T10:05:00Z"));
        QCOMPARE(savedRound(*m_hub, "first")->packSessionId(), std::optional<QString>("run-1"));
        QCOMPARE(savedRound(*m_hub, "first")->packActivityIndex(), std::optional<qint64>(0));
        QVERIFY(!savedRound(*m_hub, "replay")->pack());
        QCOMPARE(pack->packGameId, std::optional<QString>("first"));
    }

    void adventureTrail()
    {
        // The trail completes on the third different game played from adventures: rocket, maths,
        // then riddles. The launch's own gameId stays "meteor_maths" throughout, which is accepted
        // here because the launch has no stage.
        auto adventure = launch();
        adventure->fromAdventures = true;
        save(adventure, round("rocket", "word_rocket").at("2024-03-01T10:00:00Z"));
        save(adventure, round("maths", "meteor_maths").at("2024-03-01T10:02:00Z"));
        // This plays the third game but without fromAdventures, so it must neither carry the mark
        // nor use up the completion that the later riddles round earns.
        save(launch("alien_riddles"), round("elsewhere", "alien_riddles").at("2024-03-01T10:03:00Z"));
        QVERIFY(!savedRound(*m_hub, "maths")->extraMetric("adventureCompleted").isValid());
        QVERIFY(!savedRound(*m_hub, "elsewhere")->extraMetric("yarlaStarTrail").isValid());
        save(adventure, round("riddles", "alien_riddles").at("2024-03-01T10:04:00Z"));
        const ArcadeGameSession third = *savedRound(*m_hub, "riddles");
        QVERIFY(third.extraMetricIs("yarlaStarTrail", 1));
        QVERIFY(third.extraMetricIs("adventureCompleted", 1));
    }

    void otherStageSelectionSavesNothing_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<QString>("language");
        // Each row differs from the launch's stage in just one respect, the launch being for
        // meteor_maths, difficulty 1 and "en".
        QTest::newRow("another band") << "meteor_maths" << 2 << "en";
        QTest::newRow("another language") << "meteor_maths" << 1 << "af";
        QTest::newRow("another game") << "alien_riddles" << 1 << "en";
    }

    void otherStageSelectionSavesNothing()
    {
        QFETCH(QString, game);
        QFETCH(int, difficulty);
        QFETCH(QString, language);
        const qsizetype before = m_hub->snapshot()->sessions().size();
        QCOMPARE(saveFailure(m_hub->save(stageLaunch(), round("off", game).level(difficulty).in(language))),
                 arcade_game_save::kOtherSelection);
        // The error alone wouldn't show that nothing was written, so the number of rounds and the
        // notifier are checked too.
        QCOMPARE(m_hub->snapshot()->sessions().size(), before);
        QVERIFY(!m_completion->value());
    }

    void stageCompletionAndReplay()
    {
        auto stage = stageLaunch();
        // The reward is put on the launch before the save, and the saved round takes its 12 XP and
        // 1500 units from there.
        stage->reward(12, 1500);
        save(stage, round("stage").level(1).score(8, 10).accurate(0.8));

        const ArcadeGameSession saved = *savedRound(*m_hub, "stage");
        QVERIFY(saved.extraMetricIs("stageComplete", 1));
        QVERIFY(saved.extraMetricIs("launchVersion", 3));
        QVERIFY(saved.extraMetricIs("rewardConfirmed", 1));
        QCOMPARE(saved.xpEarned(), 12);
        QCOMPARE(saved.revezEarnedUnits(), 1500);
        QVERIFY(!saved.extraMetric("contentGrade").isValid());
        QVERIFY(m_completion->value());
        ArcadeStageCompletion first = *m_completion->value();
        // 8 out of 10 earns two stars. Elsewhere in these tests 9 out of 10 also gives two, and 10
        // out of 10 gives three.
        QCOMPARE(first.stars, 2);
        QCOMPARE(first.xpAwarded, 12);
        QVERIFY(first.rewardConfirmed);
        QVERIFY(first.nextNewlyUnlocked);
        QVERIFY(first.nextReady);
        QCOMPARE(first.accuracy, std::optional<double>(0.8));
        QVERIFY(first.id.endsWith(":" + m_player + ":stage"));

        // A new launch with no reward set, so the replay is unconfirmed. The next stage is still
        // ready but no longer newly unlocked, since the first save already opened it.
        save(stageLaunch(), round("again").level(1).score(9, 10).accurate(0.9).at("2024-03-01T10:05:00Z"));
        const ArcadeStageCompletion replay = *m_completion->value();
        QVERIFY(replay.nextReady);
        QVERIFY(!replay.nextNewlyUnlocked);
        QVERIFY(!replay.rewardConfirmed);
    }

    void ungradedContentDoesNotMatchTheGrade()
    {
        // The launch asks for grade 3 while its grades map is empty, so the round records the
        // grade asked for together with a failed match.
        save(stageLaunch(3), round("graded").level(1).score(8, 10));
        const ArcadeGameSession saved = *savedRound(*m_hub, "graded");
        QVERIFY(saved.extraMetricIs("contentGrade", 3));
        QVERIFY(saved.extraMetricIs("gradeMatched", 0));
    }

    void lateSaveRecordsButPublishesNothing()
    {
        auto stage = stageLaunch();
        // An inactive launch still writes the round's progress, three stars for 10 out of 10, but
        // leaves the notifier empty.
        stage->active = false;
        save(stage, round("late").level(1).score(10, 10));
        QVERIFY(!m_completion->value());
        const ArcadeLaunchProgress progress = awaitTask(stage->progress->load("meteor_maths"));
        QCOMPARE(progress.starsOf(ArcadeStage(1, 1)), 3);
    }

    void changedHubRefusesTheSave()
    {
        // The launch has to be built before scopeChanged(); built after it, it would carry the new
        // generation and not be stale.
        auto stale = launch();
        m_hub->scopeChanged();
        QCOMPARE(saveFailure(m_hub->save(stale, round("stale"))), kSessionChangedOutcome);
        // The snapshot may be null after a scope change, and savedRound() would dereference it, so
        // that case is tested first.
        QVERIFY(!m_hub->snapshot() || !savedRound(*m_hub, "stale"));
    }

    void retryAfterAFailedImportPaysOnce()
    {
        bool failImport = true;
        ArcadePlatformScreenState::setBeforeDevelopmentalImportForTesting([&failImport] {
            // std::exchange clears the flag as it reads it, so the first import throws and the
            // retry goes through.
            if (std::exchange(failImport, false))
                throw StateError("import failed");
        });
        auto stage = stageLaunch();
        const ArcadeGameSession game = round("retry").level(1).score(9, 10);
        QCOMPARE(saveFailure(m_hub->save(stage, game)), QString("import failed"));
        QVERIFY(!m_completion->value());
        // Read from a newly opened store after the failure, as the hub doesn't show the round yet.
        // Whatever XP the first attempt left there is the total the retry must end on.
        const qint64 paid = awaitTask(awaitTask(ArcadePlatformStore::forPlayer(m_player)).load()).practiceXp();
        QVERIFY(savedRound(*m_hub, "retry") == std::nullopt);

        int completions = 0;
        // Connected after the failed attempt, so the count covers the retry alone.
        connect(m_completion.get(), &ArcadeStageCompletionNotifier::changed, this, [&completions] { ++completions; });
        save(stage, game);
        QCOMPARE(m_hub->snapshot()->practiceXp(), paid);
        QCOMPARE(awaitTask(stage->progress->load("meteor_maths")).starsOf(ArcadeStage(1, 1)), 2);
        QCOMPARE(completions, 1);
        QCOMPARE(m_completion->value()->stars, 2);
    }

    void readingCheckIsStampedAndShown()
    {
        const QuickReadingCheckResult check =
            insight_snapshots::readingCheck("check-1", "2024-03-01T10:00:00Z", 1.0, 1.0, "check-v2-en-1-bus", "en", 1,
                                            m_player);
        awaitTask(m_hub->saveReadingCheck(check, m_hub->generation()));
        QCOMPARE(m_hub->snapshot()->assessmentResults().size(), 1);
        const ArcadeGameSession saved = m_hub->snapshot()->assessmentResults().first().session();
        QCOMPARE(saved.sessionId(), QString("check-1"));
        // A device type of its own is kept; an empty app version takes the hub's.
        QCOMPARE(saved.deviceType(), QString("macOS"));
        QCOMPARE(saved.appVersion(), check.session().appVersion().isEmpty() ? m_hub->appVersion()
                                                                            : check.session().appVersion());
        // The old generation is kept before the scope change, so the same check that was accepted
        // above is now refused.
        const int stale = m_hub->generation();
        m_hub->scopeChanged();
        QCOMPARE(saveFailure(m_hub->saveReadingCheck(check, stale)), kSessionChangedOutcome);
    }

    void gainedXpStaysWithinItsBounds()
    {
        const qint64 before = m_hub->snapshot()->practiceXp();
        const qint64 gained = save(launch(), round("practice").score(8, 8));
        QVERIFY(gained >= 0 && gained <= 1000);
        // The returned gain must equal the change in the hub's own total: going from 40 to 52 has
        // to return 12. That is why the total is read before the save.
        QCOMPARE(gained, m_hub->snapshot()->practiceXp() - before);
        QCOMPARE(save(launch("hangman"), round("own", "hangman").level(1)), 0);
    }
};

// The moc file is included at the end because the Q_OBJECT class is defined in this source file;
// without it the class's meta-object code would be missing.
KESTROVA_WIDGET_TEST_MAIN(ArcadeGameSaveTest)
#include "arcade_game_save_test.moc"
