/*
 * Runs the same three recovery scenarios against a word round, a mission and a memory board. Each
 * game is wrapped in an `IrrGame` of closures, so the test bodies don't branch on the game. Rounds
 * are played through their coordinators against the fake service, whose mode decides whether an
 * answer is dropped, held or delivered. The outcome is judged from outside the coordinators: from
 * the round's journal row and from the fake's request and award counts.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "log_capture.h"
#include "local/mission_docs.h"
#include "local/reward_docs.h"
#include "reward_journal_rig.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_reward_rounds.h"
#include "features/rewards/ledger/rewards/arcade_reward_service.h"
#include "features/rewards/ledger/rewards/memory_reward_coordinator.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/rewards/word_reward_coordinator.h"
#include "features/rewards/ledger/rewards/word_reward_journal.h"
#include "platform/secure_storage.h"
#include "core/utils/exact_json.h"

#include <QTest>

#include <memory>

namespace {

const QString kIrrLearner = QStringLiteral("amy");

// One game's way to leave a played round complete and unconfirmed, and to send its rounds again.
struct IrrGame
{
    // Goes into the SQL text through `arg()`, because a table name can't be a bound parameter. It
    // must therefore stay a literal chosen in `game()`.
    QString table;
    // Requests counted on this route show how many claims were really sent, including those whose
    // answer never arrived.
    QString finishRoute;
    // Plays and finishes round `id` while the service drops the answer.
    std::function<void(const QString &id)> leaveOpen;
    // Returns the unfinished task, so a test can either wait for the pass or let it run while it
    // does something else.
    std::function<QCoro::Task<>()> recover;
    // Plays and finishes round `id`; true once the service confirmed it.
    std::function<QCoro::Task<bool>(const QString &id)> play;
};

} // namespace

// What every issued-round game shares about recovery, one row per game.
class IssuedRoundRecoveryTest : public QObject
{
    Q_OBJECT

private:
    RewardJournalRig m_rig;
    // Both journals are instances of one class; the options given in `init()` make the second one
    // the mission journal. Coordinators get them as raw pointers, so they must outlive every round
    // and pass that uses them.
    std::unique_ptr<WordRewardJournal> m_words;
    std::unique_ptr<WordRewardJournal> m_missions;

    // Each call builds a new coordinator over the same journal, so a recovery pass doesn't reuse
    // the coordinator object that played the round.
    WordRewardCoordinator wordRound()
    {
        WordRewardCoordinator::Options options;
        options.journal = m_words.get();
        return WordRewardCoordinator(kIrrLearner, std::move(options));
    }

    ArcadeRewardService mission()
    {
        ArcadeRewardService::Options options;
        options.journal = m_missions.get();
        return ArcadeRewardService(kIrrLearner, std::move(options));
    }

    // Takes the id by value because the coroutine frame must own it: a reference could dangle
    // after the first suspension. When the service's answer is lost, `result()` stays empty and
    // the task yields false.
    QCoro::Task<bool> playWordRound(QString id)
    {
        WordRewardCoordinator round = wordRound();
        co_await round.prepare(id, RewardDocs::beeSelection());
        // Moves are numbered from 0 but words from 1: n = 0 sends "word1" and n = 9 sends
        // "word10".
        for (int n = 0; n < 10; ++n)
            co_await round.record(n, QVariantMap{{QStringLiteral("input"), QStringLiteral("word%1").arg(n + 1)},
                                                 {QStringLiteral("revealed"), false}});
        co_await round.finish();
        co_return round.result().has_value();
    }

    QCoro::Task<bool> playMission(QString id)
    {
        ArcadeRewardService round = mission();
        co_await round.prepare(id, MissionDocs::selection());
        // Here the trial ids follow the index itself, from "trial_0" to "trial_7".
        for (int n = 0; n < 8; ++n)
            co_await round.record(n, QVariantMap{{QStringLiteral("trialId"), QStringLiteral("trial_%1").arg(n)},
                                                 {QStringLiteral("choice"), QStringLiteral("a")}});
        co_await round.finish();
        co_return round.result().has_value();
    }

    // Unlike the other two, the board is started through the cloud service and hands over its
    // turns in a single `finish()` call. It uses no journal of this fixture, so it can be static.
    static QCoro::Task<bool> playBoard(QString id)
    {
        const MemoryRewardSession board = co_await ArcadeCloudService::instance().rounds().startMemoryRewards(
            kIrrLearner, std::nullopt, QStringLiteral("pictures"), std::nullopt, 3, std::nullopt, 2, std::nullopt, id);
        // The board is [0, 1, 0, 1]: a miss, then both pairs.
        const QVariantList turns{QVariantList{qint64(0), qint64(1)}, QVariantList{qint64(0), qint64(2)},
                                 QVariantList{qint64(1), qint64(3)}};
        // Only the finish is guarded. A board that fails to start still throws, so it can't pass
        // for a round that was played but not confirmed.
        try {
            co_await MemoryRewardCoordinator(kIrrLearner).finish(board, turns);
        } catch (const AppException &) {
            co_return false;
        }
        co_return true;
    }

    // The word and mission closures capture `this` and must not outlive the test object. Any name
    // other than "word" or "mission" selects the memory board, so a new game needs its own branch
    // above the last return.
    IrrGame game(const QString &name)
    {
        if (name == QLatin1String("word")) {
            return {QStringLiteral("rewards_word_journal"), QStringLiteral("/rewards/words/finish"),
                    [this](const QString &id) { awaitTask(playWordRound(id)); }, [this] { return wordRound().recover(); },
                    [this](const QString &id) { return playWordRound(id); }};
        }
        if (name == QLatin1String("mission")) {
            return {QStringLiteral("rewards_mission_journal"), QStringLiteral("/rewards/missions/finish"),
                    [this](const QString &id) { awaitTask(playMission(id)); }, [this] { return mission().recover(); },
                    [this](const QString &id) { return playMission(id); }};
        }
        return {QStringLiteral("rewards_memory_journal_v1"), QStringLiteral("/rewards/memory/finish"),
                [](const QString &id) { awaitTask(playBoard(id)); },
                [] { return MemoryRewardCoordinator(kIrrLearner).recover(); }, [](const QString &id) { return playBoard(id); }};
    }

    // "complete/settled" of the round's journal row.
    QString rowState(const IrrGame &game, const QString &id) { return m_rig.rowState(game.table, id); }

private Q_SLOTS:
    // The override lasts for the whole class, so each test talks to the same fake origin.
    void initTestCase() { m_rig.config.emplace(m_rig.fake.origin()); }

    void cleanupTestCase() { m_rig.config.reset(); }

    void init()
    {
        m_rig.openSession();
        m_words = std::make_unique<WordRewardJournal>();
        m_missions = std::make_unique<WordRewardJournal>(WordRewardJournalKind{.missions = true});
        const QVariantMap account = RewardDocs::centreLearner(kIrrLearner).withPolicy().map();
        m_rig.storeAccount(kIrrLearner, account);
    }

    void cleanup()
    {
        // Gives queued events and deferred deletions one turn of the event loop while the journals
        // still exist.
        QTest::qWait(0);
        m_words.reset();
        m_missions.reset();
        m_rig.closeSession();
    }

    // The column holds the key that `game()` understands; the row name is only the label shown in
    // the test output.
    void roundThatNoLongerFinishesHoldsNothingBack_data()
    {
        QTest::addColumn<QString>("game");
        QTest::newRow("word round") << QStringLiteral("word");
        QTest::newRow("mission") << QStringLiteral("mission");
        QTest::newRow("memory board") << QStringLiteral("memory");
    }

    // A complete round whose journalled moves no longer finish it (one move short) stays open
    // without a claim, and the round behind it is still sent.
    void roundThatNoLongerFinishesHoldsNothingBack()
    {
        QFETCH(QString, game);
        // `this->` is needed because the fetched local `game` hides the method of the same name.
        const IrrGame played = this->game(game);
        m_rig.fake.setMode(FakeRewardsService::Mode::drop);
        played.leaveOpen(QStringLiteral("round-1"));
        played.leaveOpen(QStringLiteral("round-2"));
        // From here on the service answers normally, so only the shortened move list can keep
        // round-1 open.
        m_rig.fake.setMode(FakeRewardsService::Mode::normal);
        QCOMPARE(rowState(played, QStringLiteral("round-1")), QStringLiteral("1/0"));
        QCOMPARE(rowState(played, QStringLiteral("round-2")), QStringLiteral("1/0"));

        const QString stored =
            m_rig.side->value(QStringLiteral("SELECT moves FROM %1 WHERE session_id = ?").arg(played.table), {QStringLiteral("round-1")})
                .toString();
        // A missing row or unreadable JSON ends up as an empty list. The check below stops the
        // test there, since `removeLast()` must not be called on an empty list.
        QVariantList moves = ExactJson::parse(stored.toUtf8()).value_or(QVariant()).toList();
        QVERIFY(!moves.isEmpty());
        moves.removeLast();
        // Changes the moves alone. The row still says complete and unsettled, so it remains a
        // round that recovery has to deal with.
        QVERIFY(m_rig.side->exec(QStringLiteral("UPDATE %1 SET moves = ? WHERE session_id = ?").arg(played.table),
                             {QString::fromUtf8(ExactJson::write(moves)), QStringLiteral("round-1")}));

        // Leaving the rounds open already produced requests, so the pass is measured as a
        // difference. If the count is 2 here, it must be 3 afterwards: one claim for round-2 and
        // none for round-1.
        const int before = m_rig.fake.requestCount(played.finishRoute);
        awaitTask(played.recover());
        QCOMPARE(m_rig.fake.requestCount(played.finishRoute), before + 1);
        QCOMPARE(rowState(played, QStringLiteral("round-1")), QStringLiteral("1/0"));
        QCOMPARE(rowState(played, QStringLiteral("round-2")), QStringLiteral("1/1"));
    }

    void passSkipsARoundSettledSinceItsRead_data()
    {
        QTest::addColumn<QString>("game");
        QTest::newRow("word round") << QStringLiteral("word");
        QTest::newRow("mission") << QStringLiteral("mission");
        QTest::newRow("memory board") << QStringLiteral("memory");
    }

    // A pass reads both open rounds; while its claim of the first is on the wire, the game's retry
    // of the second goes through. The pass then meets the second settled and sends nothing for it.
    void passSkipsARoundSettledSinceItsRead()
    {
        QFETCH(QString, game);
        const IrrGame played = this->game(game);
        m_rig.fake.setMode(FakeRewardsService::Mode::drop);
        played.leaveOpen(QStringLiteral("round-1"));
        played.leaveOpen(QStringLiteral("round-2"));
        m_rig.fake.setMode(FakeRewardsService::Mode::normal);
        // The held answer waits for the test, not for a short request limit.
        ArcadeCloudService::resetForTesting();
        const int before = m_rig.fake.requestCount(played.finishRoute);
        // Holds one claim only. The pass uses it up with round-1, which lets the later retry of
        // round-2 get its answer.
        m_rig.fake.holdClaims(1);
        SharedResult<> recovered;
        // Starts the pass without waiting for it; awaiting it here would block on the answer that
        // the test itself has to release.
        feedSharedResult(played.recover(), recovered);
        // Once a claim is held, the pass is known to be stopped at the first round. Retrying
        // round-2 any earlier could settle it before the pass had read it as open.
        QVERIFY(detail::spinUntil([&] { return m_rig.fake.backend().heldCount() == 1; }, 10000));

        QVERIFY(awaitTask(played.play(QStringLiteral("round-2"))));
        QCOMPARE(rowState(played, QStringLiteral("round-2")), QStringLiteral("1/1"));
        // One request is the pass's held claim for round-1, the other the retry of round-2.
        QCOMPARE(m_rig.fake.requestCount(played.finishRoute), before + 2);
        QCOMPARE(m_rig.fake.backend().releaseHeld(), 1);
        QVERIFY(detail::spinUntil([&] { return recovered.isDone(); }, 10000));
        // The count hasn't moved since the release: a third request would mean the pass had
        // claimed round-2 from its outdated read.
        QCOMPARE(m_rig.fake.requestCount(played.finishRoute), before + 2);
        QCOMPARE(rowState(played, QStringLiteral("round-1")), QStringLiteral("1/1"));
        QCOMPARE(m_rig.fake.totalAwards(), 2);
    }

    void passMeetsARoundsFinishInFlight_data()
    {
        QTest::addColumn<QString>("game");
        QTest::newRow("word round") << QStringLiteral("word");
        QTest::newRow("mission") << QStringLiteral("mission");
        QTest::newRow("memory board") << QStringLiteral("memory");
    }

    // A pass that meets a round whose own finish is still waiting for its answer (the row is
    // complete, not yet settled) takes that answer: the claim is on the wire once.
    void passMeetsARoundsFinishInFlight()
    {
        QFETCH(QString, game);
        // Must exist before the round starts, because the wait below recognises the pass's
        // progress by its log messages.
        LogCapture log;
        // The held answer waits for the test, not for a short request limit.
        ArcadeCloudService::resetForTesting();
        const IrrGame played = this->game(game);
        // The award is applied at once and only the answer is withheld, so a second claim would
        // reach a service that has already paid.
        m_rig.fake.setMode(FakeRewardsService::Mode::applyThenHold);
        SharedResult<bool> finished;
        SharedResult<> recovered;
        feedSharedResult(played.play(QStringLiteral("round-1")), finished);
        // The counts in this test are absolute, so they need the fake's request counter to start
        // at zero.
        QVERIFY(detail::spinUntil([&] { return m_rig.fake.requestCount(played.finishRoute) == 1; }, 5000));
        // The row is marked complete before the answer arrives, which is why a pass can come
        // across a round that is still finishing.
        QCOMPARE(rowState(played, QStringLiteral("round-1")), QStringLiteral("1/0"));
        feedSharedResult(played.recover(), recovered);
        // The last condition ends the wait as soon as a second claim appears, so the comparison
        // below reports the wrong count instead of the wait timing out.
        QVERIFY(detail::spinUntil(
            [&] {
                // The pass takes the claim in flight, or waits for the board's whole finish.
                return log.contains(QStringLiteral("already in flight")) || log.contains(QStringLiteral("already being finished"))
                    || m_rig.fake.requestCount(played.finishRoute) > 1;
            },
            5000));
        QCOMPARE(m_rig.fake.requestCount(played.finishRoute), 1);

        // A single released answer has to complete both the round's own finish and the recovery
        // pass.
        QCOMPARE(m_rig.fake.backend().releaseHeld(), 1);
        QVERIFY(detail::spinUntil([&] { return finished.isDone() && recovered.isDone(); }, 5000));
        QVERIFY(finished.get());
        QCOMPARE(m_rig.fake.requestCount(played.finishRoute), 1);
        QCOMPARE(rowState(played, QStringLiteral("round-1")), QStringLiteral("1/1"));
        QCOMPARE(m_rig.fake.totalAwards(), 1);
    }
};

KESTROVA_GUILESS_TEST_MAIN(IssuedRoundRecoveryTest)
#include "issued_round_recovery_test.moc"
