/*
 * Builds rounds, reading checks and battery results in memory and compares the report derived from
 * them with the expected evidence, statuses and error messages. Most cases describe a round with
 * the mutable Round, pass lists to reportOf, which wraps them in a snapshot for one fixed scope,
 * and then pick one section of the answer by its enum value. Failures arrive as AppException,
 * which failureOf turns into a text to compare. The cases share no changing state, so each can run
 * alone.
 */
#include "../arcade_battery_rounds.h"
#include "../services/insight_snapshots.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "features/arcade/hub/platform/services/arcade_referral_service.h"
#include "features/arcade/hub/platform/services/arcade_skill_insights_service.h"
#include "core/app_exception.h"
#include "core/utils/exact_json.h"
#include "core/utils/ordered_json.h"

#include <QTest>

using namespace insight_snapshots;
using practice_rounds::Round;

namespace {

// The player has to equal the playerId of the rounds, because the report throws for a round or
// battery of someone else.
const ArcadeInsightScope kScope(QStringLiteral("[\"u1\",\"t1\",\"c1\"]"), kPlayer);

// A fixed-difficulty maths round, `days` after 1 March.
Round maths(const QString &id, int days, double accuracy = 0.75, int difficulty = 2)
{
    // Starts from the defaults of Round, so a case that needs something special changes the
    // returned value before it goes into a list.
    Round round;
    round.sessionId = id;
    round.playerId = kPlayer;
    round.gameId = QStringLiteral("meteor_maths");
    // A larger number of days means a newer round, and the same number gives exactly the same
    // moment, which the tie case relies on.
    round.completedAt = practice_rounds::moment("2025-03-01T10:00:00Z") + std::chrono::days(days);
    round.difficulty = difficulty;
    round.accuracy = accuracy;
    // A round with an empty content version yields no evidence, so one is set here.
    round.contentVersion = QStringLiteral("meteor_maths-v1");
    round.measurementVersion = QStringLiteral("arcade-indicators-v1");
    return round;
}

// The rounds come first here because nearly every case needs them, while snapshot takes the checks
// first. An AppException from the service passes through to the caller.
ArcadeSkillInsightsReport reportOf(const QList<ArcadeGameSession> &rounds,
                                   const QList<QuickReadingCheckResult> &checks = {},
                                   const QList<ArcadeAssessmentResult> &battery = {})
{
    return ArcadeSkillInsightsService::report(kScope, snapshot(checks, rounds, QStringLiteral("en"), std::nullopt, battery));
}

// The index is the enum value, so this relies on the report listing its sections in enum order.
// The reference points into the report: cases that pass a temporary report copy what they need
// within the same statement.
const ArcadeSectionInsight &section(const ArcadeSkillInsightsReport &report, DevelopmentalSection which)
{
    return report.sections().at(qsizetype(which));
}

// An empty text means that nothing was thrown. An exception of another type is not caught and
// reaches the test framework.
QString failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const AppException &error) {
        return error.message();
    }
    return QString();
}

} // namespace

class ArcadeSkillInsightsReportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first case, so each of them sees the same time zone.
    void initTestCase() { fixTimeZone(); }

    // A player without history gets all seven sections, each with games to try and none with
    // evidence.
    void anEmptyPlayerStillSeesWhatToTry()
    {
        const ArcadeSkillInsightsReport report = reportOf({});
        QCOMPARE(report.savedChecks(), 0);
        QCOMPARE(report.sections().size(), 7);
        for (qsizetype i = 0; i < report.sections().size(); ++i) {
            const ArcadeSectionInsight &insight = report.sections().at(i);
            QCOMPARE(insight.section, developmentalSections().at(i));
            QCOMPARE(insight.status, ArcadeInsightStatus::insufficientEvidence);
            QVERIFY(insight.evidence.isEmpty());
            QVERIFY(!insight.games.isEmpty());
            // Without evidence the games stand by id.
            for (qsizetype g = 1; g < insight.games.size(); ++g)
                QVERIFY(insight.games.at(g - 1).id < insight.games.at(g).id);
        }
        const ArcadeSectionInsight &language = section(report, DevelopmentalSection::language);
        QVERIFY(std::any_of(language.checks.cbegin(), language.checks.cend(),
                            [](const auto &check) { return check.id == QLatin1String("quick_reading_check"); }));
        QCOMPARE(language.skillPacks.constFirst().id, QStringLiteral("reading_booster"));
    }

    // The newest round sets the standard: older rounds count beside it only when they are
    // comparable, and a change is given only when enough earlier ones remain to compare with.
    void evidenceOfComparableRounds()
    {
        // One round: one matching round, no change, still more evidence needed.
        ArcadeSkillInsightsReport report = reportOf({maths(QStringLiteral("r1"), 0, 0.5)});
        // A copy, so it does not depend on the report, which is assigned again below.
        ArcadeSectionInsight insight = section(report, DevelopmentalSection::maths);
        QCOMPARE(insight.evidence.size(), 1);
        QCOMPARE(insight.evidence.constFirst().matchingRounds, 1);
        QCOMPARE(insight.evidence.constFirst().accuracy, 0.5);
        QCOMPARE(insight.evidence.constFirst().change, std::nullopt);
        QCOMPARE(insight.status, ArcadeInsightStatus::insufficientEvidence);
        // The game with evidence moves behind those without.
        QCOMPARE(insight.games.constLast().id, QStringLiteral("meteor_maths"));

        // Three comparable rounds build evidence.
        report = reportOf({maths(QStringLiteral("r1"), 0), maths(QStringLiteral("r2"), 1), maths(QStringLiteral("r3"), 2)});
        QCOMPARE(section(report, DevelopmentalSection::maths).status, ArcadeInsightStatus::buildingEvidence);

        // Two at difficulty 2, then one at 3: only the newest matches.
        report = reportOf({maths(QStringLiteral("r1"), 0), maths(QStringLiteral("r2"), 1),
                           maths(QStringLiteral("r3"), 2, 0.75, 3)});
        const ArcadeActivityEvidence stepped = section(report, DevelopmentalSection::maths).evidence.constFirst();
        QCOMPARE(stepped.matchingRounds, 1);
        QCOMPARE(stepped.step, 3);
        // The ids name just the rounds behind the numbers, so r1 and r2 are absent.
        QCOMPARE(stepped.sessionIds, QStringList{QStringLiteral("r3")});

        // Newest first 0.9 ... 0.4: the newest three against the three before.
        QList<ArcadeGameSession> six;
        // Oldest first: the index is also the day, so s0 has 0.4 on day 0 and s5 has 0.9 on day 5.
        const QList<double> accuracies{0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
        for (int i = 0; i < 6; ++i)
            six.append(maths(QStringLiteral("s%1").arg(i), i, accuracies.at(i)));
        const ArcadeActivityEvidence trend = section(reportOf(six), DevelopmentalSection::maths).evidence.constFirst();
        // The newest three, 0.9, 0.8 and 0.7, average 0.8. The three before, 0.6, 0.5 and 0.4,
        // average 0.5, which gives a change of 0.3. The tolerance is needed because these
        // fractions are not exact in binary.
        QVERIFY(std::abs(trend.accuracy - 0.8) < 1e-12);
        // The optional is tested first, since reading an empty one is undefined.
        QVERIFY(trend.change && std::abs(*trend.change - 0.3) < 1e-12);
        QCOMPARE(trend.lastPlayed, six.constLast().completedAt());
        QCOMPARE(trend.sessionIds.constFirst(), QStringLiteral("s5"));

        // An adaptive newest round stands alone, however many rounds there are.
        QList<ArcadeGameSession> adaptive = six;
        // Day 9 lies after the six fixed rounds but before a0 to a5 on days 10 to 15, so the
        // report rests on a5 and not on this round.
        Round newest = maths(QStringLiteral("adaptive"), 9, 0.3);
        newest.metric(QStringLiteral("adaptiveDifficulty"), qlonglong(1));
        adaptive.append(newest);
        for (int i = 0; i < 6; ++i) {
            Round again = maths(QStringLiteral("a%1").arg(i), 10 + i, 0.9);
            again.metric(QStringLiteral("adaptiveDifficulty"), qlonglong(1));
            adaptive.append(again);
        }
        const ArcadeSectionInsight adaptiveSection = section(reportOf(adaptive), DevelopmentalSection::maths);
        QVERIFY(!adaptiveSection.evidence.constFirst().fixedDifficulty);
        // The low 0.3 of day 9 must not leak in: an average over all seven adaptive rounds would
        // be about 0.81.
        QCOMPARE(adaptiveSection.evidence.constFirst().accuracy, 0.9);
        QCOMPARE(adaptiveSection.evidence.constFirst().change, std::nullopt);
        QCOMPARE(adaptiveSection.status, ArcadeInsightStatus::insufficientEvidence);

        // Two rounds completed at the same moment: the later one is the newer.
        const ArcadeActivityEvidence tie =
            section(reportOf({maths(QStringLiteral("first"), 3, 0.25), maths(QStringLiteral("second"), 3, 0.5, 3)}),
                    DevelopmentalSection::maths)
                .evidence.constFirst();
        // Both rounds finish on day 3, so their place in the list decides. The second has
        // difficulty 3, and the first at difficulty 2 does not match it.
        QCOMPARE(tie.sessionIds, QStringList{QStringLiteral("second")});
        QCOMPARE(tie.step, 3);
    }

    // Each row spoils one thing in a round that would otherwise count as evidence for maths.
    void roundsOutsideTheRulesAreLeftOut_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("adaptive cognitive round") << QStringLiteral("cognitive");
        QTest::newRow("another language") << QStringLiteral("language");
        QTest::newRow("a planned game") << QStringLiteral("planned");
        QTest::newRow("more answers than attempts") << QStringLiteral("answers");
        QTest::newRow("no content version") << QStringLiteral("content");
        QTest::newRow("a fixed round without its metric") << QStringLiteral("fixed");
    }

    void roundsOutsideTheRulesAreLeftOut()
    {
        QFETCH(QString, change);
        Round round = maths(QStringLiteral("odd"), 5);
        if (change == QLatin1String("cognitive"))
            round.measurementVersion = QStringLiteral("arcade-cognitive-v2");
        else if (change == QLatin1String("language"))
            round.in(QStringLiteral("af"));
        else if (change == QLatin1String("planned"))
            round.game(QStringLiteral("full_reading_profile"));
        else if (change == QLatin1String("content"))
            round.content(QString());
        else if (change == QLatin1String("fixed"))
            round.measurementVersion = QStringLiteral("arcade-assessment-fixed-v1");
        // The row "answers" passes through the chain above unchanged, because its counts are
        // replaced on the finished session below.
        ArcadeGameSession built = round.build();
        // Identity, times and versions are carried over from the built round, so that the counts
        // among the literals are what keeps it out.
        if (change == QLatin1String("answers"))
            built = ArcadeGameSession(built.sessionId(), built.playerId(), built.gameId(), std::nullopt,
                                      built.startedAt(), built.completedAt(), built.durationMs(), 2, 6, 3, 8, 2,
                                      std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0.75, std::nullopt,
                                      std::nullopt, std::nullopt, 0, 0, 0, {}, {}, QStringLiteral("1.0.0"),
                                      QStringLiteral("desktop"), built.measurementVersion(), QStringLiteral("en"),
                                      built.contentVersion());
        const ArcadeSkillInsightsReport report = reportOf({built});
        // All sections are searched and not just maths, since the planned game may belong to
        // another one.
        for (const ArcadeSectionInsight &insight : report.sections())
            QVERIFY(insight.evidence.isEmpty());
    }

    // The number of saved checks and the evidence are separate: a check may add to the first
    // without adding to the second.
    void checksCountEvenWhenTheirRoundDoesNot()
    {
        // A stored check on a passage this build does not know: counted, never evidence.
        const QuickReadingCheckResult known = readingCheck(QStringLiteral("known"), "2025-03-01T12:00:00Z", 0.5, 0.5);
        // Only the id and the two version strings change. Passage, duration and answers are taken
        // from the known check, so the unfamiliar version is the difference that matters.
        OrderedJsonObject json = known.session().toJson();
        json.insert(QStringLiteral("sessionId"), QStringLiteral("unknown"));
        json.insert(QStringLiteral("contentVersion"), QStringLiteral("check-v2-en-1-zeppelin"));
        json.insert(QStringLiteral("measurementVersion"), QStringLiteral("check-v2-en-1-zeppelin:arcade-reading-v1"));
        const ArcadeGameSession unknownRound =
            ArcadeGameSession::fromJson(ExactJson::parse(ExactJson::write(QVariant::fromValue(json)))->toMap());
        const QuickReadingCheckResult unknown(unknownRound, known.passage(), known.readingDuration(), known.answers());
        // The module is played by kPlayer, as the battery around it is. Its session id joins the
        // battery id and the game, which gives the battery:cargo_recall expected below.
        const ArcadeGameSession module = battery_rounds::moduleRound(
            QStringLiteral("battery"), QStringLiteral("cargo_recall"), battery_rounds::moment("2025-03-02T10:00:00Z"),
            60000, 5, 2, QStringLiteral("en"), kPlayer);
        const ArcadeAssessmentResult ownBattery(QStringLiteral("battery"), kPlayer, QStringLiteral("memory_check"),
                                                QStringLiteral("arcade-assessment-v1"), module.completedAt(), {module});
        const ArcadeSkillInsightsReport report = reportOf({}, {known, unknown}, {ownBattery});
        // Two reading checks and one battery make three. The list of rounds is empty, so the
        // memory evidence can only come from the module inside the battery.
        QCOMPARE(report.savedChecks(), 3);
        QCOMPARE(section(report, DevelopmentalSection::memory).evidence.constFirst().sessionIds,
                 QStringList{QStringLiteral("battery:cargo_recall")});
        const ArcadeSectionInsight &language = section(report, DevelopmentalSection::language);
        QCOMPARE(language.evidence.size(), 1);
        QCOMPARE(language.evidence.constFirst().sessionIds, QStringList{QStringLiteral("known")});
    }

    // One session id stands for one round: an equal repeat is merged, while a repeat with
    // different results makes the whole report fail.
    void identitiesAndOwnersAreEnforced()
    {
        const ArcadeGameSession round = maths(QStringLiteral("same"), 1);
        // The second entry differs only in its practice XP, which is not part of the comparison,
        // so the two count as one round.
        const ArcadeSkillInsightsReport twice = reportOf({round, round.withPracticeXp(30)});
        QCOMPARE(section(twice, DevelopmentalSection::maths).evidence.constFirst().matchingRounds, 1);

        // The same id and day, but an accuracy of 0.5 instead of 0.75.
        QCOMPARE(failureOf([&] { reportOf({round, maths(QStringLiteral("same"), 1, 0.5)}); }),
                 QStringLiteral("An Arcade evidence identity changed."));
        QCOMPARE(failureOf([&] { reportOf({maths(QStringLiteral("r"), 1).player(QStringLiteral("someone"))}); }),
                 QStringLiteral("Arcade evidence belongs to another player."));
        // No player is passed, so the battery gets the helper's default one, which is not kPlayer.
        const ArcadeAssessmentResult theirs = battery_rounds::battery(
            QStringLiteral("memory_check"), QStringLiteral("theirs"), battery_rounds::moment("2025-03-02T10:00:00Z"),
            {60000});
        QCOMPARE(failureOf([&] { reportOf({round}, {}, {theirs}); }),
                 QStringLiteral("Arcade checks belong to another player."));
        // The constructor itself refuses a scope or player made only of white space, before a
        // report is asked for.
        QCOMPARE(failureOf([] { ArcadeInsightScope(QStringLiteral(" "), kPlayer); }),
                 QStringLiteral("A scoped Arcade player is required."));
        QCOMPARE(failureOf([] { ArcadeInsightScope(QStringLiteral("scope"), QStringLiteral("\t")); }),
                 QStringLiteral("A scoped Arcade player is required."));
    }

    void supportMakesLanguageNeedAttention()
    {
        QList<QuickReadingCheckResult> checks;
        const char *times[] = {"2025-03-01T12:00:00Z", "2025-03-08T12:00:00Z", "2025-03-15T12:00:00Z"};
        for (int i = 0; i < 3; ++i)
            checks.append(readingCheck(QStringLiteral("check-%1").arg(i), times[i], 0.5, 0.5));
        QList<ArcadeGameSession> practice;
        // Six runs on four different days, all between the first check on 1 March and the second
        // on 8 March.
        const char *runs[] = {"2025-03-04T09:00:00Z", "2025-03-04T15:00:00Z", "2025-03-05T09:00:00Z",
                              "2025-03-06T09:00:00Z", "2025-03-07T09:00:00Z", "2025-03-07T15:00:00Z"};
        for (int i = 0; i < 6; ++i)
            practice += boosterRun(QStringLiteral("run-%1").arg(i), runs[i], 6);
        // Booster rounds without a recognised protocol are left out, and so is the practice the hint
        // needs: the three comparable checks only build evidence.
        ArcadeSkillInsightsReport report = reportOf(practice, checks);
        QCOMPARE(section(report, DevelopmentalSection::language).status, ArcadeInsightStatus::buildingEvidence);
        // Given the same data directly, the referral rule already holds. The lower status above
        // therefore comes from the rounds the report leaves out, not from too little practice.
        QVERIFY(ArcadeReferralService::shouldSuggestSupport(snapshot(checks, practice)));

        // Iterates by reference, so each round is replaced in the list by its recognised twin with
        // the same id, game, pack and times.
        for (ArcadeGameSession &round : practice) {
            // What is not copied keeps the defaults of Round, so the scores of the booster runs
            // are not carried over.
            Round recognised;
            recognised.sessionId = round.sessionId();
            recognised.playerId = kPlayer;
            recognised.gameId = round.gameId();
            recognised.pack = round.pack();
            recognised.completedAt = round.completedAt();
            recognised.durationMs = round.durationMs();
            recognised.contentVersion = round.gameId() + QStringLiteral("-v1");
            recognised.measurementVersion = QStringLiteral("arcade-indicators-v1");
            round = recognised.build();
        }
        report = reportOf(practice, checks);
        QCOMPARE(section(report, DevelopmentalSection::language).status, ArcadeInsightStatus::needsAttention);
    }

    void aSecondarySectionListsTheGameWithoutItsEvidence()
    {
        const auto &activities = DevelopmentalCatalogue::activities();
        // Searches the catalogue for a fitting game instead of naming one, so the case still holds
        // when activities are moved between sections.
        const auto withSecondary = std::find_if(activities.cbegin(), activities.cend(), [](const auto &activity) {
            return !activity.secondarySections.isEmpty() && activity.game.isLibraryGame();
        });
        // Ends the case here if nothing was found, because the iterator is dereferenced next.
        QVERIFY(withSecondary != activities.cend());
        const DevelopmentalSection secondary = withSecondary->secondarySections.constFirst();
        Round played = maths(QStringLiteral("secondary"), 1);
        played.game(withSecondary->game.id);
        const ArcadeSkillInsightsReport report = reportOf({played});
        const ArcadeSectionInsight &other = section(report, secondary);
        QVERIFY(std::any_of(other.games.cbegin(), other.games.cend(),
                            [&](const auto &game) { return game.id == withSecondary->game.id; }));
        QVERIFY(other.evidence.isEmpty());
        // Evidence stands under the primary section of the game only, so one round is not counted
        // in two skills.
        QCOMPARE(section(report, withSecondary->section).evidence.constFirst().game.id, withSecondary->game.id);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it.
KESTROVA_GUILESS_TEST_MAIN(ArcadeSkillInsightsReportTest)
#include "arcade_skill_insights_report_test.moc"
