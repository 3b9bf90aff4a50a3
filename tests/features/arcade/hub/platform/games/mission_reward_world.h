/*
 * Sets up everything a mission reward test needs and takes it down again. The constructor opens
 * the database, starts a session, resets the cloud service and fake server, and gives both the
 * server and the local store the same account. Tests then get services from service(), all writing
 * to one journal, and check the result through a second connection with rowState(). The destructor
 * waits for background work before it resets the process-wide state, so only one world should
 * exist at a time.
 */
#pragma once

#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"

#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_reward_service.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "features/rewards/ledger/rewards/word_reward_journal.h"
#include "backend/api/kestrova_protected_request.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"

#include <QTest>

#include <chrono>
#include <memory>

// A signed-in learner "amy" whose reward account can earn, a mission journal on a real SQLite
// file and the rewards service faked on 127.0.0.1 (its origin is set by the test's config).
class MissionRewardWorld
{
public:
    static inline const QString kLearner = QStringLiteral("amy");

    explicit MissionRewardWorld(FakeRewardsService &fake) : m_fake(fake)
    {
        // The database is awaited first, because the side connection then opens the same file by
        // its path.
        awaitTask(LocalDatabase::instance().database());
        m_side = std::make_unique<SideConnection>(m_fixture.databasePath());
        startRewardTestSession(m_secure);
        ArcadeCloudService::Timing timing;
        timing.requestLimit = std::chrono::milliseconds(400);
        ArcadeCloudService::resetForTesting(timing);
        m_fake.reset();
        m_journal = std::make_unique<WordRewardJournal>(WordRewardJournalKind{.missions = true});
        // One document feeds both the fake server and the saved snapshot, so the two sides start
        // in agreement.
        const QVariantMap document = RewardDocs::centreLearner(kLearner).withPolicy().map();
        m_fake.setAccount(kLearner, document);
        awaitTask(RewardAccountStore::instance().save(kLearner, scope(),
                                                      RewardAccountSnapshot::fromJson(document, kLearner, RewardDocs::kTenant)));
    }

    ~MissionRewardWorld()
    {
        SqliteWorker::failWriteForTesting(0);
        // Tasks still running may hold the raw journal pointer handed out by service(), so they
        // must end before the journal and the side connection go.
        QTRY_COMPARE_WITH_TIMEOUT(ErrorZone::running(), 0, 10000);
        m_journal.reset();
        m_side.reset();
        RewardAccountStore::instance().resetForTesting();
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
    }

    static QString scope()
    {
        return RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre);
    }

    // The service borrows the journal and must not outlive this world. Calling it twice gives two
    // services over the same rows.
    ArcadeRewardService service(std::optional<QVariantMap> stage = std::nullopt,
                                ArcadeRewardService::ScopeFunction scopeFunction = {})
    {
        ArcadeRewardService::Options options;
        options.arcadeStage = std::move(stage);
        options.journal = m_journal.get();
        options.scope = std::move(scopeFunction);
        return ArcadeRewardService(kLearner, std::move(options));
    }

    // "complete/settled" of the mission's journal row, or "none".
    QString rowState(const QString &sessionId)
    {
        // Reads through the side connection, so it sees what was written to the file and not what
        // the journal holds in memory.
        const QList<QVariantMap> rows = m_side->rows(
            QStringLiteral("SELECT complete, settled FROM rewards_mission_journal WHERE session_id = ?"), {sessionId});
        if (rows.isEmpty())
            return QStringLiteral("none");
        return rows.first().value(QStringLiteral("complete")).toString() + QLatin1Char('/')
            + rows.first().value(QStringLiteral("settled")).toString();
    }

    WordRewardJournal &journal() { return *m_journal; }

private:
    FakeRewardsService &m_fake;
    DatabaseFixture m_fixture;
    SecureStorage m_secure;
    std::unique_ptr<SideConnection> m_side;
    std::unique_ptr<WordRewardJournal> m_journal;
};
