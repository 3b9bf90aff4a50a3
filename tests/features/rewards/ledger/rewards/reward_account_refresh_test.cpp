/*
 * Tests how refreshing and syncing a learner's reward account behaves against a fake rewards
 * service, a local database and a controllable session. A refresh goes through the service
 * singleton's account code, and the tests then read back the local store, the recorded status and
 * failure text, and the number of requests or awards the fake has seen. Further tests leave
 * finished rounds unsettled in the journals and check what a sync settles, in the order mission,
 * word, memory. The last two groups bind a session manager to test the guard around loading reward
 * figures and the identity match behind it. Session, clock and runtime binding are process-wide,
 * so setup and teardown around each test must stay paired.
 */
#include "await_task.h"
#include "session_change.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "local/fake_rewards_service.h"
#include "local/mission_docs.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "reward_journal_rig.h"
#include "reward_test_session.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_reward_accounts.h"
#include "features/rewards/ledger/rewards/arcade_reward_rounds.h"
#include "features/rewards/ledger/rewards/arcade_reward_service.h"
#include "features/rewards/ledger/rewards/memory_reward_coordinator.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/rewards/reward_presentation.h"
#include "features/rewards/ledger/rewards/word_reward_coordinator.h"
#include "features/rewards/ledger/rewards/word_reward_journal.h"
#include "platform/secure_storage.h"

#include <QTest>

#include <qcoro/qcorotimer.h>

#include <memory>

namespace {

// The SQL text in refreshFailures spells this slug out as 'amy', so the two have to change
// together.
const QString kRarLearner = QStringLiteral("amy");

// Dereferences the answer without a check, so it is only for tests that run while the rig's
// session is open.
ArcadeCloudSession rarSession()
{
    return *awaitTask(ArcadeCloudService::instance().session());
}

// "message|status|code" of the ArcadeCloudException `task` ends with (the mark of a session
// change); "ok" when it succeeds.
template<typename T>
QString rarOutcome(QCoro::Task<T> task)
{
    // Handlers are tried from top to bottom. AppException stays last because, placed earlier, it
    // would take any exception type derived from it and the status and code would be lost.
    try {
        awaitTask(std::move(task));
    } catch (const SessionChangedError &) {
        return kSessionChangedOutcome;
    } catch (const ArcadeCloudException &error) {
        // Both bars are written even when a part is absent, so an error "x" with status 426 and no
        // code reads "x|426|".
        return error.message() + QLatin1Char('|') + (error.statusCode() ? QString::number(*error.statusCode()) : QString())
            + QLatin1Char('|') + error.code().value_or(QString());
    } catch (const AppException &error) {
        // A plain application error has neither status nor code, so its text carries no bars.
        return error.message();
    }
    return QStringLiteral("ok");
}

// Two different causes are expected to end in this text: an answer for another learner, and a
// failure while pending rounds are recovered during a sync.
QString rarMovedOutcome()
{
    return ArcadeRewardAccounts::kMovedSchemeText + QStringLiteral("|426|REWARDS_UPGRADE_REQUIRED");
}

QString rarChangedOutcome()
{
    return kSessionChangedOutcome;
}

} // namespace

// Fixture for all the cases. The rig and its configuration last for the whole run, while the
// session, the clock and any session manager are set up and taken down per test.
class RewardAccountRefreshTest : public QObject
{
    Q_OBJECT

private:
    RewardJournalRig m_rig;
    // Filled only by the tests that need a bound manager. SessionRuntime is handed the raw
    // pointer, so the binding has to be dropped before this is reset.
    std::unique_ptr<SessionManager> m_manager;

    ArcadeCloudService &cloud() { return ArcadeCloudService::instance(); }

    // Gives the learner a known account. Tests rely on a later refresh succeeding and returning an
    // account id.
    void storeAccount(const QString &learner = kRarLearner)
    {
        const QVariantMap document = RewardDocs::centreLearner(learner).withPolicy().map();
        m_rig.storeAccount(learner, document);
    }

    // Distinguishes three cases: no state at all (empty optional), a state with a snapshot (a
    // known account), and a state without a snapshot (the upgrade marker for a new learner).
    std::optional<RewardAccountState> stored(const QString &learner = kRarLearner)
    {
        return awaitTask(RewardAccountStore::instance().read(learner, RewardSessionRig::scope()));
    }

    // Nothing of a status or failure text is known for the learner.
    bool nothingRecorded(const QString &learner = kRarLearner)
    {
        // Asks with contains() because value() on a missing key returns a default-constructed
        // value, which could pass for a recorded status.
        return !cloud().statuses().contains(learner) && !cloud().failureTexts().contains(learner);
    }

    // Finished rounds of each game whose confirmation was lost, journalled in the service's own
    // journals: one mission, one bee round and one memory board.
    void leaveRoundsOpen()
    {
        // In this mode rounds can still be started, as the session checks below show, but a finish
        // is not confirmed and no award is counted.
        m_rig.fake.setMode(FakeRewardsService::Mode::drop);

        ArcadeRewardService::Options missionOptions;
        // The coordinator writes to the singleton's journal instead of one of its own, so that a
        // later account sync finds the round there.
        missionOptions.journal = &cloud().missionJournal();
        ArcadeRewardService mission(kRarLearner, std::move(missionOptions));
        awaitTask(mission.prepare(QStringLiteral("mission-1"), MissionDocs::selection()));
        QVERIFY(mission.session());
        // Eight answers, trial_0 to trial_7, complete the mission before it is finished.
        for (int n = 0; n < 8; ++n) {
            awaitTask(mission.record(n, QVariantMap{{QStringLiteral("trialId"), QStringLiteral("trial_%1").arg(n)},
                                                    {QStringLiteral("choice"), QStringLiteral("a")}}));
        }
        awaitTask(mission.finish());
        // The lost confirmation surfaces as a pending notice and not as an exception, so the
        // helper can go on to the next game.
        QCOMPARE(mission.notice(), std::optional<QString>(ArcadeRewardService::kPendingNotice));

        WordRewardCoordinator::Options wordOptions;
        wordOptions.journal = &cloud().wordJournal();
        WordRewardCoordinator round(kRarLearner, std::move(wordOptions));
        awaitTask(round.prepare(QStringLiteral("word-1"), RewardDocs::beeSelection()));
        QVERIFY(round.session());
        // The index is zero-based but the typed words count from one: n = 0 records "word1" and n
        // = 9 records "word10".
        for (int n = 0; n < 10; ++n) {
            awaitTask(round.record(n, QVariantMap{{QStringLiteral("input"), QStringLiteral("word%1").arg(n + 1)},
                                                  {QStringLiteral("revealed"), false}}));
        }
        awaitTask(round.finish());
        QCOMPARE(round.notice(), std::optional<QString>(WordRewardCoordinator::kPendingNotice));

        MemoryRewardCoordinator::Options boardOptions;
        boardOptions.journal = &cloud().memoryJournal();
        MemoryRewardCoordinator board(kRarLearner, std::move(boardOptions));
        // Unlike the other two games, the board has no prepare step here. Its session is requested
        // from the round service directly and then handed to finish() together with the turns.
        const MemoryRewardSession issued = awaitTask(cloud().rounds().startMemoryRewards(
            kRarLearner, std::nullopt, QStringLiteral("pictures"), std::nullopt, 3, std::nullopt, 2, std::nullopt,
            QStringLiteral("board-1")));
        QVariantList turns;
        // Three turns as index pairs. The numbers are widened to qint64 so that the variants hold
        // 64-bit integers.
        for (const auto &[first, second] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 3}})
            turns << QVariant(QVariantList{qint64(first), qint64(second)});
        QCOMPARE(rarOutcome(board.finish(issued, turns)).isEmpty(), false);

        // Back to normal answers, so whatever the calling test does next can be confirmed unless
        // it sets up a failure of its own.
        m_rig.fake.setMode(FakeRewardsService::Mode::normal);
        // "1/0" three times is the starting point the callers depend on: each round is complete
        // locally, none is settled, and the fake has awarded nothing.
        QCOMPARE(openRounds(), (QStringList{QStringLiteral("1/0"), QStringLiteral("1/0"), QStringLiteral("1/0")}));
        QCOMPARE(m_rig.fake.totalAwards(), 0);
    }

    // "complete/settled" of the mission, word and memory rows, in that order.
    QStringList openRounds()
    {
        QStringList states;
        for (const QString &table : {QStringLiteral("rewards_mission_journal"), QStringLiteral("rewards_word_journal"),
                                     QStringLiteral("rewards_memory_journal_v1")}) {
            const QList<QVariantMap> rows = m_rig.side->rows(QStringLiteral("SELECT complete, settled FROM ") + table);
            states << (rows.isEmpty() ? QStringLiteral("none")
                                      : rows.first().value(QStringLiteral("complete")).toString() + QLatin1Char('/')
                           + rows.first().value(QStringLiteral("settled")).toString());
        }
        return states;
    }

    int accountRequests() { return m_rig.fake.requestCount(QStringLiteral("/rewards")); }

private Q_SLOTS:
    void initTestCase()
    {
        // The override stays in place for the whole run. A test that needs another address puts a
        // second override on top and removes it again.
        m_rig.config.emplace(m_rig.fake.origin());
    }

    void cleanupTestCase() { m_rig.config.reset(); }

    void init()
    {
        m_rig.openSession();
        // The clock is pinned so that a recorded refresh time can be compared with Clock::now()
        // for exact equality.
        Clock::setNow(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
    }

    void cleanup()
    {
        // Lets the event loop run once, so events already queued are handled while the session and
        // manager still exist.
        QTest::qWait(0);
        // The runtime lets go of the manager before the next line destroys it. In the opposite
        // order it would hold a dangling pointer for a moment.
        SessionRuntime::resetForTesting();
        m_manager.reset();
        m_rig.closeSession();
        Clock::reset();
    }

    void refreshOfALearnerWithoutState()
    {
        m_rig.fake.setAccount(kRarLearner, RewardDocs::centreLearner(kRarLearner).withPolicy().map());
        // Marks the learner as due for a retry beforehand, so the check below proves that a
        // successful refresh removes the mark.
        cloud().accountSyncState().retrySet << kRarLearner;

        const std::optional<QString> accountId = awaitTask(cloud().accounts().refreshRewardAccount(kRarLearner));
        QCOMPARE(accountRequests(), 1);
        QVERIFY(!cloud().accountSyncState().retrySet.contains(kRarLearner));
        QVERIFY(accountId);
        QCOMPARE(stored()->snapshot->accountId(), *accountId);
        QCOMPARE(cloud().statuses().value(kRarLearner), ArcadeSyncStatus::rewardsReady);
        QVERIFY(!cloud().failureTexts().contains(kRarLearner));
        // The time is kept under a key made from both session and learner, so the lookup has to
        // build the key from the same session.
        QCOMPARE(cloud().accountSyncState().lastRefresh.value(ArcadeCloudService::refreshKey(rarSession(), kRarLearner)),
                 Clock::now());
    }

    // Only the service saying so moves a learner to the upgrade; not reaching it keeps what was
    // known, so rewarded sections go the offline way.
    void refreshFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("hadAccount");
        QTest::addColumn<bool>("marked"); // a new learner gets the upgrade marker
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status"); // ArcadeSyncStatus; -1: none recorded

        const QString offline = ArcadeRewardAccounts::kRefreshFailedText;
        const QString moved = ArcadeRewardAccounts::kMovedSchemeText;
        const int ready = int(ArcadeSyncStatus::rewardsReady);
        const int pending = int(ArcadeSyncStatus::pending);
        const int upgrade = int(ArcadeSyncStatus::upgradeRequired);
        // Compare this row with the next: the same time-out leaves a new learner pending, while a
        // known learner keeps the ready status from the earlier refresh.
        QTest::newRow("time-out, new learner") << "hang" << false << false << offline << pending;
        QTest::newRow("time-out, known learner") << "hang" << true << false << offline << ready;
        QTest::newRow("connection refused") << "refused" << false << false << offline << pending;
        QTest::newRow("service unavailable") << "503" << false << false << offline << pending;
        QTest::newRow("service unavailable, known learner") << "503" << true << false << offline << ready;
        QTest::newRow("upgrade required") << "426" << false << true << moved << upgrade;
        // The refusal arrives with status 409, not 426, so this row shows that the error code
        // alone is enough to trigger the upgrade.
        QTest::newRow("upgrade code, known learner") << "code" << true << true << moved << upgrade;
        // Text and status are those of the upgrade, yet marked is false: a mismatched answer is
        // reported but leaves no lasting marker.
        QTest::newRow("answer that does not verify") << "other learner" << false << false << moved << upgrade;
    }
    void refreshFailures()
    {
        QFETCH(QString, failure);
        QFETCH(bool, hadAccount);
        QFETCH(bool, marked);
        QFETCH(QString, text);
        QFETCH(int, status);
        std::optional<QString> knownAccount;
        if (hadAccount) {
            storeAccount();
            // This refresh has to succeed first. It records the ready status that the offline rows
            // expect to survive, and it yields the id compared at the end.
            knownAccount = awaitTask(cloud().accounts().refreshRewardAccount(kRarLearner));
            QVERIFY(knownAccount);
        }
        // What the account cache holds of the learner when the service is asked: nothing new.
        const QString cached = QStringLiteral("SELECT COUNT(*) FROM rewards_account_cache WHERE student_slug = 'amy'");
        const int cachedBefore = m_rig.side->value(cached).toInt();
        // The callback stays with the fake after this function returns, so the result lives in
        // shared ownership. The inner optional stays empty if the account request never arrives.
        auto cachedWhenAsked = std::make_shared<std::optional<int>>();
        SideConnection *side = m_rig.side.get();
        m_rig.fake.beforeAnswer([cachedWhenAsked, side, cached](const FakeRequest &request) {
            if (request.path.endsWith(QLatin1String("/rewards")))
                *cachedWhenAsked = side->value(cached).toInt();
        });
        // Held in an optional so that the override can begin in one branch and end right after the
        // refresh.
        std::optional<AppConfigOverride> unreachable;
        if (failure == QLatin1String("hang"))
            m_rig.fake.failRoute(QStringLiteral("/rewards"), FakeReply::hang());
        else if (failure == QLatin1String("refused"))
            unreachable.emplace(FakeBackend::refusedUrl().toString());
        else if (failure == QLatin1String("503"))
            m_rig.fake.failRoute(QStringLiteral("/rewards"), FakeReply::empty(503));
        else if (failure == QLatin1String("426"))
            m_rig.fake.failRoute(QStringLiteral("/rewards"), FakeReply::empty(426));
        else if (failure == QLatin1String("code"))
            m_rig.fake.failRoute(QStringLiteral("/rewards"), FakeRewardsService::refusal(409, QStringLiteral("REWARDS_UPGRADE_REQUIRED")));
        else
            m_rig.fake.setAccount(kRarLearner, RewardDocs::centreLearner(QStringLiteral("bo")).withPolicy().map());

        // Whatever the failure, refreshRewardAccount() reports it as an empty result. The reason
        // has to be read from the status and failure text.
        QVERIFY(!awaitTask(cloud().accounts().refreshRewardAccount(kRarLearner)));
        unreachable.reset();
        // A refused connection never reaches the fake, so in that row the callback has not run and
        // there is no count to compare.
        if (failure != QLatin1String("refused"))
            QCOMPARE(*cachedWhenAsked, std::optional<int>(cachedBefore));
        QCOMPARE(cloud().failureTexts().value(kRarLearner), text);
        QCOMPARE(int(cloud().statuses().value(kRarLearner)), status);
        if (knownAccount) {
            // A known learner's snapshot has to survive, even in the row where the service demands
            // the upgrade.
            QCOMPARE(stored()->snapshot->accountId(), *knownAccount);
        } else {
            QCOMPARE(stored().has_value(), marked);
            // Without a marker a rewarded section goes the offline way, not to the practice offer.
            QCOMPARE(awaitTask(RewardAccountStore::instance().isBlocked(kRarLearner)), marked);
            // The marker for a new learner is a stored state without a snapshot, so code reading a
            // state must not assume that an account comes with it.
            if (marked)
                QVERIFY(!stored()->snapshot);
        }
    }

    void refreshesThatAskNothing_data()
    {
        QTest::addColumn<QString>("learner");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("signed out") << kRarLearner << true;
        QTest::newRow("guest") << QStringLiteral("arcade_guest") << false;
        QTest::newRow("no learner") << QString() << false;
    }
    void refreshesThatAskNothing()
    {
        QFETCH(QString, learner);
        QFETCH(bool, signedOut);
        // The fake is ready to answer for this learner, so a request count of zero shows that the
        // refresh stopped by itself and not for want of an account.
        m_rig.fake.setAccount(learner, RewardDocs::centreLearner(kRarLearner).withPolicy().map());
        if (signedOut)
            SessionScopeChanges::sessionChanged(false);
        QVERIFY(!awaitTask(cloud().accounts().refreshRewardAccount(learner)));
        QCOMPARE(accountRequests(), 0);
        QVERIFY(nothingRecorded(learner));
        // The signed-out state is lifted before the store is read, so that an empty result cannot
        // be put down to it.
        SessionScopeChanges::resetForTesting();
        // An empty name would make a meaningless lookup, so that row checks that nothing was
        // written for the usual learner.
        QVERIFY(!stored(learner.isEmpty() ? kRarLearner : learner));
    }

    // A learner id is always one path segment: "/" stays inside it, and a dot segment, which the
    // transport would resolve to the parent route, is refused before anything is sent.
    void learnerIdIsOnePathSegment()
    {
        // The slash becomes %2F and the question mark %3F, so "a/b?c" can neither add a segment
        // nor start a query.
        QCOMPARE(rewardPlayerPath(QStringLiteral("a/b?c")), QStringLiteral("/students/a%2Fb%3Fc"));
        for (const QString &id : {QStringLiteral(".."), QStringLiteral(".")}) {
            QVERIFY_THROWS_EXCEPTION(ArgumentError, rewardPlayerPath(id));
            // The path builder throws on a dot segment, whereas the refresh turns the same id into
            // an empty result, so its callers need no handler.
            QVERIFY(!awaitTask(cloud().accounts().refreshRewardAccount(id)));
        }
        QCOMPARE(m_rig.fake.requestCount(QStringLiteral("/rewards")), 0);
    }

    void answerForAnotherLearnerReadsAsTheUpgrade()
    {
        m_rig.fake.setAccount(kRarLearner, RewardDocs::centreLearner(QStringLiteral("bo")).withPolicy().map());
        // The two entry points differ: syncRewardAccount() throws and records nothing, while
        // refreshRewardAccount() below swallows the error and records the status.
        QCOMPARE(rarOutcome(cloud().accounts().syncRewardAccount(rarSession(), kRarLearner)), rarMovedOutcome());
        QVERIFY(!stored());
        QVERIFY(nothingRecorded());

        QVERIFY(!awaitTask(cloud().accounts().refreshRewardAccount(kRarLearner)));
        QCOMPARE(cloud().statuses().value(kRarLearner), ArcadeSyncStatus::upgradeRequired);
        // Not the service's word: nothing is marked.
        QVERIFY(!stored());
    }

    void accountSwitchDuringTheRequest()
    {
        m_rig.fake.setAccount(kRarLearner, RewardDocs::centreLearner(kRarLearner).withPolicy().map());
        m_rig.fake.setDelay(std::chrono::milliseconds(50));
        // Starts the credential change once the request has reached the fake but before the answer
        // goes out, so the session moves while the call is in flight.
        m_rig.fake.beforeAnswer([](const FakeRequest &request) {
            if (request.path.endsWith(QLatin1String("/rewards")))
                SessionScopeChanges::beginCredentialChange();
        });
        const ArcadeCloudSession session = rarSession();
        QCOMPARE(rarOutcome(cloud().accounts().syncRewardAccount(session, kRarLearner)), rarChangedOutcome());
        // Closes the change opened by the callback. The callback stays installed, so the refresh
        // below opens another one, which needs its own end call.
        SessionScopeChanges::endCredentialChange();
        QVERIFY(!stored());

        QVERIFY(!awaitTask(cloud().accounts().refreshRewardAccount(kRarLearner)));
        SessionScopeChanges::endCredentialChange();
        QCOMPARE(accountRequests(), 2);
        // A session change is not a failure of the learner's account, so the refresh returns empty
        // without leaving a status or text behind.
        QVERIFY(nothingRecorded());
        QVERIFY(!stored());
    }

    void syncSettlesOpenRounds_data()
    {
        QTest::addColumn<bool>("missionHangs");
        QTest::newRow("all confirmed") << false;
        QTest::newRow("mission left unconfirmed") << true;
    }
    void syncSettlesOpenRounds()
    {
        QFETCH(bool, missionHangs);
        storeAccount();
        leaveRoundsOpen();
        // Only the mission's finish route hangs. The word and memory rounds can still be
        // confirmed, which shows that one stuck game does not hold up the others.
        if (missionHangs)
            m_rig.fake.failRoute(QStringLiteral("/rewards/missions/finish"), FakeReply::hang());
        const QString accountId = awaitTask(cloud().accounts().syncRewardAccount(rarSession(), kRarLearner));
        QCOMPARE(accountId, stored()->snapshot->accountId());
        if (missionHangs) {
            // The mission stays at "1/0" while the other two reach "1/1", giving two awards and a
            // pending status. The sync itself still succeeds and returns the account id.
            QCOMPARE(openRounds(), (QStringList{QStringLiteral("1/0"), QStringLiteral("1/1"), QStringLiteral("1/1")}));
            QCOMPARE(m_rig.fake.totalAwards(), 2);
            QCOMPARE(cloud().statuses().value(kRarLearner), ArcadeSyncStatus::pending);
        } else {
            QCOMPARE(openRounds(), (QStringList{QStringLiteral("1/1"), QStringLiteral("1/1"), QStringLiteral("1/1")}));
            QCOMPARE(m_rig.fake.totalAwards(), 3);
            QCOMPARE(cloud().statuses().value(kRarLearner), ArcadeSyncStatus::rewardsReady);
        }
        // A second sync finds nothing left to pay.
        m_rig.fake.reset();
        // The reset starts the award count afresh, so the account is given to the fake again
        // before the second sync asks for it.
        m_rig.fake.setAccount(kRarLearner, RewardDocs::centreLearner(kRarLearner).withPolicy().map());
        awaitTask(cloud().accounts().syncRewardAccount(rarSession(), kRarLearner));
        QCOMPARE(m_rig.fake.totalAwards(), 0);
    }

    void failedWordRecoverySkipsTheBoards()
    {
        storeAccount();
        leaveRoundsOpen();
        // With its table renamed, the word journal fails on access. Recovery handles the mission
        // before it and the memory boards after it, so the break falls in the middle.
        QVERIFY(m_rig.side->exec(QStringLiteral("ALTER TABLE rewards_word_journal RENAME TO rewards_word_journal_gone")));
        // Leaving the rounds open may already have sent board finishes, so the later checks
        // compare with this count and not with zero.
        const int boardFinishes = m_rig.fake.requestCount(QStringLiteral("/rewards/memory/finish"));
        bool failed = false;
        try {
            awaitTask(cloud().accounts().recoverPendingGames(kRarLearner));
        } catch (const std::exception &) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(m_rig.fake.requestCount(QStringLiteral("/rewards/memory/finish")), boardFinishes);
        // Within the account sync the failure reads as the upgrade; the mission was still settled.
        QCOMPARE(rarOutcome(cloud().accounts().syncRewardAccount(rarSession(), kRarLearner)), rarMovedOutcome());
        QCOMPARE(m_rig.fake.requestCount(QStringLiteral("/rewards/memory/finish")), boardFinishes);
        // Recovery has run twice by now, once directly and once inside the sync, yet the mission
        // was paid a single time.
        QCOMPARE(m_rig.fake.totalAwards(), 1);
    }

    void presentation_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("guest");
        QTest::addColumn<QString>("expected");
        // Number of loader runs, which separates two kinds of fallback: 0 means the guard refused
        // before loading, 1 means the loaded result was thrown away afterwards.
        QTest::addColumn<int>("loads");
        QTest::newRow("credential change") << QStringLiteral("changing") << false << QStringLiteral("fallback") << 0;
        // Guest figures do not depend on the credentials, so the same change that blocks the row
        // above lets this one load.
        QTest::newRow("guest while changing") << QStringLiteral("changing") << true << QStringLiteral("loaded") << 1;
        QTest::newRow("gateway session of the scope") << QStringLiteral("gateway") << false << QStringLiteral("loaded") << 1;
        QTest::newRow("gateway centre differs") << QStringLiteral("other centre") << false << QStringLiteral("fallback") << 0;
        QTest::newRow("gateway user differs") << QStringLiteral("other user") << false << QStringLiteral("fallback") << 0;
        QTest::newRow("gateway without centre") << QStringLiteral("no centre") << false << QStringLiteral("loaded") << 1;
        QTest::newRow("revision moves while loading") << QStringLiteral("moving") << false << QStringLiteral("fallback") << 1;
        QTest::newRow("quick-start session") << QStringLiteral("quick start") << false << QStringLiteral("loaded") << 1;
        QTest::newRow("no session manager") << QStringLiteral("none") << false << QStringLiteral("loaded") << 1;
        QTest::newRow("loader fails") << QStringLiteral("failing") << false << QStringLiteral("error") << 1;
    }
    void presentation()
    {
        QFETCH(QString, setup);
        QFETCH(bool, guest);
        QFETCH(QString, expected);
        QFETCH(int, loads);
        if (setup != QLatin1String("none")) {
            m_manager = std::make_unique<SessionManager>(SessionStorage());
            AppSession session;
            // The padded id still has to match the scope's user, so the rows expecting "loaded"
            // also cover the trimming of blanks.
            session.userId = setup == QLatin1String("other user") ? QStringLiteral("u2") : QStringLiteral(" u1 ");
            session.signedIn = true;
            session.activeTenantId = RewardDocs::kTenant;
            if (setup == QLatin1String("other centre"))
                session.centreId = QStringLiteral("centre-2");
            else if (setup != QLatin1String("no centre"))
                session.centreId = RewardDocs::kCentre;
            if (setup == QLatin1String("quick start")) {
                // Restored from the record, not the gateway: the sync scope is not consulted.
                awaitTask(m_manager->initialize());
                // Confirms the premise of this row. With a gateway session present, the identity
                // comparison would apply and the row would test something else.
                QVERIFY(!m_manager->hasGatewaySession());
            } else {
                awaitTask(m_manager->applyGatewaySession(session, std::nullopt));
            }
            SessionRuntime::bind(m_manager.get());
        }
        if (setup == QLatin1String("changing"))
            SessionScopeChanges::beginCredentialChange();

        auto runs = std::make_shared<int>(0);
        const bool moving = setup == QLatin1String("moving");
        const bool failing = setup == QLatin1String("failing");
        // The outer lambda only passes its captures on as arguments. Parameters are copied into
        // the coroutine frame, whereas captures belong to the lambda object and could be gone when
        // the coroutine resumes after the sleep.
        std::function<QCoro::Task<QString>()> loader = [runs, moving, failing]() -> QCoro::Task<QString> {
            return [](std::shared_ptr<int> count, bool move, bool fail) -> QCoro::Task<QString> {
                // Counted before the first suspension, so a load that later fails or is discarded
                // is still included.
                ++*count;
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
                if (move) {
                    // The flag ends where it began, so comparing its value before and after would
                    // show nothing. The guard has to notice that the session moved in between.
                    SessionScopeChanges::setProtectedReturnPending(true);
                    SessionScopeChanges::setProtectedReturnPending(false);
                }
                if (fail)
                    throw StateError(QStringLiteral("figures unreadable"));
                co_return QStringLiteral("loaded");
            }(runs, moving, failing);
        };
        QString outcome;
        // An error from the loader has to reach the caller. Were it turned into the fallback, the
        // "loader fails" row would read "fallback" instead of "error".
        try {
            outcome = awaitTask(loadRewardsPresentation<QString>(loader, QStringLiteral("fallback"), guest));
        } catch (const StateError &) {
            outcome = QStringLiteral("error");
        }
        QCOMPARE(outcome, expected);
        QCOMPARE(*runs, loads);
    }

    // The scope is a JSON list of user, tenant and centre. A null, blank or absent entry is not
    // held against the match, but a present value that differs is, as with the number 7 for the
    // tenant. Text that is not a list never matches here.
    void gatewayIdentityPairs_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("matches");
        QTest::newRow("no scope") << QString() << true;
        QTest::newRow("same identity") << QStringLiteral("[\"u1\",\"t1\",\"centre-1\"]") << true;
        QTest::newRow("null centre") << QStringLiteral("[\"u1\",\"t1\",null]") << true;
        QTest::newRow("blank tenant") << QStringLiteral("[\"u1\",\" \",\"centre-1\"]") << true;
        QTest::newRow("short list") << QStringLiteral("[\"u1\"]") << true;
        QTest::newRow("numeric tenant differs") << QStringLiteral("[\"u1\",7,\"centre-1\"]") << false;
        QTest::newRow("other user") << QStringLiteral("[\"u2\",\"t1\",\"centre-1\"]") << false;
        QTest::newRow("not a list") << QStringLiteral("{\"u1\":1}") << false;
    }
    void gatewayIdentityPairs()
    {
        QFETCH(QString, scope);
        QFETCH(bool, matches);
        m_manager = std::make_unique<SessionManager>(SessionStorage());
        AppSession session;
        session.userId = QStringLiteral("u1");
        session.signedIn = true;
        session.activeTenantId = RewardDocs::kTenant;
        session.centreId = RewardDocs::kCentre;
        awaitTask(m_manager->applyGatewaySession(session, std::nullopt));
        SessionRuntime::bind(m_manager.get());
        // A null QString in the table stands for having no scope at all and is passed as an empty
        // optional. The test uses isNull() because an empty but non-null string would be a scope
        // of its own.
        QCOMPARE(matchesKnownGatewayIdentity(scope.isNull() ? std::nullopt : std::optional<QString>(scope)), matches);
    }
};

// The class is defined in this source file, so its moc file is included below. Without it the
// functions declared by Q_OBJECT would have no definition.
KESTROVA_GUILESS_TEST_MAIN(RewardAccountRefreshTest)
#include "reward_account_refresh_test.moc"
