/*
 * Loads, buys and equips cosmetics for one player, choosing on each call between the stored reward
 * account, the online arcade player and the record on this device. A stored reward account comes
 * first: when one is found, it decides the result and the local record is left alone. Every
 * co_await can let other work run, so the local paths look for that account again after their
 * slower steps. A successful change ends in read(), so the caller gets a wallet built from stored
 * state.
 */
#include "features/players/revez/revez_store.h"

#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "core/app_exception.h"
#include "data/database/arcade_rows.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_cloud_store.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/rewards/arcade_xp_store.h"
#include "core/clock.h"

// Stands in for a blank player key. It is compared by value to skip the online-player check and to
// choose how earnings are counted.
const QString RevezStore::kGuestKey = QStringLiteral("arcade_guest");
const QString RevezStore::kSignInToChangeAvatarText = QStringLiteral("Sign in to change your online avatar.");
const QString RevezStore::kUnlockFirstText = QStringLiteral("Unlock this cosmetic first.");
const QString RevezStore::kEarnThroughDiscoveryText = QStringLiteral("Explore Zoralune to earn this discovery.");
const QString RevezStore::kEarnedThroughDiscoveryText = QStringLiteral("This item is earned through discovery.");
const QString RevezStore::kSignInToSpendText = QStringLiteral("Sign in and connect to the internet to spend Revez.");
const QString RevezStore::kConnectToBuyText =
    QStringLiteral("Connect to your rewards account and refresh the store before buying.");

namespace {
// Set on the refusals that carry accountNotice(); the other refusals here have no status.
constexpr int kRevezStoreRefusalStatus = 426;
// Not a played game: this progress row holds the maps "purchases" and "equipped" and the number
// "lessonEarned".
const QString kRevezCosmeticsGame = QStringLiteral("arcade_cosmetics");
} // namespace

// Trimming makes " abc " and "abc" the same player, and a key of spaces only becomes the guest.
RevezStore::RevezStore(const QString &playerKey)
    : m_playerKey(playerKey.trimmed().isEmpty() ? kGuestKey : playerKey.trimmed())
{
}

QString RevezStore::accountNotice(const RevezWallet &wallet)
{
    // Tested first: a wallet without a snapshot has both permissions off too, and would otherwise
    // get the "ready to view" text.
    if (wallet.unavailable)
        return QStringLiteral("Your new rewards account is unavailable. Connect to refresh your XP and Revez.");
    if (wallet.canPurchase || wallet.canEquip)
        return QStringLiteral("Your collection is saved to your rewards account. Connect to buy or change your look. "
                              "Shopping never spends XP.");
    return QStringLiteral("Your new rewards account is ready to view. Store purchases and changing your look are not "
                          "available yet; your collection is safe.");
}

// A guest's total is the sum of three games' XP and ignores the record; any other player's is the
// record's lesson earnings plus the arcade XP total. The record is taken by value so that it lives
// in the coroutine across the waits.
QCoro::Task<qint64> RevezStore::localEarnings(QVariantMap record)
{
    const QString key = m_playerKey;
    if (key == kGuestKey) {
        qint64 earned = 0;
        for (const char *game : {"memory_match", "hangman", "spelling_bee"}) {
            const QVariantMap progress = co_await ArcadeRows::getGameProgress(key, QLatin1String(game));
            // A game without a usable total counts as 0.
            earned += RevezWallet::recordNumber(progress.value(QStringLiteral("total_xp")));
        }
        co_return earned;
    }
    const qint64 lessonEarned = RevezWallet::recordNumber(record.value(QStringLiteral("lessonEarned")));
    co_return lessonEarned + co_await ArcadeXpStore::getTotal(key);
}

QCoro::Task<RevezWallet> RevezStore::read()
{
    const QString key = m_playerKey;
    if (const auto state = co_await RewardAccountStore::instance().read(key))
        co_return RevezWallet::fromRewardAccount(*state);
    const QVariantMap record = co_await ArcadeRows::getGameProgress(key, kRevezCosmeticsGame);
    const qint64 earned = co_await localEarnings(record);
    // The account may have been stored while the record was read.
    if (const auto state = co_await RewardAccountStore::instance().read(key))
        co_return RevezWallet::fromRewardAccount(*state);
    co_return RevezWallet::fromData(earned, record);
}

// Skips localEarnings(), so a local wallet from here has zero earnings and its balance must not be
// shown or spent against. Ownership and worn items do not depend on earnings.
QCoro::Task<RevezWallet> RevezStore::readAppearance()
{
    const QString key = m_playerKey;
    if (const auto state = co_await RewardAccountStore::instance().read(key))
        co_return RevezWallet::fromRewardAccount(*state);
    const QVariantMap record = co_await ArcadeRows::getGameProgress(key, kRevezCosmeticsGame);
    // The account may have been stored while the record was read.
    if (const auto state = co_await RewardAccountStore::instance().read(key))
        co_return RevezWallet::fromRewardAccount(*state);
    co_return RevezWallet::fromData(0, record);
}

// Throws if any reward account is stored, even one that may buy, and otherwise returns quietly.
// Call it again after a wait and before writing the local record, since an earlier answer may be
// out of date.
QCoro::Task<> RevezStore::requireLocalWorld()
{
    if (const auto state = co_await RewardAccountStore::instance().read(m_playerKey))
        throw ArcadeCloudException(accountNotice(RevezWallet::fromRewardAccount(*state)), kRevezStoreRefusalStatus);
}

QCoro::Task<RevezWallet> RevezStore::purchase(QString itemId)
{
    const QString key = m_playerKey;
    const ArcadeCosmetic item = cosmeticById(itemId);
    if (!item.purchasable())
        throw ArcadeCloudException(kEarnThroughDiscoveryText);
    if (const auto state = co_await RewardAccountStore::instance().read(key)) {
        const RevezWallet wallet = RevezWallet::fromRewardAccount(*state);
        if (!wallet.canPurchase)
            throw ArcadeCloudException(accountNotice(wallet), kRevezStoreRefusalStatus);
        // The price goes out in units, 1000 to one Revez: a price of 250 is sent as 250000. The
        // flag is false for buying and true in equip().
        co_await ArcadeCloudService::instance().store().selectRewardCosmetic(key, item.id, false, item.price * 1000);
        co_return co_await read();
    }

    co_await requireLocalWorld();
    // The guest test comes first, so a guest never reaches the online player's path. No price is
    // passed on this path.
    if (key != kGuestKey && co_await ArcadeCloudService::instance().store().hasOnlineAccount()) {
        co_await ArcadeCloudService::instance().store().selectCosmetic(key, item.id, false);
        co_return co_await read();
    }
    // Besides the guest, only keys with this prefix may spend from the local record:
    // "arcade_player:7" goes on, a plain "7" is refused.
    if (key != kGuestKey && !key.startsWith(QLatin1String("arcade_player:")))
        throw ArcadeCloudException(kSignInToSpendText);
    // A key bound to a cloud player that gets this far has no online account at hand, so it is
    // refused instead of spending from the local record.
    if (co_await ArcadeCloudDatabase::arcadeCloudBinding(key))
        throw ArcadeCloudException(kSignInToSpendText);
    const QVariantMap before = co_await ArcadeRows::getGameProgress(key, kRevezCosmeticsGame);
    // Counted before the update because the callback below is a plain function and cannot wait for
    // other reads.
    const qint64 earned = co_await localEarnings(before);
    co_await requireLocalWorld();
    // The record is read again inside the write's transaction, so a purchase that committed in
    // the meantime counts against this one's balance.
    co_await ArcadeRows::updateGameProgress(key, kRevezCosmeticsGame, [item, earned](const QVariantMap &record) {
        const RevezWallet wallet = RevezWallet::fromData(earned, record);
        // Buying an owned item again returns the record untouched: no second charge, the first
        // purchase time stays, and what is worn does not change.
        if (wallet.owns(item))
            return record;
        if (wallet.balance() < item.price)
            throw NotEnoughRevez();
        QVariantMap changed = record;
        // A missing entry gives an empty map, so the first purchase creates it, and later ones
        // keep the earlier items.
        QVariantMap purchases = record.value(QStringLiteral("purchases")).toMap();
        // The price paid is stored with the item, and spentUnits() adds up these stored prices, so
        // a later price change does not alter what was spent.
        purchases.insert(item.id, QVariantMap{{QStringLiteral("price"), item.price},
                                              {QStringLiteral("purchased_at"), Clock::localTimestamp()}});
        changed.insert(QStringLiteral("purchases"), purchases);
        QVariantMap equipped = record.value(QStringLiteral("equipped")).toMap();
        // Keyed by kind: the new item replaces the worn one of its own kind and leaves the other
        // kinds alone.
        equipped.insert(cosmeticKindName(item.kind), item.id);
        changed.insert(QStringLiteral("equipped"), equipped);
        return changed;
    });
    co_return co_await read();
}

QCoro::Task<RevezWallet> RevezStore::purchaseProduct(ArcadeCosmetic item)
{
    if (!item.purchasable())
        throw ArcadeCloudException(kEarnedThroughDiscoveryText);
    // Built-in items are passed on by id and looked up again there, so the price in the caller's
    // copy is not used for them.
    if (!item.storeItem)
        co_return co_await purchase(item.id);
    const QString key = m_playerKey;
    if (const auto state = co_await RewardAccountStore::instance().read(key)) {
        const RevezWallet wallet = RevezWallet::fromRewardAccount(*state);
        // Store items have no local path. A missing account, a missing permission and an item no
        // longer offered all end in the same refusal below.
        if (wallet.canPurchase && item.available) {
            co_await ArcadeCloudService::instance().store().selectRewardCosmetic(key, item.id, false, item.price * 1000);
            co_return co_await read();
        }
    }
    throw ArcadeCloudException(kConnectToBuyText);
}

QCoro::Task<RevezWallet> RevezStore::equip(QString itemId)
{
    const QString key = m_playerKey;
    if (const auto state = co_await RewardAccountStore::instance().read(key)) {
        const RevezWallet wallet = RevezWallet::fromRewardAccount(*state);
        if (!wallet.canEquip)
            throw ArcadeCloudException(accountNotice(wallet), kRevezStoreRefusalStatus);
        // Searched in the wallet's catalogue because that also lists the account's store items. An
        // unknown id stops before the service is called.
        std::optional<ArcadeCosmetic> item;
        for (const ArcadeCosmetic &candidate : wallet.catalogue()) {
            if (candidate.id == itemId) {
                item = candidate;
                break;
            }
        }
        if (!item)
            throw StateError(QStringLiteral("No element"));
        co_await ArcadeCloudService::instance().store().selectRewardCosmetic(key, itemId, true, item->price * 1000);
        co_return co_await read();
    }

    co_await requireLocalWorld();
    const ArcadeCosmetic item = cosmeticById(itemId);
    if (key != kGuestKey && co_await ArcadeCloudService::instance().store().hasOnlineAccount()) {
        co_await ArcadeCloudService::instance().store().selectCosmetic(key, itemId, true);
        co_return co_await read();
    }
    if (co_await ArcadeCloudDatabase::arcadeCloudBinding(key))
        throw ArcadeCloudException(kSignInToChangeAvatarText);
    co_await requireLocalWorld();
    // Ownership is checked on the very record being changed. Zero earnings are enough here because
    // owns() does not look at the balance.
    co_await ArcadeRows::updateGameProgress(key, kRevezCosmeticsGame, [item](const QVariantMap &record) {
        if (!RevezWallet::fromData(0, record).owns(item))
            throw StateError(kUnlockFirstText);
        QVariantMap changed = record;
        QVariantMap equipped = record.value(QStringLiteral("equipped")).toMap();
        equipped.insert(cosmeticKindName(item.kind), item.id);
        changed.insert(QStringLiteral("equipped"), equipped);
        return changed;
    });
    co_return co_await read();
}
