/*
 * Drives WordRewardCoordinator against a fake rewards service and a local database, and checks
 * what a round sends, what the player is told and how the journal row moves. A typical test takes
 * a coordinator through prepare, record and finish in that order, then reads the row as
 * "complete/settled" and counts the requests the fake received. The session, the journal and an
 * account that can earn are set up anew before each test. Coordinators built here share that one
 * journal, so a second one can recover a round that the first left open. Two slots step outside
 * this path: one runs the recovery queue directly, the other checks how an amount is written.
 */
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "reward_journal_rig.h"
#include "reward_test_session.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/kestrova_protected_request.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/rewards/reward_recovery_queue.h"
#include "features/rewards/ledger/rewards/word_reward_coordinator.h"
#include "features/rewards/ledger/rewards/word_reward_journal.h"
#include "platform/secure_storage.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/exact_json.h"

#include <QTest>

#include <memory>

namespace {

const QString kWrcLearner = QStringLiteral("amy");

// Returns the builder instead of a finished map, so a test can change single fields with set() and
// leave the rest of the document valid.
RewardDocs wrcAccountDocs()
{
    return RewardDocs::centreLearner(kWrcLearner).withPolicy();
}

// Level 2 is the stage that rounds launch with. startEchoMustMatch asks for level 7 to get a value
// that differs from it.
QVariantMap wrcStage(int level = 2)
{
    return QVariantMap{{QStringLiteral("track"), qint64(1)}, {QStringLiteral("level"), qint64(level)}};
}

// Takes a zero-based index while the text counts from one: wrcBeeMove(0) answers "word1" and
// wrcBeeMove(9) answers "word10".
QVariantMap wrcBeeMove(int n)
{
    return QVariantMap{{QStringLiteral("input"), QStringLiteral("word%1").arg(n + 1)}, {QStringLiteral("revealed"), false}};
}

} // namespace

// Row states used below: "0/0" after a start, "1/0" once finish() has marked the round complete
// but no confirmation was kept, "1/1" when the award is saved, and "1/-1" when the service says
// that the session is gone.
class WordRewardCoordinatorTest : public QObject
{
    Q_OBJECT

private:
    RewardJournalRig m_rig;
    // Coordinators are handed the bare pointer, so none may be used after cleanup() resets it.
    // Being declared after the rig, it is also destroyed before it.
    std::unique_ptr<WordRewardJournal> m_journal;

    void storeAccount(const QVariantMap &document, const QString &learner = kWrcLearner)
    {
        m_rig.storeAccount(learner, document);
    }

    // Without a stage the launch counts as unstaged, which changes how a failed start ends: with a
    // stage a timeout becomes a notice, without one it is raised.
    WordRewardCoordinator coordinator(std::optional<QVariantMap> stage = std::nullopt, const QString &player = kWrcLearner)
    {
        WordRewardCoordinator::Options options;
        options.arcadeStage = std::move(stage);
        options.journal = m_journal.get();
        return WordRewardCoordinator(player, std::move(options));
    }

    // Awaits each answer before recording the next, so the indexes 0 to count - 1 arrive in order.
    // Ten answers complete the bee rounds issued here.
    void recordBee(WordRewardCoordinator &round, int count)
    {
        for (int n = 0; n < count; ++n)
            awaitTask(round.record(n, wrcBeeMove(n)));
    }

    // A finished bee round whose confirmation was lost: complete and open.
    void pendingBee(const QString &requestId)
    {
        WordRewardCoordinator round = coordinator();
        awaitTask(round.prepare(requestId, RewardDocs::beeSelection()));
        // A failed check in this helper returns from the helper alone and the calling test runs
        // on, so with several failures the first one is the one to read.
        QVERIFY(round.session());
        recordBee(round, 10);
        // Switched after prepare() so that the start is answered and just the finish is lost.
        // Normal mode has to come back afterwards, or a later recover() would lose its answer too.
        m_rig.fake.setMode(FakeRewardsService::Mode::drop);
        awaitTask(round.finish());
        m_rig.fake.setMode(FakeRewardsService::Mode::normal);
        QCOMPARE(round.notice(), std::optional<QString>(WordRewardCoordinator::kPendingNotice));
    }

    // "complete/settled" of the round's journal row, or "none".
    QString rowState(const QString &sessionId) { return m_rig.rowState(QStringLiteral("rewards_word_journal"), sessionId); }

    // Keeps the order in which the fake lists the requests. A body that does not parse or lacks
    // the key adds an empty string and is not left out, so the length still equals the number of
    // requests.
    QStringList sentIds(const QString &route, const QString &key)
    {
        QStringList ids;
        for (const FakeRequest &request : m_rig.fake.requests(route))
            ids << ExactJson::parse(request.body).value_or(QVariant()).toMap().value(key).toString();
        return ids;
    }

    int starts() { return m_rig.fake.requestCount(QStringLiteral("/rewards/words/start")); }
    int finishes() { return m_rig.fake.requestCount(QStringLiteral("/rewards/words/finish")); }

private Q_SLOTS:
    void initTestCase()
    {
        // One config serves the whole run, pointing the app at the fake's origin;
        // cleanupTestCase() takes it away after the last test.
        m_rig.config.emplace(m_rig.fake.origin());
    }

    void cleanupTestCase() { m_rig.config.reset(); }

    void init()
    {
        // The session is opened before the journal is built and the account stored. cleanup() goes
        // the other way, journal first and session last.
        m_rig.openSession();
        m_journal = std::make_unique<WordRewardJournal>();
        storeAccount(wrcAccountDocs().map());
    }

    void cleanup()
    {
        // Lets events that are already queued run while the journal and the session still exist.
        // Without this turn of the event loop, leftover work of one test could run after both are
        // gone.
        QTest::qWait(0);
        m_journal.reset();
        m_rig.closeSession();
    }

    // Three players who get no reward session. Just the one with a stored account that may not
    // earn counts as guarded and is told that no session was issued; the other two see the plain
    // saved label.
    void practiceRounds_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<bool>("guarded");
        QTest::addColumn<QString>("label");
        QTest::newRow("no account state") << QStringLiteral("zed") << false << QStringLiteral("Practice result saved");
        QTest::newRow("guest") << WordRewardCoordinator::kGuestPlayer << false << QStringLiteral("Practice result saved");
        QTest::newRow("cannot earn") << QStringLiteral("cy") << true
                                     << QStringLiteral("Practice round: no reward session was issued.");
    }
    void practiceRounds()
    {
        QFETCH(QString, player);
        QFETCH(bool, guarded);
        QFETCH(QString, label);
        // Stored for all rows although just the third plays as "cy", so the first two also show
        // that another player's account does not affect them.
        storeAccount(RewardDocs::centreLearner(QStringLiteral("cy")).withPolicy().set(QStringLiteral("capabilities.earn"), false).map(),
                     QStringLiteral("cy"));
        WordRewardCoordinator round = coordinator(std::nullopt, player);
        awaitTask(round.prepare(QStringLiteral("req-1"), RewardDocs::beeSelection()));
        QCOMPARE(round.guarded(), guarded);
        QVERIFY(!round.session());
        // Without a session both calls have to do no work. The sum of 0 requests and the empty
        // table below prove it for finish() and recover() together.
        awaitTask(round.finish());
        awaitTask(round.recover());
        QCOMPARE(round.resultLabel(), label);
        QCOMPARE(starts() + finishes(), 0);
        // The query has no condition, so a row written under another player or session id would be
        // counted as well.
        QCOMPARE(m_rig.side->value(QStringLiteral("SELECT COUNT(*) FROM rewards_word_journal")).toInt(), 0);
    }

    // Follows one paid round from end to end: the award of 12 takes the arcade XP from 50 to 62,
    // and the row goes from "0/0" to "1/1".
    void beeRoundIsPaidOnce()
    {
        WordRewardCoordinator round = coordinator(wrcStage());
        awaitTask(round.prepare(QStringLiteral("req-1"), RewardDocs::beeSelection()));
        QVERIFY(round.session());
        // No earlier start is waiting for an acknowledgement, so the id given to prepare() becomes
        // the session id.
        QCOMPARE(round.session()->id(), QStringLiteral("req-1"));
        QCOMPARE(round.ownerScope(), RewardSessionRig::scope());
        QCOMPARE(round.arcadeXp(), 50);
        const QVariantMap start = ExactJson::parse(m_rig.fake.requests(QStringLiteral("/start")).first().body)->toMap();
        // Compares the full key list, so an extra field in the start request fails too.
        // QVariantMap keeps its keys sorted, which is why the expected names are in alphabetical
        // order.
        QCOMPARE(start.keys(), (QStringList{QStringLiteral("arcadeStage"), QStringLiteral("policyFingerprint"),
                                            QStringLiteral("requestId"), QStringLiteral("selection")}));
        QCOMPARE(start.value(QStringLiteral("arcadeStage")).toMap(), wrcStage());
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("0/0"));

        recordBee(round, 10);
        // Index 3 already holds "word4" and this call offers "word5" for it. Evidence that is
        // recorded once cannot be replaced.
        QCOMPARE(rewardErrorMessage([&] { awaitTask(round.record(3, wrcBeeMove(4))); }), QStringLiteral("Original evidence cannot change."));
        awaitTask(round.finish());
        QVERIFY(round.result());
        QCOMPARE(round.resultLabel(), QStringLiteral("12 XP · 1.5 Revez"));
        QCOMPARE(round.arcadeXp(), 62);
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("1/1"));
        const QVariantMap finish = ExactJson::parse(m_rig.fake.requests(QStringLiteral("/finish")).first().body)->toMap();
        QCOMPARE(finish.value(QStringLiteral("sessionId")).toString(), QStringLiteral("req-1"));
        QCOMPARE(finish.value(QStringLiteral("evidence")).toMap().value(QStringLiteral("answers")).toList().size(), 10);
        // Read from the account store and not from the coordinator, to show that the new total was
        // saved and is not just held in memory.
        const std::optional<RewardAccountState> stored = awaitTask(RewardAccountStore::instance().read(kWrcLearner, RewardSessionRig::scope()));
        QCOMPARE(stored->snapshot->arcadeXp(), 62);

        // The row is settled by now, so recovery finds nothing to send: there is still one finish
        // request and one award.
        awaitTask(round.recover());
        QCOMPARE(finishes(), 1);
        QCOMPARE(m_rig.fake.totalAwards(), 1);
    }

    void unacknowledgedStartKeepsItsRequestId_data()
    {
        QTest::addColumn<bool>("staged");
        QTest::newRow("stage launch gets the offline notice") << true;
        QTest::newRow("launch without a stage is raised") << false;
    }
    // A start that got no answer may still have reached the service, so its request id is used
    // again until acknowledgeStart() is called. Here prepare("req-2") yields session "req-1", and
    // after the acknowledgement prepare("req-3") yields "req-3".
    void unacknowledgedStartKeepsItsRequestId()
    {
        QFETCH(bool, staged);
        // The start is never answered, so prepare() runs into its timeout instead of a refusal.
        m_rig.fake.failRoute(QStringLiteral("/rewards/words/start"), FakeReply::hang());
        WordRewardCoordinator round = coordinator(staged ? std::optional<QVariantMap>(wrcStage()) : std::nullopt);
        bool raised = false;
        try {
            awaitTask(round.prepare(QStringLiteral("req-1"), RewardDocs::beeSelection()));
        } catch (const TimeoutException &) {
            raised = true;
        }
        // The same timeout has two ends: a stage launch swallows it and sets the offline notice,
        // while a launch without a stage raises it and leaves the notice unset.
        QCOMPARE(raised, !staged);
        QCOMPARE(round.notice(), staged ? std::optional<QString>(QStringLiteral(
                                              "Offline practice. Connect and replay this stage to earn its reward."))
                                        : std::nullopt);
        QVERIFY(!round.session());

        // The ids checked at the end count from this reset, so "req-1" in that list is the retry
        // and not the attempt that timed out. The fake is given the account again before it is
        // asked.
        m_rig.fake.reset();
        m_rig.fake.setAccount(kWrcLearner, wrcAccountDocs().map());
        awaitTask(round.prepare(QStringLiteral("req-2"), RewardDocs::beeSelection()));
        QCOMPARE(round.session()->id(), QStringLiteral("req-1"));
        awaitTask(round.acknowledgeStart());
        awaitTask(round.prepare(QStringLiteral("req-3"), RewardDocs::beeSelection()));
        QCOMPARE(round.session()->id(), QStringLiteral("req-3"));
        QCOMPARE(sentIds(QStringLiteral("/start"), QStringLiteral("requestId")),
                 (QStringList{QStringLiteral("req-1"), QStringLiteral("req-3")}));
        QCOMPARE(m_rig.fake.issuedWordRounds(), 2);
    }

    // A refused start ends in a notice and practice play, or its message is raised. The rows show
    // that the status alone does not decide: a 404 gives a notice for arcade content but is raised
    // for the bee, and a locked stage gives a notice just when the round was launched with a
    // stage.
    void refusedStarts_data()
    {
        QTest::addColumn<QVariantMap>("selection");
        QTest::addColumn<bool>("staged");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("raised");
        const QString notApproved = QStringLiteral("Practice round: this selection is not approved for rewards.");
        const QString savedLocally = QStringLiteral("Practice saved locally. Complete earlier stages online to confirm stage rewards.");
        QTest::newRow("404 for arcade content") << RewardDocs::stageSelection() << false << 404 << QString() << notApproved << QString();
        QTest::newRow("404 for the bee") << RewardDocs::beeSelection() << false << 404 << QString() << QString() << QStringLiteral("Refused.");
        QTest::newRow("content unavailable") << RewardDocs::mysterySelection() << false << 409
                                             << QStringLiteral("REWARDS_CONTENT_UNAVAILABLE") << notApproved << QString();
        QTest::newRow("locked stage") << RewardDocs::stageSelection() << true << 409 << QStringLiteral("REWARDS_STAGE_LOCKED")
                                      << savedLocally << QString();
        QTest::newRow("locked without a stage") << RewardDocs::beeSelection() << false << 409
                                                << QStringLiteral("REWARDS_STAGE_LOCKED") << QString() << QStringLiteral("Refused.");
    }
    void refusedStarts()
    {
        QFETCH(QVariantMap, selection);
        QFETCH(bool, staged);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, notice);
        QFETCH(QString, raised);
        // Rows without a code send nothing but the error text, so prepare() has to decide from the
        // status and the selection.
        m_rig.fake.failRoute(QStringLiteral("/rewards/words/start"),
                         code.isEmpty() ? FakeReply::raw("{\"error\":\"Refused.\"}", "application/json", status)
                                        : FakeRewardsService::refusal(status, code));
        WordRewardCoordinator round = coordinator(staged ? std::optional<QVariantMap>(wrcStage()) : std::nullopt);
        // An empty "raised" means that prepare() has to return normally, with the reason left in
        // the notice.
        QCOMPARE(rewardErrorMessage([&] { awaitTask(round.prepare(QStringLiteral("req-1"), selection)); }), raised);
        QCOMPARE(round.notice().value_or(QString()), notice);
        QVERIFY(!round.session());
        // A refused start may leave no row behind, since recovery would otherwise meet a round
        // that was never issued.
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("none"));
    }

    void startEchoMustMatch_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::newRow("another stage") << QStringLiteral("arcadeStage")
                                       << QStringLiteral("This reward session belongs to another Arcade stage.");
        QTest::newRow("another content revision") << QStringLiteral("nativeContent")
                                                  << QStringLiteral("This session belongs to another content revision.");
    }
    // The service answers with success, but the client has to compare the echoed stage and content
    // with what it asked for before it writes a row.
    void startEchoMustMatch()
    {
        QFETCH(QString, key);
        QFETCH(QString, message);
        QVariantMap round = RewardDocs::issuedWordRound(QStringLiteral("req-1"), RewardDocs::stageSelection(),
                                                        RewardDocs::issuedWords(10), wrcAccountDocs().map());
        round.insert(QStringLiteral("arcadeStage"), wrcStage());
        // In the "arcadeStage" row this overwrites the stage set just above, level 2, with level
        // 7. In the "nativeContent" row it sets that field while the stage still matches, so each
        // row breaks one thing.
        round.insert(key, wrcStage(7));
        // The hook for failures serves a 200 here, because the refusal has to come from the
        // client's own checks.
        m_rig.fake.failRoute(QStringLiteral("/rewards/words/start"), FakeReply::raw(ExactJson::write(round), "application/json", 200));
        WordRewardCoordinator::Options options;
        options.arcadeStage = wrcStage();
        options.journal = m_journal.get();
        WordRewardCoordinator game(kWrcLearner, std::move(options));
        QCOMPARE(rewardErrorMessage([&] { awaitTask(game.prepare(QStringLiteral("req-1"), RewardDocs::stageSelection())); }), message);
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("none"));
    }

    // Nine answers to ten issued words make finish() throw before it marks the row or sends a
    // request. The row stays at "0/0" and so does not look like a round that waits for
    // confirmation.
    void unfinishedBeeMarksNothing()
    {
        WordRewardCoordinator round = coordinator();
        awaitTask(round.prepare(QStringLiteral("req-1"), RewardDocs::beeSelection()));
        recordBee(round, 9);
        QCOMPARE(rewardErrorMessage([&] { awaitTask(round.finish()); }), QStringLiteral("Finish every issued word."));
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("0/0"));
        QCOMPARE(finishes(), 0);
    }

    void goneSessionIsGivenUp_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("expired") << QStringLiteral("REWARDS_SESSION_EXPIRED");
        QTest::newRow("missing") << QStringLiteral("REWARDS_SESSION_MISSING");
    }
    // When the service reports the session as expired or missing, finish() returns without
    // throwing, shows the expired notice and sets the row to "1/-1". recover() then leaves that
    // row alone, so the count stays at one finish request.
    void goneSessionIsGivenUp()
    {
        QFETCH(QString, code);
        WordRewardCoordinator round = coordinator();
        awaitTask(round.prepare(QStringLiteral("req-1"), RewardDocs::beeSelection()));
        recordBee(round, 10);
        m_rig.fake.failRoute(QStringLiteral("/rewards/words/finish"), FakeRewardsService::refusal(409, code));
        awaitTask(round.finish());
        QCOMPARE(round.resultLabel(), WordRewardCoordinator::kExpiredNotice);
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("1/-1"));
        awaitTask(round.recover());
        QCOMPARE(finishes(), 1);
    }

    void lostConfirmationIsRecoveredWithTheSameEvidence()
    {
        pendingBee(QStringLiteral("req-1"));
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("1/0"));
        QCOMPARE(m_rig.fake.totalAwards(), 0);
        // Acts as a screen opened later. It has recorded no answers itself, so what it sends has
        // to come from the journal.
        WordRewardCoordinator screen = coordinator();
        awaitTask(screen.recover());
        QCOMPARE(starts(), 1);
        // One finish was dropped in pendingBee() and one is the retry. No second start is needed,
        // because the saved row already names the session.
        QCOMPARE(finishes(), 2);
        const QList<FakeRequest> sent = m_rig.fake.requests(QStringLiteral("/finish"));
        // Compares the raw bytes and not the parsed values, so key order and number forms have to
        // be the same in the retry.
        QCOMPARE(sent.at(1).body, sent.at(0).body);
        QCOMPARE(m_rig.fake.awardCount(QStringLiteral("word_req-1")), 1);
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("1/1"));
        const std::optional<RewardAccountState> stored = awaitTask(RewardAccountStore::instance().read(kWrcLearner, RewardSessionRig::scope()));
        QCOMPARE(stored->snapshot->arcadeXp(), 62);
    }

    // Each case leaves "req-1" and "req-2" open and says how the first row affects the second.
    // "sent" counts the finish requests of the recovery pass alone. A server error ends the pass
    // after 1 request, a forgotten round is given up and the pass goes on to the second, and a row
    // under another policy is skipped without a request.
    void recoveryPassOrder_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("firstState");
        QTest::addColumn<QString>("secondState");
        QTest::newRow("a pending row stops the pass") << QStringLiteral("pending") << 1 << QStringLiteral("1/0") << QStringLiteral("1/0");
        QTest::newRow("an expired row is passed") << QStringLiteral("expired") << 2 << QStringLiteral("1/-1") << QStringLiteral("1/1");
        QTest::newRow("an unverifiable row is passed") << QStringLiteral("policy") << 1 << QStringLiteral("1/0") << QStringLiteral("1/1");
    }
    void recoveryPassOrder()
    {
        QFETCH(QString, first);
        QFETCH(int, sent);
        QFETCH(QString, firstState);
        QFETCH(QString, secondState);
        pendingBee(QStringLiteral("req-1"));
        if (first == QLatin1String("policy")) {
            // The account's policy changed after the first round was saved.
            storeAccount(wrcAccountDocs()
                             .set(QStringLiteral("policy.fingerprint"), RewardDocs::hex64(QLatin1Char('e')))
                             .set(QStringLiteral("revision"), 6)
                             .map());
        }
        // Issued after the policy change, so in the "policy" case this round fits the stored
        // account while the first no longer does.
        pendingBee(QStringLiteral("req-2"));
        // Both pendingBee() calls have sent a finish already; taking them off leaves the requests
        // of recover().
        const int before = finishes();
        if (first == QLatin1String("pending"))
            m_rig.fake.failRoute(QStringLiteral("/rewards/words/finish"), FakeReply::empty(500));
        else if (first == QLatin1String("expired"))
            m_rig.fake.forgetWordRound(QStringLiteral("req-1"));

        WordRewardCoordinator screen = coordinator();
        awaitTask(screen.recover());
        QCOMPARE(finishes() - before, sent);
        QCOMPARE(rowState(QStringLiteral("req-1")), firstState);
        QCOMPARE(rowState(QStringLiteral("req-2")), secondState);
        // Both starts belong to the setup, so recovery asked for no new session.
        QCOMPARE(starts(), 2);
    }

    void concurrentRecoveriesRunOnePass()
    {
        pendingBee(QStringLiteral("req-1"));
        // Keeps the first pass waiting for its answer while the second recover() is called. Two
        // separate passes would overlap here and send a finish each.
        m_rig.fake.setDelay(std::chrono::milliseconds(100));
        WordRewardCoordinator first = coordinator();
        WordRewardCoordinator second = coordinator();
        // The coordinators are taken by value so that the coroutine frame owns them across its
        // suspensions.
        awaitTask([](WordRewardCoordinator a, WordRewardCoordinator b) -> QCoro::Task<> {
            // A QCoro task starts running when it is created, so both recoveries are under way
            // before the first co_await.
            QCoro::Task<> one = a.recover();
            QCoro::Task<> two = b.recover();
            co_await std::move(one);
            co_await std::move(two);
        }(first, second));
        // One request from pendingBee() and one from the shared pass; a third would mean that the
        // passes did not join.
        QCOMPARE(finishes(), 2);
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("1/1"));
    }

    // Callers that ask for the same kind and scope while a pass runs share that pass and its
    // exception, and the work runs once for both.
    void recoveryQueueSharesOutcomes()
    {
        ArcadeCloudService &service = ArcadeCloudService::instance();
        auto calls = std::make_shared<int>(0);
        // Holds the failing pass open until both callers have joined it.
        SharedResult<> gate;
        const RewardRecoveryQueue::Work failing = [calls, gate]() -> QCoro::Task<> {
            ++*calls;
            // Copied into the coroutine frame, because captures live in the lambda object, which
            // may be gone when the wait resumes.
            const SharedResult<> wait = gate;
            co_await wait;
            throw StateError(QStringLiteral("pass failed"));
        };
        const RewardRecoveryQueue::Work passing = [calls]() -> QCoro::Task<> {
            ++*calls;
            co_return;
        };
        const QString scope = RewardSessionRig::scope();
        auto both = [&]() -> QCoro::Task<QStringList> {
            QStringList outcomes;
            QCoro::Task<> first = RewardRecoveryQueue::run(QStringLiteral("word"), scope, failing, 1, kWrcLearner, service);
            QCoro::Task<> second = RewardRecoveryQueue::run(QStringLiteral("word"), scope, failing, 1, kWrcLearner, service);
            // Another kind is another pass.
            co_await RewardRecoveryQueue::run(QStringLiteral("memory"), scope, passing, 1, kWrcLearner, service);
            // Opened after the "memory" pass has been awaited to its end, which shows that this
            // kind does not wait for the blocked "word" pass.
            gate.complete();
            // Tasks cannot be copied, so the loop goes over pointers and moves each one out. The
            // catch sits inside the loop so that the second outcome is still collected after the
            // first throws.
            for (QCoro::Task<> *task : {&first, &second}) {
                try {
                    co_await std::move(*task);
                    outcomes << QString();
                } catch (const StateError &error) {
                    outcomes << error.message();
                }
            }
            co_return outcomes;
        };
        QCOMPARE(awaitTask(both()), (QStringList{QStringLiteral("pass failed"), QStringLiteral("pass failed")}));
        // One run of the failing work for two callers, plus one run of the passing work.
        QCOMPARE(*calls, 2);
        // The finished pass left the queue: the next call runs again.
        awaitTask(RewardRecoveryQueue::run(QStringLiteral("word"), scope, passing, 1, kWrcLearner, service));
        QCOMPARE(*calls, 3);
    }

    void backgroundRecoveryDropsFailures()
    {
        WordRewardCoordinator::Options options;
        options.journal = m_journal.get();
        options.scope = []() -> QCoro::Task<std::optional<QString>> {
            throw StateError(QStringLiteral("scope unreadable"));
            // Not reached, but it makes the lambda a coroutine. Without it the exception would
            // leave the call itself and not arrive through the awaited task.
            co_return std::nullopt;
        };
        WordRewardCoordinator screen(kWrcLearner, std::move(options));
        // Shows first that the awaited recover() passes the error on, so the silence of the
        // background call below is a real difference.
        QCOMPARE(rewardErrorMessage([&] { awaitTask(screen.recover()); }), QStringLiteral("scope unreadable"));
        auto reported = std::make_shared<int>(0);
        ErrorZone::setHandler([reported](std::exception_ptr) { ++*reported; });
        screen.recoverInBackground();
        // The background call returns at once, so the count of reports means nothing until the
        // zone has no work left.
        QTRY_COMPARE(ErrorZone::running(), 0);
        // Comes before the last compare, which returns from the slot when it fails and would leave
        // the counting handler in place for later tests.
        ErrorZone::resetHandler();
        QCOMPARE(*reported, 0);
    }

    void accountChangeBeforeTheSaveSavesNothing()
    {
        WordRewardCoordinator round = coordinator();
        awaitTask(round.prepare(QStringLiteral("req-1"), RewardDocs::beeSelection()));
        recordBee(round, 10);
        // Starts the credential change while the finish request is in flight: the service still
        // pays, but the answer reaches a client whose session is changing.
        m_rig.fake.beforeAnswer([](const FakeRequest &request) {
            if (request.path.endsWith(QLatin1String("/finish")))
                SessionScopeChanges::beginCredentialChange();
        });
        QCOMPARE(rewardErrorMessage([&] { awaitTask(round.finish()); }), kSessionChangedOutcome);
        // Ends the change before the account store is read again.
        SessionScopeChanges::endCredentialChange();
        QCOMPARE(m_rig.fake.totalAwards(), 1);
        const std::optional<RewardAccountState> stored = awaitTask(RewardAccountStore::instance().read(kWrcLearner, RewardSessionRig::scope()));
        // The service has paid once, yet the stored account is still at revision 5 and the row is
        // open at "1/0", so the award is not lost and can still be confirmed.
        QCOMPARE(stored->snapshot->revision(), 5);
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("1/0"));
    }

    // A unit is a thousandth: 1250 reads "1.25" and 5 reads "0.005". Trailing zeros are dropped,
    // as in 120010 to "120.01", but one decimal stays, so 2000 reads "2.0" and 0 reads "0.0".
    void revezText_data()
    {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << qint64(2000) << QStringLiteral("2.0");
        QTest::newRow("hundredths") << qint64(1250) << QStringLiteral("1.25");
        QTest::newRow("thousandths") << qint64(5) << QStringLiteral("0.005");
        QTest::newRow("tenths") << qint64(1500) << QStringLiteral("1.5");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0.0");
        QTest::newRow("large") << qint64(120010) << QStringLiteral("120.01");
    }
    void revezText()
    {
        QFETCH(qint64, units);
        QFETCH(QString, text);
        QCOMPARE(WordRewardCoordinator::revezText(units), text);
    }
};

// The Q_OBJECT class is defined in a source file, so its generated .moc has to be included after
// it.
KESTROVA_GUILESS_TEST_MAIN(WordRewardCoordinatorTest)
#include "word_reward_coordinator_test.moc"
