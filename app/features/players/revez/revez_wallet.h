#pragma once

#include "features/rewards/ledger/store/arcade_cosmetic.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

struct RewardAccountState;

// A player's Revez and look at one moment: what was earned and spent, what is owned and worn and
// which store items the reward account offers. Amounts from the rewards service are in units
// (1000 units = 1 Revez); the local record keeps whole Revez.
struct RevezWallet
{
    qint64 legacyEarned = 0;
    std::optional<qint64> earnedRevezUnits;
    std::optional<qint64> spentRevezUnits;
    std::optional<qint64> balanceRevezUnits;
    bool rewardAccount = false;
    // On the rewards scheme without a usable account here: amounts show as a dash.
    bool unavailable = false;
    bool canPurchase = true;
    bool canEquip = true;
    // Item id → details ({"price": 0} for a reward account).
    QVariantMap purchases;
    // Cosmetic kind name → item id.
    QHash<QString, QString> equipped;
    QList<ArcadeCosmetic> storeItems;
    qint64 totalXp = 0;

    // The verified account's wallet, or the unavailable one when the state carries no account.
    static RevezWallet fromRewardAccount(const RewardAccountState &state);
    // A local cosmetics record's wallet; `earned` in whole Revez.
    static RevezWallet fromData(qint64 earned, const QVariantMap &record);

    bool owns(const ArcadeCosmetic &item) const;
    // The built-in rows the wallet can show, then its store items.
    QList<ArcadeCosmetic> catalogue() const;
    // The worn item of the kind, or the kind's free default when the worn one cannot be worn.
    ArcadeCosmetic selected(CosmeticKind kind) const;

    // Spent, earned and left, in units; the balance never goes below 0.
    qint64 spentUnits() const;
    qint64 earnedUnits() const;
    qint64 balanceUnits() const;
    // Whole Revez left.
    qint64 balance() const { return balanceUnits() / 1000; }
    // The amounts as text; "—" while the wallet is unavailable.
    QString formattedBalance() const;
    QString formattedSpent() const;
    QString formattedEarned() const;

    static QString formatUnits(qint64 units);
    // A number of the local cosmetics record: its text parsed, the fraction dropped, clamped to
    // 0 .. 2^53; anything that is not a number gives 0.
    static qint64 recordNumber(const QVariant &value);
};
