/*
 * Pins down the rules of the timed memory challenge in its three versions: the board and time
 * limits derived from version, step and phase, the order in which bad arguments are refused, the
 * JSON form with its policy fingerprint, and the star limits. The last tests cover the move
 * history, which replays saved turns against a board and refuses those that break its rules.
 * Refusals are compared by message through two helpers that turn an expected exception into text.
 */
#include "test_environment.h"

#include "core/app_exception.h"
#include "features/services/game_kit/rules/memory_move_history.h"
#include "features/services/game_kit/rules/memory_timed_challenge.h"

#include <QCryptographicHash>
#include <QTest>

#include <functional>

namespace {
const QString kV1 = MemoryTimedChallenge::kVersion1;
const QString kV2 = MemoryTimedChallenge::kVersion2;
const QString kV3 = MemoryTimedChallenge::kVersion3;

// The message of the ArgumentError `call` throws ("" when it throws none).
QString argumentErrorOf(const std::function<void()> &call)
{
    // Another exception type is not caught here and reaches the test. A call that throws nothing
    // gives an empty text, which fails against the messages expected by the refusal rows.
    try {
        call();
    } catch (const ArgumentError &error) {
        return error.message();
    }
    return {};
}

// Same scheme for FormatException. Here the empty text is also an expected result: the valid rows
// of moveHistory compare against it.
QString formatErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const FormatException &error) {
        return error.message();
    }
    return {};
}
} // namespace

class MemoryTimedChallengeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void derivedValues_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("phase");
        // memory level, rows, columns, pairs, preview, target, master, passing moves
        QTest::addColumn<QList<int>>("values");

        // The numbers in a row hang together: pairs is rows times columns over 2, master is 80 %
        // of target, and passing moves is five quarters of the pairs, rounded down. For step 13
        // below, 6 x 6 gives 18 pairs, 68400 gives 54720, and 22.5 gives 22 moves.
        QTest::newRow("v3 step 1 phase 1") << kV3 << 1 << 1 << QList<int>{1, 2, 2, 2, 6500, 28000, 22400, 2};
        QTest::newRow("v3 step 13 phase 2") << kV3 << 13 << 2 << QList<int>{9, 6, 6, 18, 3040, 68400, 54720, 22};
        QTest::newRow("v3 step 25 phase 3") << kV3 << 25 << 3 << QList<int>{11, 8, 6, 24, 2080, 62400, 49920, 30};
        QTest::newRow("v3 step 4 phase 3") << kV3 << 4 << 3 << QList<int>{6, 5, 4, 10, 5000, 80000, 64000, 12};
        QTest::newRow("v1 step 1") << kV1 << 1 << 1 << QList<int>{4, 3, 4, 6, 4000, 30000, 24000, 7};
        // Compared with step 1 the v1 board stays 3 x 4 and just the times tighten: preview 4000
        // to 3840, target 30000 to 28800.
        QTest::newRow("v1 step 3") << kV1 << 3 << 2 << QList<int>{4, 3, 4, 6, 3840, 28800, 23040, 7};
        QTest::newRow("v2 step 3") << kV2 << 3 << 3 << QList<int>{3, 2, 4, 4, 5500, 40000, 32000, 5};
        QTest::newRow("v2 step 6") << kV2 << 6 << 1 << QList<int>{5, 4, 4, 8, 3600, 36000, 28800, 10};
        QTest::newRow("v2 step 21") << kV2 << 21 << 1 << QList<int>{11, 8, 6, 24, 2400, 72000, 57600, 30};
    }

    void derivedValues()
    {
        QFETCH(QString, version);
        QFETCH(int, step);
        QFETCH(int, phase);
        QFETCH(QList<int>, values);
        const MemoryTimedChallenge challenge(version, step, phase);
        // The extra parentheses keep the commas of the list from being read as macro arguments.
        // The order must match the values column.
        QCOMPARE((QList<int>{challenge.memoryLevel(), challenge.rows(), challenge.columns(), challenge.pairs(),
                             challenge.previewMs(), challenge.targetMs(), challenge.masterMs(),
                             challenge.maximumPassingMoves()}),
                 values);
        // Steps 1 to 5 count as beginner steps except in v1, which has none.
        QCOMPARE(challenge.beginner(), version != kV1 && step <= 5);
        QCOMPARE(challenge.growsByPhase(), version == kV3);
    }

    void refusedChallenges_data()
    {
        QTest::addColumn<std::function<void()>>("make");
        QTest::addColumn<QString>("message");
        using Make = std::function<void()>;
        QTest::newRow("phase 0") << Make([] { (void)MemoryTimedChallenge(kV3, 1, 0); }) << "phase: 0";
        // Several arguments are wrong at once in this row and the next, which fixes the order of
        // the checks: phase first, then version, then step.
        QTest::newRow("phase before version") << Make([] { (void)MemoryTimedChallenge("memory-timed-v9", 30, 4); }) << "phase: 4";
        QTest::newRow("version before step") << Make([] { (void)MemoryTimedChallenge("memory-timed-v9", 30, 1); })
                                             << "memory-timed-v9";
        QTest::newRow("step 0") << Make([] { (void)MemoryTimedChallenge(kV1, 0, 1); }) << "step: 0";
        QTest::newRow("step 26") << Make([] { (void)MemoryTimedChallenge(kV2, 26, 3); }) << "step: 26";
        QTest::newRow("track 0") << Make([] { MemoryTimedChallenge::forTrack(0, 3); }) << "Invalid Memory difficulty track";
        QTest::newRow("level 6") << Make([] { MemoryTimedChallenge::forTrack(2, 6); }) << "Invalid Memory difficulty track";
        // Track and level are valid here, so the call gets as far as the phase check and reports
        // that.
        QTest::newRow("track, then phase") << Make([] { MemoryTimedChallenge::forTrack(5, 5, kV3, 4); }) << "phase: 4";
        // Two pairs need at least two moves, so a board finished in one is refused with an error
        // instead of earning 0 stars.
        QTest::newRow("one move") << Make([] { (void)MemoryTimedChallenge(kV3, 1, 1).stars(1, 5000); })
                                  << "Invalid completed challenge";
        QTest::newRow("negative time") << Make([] { (void)MemoryTimedChallenge(kV3, 1, 1).stars(2, -1); })
                                       << "Invalid completed challenge";
    }

    void refusedChallenges()
    {
        QFETCH(std::function<void()>, make);
        QFETCH(QString, message);
        QCOMPARE(argumentErrorOf(make), message);
    }

    void forTrackNamesTheStep()
    {
        // A track holds five levels, so the step is (track - 1) * 5 + level: track 3, level 2 is
        // step 12. Version and phase default to v3 and 1.
        QCOMPARE(MemoryTimedChallenge::forTrack(1, 1), MemoryTimedChallenge(kV3, 1, 1));
        QCOMPARE(MemoryTimedChallenge::forTrack(5, 5, kV3, 3), MemoryTimedChallenge(kV3, 25, 3));
        QCOMPARE(MemoryTimedChallenge::forTrack(3, 2, kV1), MemoryTimedChallenge(kV1, 12, 1));
        QVERIFY(MemoryTimedChallenge::supports(kV2));
        QVERIFY(!MemoryTimedChallenge::supports(QStringLiteral("memory-timed-v4")));
        // Version names are case-sensitive.
        QVERIFY(!MemoryTimedChallenge::supports(QStringLiteral("MEMORY-TIMED-V3")));
    }

    void toJsonDescribesTheChallenge()
    {
        const OrderedJsonObject v3 = MemoryTimedChallenge(kV3, 13, 2).toJson();
        // The entries are compared as a list, so the order of the keys counts as well as their
        // values.
        QList<std::pair<QString, QVariant>> expected{
            {"version", kV3}, {"policyFingerprint", MemoryTimedChallenge::kPolicyFingerprintV3},
            {"step", qint64(13)}, {"phase", qint64(2)}, {"rows", qint64(6)}, {"columns", qint64(6)}, {"pairs", qint64(18)},
            {"memoryLevel", qint64(9)}, {"previewMs", qint64(3040)}, {"targetMs", qint64(68400)}, {"masterMs", qint64(54720)}};
        QCOMPARE(v3.entries(), expected);

        const OrderedJsonObject v2 = MemoryTimedChallenge(kV2, 3, 2).toJson();
        QVERIFY(!v2.contains(QStringLiteral("phase")));
        QCOMPARE(v2.value(QStringLiteral("policyFingerprint")).toString(), MemoryTimedChallenge::kPolicyFingerprintOther);
        // The eleven entries of v3 less the phase.
        QCOMPARE(v2.entries().size(), 10);
        QCOMPARE(MemoryTimedChallenge(kV1, 3, 2).toJson().value(QStringLiteral("policyFingerprint")).toString(),
                 MemoryTimedChallenge::kPolicyFingerprintV1);
        // Phase changes a v3 board but is only a label elsewhere.
        QVERIFY(MemoryTimedChallenge(kV3, 13, 1).toJson() != v3);
        QCOMPARE(MemoryTimedChallenge(kV2, 3, 1).toJson(), v2);
    }

    void policyFingerprintsAreTheHashesOfTheirLabels_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("fingerprint");
        QTest::newRow("v1") << MemoryTimedChallenge::kPolicyLabelV1 << MemoryTimedChallenge::kPolicyFingerprintV1;
        QTest::newRow("v3") << MemoryTimedChallenge::kPolicyLabelV3 << MemoryTimedChallenge::kPolicyFingerprintV3;
        QTest::newRow("other") << MemoryTimedChallenge::kPolicyLabelOther << MemoryTimedChallenge::kPolicyFingerprintOther;
    }

    void policyFingerprintsAreTheHashesOfTheirLabels()
    {
        QFETCH(QString, label);
        QFETCH(QString, fingerprint);
        // A fingerprint is the SHA-256 of the label's UTF-8 bytes in lower-case hex. Changing a
        // label without recomputing its fingerprint fails here.
        QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(label.toUtf8(), QCryptographicHash::Sha256).toHex()),
                 fingerprint);
    }

    void starsOnATwoPairBoard_data()
    {
        QTest::addColumn<int>("moves");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<int>("stars");
        QTest::newRow("fast and exact") << 2 << qint64(5000) << 3;
        // The limits in these rows lie 2000 ms above the derived times of this board: 22400 + 2000
        // for three stars and 28000 + 2000 for two. Both limits are inclusive.
        QTest::newRow("master time inclusive") << 2 << qint64(24400) << 3;
        QTest::newRow("past master time") << 2 << qint64(24401) << 2;
        // The time would earn three stars, but a third move on two pairs cuts the result to one
        // and a fourth to none.
        QTest::newRow("one extra move") << 3 << qint64(5000) << 1;
        QTest::newRow("two extra moves") << 4 << qint64(5000) << 0;
        // A pace below 100 ms a move earns nothing: 199 ms over 2 moves is refused stars, 200 ms
        // gets the full three.
        QTest::newRow("under 100 ms a move") << 2 << qint64(199) << 0;
        QTest::newRow("100 ms a move") << 2 << qint64(200) << 3;
        QTest::newRow("target time inclusive") << 2 << qint64(30000) << 2;
        QTest::newRow("past target time") << 2 << qint64(30001) << 0;
    }

    void starsOnATwoPairBoard()
    {
        QFETCH(int, moves);
        QFETCH(qint64, elapsedMs);
        QFETCH(int, stars);
        QCOMPARE(MemoryTimedChallenge(kV3, 1, 1).stars(moves, elapsedMs), stars);
    }

    void moveHistory_data()
    {
        QTest::addColumn<QVariantList>("saved");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("turns");
        QTest::addColumn<int>("matched");
        // The explicit QVariant makes each pair a single element of the saved list.
        const auto turn = [](QVariant a, QVariant b) { return QVariant(QVariantList{a, b}); };
        QTest::newRow("fresh") << QVariantList{} << "" << 0 << 0;
        // Mismatched cards may be turned again, even the same two. The four turns all count, while
        // the matches 0 with 3 and 1 with 2 give four matched cards.
        QTest::newRow("mismatch twice, then matches")
            << QVariantList{turn(0, 1), turn(0, 1), turn(0, 3), turn(1, 2)} << "" << 4 << 4;
        // Numbers that went through JSON can come back as doubles; they are accepted when they are
        // whole.
        QTest::newRow("whole doubles read as cards") << QVariantList{turn(0.0, 3.0)} << "" << 1 << 2;
        QTest::newRow("same card") << QVariantList{turn(3, 3)} << "Invalid saved board history." << 0 << 0;
        QTest::newRow("off the board") << QVariantList{turn(0, 4)} << "Invalid saved board history." << 0 << 0;
        QTest::newRow("negative card") << QVariantList{turn(-1, 0)} << "Invalid saved board history." << 0 << 0;
        // Cards 0 and 3 are already matched by the first turn, so using 3 again is refused.
        QTest::newRow("matched card") << QVariantList{turn(0, 3), turn(3, 1)} << "Invalid saved board history." << 0 << 0;
        // One malformed turn refuses the whole history, even after a valid one. This message is
        // for turns that are not two whole numbers; the other is for well-formed turns the board
        // does not allow.
        QTest::newRow("short turn") << QVariantList{turn(0, 1), QVariant(QVariantList{2})} << "Invalid saved move." << 0 << 0;
        QTest::newRow("long turn") << QVariantList{QVariant(QVariantList{0, 1, 2})} << "Invalid saved move." << 0 << 0;
        QTest::newRow("text card") << QVariantList{turn("0", 1)} << "Invalid saved move." << 0 << 0;
        QTest::newRow("fraction") << QVariantList{turn(0.5, 1)} << "Invalid saved move." << 0 << 0;
        QTest::newRow("not a list") << QVariantList{QVariant(3)} << "Invalid saved move." << 0 << 0;
    }

    void moveHistory()
    {
        QFETCH(QVariantList, saved);
        QFETCH(QString, error);
        QFETCH(int, turns);
        QFETCH(int, matched);
        // The index is the card and the value its pair: card 0 matches 3, and card 1 matches 2.
        const QList<int> board{0, 1, 1, 0};
        QCOMPARE(formatErrorOf([&] { (void)MemoryMoveHistory(board, saved); }), error);
        // Refused rows end here, as building the history again outside the helper would throw.
        // Their turns and matched columns are not checked.
        if (!error.isEmpty())
            return;
        MemoryMoveHistory history(board, saved);
        QCOMPARE(history.turns().size(), turns);
        QCOMPARE(history.matchedCards().size(), matched);
    }

    void aRefusedTurnRecordsNothingAndTurnsAreCopies()
    {
        MemoryMoveHistory history({0, 1, 1, 0});
        history.record(0, 3);
        // Card 0 is already matched, so the turn is refused; the checks below show that neither
        // the turns nor the matched cards changed.
        QCOMPARE(formatErrorOf([&] { history.record(1, 0); }), QStringLiteral("Invalid saved board history."));
        QList<QList<int>> turns = history.turns();
        // Writes to the returned list, which must not reach the history: its turn still starts
        // with card 0 afterwards.
        turns[0][0] = 9;
        QCOMPARE(history.turns(), (QList<QList<int>>{{0, 3}}));
        QCOMPARE(history.matchedCards(), (QSet<int>{0, 3}));
    }
};

KESTROVA_GUILESS_TEST_MAIN(MemoryTimedChallengeTest)
#include "memory_timed_challenge_test.moc"
