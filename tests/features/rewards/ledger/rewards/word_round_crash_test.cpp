/*
 * Kills a child process at chosen points of a spelling round, then recovers in this process on the
 * same database files and the same fake service, and checks that the award is made at most once.
 * The child plays the round and its requests are answered by this process's event loop, so a test
 * has to keep that loop running while the child still needs an answer. The coordinator's effects
 * are read from outside it: the journal row over a side connection, the stored account through its
 * store, and requests and awards from the fake's counters.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "crash_child.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/kestrova_protected_request.h"
#include "core/app_config.h"
#include "backend/auth/token_store.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/rewards/word_reward_coordinator.h"
#include "platform/secure_storage.h"
#include "backend/sync/node_sync_service.h"
#include "core/utils/exact_json.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString kWrxLearner = QStringLiteral("amy");
const QString kWrxRound = QStringLiteral("crash-round");

QString wrxScope()
{
    return RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre);
}

QVariantMap wrxAccount()
{
    return RewardDocs::centreLearner(kWrxLearner).withPolicy().map();
}

} // namespace

class WordRoundCrashTest : public QObject
{
    Q_OBJECT

private:
    FakeRewardsService m_fake;
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    std::unique_ptr<DatabaseFixture> m_fixture;
    std::unique_ptr<SideConnection> m_side;

    // Gives -1 when there is no stored state or it has no snapshot, which no expected revision
    // here equals.
    qint64 storedRevision()
    {
        const std::optional<RewardAccountState> state = awaitTask(RewardAccountStore::instance().read(kWrxLearner, wrxScope()));
        return state && state->snapshot ? state->snapshot->revision() : -1;
    }

    // Joins the two flags as "complete/settled": "1/0" is a round marked complete whose settlement
    // is not yet recorded, and "none" means that no row exists.
    QString rowState()
    {
        const QList<QVariantMap> rows = m_side->rows(
            QStringLiteral("SELECT complete, settled FROM rewards_word_journal WHERE session_id = ?"), {kWrxRound});
        if (rows.isEmpty())
            return QStringLiteral("none");
        return rows.first().value(QStringLiteral("complete")).toString() + QLatin1Char('/')
            + rows.first().value(QStringLiteral("settled")).toString();
    }

    // Text that does not parse counts as 0 moves, so a poll can start before the child has written
    // its row.
    int journalledMoves()
    {
        const QVariant moves = m_side->value(QStringLiteral("SELECT moves FROM rewards_word_journal WHERE session_id = ?"), {kWrxRound});
        return int(ExactJson::parse(moves.toString().toUtf8()).value_or(QVariant()).toList().size());
    }

    // Counts from the last reset of the fake, the child's requests included; a test subtracts an
    // earlier count to get those of recovery alone.
    int finishes() { return m_fake.requestCount(QStringLiteral("/rewards/words/finish")); }

private Q_SLOTS:
    void initTestCase()
    {
        // The override stays for all tests of the class, as the fake is one member with one
        // origin; the other state is rebuilt in init().
        m_config.emplace(m_fake.origin());
    }

    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        // The database is opened on the new fixture before the side connection goes to its path,
        // and the fake is reset before it gets its account. The same account is saved locally, so
        // both sides start at revision 5.
        m_fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture->databasePath());
        startRewardTestSession(m_secure);
        ArcadeCloudService::resetForTesting();
        m_fake.reset();
        m_fake.setAccount(kWrxLearner, wrxAccount());
        QVERIFY(awaitTask(RewardAccountStore::instance().save(
            kWrxLearner, wrxScope(), RewardAccountSnapshot::fromJson(wrxAccount(), kWrxLearner, RewardDocs::kTenant))));
    }

    void cleanup()
    {
        // Lets queued events run while the database still exists; the side connection then goes
        // before the fixture that owns its path.
        QTest::qWait(0);
        m_side.reset();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
    }

    void crashedFinishIsPaidOnce_data()
    {
        // Both row columns use the format of rowState(); awards is also the number of finish
        // requests recovery sends and the rise of the stored revision.
        QTest::addColumn<QString>("point");
        QTest::addColumn<QString>("rowAfterCrash");
        QTest::addColumn<QString>("rowAfterRecovery");
        QTest::addColumn<int>("awards");
        QTest::newRow("killed while the fake holds the applied award") << QStringLiteral("hold") << QStringLiteral("1/0")
                                                                        << QStringLiteral("1/1") << 1;
        QTest::newRow("killed right before the settle write") << QStringLiteral("settle") << QStringLiteral("1/0")
                                                              << QStringLiteral("1/1") << 1;
        // Without the complete mark, recovery leaves the round as it is: ten moves kept, nothing
        // sent, nothing paid.
        QTest::newRow("killed right before the complete mark") << QStringLiteral("complete") << QStringLiteral("0/0")
                                                               << QStringLiteral("0/0") << 0;
    }
    void crashedFinishIsPaidOnce()
    {
        QFETCH(QString, point);
        QFETCH(QString, rowAfterCrash);
        QFETCH(QString, rowAfterRecovery);
        QFETCH(int, awards);
        if (point == QLatin1String("hold"))
            m_fake.setMode(FakeRewardsService::Mode::applyThenHang);
        // The spy exists before the child starts, so an early claim cannot be missed.
        QSignalSpy received(&m_fake, &FakeRewardsService::claimReceived);
        // The child has no "hold" mode: it plays as "finish", and this process kills it while the
        // fake withholds the answer.
        CrashChild child(CrashChild::programBeside(QStringLiteral("word_round_child")), m_fixture->directory(),
                         {point == QLatin1String("hold") ? QStringLiteral("finish") : point, kWrxRound});
        if (point == QLatin1String("hold")) {
            // The parent's event loop serves the fake while the child plays.
            QVERIFY(received.wait(20000));
            // The award is already made, but the child never got the answer, so the local account
            // still stands at 5 when recovery begins.
            QCOMPARE(m_fake.awardCount(QStringLiteral("word_") + kWrxRound), 1);
            child.kill();
            QCOMPARE(storedRevision(), 5);
        } else if (point == QLatin1String("settle")) {
            // Polling keeps the event loop serving the child's finish request. Revision 6 shows
            // that the answered account was stored, while the row is still "1/0".
            QTRY_VERIFY_WITH_TIMEOUT(storedRevision() == 6, 20000);
        } else {
            // Past the last move the child needs no answer from the fake; waiting for its end
            // blocks this event loop.
            QTRY_COMPARE_WITH_TIMEOUT(journalledMoves(), 10, 20000);
        }
        QVERIFY(child.waitForEnd().crashed);
        // "recorded" proves that all moves were played before the crash, and the absence of
        // "settled" that finish() did not return with a result.
        QVERIFY(child.lines().contains(QStringLiteral("recorded")));
        QVERIFY(!child.lines().contains(QStringLiteral("settled")));
        QCOMPARE(rowState(), rowAfterCrash);

        // Recovery in this process, on the same files and against the same fake.
        m_fake.setMode(FakeRewardsService::Mode::normal);
        // Taken after the crash, so the finish request the child sent in the "hold" and "settle"
        // cases is left out.
        const int sentBefore = finishes();
        WordRewardCoordinator screen(kWrxLearner);
        awaitTask(screen.recover());
        QCOMPARE(rowState(), rowAfterRecovery);
        QCOMPARE(m_fake.totalAwards(), awards);
        QCOMPARE(journalledMoves(), 10);
        // In the "hold" and "settle" cases recovery sends the finish a second time, yet the total
        // stays at one award and the revision ends at 5 + 1 = 6, not 7.
        QCOMPARE(finishes() - sentBefore, awards);
        QCOMPARE(storedRevision(), 5 + awards);

        // A second recovery must send nothing more, whether the row is settled or was never
        // complete.
        awaitTask(screen.recover());
        QCOMPARE(finishes() - sentBefore, awards);
    }

    // The child's request id must be on disk before its start request leaves. The next prepare()
    // then uses that stored id instead of the one it is offered, and the fake answers with the
    // same round rather than issuing another.
    void crashBetweenIntentAndSaveReusesTheRequestId()
    {
        // The answer is held until the child is gone, so its round is never journalled.
        m_fake.setDelay(std::chrono::milliseconds(8000));
        CrashChild child(CrashChild::programBeside(QStringLiteral("word_round_child")), m_fixture->directory(),
                         {QStringLiteral("start"), kWrxRound});
        // The request has arrived but its answer is still delayed, so the kill falls between the
        // stored intent and the journalled round.
        QTRY_COMPARE_WITH_TIMEOUT(m_fake.requestCount(QStringLiteral("/rewards/words/start")), 1, 20000);
        child.kill();
        QVERIFY(child.waitForEnd().crashed);
        QCOMPARE(rowState(), QStringLiteral("none"));

        m_fake.setDelay(std::chrono::milliseconds(0));
        WordRewardCoordinator round(kWrxLearner);
        awaitTask(round.prepare(QStringLiteral("another-id"), RewardDocs::beeSelection()));
        QVERIFY(round.session());
        // The proposed "another-id" is passed over; two start requests lead to one issued round.
        QCOMPARE(round.session()->id(), kWrxRound);
        QCOMPARE(m_fake.issuedWordRounds(), 1);
        QCOMPARE(m_fake.requestCount(QStringLiteral("/rewards/words/start")), 2);
        QCOMPARE(rowState(), QStringLiteral("0/0"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(WordRoundCrashTest)
#include "word_round_crash_test.moc"
