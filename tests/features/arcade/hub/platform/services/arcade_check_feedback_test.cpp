/*
 * Exercises what the feedback service makes of finished checks: a history list, the previous
 * comparable check, the change per skill and an order of games to play next. Reading results and
 * battery results are both wrapped in ArcadeSavedCheck, so the same accessors and the same
 * comparison serve both kinds. The helpers supply the input: one plays a reading engine through to
 * its result, the other builds a one-module battery with chosen skill values. Each slot builds its
 * own checks and shares no state with the others, so they can run in any order.
 */
#include "../arcade_battery_rounds.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/assessments/quick_reading_check_engine.h"
#include "features/arcade/hub/platform/services/arcade_assessment_feedback_service.h"

#include <QTest>

using battery_rounds::moment;
using namespace std::chrono_literals;

namespace {
// A quick reading check on the first English level-1 passage, every answer the first option.
QuickReadingCheckResult readingCheck(const QString &sessionId, const char *completedAt, int level = 1,
                                     const QString &language = QStringLiteral("en"))
{
    // The empty list puts no limit on the passage, so calls with the same level and language give
    // the same content. readingChecksCompareByContent passes a passage id in this place to be
    // given a different passage.
    QuickReadingCheckEngine engine(ArcadeReadingPassage::current(level, language, {}));
    // The loop ends only because answer() moves the engine on until current() has no question
    // left. The result is taken after that, when every question has an answer.
    while (const std::optional<ArcadeReadingQuestion> question = engine.current())
        engine.answer(question->options.constFirst(), 1000);
    // The start stays at 08:00 on 1 May whatever completedAt says, so checks from this helper
    // differ in time by their completion alone. A history order that went by the start could not
    // tell them apart.
    return engine.result(moment("2024-05-01T08:00:00Z"), moment(completedAt), 60000, QStringLiteral("learner-1"),
                         sessionId, QString(), 10s);
}

// The single round lasts 60000 ms, so the check completes one minute after startedAt. Tests that
// need an exact completion time have to allow for that minute.
ArcadeAssessmentResult memoryCheck(const QString &resultId, const char *startedAt, double visualMemory,
                                   double spatialReasoning, int difficulty = 2)
{
    // The outer list has one entry per module and each entry holds that module's skill values.
    // Both skills therefore belong to one module, and their metric keys share the prefix
    // cargo_recall.
    return battery_rounds::battery(
        QStringLiteral("memory_check"), resultId, moment(startedAt), {60000}, 5, difficulty, QStringLiteral("en"),
        {{{QStringLiteral("visual_memory"), visualMemory}, {QStringLiteral("spatial_reasoning"), spatialReasoning}}});
}

// Keeps the order of the list, so comparing the ids checks the sorting as well as the selection.
QStringList resultIds(const QList<ArcadeSavedCheck> &checks)
{
    QStringList ids;
    for (const ArcadeSavedCheck &check : checks)
        ids.append(check.resultId());
    return ids;
}

QStringList gameIds(const QList<ArcadeGameDefinition> &games)
{
    QStringList ids;
    for (const ArcadeGameDefinition &game : games)
        ids.append(game.id);
    return ids;
}
} // namespace

// Qt Test runs the private slots as separate tests. nextGames is run once for each row that
// nextGames_data adds.
class ArcadeCheckFeedbackTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void savedCheckFaces()
    {
        const ArcadeSavedCheck reading(readingCheck(QStringLiteral("read-1"), "2024-05-01T08:01:00Z"));
        QCOMPARE(reading.checkId(), QStringLiteral("quick_reading_check"));
        QCOMPARE(reading.resultId(), QStringLiteral("read-1"));
        QCOMPARE(reading.playerId(), QStringLiteral("learner-1"));
        // A reading check has no battery behind it but still presents itself as one module, and
        // its level comes back as the difficulty.
        QCOMPARE(reading.modules().size(), 1);
        QCOMPARE(reading.difficulty(), 1);
        QVERIFY(reading.reading() && !reading.battery());
        QStringList keys;
        for (const ArcadeCheckMetric &metric : reading.metrics())
            keys.append(metric.key());
        // A key is the module id, a colon and the skill id. The comparison also fixes the order of
        // the metrics.
        QCOMPARE(keys, QStringList({"quick_reading_check:comprehension", "quick_reading_check:word_recognition",
                                    "quick_reading_check:vocabulary"}));

        const ArcadeSavedCheck attention(battery_rounds::battery(QStringLiteral("attention_profile"),
                                                                 QStringLiteral("run-1"),
                                                                 moment("2024-05-01T09:00:00Z"), {60000, 60000}, 6, 3));
        QCOMPARE(attention.checkId(), QStringLiteral("attention_profile"));
        // Two modules of 60000 ms each after a 09:00 start give 09:02, so completion is derived
        // from the start and the durations.
        QCOMPARE(attention.completedAt(), moment("2024-05-01T09:02:00Z"));
        QCOMPARE(attention.difficulty(), 3);
        keys.clear();
        for (const ArcadeCheckMetric &metric : attention.metrics()) {
            keys.append(metric.key());
            QCOMPARE(metric.value, 0.75);
        }
        // Inhibition is measured by both modules. The module prefix keeps the two values apart;
        // with the skill id alone one would be taken for the other.
        QCOMPARE(keys, QStringList({"space_radar:selective_attention", "space_radar:inhibition",
                                    "space_radar:sustained_attention", "colour_clash:cognitive_flexibility",
                                    "colour_clash:inhibition", "colour_clash:processing_speed"}));
        // Asked from both sides, because the answer must not depend on which check is the left
        // operand.
        QVERIFY(!attention.isComparableTo(reading) && !reading.isComparableTo(attention));
    }

    void readingChecksCompareByContent()
    {
        const ArcadeSavedCheck first(readingCheck(QStringLiteral("r1"), "2024-05-01T08:01:00Z"));
        const ArcadeSavedCheck second(readingCheck(QStringLiteral("r2"), "2024-05-02T08:01:00Z"));
        // The ids and completion days differ, yet level, language and passage agree, and that is
        // enough to compare.
        QVERIFY(first.isComparableTo(second));
        // Another passage is another content version.
        QuickReadingCheckEngine hen(ArcadeReadingPassage::current(1, QStringLiteral("en"),
                                                                  {QStringLiteral("check-v2-en-1-bus")}));
        while (const std::optional<ArcadeReadingQuestion> question = hen.current())
            hen.answer(question->options.constFirst(), 1000);
        // Learner, level and language match the first check, so the refusal below can only come
        // from the passage.
        const ArcadeSavedCheck other(hen.result(moment("2024-05-03T08:00:00Z"), moment("2024-05-03T08:01:00Z"), 60000,
                                                QStringLiteral("learner-1"), QStringLiteral("r3"), QString(), 10s));
        QVERIFY(!first.isComparableTo(other));
        QVERIFY(!first.isComparableTo(ArcadeSavedCheck(readingCheck(QStringLiteral("r4"), "2024-05-03T08:01:00Z", 2))));
    }

    void historyKeepsOneLanguageNewestFirst()
    {
        // The Afrikaans battery run is the newest of the three, so its absence shows the language
        // filter at work. The reading checks go in oldest first, so an unsorted result would fail
        // too.
        const QList<ArcadeSavedCheck> history = ArcadeAssessmentFeedbackService::history(
            {battery_rounds::battery(QStringLiteral("memory_check"), QStringLiteral("af-run"),
                                     moment("2024-05-03T09:00:00Z"), {60000}, 5, 2, QStringLiteral("af"))},
            QStringLiteral("en"),
            {readingCheck(QStringLiteral("early"), "2024-05-01T08:01:00Z"),
             readingCheck(QStringLiteral("late"), "2024-05-02T08:01:00Z")});
        QCOMPARE(resultIds(history), QStringList({"late", "early"}));

        // The memory check starts at 07:59 and runs for one minute, so it completes at 08:00:00,
        // the same instant as both reading checks. All three tie and the order has to come from
        // the tie rule.
        const QList<ArcadeSavedCheck> mixed = ArcadeAssessmentFeedbackService::history(
            {memoryCheck(QStringLiteral("memory"), "2024-05-01T07:59:00Z", 0.5, 0.5)}, QStringLiteral("en"),
            {readingCheck(QStringLiteral("same-a"), "2024-05-01T08:00:00Z"),
             readingCheck(QStringLiteral("same-b"), "2024-05-01T08:00:00Z")});
        // Reading checks before battery checks, and equal times keep that order.
        QCOMPARE(resultIds(mixed), QStringList({"same-a", "same-b", "memory"}));
    }

    void previousComparableSkipsWhatCannotCompare()
    {
        const ArcadeSavedCheck check(memoryCheck(QStringLiteral("now"), "2024-05-10T09:00:00Z", 0.625, 0.625));
        // The first six entries are each unfit: the check itself, one at the same instant, a later
        // one, another difficulty, another battery and a reading check. The last two both fit,
        // with the older one first, so taking the first match would return "oldest" instead of
        // "previous".
        const QList<ArcadeSavedCheck> history = {
            check,
            ArcadeSavedCheck(memoryCheck(QStringLiteral("same-instant"), "2024-05-10T09:00:00Z", 0.5, 0.5)),
            ArcadeSavedCheck(memoryCheck(QStringLiteral("later"), "2024-05-11T09:00:00Z", 0.5, 0.5)),
            ArcadeSavedCheck(memoryCheck(QStringLiteral("other-difficulty"), "2024-05-09T09:00:00Z", 0.5, 0.5, 3)),
            ArcadeSavedCheck(battery_rounds::battery(QStringLiteral("attention_profile"), QStringLiteral("attention"),
                                                     moment("2024-05-09T10:00:00Z"), {60000, 60000})),
            ArcadeSavedCheck(readingCheck(QStringLiteral("reading"), "2024-05-09T11:00:00Z")),
            ArcadeSavedCheck(memoryCheck(QStringLiteral("oldest"), "2024-05-01T09:00:00Z", 0.5, 0.5)),
            ArcadeSavedCheck(memoryCheck(QStringLiteral("previous"), "2024-05-05T09:00:00Z", 0.5, 0.5)),
        };
        const std::optional<ArcadeSavedCheck> previous =
            ArcadeAssessmentFeedbackService::previousComparable(check, history);
        // Has to come before the dereference: QVERIFY leaves the slot on failure, so an empty
        // optional is not read.
        QVERIFY(previous);
        QCOMPARE(previous->resultId(), QStringLiteral("previous"));
        // The first six entries hold nothing comparable, so the answer is an empty optional and
        // not the nearest misfit.
        QVERIFY(!ArcadeAssessmentFeedbackService::previousComparable(check, history.mid(0, 6)));
    }

    void changesSinceThePreviousCheck()
    {
        const ArcadeSavedCheck check(memoryCheck(QStringLiteral("now"), "2024-05-10T09:00:00Z", 0.625, 0.75));
        const ArcadeSavedCheck previous(memoryCheck(QStringLiteral("then"), "2024-05-05T09:00:00Z", 0.5, 0.875));
        const ArcadeCheckChanges changes = ArcadeAssessmentFeedbackService::changes(check, previous);
        // A change is the newer value minus the older: 0.625 - 0.5 = 0.125 is a gain and 0.75 -
        // 0.875 = -0.125 a loss. The inputs are multiples of one eighth, which a double holds
        // exactly, so no rounding error enters.
        QCOMPARE(changes, ArcadeCheckChanges({{QStringLiteral("cargo_recall:visual_memory"), 0.125},
                                              {QStringLiteral("cargo_recall:spatial_reasoning"), -0.125}}));
        // Difficulty 3 against 2 is not comparable, and the result is then empty and not a
        // difference between unlike checks.
        const ArcadeSavedCheck harder(memoryCheck(QStringLiteral("hard"), "2024-05-05T09:00:00Z", 0.5, 0.875, 3));
        QVERIFY(ArcadeAssessmentFeedbackService::changes(check, harder).isEmpty());
        // No previous check is valid input, so what previousComparable returns can be passed on
        // without testing it first.
        QVERIFY(ArcadeAssessmentFeedbackService::changes(check, std::nullopt).isEmpty());
    }

    // The skills column holds one list per module, in module order. The games column is the
    // expected order, best suggestion first.
    void nextGames_data()
    {
        QTest::addColumn<QString>("assessmentId");
        QTest::addColumn<QList<ArcadeSkillResults>>("skills");
        QTest::addColumn<QStringList>("games");
        const auto skill = [](const char *id, double value) { return std::pair(QString::fromLatin1(id), value); };
        // Only visual memory is low here. The module's own game comes first, followed by
        // memory_match, which is not a module of this check.
        QTest::newRow("memory: weak visual memory")
            << "memory_check"
            << QList<ArcadeSkillResults>{{skill("visual_memory", 0.5), skill("spatial_reasoning", 0.9)}}
            << QStringList{"cargo_recall", "memory_match"};
        // Two values sit exactly at 0.8 and still do not count as weak, so the games stay in
        // module order.
        QTest::newRow("attention: nothing weak")
            << "attention_profile"
            << QList<ArcadeSkillResults>{{skill("selective_attention", 0.8), skill("inhibition", 0.9),
                                          skill("sustained_attention", 1.0)},
                                         {skill("cognitive_flexibility", 0.8), skill("inhibition", 0.9),
                                          skill("processing_speed", 0.85)}}
            << QStringList{"space_radar", "colour_clash"};
        // Differs from the row above in one number: processing speed drops from 0.85 to 0.79, just
        // under 0.8. That moves colour_clash, the module that measured it, to the front.
        QTest::newRow("attention: weak processing speed")
            << "attention_profile"
            << QList<ArcadeSkillResults>{{skill("selective_attention", 0.8), skill("inhibition", 0.9),
                                          skill("sustained_attention", 1.0)},
                                         {skill("cognitive_flexibility", 0.8), skill("inhibition", 0.9),
                                          skill("processing_speed", 0.79)}}
            << QStringList{"colour_clash", "space_radar"};
    }
    void nextGames()
    {
        QFETCH(QString, assessmentId);
        QFETCH(QList<ArcadeSkillResults>, skills);
        QFETCH(QStringList, games);
        const ArcadeSavedCheck check(battery_rounds::battery(assessmentId, QStringLiteral("run"),
                                                             moment("2024-05-01T09:00:00Z"), {60000, 60000}, 5, 2,
                                                             QStringLiteral("en"), skills));
        QCOMPARE(gameIds(ArcadeAssessmentFeedbackService::nextGames(check)), games);
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its generated .moc has to be included here,
// after the class, for the test to link.
KESTROVA_GUILESS_TEST_MAIN(ArcadeCheckFeedbackTest)
#include "arcade_check_feedback_test.moc"
