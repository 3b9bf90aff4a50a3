/*
 * Builds a row of coin, amount and unit word, all sized from one text size, with a single
 * accessible name for the whole row.
 */
#include "features/arcade/hub/revez/revez_amount.h"

#include "features/players/revez/revez_wallet.h"
#include "features/rewards/ledger/store/store_asset_image.h"

#include <QBoxLayout>
#include <QLabel>

#include <cmath>

// The units go in as the optional, so the zero amount passed along is not used.
RevezAmount::RevezAmount(qint64 units, qreal size, bool unavailable, QWidget *parent)
    : RevezAmount(0, units, !unavailable, size, parent)
{
}

RevezAmount::RevezAmount(qint64 amount, std::optional<qint64> amountUnits, bool available, qreal size, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("revez-amount"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(std::lround(size * 0.25)));

    // For size 20 the coin is 29 pixels wide, the spacing 5 and the unit word 8 points, its lower
    // limit.
    const int coinSide = int(std::lround(size * 1.45));
    m_coin = new QLabel(this);
    m_coin->setFixedSize(coinSide, coinSide);
    const QImage coin = StoreAssetImage::decodeAsset(QStringLiteral("assets/images/arcade/revez_coin.png"), coinSide * 2);
    // Without an image the label stays blank but keeps its fixed size, so the amount does not
    // shift.
    if (!coin.isNull())
        m_coin->setPixmap(QPixmap::fromImage(coin).scaled(coinSide, coinSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    row->addWidget(m_coin);

    // An amount of 5 becomes 5000 units. Given units win even when they are 0, since value_or()
    // tests presence, not value.
    const QString shown = available ? RevezWallet::formatUnits(amountUnits.value_or(amount * 1000)) : QStringLiteral("—");
    m_amount = new QLabel(shown, this);
    m_amount->setTextFormat(Qt::PlainText);
    QFont amountFont = m_amount->font();
    amountFont.setPointSizeF(size);
    amountFont.setBold(true);
    m_amount->setFont(amountFont);
    QPalette palette = m_amount->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(kGold));
    m_amount->setPalette(palette);
    row->addWidget(m_amount);

    auto *word = new QLabel(QStringLiteral("REVEZ"), this);
    QFont wordFont = word->font();
    wordFont.setPointSizeF(std::max<qreal>(size * 0.4, 8));
    wordFont.setBold(true);
    word->setFont(wordFont);
    row->addWidget(word);
    row->addStretch(1);

    setAccessibleName(available ? shown + QStringLiteral(" REVEZ") : QStringLiteral("Revez unavailable"));
}

QString RevezAmount::amountText() const
{
    return m_amount->text();
}

#include "moc_revez_amount.cpp"
