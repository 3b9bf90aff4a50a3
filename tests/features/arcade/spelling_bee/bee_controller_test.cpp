/*
 * Drives a spelling round through its controller from load and start, over answers, to the
 * finishing next(), and checks what reaches the screen state, the local database and the fake
 * rewards service. Rounds come in two kinds: device rounds take their words from a local list and
 * count XP in a local table, while reward rounds get their words from the service, journal the
 * answers and are paid there. The helpers build a controller on a shared rig, a hand-driven clock
 * and a list of recorded cues. Stored state is read back separately, so a test can tell what the
 * controller shows from what was saved. Several tests make a write fail or drop the controller
 * midway, then check that nothing is lost or counted twice.
 */
#include "bee_test_rig.h"
#include "manual_clock.h"

#include "backend/session/session_scope_changes.h"
#include "data/database/sqlite_worker.h"
#include "data/database/arcade_rows.h"
#include "features/arcade/spelling_bee/bee_voice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

namespace {
// init() stores an account for this learner only, so rounds started for it are reward rounds,
// while kBeeDevicePlayer plays on the device.
const QString kBeeLearner = QStringLiteral("amy");
const QString kBeeDevicePlayer = QStringLiteral("lee");
const QString kHiveFailed = QStringLiteral("Your hive could not load. Please try again.");
const QString kProgressNeedsSaving = QStringLiteral("Your progress needs saving. Please retry.");
// Eleven different spellings, which is as many as the "eleven" case of the broken checkpoints asks
// for. They must stay distinct, since a round with repeated spellings fails to load.
const QStringList kBeeSpellings{"apple", "river", "tiger", "lemon", "cloud", "grape", "piano", "zebra", "honey", "ocean", "mango"};

// Builds the first count words of the list in order, so count may be at most 11; at() does not
// accept an index past the end. The sentence holds the spelling, as in "The apple is here." for
// the first word.
QList<BeeWord> beeWords(int count)
{
    QList<BeeWord> words;
    for (int i = 0; i < count; ++i)
        words.append(BeeWord{kBeeSpellings.at(i), QStringLiteral("pack"), QStringLiteral("The %1 is here.").arg(kBeeSpellings.at(i)), {}, {}, {}});
    return words;
}

QStringList beeTextsOf(const QList<BeeWord> &words)
{
    QStringList texts;
    for (const BeeWord &word : words)
        texts.append(word.text);
    return texts;
}
} // namespace

class BeeControllerTest : public QObject
{
    Q_OBJECT
private:
    BeeTestRig m_rig;
    std::unique_ptr<SideConnection> m_side;
    // Controllers get a raw pointer to this clock, so it has to outlive them. The tests keep their
    // controllers in local variables, which are gone before init() replaces the clock.
    std::unique_ptr<ManualClock> m_clock;
    QStringList m_cues;

    // The defaults describe a device round of three words. Tests name only the fields they change,
    // and designated initialisers must follow the order in which the fields are declared.
    struct Setup
    {
        QString player = kBeeDevicePlayer;
        bool rewards = true;
        bool localPractice = false;
        int words = 3;
        BeeSelection selection;
    };

    // Builds a controller without loading it, which the reopening tests need in order to look at
    // the state between load and resume. With rewards off, the coordinator stays an empty
    // optional.
    std::unique_ptr<BeeController> controller(const Setup &setup)
    {
        std::optional<WordRewardCoordinator> rewards;
        if (setup.rewards)
            rewards.emplace(setup.player);
        auto voice = std::make_shared<BeeSpeechVoice>(BeeVoiceParts{{}, {}, fakeSpeechEngine(m_rig.desk), fakeClipPlayback(m_rig.clips)});
        return std::make_unique<BeeController>(
            setup.selection, [this](const QString &cue) { m_cues.append(cue); }, BeeWordRepository(beeWords(setup.words)),
            std::move(rewards), BeeProgressStore(setup.player, BeeProgressStore::kGameId, setup.localPractice),
            std::move(voice), m_clock.get());
    }

    // Load comes before start, and both are awaited, so the first word has had its chance to be
    // spoken on return. Errors are not checked here, because one test expects the start to be
    // refused.
    std::unique_ptr<BeeController> started(const Setup &setup)
    {
        std::unique_ptr<BeeController> bee = controller(setup);
        awaitTask(bee->load());
        awaitTask(bee->start());
        return bee;
    }

    // Answers the current word and leaves the round on it; the caller moves on with next(). The
    // wrong answer "zzz" matches no spelling in the list. A failed QVERIFY marks the test as
    // failed but returns only from this helper, so the calling test runs on.
    void answer(BeeController &bee, bool right)
    {
        QVERIFY(bee.canAnswer());
        bee.draft(right ? bee.round()->current().text : QStringLiteral("zzz"));
        awaitTask(bee.submit());
        QVERIFY(bee.error().isEmpty());
    }

    QVariantMap progressOf(const QString &player)
    {
        return awaitTask(ArcadeRows::getGameProgress(player, BeeProgressStore::kGameId));
    }

    QVariantMap checkpointOf(const QString &player) { return progressOf(player).value(QStringLiteral("checkpoint")).toMap(); }

    // Counts rows in the local award table through the side connection. Reward rounds are expected
    // to leave it at 0, since their pay comes from the service.
    int xpEvents(const QString &player)
    {
        return m_side->value(QStringLiteral("SELECT COUNT(*) FROM student_game_awards WHERE student_slug = ? AND game_id = 'spelling_bee'"),
                             {player})
            .toInt();
    }

    // The journal is keyed by the bare session id, while the round's id carries the prefix "bee:".
    // mid(4) cuts those four characters, so "bee:abc" looks up "abc". With no row, the value
    // parses to an empty array and the count is 0.
    int journalledMoves(const BeeRound &round)
    {
        const QVariant moves = m_side->value(QStringLiteral("SELECT moves FROM rewards_word_journal WHERE session_id = ?"),
                                             {round.sessionId.mid(4)});
        return int(QJsonDocument::fromJson(moves.toString().toUtf8()).array().size());
    }

    // The callback ignores the stored progress and returns a map with nothing but the checkpoint,
    // so the controller under test finds exactly the given one.
    void seedCheckpoint(const QVariantMap &checkpoint)
    {
        awaitTask(ArcadeRows::updateGameProgress(kBeeDevicePlayer, BeeProgressStore::kGameId, [checkpoint](const QVariantMap &) {
            return QVariantMap{{QStringLiteral("checkpoint"), checkpoint}};
        }));
    }

    int finishes() { return m_rig.fake.requestCount(QStringLiteral("/rewards/words/finish")); }

private Q_SLOTS:
    // Qt Test runs this before every test function and every data row. The rig goes first because
    // the side connection needs the path of the database it creates.
    void init()
    {
        m_rig.init();
        m_side = std::make_unique<SideConnection>(m_rig.fixture->databasePath());
        m_rig.storeAccount(kBeeLearner);
        m_clock = std::make_unique<ManualClock>();
        m_cues.clear();
    }

    // The write failure is a static setting that outlives a test, so it is set back to 0 here in
    // case a test stopped before using it up. The side connection is closed before the rig clears
    // up the database it is open on.
    void cleanup()
    {
        SqliteWorker::failWriteForTesting(0);
        m_side.reset();
        m_rig.cleanup();
    }

    // --- flights on the device --------------------------------------------------------------------

    void deviceFlightsAreCountedOnce_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<bool>("localPractice");
        QTest::addColumn<int>("events");
        QTest::newRow("learner without a rewards account") << kBeeDevicePlayer << false << 1;
        QTest::newRow("guest") << QStringLiteral("arcade_guest") << false << 0;
        QTest::newRow("local practice") << kBeeDevicePlayer << true << 0;
    }
    // Plays three words: two right, then one revealed. The same totals are then expected from the
    // controller and from the database.
    void deviceFlightsAreCountedOnce()
    {
        QFETCH(QString, player);
        QFETCH(bool, localPractice);
        QFETCH(int, events);
        std::unique_ptr<BeeController> bee = started({.player = player, .rewards = !localPractice, .localPractice = localPractice});
        QVERIFY(bee->playing());
        QCOMPARE(m_rig.desk->spoken.size(), 1);
        QCOMPARE(bee->round()->words.size(), 3);
        QVERIFY(!bee->round()->newRewards);
        // The clock moves only here, so the elapsed time in the last result must be exactly 1500
        // ms.
        m_clock->advance(std::chrono::milliseconds(1500));

        answer(*bee, true);
        awaitTask(bee->next());
        answer(*bee, true);
        awaitTask(bee->next());
        // The draft holds the right spelling, yet submit(true) asks for the reveal, and a revealed
        // word counts as a miss whatever was typed.
        bee->draft(bee->round()->current().text);
        awaitTask(bee->submit(true));
        QVERIFY(bee->round()->answers.last().revealed);
        QVERIFY(!bee->round()->answers.last().correct);
        // Answering the last word does not finish the round; the next() that follows does, and it
        // adds the "complete" cue.
        QVERIFY(!bee->finished());
        awaitTask(bee->next());
        QVERIFY(bee->finished());
        QCOMPARE(m_cues, (QStringList{"match", "match", "miss", "complete"}));

        const QVariantMap progress = progressOf(player);
        QCOMPARE(bee->progress(), progress);
        // Completion removes the checkpoint, so a finished round can't be reopened and counted
        // again.
        QVERIFY(progress.value(QStringLiteral("checkpoint")).isNull());
        QCOMPARE(progress.value(QStringLiteral("rounds_completed")).toInt(), 1);
        QCOMPARE(progress.value(QStringLiteral("words_correct")).toInt(), 2);
        QCOMPARE(progress.value(QStringLiteral("words_attempted")).toInt(), 3);
        QCOMPARE(progress.value(QStringLiteral("total_xp")).toInt(), 4);
        // Two of three words right is 66.67 percent, stored rounded as 67 under a key made from
        // the selection.
        QCOMPARE(progress.value(QStringLiteral("best_by_selection")).toMap().value(QStringLiteral("en-ZA|1|all")).toInt(), 67);
        QCOMPARE(progress.value(QStringLiteral("last_result")).toMap().value(QStringLiteral("elapsed_ms")).toInt(), 1500);
        QCOMPARE(xpEvents(player), events);

        // A finished round is saved no more.
        awaitTask(bee->saveProgress());
        awaitTask(bee->retrySave());
        QCOMPARE(progressOf(player), progress);
        QCOMPARE(xpEvents(player), events);
    }

    // A plain submit needs both a heard word and a draft that is more than blanks. The two
    // conditions are taken away in turn, and a refused submit leaves the answers empty.
    void submitNeedsAHeardWordAndADraft()
    {
        m_rig.desk->voices.clear(); // no voice can speak the word
        std::unique_ptr<BeeController> bee = started({});
        QVERIFY(bee->playing());
        QVERIFY(!bee->heard());
        QVERIFY(!bee->canAnswer());
        bee->draft(bee->round()->current().text);
        awaitTask(bee->submit());
        QVERIFY(bee->round()->answers.isEmpty());

        // With a voice back, listen() makes the word count as heard, so the blank draft is the
        // only thing left to stop the submit.
        m_rig.desk->voices = {QStringLiteral("en-ZA")};
        bee->draft(QStringLiteral("   "));
        awaitTask(bee->listen());
        QVERIFY(bee->heard());
        awaitTask(bee->submit());
        QVERIFY(bee->round()->answers.isEmpty());

        // A reveal needs no draft, so it goes through with the same blanks and is saved in the
        // checkpoint at once.
        awaitTask(bee->submit(true));
        QCOMPARE(bee->round()->answers.size(), 1);
        QVERIFY(bee->round()->answers.first().revealed);
        QCOMPARE(checkpointOf(kBeeDevicePlayer).value(QStringLiteral("answers")).toList().size(), 1);
    }

    // Keys come 200 ms apart and the save is due 350 ms after the last one. The first key's save
    // would fall due at 350 ms, within the second step, so an empty stored draft after it shows
    // that a new key restarts the wait.
    void typingSavesOnceAfterTheLastKey()
    {
        std::unique_ptr<BeeController> bee = started({});
        const auto storedDraft = [this] { return checkpointOf(kBeeDevicePlayer).value(QStringLiteral("draft")).toString(); };
        for (const QString &typed : {QStringLiteral("a"), QStringLiteral("ap"), QStringLiteral("app")}) {
            bee->draft(typed);
            m_clock->advance(std::chrono::milliseconds(200));
            // Waits until no task is running, so that a save begun too early would have reached
            // the database before the check.
            QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 5000));
            QCOMPARE(storedDraft(), QString());
        }
        QCOMPARE(bee->round()->draft, QStringLiteral("app"));
        // 200 ms have passed since the last key, so 149 more make 349 and nothing may be stored
        // yet. The single millisecond after that reaches 350 and lets the save run.
        m_clock->advance(std::chrono::milliseconds(149));
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 5000));
        QCOMPARE(storedDraft(), QString());
        m_clock->advance(std::chrono::milliseconds(1));
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 5000));
        QCOMPARE(storedDraft(), QStringLiteral("app"));
        // The save does not set itself up again, so no timer is left once it has run.
        QCOMPARE(m_clock->pendingTimers(), 0);
    }

    // --- reopening ---------------------------------------------------------------------------------

    void brokenCheckpointsFailTheLoad_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error");
        QTest::newRow("a stored right answer that is wrong") << QStringLiteral("correct") << QString();
        QTest::newRow("11 words") << QStringLiteral("eleven") << kHiveFailed;
        QTest::newRow("repeated spellings") << QStringLiteral("twins") << kHiveFailed;
        QTest::newRow("index past the words") << QStringLiteral("past") << kHiveFailed;
        QTest::newRow("two answers ahead") << QStringLiteral("ahead") << kHiveFailed;
        QTest::newRow("version 2") << QStringLiteral("version") << kHiveFailed;
    }
    // Starts from a valid stored round of three words with one answer and brings in one fault per
    // row.
    void brokenCheckpointsFailTheLoad()
    {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        BeeRound round;
        round.sessionId = QStringLiteral("bee:seeded");
        round.words = beeWords(fault == QLatin1String("eleven") ? 11 : 3);
        // The input "wrong" is stored as correct, which no spelling in the list supports. In the
        // first row this is the only fault.
        round.answers = {BeeAnswer{QStringLiteral("wrong"), true, false}};
        QJsonObject json = round.toJson();
        QJsonArray words = json.value(QStringLiteral("words")).toArray();
        if (fault == QLatin1String("twins"))
            words.replace(1, words.at(0));
        json.insert(QStringLiteral("words"), words);
        // With three words the index may be 3 at most, which means the round is over; 4 lies past
        // that.
        if (fault == QLatin1String("past"))
            json.insert(QStringLiteral("index"), 4);
        // The index is left at the first word, so one answer is allowed there, and a second would
        // belong to a word not reached yet.
        if (fault == QLatin1String("ahead"))
            json.insert(QStringLiteral("answers"), QJsonArray{round.answers.first().toJson(), round.answers.first().toJson()});
        if (fault == QLatin1String("version"))
            json.insert(QStringLiteral("version"), 2);
        seedCheckpoint(json.toVariantMap());

        std::unique_ptr<BeeController> bee = controller({});
        awaitTask(bee->load());
        QCOMPARE(bee->error(), error);
        QVERIFY(!bee->loading());
        QCOMPARE(bee->round().has_value(), error.isEmpty());
        // Loading works out correctness again from the input and the word, so the stored true
        // comes back as false.
        if (error.isEmpty())
            QCOMPARE(bee->round()->answers.first().correct, false);
    }

    // A checkpoint taken between the answer and next() must reopen on the answered word, with the
    // input still there to show.
    void reopensOnAnAnsweredWordWithoutSpeaking()
    {
        std::unique_ptr<BeeController> first = started({});
        const QString word = first->round()->current().text;
        answer(*first, true);
        first->dispose();
        first.reset();

        std::unique_ptr<BeeController> bee = controller({});
        awaitTask(bee->load());
        QCOMPARE(bee->round()->index, 0);
        QCOMPARE(bee->round()->answers.size(), 1);
        QCOMPARE(bee->round()->answers.first().input, word);
        QVERIFY(!bee->playing());
        // Counts from here because the first controller has already spoken on the same desk.
        const int spoken = int(m_rig.desk->spoken.size());
        awaitTask(bee->resume());
        QVERIFY(bee->playing());
        QCOMPARE(m_rig.desk->spoken.size(), spoken);
        // The word has its answer, so it is neither spoken nor open for another. Only next() moves
        // to index 1, speaks that word and allows an answer.
        QVERIFY(!bee->canAnswer());
        awaitTask(bee->next());
        QCOMPARE(bee->round()->index, 1);
        QCOMPARE(m_rig.desk->spoken.size(), spoken + 1);
        QVERIFY(bee->canAnswer());
    }

    void aFailedFinalSaveIsRetried_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("resume retries it") << false;
        QTest::newRow("after a restart next completes it") << true;
    }
    // Uses one word, so the next() after it is the completing one. The failed write must leave the
    // round open to a retry, both in the same controller and in a new one, and the round must be
    // counted once.
    void aFailedFinalSaveIsRetried()
    {
        QFETCH(bool, restart);
        std::unique_ptr<BeeController> bee = started({.words = 1});
        answer(*bee, true);
        // Armed after the answer is saved, so that the failure hits the completion and not the
        // checkpoint of the answer.
        SqliteWorker::failWriteForTesting(1);
        awaitTask(bee->next());
        QCOMPARE(bee->error(), kProgressNeedsSaving);
        // In memory the round has moved past its last word, but it doesn't count as finished until
        // the completion is stored. The database still holds the earlier checkpoint with its one
        // answer.
        QVERIFY(bee->round()->over());
        QVERIFY(!bee->finished());
        QCOMPARE(bee->round()->answers.size(), 1);
        QCOMPARE(checkpointOf(kBeeDevicePlayer).value(QStringLiteral("answers")).toList().size(), 1);

        if (restart) {
            // The old controller is disposed of first, because the assignment builds the new one
            // before it destroys the old one.
            bee->dispose();
            bee = controller({.words = 1});
            awaitTask(bee->load());
            // The failed step to the end was not stored, so the round reopens on its answered word
            // and needs next() to complete it again.
            QCOMPARE(bee->round()->index, 0);
            awaitTask(bee->resume());
            awaitTask(bee->next());
        } else {
            awaitTask(bee->resume());
        }
        QVERIFY(bee->error().isEmpty());
        QVERIFY(bee->finished());
        QCOMPARE(progressOf(kBeeDevicePlayer).value(QStringLiteral("rounds_completed")).toInt(), 1);
        QCOMPARE(progressOf(kBeeDevicePlayer).value(QStringLiteral("words_correct")).toInt(), 1);
        QCOMPARE(xpEvents(kBeeDevicePlayer), 1);
    }

    // --- reward rounds ----------------------------------------------------------------------------

    void aRewardFlightIsJournalledAndPaidOnce()
    {
        // Four words are issued while the local list holds three, so a round of four shows that
        // the words came from the service.
        m_rig.fake.setIssuedWords(BeeTestRig::spokenIssuedWords(kBeeSpellings.mid(0, 4)));
        std::unique_ptr<BeeController> bee = started({.player = kBeeLearner});
        QVERIFY(bee->error().isEmpty());
        // A copy, so that the session id and words can still be compared after the round has moved
        // on.
        const BeeRound opened = *bee->round();
        QCOMPARE(beeTextsOf(opened.words), kBeeSpellings.mid(0, 4));
        QVERIFY(opened.newRewards);
        QCOMPARE(opened.rewardOwner, std::optional<QString>(BeeTestRig::scope()));
        QCOMPARE(checkpointOf(kBeeLearner).value(QStringLiteral("session_id")).toString(), opened.sessionId);
        QCOMPARE(opened.sessionId, QStringLiteral("bee:") + bee->rewards()->session()->id());

        for (int n = 0; n < 4; ++n) {
            // The third answer is the wrong one, which gives three correct words out of four.
            answer(*bee, n != 2);
            QCOMPARE(journalledMoves(opened), n + 1);
            QCOMPARE(checkpointOf(kBeeLearner).value(QStringLiteral("answers")).toList().size(), n + 1);
            awaitTask(bee->next());
        }
        QVERIFY(bee->finished());
        QCOMPARE(finishes(), 1);
        QCOMPARE(m_rig.fake.totalAwards(), 1);
        QVERIFY(bee->rewards()->result());
        QCOMPARE(bee->rewards()->resultLabel(), QStringLiteral("12 XP · 1.5 Revez"));
        const QVariantMap progress = progressOf(kBeeLearner);
        QCOMPARE(progress.value(QStringLiteral("rounds_completed")).toInt(), 1);
        QCOMPARE(progress.value(QStringLiteral("words_correct")).toInt(), 3);
        // The service pays this round, so neither the local XP total nor the local award table may
        // grow, or the flight would be paid twice.
        QCOMPARE(progress.value(QStringLiteral("total_xp")).toInt(), 0);
        QCOMPARE(xpEvents(kBeeLearner), 0);
    }

    // When the journal is ahead of the checkpoint, the reopened round must take its answers from
    // the journal.
    void reopeningTrustsTheJournal()
    {
        m_rig.fake.setIssuedWords(BeeTestRig::spokenIssuedWords(kBeeSpellings.mid(0, 3)));
        std::unique_ptr<BeeController> first = started({.player = kBeeLearner});
        answer(*first, true);
        // The second answer reached the journal, but not the checkpoint.
        WordRewardCoordinator journal = *first->rewards();
        const QString second = first->round()->words.at(1).text;
        // Records the second word, at position 1 counted from zero, straight through a copy of the
        // coordinator, so the controller never sees it. The move holds the input and the reveal
        // flag but no "correct" value, so that has to be worked out on loading.
        awaitTask(journal.record(1, QVariantMap{{QStringLiteral("input"), second}, {QStringLiteral("revealed"), false}}));
        first->dispose();
        first.reset();
        QCOMPARE(checkpointOf(kBeeLearner).value(QStringLiteral("answers")).toList().size(), 1);

        std::unique_ptr<BeeController> bee = controller({.player = kBeeLearner});
        awaitTask(bee->load());
        QVERIFY(bee->error().isEmpty());
        // Both journalled words are passed over and the round stands on the third. The issued
        // count of 1 below shows that the old session was taken up again and no new one was asked
        // for.
        QCOMPARE(bee->round()->index, 2);
        QCOMPARE(bee->round()->answers.size(), 2);
        QVERIFY(bee->round()->answers.at(1).correct);
        QCOMPARE(bee->round()->draft, QString());
        QCOMPARE(bee->round()->rewardOwner, std::optional<QString>(BeeTestRig::scope()));
        QCOMPARE(m_rig.fake.issuedWordRounds(), 1);
    }

    void aFailedJournalWriteLeavesTheAnswerOut()
    {
        m_rig.fake.setIssuedWords(BeeTestRig::spokenIssuedWords(kBeeSpellings.mid(0, 3)));
        std::unique_ptr<BeeController> bee = started({.player = kBeeLearner});
        const BeeRound opened = *bee->round();
        bee->draft(bee->round()->current().text);
        // The draft's own save waits for the clock, which does not move here, so the write that
        // fails is the one made by the submit.
        SqliteWorker::failWriteForTesting(1);
        awaitTask(bee->submit());
        QCOMPARE(bee->error(), QStringLiteral("Your answer could not be saved. Please retry."));
        // The answer joins the round and plays its cue only after the journal has taken it.
        // Otherwise the screen would show an answer that a restart could not bring back.
        QVERIFY(bee->round()->answers.isEmpty());
        QCOMPARE(journalledMoves(opened), 0);
        QVERIFY(m_cues.isEmpty());

        // No new draft is needed, because the failed submit kept the typed word.
        awaitTask(bee->submit());
        QVERIFY(bee->error().isEmpty());
        QCOMPARE(bee->round()->answers.size(), 1);
        QVERIFY(bee->round()->answers.first().correct);
        QCOMPARE(journalledMoves(opened), 1);
        QCOMPARE(m_cues, QStringList{"match"});
    }

    // The service has settled the round when the local write fails, so the retry has to finish the
    // local part without a second award.
    void aFailedCompletionIsRetriedAndPaidOnce()
    {
        m_rig.fake.setIssuedWords(BeeTestRig::spokenIssuedWords(kBeeSpellings.mid(0, 2)));
        std::unique_ptr<BeeController> bee = started({.player = kBeeLearner});
        answer(*bee, true);
        awaitTask(bee->next());
        answer(*bee, true);
        // The progress write of the completion fails after the service settled the round.
        QVERIFY(m_side->exec(QStringLiteral(
            "CREATE TRIGGER bee_refuse_completion BEFORE INSERT ON arcade_game_progress "
            "WHEN json_extract(NEW.data_json, '$.rounds_completed') IS NOT NULL BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        awaitTask(bee->next());
        QCOMPARE(bee->error(), kProgressNeedsSaving);
        QVERIFY(!bee->finished());
        QCOMPARE(finishes(), 1);
        QCOMPARE(m_rig.fake.totalAwards(), 1);
        QVERIFY(!progressOf(kBeeLearner).contains(QStringLiteral("rounds_completed")));

        QVERIFY(m_side->exec(QStringLiteral("DROP TRIGGER bee_refuse_completion")));
        awaitTask(bee->retrySave());
        QVERIFY(bee->error().isEmpty());
        QVERIFY(bee->finished());
        QCOMPARE(m_rig.fake.totalAwards(), 1);
        // Another retry after success must change nothing; the totals below stay at one round and
        // two words.
        awaitTask(bee->retrySave());
        QCOMPARE(progressOf(kBeeLearner).value(QStringLiteral("rounds_completed")).toInt(), 1);
        QCOMPARE(progressOf(kBeeLearner).value(QStringLiteral("words_correct")).toInt(), 2);
        QCOMPARE(xpEvents(kBeeLearner), 0);
    }

    // While the credentials are changing, no path may write for the old account: not the delayed
    // draft save, not a direct save and not a submit.
    void aChangedAccountSavesNothing()
    {
        m_rig.fake.setIssuedWords(BeeTestRig::spokenIssuedWords(kBeeSpellings.mid(0, 3)));
        std::unique_ptr<BeeController> bee = started({.player = kBeeLearner});
        QVERIFY2(bee->canAnswer(), qPrintable(bee->error()));
        const QVariantMap before = checkpointOf(kBeeLearner);
        SessionScopeChanges::beginCredentialChange();

        bee->draft(bee->round()->current().text);
        // The delayed save has no caller to throw to, so its failure shows up as the error text,
        // whereas the awaited saveProgress() below throws to its caller.
        m_clock->advance(BeeController::kDraftSaveDelay);
        QVERIFY(detail::spinUntil([] { return ErrorZone::running() == 0; }, 5000));
        QCOMPARE(bee->error(), kProgressNeedsSaving);
        QVERIFY_THROWS_EXCEPTION(SessionChangedError, awaitTask(bee->saveProgress()));
        awaitTask(bee->submit());
        QVERIFY(bee->round()->answers.isEmpty());
        QCOMPARE(journalledMoves(*bee->round()), 0);
        QCOMPARE(checkpointOf(kBeeLearner), before);
        // The change is held in static state shared by the whole process, so it must be ended
        // before another test starts.
        SessionScopeChanges::endCredentialChange();
    }

    // A learner key containing slashes must not add segments to the request path or step up in it.
    void theLearnerKeyIsOnePathSegment()
    {
        const QString player = QStringLiteral("a/../b");
        m_rig.storeAccount(player);
        BeeSelection afrikaans;
        afrikaans.language = QStringLiteral("af-ZA");
        std::unique_ptr<BeeController> bee = started({.player = player, .selection = afrikaans});
        const QList<FakeRequest> sent = m_rig.fake.requests(QStringLiteral("/rewards/words/start"));
        QCOMPARE(sent.size(), 1);
        // The raw path is compared, as decoding would turn %2F back into a slash and hide the
        // difference.
        QVERIFY2(sent.first().rawPath.endsWith("/a%2F..%2Fb/rewards/words/start"), sent.first().rawPath.constData());
        // The fake cannot find a learner behind the encoded key, so the start is refused.
        QCOMPARE(bee->error(), QStringLiteral("Die vlug kon nie begin nie. Probeer weer."));
        QVERIFY(!bee->playing());
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
KESTROVA_GUILESS_TEST_MAIN(BeeControllerTest)
#include "bee_controller_test.moc"
