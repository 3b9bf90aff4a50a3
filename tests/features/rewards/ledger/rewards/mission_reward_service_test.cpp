/*
 * Runs ArcadeRewardService against a fake rewards service and a local database to show that a
 * finished mission is paid once, whatever gets lost on the way. A mission goes through prepare(),
 * eight record() calls and finish(), and recover() later sends journal rows that are complete but
 * not settled. The tests disturb this path with refused starts, lost answers, a failed write, a
 * killed process or a sign-in change. They then compare the journal row, the stored account and
 * the requests and awards counted by the fake. A second service object learns of an earlier
 * mission through the journal.
 */
#include "await_task.h"
#include "crash_child.h"
#include "database_fixture.h"
#include "data/database/sqlite_worker.h"
#include "local/fake_rewards_service.h"
#include "local/mission_docs.h"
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
#include "features/rewards/ledger/rewards/arcade_reward_service.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/rewards/word_reward_journal.h"
#include "platform/secure_storage.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/exact_json.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString kMrsLearner = QStringLiteral("amy");

// The stored account starts at revision 5 with a reward policy. Tests use that number to see
// whether an answer was saved.
RewardDocs mrsAccountDocs()
{
    return RewardDocs::centreLearner(kMrsLearner).withPolicy();
}

// Names the same stage as the cognitive selection for space_scan, 2 and 5 that the tests pass to
// prepare(). The two belong together, so change them together.
QVariantMap mrsStage()
{
    return MissionDocs::arcadeStage(QStringLiteral("space_scan"), 2, 5);
}

// Used both to record a response and to check what was kept: the response at position 5 must come
// back as mrsResponse(5), with trialId trial_5.
QVariantMap mrsResponse(int n, const QString &choice = QStringLiteral("a"))
{
    return QVariantMap{{QStringLiteral("trialId"), QStringLiteral("trial_%1").arg(n)}, {QStringLiteral("choice"), choice}};
}

} // namespace

// The row states read as complete/settled. A row starts at 0/0, stands at 1/0 while a finished
// mission awaits its confirmation, and ends at 1/1 when settled or at 1/-1 when the service no
// longer knows the session. "none" means that no row was saved.
class MissionRewardServiceTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the journal and therefore destroyed after it, since members go in reverse
    // order.
    RewardJournalRig m_rig;
    std::unique_ptr<WordRewardJournal> m_journal;

    void storeAccount(const QVariantMap &document, const QString &learner = kMrsLearner)
    {
        m_rig.storeAccount(learner, document);
    }

    // The journal is lent as a plain pointer, so a service made here must not be used after
    // cleanup() has reset it. Passing a stage makes the mission a staged one, which changes how
    // some failed starts are reported.
    ArcadeRewardService service(std::optional<QVariantMap> stage = std::nullopt, const QString &player = kMrsLearner)
    {
        ArcadeRewardService::Options options;
        options.arcadeStage = std::move(stage);
        options.journal = m_journal.get();
        return ArcadeRewardService(player, std::move(options));
    }

    // The indexes run up from 0 without a gap because record() refuses an index past the next free
    // one. Eight responses make a mission complete; a smaller count leaves it unfinished on
    // purpose.
    void recordMission(ArcadeRewardService &mission, int count)
    {
        for (int n = 0; n < count; ++n)
            awaitTask(mission.record(n, mrsResponse(n)));
    }

    // A finished mission whose confirmation was lost: complete and open.
    void pendingMission(const QString &requestId)
    {
        // The service object ends with this helper, so the mission lives on in the journal alone.
        // A failed check in here returns from the helper only, and the calling test goes on.
        ArcadeRewardService mission = service();
        awaitTask(mission.prepare(requestId, MissionDocs::selection()));
        QVERIFY(mission.session());
        recordMission(mission, 8);
        // The fault is set after recording and lifted right after the finish, so it hits that one
        // request and the caller goes on with a working service.
        m_rig.fake.setMode(FakeRewardsService::Mode::drop);
        awaitTask(mission.finish());
        m_rig.fake.setMode(FakeRewardsService::Mode::normal);
        QCOMPARE(mission.notice(), std::optional<QString>(ArcadeRewardService::kPendingNotice));
    }

    // "complete/settled" of the mission's journal row, or "none".
    QString rowState(const QString &sessionId) { return m_rig.rowState(QStringLiteral("rewards_mission_journal"), sessionId); }

    // Reads the account from the store, so it shows what was saved and not what a service object
    // holds. The learner's account must already be stored, as init() does, because the result is
    // used without a check.
    qint64 storedArcadeXp()
    {
        const std::optional<RewardAccountState> stored =
            awaitTask(RewardAccountStore::instance().read(kMrsLearner, RewardSessionRig::scope()));
        return stored->snapshot->arcadeXp();
    }

    // The fake counts requests that it refuses or leaves unanswered as well, which makes each
    // repeated send visible to the tests.
    int starts() { return m_rig.fake.requestCount(QStringLiteral("/rewards/missions/start")); }
    int finishes() { return m_rig.fake.requestCount(QStringLiteral("/rewards/missions/finish")); }

private Q_SLOTS:
    void initTestCase()
    {
        m_rig.config.emplace(m_rig.fake.origin());
    }

    void cleanupTestCase() { m_rig.config.reset(); }

    // The session is opened first because the journal and the stored account belong to it. Each
    // test gets a new journal object and the account at its starting state.
    void init()
    {
        m_rig.openSession();
        m_journal = std::make_unique<WordRewardJournal>(WordRewardJournalKind{.missions = true});
        storeAccount(mrsAccountDocs().map());
    }

    void cleanup()
    {
        // A test may stop early with a write failure still armed, so that is cleared first. The
        // zero wait then gives queued events a turn while the journal still exists, and the
        // session is closed last.
        SqliteWorker::failWriteForTesting(0);
        QTest::qWait(0);
        m_journal.reset();
        m_rig.closeSession();
    }

    // A player without stored account state and the guest play unguarded and get no notice. A
    // stored account that may not earn is guarded, and its player is told why the round is only
    // practice.
    void practiceMissions_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<bool>("guarded");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no account state") << QStringLiteral("zed") << false << QString();
        QTest::newRow("guest") << ArcadeRewardService::kGuestPlayer << false << QString();
        QTest::newRow("cannot earn") << QStringLiteral("cy") << true
                                     << QStringLiteral("Practice round: no reward session was issued.");
    }
    void practiceMissions()
    {
        QFETCH(QString, player);
        QFETCH(bool, guarded);
        QFETCH(QString, notice);
        storeAccount(RewardDocs::centreLearner(QStringLiteral("cy")).withPolicy().set(QStringLiteral("capabilities.earn"), false).map(),
                     QStringLiteral("cy"));
        ArcadeRewardService mission = service(std::nullopt, player);
        awaitTask(mission.prepare(QStringLiteral("req-1"), MissionDocs::selection()));
        QCOMPARE(mission.guarded(), guarded);
        QVERIFY(!mission.session());
        QCOMPARE(mission.notice().value_or(QString()), notice);
        // Without a session, finish() and recover() must end quietly: no exception, no result, no
        // request and no journal row.
        awaitTask(mission.finish());
        awaitTask(mission.recover());
        QVERIFY(!mission.result());
        QCOMPARE(starts() + finishes(), 0);
        QCOMPARE(m_rig.side->value(QStringLiteral("SELECT COUNT(*) FROM rewards_mission_journal")).toInt(), 0);
    }

    void missionIsPaidOnce()
    {
        const qint64 before = storedArcadeXp();
        ArcadeRewardService mission = service(mrsStage());
        awaitTask(mission.prepare(QStringLiteral("req-1"), MissionDocs::cognitiveSelection(QStringLiteral("space_scan"), 2, 5)));
        QVERIFY(mission.session());
        QCOMPARE(mission.session()->id(), QStringLiteral("req-1"));
        QCOMPARE(mission.ownerScope(), RewardSessionRig::scope());
        const QVariantMap start = ExactJson::parse(m_rig.fake.requests(QStringLiteral("/start")).first().body)->toMap();
        // QVariantMap keeps its keys sorted, so comparing this list fixes the whole set: one key
        // more or less in the start request fails the test.
        QCOMPARE(start.keys(), (QStringList{QStringLiteral("arcadeStage"), QStringLiteral("policyFingerprint"),
                                            QStringLiteral("producerPolicyFingerprint"), QStringLiteral("requestId"),
                                            QStringLiteral("selection")}));
        QCOMPARE(start.value(QStringLiteral("producerPolicyFingerprint")).toString(),
                 ArcadeRewardSession::kProducerPolicyFingerprint);
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("0/0"));

        recordMission(mission, 8);
        // The eight responses can be read back before finish() is called, so they are kept as they
        // are recorded and not first at the end.
        QCOMPARE(awaitTask(mission.restore()).size(), 8);
        awaitTask(mission.finish());
        QVERIFY(mission.result());
        QVERIFY(!mission.notice());
        QCOMPARE(mission.result()->xp(), 3);
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("1/1"));
        const QVariantMap finish = ExactJson::parse(m_rig.fake.requests(QStringLiteral("/finish")).first().body)->toMap();
        QCOMPARE(finish.value(QStringLiteral("sessionId")).toString(), QStringLiteral("req-1"));
        QCOMPARE(finish.value(QStringLiteral("producerPolicyFingerprint")).toString(),
                 ArcadeRewardSession::kProducerPolicyFingerprint);
        // The responses must go out in the order in which they were recorded. The sixth is
        // compared as a sample and must carry trial_5.
        const QVariantList responses = finish.value(QStringLiteral("evidence")).toMap().value(QStringLiteral("responses")).toList();
        QCOMPARE(responses.size(), 8);
        QCOMPARE(responses.at(5).toMap(), mrsResponse(5));
        QCOMPARE(storedArcadeXp(), before + 3);

        // The row is settled at 1/1, so this recovery finds nothing to send and the count of
        // finish requests stays at 1.
        awaitTask(mission.recover());
        QCOMPARE(finishes(), 1);
        QCOMPARE(m_rig.fake.totalAwards(), 1);
    }

    // A failed start ends either in a notice or in an exception, not in both: in each row one of
    // the two columns is empty.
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
        const QString offline = QStringLiteral("Offline practice. Connect and replay this stage to earn its reward.");
        const QVariantMap plain = MissionDocs::selection();
        const QVariantMap cognitive = MissionDocs::cognitiveSelection(QStringLiteral("space_scan"), 2, 5);
        // The same time-out is a practice notice for a staged mission but an exception for a plain
        // one. The two locked-stage rows at the end of the table split in the same way.
        QTest::newRow("time-out with a stage") << cognitive << true << 0 << QString() << offline << QString();
        QTest::newRow("time-out without a stage") << plain << false << 0 << QString() << QString()
                                                  << QStringLiteral("TIMEOUT");
        QTest::newRow("404 for missions") << plain << false << 404 << QString() << notApproved << QString();
        QTest::newRow("404 for cognitive content") << cognitive << true << 404 << QString() << notApproved << QString();
        QTest::newRow("not enabled") << plain << false << 409 << QStringLiteral("REWARDS_NOT_ENABLED") << notApproved << QString();
        QTest::newRow("action unavailable") << plain << false << 409 << QStringLiteral("REWARDS_ACTION_UNAVAILABLE") << notApproved
                                            << QString();
        QTest::newRow("locked stage") << cognitive << true << 409 << QStringLiteral("REWARDS_STAGE_LOCKED") << savedLocally
                                      << QString();
        QTest::newRow("locked without a stage") << plain << false << 409 << QStringLiteral("REWARDS_STAGE_LOCKED") << QString()
                                                << QStringLiteral("Refused.");
    }
    void refusedStarts()
    {
        QFETCH(QVariantMap, selection);
        QFETCH(bool, staged);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, notice);
        QFETCH(QString, raised);
        // Status 0 stands for no answer at all, so the route hangs until the client gives up. With
        // a status but no code, the fake sends a plain error body without a reward code.
        if (status == 0)
            m_rig.fake.failRoute(QStringLiteral("/rewards/missions/start"), FakeReply::hang());
        else
            m_rig.fake.failRoute(QStringLiteral("/rewards/missions/start"),
                             code.isEmpty() ? FakeReply::raw("{\"error\":\"Refused.\"}", "application/json", status)
                                            : FakeRewardsService::refusal(status, code));
        ArcadeRewardService mission = service(staged ? std::optional<QVariantMap>(mrsStage()) : std::nullopt);
        QString message;
        try {
            awaitTask(mission.prepare(QStringLiteral("req-1"), selection));
        } catch (const TimeoutException &) {
            // The time-out gets a label of its own, so the raised column can tell it from a
            // refusal, which is compared by its message.
            message = QStringLiteral("TIMEOUT");
        } catch (const AppException &error) {
            message = error.message();
        }
        QCOMPARE(message, raised);
        QCOMPARE(mission.notice().value_or(QString()), notice);
        QVERIFY(!mission.session());
        // A failed start must not leave a row behind, or a later recovery could come upon a
        // mission that never had a session on this device.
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
    void startEchoMustMatch()
    {
        QFETCH(QString, key);
        QFETCH(QString, message);
        const RewardAccountSnapshot account = RewardAccountSnapshot::fromJson(mrsAccountDocs().map(), kMrsLearner, RewardDocs::kTenant);
        QVariantMap document = MissionDocs::cognitiveSession(account, QStringLiteral("space_scan"), 2, 5, QStringLiteral("req-1"));
        // The session document fits the request until this line puts stage 4 in place of 5 under
        // the tested key. For nativeContent the value is not content at all; it only has to differ
        // from what was selected.
        document.insert(key, MissionDocs::arcadeStage(QStringLiteral("space_scan"), 2, 4));
        m_rig.fake.failRoute(QStringLiteral("/rewards/missions/start"),
                         FakeReply::raw(ExactJson::write(document), "application/json", 200));
        ArcadeRewardService mission = service(mrsStage());
        QCOMPARE(rewardErrorMessage([&] {
                     awaitTask(mission.prepare(QStringLiteral("req-1"),
                                               MissionDocs::cognitiveSelection(QStringLiteral("space_scan"), 2, 5)));
                 }),
                 message);
        // The service did answer with a session, but the mismatch is found before anything is
        // written to the journal.
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("none"));
    }

    // With 4 recorded, index 3 is the last one kept: the same choice again is accepted, another
    // choice is refused. With 3 recorded the next index is 3, so 5 would leave a gap. With 8
    // recorded, index 8 is next in line but lies past the last trial, 7.
    void recordKeepsOriginalOrder_data()
    {
        QTest::addColumn<int>("recorded");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("message");
        QTest::newRow("same response again") << 4 << 3 << QStringLiteral("a") << QString();
        QTest::newRow("another choice") << 4 << 3 << QStringLiteral("b") << QStringLiteral("Original evidence cannot change.");
        QTest::newRow("index past the next") << 3 << 5 << QStringLiteral("a") << QStringLiteral("Invalid evidence order.");
        QTest::newRow("index beyond eight") << 8 << 8 << QStringLiteral("a") << QStringLiteral("Invalid evidence order.");
    }
    void recordKeepsOriginalOrder()
    {
        QFETCH(int, recorded);
        QFETCH(int, index);
        QFETCH(QString, choice);
        QFETCH(QString, message);
        ArcadeRewardService mission = service();
        awaitTask(mission.prepare(QStringLiteral("req-1"), MissionDocs::selection()));
        recordMission(mission, recorded);
        QCOMPARE(rewardErrorMessage([&] { awaitTask(mission.record(index, mrsResponse(index, choice))); }), message);
        // Whether record() accepted or refused, the kept list must be as before: the same length,
        // and the first choice still at the tested index.
        const QVariantList kept = awaitTask(mission.restore());
        QCOMPARE(kept.size(), recorded);
        if (index < recorded)
            QCOMPARE(kept.at(index).toMap(), mrsResponse(index));
    }

    // finish() has to refuse seven responses before it marks the row complete. A row at 1/0 would
    // be picked up by recovery and sent with a response missing.
    void unfinishedMissionMarksNothing()
    {
        ArcadeRewardService mission = service();
        awaitTask(mission.prepare(QStringLiteral("req-1"), MissionDocs::selection()));
        recordMission(mission, 7);
        QCOMPARE(rewardErrorMessage([&] { awaitTask(mission.finish()); }), QStringLiteral("Finish every mission trial."));
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("0/0"));
        QCOMPARE(finishes(), 0);
    }

    // An expired or missing session closes the row for good at 1/-1. A server error or a receipt
    // that fails verification leaves it at 1/0, because the same mission may still be confirmed by
    // a later attempt.
    void failedFinishes_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("row");
        QTest::newRow("expired") << QStringLiteral("REWARDS_SESSION_EXPIRED") << ArcadeRewardService::kExpiredNotice
                                 << QStringLiteral("1/-1");
        QTest::newRow("missing") << QStringLiteral("REWARDS_SESSION_MISSING") << ArcadeRewardService::kExpiredNotice
                                 << QStringLiteral("1/-1");
        QTest::newRow("server error") << QStringLiteral("REWARDS_INTERNAL") << ArcadeRewardService::kPendingNotice
                                      << QStringLiteral("1/0");
        QTest::newRow("receipt fails verification") << QString() << ArcadeRewardService::kPendingNotice << QStringLiteral("1/0");
    }
    void failedFinishes()
    {
        QFETCH(QString, failure);
        QFETCH(QString, notice);
        QFETCH(QString, row);
        const qint64 before = storedArcadeXp();
        ArcadeRewardService mission = service();
        awaitTask(mission.prepare(QStringLiteral("req-1"), MissionDocs::selection()));
        recordMission(mission, 8);
        // The empty failure lets the request succeed at the fake and changes the answer instead:
        // the receipt names another event, so the client has to refuse it.
        if (failure.isEmpty()) {
            m_rig.fake.editAnswers([](QVariantMap &answer) {
                QVariantMap receipt = answer.value(QStringLiteral("receipt")).toMap();
                receipt.insert(QStringLiteral("eventId"), QStringLiteral("mission_other"));
                answer.insert(QStringLiteral("receipt"), receipt);
            });
        } else {
            m_rig.fake.failRoute(QStringLiteral("/rewards/missions/finish"),
                             FakeRewardsService::refusal(failure.startsWith(QLatin1String("REWARDS_SESSION")) ? 409 : 500, failure));
        }
        awaitTask(mission.finish());
        QVERIFY(!mission.result());
        QCOMPARE(mission.notice(), std::optional<QString>(notice));
        QCOMPARE(rowState(QStringLiteral("req-1")), row);
        // A failed finish adds no XP on this device, even in the row where a receipt did arrive
        // but could not be verified.
        QCOMPARE(storedArcadeXp(), before);
        // An expired mission is never sent again.
        m_rig.fake.failRoute(QStringLiteral("/rewards/missions/finish"), FakeReply::empty(500));
        awaitTask(mission.recover());
        // The first finish counts as 1. Recovery adds a second request for a row at 1/0 and none
        // for a row at 1/-1.
        QCOMPARE(finishes(), row == QLatin1String("1/-1") ? 1 : 2);
    }

    // applyThenHang pays the award and withholds the answer, so the client cannot tell this from a
    // request that never arrived. It therefore has to send the mission again, and the award must
    // still be counted once.
    void lostConfirmationIsRecoveredWithTheSameResponses()
    {
        const qint64 before = storedArcadeXp();
        ArcadeRewardService mission = service();
        awaitTask(mission.prepare(QStringLiteral("req-1"), MissionDocs::selection()));
        recordMission(mission, 8);
        m_rig.fake.setMode(FakeRewardsService::Mode::applyThenHang);
        awaitTask(mission.finish());
        m_rig.fake.setMode(FakeRewardsService::Mode::normal);
        QCOMPARE(mission.notice(), std::optional<QString>(ArcadeRewardService::kPendingNotice));
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("1/0"));
        QCOMPARE(m_rig.fake.awardCount(QStringLiteral("mission_req-1")), 1);

        ArcadeRewardService screen = service();
        awaitTask(screen.recover());
        // Recovery reuses the saved session, so there is no second start. The two finish bodies
        // must be identical, which shows that the responses were read from the journal unchanged.
        QCOMPARE(starts(), 1);
        QCOMPARE(finishes(), 2);
        const QList<FakeRequest> sent = m_rig.fake.requests(QStringLiteral("/finish"));
        QCOMPARE(sent.at(1).body, sent.at(0).body);
        QCOMPARE(m_rig.fake.awardCount(QStringLiteral("mission_req-1")), 1);
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("1/1"));
        QCOMPARE(storedArcadeXp(), before + 3);
    }

    // Two missions wait, and the fate of the first decides about the second. A server error stops
    // the pass: 1 request, both rows at 1/0. A forgotten session is closed at 1/-1 and the pass
    // goes on: 2 requests. A row saved under an older policy is skipped without being sent, so
    // there the 1 request belongs to the second row.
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
        pendingMission(QStringLiteral("req-1"));
        // This has to happen between the two missions: req-1 is then saved under the old
        // fingerprint and req-2 under the new one. Revision 6 makes the document newer than the
        // stored revision 5.
        if (first == QLatin1String("policy")) {
            // The account's policy changed after the first mission was saved.
            storeAccount(mrsAccountDocs()
                             .set(QStringLiteral("policy.fingerprint"), RewardDocs::hex64(QLatin1Char('e')))
                             .set(QStringLiteral("revision"), 6)
                             .map());
        }
        pendingMission(QStringLiteral("req-2"));
        // The two lost finishes are already counted at this point, so the requests of the recovery
        // pass are measured from here.
        const int before = finishes();
        if (first == QLatin1String("pending"))
            m_rig.fake.failRoute(QStringLiteral("/rewards/missions/finish"), FakeReply::empty(500));
        else if (first == QLatin1String("expired"))
            m_rig.fake.forgetMission(QStringLiteral("req-1"));

        ArcadeRewardService screen = service();
        awaitTask(screen.recover());
        QCOMPARE(finishes() - before, sent);
        QCOMPARE(rowState(QStringLiteral("req-1")), firstState);
        QCOMPARE(rowState(QStringLiteral("req-2")), secondState);
        QCOMPARE(starts(), 2);
    }

    // While credentials are changing, recover() returns without a request and without an error,
    // and the count stays at the 1 from pendingMission(). The row is left as it was, so the same
    // object can send it once the change has ended.
    void recoveryWaitsForSteadySignIn()
    {
        pendingMission(QStringLiteral("req-1"));
        SessionScopeChanges::beginCredentialChange();
        ArcadeRewardService screen = service();
        awaitTask(screen.recover());
        QCOMPARE(finishes(), 1);
        SessionScopeChanges::endCredentialChange();
        awaitTask(screen.recover());
        QCOMPARE(finishes(), 2);
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("1/1"));
    }

    void concurrentRecoveriesRunOnePass()
    {
        pendingMission(QStringLiteral("req-1"));
        // The delay keeps the first recovery's request open while the second one starts. Both
        // tasks begin to run when they are created, before the first co_await, so they really
        // overlap.
        m_rig.fake.setDelay(std::chrono::milliseconds(100));
        ArcadeRewardService first = service();
        ArcadeRewardService second = service();
        awaitTask([](ArcadeRewardService a, ArcadeRewardService b) -> QCoro::Task<> {
            QCoro::Task<> one = a.recover();
            QCoro::Task<> two = b.recover();
            co_await std::move(one);
            co_await std::move(two);
        }(first, second));
        // One request from pendingMission() and one from the shared pass make 2; a third would
        // mean that both services had sent the row. They are separate objects, so the guard
        // against a second pass cannot live in one of them.
        QCOMPARE(finishes(), 2);
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("1/1"));
    }

    void screenAndBackgroundSendOneMission()
    {
        const qint64 before = storedArcadeXp();
        pendingMission(QStringLiteral("req-1"));
        // The screen still holds the mission and sends it once more, while a background pass sends it too;
        // the service pays the first and no longer knows the session for the second.
        ArcadeRewardService screen = service();
        // The request id is that of the pending mission, so the screen takes up the saved
        // responses and can finish without recording again.
        awaitTask(screen.prepare(QStringLiteral("req-1"), MissionDocs::selection(), true));
        QVERIFY(screen.session());
        // The counter is shared because the hook outlives this statement. Only finish requests
        // raise it, and at the second one the mission is forgotten before the answer goes out.
        auto answered = std::make_shared<int>(0);
        m_rig.fake.beforeAnswer([this, answered](const FakeRequest &request) {
            if (request.path.endsWith(QLatin1String("/finish")) && ++*answered == 2)
                m_rig.fake.forgetMission(QStringLiteral("req-1"));
        });
        m_rig.fake.setDelay(std::chrono::milliseconds(50));
        ArcadeRewardService background = service();
        background.recoverInBackground();
        awaitTask(screen.finish());
        // recoverInBackground() gives the test no task to await, so it waits until no background
        // work is running before it looks at the results.
        QTRY_COMPARE(ErrorZone::running(), 0);
        QCOMPARE(m_rig.fake.awardCount(QStringLiteral("mission_req-1")), 1);
        // The refusal of the second request must not turn the row settled by the first from 1/1
        // into 1/-1.
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("1/1"));
        QCOMPARE(storedArcadeXp(), before + 3);
    }

    void backgroundRecoveryDropsFailures()
    {
        ArcadeRewardService::Options options;
        options.journal = m_journal.get();
        options.scope = []() -> QCoro::Task<std::optional<QString>> {
            throw StateError(QStringLiteral("scope unreadable"));
            // This line is not reached, but it makes the lambda a coroutine. The exception is
            // therefore kept in the task and thrown where the task is awaited, not at the call.
            co_return std::nullopt;
        };
        ArcadeRewardService screen(kMrsLearner, std::move(options));
        // The awaited recovery passes the failure on. This shows that the fault is real before the
        // background call is expected to swallow it without a report.
        QCOMPARE(rewardErrorMessage([&] { awaitTask(screen.recover()); }), QStringLiteral("scope unreadable"));
        auto reported = std::make_shared<int>(0);
        ErrorZone::setHandler([reported](std::exception_ptr) { ++*reported; });
        screen.recoverInBackground();
        QTRY_COMPARE(ErrorZone::running(), 0);
        // The handler is reset before the count is compared, so a failed comparison cannot leave
        // it in place for later tests.
        ErrorZone::resetHandler();
        QCOMPARE(*reported, 0);
    }

    void failedSettleWriteIsSettledFromTheReplay()
    {
        const qint64 before = storedArcadeXp();
        // finish() reads the scope four times; the fourth follows the verified, stored answer and
        // precedes the settle write.
        auto reads = std::make_shared<int>(-1);
        ArcadeRewardService::Options options;
        options.journal = m_journal.get();
        options.scope = [reads]() -> QCoro::Task<std::optional<QString>> {
            const std::shared_ptr<int> count = reads;
            // At -1 the counter is off, so the scope reads of prepare() and record() are not
            // counted. Once it is set to 0 each read adds one, and the fourth makes the next
            // database write fail.
            if (*count >= 0 && ++*count == 4)
                SqliteWorker::failWriteForTesting(1);
            co_return co_await RewardAccountStore::currentScopeKey();
        };
        ArcadeRewardService mission(kMrsLearner, std::move(options));
        awaitTask(mission.prepare(QStringLiteral("req-1"), MissionDocs::selection()));
        recordMission(mission, 8);
        *reads = 0;
        awaitTask(mission.finish());
        // The answer was good but the row could not be settled, so the mission has to stay pending
        // at 1/0 and be sent again.
        QCOMPARE(mission.notice(), std::optional<QString>(ArcadeRewardService::kPendingNotice));
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("1/0"));
        QCOMPARE(m_rig.fake.awardCount(QStringLiteral("mission_req-1")), 1);

        ArcadeRewardService screen = service();
        awaitTask(screen.recover());
        QCOMPARE(finishes(), 2);
        QCOMPARE(m_rig.fake.awardCount(QStringLiteral("mission_req-1")), 1);
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("1/1"));
        // The replayed answer brings the account to the same state, so the 3 XP are not added a
        // second time.
        QCOMPARE(storedArcadeXp(), before + 3);
    }

    // The child process plays on the same database directory and is killed after the service has
    // paid but before it hears of it. What the parent recovers can then only come from what the
    // child had written to disk.
    void killedAfterTheAwardIsPaidOnce()
    {
        m_rig.fake.setMode(FakeRewardsService::Mode::applyThenHang);
        QSignalSpy received(&m_rig.fake, &FakeRewardsService::claimReceived);
        CrashChild child(CrashChild::programBeside(QStringLiteral("mission_reward_child")), m_rig.fixture->directory(),
                         {QStringLiteral("crash-mission")});
        // The parent's event loop serves the fake while the child plays.
        QVERIFY(received.wait(20000));
        QCOMPARE(m_rig.fake.awardCount(QStringLiteral("mission_crash-mission")), 1);
        child.kill();
        // The child must have ended by the kill, and its "recorded" line shows that it had got
        // past the eight responses. The row at 1/0 shows that a mission is marked complete before
        // its answer arrives, which recovery depends on.
        QVERIFY(child.waitForEnd().crashed);
        QVERIFY(child.lines().contains(QStringLiteral("recorded")));
        QCOMPARE(rowState(QStringLiteral("crash-mission")), QStringLiteral("1/0"));

        m_rig.fake.setMode(FakeRewardsService::Mode::normal);
        // This service uses the default options and not the test's journal, as the child did, and
        // still has to find the child's row in the shared database.
        ArcadeRewardService screen(kMrsLearner);
        awaitTask(screen.recover());
        // The first request came from the child and the second from the recovery. Both must name
        // the same session for the award to stay single.
        const QStringList events{
            ExactJson::parse(m_rig.fake.requests(QStringLiteral("/finish")).at(0).body)->toMap().value(QStringLiteral("sessionId")).toString(),
            ExactJson::parse(m_rig.fake.requests(QStringLiteral("/finish")).at(1).body)->toMap().value(QStringLiteral("sessionId")).toString()};
        QCOMPARE(events, (QStringList{QStringLiteral("crash-mission"), QStringLiteral("crash-mission")}));
        QCOMPARE(m_rig.fake.totalAwards(), 1);
        QCOMPARE(rowState(QStringLiteral("crash-mission")), QStringLiteral("1/1"));
    }

    void accountChangeDuringTheFinishSavesNothing()
    {
        ArcadeRewardService mission = service();
        awaitTask(mission.prepare(QStringLiteral("req-1"), MissionDocs::selection()));
        recordMission(mission, 8);
        // The sign-in change begins when the finish request has arrived but the client has no
        // answer yet. The award is made all the same, and finish() must report the changed session
        // instead of saving the answer.
        m_rig.fake.beforeAnswer([](const FakeRequest &request) {
            if (request.path.endsWith(QLatin1String("/finish")))
                SessionScopeChanges::beginCredentialChange();
        });
        QCOMPARE(rewardErrorMessage([&] { awaitTask(mission.finish()); }), kSessionChangedOutcome);
        // Closes the change opened in the hook, so that it does not reach into the next test.
        SessionScopeChanges::endCredentialChange();
        QCOMPARE(m_rig.fake.totalAwards(), 1);
        const std::optional<RewardAccountState> stored = awaitTask(RewardAccountStore::instance().read(kMrsLearner, RewardSessionRig::scope()));
        // Revision 5 is the starting one and the row is still at 1/0, so nothing of the answer was
        // saved and the mission stays open for a later recovery.
        QCOMPARE(stored->snapshot->revision(), 5);
        QCOMPARE(rowState(QStringLiteral("req-1")), QStringLiteral("1/0"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(MissionRewardServiceTest)
#include "mission_reward_service_test.moc"
