/*
 * Tests the figures the stats service derives from a list of game rounds: counts per category,
 * progress towards achievements, and groups of rounds that may be compared, with their trend and
 * personal best. Nearly all input starts from one valid reading round that a builder then changes
 * in one property, so a different result can be traced to that property. Table rows hold the
 * limits, and the slots after them run the service once per row without shared state.
 */
#include "../arcade_practice_rounds.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/models/arcade_achievement.h"
#include "features/arcade/hub/platform/services/arcade_stats_service.h"

#include <QTest>

#include <cmath>
#include <limits>

using practice_rounds::Round;

namespace {

// Returns the builder and not a finished session, so callers can change it further; it converts
// where a session is expected. The number goes into the id, which later tests use to tell which
// round was picked. Unchanged, the round must count as a mission, as the counting tests rely on
// that.
Round reading(int n)
{
    return Round().game(QStringLiteral("word_rocket")).id(QStringLiteral("reading-%1").arg(n));
}

QList<ArcadeGameSession> readingMissions(int count)
{
    QList<ArcadeGameSession> rounds;
    for (int i = 0; i < count; ++i)
        rounds.append(reading(i));
    return rounds;
}

// An unknown id gives a default entry instead of a crash, so the comparison in the calling test
// reports the problem.
ArcadeAchievementProgress progressOf(const QList<ArcadeAchievementProgress> &list, const QString &id)
{
    for (const ArcadeAchievementProgress &entry : list) {
        if (entry.achievement.id == id)
            return entry;
    }
    return {};
}

} // namespace

class ArcadeStatsTest : public QObject
{
    Q_OBJECT

private slots:
    // Categories without rounds are still listed, with 0, and always in this order. Other tests
    // depend on that when they take first() to be reading.
    void categoriesOfNoRoundsAreTenZerosInOrder()
    {
        const QList<ArcadeCategoryProgress> progress = ArcadeStatsService::categoryProgress({});
        QStringList names;
        for (const ArcadeCategoryProgress &entry : progress) {
            names.append(arcadeCategoryName(entry.category));
            QCOMPARE(entry.count, 0);
        }
        QCOMPARE(names, QStringList({"reading", "words", "memory", "focus", "maths", "wordProblems", "logic", "brain",
                                     "visual", "auditory"}));
    }

    // Each row spoils the valid round in one way, so each condition is shown to be enough on its
    // own to rule a round out.
    void roundsThatAreNoMissionCountNowhere_data()
    {
        QTest::addColumn<ArcadeGameSession>("round");
        QTest::newRow("999 ms") << reading(0).lasting(999).build();
        QTest::newRow("no attempts") << reading(0).score(0, 0).build();
        QTest::newRow("a check") << reading(0).game(QStringLiteral("quick_reading_check")).build();
        // The game is still word_rocket here; the metric alone marks the round as part of a check.
        QTest::newRow("a check module") << reading(0).metric(QStringLiteral("assessmentModule"), 1).build();
        QTest::newRow("unknown game") << reading(0).game(QStringLiteral("no_such_game")).build();
    }

    // Looks at all categories, so a rejected round cannot turn up under another one unnoticed.
    void roundsThatAreNoMissionCountNowhere()
    {
        QFETCH(ArcadeGameSession, round);
        for (const ArcadeCategoryProgress &entry : ArcadeStatsService::categoryProgress({round}))
            QCOMPARE(entry.count, 0);
        const auto list = ArcadeStatsService::achievementProgress({round}, 0, 0, {});
        // The expected value is a count of 0, not an empty optional: zero means counted and none
        // found, empty means not known.
        QCOMPARE(progressOf(list, arcade_achievement::firstMission).count, std::optional<qint64>(0));
        QCOMPARE(progressOf(list, arcade_achievement::readingRookie).count, std::optional<qint64>(0));
        QVERIFY(!progressOf(list, arcade_achievement::firstMission).achieved);
    }

    void categoryCountsFollowTheLanguage()
    {
        const QList<ArcadeGameSession> rounds = {reading(1), reading(2).in(QStringLiteral("af")), reading(3)};
        // Without a language all three rounds count; with "af" only the second does.
        QCOMPARE(ArcadeStatsService::categoryProgress(rounds).first().count, 3);
        QCOMPARE(ArcadeStatsService::categoryProgress(rounds, QStringLiteral("af")).first().count, 1);
    }

    // An empty revezUnits stands for a wallet that could not be verified. The values are wrapped
    // in qint64 and Count because Qt Test needs the exact type of the column.
    void achievementCountsAndTargets_data()
    {
        QTest::addColumn<QList<ArcadeGameSession>>("rounds");
        QTest::addColumn<qint64>("bestStreak");
        QTest::addColumn<std::optional<qint64>>("revezUnits");
        QTest::addColumn<QStringList>("earned");
        QTest::addColumn<QString>("achievement");
        QTest::addColumn<std::optional<qint64>>("count");
        QTest::addColumn<qint64>("target");
        QTest::addColumn<bool>("achieved");

        using Count = std::optional<qint64>;
        const QString rookie = arcade_achievement::readingRookie;
        const QString revez = arcade_achievement::revez1000;
        const QString explorer = arcade_achievement::explorer7;
        // Seven missions are reported as 5 of 5: the count stops at the target.
        QTest::newRow("7 reading missions") << readingMissions(7) << qint64(0) << Count() << QStringList() << rookie
                                            << Count(5) << qint64(5) << true;
        QTest::newRow("3 reading missions") << readingMissions(3) << qint64(0) << Count() << QStringList() << rookie
                                            << Count(3) << qint64(5) << false;
        // With no wallet value the count stays empty and is not shown as 0.
        QTest::newRow("wallet not verified") << readingMissions(1) << qint64(0) << Count() << QStringList() << revez
                                             << Count() << qint64(1000) << false;
        // A badge earned earlier stays achieved even when the present count is not known.
        QTest::newRow("wallet not verified, earned before")
            << readingMissions(1) << qint64(0) << Count() << QStringList{revez} << revez << Count() << qint64(1000)
            << true;
        // 1000 units make one step, so 2,500,000 units are 2500 steps, held at the target of 1000.
        QTest::newRow("2,500,000 units") << readingMissions(1) << qint64(0) << Count(2500000) << QStringList()
                                         << revez << Count(1000) << qint64(1000) << true;
        // 999,999 / 1000 is cut to 999. Rounding would give 1000 and award the badge one unit
        // early.
        QTest::newRow("999,999 units") << readingMissions(1) << qint64(0) << Count(999999) << QStringList() << revez
                                       << Count(999) << qint64(1000) << false;
        QTest::newRow("best streak 9") << readingMissions(1) << qint64(9) << Count() << QStringList() << explorer
                                       << Count(7) << qint64(7) << true;
        // Being earned fills in the count here, 1 of 1 with no rounds at all, whereas the earned
        // wallet badge above keeps its count empty.
        QTest::newRow("earned badge without count")
            << QList<ArcadeGameSession>() << qint64(0) << Count() << QStringList{arcade_achievement::yarlaExplorer}
            << arcade_achievement::yarlaExplorer << Count(1) << qint64(1) << true;
    }

    void achievementCountsAndTargets()
    {
        QFETCH(QList<ArcadeGameSession>, rounds);
        QFETCH(qint64, bestStreak);
        QFETCH(std::optional<qint64>, revezUnits);
        QFETCH(QStringList, earned);
        QFETCH(QString, achievement);
        const QList<ArcadeAchievementProgress> list = ArcadeStatsService::achievementProgress(
            rounds, bestStreak, revezUnits, QSet<QString>(earned.begin(), earned.end()));
        // The list has one entry per definition in the same order, whatever was earned. The size
        // is compared first, so at(i) stays in range on both sides.
        QCOMPARE(list.size(), ArcadeAchievementDefinition::all().size());
        for (qsizetype i = 0; i < list.size(); ++i)
            QCOMPARE(list.at(i).achievement.id, ArcadeAchievementDefinition::all().at(i).id);
        const ArcadeAchievementProgress entry = progressOf(list, achievement);
        // QTEST fetches the expected value from the named column itself, which is why these three
        // have no QFETCH.
        QTEST(entry.count, "count");
        QTEST(entry.target, "target");
        QTEST(entry.achieved, "achieved");
    }

    void onlyComparableRoundsAreGrouped_data()
    {
        QTest::addColumn<ArcadeGameSession>("round");
        QTest::newRow("accuracy 1.2") << reading(0).accurate(1.2).build();
        QTest::newRow("accuracy below 0") << reading(0).accurate(-0.1).build();
        // Comparisons such as below 0 or above 1 are false for NaN, so a plain range test would
        // let this round through.
        QTest::newRow("accuracy not a number") << reading(0).accurate(std::numeric_limits<double>::quiet_NaN()).build();
        QTest::newRow("no attempts") << reading(0).score(0, 0).build();
        QTest::newRow("999 ms") << reading(0).lasting(999).build();
    }

    void onlyComparableRoundsAreGrouped()
    {
        QFETCH(ArcadeGameSession, round);
        // Both filters are empty, so the round itself must be the reason that no group is formed.
        QVERIFY(ArcadeStatsService::comparableGroups({round}, std::nullopt, std::nullopt).isEmpty());
        // The same round with an ordinary accuracy does make a group.
        QCOMPARE(ArcadeStatsService::comparableGroups({reading(1).accurate(0.5)}, std::nullopt, std::nullopt).size(), 1);
    }

    void groupsSplitByKeyNewestFirst()
    {
        // Rounds 1 and 3 share level, language and content and belong together. Round 2 differs in
        // level, round 5 in content, and round 4 is left out by the "en" filter below.
        const QList<ArcadeGameSession> rounds = {
            reading(1).level(2).at("2024-03-01T10:00:00Z"),
            reading(2).level(3).at("2024-03-02T10:00:00Z"),
            reading(3).level(2).at("2024-03-03T10:00:00Z"),
            reading(4).level(3).in(QStringLiteral("af")).at("2024-03-04T10:00:00Z"),
            // A version holding the separator stays apart from the one it would spell when joined.
            reading(5).level(2).content(QStringLiteral("content-v1:en")).at("2024-02-01T10:00:00Z"),
        };
        const QList<ArcadeComparisonGroup> groups =
            ArcadeStatsService::comparableGroups(rounds, QStringLiteral("word_rocket"), QStringLiteral("en"));
        QCOMPARE(groups.size(), 3);
        // Groups are ordered by their latest round: 3 March, 2 March, then 1 February.
        QCOMPARE(groups.at(0).latest().sessionId(), QStringLiteral("reading-3"));
        QCOMPARE(groups.at(0).rounds().size(), 2);
        // Inside a group the order is the reverse, oldest first, so latest() is at the end of the
        // list.
        QCOMPARE(groups.at(0).rounds().first().sessionId(), QStringLiteral("reading-1"));
        QCOMPARE(groups.at(1).latest().sessionId(), QStringLiteral("reading-2"));
        QCOMPARE(groups.at(2).latest().sessionId(), QStringLiteral("reading-5"));
        QVERIFY(ArcadeStatsService::comparableGroups(rounds, QStringLiteral("story_detective"), std::nullopt).isEmpty());
    }

    void trendAndPersonalBest_data()
    {
        QTest::addColumn<QList<double>>("accuracies");
        QTest::addColumn<std::optional<double>>("trend");
        QTest::addColumn<int>("best");
        // Five rounds are one too few for two sets of three, so there is no trend. The best round
        // is known all the same.
        QTest::newRow("five rounds") << QList<double>{0.5, 0.5, 0.5, 0.8, 0.8} << std::optional<double>() << 3;
        // The trend is the mean of the last three less the mean of the three before: 0.8 - 0.5 =
        // 0.3.
        QTest::newRow("three and three") << QList<double>{0.5, 0.5, 0.5, 0.8, 0.8, 0.8} << std::optional<double>(0.3)
                                         << 3;
        // The first value is outside the last six: (0.9 + 0.6 + 0.6) / 3 = 0.7, and 0.3 - 0.7 =
        // -0.4. The personal best still looks at the whole group and finds that first round.
        QTest::newRow("only the last six count") << QList<double>{1.0, 0.9, 0.6, 0.6, 0.3, 0.3, 0.3}
                                                 << std::optional<double>(-0.4) << 0;
        // Rounds 1 and 2 both reach 0.9, and a later equal does not replace the earlier best.
        QTest::newRow("earliest of equals") << QList<double>{0.7, 0.9, 0.9} << std::optional<double>() << 1;
    }

    void trendAndPersonalBest()
    {
        QFETCH(QList<double>, accuracies);
        QList<ArcadeGameSession> rounds;
        // Rounds are one minute apart, oldest first, and the index goes into the id, so the
        // expected best can be given as an index.
        for (qsizetype i = 0; i < accuracies.size(); ++i)
            rounds.append(reading(int(i)).accurate(accuracies.at(i)).at(practice_rounds::moment("2024-03-01T10:00:00Z") +
                                                                        std::chrono::minutes(i)));
        const ArcadeComparisonGroup group(rounds);
        QFETCH(std::optional<double>, trend);
        // Compared before the dereference below, so the trend is read only when both sides have
        // one.
        QCOMPARE(group.accuracyTrend().has_value(), trend.has_value());
        if (trend)
            QVERIFY(std::abs(*group.accuracyTrend() - *trend) < 1e-9);
        // The trend needs a tolerance because values such as 0.8 and 0.3 have no exact binary
        // form; the best round is matched by id and needs none.
        QFETCH(int, best);
        QCOMPARE(group.personalBest().sessionId(), QStringLiteral("reading-%1").arg(best));
    }
};

KESTROVA_GUILESS_TEST_MAIN(ArcadeStatsTest)
#include "arcade_stats_test.moc"
