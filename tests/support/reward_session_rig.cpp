/*
 * Sets up and tears down the shared state of a reward test: the database fixture first, then the
 * signed-in session, then the arcade service. Call openSession before storeAccount, which saves
 * through the account store that session setup resets.
 */
#include "reward_session_rig.h"

#include "await_task.h"
#include "quiet_session_reports.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"

#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"

#include <QTest>

#include <chrono>

QString RewardSessionRig::scope()
{
    // The user, tenant and centre must match those in the token that startRewardTestSession saves,
    // or accounts would be stored under another scope.
    return RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre);
}

void RewardSessionRig::openSession()
{
    fixture = std::make_unique<DatabaseFixture>();
    awaitTask(LocalDatabase::instance().database());
    startRewardTestSession(secure);
    ArcadeCloudService::Timing timing;
    timing.requestLimit = std::chrono::milliseconds(400);
    ArcadeCloudService::resetForTesting(timing);
    fake.reset();
}

void RewardSessionRig::closeSession()
{
    fixture.reset();
    RewardAccountStore::instance().resetForTesting();
    setKestrovaSessionReportsForTesting(nullptr);
    KestrovaSessionAuth::resetForTesting();
    SessionScopeChanges::resetForTesting();
}

void RewardSessionRig::storeAccount(const QString &learner, const QVariantMap &document)
{
    fake.setAccount(learner, document);
    // A failed QVERIFY returns from this helper only, so the calling test keeps running after the
    // failure is recorded.
    QVERIFY(awaitTask(RewardAccountStore::instance().save(
        learner, scope(), RewardAccountSnapshot::fromJson(document, learner, RewardDocs::kTenant))));
}
