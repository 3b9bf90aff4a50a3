/*
 * Checks the rules of the stage ladder and the store that keeps it. The first tests work on values
 * alone: they parse records, walk the stages and rate finished games. The later ones run against a
 * signed-in device made afresh for each test, where rounds are recorded, rebuilt from saved
 * sessions or merged with confirmed progress. Refusals are checked by their message, and the
 * stored checkpoint is compared before and after to show that a refused call wrote nothing.
 */
#include "session_change.h"
#include "../arcade_journal_support.h"
#include "arcade_launch_ladder_json.h"
#include "../arcade_practice_rounds.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/launch/arcade_launch_progress.h"
#include "features/arcade/hub/platform/launch/arcade_launch_progress_store.h"
#include "features/arcade/hub/platform/launch/arcade_stage.h"
#include "features/services/game_kit/rules/memory_timed_challenge.h"

#include <QDateTime>
#include <QTest>

using arcade_journal::Device;
using arcade_journal::failureOf;
using practice_rounds::Round;

namespace {

const QString kLaunchLadderGame = QStringLiteral("meteor_maths");

std::optional<QVariantMap> record(const char *json)
{
    // An empty text stands for no record at all, which parse takes as a fresh ladder, so it must
    // not reach the JSON reader.
    if (!*json)
        return std::nullopt;
    return arcade_json::exactMap(QByteArray(json));
}

// Gives the message of the refusal, or an empty string when the record parses. Only AppException
// is caught, so an exception outside that family still fails the test.
QString parseFailure(const QString &game, const std::optional<QVariantMap> &stored)
{
    try {
        ArcadeLaunchProgress::parse(game, stored);
        return QString();
    } catch (const AppException &error) {
        return error.message();
    }
}

// Asks canPlay for each stage from the first ordinal to the last, so expected lists must be in
// ladder order: 1:1, 1:2, 1:3, 2:1 and so on.
QStringList playable(const ArcadeLaunchProgress &progress)
{
    QStringList keys;
    for (int n = 1; n <= ArcadeStage::lastOrdinal; ++n) {
        if (progress.canPlay(ArcadeStage::fromOrdinal(n)))
            keys.append(ArcadeStage::fromOrdinal(n).key());
    }
    return keys;
}

// A stage round of this ladder at grade 4 in English, as the save stamps it.
Round stageRound(const QString &id, int level, int stage, int correct, int attempts = 10)
{
    return Round()
        .id(id)
        .score(correct, attempts)
        .metric(QStringLiteral("launchVersion"), qlonglong(3))
        .metric(QStringLiteral("launchLevel"), qlonglong(level))
        .metric(QStringLiteral("launchStage"), qlonglong(stage))
        .metric(QStringLiteral("contentGrade"), qlonglong(4));
}

// Changes the score by way of JSON and leaves the correct answers and attempts as they were. The
// hangman rows need this, since there the score alone separates a win from a loss.
ArcadeGameSession withScore(const ArcadeGameSession &round, qint64 score)
{
    QVariantMap json = round.toJson().toVariantMap();
    json.insert(QStringLiteral("score"), score);
    return ArcadeGameSession::fromJson(json);
}

} // namespace

// QTest columns carry their values as QVariant, so the session type must be declared before
// addColumn and QFETCH use it.
Q_DECLARE_METATYPE(ArcadeGameSession)

class ArcadeLaunchLadderTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Device> m_device;

    // Each call opens the device's store again, so what a test reads back comes from storage and
    // not from an object it kept. Grade 4 and English go into the record name; the tier of 1 is
    // what attempts are checked against.
    ArcadeLaunchProgressStore gradeFour() const { return ArcadeLaunchProgressStore(Device::open(), 4, 1, QStringLiteral("en")); }

private Q_SLOTS:
    void init()
    {
        m_device = std::make_unique<Device>();
        m_device->signIn();
        // The clock is pinned so that times taken from it are the same on each run.
        Clock::setNow(QDateTime::fromString(QStringLiteral("2024-03-01T12:00:00.000Z"), Qt::ISODateWithMs));
    }

    void cleanup() { m_device.reset(); }

    // Rows that expect a failure fill the last three columns with placeholders, because the test
    // returns before it reads them.
    void readsStoredProgress_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("unlocked");
        QTest::addColumn<QStringList>("playable");
        QTest::addColumn<QString>("latest");

        QTest::newRow("empty") << "" << "" << 1 << QStringList{"1:1"} << "1:1";
        QTest::newRow("one star, nothing passed")
            << ladder_json::kJson1 << ""
            << 1 << QStringList{"1:1"} << "1:1";
        // With stars on 1:1 and 1:2 both count as passed, even the one with a single star, so 1:3
        // opens. Level 2 stays shut until 1:3 is passed too.
        QTest::newRow("older record passes every starred stage")
            << ladder_json::kJson2
            << "" << 1 << QStringList{"1:1", "1:2", "1:3"} << "1:3";
        // Passing 1:3 is what unlocks level 2, and only its first stage becomes playable.
        QTest::newRow("level 2 after 1:3")
            << ladder_json::kJson3
            << "" << 2 << QStringList{"1:1", "1:2", "1:3", "2:1"} << "2:1";
        // A gap in the stars has its own message, apart from the one for values that are out of
        // range or of the wrong type.
        QTest::newRow("star without the stage before")
            << ladder_json::kJson4
            << "Nonsequential stage progress" << 0 << QStringList() << "";
        QTest::newRow("real star") << ladder_json::kJson5
                                   << "Invalid stage progress" << 0 << QStringList() << "";
        QTest::newRow("four stars") << ladder_json::kJson6
                                    << "Invalid stage progress" << 0 << QStringList() << "";
        QTest::newRow("level 6") << ladder_json::kJson7
                                 << "Invalid stage progress" << 0 << QStringList() << "";
        QTest::newRow("stage 4") << ladder_json::kJson8
                                 << "Invalid stage progress" << 0 << QStringList() << "";
        QTest::newRow("another game") << ladder_json::kJson9
                                      << "Invalid stage progress" << 0 << QStringList() << "";
        // A faulty passed list is told apart from faulty stars: a key may appear once, and only
        // for a stage that has stars.
        QTest::newRow("passed twice")
            << ladder_json::kJson10
            << "Invalid completed stages" << 0 << QStringList() << "";
        QTest::newRow("passed without stars")
            << ladder_json::kJson11
            << "Invalid completed stages" << 0 << QStringList() << "";
    }

    void readsStoredProgress()
    {
        QFETCH(QString, stored);
        QFETCH(QString, failure);
        const std::optional<QVariantMap> value = record(stored.toUtf8().constData());
        QCOMPARE(parseFailure(kLaunchLadderGame, value), failure);
        // A refused record yields no progress to look at, and parsing it again below would throw.
        if (!failure.isEmpty())
            return;
        const ArcadeLaunchProgress progress = ArcadeLaunchProgress::parse(kLaunchLadderGame, value);
        QTEST(progress.unlockedLevel(), "unlocked");
        QTEST(playable(progress), "playable");
        QTEST(progress.latest().key(), "latest");
    }

    void aFullLadder()
    {
        QVariantMap stars;
        QVariantList passed;
        for (int n = 1; n <= 15; ++n) {
            // Ordinal 4 is stage 2:1, as each level has three stages. It gets 2 stars and the
            // other fourteen get 3, so the total is 14 * 3 + 2 = 44.
            stars.insert(ArcadeStage::fromOrdinal(n).key(), qlonglong(n == 4 ? 2 : 3));
            passed.append(ArcadeStage::fromOrdinal(n).key());
        }
        const ArcadeLaunchProgress progress = ArcadeLaunchProgress::parse(
            kLaunchLadderGame, QVariantMap{{"format", ArcadeLaunchProgress::kFormatV2}, {"gameId", kLaunchLadderGame}, {"stars", stars}, {"passed", passed}});
        QCOMPARE(progress.unlockedLevel(), 5);
        QCOMPARE(progress.completed(), 15);
        QCOMPARE(progress.totalStars(), 44);
        // Once everything is passed there is no next stage, and the ladder points to the start of
        // the last level, not to 5:3.
        QCOMPARE(progress.latest(), ArcadeStage(5, 1));
        QCOMPARE(progress.continueLevel(2), ArcadeStage(2, 1));

        const ArcadeLaunchProgress fresh = ArcadeLaunchProgress::parse(kLaunchLadderGame, std::nullopt);
        QCOMPARE(fresh.continueLevel(1), ArcadeStage(1, 1));
        // Level 2 is still locked on a fresh ladder, so it has no stage to continue with. A game
        // without a ladder is refused even when nothing is stored for it.
        QVERIFY_THROWS_EXCEPTION(StateError, fresh.continueLevel(2));
        QVERIFY_THROWS_EXCEPTION(ArgumentError, ArcadeLaunchProgress::parse(QStringLiteral("math_sprint"), std::nullopt));
    }

    void stagesAndBinding()
    {
        // The stage after the third one is the first of the next level, and the very last stage
        // has none.
        QCOMPARE(ArcadeStage(1, 3).next(), std::optional<ArcadeStage>(ArcadeStage(2, 1)));
        QVERIFY(!(ArcadeStage(5, 3).next()).has_value());
        QCOMPARE(ArcadeStage::fromOrdinal(15), ArcadeStage(5, 3));
        // The two numbers just outside the range 1 to 15. The error must name the number it
        // refused.
        for (const int n : {0, 16}) {
            try {
                ArcadeStage::fromOrdinal(n);
                QFAIL("ordinal accepted");
            } catch (const ArgumentError &error) {
                QVERIFY(error.message().contains(QString::number(n)));
            }
        }
        // The binding is compared byte for byte, so the order of its keys counts as much as their
        // values. Grade 4 appears as "track", and stage 2:3 as level 2 and stage 3.
        const QByteArray binding = ExactJson::write(QVariant::fromValue(ArcadeStage(2, 3).binding(kLaunchLadderGame, 4)));
        QCOMPARE(binding, QByteArray(ladder_json::kJson12)
                              + ArcadeStage::kPolicyFingerprint.toLatin1() + "\"}");
        // The fingerprint must be 64 lowercase hex digits; capitals would fail.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(ArcadeStage::kPolicyFingerprint).hasMatch());
    }

    void bands_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("tier");
        QTest::addColumn<int>("band");
        QTest::newRow("memory 5 at tier 5") << "memory_match" << 5 << 5 << 17;
        QTest::newRow("memory 1 at tier 1") << "memory_match" << 1 << 1 << 1;
        QTest::newRow("scan 5 at tier 3 kept to 5") << "space_scan" << 5 << 3 << 5;
        QTest::newRow("radar 2 at tier 2") << "space_radar" << 2 << 2 << 3;
        QTest::newRow("bee level 4") << "spelling_bee" << 4 << 3 << 8;
        QTest::newRow("hangman level 3") << "hangman" << 3 << 2 << 3;
    }

    void bands()
    {
        QFETCH(QString, game);
        QFETCH(int, level);
        QFETCH(int, tier);
        // The band is asked of a ladder with nothing stored, so it has to be available for levels
        // that are still locked. It depends on the game as well: level 5 gives 17 for memory_match
        // at tier 5 but 5 for space_scan at tier 3.
        QTEST(ArcadeLaunchProgress::parse(game, std::nullopt).band(ArcadeStage(level, 1), tier), "band");
    }

    void starsOfAFinishedGame_data()
    {
        QTest::addColumn<ArcadeGameSession>("game");
        QTest::addColumn<int>("stars");
        QTest::addColumn<bool>("passed");

        // The round keeps 8 of 10 correct in all these rows while the accuracy changes, which
        // shows that the stars follow the accuracy metric when there is one.
        const auto accurate = [](double value, int version = 3) {
            return Round().score(8, 10).accurate(value).metric(QStringLiteral("launchVersion"), qlonglong(version)).build();
        };
        // At version 3 a pass needs two stars, and 0.8 is the lowest accuracy that earns them:
        // 0.79 leaves one star and no pass.
        QTest::newRow("0.8") << accurate(0.8) << 2 << true;
        QTest::newRow("0.79") << accurate(0.79) << 1 << false;
        QTest::newRow("1.0") << accurate(1.0) << 3 << true;
        QTest::newRow("0.59") << accurate(0.59) << 0 << false;
        // An accuracy above 1 is treated as invalid and earns nothing; it is not cut down to 1.
        QTest::newRow("above 1") << accurate(1.2) << 0 << false;
        // At version 1 one star is enough to pass. So 0.72 passes here, while 0.79 does not at
        // version 3.
        QTest::newRow("older save at 0.72") << accurate(0.72, 1) << 1 << true;
        QTest::newRow("older save at 0.69") << accurate(0.69, 1) << 0 << false;
        // Zero attempts must give zero stars and not a division by zero.
        QTest::newRow("no attempts") << Round().score(0, 0).build() << 0 << false;
        QTest::newRow("not a launch game") << Round().game(QStringLiteral("math_sprint")).score(10, 10).build() << 0 << false;
        const ArcadeGameSession hangman = Round().game(QStringLiteral("hangman")).score(5, 5).build();
        // Both hangman rows have 5 of 5 correct, so the score has to decide: 0 is a loss without
        // stars, 1 a win with three.
        QTest::newRow("lost hangman") << withScore(hangman, 0) << 0 << false;
        QTest::newRow("won hangman") << withScore(hangman, 1) << 3 << true;

        for (int phase = 1; phase <= 3; ++phase) {
            const MemoryTimedChallenge challenge(MemoryTimedChallenge::kVersion3, 7, phase);
            const int pairs = challenge.pairs();
            // Builds a timed memory result with the given pairs found and time taken. Without a
            // phase the metric is left out altogether, as opposed to being zero.
            const auto board = [&](int correct, std::optional<int> phaseMetric, qint64 elapsed) {
                Round round = Round()
                                  .game(QStringLiteral("memory_match"))
                                  .content(MemoryTimedChallenge::kVersion3)
                                  .score(correct, pairs)
                                  .metric(QStringLiteral("memoryTimedStep"), qlonglong(7))
                                  .metric(QStringLiteral("memoryTimedElapsedMs"), elapsed);
                if (phaseMetric)
                    round.metric(QStringLiteral("memoryTimedPhase"), qlonglong(*phaseMetric));
                return round.build();
            };
            const qint64 quick = challenge.masterMs();
            // The expected stars come from the challenge itself, so this row checks that the
            // rating of a finished game agrees with it for each phase.
            QTest::addRow("timed phase %d full board", phase) << board(pairs, phase, quick)
                                                             << challenge.stars(pairs, quick) << true;
            QTest::addRow("timed phase %d half board", phase) << board(pairs / 2, phase, quick) << 0 << false;
            // A full and quick board still earns nothing when it does not say which phase it
            // belongs to.
            QTest::addRow("timed phase %d without phase", phase) << board(pairs, std::nullopt, quick) << 0 << false;
            // All pairs are found, but 2001 ms after the target time, which is too late for stars
            // or a pass.
            QTest::addRow("timed phase %d past the target", phase) << board(pairs, phase, challenge.targetMs() + 2001) << 0
                                                                  << false;
        }
    }

    void starsOfAFinishedGame()
    {
        QFETCH(ArcadeGameSession, game);
        QTEST(ArcadeLaunchProgress::completionStars(game), "stars");
        QTEST(ArcadeLaunchProgress::completionPassed(game), "passed");
    }

    void recordsKeepTheBestStars()
    {
        const ArcadeLaunchProgressStore store = gradeFour();
        // The name is made of the game, the grade and the language. A store without a grade, like
        // the second one, puts its tier where the grade would be.
        QCOMPARE(store.recordName(kLaunchLadderGame), QStringLiteral("arcade_launch_v3_meteor_maths_4_en"));
        QCOMPARE(ArcadeLaunchProgressStore(Device::open(), std::nullopt, 2, QStringLiteral("en")).recordName("memory_match"),
                 QStringLiteral("arcade_launch_v3_memory_match_2_en"));

        awaitTask(store.record(ArcadeStage(1, 1), stageRound("a", 1, 1, 10)));
        // The second round has only 6 of 10 right, worth less than the 3 stars of the first. A
        // weaker replay must lower neither the stars nor the completion.
        ArcadeLaunchProgress progress = awaitTask(store.record(ArcadeStage(1, 1), stageRound("b", 1, 1, 6)));
        QCOMPARE(progress.starsOf(ArcadeStage(1, 1)), 3);
        QVERIFY(progress.isComplete(ArcadeStage(1, 1)));
        // 7 of 10 earns one star, which is recorded but does not pass 1:2. The locked stage below
        // depends on this.
        progress = awaitTask(store.record(ArcadeStage(1, 2), stageRound("c", 1, 2, 7)));
        QCOMPARE(progress.starsOf(ArcadeStage(1, 2)), 1);
        QVERIFY(!progress.isComplete(ArcadeStage(1, 2)));
        QCOMPARE(awaitTask(store.load(kLaunchLadderGame)), progress);

        // The checkpoint is kept here and compared at the end of the test, after all the refusals,
        // to show that none of them changed it.
        const std::optional<QVariantMap> before = awaitTask(store.journal().factoryCheckpoint(store.recordName(kLaunchLadderGame)));
        QCOMPARE(failureOf(store.record(ArcadeStage(1, 3), stageRound("d", 1, 3, 10))), QStringLiteral("This stage is locked."));
        // An attempt must match the store in language and in tier. The first round is in
        // Afrikaans, the second has tier 2 where the store has 1.
        QCOMPARE(failureOf(store.record(ArcadeStage(1, 2), stageRound("e", 1, 2, 10).in(QStringLiteral("af")))),
                 QStringLiteral("Attempt belongs to another content grade"));
        QCOMPARE(failureOf(store.record(ArcadeStage(1, 2), stageRound("f", 1, 2, 10).metric("challengeTier", qlonglong(2)))),
                 QStringLiteral("Attempt belongs to another content grade"));
        // A round of another player is reported as a changed session, not as a bad attempt.
        QCOMPARE(failureOf(store.record(ArcadeStage(1, 2), stageRound("g", 1, 2, 10).player("arcade_player:8"))),
                 kSessionChangedOutcome);
        QCOMPARE(failureOf(store.record(ArcadeStage(0, 2), stageRound("h", 1, 2, 10))), kSessionChangedOutcome);
        // The constructor accepts grade 11; the refusal comes only when the store is used.
        QCOMPARE(failureOf(ArcadeLaunchProgressStore(Device::open(), 11, 1, "en").load(kLaunchLadderGame)),
                 QStringLiteral("Invalid progress content grade"));

        const ArcadeLaunchProgressStore memory(Device::open(), std::nullopt, 2, QStringLiteral("en"));
        // The result is stamped as phase 2 but offered for the first stage of level 1, so it must
        // not count there.
        const ArcadeGameSession otherPhase = Round()
                                                 .game(QStringLiteral("memory_match"))
                                                 .content(MemoryTimedChallenge::kVersion3)
                                                 .metric(QStringLiteral("challengeTier"), qlonglong(2))
                                                 .metric(QStringLiteral("memoryTimedStep"), qlonglong(6))
                                                 .metric(QStringLiteral("memoryTimedPhase"), qlonglong(2));
        QCOMPARE(failureOf(memory.record(ArcadeStage(1, 1), otherPhase)), QStringLiteral("Memory result belongs to another phase"));
        QCOMPARE(awaitTask(store.journal().factoryCheckpoint(store.recordName(kLaunchLadderGame))), before);
    }

    // Loading also looks at the saved rounds of the journal and adds what the ladder lacks. The
    // rounds are stored in reverse, so 1:2 is met before 1:1 has opened it unless they are put in
    // order of time first.
    void repairsFromTheJournalsRounds()
    {
        const ArcadeLaunchProgressStore store = gradeFour();
        const ArcadePlatformStore journal = store.journal();
        // Saved games the ladder never recorded (the app stopped between the two writes), newest first.
        awaitTask(journal.saveSession(stageRound("r2", 1, 2, 9).at("2024-03-01T10:05:00Z")));
        awaitTask(journal.saveSession(stageRound("r1", 1, 1, 10).at("2024-03-01T10:00:00Z")));
        // Stage 1:3 would be open after the other two rounds, so only the different content grade
        // keeps this one out.
        awaitTask(journal.saveSession(stageRound("other grade", 1, 3, 10).at("2024-03-01T10:10:00Z").metric("contentGrade", qlonglong(5))));

        const ArcadeLaunchProgress progress = awaitTask(store.load(kLaunchLadderGame));
        QCOMPARE(progress.passed(), (QStringList{"1:1", "1:2"}));
        QCOMPARE(progress.starsOf(ArcadeStage(1, 2)), 2);
        QCOMPARE(progress.starsOf(ArcadeStage(1, 3)), 0);
        // The repaired ladder is written back, not just returned.
        QCOMPARE(awaitTask(journal.factoryCheckpoint(store.recordName(kLaunchLadderGame))), std::optional<QVariantMap>(progress.toRecord()));

        // An unknown format is refused even though the journal still has rounds to rebuild from,
        // so an unreadable record is not silently replaced.
        awaitTask(journal.saveFactoryCheckpoint(store.recordName(kLaunchLadderGame), QVariantMap{{"format", "arcade-launch-progress-v9"}}));
        QCOMPARE(failureOf(store.load(kLaunchLadderGame)), QStringLiteral("Invalid stage progress"));
    }

    void mergesConfirmedProgress()
    {
        const ArcadeLaunchProgressStore store = gradeFour();
        awaitTask(store.record(ArcadeStage(1, 1), stageRound("a", 1, 1, 10)));
        const QVariantMap confirmed = arcade_json::exactMap(
            ladder_json::kJson13);

        // A game result and a server merge started together both survive.
        QCoro::Task<ArcadeLaunchProgress> recording = store.record(ArcadeStage(1, 1), stageRound("b", 1, 1, 8));
        // Both tasks exist before either is awaited, so their reads and writes of the same record
        // can overlap. The merge must bring in one star for 1:3, and 1:1 must keep its 3 although
        // both sides offer only 2.
        QCoro::Task<> merging = store.mergeConfirmed(kLaunchLadderGame, confirmed);
        awaitTask(std::move(recording));
        awaitTask(std::move(merging));
        const ArcadeLaunchProgress progress = awaitTask(store.load(kLaunchLadderGame));
        QCOMPARE(progress.starsOf(ArcadeStage(1, 1)), 3);
        QCOMPARE(progress.starsOf(ArcadeStage(1, 3)), 1);
        // Stage 1:3 got a star from the merge but is not in the confirmed passed list, so it stays
        // unpassed.
        QCOMPARE(progress.passed(), (QStringList{"1:1", "1:2"}));

        const std::optional<QVariantMap> before = awaitTask(store.journal().factoryCheckpoint(store.recordName(kLaunchLadderGame)));
        // In turn: another content grade, no grade, an unknown version and another game.
        for (const char *bad : {ladder_json::kJson14,
                                ladder_json::kJson15,
                                ladder_json::kJson16,
                                ladder_json::kJson17})
            QCOMPARE(failureOf(store.mergeConfirmed(kLaunchLadderGame, arcade_json::exactMap(bad))), QStringLiteral("Invalid online progress"));
        // This record fits the grade and the game but leaves out level 1, so it gets as far as the
        // order check and fails with that message.
        QCOMPARE(failureOf(store.mergeConfirmed(kLaunchLadderGame, arcade_json::exactMap(
                                                           ladder_json::kJson18))),
                 QStringLiteral("Nonsequential stage progress"));
        QCOMPARE(awaitTask(store.journal().factoryCheckpoint(store.recordName(kLaunchLadderGame))), before);

        // An older confirmed record counts every starred stage as passed; local stars never fall.
        awaitTask(store.mergeConfirmed(kLaunchLadderGame, arcade_json::exactMap(
                                                  ladder_json::kJson19)));
        const ArcadeLaunchProgress merged = awaitTask(store.load(kLaunchLadderGame));
        QCOMPARE(merged.starsOf(ArcadeStage(1, 1)), 3);
        // The version 1 record has no passed list and one star per stage. All three stages become
        // passed, which opens level 2, while 1:1 keeps its 3 stars.
        QCOMPARE(merged.passed(), (QStringList{"1:1", "1:2", "1:3"}));
        QCOMPARE(merged.unlockedLevel(), 2);
    }
};

KESTROVA_GUILESS_TEST_MAIN(ArcadeLaunchLadderTest)
#include "arcade_launch_ladder_test.moc"
