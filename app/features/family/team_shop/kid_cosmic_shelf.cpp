/*
 * Builds the whole shelf in the constructor: it filters the catalogue by mode, makes one card for
 * each look that passes, and hands the cards to a TeamRewardGrid, or shows a waiting line when
 * none passed. Nothing here redraws a shelf later, so a changed wallet or XP figure needs a new
 * one. Buying is left to the callback, which receives the look; the shelf itself neither charges
 * nor updates the wallet.
 */
#include "features/family/team_shop/kid_cosmic_shelf.h"

#include "features/arcade/hub/store/cosmetic_preview.h"
#include "features/family/team_shop/team_reward_grid.h"
#include "features/family/team_shop/team_reward_tile.h"
#include "kit/family/family_copy.h"
#include "kit/zori/zori_look.h"
#include "kit/ui/plain_label.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both halves matter: the constructor dereferences unlockXp right after this test, and a look that
// has a goal but another acquisition mode stays off the XP shelf.
bool kcsXpLook(const ArcadeCosmetic &item)
{
    return item.unlockXp.has_value()
           && (item.acquisitionMode == QLatin1String("UNLOCK_ONLY") || item.acquisitionMode == QLatin1String("PURCHASE_OR_UNLOCK"));
}

// The returned card keeps its column as its layout, so callers append a last row, such as a button
// or a badge, through card->layout().
QFrame *kcsCard(const ArcadeCosmetic &item, const RevezWallet &wallet, const QString &line, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("look-") + item.id);
    card->setProperty("zoriCard", true);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    auto *preview = new CosmeticPreview(item, wallet, QString(), card);
    preview->setMinimumHeight(120);
    column->addWidget(preview);
    QLabel *name = plainLabel(TeamRewardTile::breakable(item.name), card, QStringLiteral("look-name"));
    name->setStyleSheet(QStringLiteral("font-weight: 800;"));
    column->addWidget(name);
    QLabel *detail = plainLabel(line, card, QStringLiteral("look-line"));
    detail->setStyleSheet(QStringLiteral("color: %1;").arg(ZoriLook::theme().accent.name()));
    column->addWidget(detail);
    return card;
}

} // namespace

bool KidCosmicShelf::affordable(const ArcadeCosmetic &item, const std::optional<RevezWallet> &wallet)
{
    // The balance is compared in units of a thousandth: a look priced 25 needs balanceUnits() of
    // at least 25000. An absent wallet fails before it is dereferenced.
    return item.available && wallet && wallet->canPurchase && wallet->balanceUnits() >= item.price * 1000;
}

KidCosmicShelf::KidCosmicShelf(QList<ArcadeCosmetic> catalogue, Buy buy, std::optional<RevezWallet> wallet,
                               std::optional<qint64> xp, bool xpMode, QWidget *parent)
    : QWidget(parent), m_wallet(std::move(wallet))
{
    setObjectName(xpMode ? QStringLiteral("kid-xp-shelf") : QStringLiteral("kid-revez-shelf"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // An empty wallet stands in so that previews and the ownership test have one to read. m_wallet
    // itself stays empty, which keeps affordable() false.
    const RevezWallet shown = m_wallet.value_or(RevezWallet());
    QList<QWidget *> cards;
    for (const ArcadeCosmetic &item : std::as_const(catalogue)) {
        if (xpMode) {
            if (!kcsXpLook(item))
                continue;
            const qint64 goal = *item.unlockXp;
            // Progress is capped at the goal: 250 XP towards 100 reads "100 / 100 XP". Unknown XP
            // shows a dash and can never earn the "Unlocked" row below.
            const QString progress = xp ? QStringLiteral("%1 / %2 XP").arg(std::min(*xp, goal)).arg(goal)
                                        : QStringLiteral("— / %1 XP").arg(goal);
            QFrame *card = kcsCard(item, shown, progress, this);
            if (xp && *xp >= goal)
                card->layout()->addWidget(plainLabel(QStringLiteral("Unlocked"), card, QStringLiteral("look-unlocked")));
            cards.append(card);
            continue;
        }
        if (!item.storeItem || !item.purchasable())
            continue;
        QFrame *card = kcsCard(item, shown, QString::number(item.price) + QStringLiteral(" Revez"), this);
        if (shown.owns(item)) {
            // Bought already: nothing left to buy.
            card->layout()->addWidget(plainLabel(FamilyCopy::of(parent).text(QStringLiteral("In your collection")), card,
                                                 QStringLiteral("look-owned-") + item.id));
            cards.append(card);
            continue;
        }
        auto *button = new QPushButton(QStringLiteral("Buy for %1 Revez").arg(item.price), card);
        button->setObjectName(QStringLiteral("buy-look-") + item.id);
        button->setEnabled(bool(buy) && affordable(item, m_wallet));
        // The look and the callback are captured by copy because the catalogue is a constructor
        // argument and is gone by the time of a click.
        connect(button, &QPushButton::clicked, this, [buy, item] {
            if (buy)
                buy(item);
        });
        card->layout()->addWidget(button);
        cards.append(card);
    }
    if (cards.isEmpty()) {
        QLabel *waiting = plainLabel(xpMode ? QStringLiteral("Keep learning: new discoveries are on their way.")
                                            : QStringLiteral("New looks are on their way. Check back soon."),
                                     this, QStringLiteral("kid-shelf-waiting"));
        column->addWidget(waiting);
        return;
    }
    column->addWidget(new TeamRewardGrid(cards, this));
}

QPushButton *KidCosmicShelf::buyButton(const QString &itemId) const
{
    // Null for an owned look, for one not on this shelf, and for every look in XP mode, since none
    // of these gets a button.
    return findChild<QPushButton *>(QStringLiteral("buy-look-") + itemId);
}
