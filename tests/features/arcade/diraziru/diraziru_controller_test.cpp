/*
 * Plays words and ten-word stages through the controller with a real database file and a fake
 * rewards server, then checks what the player sees, what was saved and what was awarded. game()
 * builds a controller; load() comes first, guess() plays letters, newRound() goes on, and
 * awaitTask() lets each of these finish before the next. A store given to two controllers in turn
 * stands for a restart, as the second can only know what was saved. init() and cleanup() renew the
 * database, preferences and singletons around each test, while one server object serves the whole
 * class.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "manual_clock.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "data/database/arcade_rows.h"
#include "data/database/sqlite_worker.h"
#include "features/arcade/diraziru/diraziru_controller.h"
#include "features/arcade/diraziru/diraziru_progress_store.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/assets/asset_manifest_cache.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
const QString kDcLearner = QStringLiteral("amy");
const QString kPrimaryEnglish = QStringLiteral("assets/HANGL/LISTE.TXT");

QString dcScope()
{
    return RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre);
}

// A clue left out is a null string and becomes "Clue of cat" for "cat"; an empty string that is
// not null is used as it stands.
QList<QVariantMap> dcNative(const QStringList &words, const QString &clue = QString())
{
    QList<QVariantMap> native;
    for (const QString &word : words)
        native.append(QVariantMap{{"text", word}, {"clue", clue.isNull() ? QStringLiteral("Clue of ") + word : clue}});
    return native;
}

// Letters the word in play does not hold.
QStringList dcMisses(const DiraziruController &game, int count)
{
    // Letters already guessed are left out too, as playing them again would not count as a miss.
    // For "cat" and a count of 6 the list is b, d, e, f, g, h.
    QStringList misses;
    for (char letter = 'a'; letter <= 'z' && misses.size() < count; ++letter) {
        const QString text(QChar::fromLatin1(letter));
        if (!game.engine().word().contains(text) && !game.engine().guessedLetters().contains(text))
            misses.append(text);
    }
    return misses;
}

void dcSolve(DiraziruController &game)
{
    // Walks over a copy of the word, so the loop does not depend on the engine while guesses
    // change it. A letter that occurs twice is sent twice, and the second time has no effect. The
    // check of over() ends the guessing once the word is finished.
    for (const QChar character : QString(game.engine().word())) {
        if (!game.over())
            awaitTask(game.guess(QString(character)));
    }
}

void dcLose(DiraziruController &game)
{
    for (const QString &letter : dcMisses(game, 6))
        awaitTask(game.guess(letter));
}
} // namespace

class DiraziruControllerTest : public QObject
{
    Q_OBJECT

private:
    FakeRewardsService m_fake;
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A second connection to the same database file, for SQL such as a trigger that a test puts in
    // beside the app's own statements.
    std::unique_ptr<SideConnection> m_side;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Preferences> m_preferences;
    ManualClock m_clock;
    QStringList m_cues;

    // The server and the local store get the same document, so both start from one balance. A
    // failed QVERIFY here leaves just this helper; the calling test goes on.
    void storeAccount(const QString &learner, RewardDocs docs)
    {
        const QVariantMap document = docs.map();
        m_fake.setAccount(learner, document);
        QVERIFY(awaitTask(RewardAccountStore::instance().save(
            learner, dcScope(), RewardAccountSnapshot::fromJson(document, learner, RewardDocs::kTenant))));
    }

    std::shared_ptr<ArcadeDiraziruPracticeStore> practice(const ArcadeDiraziruSelection &selection,
                                                          const QString &player = kDcLearner)
    {
        // The store receives a bare pointer to the preferences, so it must not be used after
        // cleanup() deletes them; the tests keep it in a local variable. A store and its game are
        // built from the same selection.
        return std::make_shared<ArcadeDiraziruPracticeStore>([]() -> QCoro::Task<> { co_return; }, QStringLiteral("stage:1"),
                                                             selection.key(), dcScope(), player, m_preferences.get());
    }

    std::unique_ptr<DiraziruController> game(std::optional<ArcadeDiraziruSelection> selection,
                                             std::optional<QList<QVariantMap>> native,
                                             std::optional<WordRewardCoordinator> rewards, bool stageMode,
                                             std::shared_ptr<DiraziruProgressStore> store, const QString &path = QString(),
                                             quint32 seed = 7)
    {
        // The fixed seed makes the choice of words repeatable. The coordinator is handed over by
        // value, yet tests read session() after load() from the one they kept, so its copies must
        // share their state.
        return std::make_unique<DiraziruController>(
            std::move(selection), std::move(native), [this](const QString &cue) { m_cues.append(cue); }, std::move(rewards),
            stageMode, std::move(store), path, m_clock.stopwatch(), QRandomGenerator(seed));
    }

    QVariantMap hangman(const QString &player)
    {
        return awaitTask(ArcadeRows::getGameProgress(player, DiraziruProgressStore::kGameId));
    }

private Q_SLOTS:
    void initTestCase() { m_config.emplace(m_fake.origin()); }
    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        // The order matters: the fixture supplies the database path, the app opens its database
        // next, and the side connection then joins the same file. The account is stored after
        // m_fake.reset() and after the session has started.
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        startRewardTestSession(m_secure);
        ArcadeCloudService::Timing timing;
        timing.requestLimit = std::chrono::milliseconds(2000);
        ArcadeCloudService::resetForTesting(timing);
        m_fake.reset();
        storeAccount(kDcLearner, RewardDocs::centreLearner(kDcLearner).withPolicy());
        m_dir = std::make_unique<QTemporaryDir>();
        m_preferences = std::make_unique<Preferences>(m_dir->filePath(QStringLiteral("prefs.ini")));
        m_cues.clear();
    }

    void cleanup()
    {
        SqliteWorker::failWriteForTesting(0);
        // Background work must have ended before the objects below go, since it may still use the
        // database or the preferences. The side connection is closed before the fixture whose file
        // it has open.
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 10000));
        m_preferences.reset();
        m_dir.reset();
        m_side.reset();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
    }

    // --- playing a word --------------------------------------------------------------------

    void marksShowFromTheStart_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<int>("letters");
        // The count covers places and not different letters, and leaves the mark out: "ice cream"
        // has 8, although only six letters differ.
        QTest::newRow("a hyphen") << "x-ray" << "-" << 4;
        QTest::newRow("a space") << "ice cream" << " " << 8;
    }

    void marksShowFromTheStart()
    {
        QFETCH(QString, word);
        QFETCH(QString, mark);
        auto play = game(std::nullopt, dcNative({word}), std::nullopt, false,
                         std::make_shared<DiraziruProgressStore>(QStringLiteral("ana")));
        QCOMPARE(play->status(), DiraziruController::kStartStatus);
        awaitTask(play->load());
        QCOMPARE(play->engine().word(), word);
        // The mark is open from the start and is no achievement of the player: it appears among
        // the guessed letters, but not in foundLetters().
        QCOMPARE(play->engine().guessedLetters(), QStringList{mark});
        QTEST(play->letterCount(), "letters");
        QCOMPARE(play->foundLetters(), 0);
        QCOMPARE(play->clue(), std::optional<QString>(QStringLiteral("Clue of ") + word));

        awaitTask(play->guess(mark));
        awaitTask(play->guess(QStringLiteral("r")));
        QCOMPARE(play->foundLetters(), 1);
        QCOMPARE(play->status(), DiraziruController::kHitStatus);
        // A capital, a digit, a sign and a pair of letters leave the guesses and the wrong count
        // alone. Like the mark guessed above they also stay silent, so the one cue is the hit on
        // "r".
        for (const QString &ignored : {QStringLiteral("R"), QStringLiteral("7"), QStringLiteral("!"), QStringLiteral("re")})
            awaitTask(play->guess(ignored));
        QCOMPARE(play->engine().guessedLetters(), (QStringList{mark, QStringLiteral("r")}));
        QCOMPARE(play->engine().wrongGuesses(), 0);
        QCOMPARE(m_cues, QStringList{QStringLiteral("correct")});
        const QVariantMap saved = hangman(QStringLiteral("ana")).value("checkpoint").toMap();
        QCOMPARE(saved.value("guesses").toList(), (QVariantList{mark, "r"}));
        QCOMPARE(saved.value("session_id").toString(), play->sessionId());
    }

    void sixWrongLettersLoseOnce()
    {
        SideConnection side(m_fixture->databasePath());
        auto play = game(std::nullopt, dcNative({QStringLiteral("cat")}), std::nullopt, false,
                         std::make_shared<DiraziruProgressStore>(QStringLiteral("ana")));
        awaitTask(play->load());
        dcLose(*play);
        QVERIFY(play->engine().isLose());
        QVERIFY(play->result());
        QCOMPARE(play->result()->won, false);
        QCOMPARE(play->result()->wrongGuesses, 6);
        QCOMPARE(play->status(), DiraziruController::kMissStatus);
        // The word is over, so the extra letter is dropped and the extra finish() must not end the
        // round again: one "retry" cue, one award row and 14 XP, not 28.
        awaitTask(play->guess(QStringLiteral("c")));
        awaitTask(play->finish());
        QVERIFY(!play->engine().guessedLetters().contains(QStringLiteral("c")));
        QCOMPARE(m_cues.count(QStringLiteral("retry")), 1);
        QCOMPARE(m_cues.count(QStringLiteral("miss")), 6);
        QCOMPARE(play->lastResult()->extra.value("sessionId").toString(), play->sessionId());
        QCOMPARE(play->result()->extra.value("guessCount").toInt(), 6);
        QCOMPARE(play->result()->extra.value("correctGuesses").toInt(), 0);
        QCOMPARE(hangman(QStringLiteral("ana")).value("total_xp").toInt(), 14);
        QCOMPARE(play->xp(), qint64(14));
        QCOMPARE(side.value(QStringLiteral("SELECT COUNT(*) FROM student_game_awards WHERE game_id = 'hangman'")).toInt(), 1);
    }

    void singleWordNeverRepeats()
    {
        auto play = game(std::nullopt, dcNative({QStringLiteral("cat"), QStringLiteral("dog")}), std::nullopt, false,
                         std::make_shared<DiraziruProgressStore>(QStringLiteral("arcade_guest")));
        awaitTask(play->load());
        QString previous = play->engine().word();
        // With two words, a round that may not repeat the last word has to swap them each time.
        // Twelve rounds make luck an unlikely explanation: a free choice between two words would
        // pass about once in 4096 runs.
        for (int round = 0; round < 12; ++round) {
            dcLose(*play);
            QVERIFY(play->result());
            awaitTask(play->newRound());
            QVERIFY(!play->result());
            QVERIFY(play->engine().word() != previous);
            previous = play->engine().word();
        }
    }

    void failedJournalWriteLeavesTheLetterUnplayed()
    {
        const ArcadeDiraziruSelection selection(QStringLiteral("en"), 1);
        const auto store = practice(selection);
        WordRewardCoordinator rewards(kDcLearner);
        auto play = game(selection, std::nullopt, rewards, false, store);
        awaitTask(play->load());
        QVERIFY(rewards.session());
        QCOMPARE(play->engine().word(), QStringLiteral("cat"));
        QCOMPARE(play->clue(), std::optional<QString>(QStringLiteral("A furry pet that says meow.")));

        // The next write is refused. A letter may be shown only after it has been written, so the
        // guess must leave the engine and the checkpoint as they were and keep the game playable,
        // or the screen would be ahead of what a restart finds.
        SqliteWorker::failWriteForTesting(1);
        awaitTask(play->guess(QStringLiteral("a")));
        SqliteWorker::failWriteForTesting(0);
        QCOMPARE(play->error(), std::optional<QString>(DiraziruController::kGuessFailed));
        QVERIFY(play->engine().guessedLetters().isEmpty());
        QVERIFY(awaitTask(store->readCheckpoint())->value("guesses").toList().isEmpty());
        QVERIFY(play->canGuess());

        // The same letter goes through now that writes work, and its repeat adds nothing, so the
        // journal and the checkpoint hold one "a" each.
        awaitTask(play->guess(QStringLiteral("a")));
        awaitTask(play->guess(QStringLiteral("a")));
        QVERIFY(!play->error());
        QCOMPARE(play->engine().guessedLetters(), QStringList{QStringLiteral("a")});
        QCOMPARE(awaitTask(rewards.restore()), QVariantList{QStringLiteral("a")});
        QCOMPARE(awaitTask(store->readCheckpoint())->value("guesses").toList(), QVariantList{QStringLiteral("a")});
    }

    // --- rewards ---------------------------------------------------------------------------

    void rewardWordPlayedThrough()
    {
        const ArcadeDiraziruSelection selection(QStringLiteral("en"), 1);
        const auto store = practice(selection);
        WordRewardCoordinator rewards(kDcLearner);
        auto play = game(selection, std::nullopt, rewards, false, store);
        awaitTask(play->load());
        // The round takes the reward session's id as its own, which ties the checkpoint, the
        // journal and the award to one round.
        QCOMPARE(play->sessionId(), rewards.session()->id());
        QCOMPARE(awaitTask(store->readCheckpoint())->value("new_rewards"), QVariant(true));
        dcSolve(*play);
        QVERIFY(play->result());
        const QVariantMap extra = play->result()->extra;
        QCOMPARE(extra.value("newRewards"), QVariant(true));
        QCOMPARE(extra.value("practiceOnly"), QVariant(false));
        QCOMPARE(extra.value("rewardXp").toLongLong(), 12);
        // The units are thousandths: 1500 appears in the label as 1.5. The result id below joins
        // learner and session, "amy:" followed by the session id.
        QCOMPARE(extra.value("revezAwardedUnits").toLongLong(), 1500);
        QCOMPARE(extra.value("rewardResultId").toString(), kDcLearner + QLatin1Char(':') + play->sessionId());
        QCOMPARE(extra.value("rewardPending"), QVariant(false));
        QCOMPARE(extra.value("rewardLabel").toString(), QStringLiteral("12 XP · 1.5 Revez"));
        QCOMPARE(extra.value("contentVersion").toString(), QStringLiteral("arcade-diraziru-v1"));
        QCOMPARE(extra.value("contentBand").toInt(), 1);
        QCOMPARE(extra.value("wordLength").toInt(), 3);
        QCOMPARE(play->xp(), qint64(62));
        QCOMPARE(m_cues.last(), QStringLiteral("complete"));
        // A finished round leaves no checkpoint, so a later load has nothing to take up again.
        QVERIFY(!awaitTask(store->readCheckpoint()));
        QCOMPARE(m_fake.totalAwards(), 1);
    }

    void practiceWordWithoutCoordinator()
    {
        const ArcadeDiraziruSelection selection(QStringLiteral("af"), 2);
        const auto store = practice(selection);
        auto play = game(selection, std::nullopt, std::nullopt, false, store);
        awaitTask(play->load());
        QVERIFY(play->clue());
        dcSolve(*play);
        const QVariantMap extra = play->result()->extra;
        QCOMPARE(extra.value("practiceOnly"), QVariant(true));
        QCOMPARE(extra.value("language").toString(), QStringLiteral("af"));
        // Without a coordinator the key is absent, not false, and the server is not asked to start
        // a session even though this learner has an account.
        QVERIFY(!extra.contains("newRewards"));
        QCOMPARE(play->xp(), qint64(0));
        QCOMPARE(m_fake.requestCount(QStringLiteral("/start")), 0);
    }

    void failedProgressWriteIsFinishedOnce()
    {
        const auto store = std::make_shared<DiraziruProgressStore>(kDcLearner);
        WordRewardCoordinator rewards(kDcLearner);
        auto play = game(std::nullopt, std::nullopt, rewards, false, store, kPrimaryEnglish);
        awaitTask(play->load());
        QCOMPARE(play->engine().word(), QStringLiteral("word1"));
        // The completion write of the round is refused; checkpoint writes pass.
        QVERIFY(m_side->exec(QStringLiteral(
            "CREATE TRIGGER refuse_completion BEFORE INSERT ON arcade_game_progress "
            "WHEN NEW.game_id = 'hangman' AND NEW.data_json LIKE '%last_session_id%' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        // The award is granted before the local completion is written, so the refused write leaves
        // the word over, the award made and no result yet.
        dcSolve(*play);
        QVERIFY(play->over());
        QCOMPARE(play->error(), std::optional<QString>(DiraziruController::kRoundFailed));
        QVERIFY(!play->result());
        QCOMPARE(m_fake.totalAwards(), 1);

        QVERIFY(m_side->exec(QStringLiteral("DROP TRIGGER refuse_completion")));
        // The retry must go on from that point: it writes the missing completion, and the award
        // count stays at one.
        awaitTask(play->retrySave());
        QVERIFY(play->result());
        QVERIFY(!play->error());
        QCOMPARE(m_fake.totalAwards(), 1);
        // "word1" needs four journaled letters, w, o, r and d; the digit is no letter to guess.
        QCOMPARE(awaitTask(rewards.restore()).size(), 4);
        const QVariantMap progress = hangman(kDcLearner);
        QCOMPARE(progress.value("last_session_id").toString(), play->sessionId());
        QCOMPARE(progress.value("completed_sessions").toMap(), (QVariantMap{{play->sessionId(), true}}));
        // The local row gets no XP for a rewarded round. The XP shown to the player is the reward
        // balance, so the same win is not counted in both places.
        QCOMPARE(progress.value("total_xp").toInt(), 0);
        QCOMPARE(play->xp(), qint64(62));
    }

    // --- stages ----------------------------------------------------------------------------

    void stageComposition()
    {
        const ArcadeDiraziruSelection selection(QStringLiteral("en"), 2);
        // Four words are too few for a stage of ten. They come first, in their order and with
        // their own clues, and the band of the content file fills the other six places without
        // repeating one of them.
        const QStringList server{"milk", "frog", "duck", "cake"};
        auto play = game(selection, dcNative(server, QStringLiteral("From the server.")), std::nullopt, true, practice(selection));
        awaitTask(play->load());
        QVERIFY(play->stage());
        const QStringList words = play->stage()->words();
        QCOMPARE(words.mid(0, 4), server);
        const DiraziruClues band = selection.decode(AssetManifestCache::loadText(diraziru::kContentFile));
        for (const QString &word : words.mid(4))
            QVERIFY2(band.contains(word) && !server.contains(word), qPrintable(word));
        QCOMPARE(play->engine().word(), QStringLiteral("milk"));
        QCOMPARE(play->clue(), std::optional<QString>(QStringLiteral("From the server.")));
        QCOMPARE(play->rewardSelection().value("roundMode").toString(), QStringLiteral("stage-10-v1"));
    }

    void issuedStagePlaysTheSessionWords()
    {
        const ArcadeDiraziruSelection selection(QStringLiteral("en"), 2);
        const DiraziruClues band = selection.decode(AssetManifestCache::loadText(diraziru::kContentFile));
        // Ten neighbouring words of the band in reverse order do not match the order of the
        // content file, so a stage with exactly these has them from the session. "milk", passed as
        // a native word, must give way to them.
        QStringList issued = band.words().mid(5, 10);
        std::reverse(issued.begin(), issued.end());
        QVariantList words;
        for (const QString &text : issued)
            words.append(RewardDocs::issuedWord(text));
        m_fake.setIssuedWords(words);
        WordRewardCoordinator rewards(kDcLearner);
        auto play = game(selection, dcNative({"milk"}), rewards, true, practice(selection));
        awaitTask(play->load());
        QVERIFY(rewards.session());
        QCOMPARE(play->stage()->words(), issued);
    }

    void stageNeedsEightSolved_data()
    {
        QTest::addColumn<int>("solved");
        QTest::addColumn<bool>("won");
        QTest::newRow("eight solved") << 8 << true;
        QTest::newRow("seven solved") << 7 << false;
    }

    void stageNeedsEightSolved()
    {
        // Eight of ten words win a stage. The solved words come first, so in both rows the last
        // word is lost, and the final verdict has to be the stage's, not that word's.
        QFETCH(int, solved);
        const ArcadeDiraziruSelection selection(QStringLiteral("en"), 1);
        const auto store = practice(selection);
        auto play = game(selection, std::nullopt, std::nullopt, true, store);
        awaitTask(play->load());
        for (int word = 0; word < 10; ++word) {
            QCOMPARE(play->stage()->index, word);
            if (word < solved) {
                // One miss in each solved word makes the total cover solved and lost words alike:
                // with eight solved it is 8 + 2 × 6 = 20, with seven 7 + 3 × 6 = 25.
                awaitTask(play->guess(dcMisses(*play, 1).first()));
                dcSolve(*play);
            } else {
                dcLose(*play);
            }
            QVERIFY(play->result());
            QCOMPARE(play->result()->extra.value("stageWordNumber").toInt(), word + 1);
            QCOMPARE(play->stageComplete(), word == 9);
            if (word < 9) {
                // result() is set after each word, lastResult() only when the stage as a whole
                // ends.
                QVERIFY(!play->lastResult());
                awaitTask(play->newRound());
            }
        }
        QTEST(play->result()->won, "won");
        QCOMPARE(play->result()->wrongGuesses, solved + (10 - solved) * 6);
        QCOMPARE(play->result()->extra.value("wordsSolved").toInt(), solved);
        QCOMPARE(play->result()->extra.value("stageComplete"), QVariant(true));
        QVERIFY(play->lastResult());
        QVERIFY(!awaitTask(store->readCheckpoint()));
    }

    void stageResumesInTheFourthWord()
    {
        const ArcadeDiraziruSelection selection(QStringLiteral("en"), 3);
        const auto store = practice(selection);
        auto play = game(selection, std::nullopt, std::nullopt, true, store);
        awaitTask(play->load());
        for (int word = 0; word < 3; ++word) {
            dcSolve(*play);
            awaitTask(play->newRound());
        }
        const QString fourth = play->engine().word();
        awaitTask(play->guess(QString(fourth.front())));
        // The time passes between two guesses, so the second one is what puts the 1500 ms into the
        // checkpoint.
        m_clock.advance(std::chrono::milliseconds(1500));
        awaitTask(play->guess(dcMisses(*play, 1).first()));
        const QStringList guessed = play->engine().guessedLetters();
        const QStringList stageWords = play->stage()->words();
        // The first game is shut down before the second opens the same store. What has to be
        // compared was copied out above, since the object is about to go.
        play->dispose();
        play.reset();

        auto again = game(selection, std::nullopt, std::nullopt, true, store);
        awaitTask(again->load());
        QVERIFY(again->resumed());
        QCOMPARE(again->status(), DiraziruController::kResumedStatus);
        QCOMPARE(again->stage()->words(), stageWords);
        QCOMPARE(again->stage()->index, 3);
        QCOMPARE(again->engine().word(), fourth);
        QCOMPARE(again->engine().guessedLetters(), guessed);
        QCOMPARE(again->stage()->elapsed.at(3), qint64(1500));
        QCOMPARE(again->stage()->solved(), 3);
    }

    void stageJournalWinsOverTheCheckpoint()
    {
        const ArcadeDiraziruSelection selection(QStringLiteral("en"), 1);
        const auto store = practice(selection);
        WordRewardCoordinator rewards(kDcLearner);
        auto play = game(selection, std::nullopt, rewards, true, store);
        awaitTask(play->load());
        QVERIFY(rewards.session());
        dcSolve(*play);
        awaitTask(play->newRound());
        const QString second = play->engine().word();
        awaitTask(play->guess(QString(second.at(0))));
        // A letter that reached the journal but not the checkpoint.
        const QString lost = QString(second.at(1));
        // Goes to the journal directly, past the controller, so the checkpoint knows one letter
        // less. The position is the number of guesses made so far in the whole stage: a first word
        // of three different letters plus one letter gives 4, the next free place counting from 0.
        // "word" is the stage index, 1 for the second word, whose first two letters must differ
        // for this to be a new guess.
        awaitTask(rewards.record(play->stage()->evidenceLength(), QVariantMap{{"word", qint64(1)}, {"letter", lost}}));
        const QString sessionId = play->sessionId();
        play->dispose();
        play.reset();

        // A new coordinator for the same learner finds the open session again, so the journal can
        // be replayed. The extra letter must reach both the engine and the stage's own guesses, as
        // a saved stage is written from the latter.
        WordRewardCoordinator again(kDcLearner);
        auto resumed = game(selection, std::nullopt, again, true, store);
        awaitTask(resumed->load());
        QCOMPARE(resumed->sessionId(), sessionId);
        QCOMPARE(resumed->stage()->index, 1);
        QCOMPARE(resumed->engine().guessedLetters(), (QStringList{QString(second.at(0)), lost}));
        QCOMPARE(resumed->stage()->guesses.at(1), (QStringList{QString(second.at(0)), lost}));
    }

    // --- saved rounds ----------------------------------------------------------------------

    void checkpointOfAnotherListStartsNew()
    {
        const auto store = std::make_shared<DiraziruProgressStore>(QStringLiteral("ana"));
        // The saved round belongs to another word list. Its path differs from the one being
        // opened, so its id and guesses must not carry over, although player and store are the
        // same.
        awaitTask(store->saveCheckpoint({{"path", "assets/HANGH/LISTE.TXT"}, {"word", "telescope"}, {"session_id", "old"},
                                         {"guesses", QVariantList{"t"}}}));
        auto play = game(std::nullopt, std::nullopt, std::nullopt, false, store, kPrimaryEnglish);
        awaitTask(play->load());
        QVERIFY(!play->resumed());
        QVERIFY(play->sessionId() != QLatin1String("old"));
        QVERIFY(play->engine().guessedLetters().isEmpty());
        QCOMPARE(play->contentKey(), kPrimaryEnglish);
    }

    void wordWonBeforeItsFinishFinishesOnLoad()
    {
        const auto store = std::make_shared<DiraziruProgressStore>(QStringLiteral("ana"));
        // All letters of "cat" are saved but the round was not finished, as if the app had stopped
        // in between. load() has to finish it without a guess; the id "r9" and the 4000 ms come
        // from the checkpoint.
        awaitTask(store->saveCheckpoint({{"path", kPrimaryEnglish}, {"word", "cat"}, {"session_id", "r9"},
                                         {"guesses", QVariantList{"c", "a", "t"}}, {"elapsed_ms", 4000}}));
        auto play = game(std::nullopt, std::nullopt, std::nullopt, false, store, kPrimaryEnglish);
        awaitTask(play->load());
        QVERIFY(play->result());
        QVERIFY(play->result()->won);
        QCOMPARE(play->result()->durationMs, qint64(4000));
        QCOMPARE(play->result()->extra.value("sessionId").toString(), QStringLiteral("r9"));
        const QVariantMap progress = hangman(QStringLiteral("ana"));
        QCOMPARE(progress.value("last_session_id").toString(), QStringLiteral("r9"));
        QCOMPARE(progress.value("total_xp").toInt(), 35);
    }

    // --- set-up ----------------------------------------------------------------------------

    void bandedContentNeedsThePracticeStore()
    {
        try {
            // The plain store is refused in the constructor, before anything is loaded. QFAIL is
            // reached only if no exception is thrown.
            game(ArcadeDiraziruSelection(QStringLiteral("en"), 1), std::nullopt, std::nullopt, false,
                 std::make_shared<DiraziruProgressStore>(QStringLiteral("ana")));
            QFAIL("a banded game took the plain store");
        } catch (const ArgumentError &error) {
            QCOMPARE(error.message(), QStringLiteral("Banded content requires a non-reward practice store"));
        }
    }

    void wordListLabels_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("label");
        QTest::newRow("high school, English") << "assets/HANGH/LISTE.TXT" << "English · High school";
        QTest::newRow("primary school, Afrikaans") << "assets/HANGL/LIST.TXT" << "Afrikaans · Primary school";
        QTest::newRow("primary school, English") << "assets/HANGL/LISTE.TXT" << "English · Primary school";
    }

    void wordListLabels()
    {
        // The game is not loaded: label and reward selection come from the path alone. HANGH
        // against HANGL decides the school, LISTE against LIST the language.
        QFETCH(QString, path);
        auto play = game(std::nullopt, std::nullopt, std::nullopt, false,
                         std::make_shared<DiraziruProgressStore>(QStringLiteral("ana")), path);
        QTEST(play->contentLabel(), "label");
        QCOMPARE(play->rewardSelection(), (QVariantMap{{"game", "diraziru"}, {"path", path}}));
    }

    void learnerKeyIsOnePathSegment()
    {
        // Put into a URL as it stands, this key would span three path segments and the ".." would
        // lead to "amy". Escaping each slash as %2F keeps it one segment, and the raw path is
        // compared because a decoded one would show slashes again.
        const QString learner = QStringLiteral("x/../amy");
        storeAccount(learner, RewardDocs::centreLearner(learner).withPolicy().set(QStringLiteral("account.scope.studentId"),
                                                                                     QStringLiteral("student-7")));
        WordRewardCoordinator rewards(learner);
        auto play = game(std::nullopt, std::nullopt, rewards, false, std::make_shared<DiraziruProgressStore>(learner),
                         kPrimaryEnglish);
        awaitTask(play->load());
        const QList<FakeRequest> starts = m_fake.requests(QStringLiteral("/rewards/words/start"));
        QCOMPARE(starts.size(), 1);
        QVERIFY2(starts.first().rawPath.contains("/x%2F..%2Famy/rewards/words/start"), starts.first().rawPath.constData());
    }
};

KESTROVA_GUILESS_TEST_MAIN(DiraziruControllerTest)
#include "diraziru_controller_test.moc"
