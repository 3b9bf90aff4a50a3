/*
 * Lays out a heading, a row of three wallet cards and, when the figures are stale, a line saying
 * so. Everything is drawn once from the constructor's arguments and no value is kept, so new
 * figures need a new widget. Each card comes from one helper, which also derives the object names
 * of its labels.
 */
#include "features/family/team_shop/kid_shop_wallets.h"

#include "kit/zori/zori_look.h"
#include "kit/zori/zori_views.h"
#include "kit/ui/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Zero is a known figure and shows as "0"; only an absent value becomes a dash.
QString kswFigure(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QStringLiteral("—");
}

// The three labels are named after the card: "wallet-xp" gives "wallet-xp-label",
// "wallet-xp-figure" and "wallet-xp-line". The accent colours both the panel and the large figure,
// while the detail line stays muted.
ZoriPanel *kswCard(QWidget *parent, const QColor &accent, const QString &name, const QString &label, const QString &figure,
                   const QString &line)
{
    auto *card = new ZoriPanel(nullptr, accent, 14, parent);
    card->setObjectName(name);
    card->column()->addWidget(plainLabel(label, card, name + QStringLiteral("-label")));
    QLabel *amount = plainLabel(figure, card, name + QStringLiteral("-figure"));
    amount->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 800; color: %1;").arg(accent.name()));
    card->column()->addWidget(amount);
    QLabel *detail = plainLabel(line, card, name + QStringLiteral("-line"));
    detail->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(ZoriLook::theme().mutedText.name()));
    card->column()->addWidget(detail);
    return card;
}

} // namespace

KidShopWallets::KidShopWallets(std::optional<RevezWallet> wallet, std::optional<qint64> available,
                               std::optional<qint64> spent, std::optional<qint64> reserved, std::optional<qint64> xp,
                               bool stale, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("kid-shop-wallets"));
    const ZoriTheme &theme = ZoriLook::theme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    QLabel *heading = plainLabel(QStringLiteral("A galaxy of goodies!"), this, QStringLiteral("kid-shop-heading"));
    heading->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 800;"));
    heading->setAccessibleDescription(QStringLiteral("heading"));
    column->addWidget(heading);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(kswCard(this, theme.rewards, QStringLiteral("wallet-reduz"), QStringLiteral("Reduz"), kswFigure(available),
                           QStringLiteral("Spent ") + kswFigure(spent) + QStringLiteral(" · held ") + kswFigure(reserved)));
    // A wallet marked unavailable counts as unknown, just like an absent one, so its balance and
    // spent sum show dashes instead of figures that might mislead. This flag also guards both
    // dereferences below.
    const bool revezKnown = wallet && !wallet->unavailable;
    row->addWidget(kswCard(this, theme.revez, QStringLiteral("wallet-revez"), QStringLiteral("Revez"),
                           revezKnown ? wallet->formattedBalance() : QStringLiteral("—"),
                           QStringLiteral("Spent ") + (revezKnown ? wallet->formattedSpent() : QStringLiteral("—"))));
    row->addWidget(kswCard(this, theme.learning, QStringLiteral("wallet-xp"), QStringLiteral("XP power"), kswFigure(xp),
                           QStringLiteral("Earn it. Keep it. Unlock!")));
    column->addLayout(row);
    // Staleness only adds this line; the cards above still show the figures they were given.
    if (stale) {
        QLabel *line = plainLabel(QStringLiteral("Last confirmed · checking your wallets…"), this, QStringLiteral("kid-shop-stale"));
        line->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(theme.mutedText.name()));
        column->addWidget(line);
    }
}
