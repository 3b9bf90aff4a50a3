#pragma once

#include "features/players/revez/revez_wallet.h"
#include "core/auto_dispose_family.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// Reads the wallets behind a learner's reward displays.
class RewardsDisplayLoader
{
public:
    // The player's wallet as a new RevezStore for that key reads it.
    QCoro::Task<RevezWallet> wallet(QString playerKey) const;
};

// The one loader of reward displays.
const RewardsDisplayLoader &rewardsDisplayLoaderProvider();

// What a wallet display shows while the session may not show the learner's: nothing owned, worn
// or offered, on the rewards account but unavailable (amounts show "—"), no rights.
RevezWallet unavailableRevezWallet();

// One RevezWallet per learner slug, kept while watched; see LearnerRewardsFamily.
AutoDisposeFamily<QString, RevezWallet> &studentRevezWalletProvider();

// Tests: the wallet reading behind the family (the loader's wallet() by default); null restores it.
void setStudentRevezWalletLoaderForTesting(std::function<QCoro::Task<RevezWallet>(QString slug)> loader);
