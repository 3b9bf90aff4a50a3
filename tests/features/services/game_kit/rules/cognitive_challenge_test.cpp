/*
 * Pins down the trials that CognitiveChallenge produces for four games from a language, stage,
 * seed and step. Its maps() function gives eight trials as key-value maps, which the tests compare
 * with stored JSON or take apart to work out the answer again from the prompt, rule or sequence.
 * Steps run from 1 to 25 and the expected content changes at 6, 11 and 16, so several checks
 * branch on those numbers. The last test puts generated trials into a mission document that
 * ArcadeRewardSession has to parse. The colour lists and helper functions at the top are shared by
 * the tests.
 */
#include "local/mission_docs.h"
#include "local/reward_docs.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/arcade_reward_session.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "features/services/game_kit/rules/cognitive_challenge.h"
#include "features/services/game_kit/rules/cognitive_pattern.h"
#include "core/utils/exact_json.h"

#include <QTest>

namespace {
const QStringList kChallengeGames{"space_scan", "space_radar", "cargo_recall", "colour_clash"};
// A colour is handled by its index in this list, and kChallengeInks holds the ink of the same
// colour at the same index, so the two lists must be reordered together. Index 0 is "green" with
// 0xFF75E6CE, which appears as 4285916878 in the stored JSON.
const QStringList kChallengeNames{"green", "yellow", "purple", "pink"};
// These values do not fit a signed 32-bit int, hence qint64: 0xFF75E6CE would turn negative and no
// longer match the positive number in a trial map.
const QList<qint64> kChallengeInks{0xFF75E6CE, 0xFFFFD878, 0xFFB49CFF, 0xFFFF9AAD};

// Turns the maps into one JSON array so that a whole generation can be compared byte for byte.
// QVariantMap keeps its keys sorted, so the order in which fields were inserted has no effect,
// while the order of the trials does.
QByteArray canonical(const QList<QVariantMap> &maps)
{
    QVariantList list;
    for (const QVariantMap &map : maps)
        list.append(map);
    return ExactJson::write(list);
}

QStringList textsOf(const QVariant &value)
{
    return value.toStringList();
}

// The fields in which two patterns of the same size differ, as (cell, field) pairs.
QList<std::pair<int, int>> patternDifferences(const QString &a, const QString &b)
{
    // Both strings have to be ones that parse() accepts, because its results are dereferenced
    // directly. A parsed pattern is a list of cells with four numbers in each: comparing
    // "cg2:4,1,2,0;4,1,3,0" with "cg2:4,1,2,0;4,1,3,1" gives the single pair (1, 3).
    const QList<QList<int>> left = *CognitivePattern::parse(a);
    const QList<QList<int>> right = *CognitivePattern::parse(b);
    QList<std::pair<int, int>> differences;
    // Walking the cells first and their fields second leaves the pairs sorted, and callers rely on
    // that: first() is the lowest changed field of the first changed cell.
    for (int cell = 0; cell < left.size(); ++cell) {
        for (int field = 0; field < 4; ++field) {
            if (left.at(cell).at(field) != right.at(cell).at(field))
                differences.append({cell, field});
        }
    }
    return differences;
}

// Returns the message of the ArgumentError that maps() raises, or an empty string when it raises
// nothing. The trials themselves are dropped, and an exception of another type passes through to
// the calling test.
QString challengeErrorOf(const QString &game, const QString &language, int stage, qint64 seed, int step)
{
    try {
        CognitiveChallenge::maps(game, language, stage, seed, step);
    } catch (const ArgumentError &error) {
        return error.message();
    }
    return QString();
}
} // namespace

class CognitiveChallengeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theRandomSource()
    {
        // A draw replaces the state with state * 1664525 + 1013904223, kept to 32 bits, so seed 0
        // leaves just the addend. The result is not the plain remainder of the state: 1013904223 %
        // 6 is 1, whereas the draw gives 2, which is what the upper sixteen bits, 15470, leave.
        CognitiveChallengeRandom random(0);
        QCOMPARE(random.draw(6), 2);
        QCOMPARE(random.state(), 1013904223u);
        // Called just for its effect on the state: even with a bound of 1 the generator moves on,
        // so leaving out such a draw would shift the ones that follow.
        random.draw(1);
        QCOMPARE(random.state(), 1196435762u);
        CognitiveChallengeRandom wrapped(0xFFFFFFFFu);
        wrapped.draw(1);
        // The product is computed in 64 bits and the cast keeps the low 32. Seed 0xFFFFFFFF acts
        // as minus one there, so the expected state is 1013904223 - 1664525 = 1012239698.
        QCOMPARE(wrapped.state(), quint32(0xFFFFFFFFull * 1664525ull + 1013904223ull));
    }

    // The step is (track - 1) * 5 + level, so track 3, level 2 gives 2 * 5 + 2 = 12. Values out of
    // range must throw and not spill over into a neighbouring track: track 2, level 6 would
    // otherwise come out as 11, which is track 3, level 1.
    void stepFor()
    {
        QCOMPARE(CognitiveChallenge::stepFor(1, 1), 1);
        QCOMPARE(CognitiveChallenge::stepFor(3, 2), 12);
        QCOMPARE(CognitiveChallenge::stepFor(5, 5), 25);
        QVERIFY_THROWS_EXCEPTION(ArgumentError, CognitiveChallenge::stepFor(0, 3));
        QVERIFY_THROWS_EXCEPTION(ArgumentError, CognitiveChallenge::stepFor(2, 6));
    }

    // In the stored patterns ";" separates the cells and "," the four numbers of a cell. The wrong
    // options of space_scan change one number of the answer: in trial_0, 3 becomes 4 in the third
    // cell, while in the first cell 2 becomes 3 or 1 becomes 0. Numbers wrap round, as in trial_1,
    // where a 3 becomes 0.
    void goldenGenerations_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QByteArray>("golden");
        // Seed 0, stage 1, step 7, "en": any change in what is drawn, or in which order, shows here.
        QTest::newRow("space_scan") << "space_scan"
               << QByteArray(
               R"([{"answer":"cg2:0,1,2,0;1,1,3,0;3,1,0,0;5,1,2,0","clue":"Find the exact pattern. Check every shape, mark and position.","cognitiveStep":7,"options":["cg2:0,1,2,0;1,1,3,0;4,1,0,0;5,1,2,0","cg2:0,1,3,0;1,1,3,0;3,1,0,0;5,1,2,0","cg2:0,1,2,0;1,1,3,0;3,1,0,0;5,1,2,0","cg2:0,0,2,0;1,1,3,0;3,1,0,0;5,1,2,0"],"prompt":"cg2:0,1,2,0;1,1,3,0;3,1,0,0;5,1,2,0","responseWindowMs":17000,"sequence":[],"trialId":"trial_0"})"
               R"(,{"answer":"cg2:1,0,3,0;0,1,2,0;4,0,3,0;3,0,0,0","clue":"Find the exact pattern. Check every shape, mark and position.","cognitiveStep":7,"options":["cg2:1,0,3,0;0,1,2,0;4,0,0,0;3,0,0,0","cg2:1,0,3,0;0,1,2,0;4,0,3,0;3,0,0,0","cg2:1,0,3,0;0,1,2,0;4,1,3,0;3,0,0,0","cg2:1,0,3,0;0,1,2,0;4,0,3,0;4,0,0,0"],"prompt":"cg2:1,0,3,0;0,1,2,0;4,0,3,0;3,0,0,0","responseWindowMs":17000,"sequence":[],"trialId":"trial_1"})"
               R"(,{"answer":"cg2:4,0,0,0;4,0,0,0;0,0,3,0;5,0,3,0","clue":"Find the exact pattern. Check every shape, mark and position.","cognitiveStep":7,"options":["cg2:5,0,0,0;4,0,0,0;0,0,3,0;5,0,3,0","cg2:4,0,0,0;4,0,0,0;0,0,0,0;5,0,3,0","cg2:4,0,0,0;4,0,0,0;0,0,3,0;5,0,3,0","cg2:4,0,0,0;4,0,0,0;0,0,3,0;5,1,3,0"],"prompt":"cg2:4,0,0,0;4,0,0,0;0,0,3,0;5,0,3,0","responseWindowMs":17000,"sequence":[],"trialId":"trial_2"})"
               R"(,{"answer":"cg2:2,1,2,0;2,0,3,0;2,1,3,0;4,0,0,0","clue":"Find the exact pattern. Check every shape, mark and position.","cognitiveStep":7,"options":["cg2:2,1,2,0;2,0,3,0;3,1,3,0;4,0,0,0","cg2:2,1,2,0;2,1,3,0;2,1,3,0;4,0,0,0","cg2:2,1,2,0;2,0,3,0;2,1,3,0;4,0,0,0","cg2:2,1,2,0;2,0,3,0;2,1,3,0;4,0,1,0"],"prompt":"cg2:2,1,2,0;2,0,3,0;2,1,3,0;4,0,0,0","responseWindowMs":17000,"sequence":[],"trialId":"trial_3"})"
               R"(,{"answer":"cg2:0,0,2,0;3,0,1,0;1,1,3,0;3,1,1,0","clue":"Find the exact pattern. Check every shape, mark and position.","cognitiveStep":7,"options":["cg2:0,0,2,0;3,0,1,0;1,1,0,0;3,1,1,0","cg2:0,0,2,0;3,0,1,0;2,1,3,0;3,1,1,0","cg2:0,0,2,0;3,0,1,0;1,1,3,0;3,1,1,0","cg2:0,0,2,0;3,0,1,0;1,0,3,0;3,1,1,0"],"prompt":"cg2:0,0,2,0;3,0,1,0;1,1,3,0;3,1,1,0","responseWindowMs":17000,"sequence":[],"trialId":"trial_4"})"
               R"(,{"answer":"cg2:0,1,2,0;4,1,2,0;1,1,3,0;2,0,2,0","clue":"Find the exact pattern. Check every shape, mark and position.","cognitiveStep":7,"options":["cg2:0,1,2,0;4,1,2,0;1,1,0,0;2,0,2,0","cg2:0,1,2,0;4,1,2,0;2,1,3,0;2,0,2,0","cg2:0,1,2,0;4,1,2,0;1,1,3,0;2,1,2,0","cg2:0,1,2,0;4,1,2,0;1,1,3,0;2,0,2,0"],"prompt":"cg2:0,1,2,0;4,1,2,0;1,1,3,0;2,0,2,0","responseWindowMs":17000,"sequence":[],"trialId":"trial_5"})"
               R"(,{"answer":"cg2:3,0,3,0;4,0,3,0;3,1,3,0;4,1,0,0","clue":"Find the exact pattern. Check every shape, mark and position.","cognitiveStep":7,"options":["cg2:3,0,3,0;4,0,3,0;3,1,3,0;4,1,1,0","cg2:3,1,3,0;4,0,3,0;3,1,3,0;4,1,0,0","cg2:3,0,3,0;4,0,3,0;3,1,3,0;4,1,0,0","cg2:3,0,3,0;4,0,3,0;3,1,3,0;5,1,0,0"],"prompt":"cg2:3,0,3,0;4,0,3,0;3,1,3,0;4,1,0,0","responseWindowMs":17000,"sequence":[],"trialId":"trial_6"})"
               R"(,{"answer":"cg2:1,0,3,0;4,1,3,0;3,1,3,0;1,1,3,0","clue":"Find the exact pattern. Check every shape, mark and position.","cognitiveStep":7,"options":["cg2:1,0,3,0;4,1,3,0;3,1,3,0;1,1,3,0","cg2:1,0,3,0;4,1,3,0;4,1,3,0;1,1,3,0","cg2:1,1,3,0;4,1,3,0;3,1,3,0;1,1,3,0","cg2:1,0,0,0;4,1,3,0;3,1,3,0;1,1,3,0"],"prompt":"cg2:1,0,3,0;4,1,3,0;3,1,3,0;1,1,3,0","responseWindowMs":17000,"sequence":[],"trialId":"trial_7"}])");
        // All eight trials share one reference. In trial_3, which is not a target, the prompt
        // differs from it just in the last number, 1 against 0. The null answer is written out
        // with its key, so a generator that left the key out would not match these bytes.
        QTest::newRow("space_radar") << "space_radar"
               << QByteArray(
               R"([{"answer":"Scan","clue":"Tap only for an exact match. Otherwise wait.","cognitiveStep":7,"options":["Scan"],"prompt":"cg2:4,0,1,0;1,1,1,0;4,1,2,0;4,1,3,0","reference":"cg2:4,0,1,0;1,1,1,0;4,1,2,0;4,1,3,0","responseWindowMs":4140,"rule":"MATCH THE TARGET","sequence":[],"target":true,"trialId":"trial_0"})"
               R"(,{"answer":null,"clue":"Tap only for an exact match. Otherwise wait.","cognitiveStep":7,"options":["Scan"],"prompt":"cg2:4,0,1,0;1,1,1,0;4,0,2,0;4,1,3,0","reference":"cg2:4,0,1,0;1,1,1,0;4,1,2,0;4,1,3,0","responseWindowMs":4140,"rule":"MATCH THE TARGET","sequence":[],"target":false,"trialId":"trial_1"})"
               R"(,{"answer":"Scan","clue":"Tap only for an exact match. Otherwise wait.","cognitiveStep":7,"options":["Scan"],"prompt":"cg2:4,0,1,0;1,1,1,0;4,1,2,0;4,1,3,0","reference":"cg2:4,0,1,0;1,1,1,0;4,1,2,0;4,1,3,0","responseWindowMs":4140,"rule":"MATCH THE TARGET","sequence":[],"target":true,"trialId":"trial_2"})"
               R"(,{"answer":null,"clue":"Tap only for an exact match. Otherwise wait.","cognitiveStep":7,"options":["Scan"],"prompt":"cg2:4,0,1,0;1,1,1,0;4,1,2,0;4,1,3,1","reference":"cg2:4,0,1,0;1,1,1,0;4,1,2,0;4,1,3,0","responseWindowMs":4140,"rule":"MATCH THE TARGET","sequence":[],"target":false,"trialId":"trial_3"})"
               R"(,{"answer":null,"clue":"Tap only for an exact match. Otherwise wait.","cognitiveStep":7,"options":["Scan"],"prompt":"cg2:4,0,1,0;1,1,1,0;3,1,2,0;4,1,3,0","reference":"cg2:4,0,1,0;1,1,1,0;4,1,2,0;4,1,3,0","responseWindowMs":4140,"rule":"MATCH THE TARGET","sequence":[],"target":false,"trialId":"trial_4"})"
               R"(,{"answer":"Scan","clue":"Tap only for an exact match. Otherwise wait.","cognitiveStep":7,"options":["Scan"],"prompt":"cg2:4,0,1,0;1,1,1,0;4,1,2,0;4,1,3,0","reference":"cg2:4,0,1,0;1,1,1,0;4,1,2,0;4,1,3,0","responseWindowMs":4140,"rule":"MATCH THE TARGET","sequence":[],"target":true,"trialId":"trial_5"})"
               R"(,{"answer":"Scan","clue":"Tap only for an exact match. Otherwise wait.","cognitiveStep":7,"options":["Scan"],"prompt":"cg2:4,0,1,0;1,1,1,0;4,1,2,0;4,1,3,0","reference":"cg2:4,0,1,0;1,1,1,0;4,1,2,0;4,1,3,0","responseWindowMs":4140,"rule":"MATCH THE TARGET","sequence":[],"target":true,"trialId":"trial_6"})"
               R"(,{"answer":null,"clue":"Tap only for an exact match. Otherwise wait.","cognitiveStep":7,"options":["Scan"],"prompt":"cg2:4,0,1,0;1,1,1,0;4,1,2,0;4,1,3,1","reference":"cg2:4,0,1,0;1,1,1,0;4,1,2,0;4,1,3,0","responseWindowMs":4140,"rule":"MATCH THE TARGET","sequence":[],"target":false,"trialId":"trial_7"}])");
        // A sequence may repeat a pattern: trial_3 shows cg2:2,1,2,0 three times. The wrong
        // options again change one number of the answer, with wrapping: in trial_5 the leading 5
        // becomes 0.
        QTest::newRow("cargo_recall") << "cargo_recall"
               << QByteArray(
               R"([{"answer":"cg2:3,1,0,0","clue":"Remember the shapes AND their small details.","cognitiveStep":7,"options":["cg2:4,1,0,0","cg2:3,0,0,0","cg2:3,1,1,0","cg2:3,1,0,0"],"previewMs":2760,"prompt":"Which symbol was in position 3?","responseWindowMs":17000,"sequence":["cg2:0,1,2,0","cg2:1,1,3,0","cg2:3,1,0,0"],"trialId":"trial_0"})"
               R"(,{"answer":"cg2:0,1,0,0","clue":"Remember the shapes AND their small details.","cognitiveStep":7,"options":["cg2:0,0,0,0","cg2:0,1,1,0","cg2:1,1,0,0","cg2:0,1,0,0"],"previewMs":2760,"prompt":"Which symbol was in position 2?","responseWindowMs":17000,"sequence":["cg2:0,0,1,0","cg2:0,1,0,0","cg2:5,0,0,0"],"trialId":"trial_1"})"
               R"(,{"answer":"cg2:0,0,2,0","clue":"Remember the shapes AND their small details.","cognitiveStep":7,"options":["cg2:0,0,2,0","cg2:1,0,2,0","cg2:0,1,2,0","cg2:0,0,3,0"],"previewMs":2760,"prompt":"Which symbol was in position 3?","responseWindowMs":17000,"sequence":["cg2:0,1,2,0","cg2:2,0,0,0","cg2:0,0,2,0"],"trialId":"trial_2"})"
               R"(,{"answer":"cg2:2,1,2,0","clue":"Remember the shapes AND their small details.","cognitiveStep":7,"options":["cg2:2,1,3,0","cg2:2,1,2,0","cg2:2,0,2,0","cg2:3,1,2,0"],"previewMs":2760,"prompt":"Which symbol was in position 3?","responseWindowMs":17000,"sequence":["cg2:2,1,2,0","cg2:2,1,2,0","cg2:2,1,2,0"],"trialId":"trial_3"})"
               R"(,{"answer":"cg2:3,0,0,0","clue":"Remember the shapes AND their small details.","cognitiveStep":7,"options":["cg2:3,0,0,0","cg2:3,1,0,0","cg2:3,0,1,0","cg2:4,0,0,0"],"previewMs":2760,"prompt":"Which symbol was in position 3?","responseWindowMs":17000,"sequence":["cg2:4,0,2,0","cg2:3,1,3,0","cg2:3,0,0,0"],"trialId":"trial_4"})"
               R"(,{"answer":"cg2:5,0,2,0","clue":"Remember the shapes AND their small details.","cognitiveStep":7,"options":["cg2:0,0,2,0","cg2:5,0,2,0","cg2:5,0,3,0","cg2:5,1,2,0"],"previewMs":2760,"prompt":"Which symbol was in position 2?","responseWindowMs":17000,"sequence":["cg2:5,1,3,0","cg2:5,0,2,0","cg2:2,0,3,0"],"trialId":"trial_5"})"
               R"(,{"answer":"cg2:2,0,2,0","clue":"Remember the shapes AND their small details.","cognitiveStep":7,"options":["cg2:2,0,3,0","cg2:2,0,2,0","cg2:3,0,2,0","cg2:2,1,2,0"],"previewMs":2760,"prompt":"Which symbol was in position 2?","responseWindowMs":17000,"sequence":["cg2:1,1,3,0","cg2:2,0,2,0","cg2:0,1,2,0"],"trialId":"trial_6"})"
               R"(,{"answer":"cg2:3,0,3,0","clue":"Remember the shapes AND their small details.","cognitiveStep":7,"options":["cg2:3,0,0,0","cg2:3,0,3,0","cg2:4,0,3,0","cg2:3,1,3,0"],"previewMs":2760,"prompt":"Which symbol was in position 3?","responseWindowMs":17000,"sequence":["cg2:2,1,1,0","cg2:1,1,0,0","cg2:3,0,3,0"],"trialId":"trial_7"}])");
        // In trial_1 the prompt is "pink", the ink 4285916878 is that of green and the rule is INK
        // COLOUR, so the answer is "green". In trial_0 the rule is WRITTEN WORD, so the answer
        // repeats the prompt, "purple".
        QTest::newRow("colour_clash") << "colour_clash"
               << QByteArray(
               R"([{"answer":"purple","clue":"Read the rule before choosing.","cognitiveStep":7,"ink":4285916878,"options":["green","pink","yellow","purple"],"prompt":"purple","responseWindowMs":17000,"rule":"WRITTEN WORD","sequence":[],"trialId":"trial_0"})"
               R"(,{"answer":"green","clue":"Read the rule before choosing.","cognitiveStep":7,"ink":4285916878,"options":["green","purple","pink","yellow"],"prompt":"pink","responseWindowMs":17000,"rule":"INK COLOUR","sequence":[],"trialId":"trial_1"})"
               R"(,{"answer":"purple","clue":"Read the rule before choosing.","cognitiveStep":7,"ink":4290026751,"options":["yellow","pink","green","purple"],"prompt":"pink","responseWindowMs":17000,"rule":"INK COLOUR","sequence":[],"trialId":"trial_2"})"
               R"(,{"answer":"purple","clue":"Read the rule before choosing.","cognitiveStep":7,"ink":4294941357,"options":["pink","green","yellow","purple"],"prompt":"purple","responseWindowMs":17000,"rule":"WRITTEN WORD","sequence":[],"trialId":"trial_3"})"
               R"(,{"answer":"green","clue":"Read the rule before choosing.","cognitiveStep":7,"ink":4285916878,"options":["yellow","purple","green","pink"],"prompt":"pink","responseWindowMs":17000,"rule":"INK COLOUR","sequence":[],"trialId":"trial_4"})"
               R"(,{"answer":"green","clue":"Read the rule before choosing.","cognitiveStep":7,"ink":4290026751,"options":["purple","green","yellow","pink"],"prompt":"green","responseWindowMs":17000,"rule":"WRITTEN WORD","sequence":[],"trialId":"trial_5"})"
               R"(,{"answer":"green","clue":"Read the rule before choosing.","cognitiveStep":7,"ink":4285916878,"options":["pink","green","yellow","purple"],"prompt":"pink","responseWindowMs":17000,"rule":"INK COLOUR","sequence":[],"trialId":"trial_6"})"
               R"(,{"answer":"green","clue":"Read the rule before choosing.","cognitiveStep":7,"ink":4290026751,"options":["yellow","purple","pink","green"],"prompt":"green","responseWindowMs":17000,"rule":"WRITTEN WORD","sequence":[],"trialId":"trial_7"}])");
    }
    void goldenGenerations()
    {
        QFETCH(QString, game);
        QFETCH(QByteArray, golden);
        QCOMPARE(canonical(CognitiveChallenge::maps(game, "en", 1, 0, 7)), golden);
    }

    // The rows probe both sides of the limits: steps 1 and 25 pass while 0 and 26 fail, and stages
    // 0 and 4 fail while 1 and 3 pass. The language code is matched exactly, so "AF" and "en-ZA"
    // are refused although "af" and "en" are accepted.
    void refusals_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("refused");
        QTest::newRow("valid en") << "space_scan" << "en" << 1 << 1 << false;
        QTest::newRow("valid af") << "colour_clash" << "af" << 3 << 25 << false;
        QTest::newRow("AF") << "space_scan" << "AF" << 1 << 1 << true;
        QTest::newRow("en-ZA") << "space_scan" << "en-ZA" << 1 << 1 << true;
        QTest::newRow("step 0") << "space_radar" << "en" << 1 << 0 << true;
        QTest::newRow("step 26") << "space_radar" << "en" << 1 << 26 << true;
        QTest::newRow("stage 0") << "cargo_recall" << "en" << 0 << 5 << true;
        QTest::newRow("stage 4") << "cargo_recall" << "en" << 4 << 5 << true;
        QTest::newRow("a game outside the four") << "meteor_maths" << "en" << 1 << 5 << true;
    }
    void refusals()
    {
        QFETCH(QString, game);
        QFETCH(QString, language);
        QFETCH(int, stage);
        QFETCH(int, step);
        QFETCH(bool, refused);
        // The same message is expected whichever argument is at fault, and an accepted row must
        // yield an empty string.
        QCOMPARE(challengeErrorOf(game, language, stage, 3, step),
                 refused ? QStringLiteral("Invalid cognitive selection") : QString());
    }

    void sameInputsSameTrials()
    {
        for (const QString &game : kChallengeGames) {
            for (int step : {1, 6, 11, 16, 25}) {
                const QList<QVariantMap> maps = CognitiveChallenge::maps(game, "af", 2, 8812, step);
                QCOMPARE(CognitiveChallenge::maps(game, "af", 2, 8812, step), maps);
                QVERIFY(CognitiveChallenge::maps(game, "af", 2, 8813, step) != maps);
                // Just the low 32 bits of the seed count. There -1 and 4294967295 are the same
                // number, and 5 + 7 * 2^32 = 30064771077 reduces to 5. Two seeds that lie a
                // multiple of 2^32 apart therefore give equal trials.
                QCOMPARE(CognitiveChallenge::maps(game, "en", 1, -1, step),
                         CognitiveChallenge::maps(game, "en", 1, 4294967295, step));
                QCOMPARE(CognitiveChallenge::maps(game, "en", 1, 5, step),
                         CognitiveChallenge::maps(game, "en", 1, 5 + (qint64(7) << 32), step));
                // generate() returns the same trials as typed objects. The loop checks field by
                // field that entry i agrees with entry i of maps().
                const QList<ArcadeMissionTrial> trials = CognitiveChallenge::generate(game, "af", 2, 8812, step);
                QCOMPARE(trials.size(), 8);
                for (int i = 0; i < 8; ++i) {
                    QCOMPARE(maps.at(i).value("trialId"), QVariant(QStringLiteral("trial_%1").arg(i)));
                    QCOMPARE(trials.at(i).prompt, maps.at(i).value("prompt").toString());
                    QCOMPARE(trials.at(i).options, textsOf(maps.at(i).value("options")));
                    QCOMPARE(trials.at(i).cognitiveStep, std::optional<qint64>(step));
                }
            }
        }
    }

    void theStageMovesOnlyTheMutatedField()
    {
        for (int step = 1; step <= 25; ++step) {
            for (const QString &game : kChallengeGames) {
                const QList<QVariantMap> first = CognitiveChallenge::maps(game, "en", 1, 42, step);
                // True just when stages 2 and 3 both reproduce the trials of stage 1. That must
                // hold for all four games up to step 5 and for colour_clash at later steps too,
                // whereas space_radar must break it from step 6. For the other two games nothing
                // is asserted from step 6 on.
                const bool same = CognitiveChallenge::maps(game, "en", 2, 42, step) == first
                    && CognitiveChallenge::maps(game, "en", 3, 42, step) == first;
                if (game == QLatin1String("colour_clash") || step <= 5)
                    QVERIFY2(same, qPrintable(QStringLiteral("%1 at step %2").arg(game).arg(step)));
                else if (game == QLatin1String("space_radar"))
                    QVERIFY2(!same, qPrintable(QStringLiteral("%1 at step %2").arg(game).arg(step)));
            }
            if (step < 6)
                continue;
            for (int stage = 1; stage <= 3; ++stage) {
                const QList<QVariantMap> radar = CognitiveChallenge::maps("space_radar", "en", stage, 42, step);
                for (int i = 0; i < 8; ++i) {
                    if (radar.at(i).value("target").toBool())
                        continue;
                    const auto differences = patternDifferences(radar.at(i).value("prompt").toString(),
                                                                radar.at(i).value("reference").toString());
                    QCOMPARE(differences.size(), 1);
                    // Trial index and stage together choose the altered field. Trial 3 alters
                    // field 3 at stage 1, but field (3 + 3 - 1) % 4 = 1 at stage 3. The size check
                    // has to come first, because first() needs a list that is not empty.
                    QCOMPARE(differences.first().second, (i + stage - 1) % 4);
                }
            }
        }
    }

    void radarHasFourTargetsAndFourLures()
    {
        for (int step = 1; step <= 25; ++step) {
            for (qint64 seed : {0, 1, 77, 123456}) {
                // Deriving the stage from the seed varies it without another loop: seeds 0, 1, 77
                // and 123456 give stages 1, 2, 3 and 1.
                const QList<QVariantMap> maps = CognitiveChallenge::maps("space_radar", "af", 1 + seed % 3, seed, step);
                int targets = 0;
                const QString reference = maps.first().value("reference").toString();
                for (int i = 0; i < 8; ++i) {
                    const QVariantMap &map = maps.at(i);
                    QCOMPARE(map.value("reference").toString(), reference);
                    QCOMPARE(textsOf(map.value("options")), QStringList{"Skandeer"});
                    // value() returns an invalid QVariant for a missing key, so the presence of
                    // the key is checked separately. A trial that is not a target must still carry
                    // an answer entry, holding null.
                    QVERIFY(map.contains("answer"));
                    const auto differences = patternDifferences(map.value("prompt").toString(), reference);
                    if (map.value("target").toBool()) {
                        ++targets;
                        QCOMPARE(map.value("answer"), QVariant("Skandeer"));
                        QVERIFY(differences.isEmpty());
                        continue;
                    }
                    QVERIFY(ExactJson::isNull(map.value("answer")));
                    QVERIFY(!differences.isEmpty());
                    for (const auto &[cell, field] : differences)
                        QCOMPARE(cell, differences.first().first);
                    if (step >= 6) {
                        QCOMPARE(differences.size(), 1);
                    } else {
                        // The shape always moves, and the dot unless it comes round to where it was.
                        QCOMPARE(differences.first().second, 0);
                        // Trials 3 and 7 are the ones where i + 1 is a multiple of 4, so a lure at
                        // either index differs in one field. At index 1 the remainder is 2, and
                        // two fields must differ.
                        QCOMPARE(differences.size(), (i + 1) % 4 == 0 ? 1 : 2);
                    }
                }
                QCOMPARE(targets, 4);
            }
        }
    }

    void scanAndRecallOfferFourDistinctPatterns()
    {
        for (const QString &game : {QStringLiteral("space_scan"), QStringLiteral("cargo_recall")}) {
            for (int step = 1; step <= 25; ++step) {
                for (qint64 seed : {0, 5, 99, -40}) {
                    for (const QVariantMap &map : CognitiveChallenge::maps(game, "en", 2, seed, step)) {
                        const QStringList options = textsOf(map.value("options"));
                        // A set drops duplicates, so a size of 4 proves four different patterns.
                        // The count of 1 on the next line then shows that the answer is on offer
                        // and that no wrong option equals it.
                        QCOMPARE(QSet<QString>(options.cbegin(), options.cend()).size(), 4);
                        QCOMPARE(options.count(map.value("answer").toString()), 1);
                        for (const QString &option : options)
                            QVERIFY(CognitivePattern::supports(option));
                        // space_scan shows the wanted pattern as its prompt, while cargo_recall
                        // shows it earlier, in the sequence. contains() is enough there, since a
                        // sequence may hold the same pattern more than once.
                        if (game == QLatin1String("space_scan"))
                            QCOMPARE(map.value("prompt"), map.value("answer"));
                        else
                            QVERIFY(textsOf(map.value("sequence")).contains(map.value("answer").toString()));
                    }
                }
            }
        }
    }

    void cargoRecallPrompts()
    {
        for (int step : {1, 10, 11, 25}) {
            const QList<QVariantMap> maps = CognitiveChallenge::maps("cargo_recall", "en", 1, 31, step);
            for (int i = 0; i < 8; ++i) {
                const QStringList sequence = textsOf(maps.at(i).value("sequence"));
                // Integer division lengthens the sequence by one every four steps: steps 1, 10, 11
                // and 25 give 2, 4, 4 and 8 patterns.
                QCOMPARE(sequence.size(), (step - 1) / 4 + 2);
                const QString prompt = maps.at(i).value("prompt").toString();
                const QString answer = maps.at(i).value("answer").toString();
                if (step > 10 && i % 2 == 1) {
                    // Counting from 0 and splitting on spaces, word 3 of "Which symbol was 2 from
                    // the END?" is the number. The prompt is rebuilt from it and compared first,
                    // so a different wording fails there before the number serves as an index. A
                    // count of 1 means the last pattern, at size() - 1.
                    const int back = prompt.section(' ', 3, 3).toInt();
                    QCOMPARE(prompt, QStringLiteral("Which symbol was %1 from the END?").arg(back));
                    QCOMPARE(sequence.at(sequence.size() - back), answer);
                } else {
                    // Here the number is word 5 with the question mark attached, as in "3?".
                    // Without chopped(1) the conversion would fail and give 0. Positions start at
                    // 1, so position 3 is index 2.
                    const int position = prompt.section(' ', 5, 5).chopped(1).toInt();
                    QCOMPARE(prompt, QStringLiteral("Which symbol was in position %1?").arg(position));
                    QCOMPARE(sequence.at(position - 1), answer);
                }
            }
        }
        // Step 12 and trial index 1 meet both conditions for counting from the end: a step above
        // 10 and an odd index.
        const QVariantMap afrikaans = CognitiveChallenge::maps("cargo_recall", "af", 1, 31, 12).at(1);
        QVERIFY(afrikaans.value("prompt").toString().endsWith(" van die EINDE af?"));
        QCOMPARE(afrikaans.value("clue"), QVariant("Onthou die vorms EN hul klein besonderhede."));
    }

    void colourClash()
    {
        for (int step = 1; step <= 25; ++step) {
            const QList<QVariantMap> maps = CognitiveChallenge::maps("colour_clash", "en", 1, step * 13, step);
            QList<int> rules;
            for (int i = 0; i < 8; ++i) {
                const QVariantMap &map = maps.at(i);
                const int word = int(kChallengeNames.indexOf(map.value("prompt").toString()));
                const int ink = int(kChallengeInks.indexOf(map.value("ink").toLongLong()));
                // indexOf() gives -1 for an unknown name or ink, and both numbers serve as list
                // indexes further down.
                QVERIFY(word >= 0 && ink >= 0);
                QStringList options = textsOf(map.value("options"));
                // The options come in varying order, so both lists are sorted to check that the
                // four names appear once each.
                options.sort();
                QStringList names = kChallengeNames;
                names.sort();
                QCOMPARE(options, names);
                QCOMPARE(map.contains("frameInk"), step >= 11);
                QCOMPARE(map.contains("flankers"), step > 15);
                QCOMPARE(map.value("clue").toString(), step < 16 ? "Read the rule before choosing."
                                                                 : "Use only the centre word. Ignore the surrounding words.");
                // With four colours, the offsets 1 and 3 pick the neighbours on either side of the
                // centre word, and neither repeats it. For "green", index 0, they are "yellow" and
                // "pink".
                if (step > 15)
                    QCOMPARE(textsOf(map.value("flankers")),
                             QStringList({kChallengeNames.at((word + 1) % 4), kChallengeNames.at((word + 3) % 4)}));
                // Up to step 5, word and ink agree in the four odd trials and clash in the four
                // even ones. From step 6 they clash in all eight.
                if (step <= 5)
                    QCOMPARE(word == ink, i % 2 == 1);
                else
                    QVERIFY(word != ink);
                const QString rule = map.value("rule").toString();
                // The order of this list gives ruleIndex its meaning, 0 for ink, 1 for word and 2
                // for frame, and expectedRules below counts on the same numbers.
                const int ruleIndex = int(QStringList({"INK COLOUR", "WRITTEN WORD", "FRAME COLOUR"}).indexOf(rule));
                QVERIFY(ruleIndex >= 0);
                rules.append(ruleIndex);
                const qint64 frame = map.value("frameInk").toLongLong();
                const QString expected = ruleIndex == 0 ? kChallengeNames.at(ink)
                    : ruleIndex == 1                    ? kChallengeNames.at(word)
                                                        : kChallengeNames.at(kChallengeInks.indexOf(frame));
                QCOMPARE(map.value("answer").toString(), expected);
                if (map.contains("frameInk"))
                    QVERIFY(frame != map.value("ink").toLongLong());
            }
            // Sorting removes the order in which the rules came up and leaves how often each was
            // used. From step 11 that is three times ink, three times word and twice frame, eight
            // in all.
            std::sort(rules.begin(), rules.end());
            // The parentheses in QList<int>(8, 0) matter: they build eight zeros, the ink rule for
            // all trials, while braces would build a list of the two numbers 8 and 0.
            const QList<int> expectedRules = step <= 5   ? QList<int>(8, 0)
                : step <= 10                             ? QList<int>{0, 0, 0, 0, 1, 1, 1, 1}
                                                         : QList<int>{0, 0, 0, 1, 1, 1, 2, 2};
            QCOMPARE(rules, expectedRules);
        }
    }

    // The window column fits 20500 - 500 * step in all five rows: step 17 gives 20500 - 8500 =
    // 12000. The radar window follows no single line: it drops by 60 a step between the rows for 1
    // and 4 and again between 17 and 25, where 6440 - 8 * 60 = 5960, but it is longer at step 6
    // than at step 4. The preview also rises from step 4 to step 6.
    void windowsAndPreviews_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<qint64>("window");
        QTest::addColumn<qint64>("radarWindow");
        QTest::addColumn<qint64>("preview");
        QTest::newRow("1") << 1 << qint64(20000) << qint64(2300) << qint64(2200);
        QTest::newRow("4") << 4 << qint64(18500) << qint64(2120) << qint64(2020);
        QTest::newRow("6") << 6 << qint64(17500) << qint64(4200) << qint64(2850);
        QTest::newRow("17") << 17 << qint64(12000) << qint64(6440) << qint64(3720);
        QTest::newRow("25") << 25 << qint64(8000) << qint64(5960) << qint64(3040);
    }
    void windowsAndPreviews()
    {
        QFETCH(int, step);
        QFETCH(qint64, window);
        QFETCH(qint64, radarWindow);
        QFETCH(qint64, preview);
        for (const QString &game : kChallengeGames) {
            for (const QVariantMap &map : CognitiveChallenge::maps(game, "en", 1, 4, step)) {
                QCOMPARE(map.value("cognitiveStep"), QVariant(qint64(step)));
                QCOMPARE(map.value("responseWindowMs"), QVariant(game == "space_radar" ? radarWindow : window));
                // For the other three games the expected value is an invalid QVariant, which is
                // what value() returns when the key is absent.
                QCOMPARE(map.value("previewMs"), game == "cargo_recall" ? QVariant(preview) : QVariant());
            }
        }
    }

    void theLedgerAcceptsGeneratedMissions_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("track");
        QTest::addColumn<int>("stage");
        for (const QString &game : kChallengeGames) {
            // Steps 1, 11 and 16 at level 1.
            QTest::addRow("%s step 1", qPrintable(game)) << game << 1 << 1;
            // Track 3 at level 1 is step (3 - 1) * 5 + 1 = 11, the first step with a frame colour,
            // and track 4 gives 16, the first with flankers.
            QTest::addRow("%s step 11", qPrintable(game)) << game << 3 << 2;
            QTest::addRow("%s step 16", qPrintable(game)) << game << 4 << 3;
        }
    }
    void theLedgerAcceptsGeneratedMissions()
    {
        QFETCH(QString, game);
        QFETCH(int, track);
        QFETCH(int, stage);
        const RewardAccountSnapshot account = RewardAccountSnapshot::fromJson(
            RewardDocs::centreLearner().withPolicy().map(), RewardDocs::kLearner, RewardDocs::kTenant);
        const QVariantMap selection = MissionDocs::cognitiveSelection(game, track, 1);
        QVariantMap issued = MissionDocs::session(account, selection, MissionDocs::kSessionId,
                                                  MissionDocs::arcadeStage(game, track, 1, stage));
        QVariantList trials;
        // Takes the same track and level as the selection above, so that the step of the trials
        // belongs to the mission they are put into.
        const int step = CognitiveChallenge::stepFor(track, 1);
        for (const QVariantMap &map : CognitiveChallenge::maps(game, "en", stage, 2024, step))
            trials.append(map);
        // insert() replaces the value stored under "trials", so the generated trials take the
        // place of any that the helper supplied. This has to happen before resigned() runs,
        // because a later change to the document would not pass through that call.
        issued.insert("trials", trials);
        issued = MissionDocs::resigned(issued, selection);
        // The account, selection and session id are the ones the document was built from, which
        // leaves the exchanged trials as the part being tried.
        const ArcadeRewardSession session =
            ArcadeRewardSession::parse(issued, account, "scope-a", selection, MissionDocs::kSessionId);
        const QList<ArcadeMissionTrial> played = session.issuedTrials();
        QCOMPARE(played.size(), 8);
        // Checking the last prompt as well as the count shows that the final trial came through
        // parsing in its place.
        QCOMPARE(played.last().prompt, trials.last().toMap().value("prompt").toString());
    }
};

KESTROVA_GUILESS_TEST_MAIN(CognitiveChallengeTest)
#include "cognitive_challenge_test.moc"
