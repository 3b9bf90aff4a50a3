/*
 * Tests a rocket game from its data up to its mini-mission screens: missions and story text, the
 * run controller that keeps height, fuel and oxygen, saved result rows, and three screens driven
 * by key presses and clicks. Controller tests build their own RocketRunController on the rig's
 * clock, while the screens report their answers to the shared one behind run(). A screen is pushed
 * on the rig's navigator, and the answer it closes with lands in m_result and m_closed. Time moves
 * when a test advances the rig's clock, so hides, misses and gravity fall due at exact moments.
 * init() and cleanup() surround each test and each data row.
 */
#include "rocket_test_rig.h"

#include "data/database/sqlite_worker.h"
#include "platform/assets/asset_manifest_cache.h"
#include "features/arcade/rocket_mission/mini_mission_screens.h"
#include "features/arcade/rocket_mission/mission_helpers.h"
#include "features/arcade/rocket_mission/rocket_run_controller.h"

#include <QLineEdit>
#include <QPushButton>

using namespace std::chrono_literals;

namespace {
// Returns the first match in sector order, which is enough because a mission can appear again in a
// later sector. A type found nowhere gives a default mission rather than an error.
RocketMission missionFor(MissionType type, const QString &story)
{
    for (const RocketSector &sector : buildDefaultSectors(QStringLiteral("eng"), QStringLiteral("1"), story)) {
        for (const RocketMission &mission : sector.missions) {
            if (mission.type == type)
                return mission;
        }
    }
    return {};
}

// Without a slug the student key is left out altogether, not written empty. That is the case in
// which saveMissionResult stores no row.
QJsonObject argumentsFor(const RocketMission &mission, const QString &slug = QString())
{
    QJsonObject arguments{{QStringLiteral("mission"), mission.toJson()}};
    if (!slug.isEmpty())
        arguments.insert(QStringLiteral("student"), QJsonObject{{QStringLiteral("slug"), slug}});
    return arguments;
}

// Sets just the three gauges on top of a fresh run, so counts, elapsed time and the game-over flag
// start from the run's own defaults.
RocketRunState gauges(double height, double fuel, double oxygen)
{
    return RocketRunState::runStart().copyWith({.rocketHeight = height, .fuel = fuel, .oxygen = oxygen});
}
} // namespace

// Lets MissionType be a column type in the data tables, where values are held as QVariant. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(MissionType)

class RocketMissionModelTest : public QObject
{
    Q_OBJECT
private:
    RocketTestRig m_rig;
    std::unique_ptr<DatabaseFixture> m_db;

    // The controller the screens write to. Tests that only exercise the rules use a local
    // controller instead, so they do not disturb this one.
    RocketRunController &run() { return RocketMissionSelections::instance().runController(); }

    // The result a mini-mission closes with.
    std::optional<RocketMissionResult> m_result;
    // Tells a screen that is still open from one that closed without a result. After Back this is
    // true while m_result stays empty.
    bool m_closed = false;

    // Both fields are cleared first, so a result left by an earlier screen cannot pass for this
    // one. The push is launched and not awaited, because it finishes only when the screen closes;
    // settle() then lets the new screen come up before the test touches it.
    template<typename Screen>
    Screen *openMini(const RocketMission &mission)
    {
        m_result.reset();
        m_closed = false;
        auto *screen = new Screen(argumentsFor(mission));
        ErrorZone::launch(pushAndKeep(screen));
        m_rig.settle();
        return screen;
    }

    // Waits until the page is closed and then reads its answer as JSON. A page that closes without
    // an answer gives an empty object, from which fromJson yields no result. The closed flag is
    // set last, so once it is true m_result is final.
    QCoro::Task<> pushAndKeep(QWidget *page)
    {
        const QVariant answer = co_await m_rig.navigator->push(page);
        m_result = RocketMissionResult::fromJson(answer.toJsonObject());
        m_closed = true;
    }

    // The field is cleared first because keyClicks adds to the text already there. An empty text
    // still sends Return, which submits an empty answer.
    static void type(QLineEdit *field, const QString &text)
    {
        field->clear();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

private Q_SLOTS:
    void init()
    {
        m_rig.init();
        m_db = std::make_unique<DatabaseFixture>();
        // Story and word files are read from the test's own resources, so the expected sentences
        // and words do not depend on the real assets.
        AssetManifestCache::setBundleRootForTesting(QStringLiteral(":/rocket_bundle"));
    }
    void cleanup()
    {
        // Comes first so that a write failure armed by a test that stopped early cannot reach the
        // next one. The rig is cleaned up while the database still exists, and the database goes
        // last.
        SqliteWorker::failWriteForTesting(0);
        m_rig.cleanup();
        AssetManifestCache::setBundleRootForTesting({});
        m_db.reset();
    }

    void missionsAndSectorsAreBuiltForTheLearner()
    {
        const QList<RocketSector> sectors = buildDefaultSectors(QStringLiteral("af"), QStringLiteral("2"), QStringLiteral("BAD"));
        QCOMPARE(sectors.size(), 3);
        QCOMPARE(sectors.at(2).missions.size(), 4);
        // An id joins the kind of mission, the level and the story, so the same mission in another
        // level or story gets a different id.
        QCOMPARE(sectors.at(0).missions.at(0).id, QStringLiteral("reading-2-BAD"));
        QCOMPARE(sectors.at(1).missions.at(1).id, QStringLiteral("oxygen-2-BAD"));
        // The last sector repeats a mission of the second one as an equal value, so an id alone
        // does not tell which sector a mission was opened from.
        QCOMPARE(sectors.at(2).missions.at(2), sectors.at(1).missions.at(0));
        QCOMPARE(missionTypeText(MissionType::perceptMeteor), QStringLiteral("MissionType.perceptMeteor"));
        QCOMPARE(missionResultsType(MissionType::oxygenLeak), QStringLiteral("comprehension"));
        const RocketMission back = *RocketMission::fromJson(sectors.at(0).missions.at(1).toJson());
        QCOMPARE(back, sectors.at(0).missions.at(1));
    }

    // The folder follows the language and the story name is upper-cased. An ending of .TXT is
    // dropped before the extension is added, but .Txt is not recognised, so it is upper-cased with
    // the name and a second .TXT follows.
    void storyPaths_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("story");
        QTest::addColumn<QString>("path");
        QTest::newRow("Afrikaans") << "1" << "AFR" << "bad" << "assets/VLAK1/BAD.TXT";
        QTest::newRow("extension dropped") << "2" << "eng" << "Bob.TXT" << "assets/LEVEL2/BOB.TXT";
        QTest::newRow("other spelling kept") << "1" << "eng" << "x.Txt" << "assets/LEVEL1/X.TXT.TXT";
        QTest::newRow("climbing out stays a name") << "1" << "eng" << "../../secret" << "assets/LEVEL1/../../SECRET.TXT";
    }
    void storyPaths()
    {
        QFETCH(QString, level);
        QFETCH(QString, language);
        QFETCH(QString, story);
        QFETCH(QString, path);
        QCOMPARE(buildStoryPath(level, language, story), path);
        // Only the built-in assets are read: a path out of the bundle gives nothing.
        if (story.contains(QLatin1String("..")))
            QCOMPARE(loadStoryText(language, level, story), QString());
    }

    void storiesAreReadAndSplitIntoWords()
    {
        // The lower-case name finds the file because the path is built in upper case. A story that
        // does not exist gives an empty text, not an error.
        QCOMPARE(loadStoryText(QStringLiteral("eng"), QStringLiteral("1"), QStringLiteral("trio")),
                 QStringLiteral("Zed packs the rocket.\nThe moon is bright?\nA star sings!"));
        QCOMPARE(loadStoryText(QStringLiteral("eng"), QStringLiteral("1"), QStringLiteral("NONE")), QString());
        // A straight apostrophe stays inside a word, as do digits and accented letters. The curly
        // apostrophe, the hyphen and the dash split, so the curly form of don't becomes two words.
        QCOMPARE(storyWords(QStringLiteral("Don't stop at the Café, 42 times")),
                 (QStringList{"Don't", "stop", "at", "the", "Café", "42", "times"}));
        QCOMPARE(storyWords(QStringLiteral("don’t half-way – ok")), (QStringList{"don", "t", "half", "way", "ok"}));
    }

    // A step sinks the rocket by 0.008 * seconds * (2 - fuel), using the fuel before the step:
    // 0.0016 in 200 ms on a full tank and twice that on an empty one. The stall is judged on the
    // fuel after the step, so 0.013 - 0.003 = 0.01 stalls and 0.0131 does not. Height stops at 0
    // and stalls as well.
    void gravitySteps_data()
    {
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("fuel");
        QTest::addColumn<double>("oxygen");
        QTest::addColumn<double>("heightAfter");
        QTest::addColumn<bool>("stalled");
        QTest::newRow("200 ms at full fuel") << 200 << 0.25 << 1.0 << 1.0 << 0.25 - 0.0016 << false;
        QTest::newRow("300 ms at full fuel") << 300 << 0.25 << 1.0 << 1.0 << 0.25 - 0.0024 << false;
        QTest::newRow("empty tank sinks twice as fast") << 200 << 0.25 << 0.0 << 1.0 << 0.25 - 0.0032 << true;
        QTest::newRow("fuel left at 0.01 stalls") << 200 << 0.25 << 0.013 << 1.0 << 0.25 - 0.008 * 0.2 * 1.987 << true;
        QTest::newRow("fuel left just above 0.01 flies") << 200 << 0.25 << 0.0131 << 1.0 << 0.25 - 0.008 * 0.2 * 1.9869 << false;
        QTest::newRow("height reaching 0 stalls") << 200 << 0.001 << 1.0 << 1.0 << 0.0 << true;
    }
    void gravitySteps()
    {
        QFETCH(int, stepMs);
        QFETCH(double, height);
        QFETCH(double, fuel);
        QFETCH(double, oxygen);
        QFETCH(double, heightAfter);
        QFETCH(bool, stalled);
        RocketRunController controller(m_rig.clock);
        controller.setStateForTesting(gauges(height, fuel, oxygen));
        controller.tickGravity(std::chrono::milliseconds(stepMs));
        const RocketRunState &state = controller.state();
        QVERIFY(qAbs(state.rocketHeight - heightAfter) < 1e-9);
        // Fuel and oxygen drop by a fixed amount per tick, whatever its length: 300 ms costs the
        // same 0.003 as 200 ms. Changing the tick interval would therefore change how long a tank
        // lasts. Fuel does not go below 0.
        QVERIFY(qAbs(state.fuel - std::max(0.0, fuel - 0.003)) < 1e-12);
        QVERIFY(qAbs(state.oxygen - (oxygen - 0.002)) < 1e-12);
        QCOMPARE(state.elapsed, std::chrono::milliseconds(stepMs));
        QCOMPARE(state.isGameOver, stalled);
        // A stalled run stands still.
        if (stalled) {
            const RocketRunState before = controller.state();
            controller.tickGravity(200ms);
            QCOMPARE(controller.state().elapsed, before.elapsed);
        }
    }

    // A new controller stands at 0.2 and only startRunForMission() lifts it to 0.25 and sets
    // gravity going. After stop() the clock may run on without adding to the elapsed time.
    void theGravityTimerRunsOnTheGivenClock()
    {
        RocketRunController controller(m_rig.clock);
        QCOMPARE(controller.state().rocketHeight, 0.2);
        controller.startRunForMission();
        QCOMPARE(controller.state().rocketHeight, 0.25);
        m_rig.clock.advance(1000ms);
        QCOMPARE(controller.state().elapsed, 1000ms);
        controller.stop();
        m_rig.clock.advance(1000ms);
        QCOMPARE(controller.state().elapsed, 1000ms);
        // Started again so that dispose() has a running timer to end.
        controller.start();
        controller.dispose();
        QVERIFY(!controller.gravityRunning());
    }

    // The climb is 0.08 plus a boost of 0.08 * (1 / seconds + 1), which stops at 0.2. At 1 s that
    // is 0.08 + 0.16 = 0.24 and at 4 s 0.08 + 0.1 = 0.18, while 0.2 s would give a boost of 0.48
    // and gets 0.2. A spelling answer brings more fuel, an oxygen answer more oxygen.
    void correctAnswers_data()
    {
        QTest::addColumn<MissionType>("type");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("climb");
        QTest::addColumn<double>("fuelGain");
        QTest::addColumn<double>("oxygenGain");
        QTest::newRow("0.1 s counts as 0.2 s") << MissionType::spellingBurn << 0.1 << 0.28 << 0.05 << 0.02;
        QTest::newRow("1 s") << MissionType::perceptMeteor << 1.0 << 0.24 << 0.03 << 0.02;
        QTest::newRow("4 s") << MissionType::oxygenLeak << 4.0 << 0.18 << 0.03 << 0.1;
    }
    void correctAnswers()
    {
        QFETCH(MissionType, type);
        QFETCH(double, seconds);
        QFETCH(double, climb);
        QFETCH(double, fuelGain);
        QFETCH(double, oxygenGain);
        RocketRunController controller(m_rig.clock);
        // Starts from a stalled run on purpose, with gauges that are well above empty, to show
        // that the flag is left alone.
        controller.setStateForTesting(gauges(0.25, 0.5, 0.5).copyWith({.isGameOver = true}));
        controller.applyCorrectAnswer(type, seconds);
        const RocketRunState &state = controller.state();
        QVERIFY(qAbs(state.rocketHeight - (0.25 + climb)) < 1e-9);
        QVERIFY(qAbs(state.fuel - (0.5 + fuelGain)) < 1e-9);
        QVERIFY(qAbs(state.oxygen - (0.5 + oxygenGain)) < 1e-9);
        QCOMPARE(state.avgAccuracy, 1.0);
        // A correct answer never clears a stall, and gains stop at full.
        QVERIFY(state.isGameOver);
        controller.setStateForTesting(gauges(0.95, 0.99, 0.99));
        controller.applyCorrectAnswer(type, seconds);
        QCOMPARE(controller.state().rocketHeight, 1.0);
        QCOMPARE(controller.state().fuel, 1.0);
        QCOMPARE(controller.state().oxygen, 1.0);
    }

    // A wrong answer works out the stall again from the gauges, unlike a correct one, which leaves
    // the flag as it is. That is why it can end a stall as well as cause one.
    void wrongAnswersCountAndCanClearAStall()
    {
        RocketRunController controller(m_rig.clock);
        controller.setStateForTesting(RocketRunState::runStart());
        controller.applyWrongAnswer(MissionType::perceptMeteor);
        QCOMPARE(controller.state().avgAccuracy, 0.0);
        QVERIFY(qAbs(controller.state().rocketHeight - 0.17) < 1e-9);
        // The flag is set although the gauges are at one half. Losing 0.08 oxygen still leaves
        // 0.42 and the other gauges well off empty, so the fresh check clears it.
        controller.setStateForTesting(gauges(0.5, 0.5, 0.5).copyWith({.isGameOver = true}));
        controller.applyWrongAnswer(MissionType::oxygenLeak);
        QVERIFY(!controller.state().isGameOver);
        QVERIFY(qAbs(controller.state().oxygen - 0.42) < 1e-9);
        // The losses are larger than what is left, so height and fuel stop at 0 instead of going
        // negative, and the run stalls.
        controller.setStateForTesting(gauges(0.02, 0.05, 0.05));
        controller.applyWrongAnswer(MissionType::spellingBurn);
        QCOMPARE(controller.state().rocketHeight, 0.0);
        QCOMPARE(controller.state().fuel, 0.0);
        QVERIFY(controller.state().isGameOver);
    }

    // Completing a mission stops the timer, and a tick called directly is ignored too. Answers
    // still count, so one that arrives late can move the gauges of a finished run.
    void aFinishedRunStandsStillButStillTakesAnswers()
    {
        RocketRunController controller(m_rig.clock);
        controller.startRunForMission();
        controller.applyReadingSegmentResult(1.0, 120);
        QVERIFY(qAbs(controller.state().rocketHeight - (0.25 + 0.08 + 0.03)) < 1e-9);
        QCOMPARE(controller.state().avgAccuracy, 0.5);
        // Sets the counts instead of adding to them. The correct answer below builds on them,
        // giving 3 + 1 = 4.
        controller.updateResultSummary(3, 1, 0.75);
        controller.markMissionComplete();
        QVERIFY(!controller.gravityRunning());
        const RocketRunState finished = controller.state();
        controller.tickGravity(300ms);
        QCOMPARE(controller.state().rocketHeight, finished.rocketHeight);
        QCOMPARE(controller.state().elapsed, finished.elapsed);
        controller.applyCorrectAnswer(MissionType::spellingBurn, 1.0);
        QCOMPARE(controller.state().correctCount, 4);
        QVERIFY(controller.state().rocketHeight > finished.rocketHeight);
    }

    // Three saves leave one row: the first has a learner, the second has none and the third meets
    // a failing write. The failed save must return normally, so a database error does not stop the
    // game.
    void resultRowsAreSavedOnlyForALearner()
    {
        const RocketMission mission = missionFor(MissionType::perceptMeteor, QStringLiteral("PIP"));
        RocketMissionResult result;
        result.type = mission.type;
        result.correctCount = 2;
        result.wrongCount = 1;
        result.accuracy = 2.0 / 3.0;
        awaitTask(saveMissionResult(argumentsFor(mission, QStringLiteral("kid-1")), result, mission));
        awaitTask(saveMissionResult(argumentsFor(mission), result, mission));
        SqliteWorker::failWriteForTesting(1);
        awaitTask(saveMissionResult(argumentsFor(mission, QStringLiteral("kid-2")), result, mission));
        // Reads through a second connection, so the row has to be in the database file and not
        // just in the worker's own view of it.
        SideConnection side(m_db->databasePath());
        const QList<QVariantMap> rows = side.rows(QStringLiteral("SELECT * FROM results"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value("student_slug").toString(), QStringLiteral("kid-1"));
        QCOMPARE(rows.first().value("type").toString(), QStringLiteral("percept_reading"));
        QCOMPARE(rows.first().value("story").toString(), QStringLiteral("PIP"));
        QCOMPARE(rows.first().value("total_questions").toInt(), 3);
        QCOMPARE(rows.first().value("correct_answers").toInt(), 2);
        // The score is a percentage while the result holds a fraction: 2 of 3 is stored as 66.67,
        // not 0.667. The total of 3 is the correct and wrong counts added up.
        QVERIFY(qAbs(rows.first().value("score").toDouble() - 200.0 / 3.0) < 1e-9);
    }

    // At most six words of a list are flown. An empty list falls back to three built-in words,
    // which differs from an unreadable one, where none are left.
    void engineCalibrationWordLists_data()
    {
        QTest::addColumn<QString>("story");
        QTest::addColumn<QString>("firstCount");
        QTest::addColumn<int>("answers");
        QTest::newRow("ten words, six used") << "TEN" << "Word 1/6" << 6;
        QTest::newRow("three words") << "TRIO" << "Word 1/3" << 3;
        QTest::newRow("an empty list flies the built-in words") << "EMPTY" << "Word 1/3" << 3;
    }
    void engineCalibrationWordLists()
    {
        QFETCH(QString, story);
        QFETCH(QString, firstCount);
        QFETCH(int, answers);
        auto *screen = openMini<EngineCalibrationScreen>(missionFor(MissionType::spellingBurn, story));
        // The word list arrives after the screen has opened, so the test waits for the first word.
        // This wait is in real time and leaves the rig's clock alone.
        QVERIFY(detail::spinUntil([screen] { return !screen->currentWord().isEmpty(); }, 5000));
        QCOMPARE(RocketTestRig::labelNamed(screen, QStringLiteral("calibration-progress")), firstCount);
        for (int i = 0; i < answers; ++i) {
            // Checked before each answer, so the screen may close only after the last word and not
            // earlier.
            QVERIFY(!m_closed);
            // Lower case and a trailing space must not make an answer wrong.
            type(screen->answerField(), screen->currentWord().toLower() + QLatin1Char(' '));
            m_rig.settle();
        }
        QVERIFY(m_closed);
        QVERIFY(m_result);
        QCOMPARE(m_result->correctCount, answers);
        QCOMPARE(m_result->accuracy, 1.0);
        // The clock was never advanced, so no time has passed for the mission however long the
        // test itself took.
        QCOMPARE(m_result->duration, 0ms);
        QCOMPARE(run().state().correctCount, answers);
    }

    // A word hides 0.9 s after it appears. The first appears at 0 ms and is due at 900; the second
    // appears at 400, when the first is answered, and is due at 1300. The steps of 500, 399 and 1
    // ms stop at 900, 1299 and 1300, so a hide that ignored which word it belongs to would show up
    // at the first stop.
    void engineCalibrationHidesEachWordOnItsOwnTime()
    {
        auto *screen = openMini<EngineCalibrationScreen>(missionFor(MissionType::spellingBurn, QStringLiteral("TRIO")));
        QVERIFY(detail::spinUntil([screen] { return !screen->currentWord().isEmpty(); }, 5000));
        QCOMPARE(screen->currentWord(), QStringLiteral("rocket"));
        m_rig.advance(400ms);
        type(screen->answerField(), QStringLiteral("wrong"));
        QCOMPARE(screen->currentWord(), QStringLiteral("moon"));
        // The first word's hide falls due now and must leave the second word alone.
        m_rig.advance(500ms);
        QVERIFY(screen->wordVisible());
        m_rig.advance(399ms);
        QVERIFY(screen->wordVisible());
        m_rig.advance(1ms);
        QVERIFY(!screen->wordVisible());
        QVERIFY(RocketTestRig::shows(screen, QStringLiteral("Type the word")));
        QCOMPARE(RocketTestRig::labelNamed(screen, QStringLiteral("mission-counts")), QStringLiteral("Correct: 0   Wrong: 1"));
        // An answer after the hide still counts, with its seconds.
        const double before = run().state().rocketHeight;
        type(screen->answerField(), QStringLiteral("MOON"));
        // The second word was on screen for 0.9 s when answered, so the boost is 0.08 * (1 / 0.9 +
        // 1), about 0.169. The time counts from that word's own start, not from the opening of the
        // screen.
        QVERIFY(qAbs(run().state().rocketHeight - (before + 0.08 + 0.08 * (1 / 0.9 + 1))) < 1e-9);
    }

    // With no words, Submit must do nothing: no wrong answer is counted and the screen stays open.
    // Back is then the way out and gives no result.
    void anUnreadableSpellingListLeavesNoWords()
    {
        auto *screen = openMini<EngineCalibrationScreen>(missionFor(MissionType::spellingBurn, QStringLiteral("BROKEN")));
        m_rig.settle();
        QCOMPARE(RocketTestRig::labelNamed(screen, QStringLiteral("calibration-progress")), QStringLiteral("Word 1/0"));
        QVERIFY(m_rig.click(screen, QStringLiteral("Submit")));
        QCOMPARE(screen->wrongCount(), 0);
        QVERIFY(m_rig.click(screen, QStringLiteral("Back")));
        QVERIFY(m_closed);
        QVERIFY(!m_result);
    }

    // The last word of a sentence is the one asked for, without its closing mark. A text without
    // sentence marks is taken as one sentence and used for all three rounds, and a missing story
    // falls back to a built-in sentence.
    void oxygenLeakRounds_data()
    {
        QTest::addColumn<QString>("story");
        QTest::addColumn<QStringList>("sentences");
        QTest::addColumn<QStringList>("targets");
        QTest::newRow("three sentences") << "TRIO" << QStringList{"Zed packs the rocket", "The moon is bright", "A star sings"}
                                         << QStringList{"rocket", "bright", "sings"};
        QTest::newRow("no sentence marks") << "FLAT" << QStringList(3, "the crew waits by the hatch") << QStringList(3, "hatch");
        QTest::newRow("no story") << "NONE" << QStringList(3, "Yarla checks the oxygen gauge carefully.") << QStringList(3, "carefully");
    }
    void oxygenLeakRounds()
    {
        QFETCH(QString, story);
        QFETCH(QStringList, sentences);
        QFETCH(QStringList, targets);
        auto *screen = openMini<OxygenLeakScreen>(missionFor(MissionType::oxygenLeak, story));
        for (int round = 0; round < 3; ++round) {
            QCOMPARE(screen->sentence(), sentences.at(round));
            QCOMPARE(screen->target(), targets.at(round));
            // Only the start of the label is compared, because the count after it depends on the
            // answers given so far.
            QVERIFY(RocketTestRig::labelNamed(screen, QStringLiteral("mission-counts")).startsWith(QStringLiteral("Round %1/3   Correct: ").arg(round + 1)));
            if (round == 0) {
                m_rig.advance(5000ms);
                QVERIFY(!screen->sentenceVisible());
                QVERIFY(RocketTestRig::shows(screen, QStringLiteral("What was the last word?")));
            }
            // The first round is answered right after the hide, the others left empty.
            type(screen->answerField(), round == 0 ? targets.at(0).toUpper() : QString());
            m_rig.settle();
        }
        QVERIFY(m_result);
        QCOMPARE(m_result->correctCount, 1);
        QCOMPARE(m_result->wrongCount, 2);
        // The test advances the clock by just 5 s, so the duration is not read from it. It equals
        // 6 s for each of the three rounds.
        QCOMPARE(m_result->duration, 18000ms);
        // Answered after 5 s: the boost is below 0.1.
        QVERIFY(run().state().rocketHeight < 0.2 + 0.08 + 0.1 + 1e-9);
    }

    // A meteor that is not tapped within 4 s counts as a miss and the next one follows, so six
    // advances end the mission with no input at all: 6 * 4 s = 24 s.
    void perceptMeteorWithoutTapsMissesSixTimes()
    {
        auto *screen = openMini<PerceptMeteorScreen>(missionFor(MissionType::perceptMeteor, QStringLiteral("TRIO")));
        QVERIFY(screen->options().contains(screen->target()));
        QCOMPARE(screen->options().size(), 4);
        // Turning the options into a set shows that no word is offered twice, which would make a
        // tap ambiguous.
        QCOMPARE(QSet<QString>(screen->options().begin(), screen->options().end()).size(), 4);
        QVERIFY(RocketTestRig::labelNamed(screen, QStringLiteral("mission-counts")).startsWith(QStringLiteral("Meteor 1/6   Correct: 0")));
        for (int i = 0; i < 6; ++i)
            m_rig.advance(4000ms);
        QVERIFY(m_result);
        QCOMPARE(m_result->wrongCount, 6);
        QCOMPARE(m_result->accuracy, 0.0);
        QCOMPARE(m_result->duration, 24000ms);
        QCOMPARE(run().state().wrongCount, 6);
    }

    // The missing story brings in the four built-in words. The order of the options is not relied
    // on: the test reads the target from the screen and taps by text.
    void perceptMeteorTapsCount()
    {
        auto *screen = openMini<PerceptMeteorScreen>(missionFor(MissionType::perceptMeteor, QStringLiteral("NONE")));
        QVERIFY(QStringList({"ROCKET", "FUEL", "ENGINE", "COW"}).contains(screen->target()));
        QVERIFY(m_rig.click(screen, screen->target()));
        QCOMPARE(screen->correctCount(), 1);
        // Read again after the first tap, since a correct answer brings the next meteor with its
        // own target and options.
        const QString target = screen->target();
        QString other;
        for (const QString &option : screen->options()) {
            // Any option that is not the target will do; the loop simply keeps the last one it
            // finds.
            if (option != target)
                other = option;
        }
        QVERIFY(m_rig.click(screen, other));
        QCOMPARE(screen->wrongCount(), 1);
        // Leaving with Back gives no result, and the meteor timer ends with the screen.
        QVERIFY(m_rig.click(screen, QStringLiteral("Back")));
        QVERIFY(m_closed);
        QVERIFY(!m_result);
        // Two full meteor times pass after the screen has closed. A timer still running would add
        // misses to the shared run and raise the count above 1.
        m_rig.advance(8000ms);
        QCOMPARE(run().state().wrongCount, 1);
    }
};

// This suite builds real widgets, so it uses the widget main. As Q_OBJECT stands in a .cpp file,
// the moc output must follow the class.
KESTROVA_WIDGET_TEST_MAIN(RocketMissionModelTest)
#include "rocket_mission_model_test.moc"
