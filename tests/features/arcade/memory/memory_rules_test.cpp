/*
 * Checks the scoring and board rules of a memory card game by calling them directly, with no
 * screen involved. A result starts in MemoryResult::calculate, may pass through withChallenge,
 * which returns a stamped copy and leaves the original as it was, and ends in timedStars or
 * toJson. MemoryLevelConfig and MemoryTimedChallenge supply the board sizes, preview times and
 * card symbols. Slots ending in _data fill a table, and Qt Test runs the slot of the same name
 * once per row. The tests share no mutable state, so they can run in any order.
 */
#include "test_environment.h"

#include "features/services/game_kit/rules/cognitive_pattern.h"
#include "core/app_exception.h"
#include "features/services/game_kit/rules/memory_level_config.h"
#include "features/arcade/memory/memory_result.h"
#include "features/services/game_kit/rules/memory_timed_challenge.h"

#include <QSet>
#include <QTest>

#include <optional>

namespace {
// Keeps the order in which entries() yields the keys, so comparing the returned list checks the
// field order of the JSON as well as its content.
QStringList orderedKeysOf(const OrderedJsonObject &json)
{
    QStringList keys;
    for (const auto &[key, value] : json.entries())
        keys.append(key);
    return keys;
}

// The order matters here, because toJson() compares this list with QCOMPARE and a moved field
// fails just like a missing one. A challenge puts its own keys in front of these.
const QStringList kMemoryResultFields = {"level",         "pairs",      "moves",           "timeSeconds",
                                         "accuracy",      "baseXp",     "accuracyBonus",   "speedBonus",
                                         "levelMultiplier", "xpGained"};
} // namespace

class MemoryRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Levels are clamped to 1..20, so -5 reads as 1 and 25 as 20. The preview shrinks by 0.18 s a
    // level up to 13: level 4 gives 3.0 - 3 * 0.18 = 2.46. At level 14, where the board stays at 8
    // x 8, it starts again at 2.0 and loses 0.2 s a level, reaching 0.8 at level 20.
    void forLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("clamped");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("preview");
        QTest::newRow("0") << 0 << 1 << 2 << 2 << 3.0;
        QTest::newRow("-5") << -5 << 1 << 2 << 2 << 3.0;
        QTest::newRow("1") << 1 << 1 << 2 << 2 << 3.0;
        QTest::newRow("4") << 4 << 4 << 3 << 4 << 2.46;
        QTest::newRow("8") << 8 << 8 << 5 << 6 << 1.74;
        QTest::newRow("12") << 12 << 12 << 7 << 8 << 1.02;
        QTest::newRow("13") << 13 << 13 << 8 << 8 << 0.84;
        QTest::newRow("14") << 14 << 14 << 8 << 8 << 2.0;
        QTest::newRow("19") << 19 << 19 << 8 << 8 << 1.0;
        QTest::newRow("20") << 20 << 20 << 8 << 8 << 0.8;
        QTest::newRow("25") << 25 << 20 << 8 << 8 << 0.8;
    }

    void forLevel()
    {
        QFETCH(int, level);
        QFETCH(int, clamped);
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(double, preview);
        const MemoryLevelConfig config = MemoryLevelConfig::forLevel(level);
        QCOMPARE(config.level, clamped);
        QCOMPARE(config.rows, rows);
        QCOMPARE(config.columns, columns);
        // Two cards make a pair, so a 3 x 4 board has 6 pairs. The integer division loses nothing,
        // since the boards in the table all have an even number of cells.
        QCOMPARE(config.pairCount(), rows * columns / 2);
        // Compared with a tolerance because the expected decimals have no exact binary form. The
        // message prints the actual value, which a bare QVERIFY would not show.
        QVERIFY2(std::abs(config.previewSeconds - preview) < 1e-9, qPrintable(QString::number(config.previewSeconds)));
    }

    // The rows fit XP = (base + accuracy bonus + speed bonus) * multiplier, rounded. For level 5,
    // base 80, accuracy 8 / 12 and bonuses 16 and 16 give 112 * 1.2 = 134.4, so 134. The accuracy
    // bonus fits base * (accuracy - 0.5) * 1.2, which is 0 at half accuracy and 60 % of the base
    // for a perfect board.
    void calculate_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("pairs");
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("accuracyBonus");
        QTest::addColumn<int>("speedBonus");
        QTest::addColumn<double>("multiplier");
        QTest::addColumn<int>("xp");
        QTest::addColumn<int>("storedSeconds");
        QTest::newRow("perfect fast") << 1 << 2 << 2 << 3 << 12 << 10 << 1.0 << 42 << 3;
        QTest::newRow("level 5") << 5 << 8 << 12 << 20 << 16 << 16 << 1.2 << 134 << 20;
        QTest::newRow("level 10") << 10 << 18 << 30 << 60 << 22 << 0 << 1.45 << 293 << 60;
        QTest::newRow("level 20") << 20 << 32 << 40 << 100 << 115 << 0 << 1.95 << 848 << 100;
        QTest::newRow("slow") << 1 << 2 << 2 << 6 << 12 << 0 << 1.0 << 32 << 6;
        // Moves 0 divide by 1 yet stay 0; the accuracy bonus stays capped at 60 %.
        QTest::newRow("no moves") << 1 << 2 << 0 << 3 << 12 << 10 << 1.0 << 42 << 3;
        // Zero seconds are stored as 1, so the stored time differs from the one passed in. This
        // happens only in calculate: withChallenge keeps 0 ms as 0 s.
        QTest::newRow("no time") << 1 << 2 << 2 << 0 << 12 << 10 << 1.0 << 42 << 1;
        QTest::newRow("half accuracy") << 1 << 4 << 8 << 100 << 0 << 0 << 1.0 << 40 << 100;
        // The level is not clamped here.
        QTest::newRow("level 30") << 30 << 2 << 2 << 100 << 12 << 0 << 2.0 << 64 << 100;
    }

    void calculate()
    {
        QFETCH(int, level);
        QFETCH(int, pairs);
        QFETCH(int, moves);
        QFETCH(int, seconds);
        QFETCH(int, accuracyBonus);
        QFETCH(int, speedBonus);
        QFETCH(double, multiplier);
        QFETCH(int, xp);
        QFETCH(int, storedSeconds);
        const MemoryResult result = MemoryResult::calculate(level, pairs, moves, seconds);
        QCOMPARE(result.level(), level);
        QCOMPARE(result.moves(), moves);
        QCOMPARE(result.timeSeconds(), storedSeconds);
        QCOMPARE(result.baseXp(), 10 * pairs);
        // Uses the same floor of one move as the code under test. With 2 pairs and 0 moves the
        // accuracy is 2.0, above 1, so only the bonus is capped and not the accuracy itself.
        QCOMPARE(result.accuracy(), double(pairs) / std::max(moves, 1));
        QCOMPARE(result.accuracyBonus(), accuracyBonus);
        QCOMPARE(result.speedBonus(), speedBonus);
        QVERIFY(std::abs(result.levelMultiplier() - multiplier) < 1e-9);
        QCOMPARE(result.xpGained(), xp);
        // A plain result counts as untimed although it already carries a version and a phase.
        // Those are defaults, so timed() must be asked before reading them as a challenge.
        QVERIFY(!result.timed());
        QCOMPARE(result.challengeVersion(), MemoryTimedChallenge::kVersion1);
        QCOMPARE(result.challengePhase(), 1);
        QVERIFY(!result.challengeElapsedMs());
        QCOMPARE(result.timedStars(), std::optional<int>());
    }

    // Milliseconds round up to whole seconds: 59001 ms becomes 60 s, the same as 60000 ms, and a
    // single millisecond already counts as 1 s.
    void withChallenge_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<int>("seconds");
        QTest::newRow("0 ms") << qint64(0) << 0;
        QTest::newRow("1 ms") << qint64(1) << 1;
        QTest::newRow("59001 ms") << qint64(59001) << 60;
        QTest::newRow("60000 ms") << qint64(60000) << 60;
    }

    void withChallenge()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(int, seconds);
        // Played in 20 s, so the stamped times in the table differ from it and show that
        // timeSeconds is replaced.
        const MemoryResult free = MemoryResult::calculate(5, 8, 12, 20);
        const MemoryResult timed = free.withChallenge(3, elapsedMs, 2, MemoryTimedChallenge::kVersion3);
        QCOMPARE(timed.timeSeconds(), seconds);
        QVERIFY(timed.timed());
        QCOMPARE(timed.challengeStep(), std::optional<int>(3));
        QCOMPARE(timed.challengeElapsedMs(), std::optional<qint64>(elapsedMs));
        QCOMPARE(timed.challengePhase(), 2);
        // The XP is not worked out again from the new time.
        QCOMPARE(timed.xpGained(), free.xpGained());
        QCOMPARE(timed.speedBonus(), free.speedBonus());
        QCOMPARE(timed.accuracy(), free.accuracy());
    }

    // Stars come from the stamped version, step, phase and time together with the moves of the
    // board, and must agree with what the challenge itself computes.
    void timedStars()
    {
        // Step 1 under v3 at phase 1: a 2 x 2 board (2 pairs), target 2 x 14 s.
        const MemoryTimedChallenge challenge(MemoryTimedChallenge::kVersion3, 1, 1);
        QCOMPARE(challenge.pairs(), 2);
        const MemoryResult board = MemoryResult::calculate(1, 2, 2, 5);
        const MemoryResult fast = board.withChallenge(1, 5000, 1, MemoryTimedChallenge::kVersion3);
        QCOMPARE(fast.timedStars(), std::optional<int>(challenge.stars(2, 5000)));
        QCOMPARE(fast.timedStars(), std::optional<int>(3));
        // The target is 28000 ms, so this run takes 30001 ms. That is more than 2 s over the
        // target and earns no star, but the value is still present and differs from the empty one
        // of an untimed result.
        const MemoryResult late = board.withChallenge(1, qint64(challenge.targetMs()) + 2001, 1,
                                                      MemoryTimedChallenge::kVersion3);
        QCOMPARE(late.timedStars(), std::optional<int>(0));
        // Invalid stamped values raise the challenge's errors.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, board.withChallenge(26, 5000, 1, MemoryTimedChallenge::kVersion3).timedStars());
        QVERIFY_THROWS_EXCEPTION(ArgumentError, board.withChallenge(1, 5000, 1, "memory-timed-v9").timedStars());
        // One move cannot clear two pairs, so the star calculation refuses it. calculate alone
        // accepts such counts, even 0 moves.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, MemoryResult::calculate(1, 2, 1, 5)
                                                    .withChallenge(1, 5000, 1, MemoryTimedChallenge::kVersion3)
                                                    .timedStars());
    }

    void toJson()
    {
        const MemoryResult free = MemoryResult::calculate(5, 8, 12, 20);
        QCOMPARE(orderedKeysOf(free.toJson()), kMemoryResultFields);
        const OrderedJsonObject freeJson = free.toJson();
        // The type is checked as well as the value, because a reader of the JSON may treat 1 and
        // 1.0 differently.
        QCOMPARE(freeJson.value("accuracy").typeId(), QMetaType::Double);
        QCOMPARE(freeJson.value("levelMultiplier").typeId(), QMetaType::Double);
        QCOMPARE(freeJson.value("xpGained").toLongLong(), 134);

        // Version 2 leaves the phase out even though one was passed in. Only version 3 writes
        // challengePhase, and it sits between the step and the elapsed time.
        const MemoryResult v2 = free.withChallenge(7, 40000, 1, MemoryTimedChallenge::kVersion2);
        QCOMPARE(orderedKeysOf(v2.toJson()),
                 QStringList({"challengeVersion", "challengeStep", "challengeElapsedMs"}) + kMemoryResultFields);
        const MemoryResult v3 = free.withChallenge(7, 40000, 2, MemoryTimedChallenge::kVersion3);
        const OrderedJsonObject v3Json = v3.toJson();
        QCOMPARE(orderedKeysOf(v3Json),
                 QStringList({"challengeVersion", "challengeStep", "challengePhase", "challengeElapsedMs"})
                     + kMemoryResultFields);
        QCOMPARE(v3Json.value("challengePhase").toLongLong(), 2);
        QCOMPARE(v3Json.value("timeSeconds").toLongLong(), 40);
    }

    // Only the exact lower-case text selects letters. Other spellings, a null and a value of
    // another type fall back to pictures instead of failing.
    void cardModes_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("mode");
        QTest::newRow("letters") << QVariant("letters") << int(MemoryCardMode::letters);
        QTest::newRow("Letters") << QVariant("Letters") << int(MemoryCardMode::pictures);
        QTest::newRow("null") << QVariant() << int(MemoryCardMode::pictures);
        QTest::newRow("number") << QVariant(3) << int(MemoryCardMode::pictures);
        QTest::newRow("pictures") << QVariant("pictures") << int(MemoryCardMode::pictures);
    }

    void cardModes()
    {
        QFETCH(QVariant, value);
        QFETCH(int, mode);
        QCOMPARE(int(memory_card_mode::fromValue(value)), mode);
        const MemoryCardMode read = memory_card_mode::fromValue(value);
        // The id must read back as the same mode, otherwise a stored choice would change when it
        // is loaded.
        QCOMPARE(memory_card_mode::fromValue(memory_card_mode::id(read)), read);
        QCOMPARE(memory_card_mode::label(MemoryCardMode::letters), QStringLiteral("Letters"));
        QCOMPARE(memory_card_mode::label(MemoryCardMode::pictures), QStringLiteral("Pictures"));
    }

    // The level passed to config() is only carried along: 42 comes back unclamped, although
    // forLevel() stops at 20. Rows, columns and preview come from the challenge.
    void config()
    {
        const MemoryTimedChallenge challenge(MemoryTimedChallenge::kVersion2, 1, 1);
        const MemoryLevelConfig config = challenge.config(42);
        QCOMPARE(config.level, 42);
        QCOMPARE(config.rows, challenge.rows());
        QCOMPARE(config.columns, challenge.columns());
        QCOMPARE(config.previewSeconds, 6.5);
        QCOMPARE(MemoryTimedChallenge(MemoryTimedChallenge::kVersion1, 7, 1).config(3).previewSeconds, 3.52);
    }

    // Steps 1, 4, 7 and so on up to 25 with three phases and three versions make 81 rows, and
    // symbols() tries four seeds on each. Both ends of the step range are included.
    void symbols_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("phase");
        for (const QString &version :
             {MemoryTimedChallenge::kVersion1, MemoryTimedChallenge::kVersion2, MemoryTimedChallenge::kVersion3}) {
            for (int step = 1; step <= 25; step += 3) {
                for (int phase = 1; phase <= 3; ++phase)
                    QTest::addRow("%s step %d phase %d", qPrintable(version), step, phase) << version << step << phase;
            }
        }
    }

    // A board needs exactly one distinct symbol per pair, since a repeated one would give four
    // matching cards. The same seed must also deal the same list in the same order.
    void symbols()
    {
        QFETCH(QString, version);
        QFETCH(int, step);
        QFETCH(int, phase);
        const MemoryTimedChallenge challenge(version, step, phase);
        for (const qint64 seed : {qint64(0), qint64(12345), qint64(-7), qint64(0x7FFFFFFFFFFFLL)}) {
            const QStringList symbols = challenge.symbols(seed);
            QCOMPARE(symbols.size(), challenge.pairs());
            QCOMPARE(QSet<QString>(symbols.begin(), symbols.end()).size(), symbols.size());
            for (const QString &symbol : symbols) {
                // The optional is tested before size() is read, so a symbol that does not parse
                // fails with its text in the message and is never dereferenced.
                const auto cells = CognitivePattern::parse(symbol);
                QVERIFY2(cells && cells->size() == 1, qPrintable(symbol));
                const QList<int> cell = cells->first();
                // The four numbers of a cell have their own ranges, 0..5, 0..1, 0..3 and 0..2,
                // which allows 6 * 2 * 4 * 3 = 144 different cells.
                QVERIFY2(cell.at(0) >= 0 && cell.at(0) <= 5 && cell.at(1) >= 0 && cell.at(1) <= 1 && cell.at(2) >= 0
                             && cell.at(2) <= 3 && cell.at(3) >= 0 && cell.at(3) <= 2,
                         qPrintable(symbol));
            }
            QCOMPARE(challenge.symbols(seed), symbols);
            // Adding a multiple of 2^32 leaves the low 32 bits alone, and the board must not
            // change. Only those bits of the seed count, also for the negative one.
            QCOMPARE(challenge.symbols(seed + (qint64(5) << 32)), symbols);
        }
    }

    // Pinned lists: the rewards service deals the same boards from the same seeds.
    void symbolsDealt()
    {
        // The order is pinned too. A change in the random sequence or in the number of draws shows
        // up here, while symbols() could still pass.
        QCOMPARE(MemoryTimedChallenge(MemoryTimedChallenge::kVersion3, 6, 1).symbols(12345),
                 QStringList({"cg2:2,0,0,0", "cg2:2,1,0,0", "cg2:1,0,2,0", "cg2:0,0,2,0", "cg2:2,1,2,0",
                              "cg2:3,1,0,0", "cg2:3,1,2,0", "cg2:2,0,2,0"}));
        QCOMPARE(MemoryTimedChallenge(MemoryTimedChallenge::kVersion1, 1, 1).symbols(-7),
                 QStringList({"cg2:2,0,0,0", "cg2:3,0,0,0", "cg2:0,0,0,0", "cg2:4,0,0,0", "cg2:1,0,0,0",
                              "cg2:5,0,0,0"}));

        // Track 1 under v3 is not shuffled: every kept shape with mark 0, then the same shapes with mark 1.
        const MemoryTimedChallenge fullBoard(MemoryTimedChallenge::kVersion3, 5, 3);
        const QStringList symbols = fullBoard.symbols(99);
        QCOMPARE(symbols.size(), 12);
        // Symbol i and symbol i + 6 form one shape in its two marks, so the 12 symbols split into
        // two halves in the same shape order. The third number must match as well, leaving the
        // mark as the checked difference.
        for (int i = 0; i < 6; ++i) {
            const QList<int> first = CognitivePattern::parse(symbols.at(i))->first();
            const QList<int> second = CognitivePattern::parse(symbols.at(i + 6))->first();
            QCOMPARE(first.at(1), 0);
            QCOMPARE(second.at(1), 1);
            QCOMPARE(second.at(0), first.at(0));
            QCOMPARE(second.at(2), first.at(2));
            QCOMPARE(first.at(3), 0);
        }
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after it, or
// the meta-object code would be missing at link time.
KESTROVA_GUILESS_TEST_MAIN(MemoryRulesTest)
#include "memory_rules_test.moc"
