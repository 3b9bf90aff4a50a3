/*
 * Checks when the controller asks the service to confirm arcade missions, and when it holds back.
 * Commands arise from a discovery pass during refresh, from saved attempts that playedRound() has
 * bound to a mission, or from a direct verifyMission() call. Tests steer the outcome by editing
 * the fake child's missions, account revision and allowance and by marking evidence under a
 * mission or session id. They then compare the command bodies sent, the ledger, and the
 * controller's notice and error. Time moves only when a test changes the hub's clock value.
 */
#include "zori_hub_session.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/mission_docs.h"
#include "local/reward_docs.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "data/database/local_database.h"
#include "features/family/client/family_repository.h"
#include "features/family/zori_hub/zori_attempt_recovery.h"
#include "features/rewards/ledger/rewards/arcade_reward_session.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/rewards/word_reward_journal.h"
#include "features/family/zori_hub/zori_controller.h"
#include "kit/zori/zori_presentation_cache.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

namespace {

const QString kZmcCommands = QStringLiteral("/zori/commands");

// An arcade mission the service confirms itself, proved against reward-account revision 1.
QJsonObject zmcGameMission(const QString &id, qint64 stars = 10)
{
    QJsonObject mission = FakeZori::mission(id, stars);
    mission.insert("verification", "server_completion");
    // Discovery compares this with the child's accountRevision: setting that to 2 puts it past the
    // baseline of 1 and makes the mission worth asking about.
    mission.insert("proofBaselineRevision", 1);
    mission.insert("activity", QJsonObject{{"kind", "arcade"}, {"arcadeRewards", true}});
    return mission;
}

} // namespace

class ZoriMissionConfirmationTest : public QObject
{
    Q_OBJECT

    ZoriHubSession m_hub;
    FakeFamilyService &m_service = m_hub.service;
    // A reference to the hub's own time, so adding to it moves the clock for controllers made by
    // the hub; m_hub must be declared first.
    ZoriPresentationCache::Micros &m_now = m_hub.now;

    std::unique_ptr<DatabaseFixture> m_database;
    WordRewardJournal m_missions{WordRewardJournalKind{false, true}};

    // A mission round of the signed-in guardian's learner, journalled, complete and settled when
    // `confirmed`, and bound to mission `missionId` as the hub does when the game starts.
    void playedRound(ZoriController &hub, const QString &missionId, const QString &sessionId, bool confirmed)
    {
        // Session document and parser get the same account, selection and session id, so the
        // parsed round agrees with the account it is saved for.
        const RewardDocs docs = RewardDocs::centreLearner().withPolicy();
        const RewardAccountSnapshot account =
            RewardAccountSnapshot::fromJson(docs.map(), RewardDocs::kLearner, RewardDocs::kTenant);
        const QString scope = RewardAccountStore::scopeKeyFor("u1", "t1", QStringLiteral("c1"));
        const QVariantMap selection = MissionDocs::selection();
        const ArcadeRewardSession round = ArcadeRewardSession::parse(MissionDocs::session(account, selection, sessionId),
                                                                     account, scope, selection, sessionId);
        // The round must be in the journal before it can be marked, and "complete" is set before
        // "settled". Without both marks it is a result still waiting for its own confirmation.
        awaitTask(m_missions.save(RewardDocs::kLearner, round));
        if (confirmed) {
            awaitTask(m_missions.mark(RewardDocs::kLearner, round, QStringLiteral("complete"), 1));
            awaitTask(m_missions.mark(RewardDocs::kLearner, round, QStringLiteral("settled"), 1));
        }
        // The link to the mission is a second record, kept apart from the journal. It can fail on
        // its own, after the round has been saved.
        awaitTask(hub.attempts->bind(QVariantMap{{"kind", "arcade"}}, RewardDocs::kLearner, missionId, 0,
                                     QStringLiteral("p1"), round));
    }

    // Returns the fake's live child, so edits show up at the controller's next refresh.
    FakeZori::Child &child() { return m_service.zori().child(QStringLiteral("p1")); }

    std::unique_ptr<ZoriController> controller() { return m_hub.parent(); }

    // Returns the bodies of all command POSTs so far in the order they were sent; nothing is
    // filtered by kind.
    QList<QJsonObject> verifies() const
    {
        QList<QJsonObject> bodies;
        for (const FakeRequest &request : m_service.requests(kZmcCommands, "POST"))
            bodies.append(request.json().toObject());
        return bodies;
    }

private Q_SLOTS:
    void init()
    {
        m_hub.start();
        m_database = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
    }

    void cleanup()
    {
        m_hub.stop();
        m_database.reset();
    }

    void discoveryOnlyAfterTheAccountMoved()
    {
        child().missions = {zmcGameMission("g1")};
        m_service.zori().markEvidence("g1");
        auto hub = controller();
        awaitTask(hub->refresh());
        // Evidence is there already, but the account has not moved past the baseline, so the
        // controller has no sign of a new result and stays silent.
        QVERIFY(hub->confirmed);
        QVERIFY(verifies().isEmpty());

        child().progress.insert("accountRevision", 2);
        awaitTask(hub->refresh(true));
        // The pass may still be running when refresh() returns, so the event loop is turned until
        // it ends, for at most ten seconds.
        QVERIFY(detail::spinUntil([&] { return hub->confirmed && !hub->loading; }, 10000));
        const QList<QJsonObject> sent = verifies();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value("kind").toString(), QStringLiteral("mission_verify"));
        QCOMPARE(sent.first().value("missionId").toString(), QStringLiteral("g1"));
        // With -1 as default a missing occurrence fails the test; the usual default of 0 would
        // hide it.
        QCOMPARE(sent.first().value("occurrence").toInteger(-1), 0);
        QVERIFY(!sent.first().contains("sessionId"));
        QCOMPARE(m_service.zori().ledger().size(), 1);
        QVERIFY(!hub->error);

        // The mission is approved by now, so another refresh must not send it again.
        awaitTask(hub->refresh(true));
        QCOMPARE(verifies().size(), 1);
    }

    void aRefusedAttemptWriteIsFoundByDiscovery()
    {
        child().missions = {zmcGameMission("g1")};
        auto hub = controller();
        awaitTask(hub->refresh());
        // The settings folder replaced by a plain file: the attempt cannot be journalled.
        const QString folder = QFileInfo(Preferences::defaultFilePath()).absolutePath();
        // The folder may not exist yet, and the rename below needs something to move. Moving it
        // aside keeps its contents for later.
        QVERIFY(QDir().mkpath(folder));
        const QString away = folder + QStringLiteral(".away");
        QVERIFY(QDir().rename(folder, away));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString failure;
        // Caught here so the folder can be put back before anything is asserted.
        try {
            playedRound(*hub, "g1", "round-1", true);
        } catch (const StateError &error) {
            failure = error.message();
        }
        // The restore comes before the comparison because a failed QCOMPARE leaves the function at
        // once, and later tests would then run with a blocked settings folder.
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().rename(away, folder));
        // The message shows that the attempt write failed and not the journal steps before it.
        QCOMPARE(failure, ZoriAttemptRecovery::kWriteFailedMessage);
        QVERIFY(awaitTask(hub->attempts->listForPlayer(QStringLiteral("p1"))).isEmpty());

        // The service holds the game's result; the account moved, so the next pass asks for it.
        m_service.zori().markEvidence("g1");
        child().progress.insert("accountRevision", 2);
        awaitTask(hub->refresh(true));
        QVERIFY(detail::spinUntil([&] { return hub->confirmed && !hub->loading; }, 10000));
        const QList<QJsonObject> sent = verifies();
        QCOMPARE(sent.size(), 1);
        // No attempt was saved, so the command can name the mission but no session.
        QVERIFY(!sent.first().contains("sessionId"));
        QCOMPARE(m_service.zori().ledger().size(), 1);
        awaitTask(hub->refresh(true));
        QCOMPARE(verifies().size(), 1);
        QCOMPARE(m_service.zori().ledger().size(), 1);
    }

    void atMostThreePerPass()
    {
        for (int i = 1; i <= 5; ++i)
            child().missions.append(zmcGameMission(QStringLiteral("g%1").arg(i)));
        child().progress.insert("accountRevision", 2);
        auto hub = controller();
        awaitTask(hub->refresh());
        // Five missions qualify and none has evidence. The first pass asks for g1 to g3 and stops;
        // the second asks for g4 and g5 and skips the three already refused, which gives 5
        // commands and not 6.
        QCOMPARE(verifies().size(), 3);
        // A refusal during a pass is kept quiet.
        QVERIFY(!hub->error);
        awaitTask(hub->refresh(true));
        QCOMPARE(verifies().size(), 5);
        QStringList missions;
        for (const QJsonObject &body : verifies())
            missions.append(body.value("missionId").toString());
        QCOMPARE(missions, (QStringList{"g1", "g2", "g3", "g4", "g5"}));
    }

    void missingEvidenceIsNotAskedAgainFor15Minutes()
    {
        child().missions = {zmcGameMission("g1")};
        child().progress.insert("accountRevision", 2);
        // This controller is a temporary and is gone after the statement, so what the next one
        // knows must come from the shared cache.
        awaitTask(controller()->refresh());
        QCOMPARE(verifies().size(), 1);

        // Another controller (another screen) remembers the miss through the screen cache.
        auto hub = controller();
        awaitTask(hub->refresh());
        QCOMPARE(verifies().size(), 1);
        QVERIFY(!hub->error);

        // One microsecond past the lifetime is enough for the remembered miss to lapse, and a new
        // controller asks again.
        m_now += ZoriPresentationCache::kLifetime + ZoriPresentationCache::Micros(1);
        auto later = controller();
        awaitTask(later->refresh());
        QCOMPARE(verifies().size(), 2);
    }

    void allowanceShortPausesUntilTheAllowanceChanges()
    {
        child().missions = {zmcGameMission("g1", 50)};
        // The award of 50 does not fit into an allowance of 20, so evidence alone is not enough.
        // The user sees a notice, not an error.
        child().allowance = 20;
        child().progress.insert("accountRevision", 2);
        m_service.zori().markEvidence("g1");
        auto hub = controller();
        awaitTask(hub->refresh());
        QCOMPARE(verifies().size(), 1);
        QCOMPARE(hub->notice, QStringLiteral("Your parent Zori budget needs more Reduz to award this mission."));
        QVERIFY(!hub->error);

        // Some time has passed with the same allowance, so the pause holds and no second command
        // goes out.
        m_now += std::chrono::seconds(29);
        awaitTask(hub->refresh(true));
        QCOMPARE(verifies().size(), 1);

        // Balance and revision change together, as one budget change. Now 80 covers the 50, and
        // the next refresh asks again and is paid once.
        child().allowance = 80;
        child().allowanceRevision += 1;
        awaitTask(hub->refresh(true));
        QCOMPARE(verifies().size(), 2);
        QCOMPARE(m_service.zori().ledger().size(), 1);
        QCOMPARE(child().earned, 50);
    }

    void verifyMissionWithoutAttemptsAsksOnce()
    {
        QJsonObject mission = zmcGameMission("g1");
        // A mission without an occurrence must be sent as occurrence 0.
        mission.remove("occurrence");
        child().missions = {mission};
        auto hub = controller();
        awaitTask(hub->refresh(false, false));
        QVERIFY(!awaitTask(hub->verifyMission(mission.toVariantMap())));
        const QList<QJsonObject> sent = verifies();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value("occurrence").toInteger(-1), 0);
        QVERIFY(!sent.first().contains("sessionId"));
        // Unlike a background pass, a direct call puts the refusal into error, because someone
        // asked and expects an answer.
        QCOMPARE(hub->error, QStringLiteral("No matching result has met this mission’s target yet. Your normal Revez stays saved."));
    }

    void approvedVerifyForgetsTheSavedAttempts()
    {
        child().missions = {zmcGameMission("g1")};
        auto hub = controller();
        // Starts p1 without saved attempts, so what is sent and listed below stems from the rounds
        // played here.
        awaitTask(hub->attempts->clearPlayer("p1"));
        playedRound(*hub, "g1", "round-1", true);
        playedRound(*hub, "g1", "round-2", true);
        awaitTask(hub->refresh(false, false));
        // The evidence belongs to the first round's session. Whichever round is tried first, the
        // command for round-1 must be the last one, since an approval ends the search.
        m_service.zori().markEvidence("round-1");
        const int revision = hub->attemptsRevision;

        const std::optional<QVariantMap> answer = awaitTask(hub->verifyMission(child().missions.first().toVariantMap()));
        QVERIFY(answer);
        QCOMPARE(hub->notice, QStringLiteral("Kestrova confirmed your mission!"));
        const QList<QJsonObject> sent = verifies();
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sent.last().value("sessionId").toString(), QStringLiteral("round-1"));
        QCOMPARE(m_service.zori().ledger().size(), 1);
        // The attempts are dropped after the answer has been returned, so the test waits for the
        // revision to rise. Both rounds must then be gone, including round-2, which had no
        // evidence.
        QVERIFY(detail::spinUntil([&] { return hub->attemptsRevision == revision + 1; }, 10000));
        QVERIFY(awaitTask(hub->attempts->listForPlayer("p1")).isEmpty());
        // Compared once more after the list was read, to catch a second increase.
        QCOMPARE(hub->attemptsRevision, revision + 1);
    }

    void unsettledAttemptsStaySaved()
    {
        child().missions = {zmcGameMission("g1")};
        auto hub = controller();
        awaitTask(hub->attempts->clearPlayer("p1"));
        // Saved and bound but never marked complete or settled.
        playedRound(*hub, "g1", "round-1", false);
        awaitTask(hub->refresh(false, false));
        QVERIFY(!awaitTask(hub->verifyMission(child().missions.first().toVariantMap())));
        QCOMPARE(hub->notice, QStringLiteral("Your game result stays saved. Connect to confirm it, then check Reduz."));
        QCOMPARE(hub->errorCode, QStringLiteral("ZORI_EVIDENCE_PENDING"));
        // An unsettled round must not reach the service. The attempt stays saved, so it can be
        // tried again once the result has been confirmed.
        QVERIFY(verifies().isEmpty());
        QCOMPARE(awaitTask(hub->attempts->listForPlayer("p1")).size(), 1);
    }

    void fiveConfirmedAttemptsTakeTwoPasses()
    {
        auto hub = controller();
        awaitTask(hub->attempts->clearPlayer("p1"));
        for (int i = 1; i <= 5; ++i) {
            child().missions.append(zmcGameMission(QStringLiteral("g%1").arg(i)));
            playedRound(*hub, QStringLiteral("g%1").arg(i), QStringLiteral("round-%1").arg(i), true);
        }
        // The account revision is left alone here, so these commands come from the saved attempts
        // and not from discovery. The limit of three per pass applies to them too: 3, then the
        // remaining 2.
        awaitTask(hub->refresh());
        QCOMPARE(verifies().size(), 3);
        awaitTask(hub->refresh(true));
        QCOMPARE(verifies().size(), 5);
        QSet<QString> sessions;
        for (const QJsonObject &body : verifies())
            sessions.insert(body.value("sessionId").toString());
        // Five different session ids mean no attempt was sent twice. Commands without an id would
        // collapse into one empty entry and fail the count.
        QCOMPARE(sessions.size(), 5);
        QVERIFY(!hub->error);
    }
};

KESTROVA_GUILESS_TEST_MAIN(ZoriMissionConfirmationTest)
#include "zori_mission_confirmation_test.moc"
