/*
 * Tests a spelling round as a value and the store that keeps a player's progress. The round tests
 * build rounds in memory or as raw JSON and check the figures worked out from them and what
 * fromJson() refuses. The store tests push such rounds through save() and complete() into a
 * database that init() makes anew, then read the progress back through the store and the award
 * rows with SQL of their own. Both kinds lean on the session id: rounds built with the same id
 * count as one session, so a test that wants a second result passes another id.
 */
#include "await_task.h"
#include "data/database/arcade_rows.h"
#include "database_fixture.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/arcade/spelling_bee/bee_progress_store.h"
#include "features/arcade/spelling_bee/bee_round.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>
#include <memory>

namespace {
// The spellings all differ, because a round with a repeated word is refused. The builders below
// take them from the front with at(), so a count above eleven would run past the end.
const QStringList kSpellings{"cat", "dog", "sun", "hat", "bed", "pig", "cup", "hen", "bug", "map", "net"};

// An empty result stands for "nothing was thrown", which lets a data table list valid input with
// an empty error. Exceptions of other types are not caught here and pass on to the caller.
QString roundErrorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const AppException &error) {
        return error.message();
    }
    return {};
}

// A round of `count` words whose first `right` answers are right and the rest wrong, over.
BeeRound playedRound(int count, int right, const QString &id = QStringLiteral("bee:round-1"))
{
    BeeRound round;
    round.sessionId = id;
    for (int i = 0; i < count; ++i) {
        round.words.append(BeeWord{kSpellings.at(i), {}, {}, {}, {}, {}});
        // The correct flag is stored as false even for a right answer: validatedCopy() works it
        // out again from the spelling, so the flag given here does not matter.
        round.answers.append(BeeAnswer{i < right ? kSpellings.at(i) : QStringLiteral("xyz"), false, false});
    }
    // An index equal to the number of words means the round is over. It also needs as many answers
    // as words, which the loop has supplied.
    round.index = count;
    return round.validatedCopy();
}

// Unlike playedRound(), this skips validatedCopy(), so it can write combinations a real round may
// not have, such as three answers at index 1.
QJsonObject roundJson(int words, int answers, int index)
{
    BeeRound round;
    round.sessionId = QStringLiteral("bee:x");
    for (int i = 0; i < words; ++i)
        round.words.append(BeeWord{kSpellings.at(i), {}, {}, {}, {}, {}});
    for (int i = 0; i < answers; ++i)
        round.answers.append(BeeAnswer{kSpellings.at(i), true, false});
    round.index = index;
    return round.toJson();
}

int awardsOf(SideConnection &side, const QString &player)
{
    return side.value(QStringLiteral("SELECT COUNT(*) FROM student_game_awards WHERE student_slug = ? AND game_id = 'spelling_bee'"),
                      {player})
        .toInt();
}
} // namespace

class BeeRoundTest : public QObject
{
    Q_OBJECT
private:
    // Replaced before each test function and each data row, so progress and awards written by one
    // row cannot be counted in the next.
    std::unique_ptr<DatabaseFixture> m_fixture;

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<DatabaseFixture>(); }

    void cleanup()
    {
        // Tasks still running in the zone may use the database, so they must end before the
        // fixture is dropped.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        m_fixture.reset();
    }

    // --- the round -----------------------------------------------------------------------------

    void roundValues_data()
    {
        // The rows sit on both sides of the limits: 90 gives three stars, 70 gives two and is the
        // lowest winning row, while 67 and 60 give one star and no win. 2 of 3 is 66.7 and rounds
        // to 67; 1 of 8 is 12.5 and rounds up to 13.
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("accuracy");
        QTest::addColumn<int>("stars");
        QTest::addColumn<bool>("won");
        QTest::newRow("9 of 10") << 10 << 9 << 90 << 3 << true;
        QTest::newRow("7 of 10") << 10 << 7 << 70 << 2 << true;
        QTest::newRow("6 of 10") << 10 << 6 << 60 << 1 << false;
        QTest::newRow("none right") << 10 << 0 << 0 << 0 << false;
        QTest::newRow("2 of 3") << 3 << 2 << 67 << 1 << false;
        QTest::newRow("1 of 8: a half rounds up") << 8 << 1 << 13 << 1 << false;
        QTest::newRow("all of 1") << 1 << 1 << 100 << 3 << true;
    }

    void roundValues()
    {
        QFETCH(int, words);
        QFETCH(int, right);
        BeeRound round = playedRound(words, right);
        QCOMPARE(round.correct(), right);
        QTEST(round.accuracy(), "accuracy");
        QTEST(round.stars(), "stars");
        QTEST(round.won(), "won");
        // Two points for each right answer, whether or not the round is won: 6 of 10 loses but
        // still earns 12.
        QCOMPARE(round.xp(), 2 * right);
        // The flag alone takes the round's own points to zero; the answers stay as they were.
        round.newRewards = true;
        QCOMPARE(round.xp(), 0);
        // The round is over, so its index is one past the last word. current() must then stay on
        // the last word instead of reading beyond the list.
        QCOMPARE(round.current().text, kSpellings.at(words - 1));
    }

    void streaksAndRevealedAnswers()
    {
        BeeRound round = playedRound(4, 0);
        // Against cat, dog, sun and hat: "cat" is right, "xyz" is wrong, and "SUN " is right
        // because case and outer spaces are ignored. "hat" matches and is even marked correct, but
        // it was revealed.
        round.answers = {BeeAnswer{"cat", false, false}, BeeAnswer{"xyz", false, false}, BeeAnswer{"SUN ", false, false},
                         BeeAnswer{"hat", true, true}};
        round = round.validatedCopy();
        // The revealed answer is wrong whatever was typed.
        QCOMPARE(round.correct(), 2);
        // The streak is counted back from the newest answer, and that one was revealed, so it is 0
        // despite two right answers.
        QCOMPARE(round.streak(), 0);
        round.answers.removeLast();
        // Index and answers must move together: three answers at index 3 means the fourth word is
        // waiting. The streak now ends in "SUN " and stops at "xyz", giving 1.
        round.index = 3;
        QCOMPARE(round.streak(), 1);
        QCOMPARE(round.current().text, QStringLiteral("hat"));
    }

    void roundJsonBothWays()
    {
        BeeRound round = playedRound(3, 2);
        round.draft = QStringLiteral("ca");
        round.elapsedMs = 4200;
        round.selection.language = QStringLiteral("af-ZA");
        QJsonObject json = round.toJson();
        // Both reward keys are left out while the flag is off and no owner is set, so their
        // absence has to read back as those same defaults.
        QVERIFY(!json.contains(QLatin1String("new_rewards")) && !json.contains(QLatin1String("reward_owner")));
        // Comparing the JSON of the reread round covers each key that was written, without naming
        // the fields one by one.
        QCOMPARE(BeeRound::fromJson(json).toJson(), json);

        round.newRewards = true;
        round.rewardOwner = QStringLiteral("scope-1");
        json = round.toJson();
        QCOMPARE(json.value(QLatin1String("new_rewards")), QJsonValue(true));
        const BeeRound read = BeeRound::fromJson(json);
        QVERIFY(read.newRewards);
        QCOMPARE(read.rewardOwner, std::optional<QString>(QStringLiteral("scope-1")));
        QCOMPARE(read.draft, QStringLiteral("ca"));
        QCOMPARE(read.elapsedMs, 4200);
    }

    void savedRoundsAreChecked_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("error");
        // Each broken document starts from a valid one and changes a single thing, so the expected
        // error has one cause. Here the eleventh word is a new spelling; a repeated one would be
        // refused for that reason instead.
        QJsonObject eleven = roundJson(10, 0, 0);
        QJsonArray words = eleven.value(QLatin1String("words")).toArray();
        words.append(BeeWord{QStringLiteral("net"), {}, {}, {}, {}, {}}.toJson());
        eleven.insert(QStringLiteral("words"), words);
        QJsonObject twins = roundJson(2, 0, 0);
        QJsonArray twinWords = twins.value(QLatin1String("words")).toArray();
        // The first word is "cat". "Cat " equals it once case and outer spaces are ignored, so the
        // pair counts as a repeat.
        twinWords.replace(1, BeeWord{QStringLiteral("Cat "), {}, {}, {}, {}, {}}.toJson());
        twins.insert(QStringLiteral("words"), twinWords);
        QJsonObject blank = roundJson(2, 0, 0);
        QJsonArray blankWords = blank.value(QLatin1String("words")).toArray();
        blankWords.replace(1, BeeWord{QStringLiteral("  "), {}, {}, {}, {}, {}}.toJson());
        blank.insert(QStringLiteral("words"), blankWords);
        QJsonObject noId = roundJson(2, 0, 0);
        noId.insert(QStringLiteral("session_id"), QJsonValue::Null);
        QJsonObject version2 = roundJson(2, 0, 0);
        version2.insert(QStringLiteral("version"), 2);
        QJsonObject noVersion = roundJson(2, 0, 0);
        noVersion.remove(QStringLiteral("version"));
        QJsonObject wordWithoutText = roundJson(2, 0, 0);
        wordWithoutText.insert(QStringLiteral("words"), QJsonArray{QJsonObject{{"sentence", "x"}}});

        // The answers may equal the index, or be one ahead when the current word has been answered
        // but not left. So 2 answers at index 1 pass, while 3 at index 1 and 1 at index 2 fail.
        QTest::newRow("valid: one answer ahead") << roundJson(3, 2, 1) << "";
        QTest::newRow("valid: over") << roundJson(3, 3, 3) << "";
        QTest::newRow("eleven words") << eleven << "Invalid bee round";
        QTest::newRow("no words") << roundJson(0, 0, 0) << "Invalid bee round";
        QTest::newRow("repeated spellings") << twins << "Invalid bee round";
        QTest::newRow("a blank word") << blank << "Invalid bee round";
        QTest::newRow("no session id") << noId << "Invalid bee round";
        QTest::newRow("index past the words") << roundJson(3, 3, 4) << "Invalid bee round";
        QTest::newRow("two answers ahead") << roundJson(3, 3, 1) << "Invalid bee round";
        QTest::newRow("an answer missing") << roundJson(3, 1, 2) << "Invalid bee round";
        QTest::newRow("a word without text") << wordWithoutText << "Invalid bee round";
        // An unknown or absent version has its own message, apart from the one for a damaged
        // round.
        QTest::newRow("version 2") << version2 << "Unsupported bee round";
        QTest::newRow("no version") << noVersion << "Unsupported bee round";
    }

    void savedRoundsAreChecked()
    {
        QFETCH(QJsonObject, json);
        QTEST(roundErrorOf([&] { BeeRound::fromJson(json); }), "error");
    }

    void storedCorrectnessIsWorkedOutAgain()
    {
        QJsonObject json = roundJson(2, 2, 2);
        // Both stored flags contradict the spelling: "kat" for cat claims to be right and "dog"
        // claims to be wrong. Reading must turn both round, so a saved flag cannot change the
        // score.
        json.insert(QStringLiteral("answers"),
                    QJsonArray{BeeAnswer{"kat", true, false}.toJson(), BeeAnswer{"dog", false, false}.toJson()});
        const BeeRound read = BeeRound::fromJson(json);
        QCOMPARE(read.answers.at(0).correct, false);
        QCOMPARE(read.answers.at(1).correct, true);
    }

    // --- saved progress ------------------------------------------------------------------------

    void checkpointsAndCompletionCountOnce()
    {
        SideConnection side(m_fixture->databasePath());
        const BeeProgressStore store(QStringLiteral("ana"));
        // Puts in a theme and a best of 95 first. The store has to merge its own keys into this
        // map; if it wrote a fresh one, both values would be gone in the checks below.
        awaitTask(ArcadeRows::updateGameProgress(QStringLiteral("ana"), BeeProgressStore::kGameId, [](QVariantMap progress) {
            progress.insert(QStringLiteral("theme"), QStringLiteral("meadow"));
            progress.insert(QStringLiteral("best_by_selection"), QVariantMap{{QStringLiteral("en-ZA|1|all"), 95}});
            return progress;
        }));

        // Takes the finished round back to its second word, with one answer kept. It has the same
        // session id as the round completed later, so it is the checkpoint of that very session.
        BeeRound open = playedRound(3, 2);
        open.index = 1;
        open.answers = open.answers.mid(0, 1);
        awaitTask(store.save(open));
        QCOMPARE(awaitTask(store.read()).value(QStringLiteral("checkpoint")).toMap().value(QStringLiteral("index")).toInt(), 1);
        // An unfinished round is refused, so it adds nothing to the totals checked below.
        QCOMPARE(roundErrorOf([&] { awaitTask(store.complete(open)); }), QStringLiteral("Finish the round before saving rewards"));

        const BeeRound finished = playedRound(3, 2);
        awaitTask(store.complete(finished));
        // The second completion of the same session must add nothing, and the late save() must not
        // bring back the checkpoint that completion cleared.
        awaitTask(store.complete(finished));
        awaitTask(store.save(finished));
        const QVariantMap progress = awaitTask(store.read());
        QVERIFY(progress.value(QStringLiteral("checkpoint")).isNull());
        QCOMPARE(progress.value(QStringLiteral("rounds_completed")).toInt(), 1);
        QCOMPARE(progress.value(QStringLiteral("words_correct")).toInt(), 2);
        QCOMPARE(progress.value(QStringLiteral("words_attempted")).toInt(), 3);
        QCOMPARE(progress.value(QStringLiteral("total_xp")).toInt(), 4);
        QCOMPARE(progress.value(QStringLiteral("theme")).toString(), QStringLiteral("meadow"));
        // This round scores 67, below the 95 put in at the start, so the best must stay.
        QCOMPARE(progress.value(QStringLiteral("best_by_selection")).toMap().value(QStringLiteral("en-ZA|1|all")).toInt(), 95);
        // The finished session ids are kept as keys of a map, which is how a repeated completion
        // can be recognised.
        QCOMPARE(progress.value(QStringLiteral("completed_sessions")).toMap(), (QVariantMap{{QStringLiteral("bee:round-1"), true}}));
        QCOMPARE(progress.value(QStringLiteral("last_result")).toMap().value(QStringLiteral("session_id")).toString(),
                 QStringLiteral("bee:round-1"));
        QCOMPARE(awardsOf(side, QStringLiteral("ana")), 1);
        const QVariantMap award = side.rows(QStringLiteral("SELECT id, xp_awarded, metrics_json FROM student_game_awards")).value(0);
        // The award id is built from player, game and session, so the same session gives the same
        // id each time.
        QCOMPARE(award.value(QStringLiteral("id")).toString(), QStringLiteral("ana::spelling_bee::bee:round-1"));
        QCOMPARE(award.value(QStringLiteral("xp_awarded")).toInt(), 4);
        const QJsonObject metrics = QJsonDocument::fromJson(award.value(QStringLiteral("metrics_json")).toByteArray()).object();
        QCOMPARE(metrics.value(QLatin1String("rewardPolicy")).toString(), QStringLiteral("bee-v1-2-per-correct"));
        QCOMPARE(metrics.value(QLatin1String("accuracy")).toInt(), 67);
        QCOMPARE(metrics.value(QLatin1String("wordsAttempted")).toInt(), 3);
        QCOMPARE(metrics.value(QLatin1String("won")), QJsonValue(false));

        // A better round raises the best of its selection.
        awaitTask(store.complete(playedRound(1, 1, QStringLiteral("bee:round-2"))));
        // One right word of one gives 100, which beats 95, and 2 points, which take the total from
        // 4 to 6. The new session id is what makes it count.
        const QVariantMap after = awaitTask(store.read());
        QCOMPARE(after.value(QStringLiteral("best_by_selection")).toMap().value(QStringLiteral("en-ZA|1|all")).toInt(), 100);
        QCOMPARE(after.value(QStringLiteral("total_xp")).toInt(), 6);
        QCOMPARE(awardsOf(side, QStringLiteral("ana")), 2);
    }

    void roundsWithoutDeviceXp_data()
    {
        // None of these rounds may leave an award row. The first three still add their 4 points to
        // the progress total; the last adds 0, since xp() is zero once newRewards is set.
        QTest::addColumn<QString>("player");
        QTest::addColumn<QString>("gameId");
        QTest::addColumn<bool>("localPractice");
        QTest::addColumn<bool>("newRewards");
        QTest::addColumn<int>("totalXp");
        QTest::newRow("the guest") << "arcade_guest" << "spelling_bee" << false << false << 4;
        QTest::newRow("local practice") << "ana" << "spelling_bee" << true << false << 4;
        QTest::newRow("a stage's own key") << "ana" << "arcade_stage:bee:3" << false << false << 4;
        QTest::newRow("a rewards-service round") << "ana" << "spelling_bee" << false << true << 0;
    }

    void roundsWithoutDeviceXp()
    {
        QFETCH(QString, player);
        QFETCH(QString, gameId);
        QFETCH(bool, localPractice);
        QFETCH(bool, newRewards);
        SideConnection side(m_fixture->databasePath());
        const BeeProgressStore store(player, gameId, localPractice);
        BeeRound round = playedRound(3, 2);
        round.newRewards = newRewards;
        awaitTask(store.complete(round));
        // Completing twice shows that a session counts once even where no award row exists to tell
        // that it was already saved.
        awaitTask(store.complete(round));
        const QVariantMap progress = awaitTask(store.read());
        QCOMPARE(progress.value(QStringLiteral("rounds_completed")).toInt(), 1);
        QTEST(progress.value(QStringLiteral("total_xp")).toInt(), "totalXp");
        QCOMPARE(awardsOf(side, player), 0);
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its generated moc code has to be included
// after it.
KESTROVA_GUILESS_TEST_MAIN(BeeRoundTest)
#include "bee_round_test.moc"
