#pragma once

#include "features/players/revez/revez_wallet.h"
#include "features/rewards/ledger/store/arcade_cosmetic.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

// A shelf of looks laid out in the shop's reward grid. In Revez mode the looks on sale, each with
// "Buy for <price> Revez" (enabled only with a buy callback, an available look and a wallet that
// may buy and covers the price); in XP mode the looks XP discovers, with the child's progress.
class KidCosmicShelf : public QWidget
{
    Q_OBJECT
public:
    using Buy = std::function<void(const ArcadeCosmetic &item)>;

    KidCosmicShelf(QList<ArcadeCosmetic> catalogue, Buy buy, std::optional<RevezWallet> wallet, std::optional<qint64> xp,
                   bool xpMode, QWidget *parent = nullptr);

    const std::optional<RevezWallet> &wallet() const { return m_wallet; }
    // The buy button of a look ("buy-look-<id>"), or none.
    QPushButton *buyButton(const QString &itemId) const;
    // Whether a look can be bought now with `wallet`.
    static bool affordable(const ArcadeCosmetic &item, const std::optional<RevezWallet> &wallet);

private:
    std::optional<RevezWallet> m_wallet;
};
