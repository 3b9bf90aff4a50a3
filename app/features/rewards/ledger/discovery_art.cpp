/*
 * Builds a fixed square widget that shows a rule's artwork through StoreAssetImage, or a gold icon
 * label when the rule has none. The icon is chosen by reward type in both cases, because the
 * picture widget is handed the same label.
 */
#include "features/rewards/ledger/discovery_art.h"

#include "features/rewards/ledger/store/store_asset_image.h"
#include "core/app_config.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QColor kDiscoveryGold = QColor::fromRgba(DashboardColour::revezGold);
} // namespace

QString DiscoveryArt::iconFor(const ZoraluneRule &rule)
{
    // A prefix test, so any reward type that begins with "KEY" gets the key.
    if (rule.rewardType().startsWith(QLatin1String("KEY")))
        return QStringLiteral("🔑");
    if (rule.rewardType() == QLatin1String("WORLD"))
        return QStringLiteral("🌐");
    return QStringLiteral("✨");
}

QString DiscoveryArt::resolveArtwork(const QString &artwork)
{
    if (!artwork.startsWith(QLatin1Char('/')))
        return artwork;
    return QUrl(AppConfig::cloudApiOrigin()).resolved(QUrl(artwork)).toString();
}

DiscoveryArt::DiscoveryArt(const ZoraluneRule &rule, int size, QWidget *parent) : QWidget(parent), m_icon(iconFor(rule))
{
    setFixedSize(size, size);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Has no parent yet: one branch below passes it to the picture, the other makes it a child of
    // this widget.
    m_iconLabel = new QLabel(m_icon);
    m_iconLabel->setTextFormat(Qt::PlainText);
    m_iconLabel->setAlignment(Qt::AlignCenter);
    QFont font = m_iconLabel->font();
    // A size of 40 gives 22 pixels; the lower bound keeps the font size above zero for tiny boxes.
    font.setPixelSize(std::max(1, int(size * 0.55)));
    m_iconLabel->setFont(font);
    QPalette palette = m_iconLabel->palette();
    palette.setColor(QPalette::WindowText, kDiscoveryGold);
    m_iconLabel->setPalette(palette);
    if (const std::optional<QString> artwork = rule.artwork()) {
        m_picture = new StoreAssetImage(resolveArtwork(*artwork), ArtworkFit::contain, size, size, m_iconLabel, this);
        layout->addWidget(m_picture, 0, Qt::AlignCenter);
    } else {
        m_iconLabel->setParent(this);
        layout->addWidget(m_iconLabel);
    }
    setAccessibleName(rule.title());
}
