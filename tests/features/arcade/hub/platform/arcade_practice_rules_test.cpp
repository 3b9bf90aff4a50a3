/*
 * Checks the rules for practice XP, levels, arcade days, streaks, the daily challenge and
 * achievements as plain calculations on values in memory. Rounds come from practice_rounds and go
 * to static functions of the progression and challenge services, whose results are compared with
 * table rows or literals. The test class holds no state, so each test stands alone. Times are
 * fixed texts, so results do not depend on the day of the run.
 */
#include "arcade_practice_rounds.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/models/arcade_achievement.h"
#include "features/arcade/hub/platform/services/arcade_challenge_service.h"
#include "features/arcade/hub/platform/services/arcade_progression_service.h"

#include <QTest>

using practice_rounds::moment;
using practice_rounds::Round;

namespace {

// Copies of `base` with ids r0, r1 and so on, completed one minute apart. From the default start,
// 99 rounds end at 09:38, within one arcade day. The id and completion time of `base` are
// replaced.
QList<ArcadeGameSession> repeatedRounds(const Round &base, int count, const char *firstAt = "2024-03-01T08:00:00Z")
{
    QList<ArcadeGameSession> rounds;
    for (int i = 0; i < count; ++i) {
        // A fresh copy for each round, because the setters below change the object in place.
        Round round = base;
        rounds.append(round.id(QStringLiteral("r%1").arg(i)).at(moment(firstAt) + std::chrono::minutes(i)));
    }
    return rounds;
}

} // namespace

class ArcadePracticeRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The XP of qualifying rows fits 8 + 2 × difficulty + 10 × accuracy, rounded down, with
    // difficulty held between 1 and 5. Difficulty 3 at full accuracy gives 8 + 6 + 10 = 24.
    void practiceXp_data()
    {
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<qint64>("correct");
        QTest::addColumn<qint64>("attempts");
        QTest::addColumn<double>("accuracy"); // negative: none recorded
        QTest::addColumn<int>("xp");
        QTest::addColumn<bool>("qualifies");

        // With the next row this fixes the shortest round that counts: 1,000 ms is enough, one
        // millisecond less earns nothing and does not qualify.
        QTest::newRow("999 ms") << qint64(999) << 3 << qint64(8) << qint64(8) << 1.0 << 0 << false;
        QTest::newRow("1,000 ms") << qint64(1000) << 3 << qint64(8) << qint64(8) << 1.0 << 24 << true;
        QTest::newRow("no attempts") << qint64(60000) << 3 << qint64(0) << qint64(0) << -1.0 << 0 << false;
        // Difficulty 13 counts as 5: 8 + 10 + 9.5 = 27.5, rounded down to 27.
        QTest::newRow("difficulty 13 at 0.95") << qint64(60000) << 13 << qint64(19) << qint64(20) << 0.95 << 27 << true;
        // Getting everything wrong still qualifies and earns 10; it is the absence of attempts, in
        // the row above, that earns nothing.
        QTest::newRow("difficulty 1 at 0") << qint64(60000) << 1 << qint64(0) << qint64(8) << 0.0 << 10 << true;
        QTest::newRow("difficulty 5 at 1") << qint64(60000) << 5 << qint64(8) << qint64(8) << 1.0 << 28 << true;
        QTest::newRow("difficulty 0 counts as 1") << qint64(60000) << 0 << qint64(8) << qint64(8) << 1.0 << 20 << true;
        // The accuracy comes from the counts: 7 / 8 = 0.875, so 8 + 4 + 8.75 = 20.75 gives 20.
        QTest::newRow("7 of 8, no recorded accuracy") << qint64(60000) << 2 << qint64(7) << qint64(8) << -1.0 << 20
                                                      << true;
        // The counts alone would say 1.0 and give 22; the recorded 0.5 gives 8 + 4 + 5 = 17.
        QTest::newRow("recorded accuracy wins over counts") << qint64(60000) << 2 << qint64(8) << qint64(8) << 0.5
                                                            << 17 << true;
    }

    void practiceXp()
    {
        QFETCH(qint64, durationMs);
        QFETCH(int, difficulty);
        QFETCH(qint64, correct);
        QFETCH(qint64, attempts);
        QFETCH(double, accuracy);
        QFETCH(int, xp);
        QFETCH(bool, qualifies);
        Round round = Round().lasting(durationMs).level(difficulty).score(correct, attempts);
        // Zero is a real recorded accuracy and must be set; a negative value leaves the field
        // empty, so the service has to use the counts.
        if (accuracy >= 0)
            round.accurate(accuracy);
        QCOMPARE(ArcadeProgressionService::practiceXpFor(round), xp);
        QCOMPARE(ArcadeChallengeService::isQualifyingMission(round), qualifies);
    }

    void qualifyingMissionNeedsACatalogueGameThatIsNoCheck()
    {
        QVERIFY(!ArcadeChallengeService::isQualifyingMission(Round().game(QStringLiteral("pinball"))));
        QVERIFY(!ArcadeChallengeService::isQualifyingMission(Round().game(QStringLiteral("quick_reading_check"))));
        // A check module is recognised by the metric's numeric value: integer 1 and double 1.0
        // both exclude the round, while 0 leaves it an ordinary mission.
        QVERIFY(!ArcadeChallengeService::isQualifyingMission(
            Round().metric(QStringLiteral("assessmentModule"), QVariant(qlonglong(1)))));
        QVERIFY(!ArcadeChallengeService::isQualifyingMission(
            Round().metric(QStringLiteral("assessmentModule"), QVariant(1.0))));
        QVERIFY(ArcadeChallengeService::isQualifyingMission(
            Round().metric(QStringLiteral("assessmentModule"), QVariant(qlonglong(0)))));
        // A planned game is still a catalogue game.
        QVERIFY(ArcadeChallengeService::isQualifyingMission(Round().game(QStringLiteral("echo_mission"))));
    }

    void levels_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("level");
        QTest::addColumn<qint64>("xp");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("next");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("fraction");

        // A negative total is shown as 0 XP at level 1, not as a level below the first.
        QTest::newRow("-5") << qint64(-5) << qint64(1) << qint64(0) << qint64(0) << qint64(500) << "Starter" << 0.0;
        QTest::newRow("0") << qint64(0) << qint64(1) << qint64(0) << qint64(0) << qint64(500) << "Starter" << 0.0;
        // The fraction is measured within the level: (1300 - 1200) / (2000 - 1200) = 0.125.
        QTest::newRow("1,300") << qint64(1300) << qint64(3) << qint64(1300) << qint64(1200) << qint64(2000)
                               << "Achiever" << 0.125;
        // A total equal to a threshold already belongs to the new level, so its fraction starts
        // again at 0.
        QTest::newRow("4,500") << qint64(4500) << qint64(6) << qint64(4500) << qint64(4500) << qint64(6000)
                               << "Legend" << 0.0;
        // Past the first Legend level the levels go on, with a number added to the name; this one
        // is again 1,500 XP wide.
        QTest::newRow("6,000") << qint64(6000) << qint64(7) << qint64(6000) << qint64(6000) << qint64(7500)
                               << "Legend 2" << 0.0;
    }

    void levels()
    {
        QFETCH(qint64, total);
        const ArcadeLevelProgress progress = ArcadeProgressionService::levelForXp(total);
        // QTEST compares with the named column of the current row, so these names must match those
        // added in levels_data().
        QTEST(progress.level, "level");
        QTEST(progress.xp, "xp");
        QTEST(progress.levelStartXp, "start");
        QTEST(progress.nextLevelXp, "next");
        QTEST(progress.name, "name");
        QTEST(progress.fraction(), "fraction");
    }

    void dayKeys_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("day");
        // The arcade day changes at 22:00 UTC. This row is the last millisecond of 1 March and the
        // next one the first moment of 2 March.
        QTest::newRow("21:59 UTC") << "2024-03-01T21:59:59.999Z" << "2024-03-01";
        QTest::newRow("22:00 UTC") << "2024-03-01T22:00:00Z" << "2024-03-02";
        // 17:00 at five hours behind UTC is 22:00 UTC, so the offset must be applied before the
        // day is taken.
        QTest::newRow("another zone, same moment") << "2024-03-01T17:00:00-05:00" << "2024-03-02";
        QTest::newRow("year end") << "2024-12-31T22:00:00Z" << "2025-01-01";
    }

    void dayKeys()
    {
        QFETCH(QString, time);
        QTEST(ArcadeChallengeService::dayKey(*ArcadeTimeText::parse(time)), "day");
    }

    void streaks_data()
    {
        QTest::addColumn<QString>("lastPlayDay"); // "-": none
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<qint64>("shown");
        QTest::newRow("today") << "2024-03-05" << qint64(4) << qint64(4);
        // A streak survives while the last play was yesterday, since today's round may still come.
        // One full day without play, as in the next row, shows 0.
        QTest::newRow("yesterday") << "2024-03-04" << qint64(4) << qint64(4);
        QTest::newRow("two days ago") << "2024-03-03" << qint64(4) << qint64(0);
        // A last day after today does not count as recent, so the stored streak is not shown.
        QTest::newRow("in the future") << "2024-03-06" << qint64(4) << qint64(0);
        // This row and the next have the right shape but name no real day; they must give 0 and
        // not roll over into a neighbouring month.
        QTest::newRow("month 13") << "2024-13-01" << qint64(4) << qint64(0);
        QTest::newRow("30 February") << "2024-02-30" << qint64(4) << qint64(0);
        // Read loosely this would be yesterday and show 4; the day must be written with two-digit
        // month and day.
        QTest::newRow("not a day") << "2024-3-4" << qint64(4) << qint64(0);
        QTest::newRow("no day") << "-" << qint64(4) << qint64(0);
        QTest::newRow("stored 0") << "2024-03-05" << qint64(0) << qint64(0);
        // The day is current here, so the 0 comes from limiting the stored value itself.
        QTest::newRow("stored below 0") << "2024-03-05" << qint64(-2) << qint64(0);
    }

    void streaks()
    {
        QFETCH(QString, lastPlayDay);
        QFETCH(qint64, stored);
        // The text column cannot hold an absent value, so "-" is turned into an empty optional
        // here.
        const std::optional<QString> day = lastPlayDay == QLatin1String("-") ? std::nullopt
                                                                              : std::optional<QString>(lastPlayDay);
        // 23:30 UTC on the 4th is already the 5th.
        QTEST(ArcadeChallengeService::currentStreakFor(day, moment("2024-03-04T23:30:00Z"), stored), "shown");
    }

    void dailyChallengeCountsTodaysMissionsUpToThree()
    {
        const ArcadeTime now = moment("2024-03-01T20:00:00Z");
        // One round more than the target, to show that progress stops at 3 and the fraction at
        // 1.0.
        QList<ArcadeGameSession> rounds = repeatedRounds(Round(), 4);
        ArcadeDailyChallengeState state = ArcadeChallengeService::daily(rounds, now, {});
        QCOMPARE(state.id, QStringLiteral("three_missions:2024-03-01"));
        QCOMPARE(state.day, QStringLiteral("2024-03-01"));
        QCOMPARE(state.title, QStringLiteral("Complete 3 missions"));
        QCOMPARE(state.target, 3);
        QCOMPARE(state.progress, 3);
        QCOMPARE(state.reward, 20);
        QCOMPARE(state.fraction(), 1.0);
        QVERIFY(!state.claimed);

        // A check module, a round of the previous arcade day and a too-short round do not count.
        rounds = {Round().id(QStringLiteral("module")).metric(QStringLiteral("assessmentModule"),
                                                               QVariant(qlonglong(1))),
                  Round().id(QStringLiteral("yesterday")).at("2024-02-29T21:59:00Z"),
                  Round().id(QStringLiteral("short")).lasting(999),
                  Round().id(QStringLiteral("counted")).at("2024-02-29T22:00:00Z")};
        // The claim is matched by an id that contains the day, so a claim made on one day does not
        // mark the next day's challenge.
        state = ArcadeChallengeService::daily(rounds, now, {QStringLiteral("three_missions:2024-03-01")});
        // The arcade day of 1 March starts at 22:00 UTC on 29 February. The round at 21:59 falls
        // before it and the one at 22:00 counts.
        QCOMPARE(state.progress, 1);
        // A third has no exact double, hence the tolerance; 1.0 above can be compared directly.
        QVERIFY(qAbs(state.fraction() - 1.0 / 3.0) < 1e-12);
        QVERIFY(state.claimed);
    }

    void perfectRoundNeedsFiveAttempts()
    {
        // Four out of four is flawless but too short. The second argument is the streak in days,
        // kept at 0 so that it earns nothing.
        QCOMPARE(ArcadeChallengeService::achievements({Round().score(4, 4)}, 0),
                 QStringList{arcade_achievement::firstMission});
        QCOMPARE(ArcadeChallengeService::achievements({Round().score(5, 5)}, 0),
                 (QStringList{arcade_achievement::firstMission, arcade_achievement::perfectRound}));
        // The recorded accuracy decides, not the counts.
        QCOMPARE(ArcadeChallengeService::achievements({Round().score(5, 5).accurate(0.99)}, 0),
                 QStringList{arcade_achievement::firstMission});
    }

    void beatYourBestNeedsAHigherAccuracy()
    {
        using namespace arcade_achievement;
        // The accuracies behind the cases below are 5 / 8 = 0.625 for `first` and 6 / 8 = 0.75 for
        // `better`. Variants are made from copies, as in Round(better), so `better` itself stays
        // at 6 of 8.
        const Round first = Round().id(QStringLiteral("a")).at("2024-03-01T08:00:00Z").score(5, 8);
        const Round better = Round().id(QStringLiteral("b")).at("2024-03-01T09:00:00Z").score(6, 8);
        QCOMPARE(ArcadeChallengeService::achievements({first, better}, 0), (QStringList{firstMission, beatYourBest}));
        // Rounds are walked in completion order, not list order.
        QCOMPARE(ArcadeChallengeService::achievements({Round(better).score(4, 8), first}, 0), QStringList{firstMission});
        // Equalling the best, 0.625 against 0.625, is not beating it.
        QCOMPARE(ArcadeChallengeService::achievements({first, Round(better).score(5, 8)}, 0),
                 QStringList{firstMission});
        // The later round is more accurate, 0.75 against 0.625, but was played on other content,
        // so the two are not compared. The next case shows the same for another difficulty.
        QCOMPARE(ArcadeChallengeService::achievements({first, Round(better).content(QStringLiteral("content-v2"))}, 0),
                 QStringList{firstMission});
        QCOMPARE(ArcadeChallengeService::achievements({first, Round(better).level(3)}, 0), QStringList{firstMission});
        // A better round after a worse one beats the best so far, not the last.
        const Round worse = Round().id(QStringLiteral("w")).at("2024-03-01T08:30:00Z").score(2, 8);
        // In time order the accuracies are 0.625, 0.25 and 0.625. The last improves on the one
        // before it but only equals the best.
        QCOMPARE(ArcadeChallengeService::achievements({first, worse, Round(better).score(5, 8)}, 0),
                 QStringList{firstMission});
    }

    void categoryAchievements_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("earned"); // empty: none beyond the first mission
        // This row and the next fix the threshold: the fifth reading round earns the achievement
        // and four do not.
        QTest::newRow("five reading") << "word_rocket" << 5 << arcade_achievement::readingRookie;
        QTest::newRow("four reading") << "word_rocket" << 4 << QString();
        QTest::newRow("five words") << "hangman" << 5 << arcade_achievement::wordWizard;
        QTest::newRow("five memory") << "cargo_recall" << 5 << arcade_achievement::memoryMaster;
        QTest::newRow("five maths") << "mission_supplies" << 5 << arcade_achievement::mathsExplorer;
        QTest::newRow("five focus") << "space_radar" << 5 << arcade_achievement::focusPilot;
        QTest::newRow("five logic") << "alien_riddles" << 5 << arcade_achievement::logicLegend;
        // Brain, visual and auditory games have no achievement of their own, so five rounds earn
        // just the first mission.
        QTest::newRow("five brain") << "colour_clash" << 5 << QString();
        QTest::newRow("five visual") << "hidden_alien" << 5 << QString();
        QTest::newRow("five auditory") << "echo_mission" << 5 << QString();
    }

    void categoryAchievements()
    {
        QFETCH(QString, game);
        QFETCH(int, count);
        QFETCH(QString, earned);
        QStringList expected{arcade_achievement::firstMission};
        if (!earned.isEmpty())
            expected.append(earned);
        // Equal accuracy every time, so nothing else is earned.
        QCOMPARE(ArcadeChallengeService::achievements(repeatedRounds(Round().game(game), count), 0), expected);
    }

    void streakHundredGamesAndAdventure()
    {
        using namespace arcade_achievement;
        // The streak achievement depends on the day count alone: it needs no rounds, is absent at
        // 6 and present at 7.
        QCOMPARE(ArcadeChallengeService::achievements({}, 6), QStringList());
        QCOMPARE(ArcadeChallengeService::achievements({}, 7), QStringList{explorer7});
        // Walks up to the limit: 99 missions are too few, a check as the hundredth round changes
        // nothing, and one more mission reaches 100. Membership is tested instead of the whole
        // list, so other achievements cannot affect the result.
        QList<ArcadeGameSession> rounds = repeatedRounds(Round().game(QStringLiteral("colour_clash")), 99);
        QVERIFY(!ArcadeChallengeService::achievements(rounds, 0).contains(games100));
        // A check round is no mission.
        rounds.append(Round().id(QStringLiteral("check")).game(QStringLiteral("quick_reading_check")));
        QVERIFY(!ArcadeChallengeService::achievements(rounds, 0).contains(games100));
        rounds.append(Round().id(QStringLiteral("hundredth")).game(QStringLiteral("colour_clash")));
        QVERIFY(ArcadeChallengeService::achievements(rounds, 0).contains(games100));

        // As with the check module, the metric's value decides and not its presence: 1 earns the
        // achievement and 0 does not.
        QCOMPARE(ArcadeChallengeService::achievements(
                     {Round().metric(QStringLiteral("adventureCompleted"), QVariant(qlonglong(1)))}, 0),
                 (QStringList{firstMission, yarlaExplorer}));
        QCOMPARE(ArcadeChallengeService::achievements(
                     {Round().metric(QStringLiteral("adventureCompleted"), QVariant(qlonglong(0)))}, 0),
                 QStringList{firstMission});
    }

    void achievementCatalogue()
    {
        const QList<ArcadeAchievementDefinition> &all = ArcadeAchievementDefinition::all();
        QStringList ids;
        for (const ArcadeAchievementDefinition &definition : all)
            ids.append(definition.id);
        // The order is part of what is checked, and the numbered lookups below rely on it: 2, 9,
        // 10 and 13 are positions in this list.
        QCOMPARE(ids, (QStringList{"FIRST_BOOSTER_SESSION", "FIRST_MISSION", "READING_ROOKIE", "WORD_WIZARD",
                                   "MEMORY_MASTER", "MATHS_EXPLORER", "FOCUS_PILOT", "LOGIC_LEGEND", "PERFECT_ROUND",
                                   "BEAT_YOUR_BEST", "EXPLORER_7", "GAMES_100", "YARLA_EXPLORER", "REVEZ_1000"}));
        QCOMPARE(all.at(10).title, QStringLiteral("7 Day Explorer"));
        QCOMPARE(all.at(13).title, QStringLiteral("1,000 Revez Earned"));
        QCOMPARE(all.at(9).description, QStringLiteral("Improve accuracy at the same game and difficulty."));
        // Ids are matched with their case, so the lower-case form finds nothing.
        QVERIFY(!ArcadeAchievementDefinition::byId(QStringLiteral("first_mission")));

        // Two of five gives 0.4. The steps below change one field at a time on this same object,
        // so their order matters.
        ArcadeAchievementProgress progress{all.at(2), 2, 5, false};
        QCOMPARE(progress.fraction(), std::optional<double>(0.4));
        // 9 / 5 would be 1.8; the fraction is held at 1.0.
        progress.count = 9;
        QCOMPARE(progress.fraction(), std::optional<double>(1.0));
        // Without a count there is no fraction at all, which is different from a fraction of 0.
        progress.count = std::nullopt;
        QCOMPARE(progress.fraction(), std::optional<double>());
        // The count is still empty here, so being achieved gives 1.0 by itself.
        progress.achieved = true;
        QCOMPARE(progress.fraction(), std::optional<double>(1.0));
    }
};

KESTROVA_GUILESS_TEST_MAIN(ArcadePracticeRulesTest)
#include "arcade_practice_rules_test.moc"
