/*
 * Checks how a finished round of the bee, memory and word mystery games becomes the
 * ArcadeGameSession that is saved, and how the keys and source lines of a stage are spelled. It
 * works on plain values: the helpers build a round or result, a capture function converts it with
 * a fixed time, and the test compares the fields. No screen, store or backend takes part. The
 * slots with a matching _data slot run once for each of its rows.
 */
#include "test_environment.h"

#include "features/arcade/hub/platform/launch/arcade_launch_keys.h"
#include "core/app_exception.h"
#include "features/arcade/diraziru/diraziru_content.h"
#include "features/arcade/diraziru/diraziru_game_capture.h"
#include "features/arcade/memory/memory_game_capture.h"
#include "features/arcade/memory/memory_result.h"
#include "features/arcade/spelling_bee/bee_game_capture.h"
#include "features/arcade/spelling_bee/bee_round.h"
#include "features/services/game_kit/rules/memory_timed_challenge.h"

#include <QCryptographicHash>
#include <QTest>

namespace {

// A fixed finish time makes the derived start exact. The parse result is dereferenced during
// static initialisation, so the text must stay a valid time.
const ArcadeTime kNow = *ArcadeTimeText::parse(QStringLiteral("2024-03-01T10:00:00Z"));

// Builds a round played to its end. The first answers are right and the rest wrong: beeRound(4, 3)
// marks word0 to word2 right and word3 wrong. Keep correct no greater than words, or the expected
// counts no longer match the round.
BeeRound beeRound(int words, int correct, const QString &language = "en-ZA", int level = 3, bool expert = false)
{
    BeeRound round;
    round.sessionId = "bee:1";
    round.selection.language = language;
    round.selection.level = level;
    round.selection.expert = expert;
    for (int i = 0; i < words; ++i) {
        BeeWord word;
        word.text = QStringLiteral("word%1").arg(i);
        round.words.append(word);
        round.answers.append(BeeAnswer{QString(), i < correct, false});
    }
    round.index = words;
    round.elapsedMs = 42000;
    return round;
}

// The default is a win with two wrong guesses in 30 seconds; rows that bring no counts of their
// own get their incorrect count from that 2.
ArcadeGameResult mystery(const QVariantMap &extra, bool won = true, int wrong = 2)
{
    return ArcadeGameResult{won, wrong, 30000, extra};
}

} // namespace

// What the own-reward game screens hand back, as the hub saves it.
class ArcadeGameCaptureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commonFields()
    {
        const ArcadeGameSession game = beeGameCapture(beeRound(4, 3), "amy", kNow);
        QCOMPARE(game.completedAt(), kNow);
        // The round knows its duration but not its start, so the start is counted back from the
        // finish: 10:00:00 less 42 seconds is 09:59:18. The estimatedStart metric marks it as
        // derived.
        QCOMPARE(game.startedAt(), kNow - std::chrono::milliseconds(42000));
        QVERIFY(game.extraMetricIs("estimatedStart", 1));
        QCOMPARE(game.measurementVersion(), QString("arcade-indicators-v1"));
        QCOMPARE(game.practiceXp(), 0);
        QVERIFY(game.appVersion().isEmpty() && game.deviceType().isEmpty());
        QCOMPARE(game.playerId(), QString("amy"));
    }

    void bee_data()
    {
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("correct");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("expert");
        QTest::addColumn<double>("accuracy"); // -1: none
        QTest::addColumn<double>("spelling");
        QTest::addColumn<QString>("savedLanguage");
        QTest::addColumn<int>("difficulty");
        // Three of four right gives 0.75 both as accuracy and as the spelling skill, and "en-ZA"
        // is saved as "en".
        QTest::newRow("four words") << 4 << 3 << "en-ZA" << 3 << false << 0.75 << 0.75 << "en" << 3;
        // With no words there is nothing to divide by, so accuracy is absent while the spelling
        // skill is 0.
        QTest::newRow("no words") << 0 << 0 << "en-ZA" << 3 << false << -1.0 << 0.0 << "en" << 3;
        // Level 20 with expert on is saved as difficulty 13, while level 3 without it stays 3. The
        // row changes both values, so it does not tell which of them decides.
        QTest::newRow("Afrikaans expert") << 2 << 2 << "af-ZA" << 20 << true << 1.0 << 1.0 << "af" << 13;
    }

    void bee()
    {
        QFETCH(int, words);
        QFETCH(int, correct);
        QFETCH(QString, language);
        QFETCH(int, level);
        QFETCH(bool, expert);
        QFETCH(double, accuracy);
        QFETCH(double, spelling);
        QFETCH(QString, savedLanguage);
        QFETCH(int, difficulty);
        const BeeRound round = beeRound(words, correct, language, level, expert);
        const ArcadeGameSession game = beeGameCapture(round, "amy", kNow);
        // The -1 of the table becomes an empty optional, which keeps a missing accuracy apart from
        // an accuracy of 0.
        QCOMPARE(game.accuracy(), accuracy < 0 ? std::nullopt : std::optional<double>(accuracy));
        QCOMPARE(game.skillResult("spelling"), std::optional<double>(spelling));
        QCOMPARE(game.language(), savedLanguage);
        QCOMPARE(game.difficulty(), difficulty);
        QCOMPARE(game.attempts(), words);
        QCOMPARE(game.incorrect(), words - correct);
        QCOMPARE(game.extraMetricIs("expert", 1), expert);
        // Built from the round's own key(), so this checks the prefix and the use of the key, not
        // how the key is spelled.
        QCOMPARE(game.contentVersion(), "bee-v1:" + round.selection.key());
    }

    void memory()
    {
        // Level 3, 6 right out of 9 attempts, 40 seconds: the capture must give 3 incorrect and
        // 40000 ms.
        const MemoryResult free = MemoryResult::calculate(3, 6, 9, 40);
        const ArcadeGameSession plain = memoryGameCapture(free, "m1", MemoryCardMode::letters, "amy", "af", kNow);
        QCOMPARE(plain.contentVersion(), QString("memory-match-v1:letters"));
        QCOMPARE(plain.durationMs(), 40000);
        QCOMPARE(plain.correct(), 6);
        QCOMPARE(plain.incorrect(), 3);
        QCOMPARE(plain.level(), std::optional<qint64>(3));
        QCOMPARE(plain.language(), QString("af"));
        // An invalid variant means that the metric was not written at all, rather than written as
        // 0.
        QVERIFY(!plain.extraMetric("memoryTimedStep").isValid());

        // The same result with a timed challenge added. Its content version is now the challenge's
        // and no longer names the card mode.
        const MemoryResult timed = free.withChallenge(14, 38500, 2, MemoryTimedChallenge::kVersion3);
        const ArcadeGameSession stage = memoryGameCapture(timed, "m2", MemoryCardMode::pictures, "amy", "en", kNow);
        QCOMPARE(stage.contentVersion(), MemoryTimedChallenge::kVersion3);
        QVERIFY(stage.extraMetricIs("memoryTimedStep", 14));
        QVERIFY(stage.extraMetricIs("memoryTimedPhase", 2));
        QVERIFY(stage.extraMetricIs("memoryTimedElapsedMs", 38500));
    }

    void mysteryCounts_data()
    {
        QTest::addColumn<QVariantMap>("extra");
        QTest::addColumn<qint64>("correct");
        QTest::addColumn<qint64>("incorrect");
        QTest::addColumn<qint64>("attempts");
        QTest::addColumn<bool>("confirmed");
        // The stage counts words, not guesses: 7 solved of 10 leaves 3 incorrect, and the helper's
        // two wrong guesses are ignored.
        QTest::newRow("ten-word stage") << QVariantMap{{"sessionId", "w1"}, {"stageWordCount", 10}, {"wordsSolved", 7}}
                                        << qint64(7) << qint64(3) << qint64(10) << false;
        // Seven guesses less five right ones is 2, the same as the helper's wrong guesses, so this
        // row does not show which of the two is used. With both reward values whole, the reward
        // counts as confirmed.
        QTest::newRow("one word, confirmed")
            << QVariantMap{{"sessionId", "w1"}, {"correctGuesses", 5}, {"guessCount", 7}, {"rewardXp", 10},
                           {"revezAwardedUnits", 2000}}
            << qint64(5) << qint64(2) << qint64(7) << true;
        // A fraction in the units, 2000.5, is enough to leave the reward unconfirmed. Without
        // guess counts, correct is 0 and both incorrect and attempts come from the helper's 2.
        QTest::newRow("real units are not confirmed")
            << QVariantMap{{"sessionId", "w1"}, {"rewardXp", 10}, {"revezAwardedUnits", 2000.5}}
            << qint64(0) << qint64(2) << qint64(2) << false;
    }

    void mysteryCounts()
    {
        QFETCH(QVariantMap, extra);
        QFETCH(qint64, correct);
        QFETCH(qint64, incorrect);
        QFETCH(qint64, attempts);
        QFETCH(bool, confirmed);
        const ArcadeGameSession game = diraziruGameCapture(mystery(extra), 2, "amy", "en", kNow);
        QCOMPARE(game.correct(), correct);
        QCOMPARE(game.incorrect(), incorrect);
        QCOMPARE(game.attempts(), attempts);
        QCOMPARE(game.extraMetricIs("rewardConfirmed", 1), confirmed);
        QCOMPARE(game.contentVersion(), QString("diraziru-en-v1"));
        QCOMPARE(game.difficulty(), 2);
        // The score stands for the win, and the helper's default is a won game.
        QCOMPARE(game.score(), std::optional<qint64>(1));
    }

    // Missing values that must stop the capture with a message, since a session saved without them
    // would have no identity or a made-up count.
    void mysteryWithoutRequiredValues_data()
    {
        QTest::addColumn<QVariantMap>("extra");
        QTest::addColumn<QString>("message");
        QTest::newRow("no session id") << QVariantMap{{"wordLength", 5}} << kDiraziruMissingSessionId;
        // The session id is present here, so that the missing solved count is the error that is
        // reached.
        QTest::newRow("ten words, none solved") << QVariantMap{{"sessionId", "w1"}, {"stageWordCount", 10}}
                                                << kDiraziruMissingWordsSolved;
    }

    void mysteryWithoutRequiredValues()
    {
        QFETCH(QVariantMap, extra);
        QFETCH(QString, message);
        try {
            diraziruGameCapture(mystery(extra), 1, "amy", "en", kNow);
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test as well.
            QFAIL("captured");
        } catch (const FormatException &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void stageKeys()
    {
        // The scope appears in the key only as its SHA-256 hash in hex, so the expected text has
        // to be built with the same hash.
        const QString scopeHash = QString::fromLatin1(
            QCryptographicHash::hash(QByteArrayLiteral("centre:scope"), QCryptographicHash::Sha256).toHex());
        // Stage 2:3, the language, the tier and the last two arguments each get a place in the
        // key, so stages that differ in one of them do not share a checkpoint. Changing the order
        // or spelling would leave checkpoints under old keys unfound.
        const QString graded = arcade_launch_keys::stageCheckpointKey("centre:scope", "meteor_maths", ArcadeStage(2, 3),
                                                                      "af", 2, 4, QStringLiteral("abc"));
        QCOMPARE(graded, "arcade_stage_v2_" + scopeHash + "_meteor_maths_2_3_af_tier2_4_abc");
        // Without the last two arguments the key ends in "bundled" instead of "4_abc".
        const QString bundled = arcade_launch_keys::stageCheckpointKey("centre:scope", "memory_match", ArcadeStage(1, 1),
                                                                       "en", 1, std::nullopt, std::nullopt);
        QCOMPARE(bundled, "arcade_stage_v2_" + scopeHash + "_memory_match_1_1_en_tier1_bundled");
        // The timed progress hangs on the stage key, so it is as separate as the stages are; with
        // no stage key it falls back to the plain game name.
        QCOMPARE(arcade_launch_keys::memoryProgressKey(bundled), bundled + "_timed_v1");
        QCOMPARE(arcade_launch_keys::memoryProgressKey(std::nullopt), QString("memory_match"));
    }

    // The line follows from three facts: whether a grade was chosen, whether there is content, and
    // whether that content is of the grade. Without a grade, content alone decides between
    // included and published.
    void stageSourceLine_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("grade"); // 0: none
        QTest::addColumn<bool>("content");
        QTest::addColumn<bool>("ofGrade");
        QTest::addColumn<QString>("line");
        QTest::newRow("included") << "en" << 0 << false << false << "Included activities";
        QTest::newRow("published, af") << "af" << 0 << true << false << "Gepubliseerde aktiwiteite";
        QTest::newRow("grade 4") << "en" << 4 << true << true << "Grade 4 activities";
        QTest::newRow("grade 4, af") << "af" << 4 << true << true << "Graad 4 aktiwiteite";
        // Content exists but is not of grade 5, so the line says general practice; the next row
        // has no content at all and gets the same line in Afrikaans.
        QTest::newRow("not published") << "en" << 5 << true << false
                                       << "General practice · Grade 5 is not published yet";
        QTest::newRow("not published, af") << "af" << 5 << false << false
                                           << "Algemene oefening · Graad 5 is nog nie gepubliseer nie";
    }

    void stageSourceLine()
    {
        QFETCH(QString, language);
        QFETCH(int, grade);
        QFETCH(bool, content);
        QFETCH(bool, ofGrade);
        QFETCH(QString, line);
        // The table's 0 stands for no grade and must reach the function as an empty optional.
        QCOMPARE(arcade_launch_keys::stageSourceLine(language, grade ? std::optional<int>(grade) : std::nullopt,
                                                     content, ofGrade),
                 line);
    }
};

KESTROVA_GUILESS_TEST_MAIN(ArcadeGameCaptureTest)
#include "arcade_game_capture_test.moc"
