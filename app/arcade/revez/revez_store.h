#pragma once

#include "arcade/revez/revez_wallet.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

// Reads a player's look and changes what it wears. Keeps nothing between calls: every operation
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
    // Wears an owned item; the wallet afterwards. Refusals: ArcadeCloudException (426) on a
    // reward account that may not equip, StateError for a bound player while signed out or an
    // item not owned.
    QCoro::Task<RevezWallet> equip(QString itemId);

    // The text that explains what a reward-account wallet allows.
    static QString accountNotice(const RevezWallet &wallet);

    static const QString kGuestKey;
    static const QString kSignInToChangeAvatarText;
    static const QString kUnlockFirstText;

private:
    QCoro::Task<> requireLocalWorld();
    // Whole Revez earned by a local-record player whose cosmetics record is `record`.
    QCoro::Task<qint64> localEarnings(QVariantMap record);

    QString m_playerKey;
};
