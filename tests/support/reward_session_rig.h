#pragma once

#include "app_config_override.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"

#include "platform/secure_storage.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

// A signed-in reward session over the fake rewards service on loopback: user "u1" of the test
// tenant and centre (see startRewardTestSession), a fresh database file, and the arcade cloud
// service with a short request limit. `config` points the app at the fake service; a test sets it
// up for the case or for each test, as it needs.
class RewardSessionRig
{
public:
    FakeRewardsService fake;
    std::optional<AppConfigOverride> config;
    SecureStorage secure;
    std::unique_ptr<DatabaseFixture> fixture;

    // The reward account scope of the signed-in user.
    static QString scope();

    // The database file, the signed-in session and the arcade cloud service; the fake service
    // forgets what the last test left.
    void openSession();
    // Closes the database file and resets the reward account store and the session singletons.
    void closeSession();

    // `document` as `learner`'s reward account, here and at the fake service.
    void storeAccount(const QString &learner, const QVariantMap &document);
};
