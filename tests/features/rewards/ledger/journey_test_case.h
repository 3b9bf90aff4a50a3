#pragma once

#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "reward_test_session.h"

#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "kit/ui/reduced_motion.h"

#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

// What the journey's test cases share: the rewards service's fake behind the app's settings, a
// fresh database, reward session and preferences for every test, motion reduced, and every task a
// test started ended before its database goes.
struct JourneyTestCase
{
    FakeRewardsService fake;
    std::optional<AppConfigOverride> config;
    SecureStorage secure;
    std::unique_ptr<DatabaseFixture> fixture;

    void beforeAll()
    {
        config.emplace(fake.origin());
        ReducedMotion::setForTesting(true);
    }

    void afterAll()
    {
        ReducedMotion::setForTesting(std::nullopt);
        config.reset();
    }

    void beforeEach()
    {
        fixture = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        startRewardTestSession(secure);
        ArcadeCloudService::Timing timing;
        timing.requestLimit = std::chrono::milliseconds(5000);
        ArcadeCloudService::resetForTesting(timing);
        fake.reset();
        Preferences::instance().clear();
    }

    // After the test's screens are gone.
    void afterEach()
    {
        QVERIFY(QTest::qWaitFor([] { return ErrorZone::running() == 0; }, 15000));
        fixture.reset();
        RewardAccountStore::instance().resetForTesting();
    }
};
