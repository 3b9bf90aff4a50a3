#pragma once

#include "features/players/revez/revez_wallet.h"

#include "core/app_exception.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

// A local purchase above the balance; callers show their own words.
class NotEnoughRevez : public AppException
{
public:
    NotEnoughRevez() : AppException(QStringLiteral("Not enough Revez.")) {}
};

// Reads a player's wallet, buys items and changes what it wears. Keeps nothing between calls: every operation
// reads the reward account and the local cosmetics record afresh.
class RevezStore
{
public:
    // A blank key is the guest.
    explicit RevezStore(const QString &playerKey);

    const QString &playerKey() const { return m_playerKey; }

    // The player's whole wallet: the reward account's, else the local record's with the Revez the
    // player earned on this device.
    QCoro::Task<RevezWallet> read();
    // The wallet for showing a look: the reward account's, else the local record's (no earnings).
    QCoro::Task<RevezWallet> readAppearance();
    // Buys a built-in item; the wallet afterwards. A reward account buys through the rewards
    // service, an online arcade player through its cloud player, everyone else from the local
    // record, where an owned item costs nothing again and a bought one is worn at once.
    // Refusals are ArcadeCloudException (status 426 when a reward account is in the way),
    // ArgumentError "itemId" for an id that is not built in, and NotEnoughRevez.
    QCoro::Task<RevezWallet> purchase(QString itemId);
    // Buys any item: built-in ones as purchase() does, store items only through a reward account
    // that may buy while the item is offered.
    QCoro::Task<RevezWallet> purchaseProduct(ArcadeCosmetic item);
    // Wears an owned item; the wallet afterwards. Refusals: ArcadeCloudException (426) on a
    // reward account that may not equip, and without status for a bound player while signed
    // out; StateError for an item not owned.
    QCoro::Task<RevezWallet> equip(QString itemId);

    // The text that explains what a reward-account wallet allows.
    static QString accountNotice(const RevezWallet &wallet);

    static const QString kGuestKey;
    static const QString kSignInToChangeAvatarText;
    static const QString kUnlockFirstText;
    static const QString kEarnThroughDiscoveryText;
    static const QString kEarnedThroughDiscoveryText;
    static const QString kSignInToSpendText;
    static const QString kConnectToBuyText;

private:
    QCoro::Task<> requireLocalWorld();
    // Whole Revez earned by a local-record player whose cosmetics record is `record`.
    QCoro::Task<qint64> localEarnings(QVariantMap record);

    QString m_playerKey;
};
