/*
 * Builds one kind of wallet from either a reward account or a local cosmetics record, then answers
 * what is owned, worn, earned and spent. Amounts are counted in units, 1000 to one whole Revez.
 * Totals given by a reward account are used as they stand; without them they are worked out from
 * the local earnings and the stored purchases.
 */
#include "features/players/revez/revez_wallet.h"

#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "kit/shared/revez_text.h"
#include "core/utils/json_read.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {
// Shown in place of an amount when the account has no snapshot, so its zeros are not read as a
// real balance.
const QString kUnavailableAmount = QStringLiteral("\u2014");
} // namespace

RevezWallet RevezWallet::fromRewardAccount(const RewardAccountState &state)
{
    RevezWallet wallet;
    wallet.rewardAccount = true;
    if (!state.snapshot) {
        wallet.earnedRevezUnits = 0;
        wallet.spentRevezUnits = 0;
        wallet.balanceRevezUnits = 0;
        wallet.unavailable = true;
        wallet.canPurchase = false;
        wallet.canEquip = false;
        return wallet;
    }
    const RewardAccountSnapshot &account = *state.snapshot;
    wallet.earnedRevezUnits = account.earnedRevezUnits();
    wallet.spentRevezUnits = account.spentRevezUnits();
    wallet.balanceRevezUnits = account.balanceRevezUnits();
    // Only the ids matter, for owns(); the price of 0 is a filler, as the spent total comes from
    // the account itself.
    for (const QString &id : account.ownedCosmeticIds())
        wallet.purchases.insert(id, QVariantMap{{QStringLiteral("price"), qint64(0)}});
    wallet.equipped = account.equipped();
    wallet.storeItems = account.storeItems();
    wallet.totalXp = account.totalXp();
    // Without a policy both permissions stay off, whatever the account says.
    wallet.canPurchase = account.hasPolicy() && account.canPurchase();
    wallet.canEquip = account.hasPolicy() && account.canEquip();
    return wallet;
}

// An entry that is not a map is ignored, which leaves that part of the wallet empty instead of
// failing.
RevezWallet RevezWallet::fromData(qint64 earned, const QVariantMap &record)
{
    RevezWallet wallet;
    wallet.legacyEarned = earned;
    const QVariant purchases = record.value(QStringLiteral("purchases"));
    if (purchases.typeId() == QMetaType::QVariantMap)
        wallet.purchases = purchases.toMap();
    const QVariant equipped = record.value(QStringLiteral("equipped"));
    if (equipped.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = equipped.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            wallet.equipped.insert(it.key(), it.value().toString());
    }
    return wallet;
}

// Free built-in items need no purchase entry; a store item needs one even at price 0.
bool RevezWallet::owns(const ArcadeCosmetic &item) const
{
    if (!item.storeItem && item.price == 0)
        return true;
    return purchases.contains(item.id);
}

QList<ArcadeCosmetic> RevezWallet::catalogue() const
{
    QList<ArcadeCosmetic> items;
    for (const ArcadeCosmetic &item : builtInCosmetics()) {
        // An unlock-only item not yet owned is listed for reward accounts alone.
        if (item.purchasable() || owns(item) || (rewardAccount && item.acquisitionMode == QLatin1String("UNLOCK_ONLY")))
            items.append(item);
    }
    items.append(storeItems);
    return items;
}

// Falls back to the kind's default when the worn id is unknown, of another kind, not owned,
// retired or for showcase only.
ArcadeCosmetic RevezWallet::selected(CosmeticKind kind) const
{
    const auto worn = equipped.constFind(cosmeticKindName(kind));
    if (worn != equipped.cend()) {
        for (const ArcadeCosmetic &item : catalogue()) {
            if (item.id == *worn && item.kind == kind && owns(item) && !item.retiredAvatar() && !item.showcaseOnly())
                return item;
        }
    }
    return defaultCosmetic(kind);
}

qint64 RevezWallet::spentUnits() const
{
    if (spentRevezUnits)
        return *spentRevezUnits;
    qint64 units = 0;
    for (const QVariant &details : purchases) {
        // A stored price of 300 adds 300000 units; entries that are not maps add nothing.
        if (details.typeId() == QMetaType::QVariantMap)
            units += recordNumber(details.toMap().value(QStringLiteral("price"))) * 1000;
    }
    return units;
}

qint64 RevezWallet::earnedUnits() const
{
    return earnedRevezUnits ? *earnedRevezUnits : legacyEarned * 1000;
}

qint64 RevezWallet::balanceUnits() const
{
    if (balanceRevezUnits)
        return *balanceRevezUnits;
    // Never below zero: 500 earned and 700 spent gives 0.
    return std::max<qint64>(earnedUnits() - spentUnits(), 0);
}

QString RevezWallet::formattedBalance() const
{
    return unavailable ? kUnavailableAmount : formatUnits(balanceUnits());
}

QString RevezWallet::formattedSpent() const
{
    return unavailable ? kUnavailableAmount : formatUnits(spentUnits());
}

QString RevezWallet::formattedEarned() const
{
    return unavailable ? kUnavailableAmount : formatUnits(earnedUnits());
}

// Reads a stored number as a whole, non-negative one: "12.9" gives 12, "-5" and "abc" give 0. The
// cap is 2^53, up to which a double holds every whole number exactly.
qint64 RevezWallet::recordNumber(const QVariant &value)
{
    bool ok = false;
    const double number = QLocale::c().toDouble(textOf(value).trimmed(), &ok);
    if (!ok || !std::isfinite(number))
        return 0;
    return qint64(std::clamp(std::trunc(number), 0.0, 9007199254740992.0));
}

QString RevezWallet::formatUnits(qint64 units)
{
    return revezText(units);
}
