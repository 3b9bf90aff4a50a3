/*
 * Drives the mission screen from its briefing to the leave dialog and checks timing, pausing,
 * keys, the answer journal, start failures, trial sources and readable colours. A test fills the
 * arguments, opens the screen, starts it and then moves the harness's clock by hand, so limits can
 * be tested to the millisecond without real waiting. Clicks and keys go through the widgets, while
 * the results are read from the screen's state and engine. Trials must be set before open(),
 * because the engine takes them up there.
 */
#include "app_config_override.h"
#include "log_capture.h"
#include "local/mission_docs.h"
#include "mission_reward_world.h"
#include "mission_screen_harness.h"

#include "features/services/game_kit/common/game_audio_controller.h"
#include "features/services/game_kit/rules/cognitive_challenge.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "features/arcade/hub/zoralune/zoralune_mission_board.h"
#include "kit/ui/colour_contrast.h"
#include "kit/ui/reduced_motion.h"
#include "kit/zori/zori_look.h"

#include <QUuid>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// Eight trials of `game` as the service's documents hold them, each changed by `edit`.
QList<ArcadeMissionTrial> amsTrials(const QString &game, const std::function<void(ArcadeMissionTrial &)> &edit = {})
{
    QList<ArcadeMissionTrial> trials;
    for (int i = 0; i < ArcadeMissionEngine::total; ++i) {
        ArcadeMissionTrial trial = ArcadeMissionTrial::fromJson(MissionDocs::trial(i, game));
        // An empty std::function tests false, and calling it would throw, so trials without an
        // edit are left as the document gives them.
        if (edit)
            edit(trial);
        trials.append(trial);
    }
    return trials;
}

// Radar signals that are all stars, with the single launch option.
QList<ArcadeMissionTrial> amsStars(std::optional<qint64> window = std::nullopt)
{
    // With every signal a star, letting the window run out counts as a missed answer on each
    // trial. A null window leaves the time limit to the level; a value replaces it.
    return amsTrials(QStringLiteral("space_radar"), [window](ArcadeMissionTrial &trial) {
        trial.options = {QStringLiteral("Launch")};
        trial.answer = QStringLiteral("Launch");
        trial.target = true;
        trial.responseWindowMs = window;
    });
}

int amsAnswers(MissionScreenHarness &harness)
{
    // Counts missed trials as well as given answers, which is how the tests notice that a window
    // has run out. The cast lets QCOMPARE, which wants matching types, take plain int literals.
    return int(harness.state().engine().responses().size());
}

void amsKey(MissionScreenHarness &harness, Qt::Key key)
{
    // A click may have left the focus on a button or on a widget that has since gone, so the
    // screen takes it back before the key is sent.
    harness.screen()->setFocus();
    QTest::keyClick(harness.screen(), key);
    harness.settle();
}

} // namespace

class ArcadeMissionScreenTest : public QObject
{
    Q_OBJECT

private:
    FakeRewardsService m_fake;
    // Filled in initTestCase, when the fake's origin can be read, and emptied in cleanupTestCase
    // while the fake still exists.
    std::optional<AppConfigOverride> m_config;

private Q_SLOTS:
    void initTestCase() { m_config.emplace(m_fake.origin()); }
    void cleanupTestCase() { m_config.reset(); }
    void cleanup()
    {
        // Undone here and not at the end of feedbackHold, because a failed check returns from a
        // test early while cleanup() still runs.
        ReducedMotion::setForTesting(std::nullopt);
        // Work still running in the background would reach into the next test, so this waits up to
        // 10 seconds for the count to fall to zero.
        QTRY_COMPARE_WITH_TIMEOUT(ErrorZone::running(), 0, 10000);
    }

    // In previewEnds and windowEnds, -1 means that there is no preview or no time limit. An empty
    // line means that the choice line must be hidden.
    void timing_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("stageMode");
        QTest::addColumn<QString>("trials");
        QTest::addColumn<int>("previewEnds");
        QTest::addColumn<int>("windowEnds");
        QTest::addColumn<QString>("line");
        const QString none;
        // The window shrinks as the level rises: 2020 ms at level 1, 1300 ms at level 5. A limit
        // that comes from the level is not announced in the choice line.
        QTest::newRow("radar at level 1") << "space_radar" << 1 << false << "own" << -1 << 2020 << none;
        QTest::newRow("radar at level 5") << "space_radar" << 5 << false << "own" << -1 << 1300 << none;
        // The trial's own 2500 ms wins over the 1300 ms of level 5. It is announced, in whole
        // seconds, so 2500 reads as 2.
        QTest::newRow("radar with its own window") << "space_radar" << 5 << false << "window" << -1 << 2500
                                                   << "Choose within 2 seconds · Pause anytime";
        // Four items give a preview of 3400 ms. The next row has the same four items but its own
        // previewMs, and the 1000 ms set there wins.
        QTest::newRow("four items to remember") << "cargo_recall" << 1 << false << "four" << 3400 << -1 << none;
        QTest::newRow("a set preview") << "cargo_recall" << 1 << false << "preview" << 1000 << -1 << none;
        // Stage mode alone separates this row from the free play row below: the same game and
        // level has an 18 second limit in a stage and none outside it.
        QTest::newRow("colour clash stage at level 3") << "colour_clash" << 3 << true << "own" << -1 << 18000
                                                       << "Choose within 18 seconds · Pause anytime";
        QTest::newRow("colour clash free play") << "colour_clash" << 3 << false << "own" << -1 << -1 << none;
    }
    void timing()
    {
        QFETCH(QString, game);
        QFETCH(int, level);
        QFETCH(bool, stageMode);
        QFETCH(QString, trials);
        QFETCH(int, previewEnds);
        QFETCH(int, windowEnds);
        QFETCH(QString, line);
        ArcadeMissionScreenArguments args = MissionScreenHarness::arguments(game, level);
        args.stageMode = stageMode;
        const QStringList four{QStringLiteral("moon"), QStringLiteral("star"), QStringLiteral("comet"), QStringLiteral("sun")};
        // "own" matches none of these branches, so serverTrials stays unset and the engine makes
        // its own trials.
        if (trials == QLatin1String("window"))
            args.serverTrials = amsStars(2500);
        else if (trials == QLatin1String("four"))
            args.serverTrials = amsTrials(game, [four](ArcadeMissionTrial &trial) { trial.sequence = four; });
        else if (trials == QLatin1String("preview"))
            args.serverTrials = amsTrials(game, [four](ArcadeMissionTrial &trial) {
                trial.sequence = four;
                trial.previewMs = 1000;
            });
        MissionScreenHarness harness;
        harness.open(args);
        harness.start();
        QVERIFY(harness.state().started());

        // Checks both sides of the limit: one millisecond before the end the preview still shows,
        // and on the last millisecond it is gone.
        if (previewEnds >= 0) {
            QVERIFY(harness.state().previewing());
            harness.advance(previewEnds - 1);
            QVERIFY(harness.state().previewing());
            harness.advance(1);
            QVERIFY(!harness.state().previewing());
        } else {
            QVERIFY(!harness.state().previewing());
        }
        QCOMPARE(harness.screen()->choiceLine()->isVisible(), !line.isEmpty());
        if (!line.isEmpty())
            QCOMPARE(harness.screen()->choiceLine()->text(), line);
        if (windowEnds >= 0) {
            // The same edge for the window. With 2020, nothing is recorded after 2019 ms, and one
            // more millisecond records the miss.
            harness.advance(windowEnds - 1);
            QCOMPARE(amsAnswers(harness), 0);
            harness.advance(1);
            QCOMPARE(amsAnswers(harness), 1);
        } else {
            // Two minutes without an answer could still hide a very long limit, so the clock must
            // also have no timer waiting.
            harness.advance(120000);
            QCOMPARE(amsAnswers(harness), 0);
            QCOMPARE(harness.clock().pendingTimers(), 0);
        }
    }

    void pauseIsLeftOutOfTheWindowAndTheAnswerTime()
    {
        ArcadeMissionScreenArguments args = MissionScreenHarness::arguments(QStringLiteral("space_radar"), 1);
        // Without a window of their own these trials use the 2020 ms of level 1, on which the sums
        // below rest.
        args.serverTrials = amsStars();
        MissionScreenHarness harness;
        harness.open(args);
        harness.start();

        harness.advance(1500);
        QTest::mouseClick(harness.screen()->pauseButton(), Qt::LeftButton);
        harness.settle();
        QVERIFY(harness.state().paused());
        QVERIFY(harness.find<QWidget>(QStringLiteral("missionPanelResume")));
        // These 10 seconds fall in a pause and must not count. Before it 1500 ms were used, so 519
        // more make 2019 and the trial is still open; the next millisecond closes it at 2020.
        harness.advance(10000);
        QTest::mouseClick(harness.screen()->pauseButton(), Qt::LeftButton);
        harness.settle();
        harness.advance(519);
        QCOMPARE(amsAnswers(harness), 0);
        harness.advance(1);
        QCOMPARE(amsAnswers(harness), 1);
        QVERIFY(harness.state().engine().responses().first().omission);
        // A missed star waits for Next.
        harness.advance(5000);
        QVERIFY(harness.state().feedback());
        amsKey(harness, Qt::Key_Return);
        QVERIFY(!harness.state().feedback());

        // The second pause uses Escape instead of the button. The answer comes after 1500 + 300 ms
        // of play, so the reaction time is 1800 ms, without the 10 seconds between.
        harness.advance(1500);
        amsKey(harness, Qt::Key_Escape);
        QVERIFY(harness.state().paused());
        harness.advance(10000);
        amsKey(harness, Qt::Key_Escape);
        QVERIFY(!harness.state().paused());
        harness.advance(300);
        amsKey(harness, Qt::Key_Space);
        QCOMPARE(amsAnswers(harness), 2);
        QCOMPARE(harness.state().engine().responses().at(1).reactionMs, std::optional<qint64>(1800));
        // Active play counts the wait on the feedback too, never the pauses.
        QCOMPARE(harness.state().activePlayMs(), 2020 + 5000 + 1800);
    }

    void feedbackHold_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<int>("hold");
        QTest::newRow("animations on") << false << 650;
        QTest::newRow("reduced motion") << true << 120;
    }
    void feedbackHold()
    {
        QFETCH(bool, reduced);
        QFETCH(int, hold);
        // Set before the screen opens, so the whole mission runs under the chosen motion setting.
        ReducedMotion::setForTesting(reduced);
        ArcadeMissionScreenArguments args = MissionScreenHarness::arguments(QStringLiteral("word_rocket"));
        args.serverTrials = amsTrials(QStringLiteral("word_rocket"));
        MissionScreenHarness harness;
        harness.open(args);
        harness.start();

        // Clicks the real option button instead of calling the state. The board is looked up on
        // each tap because it does not outlive the answer, and the button's index is the option's
        // index in the current trial.
        auto tap = [&harness](bool right) {
            auto *board = harness.screen()->findChild<ZoraluneMissionBoard *>();
            QVERIFY(board);
            const int index = int(harness.state().engine().current().options.indexOf(harness.option(right)));
            QTest::mouseClick(board->optionButtons().at(index), Qt::LeftButton);
            harness.settle();
        };
        tap(true);
        QVERIFY(harness.state().feedback() && harness.state().feedback()->correct);
        // A correct answer moves on by itself after the hold: 650 ms with animations, 120 ms with
        // reduced motion.
        harness.advance(hold - 1);
        QVERIFY(harness.state().feedback());
        harness.advance(1);
        QVERIFY(!harness.state().feedback());
        QCOMPARE(amsAnswers(harness), 1);

        tap(false);
        QVERIFY(harness.state().feedback() && !harness.state().feedback()->correct);
        // The tapped option went with its board: the keys are the screen's again.
        QCOMPARE(QApplication::focusWidget(), harness.screen());
        QCOMPARE(harness.find<QLabel>(QStringLiteral("missionFeedbackAnswer"))->text(), QStringLiteral("Answer: star"));
        // A wrong answer has no such hold. Even 10 seconds change nothing; the Next button ends
        // the feedback.
        harness.advance(10000);
        QVERIFY(harness.state().feedback());
        QTest::mouseClick(harness.find<QWidget>(QStringLiteral("missionNext")), Qt::LeftButton);
        harness.settle();
        QVERIFY(!harness.state().feedback());
        QCOMPARE(amsAnswers(harness), 2);
    }

    void failedJournalWriteKeepsTheAnswer()
    {
        MissionRewardWorld world(m_fake);
        ArcadeMissionScreenArguments args = MissionScreenHarness::arguments(QStringLiteral("word_rocket"), 2);
        args.rewardService = world.service();
        MissionScreenHarness harness;
        harness.open(args);
        harness.start();
        QVERIFY(harness.state().issued());
        QCOMPARE(harness.state().engine().trials()->size(), 8);

        const QString first = harness.option(false);
        // Armed right before the answer, so the one failing write is the answer's own journal
        // entry and not something written during the start.
        SqliteWorker::failWriteForTesting(1);
        harness.state().answer(first);
        QTRY_VERIFY(!harness.state().recording());
        harness.settle();
        // The engine does not count an answer until the journal has it. Until then the choice is
        // kept as pending, so the engine and the journal cannot disagree.
        QVERIFY(harness.state().answerPending());
        QCOMPARE(amsAnswers(harness), 0);
        QCOMPARE(harness.screen()->messageLine()->text(),
                 QStringLiteral("Your answer is waiting to be saved. Retry the same answer to continue."));
        auto *board = harness.screen()->findChild<ZoraluneMissionBoard *>();
        QVERIFY(board && board->retryButton());
        for (SpaceButton *button : board->optionButtons())
            QVERIFY(!button->isEnabled());
        // A different choice during the wait is ignored. Taking it would let the player swap an
        // answer that was already given.
        harness.state().answer(harness.option(true));
        QCOMPARE(harness.state().pendingChoice(), std::optional<QString>(first));
        // No timer runs during the wait, so the trial cannot time out over a failed write.
        QCOMPARE(harness.clock().pendingTimers(), 0);

        // Return does two jobs here: first it retries the pending answer, and after the wrong
        // answer's feedback appears, the next Return moves on.
        amsKey(harness, Qt::Key_Return);
        QTRY_VERIFY(harness.state().feedback());
        QVERIFY(!harness.state().feedback()->correct);
        QVERIFY(!harness.state().answerPending());
        amsKey(harness, Qt::Key_Return);
        harness.play(true);
        harness.play(false);

        // Reads the journal back through the reward service. The failed write must leave neither a
        // gap nor a duplicate, so three answers give three entries in trial order.
        const QVariantList journalled = awaitTask(args.rewardService->restore());
        QCOMPARE(journalled.size(), 3);
        // The third answer is just some wrong option whose text is not known here, so its entry is
        // blank and the loop compares the choice for the first two only.
        const QStringList choices{first, QStringLiteral("star"), QString()};
        for (int i = 0; i < 3; ++i) {
            const QVariantMap response = journalled.at(i).toMap();
            QCOMPARE(response.value(QStringLiteral("trialId")).toString(), QStringLiteral("trial_%1").arg(i));
            if (i < 2)
                QCOMPARE(response.value(QStringLiteral("choice")).toString(), choices.at(i));
            QCOMPARE(harness.state().engine().responses().at(i).correct, i == 1);
        }
    }

    void backgroundPausesAndStays()
    {
        ArcadeMissionScreenArguments args = MissionScreenHarness::arguments(QStringLiteral("word_rocket"));
        args.serverTrials = amsTrials(QStringLiteral("word_rocket"));
        MissionScreenHarness harness;
        harness.open(args);
        harness.start();
        harness.advance(700);

        // The test emits the application's own signal, which lets it play a change to the
        // background without a real window system event.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
        harness.settle();
        QVERIFY(harness.state().paused());
        // In the background the pause cannot be lifted by the buttons or by Escape, so play time
        // cannot run unseen.
        QVERIFY(!harness.screen()->pauseButton()->isEnabled());
        QVERIFY(!harness.find<QWidget>(QStringLiteral("missionPanelResume"))->isEnabled());
        amsKey(harness, Qt::Key_Escape);
        QVERIFY(harness.state().paused());
        // Coming back to the foreground only makes the buttons usable again. The mission stays
        // paused until the player resumes it.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        harness.settle();
        QVERIFY(harness.state().paused());
        QVERIFY(harness.screen()->pauseButton()->isEnabled());
        harness.advance(3000);
        // Still the 700 ms played before the background; the 3000 ms just advanced fell in the
        // pause.
        QCOMPARE(harness.state().activePlayMs(), 700);
        QTest::mouseClick(harness.find<QWidget>(QStringLiteral("missionPanelResume")), Qt::LeftButton);
        harness.settle();
        QVERIFY(!harness.state().paused());
    }

    void startInTheBackgroundBeginsPaused()
    {
        MissionScreenHarness harness;
        harness.open(MissionScreenHarness::arguments(QStringLiteral("colour_clash")));
        // Sent between open and start, so the mission has to begin paused instead of being paused
        // later. Neither the play time, the trial time nor a timer may move until it is resumed.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        harness.start();
        QVERIFY(harness.state().started());
        QVERIFY(harness.state().paused());
        harness.advance(5000);
        QCOMPARE(harness.state().activePlayMs(), 0);
        QCOMPARE(harness.state().trialElapsedMs(), 0);
        QCOMPARE(harness.clock().pendingTimers(), 0);
        // Reports the foreground again before the harness goes, so listeners on the application
        // are not left with the background state.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        harness.settle();
    }

    void keysThatDoNothing()
    {
        ArcadeMissionScreenArguments args = MissionScreenHarness::arguments(QStringLiteral("word_rocket"));
        args.serverTrials = amsTrials(QStringLiteral("word_rocket"));
        MissionScreenHarness harness;
        harness.open(args);
        // On the briefing, Return starts the mission just as the start button does.
        amsKey(harness, Qt::Key_Return);
        QTRY_VERIFY(harness.state().started());
        harness.settle();

        // In word rocket neither 4 nor Space chooses an option, although Space launches in space
        // radar. The pending check makes sure that no answer is on its way either.
        amsKey(harness, Qt::Key_4);
        amsKey(harness, Qt::Key_Space);
        QCOMPARE(amsAnswers(harness), 0);
        QVERIFY(!harness.state().answerPending());

        // The leave dialog takes every key; "Stay in game" resumes a mission that ran.
        QTest::mouseClick(harness.screen()->backButton(), Qt::LeftButton);
        harness.settle();
        QVERIFY(harness.state().leaveDialogOpen());
        QVERIFY(harness.state().paused());
        QCOMPARE(harness.screen()->findChild<QLabel *>(QStringLiteral("missionLeaveText"))->text(),
                 QStringLiteral("This round is unfinished. Stay to finish it and save your result."));
        // Escape would lift a pause and 2 is a number key, so both show that keys do not reach the
        // mission behind the dialog.
        amsKey(harness, Qt::Key_Escape);
        amsKey(harness, Qt::Key_2);
        QVERIFY(harness.state().paused());
        QCOMPARE(amsAnswers(harness), 0);
        QTest::mouseClick(harness.screen()->findChild<QWidget *>(QStringLiteral("missionStay")), Qt::LeftButton);
        harness.settle();
        QVERIFY(!harness.state().leaveDialogOpen());
        QVERIFY(!harness.state().paused());

        // A mission paused before the dialog stays paused.
        amsKey(harness, Qt::Key_Escape);
        QTest::mouseClick(harness.screen()->backButton(), Qt::LeftButton);
        harness.settle();
        QTest::mouseClick(harness.screen()->findChild<QWidget *>(QStringLiteral("missionStay")), Qt::LeftButton);
        harness.settle();
        QVERIFY(harness.state().paused());

        // "Leave game" closes with nothing.
        QTest::mouseClick(harness.screen()->backButton(), Qt::LeftButton);
        harness.settle();
        QTest::mouseClick(harness.screen()->findChild<QWidget *>(QStringLiteral("missionLeave")), Qt::LeftButton);
        QTRY_VERIFY(harness.closed());
        // The screen has closed with an invalid value, so the opener gets no record of the
        // unfinished round.
        QVERIFY(!harness.closed()->isValid());
    }

    void sameSessionGivesTheSameCognitiveTrials()
    {
        // Each character multiplies the seed by 31 and adds its code: "ab" gives 97 * 31 + 98 =
        // 3105.
        QCOMPARE(ArcadeMissionScreenState::seedOf(QStringLiteral("ab")), 97 * 31 + 98);
        const QString id = QStringLiteral("0f8e2c4a-1b7d-4c3e-9a55-7d2e61f0b9c3");
        // The same sum done independently, cut to 32 bits at each step. Before the cut the value
        // stays under 2^37, so quint64 cannot overflow.
        quint64 expected = 0;
        for (const QChar unit : id)
            expected = (expected * 31 + unit.unicode()) % (quint64(1) << 32);
        QCOMPARE(ArcadeMissionScreenState::seedOf(id), qint64(expected));

        ArcadeMissionScreenArguments args = MissionScreenHarness::arguments(QStringLiteral("space_scan"), 3);
        args.stageMode = true;
        args.cognitiveStep = 8;
        args.stage = 2;
        MissionScreenHarness harness;
        harness.open(args);
        const ArcadeMissionScreenState &state = harness.state();
        // Generates the trials again from the same stage 2, step 8 and session seed. Equal prompts
        // show that the session id decides the trials, so a session can be rebuilt from it. They
        // are already in place after open(), before any start.
        const QList<ArcadeMissionTrial> made =
            CognitiveChallenge::generate(QStringLiteral("space_scan"), QStringLiteral("en"), 2, ArcadeMissionScreenState::seedOf(state.sessionId()), 8);
        QVERIFY(state.engine().trials());
        QCOMPARE(state.engine().trials()->size(), 8);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(state.engine().trials()->at(i).prompt, made.at(i).prompt);
        // QUuid::Random is version 4, so the id must be a random UUID.
        QVERIFY(QUuid::fromString(state.sessionId()).version() == QUuid::Random);
    }

    void refusedStartKeepsTheBriefing()
    {
        MissionRewardWorld world(m_fake);
        // Makes only the start route answer with a server error, so the screen opens normally and
        // fails at the button.
        m_fake.failRoute(QStringLiteral("/rewards/missions/start"),
                         FakeReply::raw("{\"error\":\"Refused.\"}", "application/json", 500));
        ArcadeMissionScreenArguments args = MissionScreenHarness::arguments(QStringLiteral("word_rocket"), 2);
        // The message is compared with the constant itself although the mission runs in Afrikaans,
        // so this text must come out the same in that language.
        args.language = QStringLiteral("af");
        args.rewardService = world.service();
        MissionScreenHarness harness;
        harness.open(args);
        QTest::mouseClick(harness.find<QWidget>(QStringLiteral("missionStart")), Qt::LeftButton);
        QTRY_VERIFY(!harness.state().starting());
        harness.settle();
        QVERIFY(!harness.state().started());
        QCOMPARE(harness.screen()->messageLine()->text(), ArcadeMissionScreenState::kStartFailed);
        // A refused start must leave both ways open: trying again and going back. The second click
        // below uses the very same button once the service answers.
        QVERIFY(harness.find<QWidget>(QStringLiteral("missionStart"))->isEnabled());
        QVERIFY(harness.screen()->backButton()->isEnabled());

        m_fake.clearFailures();
        QTest::mouseClick(harness.find<QWidget>(QStringLiteral("missionStart")), Qt::LeftButton);
        QTRY_VERIFY(harness.state().started());
        QVERIFY(harness.state().issued());
    }

    // Each row opens at level 9 but expects "Difficulty 5" and "Challenge 5", so the level is
    // capped at 5. "af-ZA" shows that a language tag with a region still selects the Afrikaans
    // wording.
    void checkModuleBoard_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("promptSize");
        QTest::addColumn<QString>("briefing");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("option");
        QTest::newRow("radar") << "space_radar" << "en" << 100 << "8 rounds · Difficulty 5" << "Challenge 5" << "Option 1";
        QTest::newRow("colour clash in Afrikaans") << "colour_clash" << "af-ZA" << 46 << "8 rondtes · Moeilikheid 5"
                                                   << "Uitdaging 5" << "Keuse 1";
        QTest::newRow("word rocket") << "word_rocket" << "en" << 27 << "8 rounds · Difficulty 5" << "Challenge 5" << "Option 1";
    }
    void checkModuleBoard()
    {
        QFETCH(QString, game);
        QFETCH(QString, language);
        QFETCH(int, promptSize);
        QFETCH(QString, briefing);
        QFETCH(QString, header);
        QFETCH(QString, option);
        ArcadeMissionScreenArguments args = MissionScreenHarness::arguments(game, 9);
        args.language = language;
        args.checkModule = true;
        MissionScreenHarness harness;
        harness.open(args);
        // The check module has no sound effects button, so effectsButton() is null here.
        QVERIFY(!harness.screen()->effectsButton());
        QVERIFY(harness.find<QWidget>(QStringLiteral("missionAstronaut")));
        // The briefing and header lines are found by their text among the panel's labels. On a
        // failure the joined list shows what was there instead.
        QStringList shown;
        for (QLabel *label : harness.screen()->mainPanel()->findChildren<QLabel *>())
            shown.append(label->text());
        QVERIFY2(shown.contains(briefing), qPrintable(shown.join(QLatin1Char('|'))));

        harness.start();
        auto *prompt = harness.find<QLabel>(QStringLiteral("missionPrompt"));
        QVERIFY(prompt);
        // Trial text is shown as it stands, never as markup, in the trial's ink.
        const ArcadeMissionTrial &trial = harness.state().engine().current();
        QCOMPARE(prompt->textFormat(), Qt::PlainText);
        QCOMPARE(prompt->text(), trial.prompt);
        QCOMPARE(prompt->font().pixelSize(), promptSize);
        // The optional ink is a number holding alpha, red, green and blue; it is narrowed to 32
        // bits for QRgb. A trial without ink is drawn in white.
        QCOMPARE(prompt->palette().color(QPalette::WindowText),
                 trial.ink ? QColor::fromRgba(QRgb(quint32(*trial.ink))) : QColor(Qt::white));
        shown.clear();
        for (QLabel *label : harness.screen()->mainPanel()->findChildren<QLabel *>())
            shown.append(label->text());
        QVERIFY(shown.contains(header));
        QVERIFY(shown.contains(language == QLatin1String("en") ? QStringLiteral("Round 1 / 8") : QStringLiteral("Rondte 1 / 8")));
        QCOMPARE(harness.find<QWidget>(QStringLiteral("missionOption1"))->accessibleName(), option);
        QTest::mouseClick(harness.find<QWidget>(QStringLiteral("missionOption1")), Qt::LeftButton);
        harness.settle();
        QCOMPARE(amsAnswers(harness), 1);
        QVERIFY(harness.state().cues().size() >= 2);
    }

    // The frame's worded buttons (the way back, pause) draw their ink on a fill it reads on.
    void theFramesButtonsRead()
    {
        MissionScreenHarness harness;
        harness.open(MissionScreenHarness::arguments(QStringLiteral("word_rocket")));
        harness.settle();
        // Counts the buttons really measured, so the test cannot pass on an empty list when
        // nothing visible is found.
        int measured = 0;
        for (SpaceButton *button : harness.screen()->findChildren<SpaceButton *>()) {
            if (!button->isVisible() || !button->isEnabled() || button->text().isEmpty())
                continue;
            ++measured;
            const double ratio = contrastRatio(button->textColor(), button->fillColor());
            // 4.5 : 1 is the common accessibility minimum for normal text. The failure text names
            // the button and its ratio.
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 (%2): %3 : 1").arg(button->text(), button->objectName()).arg(ratio, 0, 'f', 2)));
        }
        QVERIFY(measured >= 1);
    }

    // Inside the family look (the kid hub holds the arcade), whose rule colours every label near
    // white: an option's words keep the buttons' dark ink on their light fill.
    void optionsReadInsideTheFamilyLook()
    {
        MissionScreenHarness harness;
        // Applied to the navigator before the screen opens inside it, so the screen's labels come
        // under the family style from the start.
        ZoriLook::applyTo(&harness.navigator());
        harness.open(MissionScreenHarness::arguments(QStringLiteral("word_rocket")));
        harness.start();
        harness.settle();
        int measured = 0;
        for (SpaceButton *button : harness.screen()->findChildren<SpaceButton *>()) {
            // Only option buttons hold a child label of this name, so the others are passed over.
            // The label draws the words itself, so its own palette is measured against the
            // button's fill.
            auto *words = button->findChild<QLabel *>(QStringLiteral("option-text"));
            if (!words || !button->isVisible())
                continue;
            ++measured;
            // What the label draws in, as the style sheet resolves it.
            const QColor drawn = words->palette().color(QPalette::WindowText);
            const double ratio = contrastRatio(drawn, button->fillColor());
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("\"%1\" in %2 on %3: %4 : 1").arg(words->text(), drawn.name(), button->fillColor().name()).arg(ratio, 0, 'f', 2)));
        }
        QVERIFY(measured >= 2);
    }

    void soundSwitchesFollowTheLoadedPreferences()
    {
        MissionScreenHarness harness;
        harness.open(MissionScreenHarness::arguments(QStringLiteral("word_rocket")));
        // The preferences load asynchronously, and the switches are checked only after that. Music
        // is off to begin with, so the two clicks turn it on and then off again, leaving the
        // setting as it was found.
        QTRY_VERIFY(harness.state().audio()->isLoaded());
        harness.settle();
        QVERIFY(harness.screen()->effectsButton()->isEnabled());
        QVERIFY(harness.screen()->musicButton()->isEnabled());
        QVERIFY(!harness.state().audio()->musicEnabled());
        QTest::mouseClick(harness.screen()->musicButton(), Qt::LeftButton);
        QTRY_VERIFY(harness.state().audio()->musicEnabled());
        QTest::mouseClick(harness.screen()->musicButton(), Qt::LeftButton);
        QTRY_VERIFY(!harness.state().audio()->musicEnabled());
    }

    void sevenServerTrialsFallBackToTheEnginesOwn()
    {
        // Must exist before the screen opens, because the trials are dropped, and the drop is
        // logged, during open().
        LogCapture log;
        ArcadeMissionScreenArguments args = MissionScreenHarness::arguments(QStringLiteral("word_rocket"));
        QList<ArcadeMissionTrial> seven = amsTrials(QStringLiteral("word_rocket"));
        // One trial short of the required eight. The whole list is rejected instead of being
        // filled up, and the mission stays playable on the engine's own trials.
        seven.removeLast();
        args.serverTrials = seven;
        MissionScreenHarness harness;
        harness.open(args);
        QVERIFY(!harness.state().engine().trials());
        QVERIFY(log.contains(QStringLiteral("[arcade] server trials dropped: 7 given")));
        harness.start();
        harness.play(true);
        QCOMPARE(amsAnswers(harness), 1);
    }
};

// The test class lives in this .cpp, so the moc include has to follow its declaration.
KESTROVA_WIDGET_TEST_MAIN(ArcadeMissionScreenTest)
#include "arcade_mission_screen_test.moc"
