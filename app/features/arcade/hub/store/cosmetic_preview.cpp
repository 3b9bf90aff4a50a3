/*
 * Shows one item as if the player already owned and wore it. The constructor builds a pretend
 * wallet from the real one, takes the accent colour from it and picks a single body widget by the
 * item's kind. Avatars and frames are drawn by the portrait widget from that pretend wallet, a
 * theme uses just the accent, and titles and badges are drawn from the item's own name or picture.
 * The body then sits centred in a layout without margins.
 */
#include "features/arcade/hub/store/cosmetic_preview.h"

#include "features/arcade/hub/platform/space_theme.h"
#include "features/rewards/ledger/store/store_asset_image.h"
#include "features/rewards/ledger/zoralune_text.h"
#include "kit/ui/look_sheet.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// A 150 × 90 card in the theme's colours with a night-sky mark.
class ThemeSwatch : public QWidget
{
public:
    ThemeSwatch(const QColor &accent, QWidget *parent) : QWidget(parent), m_accent(accent)
    {
        setFixedSize(150, 90);
        setObjectName(QStringLiteral("preview-theme"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The gradient runs corner to corner, from the accent at the top left to violet at the
        // bottom right, and fills a path with rounded corners, so the corners outside the path
        // stay unpainted.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(rect().topLeft(), rect().bottomRight());
        fill.setColorAt(0, m_accent);
        fill.setColorAt(1, QColor::fromRgba(CosmeticPreview::kDeepViolet));
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), 18, 18);
        painter.fillPath(card, fill);
        QFont font = painter.font();
        font.setPixelSize(34);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("🌌"));
    }

private:
    QColor m_accent;
};

QLabel *glyph(const QString &text, const QColor &colour, int pixelSize, QWidget *parent)
{
    QLabel *label = zoraluneText(text, parent, pixelSize, false, colour);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// Starts from a default wallet and copies over just what is set here, so other fields keep their
// defaults and the caller's wallet is untouched.
RevezWallet CosmeticPreview::previewWallet(const ArcadeCosmetic &item, const RevezWallet &wallet)
{
    RevezWallet preview;
    preview.rewardAccount = wallet.rewardAccount;
    preview.purchases = wallet.purchases;
    preview.purchases.insert(item.id, QVariantMap{{QStringLiteral("price"), item.price}});
    preview.equipped = wallet.equipped;
    // Worn items are keyed by kind, so this replaces the one worn item of the same kind.
    // Previewing a frame keeps the player's current avatar.
    preview.equipped.insert(cosmeticKindName(item.kind), item.id);
    // The stored entry with the same id is left out and the given item is appended below, so the
    // list holds that id at most once, with the given data.
    for (const ArcadeCosmetic &stored : wallet.storeItems) {
        if (stored.id != item.id)
            preview.storeItems.append(stored);
    }
    if (item.storeItem)
        preview.storeItems.append(item);
    return preview;
}

CosmeticPreview::CosmeticPreview(const ArcadeCosmetic &item, const RevezWallet &wallet, const QString &avatarPath,
                                 QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const RevezWallet preview = previewWallet(item, wallet);
    const QColor accent = arcadeAccent(preview);
    switch (item.kind) {
    case CosmeticKind::avatar:
    case CosmeticKind::frame: {
        m_body = new SpaceAvatar(preview, avatarPath, item.kind == CosmeticKind::avatar ? 96 : 90, this);
        m_body->setObjectName(item.kind == CosmeticKind::avatar ? QStringLiteral("preview-avatar")
                                                                : QStringLiteral("preview-frame"));
        break;
    }
    case CosmeticKind::theme:
        m_body = new ThemeSwatch(accent, this);
        break;
    case CosmeticKind::title: {
        auto *pill = new QFrame(this);
        pill->setObjectName(QStringLiteral("preview-title"));
        // The selector must match the object name set above. It also keeps the border off the
        // labels inside the pill.
        pill->setStyleSheet(
            lookSheet(QStringLiteral("#preview-title { border: 2px solid %arcade.revezGold%; border-radius: 16px; }")));
        auto *row = new QHBoxLayout(pill);
        row->setContentsMargins(12, 6, 14, 6);
        row->setSpacing(6);
        row->addWidget(glyph(QStringLiteral("✨"), QColor::fromRgba(kGold), 16, pill));
        QLabel *name = glyph(item.name, QColor::fromRgba(kGold), 15, pill);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        row->addWidget(name);
        m_body = pill;
        break;
    }
    case CosmeticKind::badge:
        // A picture wins over both glyphs, so a key that has its own picture shows that and not
        // the key sign.
        if (item.assetPath) {
            m_body = new StoreAssetImage(*item.assetPath, ArtworkFit::contain, 90, 90, nullptr, this);
        } else if (item.collectionKind() == CollectionKind::key) {
            m_body = glyph(QStringLiteral("🔑"), QColor::fromRgba(kGold), 64, this);
        } else {
            m_body = glyph(QStringLiteral("🚫"), QColor::fromRgba(ArcadeColour::lockedGlyph), 64, this);
        }
        m_body->setObjectName(QStringLiteral("preview-badge"));
        break;
    }
    layout->addWidget(m_body, 0, Qt::AlignCenter);
}

#include "moc_cosmetic_preview.cpp"
