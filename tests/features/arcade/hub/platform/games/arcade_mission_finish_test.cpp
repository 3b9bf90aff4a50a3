/*
 * Plays arcade missions to their eighth answer through a screen harness, then checks the saved
 * record, the closing cue, the result panel, the XP or reward shown and the value handed back on
 * closing. Practice rounds get ready-made trials, while rewarded rounds reach a fake rewards
 * service through a world object that can also report the ledger row. The harness keeps the
 * records handed to its save hook and takes the replies from a list, so replies or a gate must be
 * set before the mission finishes. The fake service outlives each test, so a test that changes its
 * mode has to set it back.
 */
#include "app_config_override.h"
#include "local/mission_docs.h"
#include "mission_reward_world.h"
#include "mission_screen_harness.h"

#include "features/arcade/hub/platform/games/arcade_practice_xp_burst.h"
#include "platform/package_info.h"
#include "features/rewards/ledger/rewards/arcade_reward_summary.h"
#include "features/services/game_kit/rules/cognitive_challenge.h"
#include "kit/ui/reduced_motion.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <memory>

// Lets the test table of saveRetries carry this type. The macro specialises a Qt template, so it
// has to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(QList<std::optional<qint64>>)

namespace {

QList<ArcadeMissionTrial> amfTrials(const QString &game)
{
    // One trial per index from 0 up to the engine's total, because the screen drops a server list
    // of the wrong length and falls back to the engine's own trials.
    QList<ArcadeMissionTrial> trials;
    for (int i = 0; i < ArcadeMissionEngine::total; ++i)
        trials.append(ArcadeMissionTrial::fromJson(MissionDocs::trial(i, game)));
    return trials;
}

ArcadeMissionScreenArguments amfPractice(const QString &game = QStringLiteral("word_rocket"))
{
    // Adds trials but no reward service, so tests built on this look for practice XP and not for a
    // confirmed ledger reward.
    ArcadeMissionScreenArguments args = MissionScreenHarness::arguments(game);
    args.serverTrials = amfTrials(game);
    return args;
}

QString amfStatus(MissionScreenHarness &harness)
{
    // The label is dereferenced directly, so call this only while the result panel is showing.
    return harness.find<QLabel>(QStringLiteral("missionResultStatus"))->text();
}

// The current reward scope, or the one a test put in its place.
QCoro::Task<std::optional<QString>> amfScopeOf(std::shared_ptr<std::optional<QString>> replaced)
{
    // The pointer is a by-value parameter, so the coroutine frame holds its own share of the
    // optional. The value is read afresh at each call, which lets a test switch the scope in the
    // middle of a mission.
    if (*replaced)
        co_return *replaced;
    co_return co_await RewardAccountStore::currentScopeKey();
}

} // namespace

class ArcadeMissionFinishTest : public QObject
{
    Q_OBJECT

private:
    FakeRewardsService m_fake;
    // Empty until initTestCase, since the override needs the running fake's origin. It is reset in
    // cleanupTestCase, before m_fake is destroyed.
    std::optional<AppConfigOverride> m_config;

private Q_SLOTS:
    void initTestCase() { m_config.emplace(m_fake.origin()); }
    void cleanupTestCase() { m_config.reset(); }
    void cleanup()
    {
        ReducedMotion::setForTesting(std::nullopt);
        // Waits up to 10 seconds for running background work to reach zero, so a task started by
        // one test or data row does not run on into the next.
        QTRY_COMPARE_WITH_TIMEOUT(ErrorZone::running(), 0, 10000);
    }

    // The rows sit on both sides of the point where the cue changes: 6 of 8 is 75 %, 5 of 8 is
    // 62.5 %.
    void finishingCue_data()
    {
        QTest::addColumn<int>("right");
        QTest::addColumn<QString>("cue");
        QTest::newRow("6 of 8") << 6 << "complete";
        QTest::newRow("5 of 8") << 5 << "error";
    }
    void finishingCue()
    {
        QFETCH(int, right);
        QFETCH(QString, cue);
        MissionScreenHarness harness;
        harness.open(amfPractice());
        harness.start();
        harness.playMission(right);
        QVERIFY(harness.state().saved());
        QCOMPARE(harness.state().cues().last(), cue);
        QCOMPARE(harness.find<QLabel>(QStringLiteral("missionScore"))->text(), QStringLiteral("%1/8").arg(right));
        // qRound takes a half away from zero, so 5 of 8 (62.5) must read "63%" and 6 of 8 must
        // read "75%".
        QCOMPARE(harness.find<QLabel>(QStringLiteral("missionAccuracyValue"))->text(),
                 QStringLiteral("%1%").arg(qRound(right * 100.0 / 8)));
        QCOMPARE(amfStatus(harness), QStringLiteral("Result saved. Keep exploring at your own pace."));
        // The result takes no mission keys and refuses to pause.
        harness.state().pause();
        QVERIFY(!harness.state().paused());
        QVERIFY(!harness.screen()->pauseButton()->isVisible());
        // The back move hands the saved round to the opener too.
        QVERIFY(harness.navigator().maybePop());
        QTRY_VERIFY(harness.closed());
        QCOMPARE(ArcadeMissionScreen::recordOf(*harness.closed())->correct(), right);
    }

    void practiceXpBurstPlaysOncePerMission()
    {
        MissionScreenHarness harness;
        // The save hook's reply is the XP granted for practice. This 12 is what the burst counts
        // up to and what the result reports as practiceXp.
        harness.saves().answers = {12};
        harness.open(amfPractice());
        harness.start();
        harness.playMission(8);
        QVERIFY(!harness.screen()->findChild<ArcadeRewardSummary *>());
        ArcadePracticeXpBurst *burst = harness.screen()->findChild<ArcadePracticeXpBurst *>();
        QVERIFY(burst);
        QCOMPARE(burst->xp(), 12);
        QVERIFY(burst->flight());
        QTRY_COMPARE(burst->progress(), 1.0);
        QCOMPARE(burst->shownNumber(), 12);
        QCOMPARE(harness.state().result()->practiceXp(), 12);

        // Keeps the animation's address to compare after a rebuild. The rebuilt result must hold
        // the same burst and the same finished flight; a new one would play the XP a second time
        // for one mission.
        QVariantAnimation *flight = burst->flight();
        harness.screen()->rebuildNow();
        harness.settle();
        QCOMPARE(harness.screen()->findChild<ArcadePracticeXpBurst *>(), burst);
        QCOMPARE(burst->flight(), flight);
        QCOMPARE(burst->progress(), 1.0);

        // Playing again must lead to a briefing with a new session id, not straight into a running
        // mission, so started() is still false until harness.start().
        const QString first = harness.state().sessionId();
        QTest::mouseClick(harness.find<QWidget>(QStringLiteral("missionPlayAgain")), Qt::LeftButton);
        harness.settle();
        QVERIFY(!harness.state().started());
        QVERIFY(harness.state().sessionId() != first);
        harness.start();
        harness.playMission(8);
        // The first burst may still be among the screen's children, so the search passes over it
        // and over hidden ones. What remains belongs to the second mission.
        ArcadePracticeXpBurst *second = nullptr;
        for (ArcadePracticeXpBurst *shown : harness.screen()->findChildren<ArcadePracticeXpBurst *>()) {
            if (shown != burst && shown->isVisible())
                second = shown;
        }
        QVERIFY(second);
        QVERIFY(second->launched());
    }

    // The rows take different branches when the arguments are built, and the saved record must
    // carry a different content version for each.
    void confirmedRewardIsWrittenIntoTheRecord_data()
    {
        QTest::addColumn<bool>("cognitive");
        QTest::addColumn<QString>("version");
        QTest::newRow("mission") << false << "arcade-missions-v1";
        QTest::newRow("cognitive step") << true << "arcade-cognitive-v2";
    }
    void confirmedRewardIsWrittenIntoTheRecord()
    {
        QFETCH(bool, cognitive);
        QFETCH(QString, version);
        MissionRewardWorld world(m_fake);
        // A mission receipt above 4 XP fails the ledger's verification.
        m_fake.setAward(QStringLiteral("mission"), 4, 500);
        ArcadeMissionScreenArguments args;
        if (cognitive) {
            args = MissionScreenHarness::arguments(QStringLiteral("space_scan"), 5);
            args.stageMode = true;
            // The pair 2 and 5 goes into both the step and the stage document, and 5 is also the
            // level in the arguments above. Change them together, or the screen and the reward
            // service describe different stages.
            args.cognitiveStep = CognitiveChallenge::stepFor(2, 5);
            args.rewardService = world.service(MissionDocs::arcadeStage(QStringLiteral("space_scan"), 2, 5));
        } else {
            args = MissionScreenHarness::arguments(QStringLiteral("word_rocket"), 2);
            args.rewardService = world.service();
        }
        MissionScreenHarness harness;
        harness.saves().answers = {12};
        harness.open(args);
        harness.start();
        // Checks the premise first: the checks below on a confirmed reward only mean something if
        // the service issued this mission.
        QVERIFY(harness.state().issued());
        harness.playMission(7);

        QCOMPARE(harness.saves().records.size(), 1);
        // The record handed to the save hook already holds the award, so confirmation came before
        // saving. The hook's reply of 12 turns up separately as practiceXp and leaves the 4 XP as
        // it was.
        const ArcadeGameSession saved = harness.saves().records.first();
        QCOMPARE(saved.xpEarned(), 4);
        QCOMPARE(saved.revezEarnedUnits(), 500);
        QVERIFY(saved.extraMetricIs(QStringLiteral("rewardConfirmed"), 1));
        QCOMPARE(saved.contentVersion(), version);
        QCOMPARE(saved.sessionId(), harness.state().sessionId());
        QCOMPARE(saved.deviceType(), PackageInfo::fromBuild().platformName);
        QCOMPARE(saved.correct(), 7);
        QCOMPARE(saved.durationMs(), harness.state().activePlayMs());
        QCOMPARE(harness.state().result()->practiceXp(), 12);
        // The reverse of the practice round: a confirmed reward shows the summary and no burst.
        QVERIFY(!harness.screen()->findChild<ArcadePracticeXpBurst *>());
        auto *summary = harness.screen()->findChild<ArcadeRewardSummary *>();
        QVERIFY(summary);
        QCOMPARE(summary->controller()->arguments().roundKey, QStringLiteral("amy:") + saved.sessionId());
        QCOMPARE(summary->controller()->arguments().xpAwarded, std::optional<qint64>(4));
        QVERIFY(!summary->controller()->arguments().pending);
        // The second figure is 1 once the reward is confirmed. The next test sees "1/0" for the
        // same row while the confirmation is outstanding.
        QCOMPARE(world.rowState(saved.sessionId()), QStringLiteral("1/1"));
    }

    void lostConfirmationIsSettledOnceByTheNextMission()
    {
        MissionRewardWorld world(m_fake);
        QString first;
        {
            // The inner scope destroys the first screen before the next mission opens, so the row
            // cannot be settled later by the first screen itself.
            ArcadeMissionScreenArguments args = MissionScreenHarness::arguments(QStringLiteral("word_rocket"), 2);
            args.rewardService = world.service();
            MissionScreenHarness harness;
            harness.open(args);
            harness.start();
            first = harness.state().sessionId();
            for (int i = 0; i < 7; ++i)
                harness.play(true);
            // Switched only for the last answer, so the earlier ones run normally. The service
            // applies the award but its reply does not arrive, which is why one award is counted
            // below while the row still reads "1/0".
            m_fake.setMode(FakeRewardsService::Mode::applyThenHang);
            harness.play(false);
            QTRY_VERIFY(harness.state().saved());
            harness.settle();
            // Back to normal before the next mission, which needs answers from the service;
            // cleanup() does not restore the mode.
            m_fake.setMode(FakeRewardsService::Mode::normal);
            QVERIFY(harness.state().saved());
            const ArcadeGameSession saved = harness.saves().records.first();
            // With no confirmation the record claims nothing: zero XP, zero units and no
            // rewardConfirmed metric at all. The summary shows the reward as pending instead.
            QCOMPARE(saved.xpEarned(), 0);
            QCOMPARE(saved.revezEarnedUnits(), 0);
            QVERIFY(!saved.extraMetric(QStringLiteral("rewardConfirmed")).isValid());
            QCOMPARE(saved.contentVersion(), QStringLiteral("arcade-missions-v1"));
            auto *summary = harness.screen()->findChild<ArcadeRewardSummary *>();
            QVERIFY(summary && summary->controller()->arguments().pending);
            QCOMPARE(world.rowState(first), QStringLiteral("1/0"));
            QCOMPARE(m_fake.awardCount(QStringLiteral("mission_") + first), 1);
        }

        ArcadeMissionScreenArguments args = MissionScreenHarness::arguments(QStringLiteral("word_rocket"), 2);
        args.rewardService = world.service();
        MissionScreenHarness next;
        next.open(args);
        next.start();
        // Starting another mission is enough to settle the old row; no answer is played. The award
        // count stays at 1, so settling does not grant the reward again.
        QTRY_COMPARE(world.rowState(first), QStringLiteral("1/1"));
        QCOMPARE(m_fake.awardCount(QStringLiteral("mission_") + first), 1);
    }

    void saveRetries_data()
    {
        QTest::addColumn<QList<std::optional<qint64>>>("answers");
        QTest::addColumn<qint64>("practiceXp");
        // An empty optional stands for a failed save, as the "fails twice" row shows.
        const std::optional<qint64> fails;
        QTest::newRow("fails twice, then 30") << QList<std::optional<qint64>>{fails, fails, 30} << qint64(30);
        QTest::newRow("a negative grant") << QList<std::optional<qint64>>{-5} << qint64(0);
        // The accepted grant is held between 0 and 2^30: -5 becomes 0, and 2^40 becomes
        // 1073741824.
        QTest::newRow("past 2^30") << QList<std::optional<qint64>>{qint64(1) << 40} << (qint64(1) << 30);
    }
    void saveRetries()
    {
        QFETCH(QList<std::optional<qint64>>, answers);
        QFETCH(qint64, practiceXp);
        MissionScreenHarness harness;
        harness.saves().answers = answers;
        harness.open(amfPractice());
        harness.start();
        harness.playMission(4);
        const ArcadeGameSession unsaved = harness.saves().records.first();
        // Runs once per failed reply: twice for the first row and not at all for the others, whose
        // first save succeeds.
        while (!harness.state().saved()) {
            QCOMPARE(amfStatus(harness), QStringLiteral("Could not save your result. Try again."));
            QCOMPARE(*harness.state().result(), unsaved);
            // The way back stays shut while the result is unsaved, so retrying is the way on from
            // this panel.
            QVERIFY(!harness.find<QWidget>(QStringLiteral("missionResultBack"))->isEnabled());
            QTest::mouseClick(harness.find<QWidget>(QStringLiteral("missionRetrySave")), Qt::LeftButton);
            QTRY_VERIFY(!harness.state().saving());
            harness.settle();
        }
        // One save per reply and no more, each handing over an equal record. The practice XP is
        // added only after a save succeeds, so it must not appear in these records.
        QCOMPARE(harness.saves().records.size(), answers.size());
        for (const ArcadeGameSession &handed : harness.saves().records)
            QCOMPARE(handed, unsaved);
        QCOMPARE(harness.state().result()->practiceXp(), practiceXp);

        QTest::mouseClick(harness.find<QWidget>(QStringLiteral("missionResultBack")), Qt::LeftButton);
        QTRY_VERIFY(harness.closed());
        const std::optional<ArcadeGameSession> returned = ArcadeMissionScreen::recordOf(*harness.closed());
        QVERIFY(returned);
        QCOMPARE(*returned, unsaved.withPracticeXp(practiceXp));
    }

    void leavingAfterAFailedSaveReturnsNothing()
    {
        MissionScreenHarness harness;
        harness.saves().answers = {std::nullopt};
        harness.open(amfPractice());
        harness.start();
        harness.playMission(8);
        QVERIFY(!harness.state().saved());
        QTest::mouseClick(harness.screen()->backButton(), Qt::LeftButton);
        harness.settle();
        QCOMPARE(harness.screen()->findChild<QLabel *>(QStringLiteral("missionLeaveText"))->text(),
                 QStringLiteral("Your result has not been saved. Stay to retry saving it."));
        QTest::mouseClick(harness.screen()->findChild<QWidget *>(QStringLiteral("missionLeave")), Qt::LeftButton);
        QTRY_VERIFY(harness.closed());
        // closed() is set once the screen has gone, but the value inside is invalid. That is how
        // the opener learns that no record came back.
        QVERIFY(!harness.closed()->isValid());
    }

    void checkModuleSpeaksOfTheCheck()
    {
        ArcadeMissionScreenArguments args = amfPractice(QStringLiteral("cargo_recall"));
        args.checkModule = true;
        MissionScreenHarness harness;
        // Holds the save open until complete() is called below, which gives the test time to look
        // at the screen while saving. Back must be disabled during that time.
        harness.saves().gate = SharedResult<>();
        harness.open(args);
        harness.start();
        for (int i = 0; i < ArcadeMissionEngine::total; ++i)
            harness.play(true);
        QTRY_VERIFY(harness.state().saving());
        harness.settle();
        QCOMPARE(amfStatus(harness), QStringLiteral("Recording your activity…"));
        QVERIFY(!harness.screen()->backButton()->isEnabled());
        harness.saves().gate->complete();
        QTRY_VERIFY(harness.state().saved());
        harness.settle();
        QCOMPARE(amfStatus(harness), QStringLiteral("Activity completed. Return to your check to continue."));
        // Within a check the round cannot be repeated; the one way on is back to the check, with
        // the record handed over.
        QVERIFY(!harness.find<QWidget>(QStringLiteral("missionPlayAgain")));
        auto *back = harness.find<QWidget>(QStringLiteral("missionResultBack"));
        QCOMPARE(static_cast<QAbstractButton *>(back)->text(), QStringLiteral("Back to check"));
        QTest::mouseClick(back, Qt::LeftButton);
        QTRY_VERIFY(harness.closed());
        QVERIFY(ArcadeMissionScreen::recordOf(*harness.closed()));
    }

    void changedAccountStopsTheFinishUntilAdvancedAgain()
    {
        MissionRewardWorld world(m_fake);
        auto scope = std::make_shared<std::optional<QString>>();
        ArcadeMissionScreenArguments args = MissionScreenHarness::arguments(QStringLiteral("word_rocket"), 2);
        // The lambda copies the shared pointer, so a later write through the test's own copy
        // changes the scope the reward service sees.
        args.rewardService = world.service(std::nullopt, [scope]() { return amfScopeOf(scope); });
        MissionScreenHarness harness;
        harness.open(args);
        harness.start();
        QVERIFY(harness.state().issued());
        for (int i = 0; i < 7; ++i)
            harness.play(true);
        // The last answer is given without the harness's play(), so the mission rests on its
        // feedback. This leaves a gap between the answer and the finish in which the account can
        // change.
        harness.state().answer(harness.option(true));
        QTRY_VERIFY(harness.state().feedback());
        *scope = QStringLiteral("another-account");
        harness.state().advance();
        QTRY_VERIFY(harness.state().message());
        harness.settle();
        QVERIFY(!harness.state().finished());
        QCOMPARE(harness.screen()->messageLine()->text(), QStringLiteral("Your account changed. Reopen the mission to continue."));
        // The feedback is kept when the finish is refused, so the same step can be taken again.
        // Nothing has been saved at this point.
        QVERIFY(harness.state().feedback());
        QVERIFY(harness.saves().records.isEmpty());

        // This empties the optional, not the shared pointer: amfScopeOf then falls back to the
        // real scope key. With the first account back, Return advances from the feedback and the
        // finish goes through with its reward.
        scope->reset();
        harness.screen()->setFocus();
        QTest::keyClick(harness.screen(), Qt::Key_Return);
        QTRY_VERIFY(harness.state().saved());
        QCOMPARE(harness.saves().records.size(), 1);
        QVERIFY(harness.saves().records.first().extraMetricIs(QStringLiteral("rewardConfirmed"), 1));
    }
};

// The class is declared in a .cpp, so its moc output has to be included here, after the
// declaration.
KESTROVA_WIDGET_TEST_MAIN(ArcadeMissionFinishTest)
#include "arcade_mission_finish_test.moc"
