/*
 * Runs the memory board reward flow against a fake rewards service and a real local database. A
 * test has a board issued through ArcadeCloudService, passes its turns to a
 * MemoryRewardCoordinator, and then compares what the journal table, the service's request and
 * award counts and the stored account revision say. Several tests first leave a board complete but
 * unpaid and then let recover() claim it again, often through another coordinator object. The
 * services behind this are process-wide singletons, so init() rebuilds the database, the sign-in,
 * the timing and the account before a test, and cleanup() takes the fixtures down in reverse
 * dependency order.
 */
#include "app_config_override.h"
#include "session_change.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "log_capture.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/kestrova_protected_request.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_reward_rounds.h"
#include "features/rewards/ledger/rewards/memory_reward_coordinator.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/rewards/word_reward_journal.h"
#include "features/services/game_kit/rules/memory_timed_challenge.h"
#include "platform/secure_storage.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/exact_json.h"

#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace {

using namespace std::chrono_literals;

const QString kMrcLearner = QStringLiteral("amy");

// Tenant and centre are the same constants that signIn() puts in the token, so the scope of
// whoever is signed in equals mrcScope(user). With the default user it names u1, the account that
// init() signs in.
QString mrcScope(const QString &user = QStringLiteral("u1"))
{
    return RewardAccountStore::scopeKeyFor(user, RewardDocs::kTenant, RewardDocs::kCentre);
}

// This document starts at revision 5, and the tests read a stored revision of 6 as proof that the
// account answered by a paid finish was saved locally.
RewardDocs mrcAccountDocs()
{
    RewardDocs docs = RewardDocs::centreLearner();
    docs.withPolicy();
    return docs;
}

// Turns of the default two-pair board [0, 1, 0, 1].
QVariantList mrcTurns(const QList<QList<int>> &turns)
{
    QVariantList list;
    for (const QList<int> &turn : turns) {
        QVariantList pair;
        for (const int card : turn)
            pair.append(qint64(card));
        // The explicit QVariant keeps the pair as one element. Appending a QVariantList directly
        // would pick the overload that joins lists, and {{0, 1}, {0, 2}} would become the flat
        // list [0, 1, 0, 2].
        list.append(QVariant(pair));
    }
    return list;
}

// On the board [0, 1, 0, 1] the first turn shows faces 0 and 1 and misses, the second matches
// cards 0 and 2, and the third matches cards 1 and 3. The board is therefore solved in three
// turns, one more than it has pairs.
const QList<QList<int>> kMrcSolved{{0, 1}, {0, 2}, {1, 3}};

// The current scope, once `gate` is done when `held`.
QCoro::Task<std::optional<QString>> mrcScopeBehind(bool held, SharedResult<> gate)
{
    // `held` was decided by the caller when it made this call, so a check started before the gate
    // was wanted runs straight through. The gate is taken by value, which keeps it alive in the
    // coroutine while it is suspended.
    if (held)
        co_await gate;
    co_return co_await RewardAccountStore::currentScopeKey();
}

} // namespace

// Qt Test runs init() before and cleanup() after each test slot on this one object, so the members
// below carry over from slot to slot unless they are reset there.
class MemoryRewardCoordinatorTest : public QObject
{
    Q_OBJECT

private:
    // One service lives for the whole class. Its counters, mode and failing routes would leak into
    // the next test without the reset in init().
    FakeRewardsService m_fake;
    // Optional because the override is put in place by initTestCase() and ended by
    // cleanupTestCase(), not by the lifetime of the test object.
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    // A second connection to the same database file, used to read and alter journal rows without
    // going through the coordinator under test.
    std::unique_ptr<SideConnection> m_side;

    // Besides its use in init(), tests call this from within a request to switch the account while
    // a finish is in flight.
    void signIn(const QString &user)
    {
        awaitTask(TokenStore().saveToken(identityJwt(user, RewardDocs::kTenant, RewardDocs::kCentre)));
    }

    // Saves under u1's scope whoever is signed in at the time.
    void storeAccount(const QVariantMap &document)
    {
        const RewardAccountSnapshot snapshot = RewardAccountSnapshot::fromJson(document, kMrcLearner, RewardDocs::kTenant);
        QVERIFY(awaitTask(RewardAccountStore::instance().save(kMrcLearner, mrcScope(), snapshot)));
    }

    // Reads u1's account even after a switch to u2, which is how a test sees that an answer was
    // not applied. No stored state and a state without a snapshot both give -1, a value no stored
    // document here has.
    qint64 storedRevision()
    {
        const std::optional<RewardAccountState> state = awaitTask(RewardAccountStore::instance().read(kMrcLearner, mrcScope()));
        return state && state->snapshot ? state->snapshot->revision() : -1;
    }

    // Issues an untimed board of two pairs at level 3, with no Arcade stage, content revision or
    // previous scope. The id given here comes back as the session id in the finish request and as
    // the key of the journal row.
    MemoryRewardSession issue(const QString &id = QStringLiteral("board-1"))
    {
        return awaitTask(ArcadeCloudService::instance().rounds().startMemoryRewards(
            kMrcLearner, std::nullopt, QStringLiteral("pictures"), std::nullopt, 3, std::nullopt, 2, std::nullopt, id));
    }

    // In `settled`, 0 is a board still open, 1 a paid one and -1 one that was given up. With no
    // row the map is empty and its fields read as 0, so a check for `complete` 1 also proves that
    // the row exists.
    QVariantMap row(const QString &id = QStringLiteral("board-1"))
    {
        const QList<QVariantMap> rows = m_side->rows(
            QStringLiteral("SELECT moves, complete, settled FROM rewards_memory_journal_v1 WHERE session_id = ?"), {id});
        return rows.isEmpty() ? QVariantMap() : rows.first();
    }

    int rowCount()
    {
        return m_side->value(QStringLiteral("SELECT COUNT(*) FROM rewards_memory_journal_v1")).toInt();
    }

    QString storedMoves(const QString &id = QStringLiteral("board-1")) { return row(id).value(QStringLiteral("moves")).toString(); }

    int finishRequests() { return m_fake.requestCount(QStringLiteral("/rewards/memory/finish")); }
    int startRequests() { return m_fake.requestCount(QStringLiteral("/rewards/memory/start")); }

    // The message of the error `task` ends with; empty when it succeeds.
    template<typename T>
    QString failureOf(QCoro::Task<T> task)
    {
        // The value of a successful task is thrown away. Exceptions other than the two caught here
        // pass through to the caller.
        try {
            awaitTask(std::move(task));
        } catch (const SessionChangedError &) {
            // A session change has its own handler ahead of the general one, so that it gives a
            // fixed text the account switch tests can compare with.
            return kSessionChangedOutcome;
        } catch (const AppException &error) {
            return error.message();
        }
        return QString();
    }

    // Leaves a completed, unconfirmed board `id` behind: its finish timed out.
    void leaveOpen(MemoryRewardCoordinator &coordinator, const QString &id)
    {
        // Issued before the service starts dropping requests, because the board itself must exist;
        // it is the finish that goes unanswered.
        const MemoryRewardSession session = issue(id);
        m_fake.setMode(FakeRewardsService::Mode::drop);
        // Nothing answers, so the finish ends with an error once the request limit of 400 ms set
        // in init() has passed.
        QVERIFY(!failureOf(coordinator.finish(session, mrcTurns(kMrcSolved))).isEmpty());
        m_fake.setMode(FakeRewardsService::Mode::normal);
        // The turns were journalled as complete although the claim failed. That row is what a
        // later recover() works from.
        QCOMPARE(row(id).value(QStringLiteral("complete")).toInt(), 1);
        QCOMPARE(row(id).value(QStringLiteral("settled")).toInt(), 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Points the app's configuration at the fake service for as long as the override is held.
        m_config.emplace(m_fake.origin());
    }

    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        m_fixture = std::make_unique<DatabaseFixture>();
        // The app opens its database first, so the file is there when the side connection is made
        // on the same path.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        setKestrovaSessionReportsForTesting(std::make_shared<QuietSessionReports>());
        // A test that switched accounts may leave u2's token behind, so both token keys are
        // cleared before u1 signs in.
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        signIn(QStringLiteral("u1"));
        awaitTask(AffiliationStore().setAffiliated(true));
        NodeSyncService::Options options;
        options.client.deviceId = [] { return QStringLiteral("device-1"); };
        // Recovery started by the sync service does nothing here. Otherwise it could claim open
        // boards on its own and upset the finish counts that the tests compare.
        options.rewardRecovery = []() -> QCoro::Task<> { co_return; };
        NodeSyncService::resetForTesting(std::move(options));
        RewardAccountStore::instance().resetForTesting();
        ArcadeCloudService::Timing timing;
        // Bounds how long a test waits for a request that is never answered. A test that holds an
        // answer on purpose has to put the default timing back first.
        timing.requestLimit = 400ms;
        ArcadeCloudService::resetForTesting(timing);
        m_fake.reset();
        // The service and the local store start from the same document, so a later difference in
        // revision comes from the test itself.
        m_fake.setAccount(kMrcLearner, mrcAccountDocs().map());
        storeAccount(mrcAccountDocs().map());
    }

    void cleanup()
    {
        // Lets events already queued by the test's tasks run while the database they may use still
        // exists.
        QTest::qWait(0);
        // The side connection has the fixture's database open, so it is closed before the fixture
        // goes.
        m_side.reset();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
    }

    void finishPaysOnceAndSettles()
    {
        MemoryRewardCoordinator coordinator(kMrcLearner);
        const MemoryRewardSession session = issue();
        // value(0) gives an empty request when none was sent, and value_or() an empty map when the
        // body does not parse, so either case ends in a failed comparison instead of an
        // out-of-range access.
        const QVariantMap start = ExactJson::parse(m_fake.requests(QStringLiteral("/rewards/memory/start")).value(0).body)
                                      .value_or(QVariant())
                                      .toMap();
        // QVariantMap returns its keys sorted, hence the alphabetical list. The comparison is
        // exact: a stage, challenge version or content that was not given must be absent from the
        // body, not sent as null.
        QCOMPARE(start.keys(), (QStringList{QStringLiteral("cardMode"), QStringLiteral("level"),
                                            QStringLiteral("policyFingerprint"), QStringLiteral("requestId")}));
        const MemoryRewardResult result = awaitTask(coordinator.finish(session, mrcTurns(kMrcSolved)));
        QCOMPARE(result.xp(), 10);
        QCOMPARE(result.revezUnits(), 1000);
        QCOMPARE(row().value(QStringLiteral("settled")).toInt(), 1);
        // The losing first turn is kept too. The journal holds the whole history, not just the
        // matches.
        QCOMPARE(storedMoves(), QStringLiteral("[[0,1],[0,2],[1,3]]"));
        const QVariantMap body = ExactJson::parse(m_fake.requests(QStringLiteral("/rewards/memory/finish")).value(0).body)
                                     .value_or(QVariant())
                                     .toMap();
        QCOMPARE(body.value(QStringLiteral("turns")), QVariant(mrcTurns(kMrcSolved)));
        QCOMPARE(body.value(QStringLiteral("sessionId")).toString(), QStringLiteral("board-1"));
        // The revision moved from 5 to 6, so the account that came with the answer was saved
        // locally.
        QCOMPARE(storedRevision(), 6);
        // The service counts awards under "memory_" followed by the session id.
        QCOMPARE(m_fake.awardCount(QStringLiteral("memory_board-1")), 1);
    }

    void timedBoardReportsItsPlayTime_data()
    {
        // The rows are 20 seconds and one hour of play. The expected payment is not written here,
        // because the test works it out from the challenge's own star rule.
        QTest::addColumn<qint64>("elapsedMs");
        QTest::newRow("quick") << qint64(20000);
        QTest::newRow("slow") << qint64(3600000);
    }

    void timedBoardReportsItsPlayTime()
    {
        QFETCH(qint64, elapsedMs);
        const MemoryTimedChallenge challenge = MemoryTimedChallenge::forTrack(1, 2);
        // Track 1 and level 2 repeat the arguments of forTrack() above, and the phase is read from
        // the challenge, so stage and challenge describe the same round.
        const QVariantMap stage{{QStringLiteral("version"), QStringLiteral("arcade-stages-v3")},
                                {QStringLiteral("game"), QStringLiteral("memory_match")},
                                {QStringLiteral("track"), qint64(1)},
                                {QStringLiteral("level"), qint64(2)},
                                {QStringLiteral("stage"), qint64(challenge.phase())}};
        // Here the stage, the rules version and the pair count are given, where issue() leaves out
        // the first two and fixes the third at two pairs.
        const MemoryRewardSession session = awaitTask(ArcadeCloudService::instance().rounds().startMemoryRewards(
            kMrcLearner, stage, QStringLiteral("pictures"), challenge.rulesVersion(), 2, std::nullopt, challenge.pairs(),
            std::nullopt, QStringLiteral("board-1")));
        const QVariantMap body = ExactJson::parse(m_fake.requests(QStringLiteral("/rewards/memory/start")).value(0).body)
                                     .value_or(QVariant())
                                     .toMap();
        QCOMPARE(body.value(QStringLiteral("challengeVersion")).toString(), challenge.rulesVersion());
        QCOMPARE(body.value(QStringLiteral("arcadeStage")).toMap(), stage);
        QVERIFY(!body.contains(QStringLiteral("nativeContent")));

        // Every pair found at the first try.
        const QList<int> board = session.board();
        QList<QList<int>> turns;
        for (int card = 0; card < board.size(); ++card) {
            // Looks for the same face to the right of `card`. On [0, 1, 0, 1], card 0 finds 2 and
            // card 1 finds 3, while cards 2 and 3 find nothing and get -1. The test below then
            // drops the -1, so each pair is added once, from its left card.
            const int partner = int(board.indexOf(board.at(card), card + 1));
            if (partner > card)
                turns.append({card, partner});
        }
        // The play time is set on the service and not passed to finish(), so the value in the
        // result can only have come from the answer.
        m_fake.setMemoryElapsedMs(elapsedMs);
        MemoryRewardCoordinator coordinator(kMrcLearner);
        const MemoryRewardResult result = awaitTask(coordinator.finish(session, mrcTurns(turns)));
        QCOMPARE(result.elapsedMs(), std::optional<qint64>(elapsedMs));
        // Two stars or more pay 10 and fewer pay 0. The number of turns equals the number of pairs
        // here, so the two rows differ in time alone.
        QCOMPARE(result.xp(), challenge.stars(int(turns.size()), elapsedMs) >= 2 ? 10 : 0);
        // A board that earned nothing is settled as well; settled means answered, not rewarded.
        QCOMPARE(row().value(QStringLiteral("settled")).toInt(), 1);
    }

    void finishNeedsEveryPair()
    {
        MemoryRewardCoordinator coordinator(kMrcLearner);
        const MemoryRewardSession session = issue();
        // Puts one valid matching turn in the journal, so the refused finishes below have
        // something they could wrongly overwrite.
        awaitTask(coordinator.record(session, mrcTurns({{0, 2}})));
        // The list does extend the recorded turn, but its second turn shows card 3 twice, so the
        // history as a whole is refused.
        QCOMPARE(failureOf(coordinator.finish(session, mrcTurns({{0, 2}, {3, 3}}))), QStringLiteral("Invalid saved board history."));
        // This history is valid but matches just one of the two pairs.
        QCOMPARE(failureOf(coordinator.finish(session, mrcTurns({{0, 2}}))), QStringLiteral("Finish every pair."));
        // Both refusals come before anything is sent, and the journal still holds exactly what
        // record() wrote.
        QCOMPARE(finishRequests(), 0);
        QCOMPARE(storedMoves(), QStringLiteral("[[0,2]]"));
        QCOMPARE(row().value(QStringLiteral("complete")).toInt(), 0);
    }

    void recordRefusesBadTurns_data()
    {
        QTest::addColumn<QVariantList>("turns");
        QTest::addColumn<QString>("message");
        // The board has cards 0 to 3. These three rows are well-formed pairs that break its rules:
        // one card shown twice, card 4 just past the end, and card 2 used again after {0, 2}
        // matched it.
        QTest::newRow("same card twice") << mrcTurns({{3, 3}}) << QStringLiteral("Invalid saved board history.");
        QTest::newRow("off the board") << mrcTurns({{0, 4}}) << QStringLiteral("Invalid saved board history.");
        QTest::newRow("matched card again") << mrcTurns({{0, 2}, {2, 1}}) << QStringLiteral("Invalid saved board history.");
        // These last two are refused for their shape, with a different message: a turn must be two
        // cards, and the text "0" is not accepted as a card number.
        QTest::newRow("one card") << mrcTurns({{0}}) << QStringLiteral("Invalid saved move.");
        QTest::newRow("text") << QVariantList{QVariantList{QStringLiteral("0"), qint64(2)}} << QStringLiteral("Invalid saved move.");
    }

    void recordRefusesBadTurns()
    {
        QFETCH(QVariantList, turns);
        QFETCH(QString, message);
        MemoryRewardCoordinator coordinator(kMrcLearner);
        QCOMPARE(failureOf(coordinator.record(issue(), turns)), message);
        // The turns are checked before a row is written. The zero also shows that issuing a board
        // does not create a journal row by itself.
        QCOMPARE(rowCount(), 0);
    }

    void recordKeepsTheFirstTurns()
    {
        MemoryRewardCoordinator coordinator(kMrcLearner);
        const MemoryRewardSession session = issue();
        awaitTask(coordinator.record(session, mrcTurns({{0, 1}, {0, 2}})));
        // Recording the same turns again is accepted and changes nothing.
        awaitTask(coordinator.record(session, mrcTurns({{0, 1}, {0, 2}})));
        // A shorter list that agrees with the stored one is accepted too, but does not cut it
        // back: both turns are still there below.
        awaitTask(coordinator.record(session, mrcTurns({{0, 1}})));
        QCOMPARE(rowCount(), 1);
        QCOMPARE(storedMoves(), QStringLiteral("[[0,1],[0,2]]"));
        // The order inside a turn counts. {1, 0} shows the same cards as the recorded {0, 1}, yet
        // it is taken as a change of history and refused.
        QCOMPARE(failureOf(coordinator.record(session, mrcTurns({{1, 0}, {0, 2}}))),
                 QStringLiteral("Original evidence cannot change."));
        // This agrees with the two stored turns and adds {1, 3}. With the second pair found,
        // record() marks the board complete without any finish.
        awaitTask(coordinator.record(session, mrcTurns(kMrcSolved)));
        QCOMPARE(row().value(QStringLiteral("complete")).toInt(), 1);
    }

    void startRefusals_data()
    {
        // A scope given as QString() means that the argument is left out of the call, and a
        // message given as QString() means that the start must succeed.
        QTest::addColumn<bool>("canEarn");
        QTest::addColumn<QString>("previousScope");
        QTest::addColumn<QString>("savedScope");
        QTest::addColumn<QString>("message");
        const QString other = mrcScope(QStringLiteral("u9"));
        QTest::newRow("checkpoint of another account") << true << QString() << other
                                                       << QStringLiteral("This saved board belongs to another account session.");
        QTest::newRow("previous scope of another account") << true << other << QString()
                                                           << QStringLiteral("This saved board belongs to another account session.");
        QTest::newRow("cannot earn a new board") << false << QString() << QString()
                                                 << QStringLiteral("Reward boards are not enabled for this learner.");
        // A board already issued under the current scope can be taken up again although the
        // learner may no longer earn; just a new board is refused, as in the row above.
        QTest::newRow("cannot earn, issued board") << false << QString() << mrcScope() << QString();
    }

    void startRefusals()
    {
        QFETCH(bool, canEarn);
        QFETCH(QString, previousScope);
        QFETCH(QString, savedScope);
        QFETCH(QString, message);
        // Issued while the account can still earn, so there is a genuine session to build the
        // saved checkpoint from.
        const MemoryRewardSession issued = issue();
        const int before = startRequests();
        RewardDocs docs = mrcAccountDocs();
        // The revision goes from 5 to 6 so that this document is newer than the one init() stored.
        docs.set(QStringLiteral("revision"), 6).set(QStringLiteral("capabilities.earn"), canEarn);
        storeAccount(docs.map());
        m_fake.setAccount(kMrcLearner, docs.map());
        std::optional<QVariantMap> saved;
        if (!savedScope.isEmpty()) {
            saved = issued.toJson();
            // Everything else in the checkpoint stays as issued, so the owner scope alone decides
            // between refusal and success.
            saved->insert(QStringLiteral("ownerScope"), savedScope);
        }
        const QString failure = failureOf(ArcadeCloudService::instance().rounds().startMemoryRewards(
            kMrcLearner, std::nullopt, QStringLiteral("pictures"), std::nullopt, 3, std::nullopt, 2,
            previousScope.isEmpty() ? std::nullopt : std::optional<QString>(previousScope), QStringLiteral("board-1"), saved));
        QCOMPARE(failure, message);
        // No row sends a start request: the refusals are decided locally, and the accepted
        // checkpoint is resumed without having the board issued again.
        QCOMPARE(startRequests(), before);
        if (message.isEmpty()) {
            // An issued board is still finished for a learner who can no longer earn.
            MemoryRewardCoordinator coordinator(kMrcLearner);
            QCOMPARE(awaitTask(coordinator.finish(issued, mrcTurns(kMrcSolved))).xp(), 10);
        }
    }

    void stageAndContentMustMatch()
    {
        const QVariantMap stage{{QStringLiteral("game"), QStringLiteral("memory_match")}, {QStringLiteral("level"), qint64(2)}};
        const MemoryRewardSession staged = awaitTask(ArcadeCloudService::instance().rounds().startMemoryRewards(
            kMrcLearner, stage, QStringLiteral("pictures"), std::nullopt, 3, std::nullopt, 2, std::nullopt, QStringLiteral("board-1")));
        QCOMPARE(staged.toJson().value(QStringLiteral("arcadeStage")).toMap(), stage);
        // The checkpoint carries the stage but no content revision. The calls below each change
        // one of the two and keep the right scope, so the refusal has a single cause.
        const QVariantMap saved = staged.toJson();
        QCOMPARE(failureOf(ArcadeCloudService::instance().rounds().startMemoryRewards(
                     kMrcLearner, std::nullopt, QStringLiteral("pictures"), std::nullopt, 3, std::nullopt, 2, mrcScope(),
                     QStringLiteral("board-1"), saved)),
                 QStringLiteral("This reward session belongs to another Arcade stage."));
        QCOMPARE(failureOf(ArcadeCloudService::instance().rounds().startMemoryRewards(
                     kMrcLearner, stage, QStringLiteral("pictures"), std::nullopt, 3,
                     QVariantMap{{QStringLiteral("revision"), QStringLiteral("r2")}}, 2, mrcScope(), QStringLiteral("board-1"), saved)),
                 QStringLiteral("This session belongs to another content revision."));
        // The one request is the first start; both mismatches were found before sending.
        QCOMPARE(startRequests(), 1);
    }

    void expiredBoardIsGivenUp_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("settled");
        // These two codes say that the service will not take the board any more, so it is given up
        // as -1. The third is also a 409 but leaves the board open, which shows that the code
        // decides and not the status.
        QTest::newRow("expired") << QStringLiteral("REWARDS_SESSION_EXPIRED") << -1;
        QTest::newRow("missing") << QStringLiteral("REWARDS_SESSION_MISSING") << -1;
        QTest::newRow("other refusal") << QStringLiteral("REWARDS_TURNS_INVALID") << 0;
    }

    void expiredBoardIsGivenUp()
    {
        QFETCH(QString, code);
        QFETCH(int, settled);
        MemoryRewardCoordinator coordinator(kMrcLearner);
        const MemoryRewardSession session = issue();
        m_fake.failRoute(QStringLiteral("/rewards/memory/finish"), FakeRewardsService::refusal(409, code));
        try {
            awaitTask(coordinator.finish(session, mrcTurns(kMrcSolved)));
            QFAIL("the board was confirmed");
        } catch (const ArcadeCloudException &error) {
            QCOMPARE(error.code(), std::optional<QString>(code));
        }
        QCOMPARE(row().value(QStringLiteral("settled")).toInt(), settled);
        // Giving a board up does not touch its turns or its completion.
        QCOMPARE(row().value(QStringLiteral("complete")).toInt(), 1);
        // A refusal met during recovery is not thrown to the caller; the task just ends.
        awaitTask(coordinator.recover());
        // A board given up is left out of the pass, so the count stays at the first finish. An
        // open one is claimed again, which makes two.
        QCOMPARE(finishRequests(), settled == -1 ? 1 : 2);
    }

    void timedOutFinishIsRecovered()
    {
        MemoryRewardCoordinator coordinator(kMrcLearner);
        leaveOpen(coordinator, QStringLiteral("board-1"));
        QCOMPARE(startRequests(), 1);
        // A fresh coordinator can do this because the open board is found in the journal, not in
        // the object that first tried to finish it.
        awaitTask(MemoryRewardCoordinator(kMrcLearner).recover());
        // Recovery claims with the stored session and does not have the board issued again.
        QCOMPARE(startRequests(), 1);
        QCOMPARE(finishRequests(), 2);
        const QList<FakeRequest> sent = m_fake.requests(QStringLiteral("/rewards/memory/finish"));
        // The repeated claim is byte for byte the first one.
        QCOMPARE(sent.at(1).body, sent.at(0).body);
        QCOMPARE(row().value(QStringLiteral("settled")).toInt(), 1);
        QCOMPARE(m_fake.awardCount(QStringLiteral("memory_board-1")), 1);
        QCOMPARE(storedRevision(), 6);
    }

    void appliedButUnansweredIsPaidOnce()
    {
        MemoryRewardCoordinator coordinator(kMrcLearner);
        const MemoryRewardSession session = issue();
        // Unlike a dropped request, this one is carried out: the award is made, but the client
        // times out without learning of it.
        m_fake.setMode(FakeRewardsService::Mode::applyThenHang);
        QVERIFY(!failureOf(coordinator.finish(session, mrcTurns(kMrcSolved))).isEmpty());
        m_fake.setMode(FakeRewardsService::Mode::normal);
        awaitTask(coordinator.recover());
        QCOMPARE(row().value(QStringLiteral("settled")).toInt(), 1);
        // The second claim for the same session is answered without a second award, and its answer
        // still brings the local account to revision 6.
        QCOMPARE(m_fake.awardCount(QStringLiteral("memory_board-1")), 1);
        QCOMPARE(storedRevision(), 6);
    }

    void passGoesOnAfterExpiredAndUnverifiableBoards()
    {
        MemoryRewardCoordinator coordinator(kMrcLearner);
        leaveOpen(coordinator, QStringLiteral("board-1"));
        leaveOpen(coordinator, QStringLiteral("board-2"));
        leaveOpen(coordinator, QStringLiteral("board-3"));
        // The service no longer knows board-1; board-2 holds a policy the account no longer has.
        m_fake.reset();
        // The reset also removed the account and the request counts, so the account is put back
        // and the counts below start from zero.
        m_fake.setAccount(kMrcLearner, mrcAccountDocs().map());
        for (const QString &id : {QStringLiteral("board-2"), QStringLiteral("board-3")}) {
            const QString text = m_side->value(QStringLiteral("SELECT session FROM rewards_memory_journal_v1 WHERE session_id = ?"), {id}).toString();
            // Boards 2 and 3 are made known again from their journalled sessions, which leaves
            // board-1 as the one the service will call missing.
            m_fake.knowMemoryBoard(ExactJson::parse(text.toUtf8()).value_or(QVariant()).toMap());
        }
        const QString text = m_side->value(QStringLiteral("SELECT session FROM rewards_memory_journal_v1 WHERE session_id = ?"),
                                           {QStringLiteral("board-2")}).toString();
        QVariantMap changed = ExactJson::parse(text.toUtf8()).value_or(QVariant()).toMap();
        // The service was given board-2 before this edit, so just the journal's copy names the
        // foreign policy.
        changed.insert(QStringLiteral("policyFingerprint"), RewardDocs::hex64(QLatin1Char('9')));
        QVERIFY(m_side->exec(QStringLiteral("UPDATE rewards_memory_journal_v1 SET session = ? WHERE session_id = ?"),
                             {QString::fromUtf8(ExactJson::write(changed)), QStringLiteral("board-2")}));
        awaitTask(coordinator.recover());
        // One pass gives three outcomes: the missing board is given up, the one with the foreign
        // policy stays open, and board-3 is still reached and paid.
        QCOMPARE(row(QStringLiteral("board-1")).value(QStringLiteral("settled")).toInt(), -1);
        QCOMPARE(row(QStringLiteral("board-2")).value(QStringLiteral("settled")).toInt(), 0);
        QCOMPARE(row(QStringLiteral("board-3")).value(QStringLiteral("settled")).toInt(), 1);
        QCOMPARE(m_fake.totalAwards(), 1);
        QCOMPARE(startRequests(), 0);
    }

    void passStopsAtAServerError()
    {
        MemoryRewardCoordinator coordinator(kMrcLearner);
        leaveOpen(coordinator, QStringLiteral("board-1"));
        leaveOpen(coordinator, QStringLiteral("board-2"));
        m_fake.failRoute(QStringLiteral("/rewards/memory/finish"), FakeRewardsService::refusal(500, QStringLiteral("INTERNAL")));
        // Already 2 at this point, one lost finish for each leaveOpen().
        const int before = finishRequests();
        awaitTask(coordinator.recover());
        // Two boards are open but one request goes out. An error of the service ends the pass,
        // whereas a board it does not know, as in the test above, lets the pass go on.
        QCOMPARE(finishRequests(), before + 1);
        QCOMPARE(row(QStringLiteral("board-1")).value(QStringLiteral("settled")).toInt(), 0);
        QCOMPARE(row(QStringLiteral("board-2")).value(QStringLiteral("settled")).toInt(), 0);
    }

    void accountSwitchDuringFinish()
    {
        MemoryRewardCoordinator coordinator(kMrcLearner);
        const MemoryRewardSession session = issue();
        // The hook runs when the claim has reached the service and before its answer goes back, so
        // the finish starts as u1 and its answer arrives as u2.
        m_fake.beforeAnswer([this](const FakeRequest &request) {
            if (request.path.endsWith(QLatin1String("/finish")))
                signIn(QStringLiteral("u2"));
        });
        QCOMPARE(failureOf(coordinator.finish(session, mrcTurns(kMrcSolved))), kSessionChangedOutcome);
        QCOMPARE(row().value(QStringLiteral("settled")).toInt(), 0);
        // The service did pay, but the answer is not applied: the board stays open in the journal
        // and u1's stored account stays at revision 5.
        QCOMPARE(m_fake.awardCount(QStringLiteral("memory_board-1")), 1);
        QCOMPARE(storedRevision(), 5);
    }

    void accountSwitchBeforeARefusalMarksNothing()
    {
        MemoryRewardCoordinator coordinator(kMrcLearner);
        const MemoryRewardSession session = issue();
        m_fake.failRoute(QStringLiteral("/rewards/memory/finish"),
                         FakeRewardsService::refusal(409, QStringLiteral("REWARDS_SESSION_EXPIRED")));
        m_fake.beforeAnswer([this](const FakeRequest &request) {
            if (request.path.endsWith(QLatin1String("/finish")))
                signIn(QStringLiteral("u2"));
        });
        QCOMPARE(failureOf(coordinator.finish(session, mrcTurns(kMrcSolved))), kSessionChangedOutcome);
        // The same refusal gives a board up as -1 when the account has not changed. Here it must
        // stay 0, so the scope has to be checked before the refusal is written down.
        QCOMPARE(row().value(QStringLiteral("settled")).toInt(), 0);
    }

    void concurrentRecoveriesRunOnePass()
    {
        MemoryRewardCoordinator coordinator(kMrcLearner);
        leaveOpen(coordinator, QStringLiteral("board-1"));
        // The shared pass waits out the request limit once; a second pass would send again.
        m_fake.setMode(FakeRewardsService::Mode::drop);
        SharedResult<> first;
        SharedResult<> second;
        feedSharedResult(coordinator.recover(), first);
        // A different coordinator object for the same learner joins the running pass, so the
        // sharing does not depend on using one instance.
        feedSharedResult(MemoryRewardCoordinator(kMrcLearner).recover(), second);
        QVERIFY(detail::spinUntil([&] { return first.isDone() && second.isDone(); }, 5000));
        // One finish from leaveOpen() and one from the shared pass. Two separate passes would make
        // three.
        QCOMPARE(finishRequests(), 2);
        QCOMPARE(row().value(QStringLiteral("settled")).toInt(), 0);
        m_fake.setMode(FakeRewardsService::Mode::normal);
        // A pass that has ended is not handed out again: this call starts a new one, which sends
        // the third finish.
        awaitTask(coordinator.recover());
        QCOMPARE(finishRequests(), 3);
        QCOMPARE(row().value(QStringLiteral("settled")).toInt(), 1);
    }

    // A finish retried while a recovery pass is sending the same board takes the pass's answer:
    // the board's claim is on the wire once (the pass meeting a finish in flight is in the
    // issued-round recovery test).
    void retriedFinishMeetsThePass()
    {
        LogCapture log;
        const MemoryRewardSession session = issue();
        // The board's first finish timed out: it waits, complete, for a pass.
        m_fake.setMode(FakeRewardsService::Mode::drop);
        QVERIFY(!failureOf(MemoryRewardCoordinator(kMrcLearner).finish(session, mrcTurns(kMrcSolved))).isEmpty());
        // The held answer waits for the test, not for a short request limit.
        ArcadeCloudService::resetForTesting();
        MemoryRewardCoordinator coordinator(kMrcLearner);
        m_fake.setMode(FakeRewardsService::Mode::applyThenHold);
        SharedResult<> recovered;
        SharedResult<MemoryRewardResult> finished;
        feedSharedResult(MemoryRewardCoordinator(kMrcLearner).recover(), recovered);
        // The first request was the lost finish, so the second is the pass's claim, now held by
        // the service.
        QVERIFY(detail::spinUntil([&] { return finishRequests() == 2; }, 5000));
        feedSharedResult(coordinator.finish(session, mrcTurns(kMrcSolved)), finished);
        // The retry waits for the pass's finish of the board.
        QVERIFY(detail::spinUntil([&] { return log.contains(QStringLiteral("already being finished")) || finishRequests() > 2; }, 5000));
        QCOMPARE(finishRequests(), 2);

        // Exactly one answer was being held, which confirms that the retry put no claim of its own
        // on the wire.
        QCOMPARE(m_fake.backend().releaseHeld(), 1);
        QVERIFY(detail::spinUntil([&] { return finished.isDone() && recovered.isDone(); }, 5000));
        // The retried finish has the full result although it was the pass that sent the claim.
        QCOMPARE(finished.get().xp(), 10);
        QCOMPARE(finishRequests(), 2);
        QCOMPARE(row().value(QStringLiteral("settled")).toInt(), 1);
        QCOMPARE(m_fake.awardCount(QStringLiteral("memory_board-1")), 1);
        QCOMPARE(storedRevision(), 6);
    }

    // A pass that settled a board before its game finished it (the solved board was saved, or its
    // first finish was lost): the game's finish takes the pass's answer and sends nothing.
    void finishAfterThePassSettledTheBoard_data()
    {
        // In the first row the solved board is just recorded, so the pass sends its very first
        // claim. In the second the pass repeats a claim that was lost.
        QTest::addColumn<bool>("lostFirst");
        QTest::newRow("solved board saved") << false;
        QTest::newRow("first finish lost") << true;
    }

    void finishAfterThePassSettledTheBoard()
    {
        QFETCH(bool, lostFirst);
        const MemoryRewardSession session = issue();
        MemoryRewardCoordinator game(kMrcLearner);
        if (lostFirst) {
            m_fake.setMode(FakeRewardsService::Mode::drop);
            QVERIFY(!failureOf(game.finish(session, mrcTurns(kMrcSolved))).isEmpty());
            m_fake.setMode(FakeRewardsService::Mode::normal);
        } else {
            awaitTask(game.record(session, mrcTurns(kMrcSolved)));
        }
        // This is 0 for the saved board and 1 after a lost finish, so the comparisons below count
        // from here.
        const int before = finishRequests();
        awaitTask(MemoryRewardCoordinator(kMrcLearner).recover());
        QCOMPARE(finishRequests(), before + 1);
        QCOMPARE(row().value(QStringLiteral("settled")).toInt(), 1);

        // The board is already settled when the game finishes it, so the full payment is returned
        // without another request.
        const MemoryRewardResult result = awaitTask(game.finish(session, mrcTurns(kMrcSolved)));
        QCOMPARE(result.xp(), 10);
        QCOMPARE(result.revezUnits(), 1000);
        QCOMPARE(finishRequests(), before + 1);
        QCOMPARE(m_fake.awardCount(QStringLiteral("memory_board-1")), 1);
        QCOMPARE(storedRevision(), 6);
    }

    // A board's claim answered but not yet settled in the journal (its finish waits on the account
    // check in between) is still being finished: a recovery pass, or a retry meeting a pass, waits
    // for that finish instead of claiming the board again.
    void oneFinishOfABoardUntilSettled_data()
    {
        QTest::addColumn<bool>("passFirst");
        QTest::newRow("pass meets the board's finish") << false;
        QTest::newRow("retried finish meets the pass") << true;
    }

    void oneFinishOfABoardUntilSettled()
    {
        QFETCH(bool, passFirst);
        LogCapture log;
        const MemoryRewardSession session = issue();
        if (passFirst) {
            m_fake.setMode(FakeRewardsService::Mode::drop);
            QVERIFY(!failureOf(MemoryRewardCoordinator(kMrcLearner).finish(session, mrcTurns(kMrcSolved))).isEmpty());
            m_fake.setMode(FakeRewardsService::Mode::normal);
        }
        // This is 1 when a lost finish came first and 0 otherwise; the gate and the counts below
        // are relative to it.
        const int before = finishRequests();
        // The first finisher's scope checks wait at the gate once its claim has been answered.
        SharedResult<> gate;
        // A failed comparison returns from the slot early. The guard then still opens the gate, so
        // the held finisher is not left suspended.
        const auto release = qScopeGuard([gate]() mutable { gate.complete(); });
        MemoryRewardCoordinator::Options held;
        // The condition is worked out anew at each scope check. Checks made before the claim is
        // sent see the count unchanged and pass; later ones wait at the gate.
        held.scope = [this, before, gate] { return mrcScopeBehind(finishRequests() > before, gate); };
        MemoryRewardCoordinator first(kMrcLearner, held);
        SharedResult<MemoryRewardResult> finished;
        SharedResult<> recovered;
        if (passFirst)
            feedSharedResult(first.recover(), recovered);
        else
            feedSharedResult(first.finish(session, mrcTurns(kMrcSolved)), finished);
        QVERIFY(detail::spinUntil([&] { return finishRequests() == before + 1; }, 5000));
        // The request count rises before the answer has been handled. The pause gives the first
        // finisher time to reach the gate, and the 0 below shows that it has not settled the board
        // yet.
        QTest::qWait(50);
        QCOMPARE(row().value(QStringLiteral("settled")).toInt(), 0);
        // The second finisher uses the normal scope check, so what holds it back is the first
        // one's unfinished work and not the gate.
        if (passFirst)
            feedSharedResult(MemoryRewardCoordinator(kMrcLearner).finish(session, mrcTurns(kMrcSolved)), finished);
        else
            feedSharedResult(MemoryRewardCoordinator(kMrcLearner).recover(), recovered);
        QVERIFY(detail::spinUntil(
            [&] { return log.contains(QStringLiteral("already being finished")) || finishRequests() > before + 1; }, 5000));
        QCOMPARE(finishRequests(), before + 1);

        // Only now can the first finisher settle the board, and the one waiting for it ends with
        // it.
        gate.complete();
        QVERIFY(detail::spinUntil([&] { return finished.isDone() && recovered.isDone(); }, 5000));
        QCOMPARE(finished.get().xp(), 10);
        QCOMPARE(finishRequests(), before + 1);
        QCOMPARE(row().value(QStringLiteral("settled")).toInt(), 1);
        QCOMPARE(m_fake.awardCount(QStringLiteral("memory_board-1")), 1);
    }

    void recoverNeedsASteadyScope()
    {
        MemoryRewardCoordinator coordinator(kMrcLearner);
        leaveOpen(coordinator, QStringLiteral("board-1"));
        // While a credential change is open, recover() ends quietly without sending anything. The
        // change must be ended again, or the next part would be skipped for this reason and not
        // for its missing scope.
        SessionScopeChanges::beginCredentialChange();
        awaitTask(coordinator.recover());
        SessionScopeChanges::endCredentialChange();
        MemoryRewardCoordinator::Options options;
        // With no scope to be had there is no account to claim for, so this pass does nothing
        // either.
        options.scope = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        awaitTask(MemoryRewardCoordinator(kMrcLearner, options).recover());
        // The one request is the lost finish made by leaveOpen().
        QCOMPARE(finishRequests(), 1);
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so its generated
// meta-object code has to be included below it.
KESTROVA_GUILESS_TEST_MAIN(MemoryRewardCoordinatorTest)
#include "memory_reward_coordinator_test.moc"
