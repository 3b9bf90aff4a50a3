/*
 * Plays eight-trial missions through ArcadeMissionEngine and checks the trials it makes, the way
 * it judges answers and the session record it builds. Trials come either from the engine, with a
 * seeded QRandomGenerator wherever their content is checked, or from a list that a test supplies.
 * The path is the same throughout: current() gives the trial, answer() judges a value and moves
 * on, and session() yields a record once the eighth answer is in. The helpers at the top play
 * missions, build trials and work out expected results from the prompt text, independently of the
 * engine. Tests share no engine, so their order does not matter.
 */
#include "test_environment.h"

#include "../arcade_json_fixture.h"
#include "features/arcade/hub/platform/games/arcade_mission_engine.h"
#include "core/app_exception.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>

namespace {
// Start and end lie 60 seconds apart, which agrees with the 60000 ms that missionSummary passes as
// the duration.
const ArcadeTime kMissionStart{std::chrono::seconds(1'700'000'000)};
const ArcadeTime kMissionEnd{std::chrono::seconds(1'700'000'060)};

// Answers every remaining trial with its own answer (letting a radar wait trial pass).
void playRightThrough(ArcadeMissionEngine &engine, qint64 elapsedMs = 500)
{
    // The loop ends because an accepted answer moves the mission on, whether right or wrong. A
    // trial without an answer passes std::nullopt on, which the radar counts as a right wait.
    while (!engine.complete())
        engine.answer(engine.current().answer, elapsedMs);
}

// The prompts of the eight trials, each answered right.
QList<ArcadeMissionTrial> playedTrials(ArcadeMissionEngine &engine)
{
    QList<ArcadeMissionTrial> trials;
    while (!engine.complete()) {
        // Store the trial before answering: afterwards current() already shows the next one.
        trials.append(engine.current());
        engine.answer(engine.current().answer, 500);
    }
    return trials;
}

// Eight given trials read from their map form: trial i is "<prompt> i" with the options "a" and
// "b" and the answer "a"; `extra` (JSON members) is added to every trial.
QList<ArcadeMissionTrial> givenTrials(const QString &prompt, int count = 8, const QByteArray &extra = {})
{
    QList<ArcadeMissionTrial> trials;
    for (int i = 0; i < count; ++i) {
        // `extra` goes in after "sequence" with its own comma, so an empty `extra` leaves no
        // trailing comma. With "cognitiveStep":7 the object ends in
        // "sequence":[],"cognitiveStep":7}. The arg() calls are chained, so a prompt must not
        // itself contain a place marker such as %2.
        const QByteArray json = QStringLiteral(R"({"prompt":"%1 %2","options":["a","b"],"answer":"a","sequence":[]%3})")
                                    .arg(prompt)
                                    .arg(i)
                                    .arg(extra.isEmpty() ? QString() : QStringLiteral(",") + QString::fromUtf8(extra))
                                    .toUtf8();
        trials.append(ArcadeMissionTrial::fromJson(arcade_json::exactMap(json)));
    }
    return trials;
}

// Ids, times and device are constant, so two summaries of the same finished engine can be compared
// as a whole. Calling this before the eighth answer throws an AppException.
ArcadeGameSession missionSummary(const ArcadeMissionEngine &engine, const QStringList &skills = {"working_memory"})
{
    return engine.session("session-1", "player-1", kMissionStart, kMissionEnd, 60000, "desktop", skills);
}

// The message of the AppException that `act` throws; empty when it throws none.
template<typename Act>
QString missionErrorOf(Act act)
{
    // Only AppException is turned into text; an exception of another type leaves the helper and
    // fails the test.
    try {
        act();
    } catch (const AppException &error) {
        return error.message();
    }
    return QString();
}

// The value of a sum prompt "<a> <operator> <b> = ?".
qint64 missionSum(const QString &prompt)
{
    // The minus here is the mathematical sign, not the keyboard hyphen, so a prompt written with a
    // hyphen does not match.
    static const QRegularExpression sum(QStringLiteral("^(\\d+) ([+−×÷]) (\\d+) = \\?$"));
    const QRegularExpressionMatch match = sum.match(prompt);
    // −1 marks text that is no sum. The number answers checked here start at 0, so the caller's
    // comparison then fails.
    if (!match.hasMatch())
        return -1;
    const qint64 a = match.captured(1).toLongLong();
    const qint64 b = match.captured(3).toLongLong();
    const QString op = match.captured(2);
    if (op == QStringLiteral("+"))
        return a + b;
    if (op == QStringLiteral("−"))
        return a - b;
    if (op == QStringLiteral("×"))
        return a * b;
    // Only ÷ is left at this point. It must divide without remainder: 12 ÷ 3 gives 4, while 13 ÷ 3
    // gives −1 and so fails the comparison.
    return a % b == 0 ? a / b : -1;
}

// Every number in a text.
QList<qint64> missionNumbersIn(const QString &text)
{
    QList<qint64> numbers;
    // Signs are not read: "7 − 3 = ?" yields 7 and 3. Callers rely on the numbers keeping their
    // order in the text.
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    for (const QRegularExpressionMatch &match : digits.globalMatch(text))
        numbers.append(match.captured().toLongLong());
    return numbers;
}

// A number trial offers its answer n with n − 1, n + 1 and n + 2 (0, 1, 2, 3 for n = 0).
void verifyNumberOptions(const ArcadeMissionTrial &trial)
{
    // The trial must have an answer, since the optional is dereferenced unchecked.
    const qint64 n = trial.answer->toLongLong();
    QList<qint64> offered;
    for (const QString &option : trial.options)
        offered.append(option.toLongLong());
    // The options may come in any order, so they are sorted before the comparison. For the answer
    // 7 the sorted list must be 6, 7, 8, 9.
    std::sort(offered.begin(), offered.end());
    const QList<qint64> expected =
        n == 0 ? QList<qint64>{0, 1, 2, 3} : QList<qint64>{n - 1, n, n + 1, n + 2};
    // A failed QCOMPARE returns from this helper only: the running test is marked as failed, but
    // its loop goes on.
    QCOMPARE(offered, expected);
}
} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data, and QFETCH reads
// the row's columns by name. Column names and types must therefore agree in both.
class ArcadeMissionEngineTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // In `given`, −1 means that no list is passed and the engine makes its own trials. An empty
    // `error` means that construction must succeed.
    void construction_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("given");
        QTest::addColumn<QString>("error");
        const QString refused = QStringLiteral("Unsupported Arcade mission.");
        QTest::newRow("made trials") << "space_scan" << -1 << QString();
        QTest::newRow("eight given") << "space_scan" << 8 << QString();
        QTest::newRow("seven given") << "space_scan" << 7 << refused;
        QTest::newRow("nine given") << "space_scan" << 9 << refused;
        QTest::newRow("a game outside the nine") << "hangman" << -1 << refused;
        // This row passes a valid count of eight, so only the spelling of the game can cause the
        // refusal: game ids are case-sensitive.
        QTest::newRow("other letter case") << "Space_Scan" << 8 << refused;
    }
    void construction()
    {
        QFETCH(QString, game);
        QFETCH(int, given);
        QFETCH(QString, error);
        // The optional keeps "no list" apart from a list of the wrong length; only the second is
        // refused for its size.
        std::optional<QList<ArcadeMissionTrial>> trials;
        if (given >= 0)
            trials = givenTrials("given", given);
        // The engine is built and dropped inside the lambda, so one comparison covers both the
        // refused and the accepted rows.
        QCOMPARE(missionErrorOf([&] { ArcadeMissionEngine(1, game, trials, "en"); }), error);
    }

    // Levels run from 1 to 5. Values outside are moved to the nearest end instead of being
    // refused: 0 plays as 1 and 9 as 5.
    void levelsAreClamped_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("played");
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("5") << 5 << 5;
        QTest::newRow("9") << 9 << 5;
    }
    void levelsAreClamped()
    {
        QFETCH(int, level);
        QFETCH(int, played);
        QRandomGenerator random(7);
        ArcadeMissionEngine engine(level, "space_radar", std::nullopt, "en", random);
        QCOMPARE(engine.level(), played);
        // The window must follow the clamped level. Level 1 gives 2200 − 180 = 2020 and level 5
        // gives 1300; a request for level 9 also gives 1300, not 580.
        QCOMPARE(engine.focusWindow(), 2200 - 180 * played);
        playRightThrough(engine);
        const ArcadeGameSession round = missionSummary(engine);
        // The record carries the level in three places, and each must hold the clamped value
        // rather than the requested one.
        QCOMPARE(round.difficulty(), played);
        QCOMPARE(round.level(), std::optional<qint64>(played));
        QCOMPARE(round.extraMetric("finalDifficulty"), QVariant(qint64(played)));
    }

    void givenTrialsAreConsumedInOrder()
    {
        const QList<ArcadeMissionTrial> given =
            givenTrials("given", 8, R"("responseWindowMs":4000,"cognitiveStep":7)");
        ArcadeMissionEngine engine(3, "colour_clash", given, "en");
        // The trial's own responseWindowMs takes precedence. The level formula seen with the radar
        // would give 2200 − 540 = 1660 at level 3.
        QCOMPARE(engine.focusWindow(), 4000);
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(engine.current().prompt, QStringLiteral("given %1").arg(i));
            QCOMPARE(engine.responses().size(), i);
            // "b" is a shown option but the wrong one. Wrong answers are recorded and move the
            // mission on just as right ones do.
            engine.answer(QStringLiteral("b"), 300);
        }
        QVERIFY(engine.complete());
        // After the eighth answer current() stays on the last trial, so it can still be read once
        // the mission is complete.
        QCOMPARE(engine.current().prompt, QStringLiteral("given 7"));
        QCOMPARE(engine.correct(), 0);
    }

    void meteorMathsAtLevelFive()
    {
        QRandomGenerator random(11);
        ArcadeMissionEngine engine(5, "meteor_maths", std::nullopt, "en", random);
        const QList<ArcadeMissionTrial> trials = playedTrials(engine);
        // Sums fall on the even indexes. Of the odd ones only index 3 divides; 1, 5 and 7
        // multiply.
        const QStringList operators{"+", "×", "+", "÷", "+", "×", "+", "×"};
        for (int r = 0; r < 8; ++r) {
            const ArcadeMissionTrial &trial = trials.at(r);
            QVERIFY2(trial.prompt.contains(QStringLiteral(" %1 ").arg(operators.at(r))), qPrintable(trial.prompt));
            QCOMPARE(missionSum(trial.prompt), trial.answer->toLongLong());
            QCOMPARE(trial.clue, std::optional<QString>("Power the rocket with numbers."));
            verifyNumberOptions(trial);
        }
    }

    // `largest` is the upper bound for both terms of a sum or a difference at that level. Products
    // are not held to it.
    void meteorMathsLowerLevels_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("largest");
        QTest::newRow("1") << 1 << 5;
        QTest::newRow("2") << 2 << 12;
        QTest::newRow("4") << 4 << 20;
    }
    void meteorMathsLowerLevels()
    {
        QFETCH(int, level);
        QFETCH(int, largest);
        // One seed shows only eight trials, so twenty are tried to give the range limits a fair
        // chance of being hit.
        for (quint32 seed = 0; seed < 20; ++seed) {
            QRandomGenerator random(seed);
            ArcadeMissionEngine engine(level, "meteor_maths", std::nullopt, "af", random);
            const QList<ArcadeMissionTrial> trials = playedTrials(engine);
            for (int r = 0; r < 8; ++r) {
                const QString &prompt = trials.at(r).prompt;
                QCOMPARE(missionSum(prompt), trials.at(r).answer->toLongLong());
                verifyNumberOptions(trials.at(r));
                QCOMPARE(trials.at(r).clue, std::optional<QString>("Gee die vuurpyl krag met getalle."));
                // Even trials add. Odd trials multiply at level 4 and subtract at levels 1 and 2.
                const QString op = r % 2 == 0 ? "+" : level == 4 ? "×" : "−";
                QVERIFY2(prompt.contains(QStringLiteral(" %1 ").arg(op)), qPrintable(prompt));
                if (op != QStringLiteral("×")) {
                    const QList<qint64> terms = missionNumbersIn(prompt);
                    QVERIFY(terms.at(0) >= 1 && terms.at(0) <= largest && terms.at(1) >= 1 && terms.at(1) <= largest);
                    // In a difference the larger term comes first, so the answer does not fall
                    // below 0. A sum may have its terms in either order.
                    QVERIFY(terms.at(0) >= terms.at(1) || op == QStringLiteral("+"));
                }
            }
        }
    }

    void aZeroAnswerOffersZeroToThree()
    {
        // A difference of equal numbers: find a seed whose second trial is one.
        for (quint32 seed = 0; seed < 500; ++seed) {
            QRandomGenerator random(seed);
            ArcadeMissionEngine engine(1, "meteor_maths", std::nullopt, "en", random);
            // No value counts as a wrong answer here, not as an error, so this steps to the second
            // trial, which is a subtraction at level 1.
            engine.answer(std::nullopt, 0);
            if (engine.current().answer != QStringLiteral("0"))
                continue;
            verifyNumberOptions(engine.current());
            return;
        }
        // Reached only when none of the 500 seeds gives a zero answer. Without it the test would
        // pass having checked nothing.
        QFAIL("no trial with the answer 0");
    }

    // The rows lie on both sides of level 3, where the cost of the third kind of trial starts to
    // be doubled.
    void missionSuppliesCycle_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
        QTest::newRow("5") << 5;
    }
    void missionSuppliesCycle()
    {
        QFETCH(int, level);
        // Collected over all seeds, because a single mission has just two cost trials, at indexes
        // 2 and 5.
        bool oddCost = false;
        for (quint32 seed = 0; seed < 30; ++seed) {
            QRandomGenerator random(seed);
            ArcadeMissionEngine engine(level, "mission_supplies", std::nullopt, "en", random);
            const QList<ArcadeMissionTrial> trials = playedTrials(engine);
            for (int r = 0; r < 8; ++r) {
                const ArcadeMissionTrial &trial = trials.at(r);
                const QList<qint64> numbers = missionNumbersIn(trial.prompt);
                const qint64 answer = trial.answer->toLongLong();
                verifyNumberOptions(trial);
                // The three kinds repeat in a fixed order: indexes 0, 3 and 6 add, 1, 4 and 7 take
                // away fuel cells, and 2 and 5 take away a cost.
                switch (r % 3) {
                case 0:
                    QVERIFY(trial.prompt.contains("apples") && trial.prompt.contains("pears"));
                    QCOMPARE(answer, numbers.at(0) + numbers.at(1));
                    // The upper bound is exclusive here and inclusive for the pears. At level 3
                    // that allows 2 to 16 apples and 1 to 12 pears.
                    QVERIFY(numbers.at(0) >= 2 && numbers.at(0) < 5 * level + 2);
                    QVERIFY(numbers.at(1) >= 1 && numbers.at(1) <= 4 * level);
                    QCOMPARE(trial.clue, std::optional<QString>("Count both supplies."));
                    break;
                case 1:
                    QVERIFY(trial.prompt.contains("fuel cells"));
                    QCOMPARE(answer, numbers.at(0) - numbers.at(1));
                    QCOMPARE(trial.clue, std::optional<QString>("Find what is left."));
                    break;
                default:
                    QVERIFY(trial.prompt.contains("Revez"));
                    QCOMPARE(answer, numbers.at(0) - numbers.at(1));
                    QCOMPARE(trial.clue, std::optional<QString>("This is a story problem; your wallet is unchanged."));
                    oddCost = oddCost || numbers.at(1) % 2 == 1;
                    // Doubling also doubles the limit: at level 2 the cost is at most 8, at level
                    // 3 at most 24.
                    QVERIFY(numbers.at(1) <= (level >= 3 ? 8 * level : 4 * level));
                }
            }
        }
        // From level 3 the map's cost is doubled, so it is never odd.
        QCOMPARE(oddCost, level < 3);
    }

    void alienRiddles_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
        QTest::newRow("5") << 5;
    }
    void alienRiddles()
    {
        QFETCH(int, level);
        const QStringList shapes{"●", "▲", "■", "★"};
        for (quint32 seed = 0; seed < 20; ++seed) {
            QRandomGenerator random(seed);
            ArcadeMissionEngine engine(level, "alien_riddles", std::nullopt, "en", random);
            const QList<ArcadeMissionTrial> trials = playedTrials(engine);
            for (int r = 0; r < 8; ++r) {
                const ArcadeMissionTrial &trial = trials.at(r);
                // Items are parted by two spaces, so the split depends on that exact spacing.
                const QStringList items = trial.prompt.split(QStringLiteral("  "));
                // Shape patterns appear only in the odd trials of levels 1 and 2. The other trials
                // are number series, and from level 3 all eight are.
                if (r % 2 == 1 && level <= 2) {
                    const QString a = items.at(0);
                    // The partner is the first shape in the list that differs from a: ▲ when a is
                    // ●, and ● for any other a.
                    const QString b = a == shapes.at(0) ? shapes.at(1) : shapes.at(0);
                    QCOMPARE(items, QStringList({a, b, a, b, "?"}));
                    QCOMPARE(trial.answer, std::optional<QString>(a));
                    QStringList offered = trial.options;
                    offered.sort();
                    QStringList all = shapes;
                    all.sort();
                    QCOMPARE(offered, all);
                    QCOMPARE(trial.clue, std::optional<QString>("What comes next in the pattern?"));
                } else {
                    QCOMPARE(items.size(), 4);
                    const qint64 s = items.at(0).toLongLong();
                    const qint64 d = items.at(1).toLongLong() - s;
                    QVERIFY(s >= 1 && s <= 8);
                    // At levels 1 and 2 the step varies from 1 to 3. From level 3 it is fixed at
                    // level + 1, so 4 at level 3 and 6 at level 5.
                    QVERIFY(level <= 2 ? d >= 1 && d <= 3 : d == level + 1);
                    QCOMPARE(items.at(2).toLongLong(), s + 2 * d);
                    QCOMPARE(items.at(3), QStringLiteral("?"));
                    // The question mark stands for the fourth term. With s = 5 and d = 4 the
                    // prompt is 5, 9, 13, ? and the answer 17.
                    QCOMPARE(trial.answer->toLongLong(), s + 3 * d);
                    verifyNumberOptions(trial);
                }
            }
        }
    }

    void colourClashInkDiffersFromTheWord_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("en") << "en" << QStringList{"green", "yellow", "purple", "pink"};
        QTest::newRow("af-ZA") << "af-ZA" << QStringList{"groen", "geel", "pers", "pienk"};
    }
    void colourClashInkDiffersFromTheWord()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, names);
        // Entry i belongs to entry i of `names`, so positions in the two lists can be compared
        // directly. Reordering one list means reordering the other.
        const QList<qint64> inks{0xFF75E6CE, 0xFFFFD878, 0xFFB49CFF, 0xFFFF9AAD};
        const bool af = language.startsWith("af");
        for (quint32 seed = 0; seed < 20; ++seed) {
            QRandomGenerator random(seed);
            ArcadeMissionEngine engine(2, "colour_clash", std::nullopt, language, random);
            const QList<ArcadeMissionTrial> trials = playedTrials(engine);
            for (int r = 0; r < 8; ++r) {
                const ArcadeMissionTrial &trial = trials.at(r);
                const qsizetype word = names.indexOf(trial.prompt);
                // A trial without ink becomes 0, which is not in the list; indexOf then gives −1
                // and the next check fails.
                const qsizetype ink = inks.indexOf(trial.ink.value_or(0));
                QVERIFY(word >= 0 && ink >= 0);
                // Word and ink must differ, otherwise both rules would have the same answer and
                // the trial would test nothing.
                QVERIFY(word != ink);
                QStringList offered = trial.options;
                offered.sort();
                QStringList all = names;
                all.sort();
                QCOMPARE(offered, all);
                // The rule alternates. For the word "green" in the ink at index 2, an even trial
                // expects "purple" and an odd one "green".
                if (r % 2 == 0) {
                    QCOMPARE(trial.answer, std::optional<QString>(names.at(ink)));
                    QCOMPARE(trial.rule, std::optional<QString>(af ? "INKKLEUR" : "INK COLOUR"));
                } else {
                    QCOMPARE(trial.answer, std::optional<QString>(names.at(word)));
                    QCOMPARE(trial.rule, std::optional<QString>(af ? "GESKREWE WOORD" : "WRITTEN WORD"));
                }
            }
        }
    }

    // The number of items shown is the clamped level plus one, so level 0 plays as level 1 and
    // shows two.
    void cargoRecall_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("shown");
        QTest::newRow("0") << 0 << 2;
        QTest::newRow("3") << 3 << 4;
        QTest::newRow("5") << 5 << 6;
    }
    void cargoRecall()
    {
        QFETCH(int, level);
        QFETCH(int, shown);
        QRandomGenerator random(3);
        ArcadeMissionEngine engine(level, "cargo_recall", std::nullopt, "en", random);
        for (const ArcadeMissionTrial &trial : playedTrials(engine)) {
            QCOMPARE(trial.sequence.size(), shown);
            // The position is read from the prompt and then used to rebuild the whole text, which
            // also proves that the prompt holds nothing else.
            const qsizetype position = missionNumbersIn(trial.prompt).at(0);
            QCOMPARE(trial.prompt, QStringLiteral("Which cargo was in position %1?").arg(position));
            // Positions in the prompt count from 1, list indexes from 0.
            QCOMPARE(trial.answer, std::optional<QString>(trial.sequence.at(position - 1)));
            // Four options are offered even at level 1, where only two items are shown.
            QCOMPARE(trial.options.size(), 4);
            QVERIFY(trial.options.contains(*trial.answer));
        }
    }

    void spaceScan()
    {
        QRandomGenerator random(5);
        ArcadeMissionEngine engine(1, "space_scan", std::nullopt, "af", random);
        for (const ArcadeMissionTrial &trial : playedTrials(engine)) {
            QCOMPARE(trial.answer, std::optional<QString>(trial.prompt));
            QStringList offered = trial.options;
            offered.sort();
            // The expected list is written in code point order, the order that sort() gives these
            // symbols.
            QCOMPARE(offered, QStringList({"■", "▲", "◆", "●"}));
            QCOMPARE(trial.clue, std::optional<QString>("Vind presies dieselfde vorm."));
        }
    }

    // The rows also cover language tags in capitals and with a region, and a language other than
    // English and Afrikaans, which word_rocket accepts.
    void contentDecksNeverRepeat_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("level");
        QTest::newRow("word_rocket en 1") << "word_rocket" << "en" << 1;
        QTest::newRow("word_rocket AF 5") << "word_rocket" << "AF" << 5;
        QTest::newRow("word_rocket fr 3") << "word_rocket" << "fr" << 3;
        QTest::newRow("story_detective en-ZA 2") << "story_detective" << "en-ZA" << 2;
        QTest::newRow("story_detective af 5") << "story_detective" << "af" << 5;
    }
    void contentDecksNeverRepeat()
    {
        QFETCH(QString, game);
        QFETCH(QString, language);
        QFETCH(int, level);
        QRandomGenerator random(9);
        ArcadeMissionEngine engine(level, game, std::nullopt, language, random);
        QSet<QString> seen;
        for (const ArcadeMissionTrial &trial : playedTrials(engine)) {
            // The passage is part of the key, so two stories that ask the same question still
            // count as different trials.
            seen.insert(trial.prompt + trial.passage.value_or(QString()));
            QCOMPARE(trial.options.size(), 4);
            QVERIFY(trial.options.contains(*trial.answer));
            QVERIFY(trial.explanation.has_value());
            if (game == QLatin1String("word_rocket")) {
                // replace() changes the string in place, so it works on a copy of the prompt. The
                // explanation must be the sentence with the answer in its gap.
                QString filled = trial.prompt;
                QCOMPARE(trial.explanation, std::optional<QString>(filled.replace("___", *trial.answer)));
                QCOMPARE(trial.clue, std::optional<QString>(engine.afrikaans() ? "Kies die woord wat die sin voltooi."
                                                                               : "Choose the word that completes the sentence."));
            } else {
                QVERIFY(trial.passage.has_value());
                QVERIFY(!trial.clue.has_value());
            }
        }
        // The set drops duplicates, so a size of 8 means that no trial came twice.
        QCOMPARE(seen.size(), 8);
        QCOMPARE(missionSummary(engine).language(), engine.afrikaans() ? "af" : "en");
    }

    void storyInAnUnknownLanguageIsRefused()
    {
        // The refusal comes from the constructor, before there is a trial to play. word_rocket
        // takes the same "fr".
        QCOMPARE(missionErrorOf([] { ArcadeMissionEngine(1, "story_detective", std::nullopt, "fr"); }),
                 QStringLiteral("Unsupported Radur Avezereda language or difficulty."));
    }

    void spaceRadarPlan()
    {
        QRandomGenerator random(21);
        ArcadeMissionEngine engine(2, "space_radar", std::nullopt, "en", random);
        int taps = 0;
        QList<ArcadeMissionResponse> expected;
        for (int r = 0; r < 8; ++r) {
            // A copy, because the trial's target is still needed after answer() has moved the
            // engine on.
            const ArcadeMissionTrial trial = engine.current();
            QCOMPARE(trial.options, QStringList{"Launch"});
            QCOMPARE(trial.clue, std::optional<QString>("Tap only the STAR. Wait when you see a diamond."));
            QVERIFY(trial.target.has_value());
            if (*trial.target) {
                ++taps;
                QCOMPARE(trial.prompt, QStringLiteral("★"));
                QCOMPARE(trial.answer, std::optional<QString>("Launch"));
            } else {
                QCOMPARE(trial.prompt, QStringLiteral("◆"));
                QVERIFY(!trial.answer.has_value());
            }
            // Taps on the first four trials and waits on the rest.
            const bool tap = r < 4;
            const ArcadeMissionResponse response =
                engine.answer(tap ? std::optional<QString>("Launch") : std::nullopt, 400 + r);
            const bool right = tap == *trial.target;
            // The fields are set by position: correct, omission, commission, reaction time. Only a
            // right tap has a time; a right wait has none. Adding r gives each trial a different
            // time, so a mix-up between trials would show.
            const ArcadeMissionResponse want{right, *trial.target && !tap, !*trial.target && tap,
                                             right && tap ? std::optional<qint64>(400 + r) : std::nullopt};
            QCOMPARE(response, want);
            expected.append(want);
        }
        QCOMPARE(taps, 5);
        QCOMPARE(engine.responses(), expected);
        const ArcadeGameSession round = missionSummary(engine);
        // Taking a pointer to a member lets one counter serve all three flags.
        const auto count = [&](bool ArcadeMissionResponse::*field) {
            return qint64(std::count_if(expected.cbegin(), expected.cend(),
                                        [field](const ArcadeMissionResponse &r) { return r.*field; }));
        };
        QCOMPARE(round.omissionErrors(), std::optional<qint64>(count(&ArcadeMissionResponse::omission)));
        QCOMPARE(round.commissionErrors(), std::optional<qint64>(count(&ArcadeMissionResponse::commission)));
        QCOMPARE(round.correct(), count(&ArcadeMissionResponse::correct));
    }

    void noValueIsWrongOutsideTheRadar()
    {
        QRandomGenerator random(2);
        ArcadeMissionEngine engine(1, "space_scan", std::nullopt, "en", random);
        const ArcadeMissionResponse response = engine.answer(std::nullopt, 2000);
        // The whole response must equal a default-built one, so neither the omission flag nor a
        // reaction time may be set differently. It still counts as an answered trial.
        QCOMPARE(response, ArcadeMissionResponse{});
        QCOMPARE(engine.responses().size(), 1);
        playRightThrough(engine);
        // Outside the radar the two error counts are absent, which is not the same as zero.
        QCOMPARE(missionSummary(engine).omissionErrors(), std::nullopt);
        QCOMPARE(missionSummary(engine).commissionErrors(), std::nullopt);
    }

    void judgingErrorsChangeNothing_data()
    {
        QTest::addColumn<int>("answered");
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("error");
        QTest::newRow("after eight") << 8 << "a" << qint64(10) << "This mission has already finished.";
        // Both the time and the option are bad here, yet the message is the one for a finished
        // mission: that check comes first.
        QTest::newRow("after eight, even with a bad time") << 8 << "X" << qint64(-1) << "This mission has already finished.";
        QTest::newRow("-1 ms") << 3 << "a" << qint64(-1) << "Invalid argument (elapsedMs): must not be negative: -1";
        QTest::newRow("not an option") << 3 << "X" << qint64(10) << "Choose a shown option.";
        QTest::newRow("an option in other case") << 0 << "A" << qint64(10) << "Choose a shown option.";
    }
    void judgingErrorsChangeNothing()
    {
        QFETCH(int, answered);
        QFETCH(QString, value);
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, error);
        ArcadeMissionEngine engine(1, "colour_clash", givenTrials("given"), "en");
        for (int i = 0; i < answered; ++i)
            engine.answer(QStringLiteral("a"), 100);
        // Taken before the refused call, so that both the recorded answers and the place in the
        // mission can be compared afterwards.
        const QList<ArcadeMissionResponse> before = engine.responses();
        const QString prompt = engine.current().prompt;
        QCOMPARE(missionErrorOf([&] { engine.answer(value, elapsedMs); }), error);
        QCOMPARE(engine.responses(), before);
        QCOMPARE(engine.current().prompt, prompt);
        // After a refusal an unfinished mission must still accept a valid answer, and 0 ms is a
        // valid time. A finished one would throw here, outside missionErrorOf.
        if (answered < 8) {
            engine.answer(QStringLiteral("a"), 0);
            QCOMPARE(engine.responses().size(), answered + 1);
        }
    }

    void recordingBeforeTheEnd()
    {
        ArcadeMissionEngine engine(1, "space_scan", givenTrials("given"), "en");
        for (int i = 0; i < 7; ++i)
            engine.answer(QStringLiteral("a"), 100);
        // Seven answers are one short. The refused call leaves no mark: after the eighth answer
        // the same call succeeds.
        QCOMPARE(missionErrorOf([&] { missionSummary(engine); }), QStringLiteral("Complete the mission before recording it."));
        engine.answer(QStringLiteral("a"), 100);
        QCOMPARE(missionErrorOf([&] { missionSummary(engine); }), QString());
    }

    void reactionStatistics_data()
    {
        QTest::addColumn<QString>("game");
        // Per trial: the elapsed time of a right answer, or -1 for a wrong one.
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<QVariantList>("expected"); // mean, median, variability (null when absent)
        QTest::addColumn<qint64>("streak");
        const QVariant none;
        // The round brackets matter: they make eight entries of −1, while braces would make a list
        // of the two numbers 8 and −1.
        QTest::newRow("none right") << "colour_clash" << QList<qint64>(8, -1) << QVariantList{none, none, none}
                                    << qint64(0);
        // With these trials space_scan reports no reaction times, although score and streak still
        // count the right answers.
        QTest::newRow("right, but not timed") << "space_scan" << QList<qint64>(8, 700) << QVariantList{none, none, none}
                                              << qint64(8);
        // One time gives a mean and a median but no variability.
        QTest::newRow("one") << "colour_clash" << QList<qint64>{-1, 700, -1, -1, -1, -1, -1, -1}
                             << QVariantList{700.0, 700.0, none} << qint64(1);
        // The times sum to 3000, so the mean is 750; the median is the middle of 700 and 800. The
        // squared deviations sum to 50000 and are divided by the count 4, not by 3, which gives
        // 12500. The streak of 2 is the pair 600 and 800.
        QTest::newRow("four") << "colour_clash" << QList<qint64>{900, -1, 600, 800, -1, 700, -1, -1}
                              << QVariantList{750.0, 750.0, std::sqrt(12500.0)} << qint64(2);
        // An odd count takes the middle of the sorted times 100, 400, 1000. The squared deviations
        // from 500 are 160000, 250000 and 10000, and a third of their sum is 140000.
        QTest::newRow("three, odd median") << "colour_clash" << QList<qint64>{100, 1000, 400, -1, -1, -1, -1, -1}
                                           << QVariantList{500.0, 400.0, std::sqrt(140000.0)} << qint64(3);
    }
    void reactionStatistics()
    {
        QFETCH(QString, game);
        QFETCH(QList<qint64>, times);
        QFETCH(QVariantList, expected);
        QFETCH(qint64, streak);
        ArcadeMissionEngine engine(2, game, givenTrials("given"), "en");
        // Wrong answers get 50 ms so that counting them would show: in the row "four" the mean
        // would drop from 750 to 400.
        for (qint64 time : times)
            engine.answer(time < 0 ? QStringLiteral("b") : QStringLiteral("a"), time < 0 ? 50 : time);
        const ArcadeGameSession round = missionSummary(engine);
        const std::optional<double> got[] = {round.reactionTimeMean(), round.reactionTimeMedian(),
                                             round.reactionTimeVariability()};
        for (int i = 0; i < 3; ++i) {
            // Presence is compared first, because only a present value may be dereferenced below.
            QCOMPARE(got[i].has_value(), expected.at(i).isValid());
            if (got[i])
                QCOMPARE(*got[i], expected.at(i).toDouble());
        }
        const qint64 right = std::count_if(times.cbegin(), times.cend(), [](qint64 t) { return t >= 0; });
        QCOMPARE(round.correct(), right);
        QCOMPARE(round.incorrect(), 8 - right);
        QCOMPARE(round.attempts(), 8);
        // A right answer is worth 100 points, so four right out of eight give a score of 400 and
        // an accuracy of 0.5.
        QCOMPARE(round.score(), std::optional<qint64>(right * 100));
        QCOMPARE(round.accuracy(), std::optional<double>(right / 8.0));
        QCOMPARE(round.highestStreak(), std::optional<qint64>(streak));
    }

    void versionsAndTheJournalReader_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<bool>("cognitive");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("measurement");
        QTest::addColumn<QString>("content");
        // Trials of this kind set both versions to the same value, whatever the game. In the other
        // rows the content version depends on the game.
        QTest::newRow("cognitive list") << "space_scan" << true << "en" << "arcade-cognitive-v2" << "arcade-cognitive-v2";
        QTest::newRow("story") << "story_detective" << false << "af_ZA" << "arcade-assessment-fixed-v1"
                               << "story-detective-v1";
        QTest::newRow("words") << "word_rocket" << false << "en" << "arcade-assessment-fixed-v1" << "word-rocket-v2";
        QTest::newRow("maths") << "meteor_maths" << false << "af" << "arcade-assessment-fixed-v1" << "meteor_maths-v1";
        QTest::newRow("radar") << "space_radar" << false << "en" << "arcade-assessment-fixed-v1" << "space_radar-v1";
    }
    void versionsAndTheJournalReader()
    {
        QFETCH(QString, game);
        QFETCH(bool, cognitive);
        QFETCH(QString, language);
        QFETCH(QString, measurement);
        QFETCH(QString, content);
        QRandomGenerator random(4);
        std::optional<QList<ArcadeMissionTrial>> trials;
        if (cognitive)
            trials = givenTrials("cg2:0,0,0,0", 8, R"("cognitiveStep":7,"responseWindowMs":17000)");
        ArcadeMissionEngine engine(3, game, trials, language, random);
        playRightThrough(engine, 640);
        const ArcadeGameSession round = missionSummary(engine, {"visual_memory", "inhibition"});
        QCOMPARE(round.measurementVersion(), measurement);
        QCOMPARE(round.contentVersion(), content);
        QCOMPARE(round.language(), language.startsWith("af") ? "af" : "en");
        QCOMPARE(round.appVersion(), QString());
        QCOMPARE(round.gameId(), game);
        QCOMPARE(round.pack(), std::nullopt);
        QCOMPARE(round.practiceXp(), 0);
        // All eight answers are right, so each skill named in the call gets the full result of
        // 1.0.
        QCOMPARE(round.skillResult("visual_memory"), std::optional<double>(1.0));
        QCOMPARE(round.skillResult("inhibition"), std::optional<double>(1.0));
        QCOMPARE(round.extraMetric("adaptiveDifficulty"), QVariant(qint64(0)));
        QCOMPARE(round.extraMetric("cognitiveStep"), cognitive ? QVariant(qint64(7)) : QVariant());
        // finalDifficulty and adaptiveDifficulty are present in both cases; cognitiveStep is the
        // third and appears only with the cognitive list.
        QCOMPARE(round.extraMetrics().size(), cognitive ? 3 : 2);
        // Writing the record to its stored form and reading it back must give an equal record, so
        // a field lost or changed on the way fails here.
        QCOMPARE(ArcadeGameSession::fromJson(arcade_json::storedForm(round.toJson())), round);
        // A second call gives the same record, so building a summary does not alter the engine.
        QCOMPARE(missionSummary(engine, {"visual_memory", "inhibition"}), round);
    }
};

// The class declares Q_OBJECT in a .cpp file, so the code that moc generates has to be included
// after it; without that include the meta-object would be undefined when linking.
KESTROVA_GUILESS_TEST_MAIN(ArcadeMissionEngineTest)
#include "arcade_mission_engine_test.moc"
