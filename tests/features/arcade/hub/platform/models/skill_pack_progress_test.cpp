/*
 * Checks the figures that SkillPackProgressService derives from a pack definition and a flat list
 * of played rounds: runs, practice totals, comparable rounds and the trend text. Two helpers build
 * the rounds in memory, a test hands them to progress() with a pack looked up in the table, and
 * the assertions read the object that comes back. Tests share no fixture data; the one setting
 * common to them is the process time zone, which must be in place before local dates are counted.
 * Where a slot has a partner ending in _data, Qt Test runs it once per row of that partner.
 */
#include "../arcade_practice_rounds.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/services/skill_pack_progress_service.h"

#include <QTest>

#include <ctime>

using practice_rounds::Round;

namespace {

// Returns a copy of the table entry. The lookup result is dereferenced without a check, so `id`
// must be one the table holds, spelled in its exact case.
SkillPackDefinition packNamed(const char *id)
{
    return *skillPackById(QString::fromLatin1(id));
}

// A round of `run` at `index` playing `game`, completed `minute` minutes after 08:00 on 1 March.
Round packStep(const char *packId, const char *run, qint64 index, const char *game, int minute = 0)
{
    // The id is built from run and index, so two rounds at the same position of one run get the
    // same id unless the caller sets another.
    return Round()
        .id(QStringLiteral("%1-%2").arg(QLatin1String(run)).arg(index))
        .game(QString::fromLatin1(game))
        .inPack(QString::fromLatin1(packId), QString::fromLatin1(run), index)
        .at(practice_rounds::moment("2024-03-01T08:00:00Z") + std::chrono::minutes(minute));
}

// Comparable rounds of one key at the given accuracies, a minute apart from `firstAt`.
QList<ArcadeGameSession> comparableAt(const QList<double> &values, const char *run = "run-a",
                                    const char *firstAt = "2024-03-01T08:00:00Z", int difficulty = 2)
{
    QList<ArcadeGameSession> rounds;
    // The index supplies both the id suffix and the minute, so list order is also time order, and
    // a test can read the first values as the oldest rounds and the last values as the newest.
    for (qsizetype i = 0; i < values.size(); ++i) {
        rounds.append(Round()
                          .id(QStringLiteral("%1-%2").arg(QLatin1String(run)).arg(i))
                          .game(QStringLiteral("meteor_maths"))
                          .inPack(QStringLiteral("maths_booster"), QString::fromLatin1(run), 0)
                          .level(difficulty)
                          .accurate(values.at(i))
                          .at(practice_rounds::moment(firstAt) + std::chrono::minutes(i)));
    }
    return rounds;
}

} // namespace

class SkillPackProgressTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot once before the other tests. practiceDaysAreLocalDates depends on
    // the two-hour offset: with UTC dates its first pair of rounds would span two days and its
    // second pair only one.
    void initTestCase()
    {
        // Local dates are those of UTC+2 with no daylight saving.
        qputenv("TZ", "Africa/Johannesburg");
        // Makes the C library read the changed TZ variable again.
        tzset();
    }

    void packTable()
    {
        QStringList ids;
        for (const SkillPackDefinition &definition : skillPacks())
            ids.append(definition.id);
        // Compares the whole list, so adding, removing or reordering a pack fails here.
        QCOMPARE(ids, (QStringList{"reading_booster", "memory_booster", "focus_booster", "spelling_booster",
                                   "maths_booster"}));
        const SkillPackDefinition reading = packNamed("reading_booster");
        QCOMPARE(reading.title, QStringLiteral("Reading Booster"));
        QCOMPARE(reading.description, QStringLiteral("Build stronger reading skills through short daily challenges."));
        QCOMPARE(reading.category, QStringLiteral("reading"));
        QCOMPARE(reading.checkId, std::optional<QString>(QStringLiteral("quick_reading_check")));
        QCOMPARE(reading.skillLabels,
                 (QStringList{"Word recognition", "Vocabulary", "Spelling", "Comprehension"}));
        QCOMPARE(reading.games, (QStringList{"word_rocket", "spelling_bee", "hangman", "story_detective"}));
        // A game may appear twice in a pack. The list is a sequence of positions rather than a
        // set, so cargo_recall belongs at both 0 and 2.
        QCOMPARE(packNamed("memory_booster").games, (QStringList{"cargo_recall", "memory_match", "cargo_recall"}));
        for (const SkillPackDefinition &definition : skillPacks()) {
            QCOMPARE(definition.sessionsPerWeek, 3);
            // Both sides are booleans, so this fails when the reading pack loses its check and
            // also when another pack gains one.
            QCOMPARE(definition.checkId.has_value(), definition.id == QLatin1String("reading_booster"));
            // Ties the table to the game repository: each listed game must be found there and be a
            // library game. The failure message names the game.
            for (const QString &game : definition.games)
                QVERIFY2(ArcadeGameRepository::byId(game)->isLibraryGame(), qPrintable(game));
        }
        QCOMPARE(packNamed("maths_booster").category, QStringLiteral("maths"));
        // Lookup is case sensitive, and an unknown id gives an empty result instead of a default
        // pack.
        QVERIFY(!skillPackById(QStringLiteral("Reading_Booster")));
    }

    void runsGroupBySessionAndSortByPosition()
    {
        // Given out of order, with a round of another pack and one without a pack.
        const QList<ArcadeGameSession> rounds = {
            packStep("memory_booster", "later", 0, "cargo_recall", 60),
            packStep("memory_booster", "first", 1, "memory_match", 5),
            packStep("focus_booster", "first", 0, "space_radar", 1),
            Round().id(QStringLiteral("loose")).game(QStringLiteral("cargo_recall")),
            packStep("memory_booster", "first", 0, "cargo_recall", 0),
        };
        // The space_radar round carries the run key "first" too, so grouping by key alone would
        // give that run three sessions. The pack has to be matched as well.
        const SkillPackProgress progress = SkillPackProgressService::progress(packNamed("memory_booster"), rounds);
        QCOMPARE(progress.runs().size(), 2);
        QCOMPARE(progress.runs().at(0).key(), QStringLiteral("first"));
        QCOMPARE(progress.runs().at(0).sessions().size(), 2);
        QCOMPARE(progress.runs().at(0).sessions().at(0).packActivityIndex(), std::optional<qint64>(0));
        // The run starts when its position 0 session starts, although the position 1 round came
        // earlier in the input.
        QCOMPARE(progress.runs().at(0).startedAt(), progress.runs().at(0).sessions().at(0).startedAt());
        // Duration is the sum of the sessions, not the time from start to end: the two rounds
        // finish five minutes apart, which alone is 300000 ms.
        QCOMPARE(progress.runs().at(0).durationMs(), 120000);
        QVERIFY(progress.runs().at(0).resumable());
        QCOMPARE(progress.runs().at(1).key(), QStringLiteral("later"));
    }

    void completeAndResumable_data()
    {
        QTest::addColumn<QString>("packId");
        QTest::addColumn<QStringList>("games");
        QTest::addColumn<QList<qint64>>("positions");
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("resumable");

        const QStringList memory{"cargo_recall", "memory_match", "cargo_recall"};
        QTest::newRow("memory booster in order") << "memory_booster" << memory << QList<qint64>{0, 1, 2}
                                                 << QStringList{"en", "en", "en"} << true << false;
        // The right games in the wrong order. Position 1 expects memory_match and gets
        // cargo_recall, so the run neither counts as complete nor can be continued.
        QTest::newRow("memory_match at position 2")
            << "memory_booster" << QStringList{"cargo_recall", "cargo_recall", "memory_match"}
            << QList<qint64>{0, 1, 2} << QStringList{"en", "en", "en"} << false << false;
        // Both games fit their positions, but the gap at 1 rules out resuming: the positions
        // played must run from 0 without a break.
        QTest::newRow("positions 0 and 2") << "memory_booster" << QStringList{"cargo_recall", "cargo_recall"}
                                           << QList<qint64>{0, 2} << QStringList{"en", "en"} << false << false;
        QTest::newRow("2 of 4, one language")
            << "reading_booster" << QStringList{"word_rocket", "spelling_bee"} << QList<qint64>{0, 1}
            << QStringList{"af", "af"} << false << true;
        // Differs from the row above only in language, which shows that a run can be resumed only
        // while its rounds share one language.
        QTest::newRow("2 of 4, two languages")
            << "reading_booster" << QStringList{"word_rocket", "spelling_bee"} << QList<qint64>{0, 1}
            << QStringList{"en", "af"} << false << false;
        // Mixed languages do not stop a full run from being complete. A complete run is not
        // resumable, as no position is left to play.
        QTest::newRow("4 of 4 in two languages")
            << "reading_booster" << QStringList{"word_rocket", "spelling_bee", "hangman", "story_detective"}
            << QList<qint64>{0, 1, 2, 3} << QStringList{"en", "af", "en", "en"} << true << false;
        QTest::newRow("starts at position 1") << "reading_booster" << QStringList{"spelling_bee"}
                                              << QList<qint64>{1} << QStringList{"en"} << false << false;
        QTest::newRow("a position played twice")
            << "reading_booster" << QStringList{"word_rocket", "word_rocket"} << QList<qint64>{0, 0}
            << QStringList{"en", "en"} << false << false;
    }

    void completeAndResumable()
    {
        QFETCH(QString, packId);
        QFETCH(QStringList, games);
        QFETCH(QList<qint64>, positions);
        QFETCH(QStringList, languages);
        QList<ArcadeGameSession> rounds;
        for (qsizetype i = 0; i < games.size(); ++i) {
            // The id from packStep is replaced because the row that plays position 0 twice would
            // otherwise produce "run-0" for both rounds. The loop index as minute keeps the rounds
            // in playing order.
            rounds.append(packStep(qPrintable(packId), "run", positions.at(i), qPrintable(games.at(i)), int(i))
                              .id(QStringLiteral("r%1").arg(i))
                              .in(languages.at(i)));
        }
        const SkillPackProgress progress = SkillPackProgressService::progress(packNamed(qPrintable(packId)), rounds);
        QCOMPARE(progress.runs().size(), 1);
        QTEST(progress.runs().at(0).complete(), "complete");
        QTEST(progress.runs().at(0).resumable(), "resumable");
        // The completed list holds the run exactly when the run reports itself complete.
        QCOMPARE(progress.completed().size(), progress.runs().at(0).complete() ? 1 : 0);
    }

    void minutesRoundDown()
    {
        const SkillPackDefinition memory = packNamed("memory_booster");
        // The rounds belong to different runs, and milliseconds are added up before the division:
        // 30000 + 29999 = 59999 gives 0 minutes, while 30000 + 30000 = 60000 gives 1. Rounding
        // each run down first would give 0 both times.
        QList<ArcadeGameSession> rounds = {packStep("memory_booster", "a", 0, "cargo_recall").lasting(30000),
                                           packStep("memory_booster", "b", 0, "cargo_recall", 5).lasting(29999)};
        QCOMPARE(SkillPackProgressService::progress(memory, rounds).minutes(), 0);
        rounds[1] = packStep("memory_booster", "b", 0, "cargo_recall", 5).lasting(30000);
        QCOMPARE(SkillPackProgressService::progress(memory, rounds).minutes(), 1);
    }

    void practiceDaysAreLocalDates()
    {
        const SkillPackDefinition memory = packNamed("memory_booster");
        // 22:30 UTC on 1 March and 21:00 UTC on 2 March are both 2 March here.
        QCOMPARE(SkillPackProgressService::progress(
                     memory, {packStep("memory_booster", "a", 0, "cargo_recall").at("2024-03-01T22:30:00Z"),
                              packStep("memory_booster", "b", 0, "cargo_recall").at("2024-03-02T21:00:00Z")})
                     .practiceDays(),
                 1);
        // 21:30 and 22:30 UTC on one UTC date fall on two local dates.
        QCOMPARE(SkillPackProgressService::progress(
                     memory, {packStep("memory_booster", "a", 0, "cargo_recall").at("2024-03-01T21:30:00Z"),
                              packStep("memory_booster", "b", 0, "cargo_recall").at("2024-03-01T22:30:00Z")})
                     .practiceDays(),
                 2);
        QCOMPARE(SkillPackProgressService::progress(memory, {}).practiceDays(), 0);
    }

    void comparableRounds()
    {
        const SkillPackDefinition maths = packNamed("maths_booster");
        // Three rounds are one short of the four a group needs. Below that the list is empty, both
        // means are unset rather than zero, and the trend falls back to a fixed text.
        SkillPackProgress progress = SkillPackProgressService::progress(maths, comparableAt({0.5, 0.5, 0.75}));
        QVERIFY(progress.comparable().isEmpty());
        QCOMPARE(progress.baseline(), std::nullopt);
        QCOMPARE(progress.latest(), std::nullopt);
        QCOMPARE(progress.trend(), QStringLiteral("Keep practising to build a trend"));

        progress = SkillPackProgressService::progress(maths, comparableAt({0.5, 0.5, 0.75, 0.5}));
        QCOMPARE(progress.comparable().size(), 4);
        QCOMPARE(progress.baseline(), std::optional<double>(0.5));
        // The mean of the last two rounds, (0.75 + 0.5) / 2 = 0.625. Against a baseline of 0.5
        // that is a rise of 12.5 points.
        QCOMPARE(progress.latest(), std::optional<double>(0.625));
        QCOMPARE(progress.trend(), QStringLiteral("Improving"));

        // Five rounds: the middle one is left out of both means.
        progress = SkillPackProgressService::progress(maths, comparableAt({0.25, 0.5, 1.0, 0.5, 0.5}));
        QCOMPARE(progress.baseline(), std::optional<double>(0.375));
        QCOMPARE(progress.latest(), std::optional<double>(0.5));

        // Adaptive rounds and rounds without attempts or accuracy never count.
        QList<ArcadeGameSession> rounds = comparableAt({0.5, 0.5, 0.75});
        rounds.append(Round()
                          .id(QStringLiteral("adaptive"))
                          .game(QStringLiteral("meteor_maths"))
                          .inPack(QStringLiteral("maths_booster"), QStringLiteral("run-a"), 0)
                          .accurate(0.9)
                          .metric(QStringLiteral("adaptiveDifficulty"), QVariant(qlonglong(1))));
        rounds.append(Round()
                          .id(QStringLiteral("no attempts"))
                          .game(QStringLiteral("meteor_maths"))
                          .inPack(QStringLiteral("maths_booster"), QStringLiteral("run-a"), 0)
                          .score(0, 0));
        QVERIFY(SkillPackProgressService::progress(maths, rounds).comparable().isEmpty());
    }

    void newestGroupDecides()
    {
        const SkillPackDefinition maths = packNamed("maths_booster");
        // The difficulty 2 group, listed first and scoring lower, ends last (10:03 against 09:03).
        QList<ArcadeGameSession> rounds = comparableAt({0.2, 0.2, 0.2, 0.2}, "run-b", "2024-03-01T10:00:00Z", 2);
        rounds += comparableAt({0.9, 0.9, 0.9, 0.9}, "run-c", "2024-03-01T09:00:00Z", 3);
        SkillPackProgress progress = SkillPackProgressService::progress(maths, rounds);
        QCOMPARE(progress.comparable().size(), 4);
        QCOMPARE(progress.comparable().constFirst().difficulty(), 2);
        QCOMPARE(progress.trend(), QStringLiteral("Needs more practice"));

        // Another language, content version or measurement keeps rounds apart.
        rounds = comparableAt({0.2, 0.2});
        rounds += comparableAt({0.2, 0.2}, "run-d", "2024-03-01T11:00:00Z");
        // Two rounds from each of two runs add up to four, so the run key does not split a group.
        QCOMPARE(SkillPackProgressService::progress(maths, rounds).comparable().size(), 4);
        // Swapping one round for another language leaves groups of three and one. Neither reaches
        // four, so nothing is comparable.
        rounds.last() = Round()
                            .id(QStringLiteral("other-language"))
                            .game(QStringLiteral("meteor_maths"))
                            .inPack(QStringLiteral("maths_booster"), QStringLiteral("run-d"), 0)
                            .accurate(0.2)
                            .in(QStringLiteral("af"))
                            .at("2024-03-01T12:00:00Z");
        QVERIFY(SkillPackProgressService::progress(maths, rounds).comparable().isEmpty());
    }

    void trend_data()
    {
        QTest::addColumn<double>("baseline");
        QTest::addColumn<double>("latest");
        QTest::addColumn<QString>("trend");
        // The rows pin down two rules in order. A rise of at least ten points is "Improving";
        // failing that, a latest mean of 0.7 or more is "Steady", even after a drop from 0.9; the
        // rest is "Needs more practice".
        QTest::newRow("0.5 to 0.625") << 0.5 << 0.625 << "Improving";
        // In binary floating point 0.7 - 0.6 comes out slightly below 0.1, so a plain comparison
        // of the difference with 0.1 would miss this row. It would then read "Steady", since 0.7
        // reaches that level.
        QTest::newRow("0.6 to 0.7, exactly ten points") << 0.6 << 0.7 << "Improving";
        QTest::newRow("0.604 to 0.705") << 0.604 << 0.705 << "Improving";
        QTest::newRow("0.75 to 0.8") << 0.75 << 0.8 << "Steady";
        QTest::newRow("0.9 to 0.7") << 0.9 << 0.7 << "Steady";
        QTest::newRow("0.5 to 0.55") << 0.5 << 0.55 << "Needs more practice";
        // Just under both limits: a rise of nine points and a latest mean of 0.69.
        QTest::newRow("0.6 to 0.69") << 0.6 << 0.69 << "Needs more practice";
    }

    void trend()
    {
        QFETCH(double, baseline);
        QFETCH(double, latest);
        // Two rounds at each value make the means exactly the values.
        const SkillPackProgress progress = SkillPackProgressService::progress(
            packNamed("maths_booster"), comparableAt({baseline, baseline, latest, latest}));
        // The comparison can be exact because adding a value to itself and halving the sum gives
        // the same double back.
        QCOMPARE(progress.baseline(), std::optional<double>(baseline));
        QCOMPARE(progress.latest(), std::optional<double>(latest));
        QTEST(progress.trend(), "trend");
    }
};

// The test class is declared in a .cpp with Q_OBJECT, so the moc output is included below, where
// the full class is already visible.
KESTROVA_GUILESS_TEST_MAIN(SkillPackProgressTest)
#include "skill_pack_progress_test.moc"
