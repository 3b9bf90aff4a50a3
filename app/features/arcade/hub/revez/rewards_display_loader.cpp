/*
 * Serves learners' wallets from one static family, which loads them through a RevezStore unless a
 * test loader is set.
 */
#include "features/arcade/hub/revez/rewards_display_loader.h"

#include "features/players/revez/revez_store.h"
#include "features/rewards/ledger/learner_rewards_family.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"

namespace {

std::function<QCoro::Task<RevezWallet>(QString)> &walletLoaderOverride()
{
    static std::function<QCoro::Task<RevezWallet>(QString)> loader;
    return loader;
}

// Takes the key by value and holds the store in the coroutine frame, so both live until the
// suspended read ends.
QCoro::Task<RevezWallet> readRevezWallet(QString playerKey)
{
    RevezStore store(playerKey);
    co_return co_await store.read();
}

} // namespace

QCoro::Task<RevezWallet> RewardsDisplayLoader::wallet(QString playerKey) const
{
    return readRevezWallet(std::move(playerKey));
}

const RewardsDisplayLoader &rewardsDisplayLoaderProvider()
{
    static const RewardsDisplayLoader loader;
    return loader;
}

RevezWallet unavailableRevezWallet()
{
    return RevezWallet::fromRewardAccount(RewardAccountState{});
}

AutoDisposeFamily<QString, RevezWallet> &studentRevezWalletProvider()
{
    static LearnerRewardsFamily<RevezWallet> family(
        [](QString slug) {
            // Looked up on each load, so a test loader set after the family was built still takes
            // effect; an empty one falls through to the store.
            if (const auto &loader = walletLoaderOverride())
                return loader(slug);
            return rewardsDisplayLoaderProvider().wallet(slug);
        },
        unavailableRevezWallet());
    return family;
}

void setStudentRevezWalletLoaderForTesting(std::function<QCoro::Task<RevezWallet>(QString slug)> loader)
{
    walletLoaderOverride() = std::move(loader);
}
