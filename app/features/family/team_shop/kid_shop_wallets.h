#pragma once

#include "features/players/revez/revez_wallet.h"

#include <QWidget>

#include <optional>

// The child's three wallets in the candy shop: Reduz (available, spent and held), Revez and the
// XP that is never spent. A dash for every figure not known.
class KidShopWallets : public QWidget
{
    Q_OBJECT
public:
    KidShopWallets(std::optional<RevezWallet> wallet, std::optional<qint64> available, std::optional<qint64> spent,
                   std::optional<qint64> reserved, std::optional<qint64> xp, bool stale, QWidget *parent = nullptr);
};
