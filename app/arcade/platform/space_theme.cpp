/*
 * Draws the Arcade's space look: a backdrop behind one child widget, a rounded panel with a
 * shadow, and two buttons that paint themselves. The backdrop takes its accent colour and artwork
 * from the wallet's selected theme once, at construction, so a later change of theme does not
 * reach an existing backdrop. It also sets a dark palette and a font that Qt passes on to the
 * widgets inside it. Both buttons start enabled only if they were given an action, and their
 * painting reads the enabled state afresh at each repaint.
 */
#include "arcade/platform/space_theme.h"

#include "features/gamification/store/store_asset_image.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
const QString kSpaceGarden = QStringLiteral("assets/images/arcade/space_garden.png");

QColor withAlphaF(QColor colour, qreal alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// The icon in one flat colour, as the buttons draw it.
QPixmap tintedIcon(const QIcon &icon, int side, qreal ratio, const QColor &colour)
{
    QPixmap pixmap = icon.pixmap(QSize(side, side), ratio);
    // A painter cannot be opened on a null pixmap, so an empty icon is returned untouched.
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    // SourceIn keeps the icon's alpha and replaces its colour, so the fill shows only where the
    // icon was drawn. Without it the result would be a solid square.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    return pixmap;
}
} // namespace

// A colour carried by the theme wins over the two ids known here; every other theme gets the last
// colour.
QColor arcadeAccent(const RevezWallet &wallet)
{
    const ArcadeCosmetic theme = wallet.selected(CosmeticKind::theme);
    if (theme.accentColor)
        return QColor::fromRgba(*theme.accentColor);
    if (theme.id == QLatin1String("theme_mint"))
        return QColor::fromRgba(0xFF9BE7CF);
    if (theme.id == QLatin1String("theme_sunset"))
        return QColor::fromRgba(0xFFFFBAA0);
    return QColor::fromRgba(0xFFC4B0FF);
}

// A custom backdrop replaces the artwork entirely: it becomes a child of this widget, which then
// owns it, and no picture is decoded.
SpaceBackdrop::SpaceBackdrop(QWidget *child, const RevezWallet &wallet, QWidget *customBackdrop, QWidget *parent)
    : QWidget(parent), m_accent(arcadeAccent(wallet)), m_customBackdrop(customBackdrop)
{
    const ArcadeCosmetic theme = wallet.selected(CosmeticKind::theme);
    m_themeId = theme.id;
    if (!m_customBackdrop) {
        // Theme artwork that is not a built-in picture cannot be had here: the garden stands in.
        const QString own = theme.assetPath.value_or(QString());
        m_artworkPath = own.startsWith(QLatin1String("assets/")) ? own : kSpaceGarden;
        m_artwork = StoreAssetImage::decodeAsset(m_artworkPath, 2048);
        // A built-in picture that cannot be decoded also gives way to the garden. The path
        // comparison avoids decoding the garden twice when it is the garden itself that failed;
        // the artwork then stays null.
        if (m_artwork.isNull() && m_artworkPath != kSpaceGarden) {
            m_artworkPath = kSpaceGarden;
            m_artwork = StoreAssetImage::decodeAsset(m_artworkPath, 2048);
        }
    } else {
        m_customBackdrop->setParent(this);
        // Keeps the custom backdrop beneath the content in the stacking order, as both are
        // children of this widget.
        m_customBackdrop->lower();
    }

    QPalette dark = palette();
    const QColor background = QColor::fromRgba(kBackground);
    for (const auto role : {QPalette::Window, QPalette::Base})
        dark.setColor(role, background);
    dark.setColor(QPalette::AlternateBase, background.lighter(130));
    dark.setColor(QPalette::Button, QColor::fromRgba(0xFF302D53));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        dark.setColor(role, Qt::white);
    dark.setColor(QPalette::Highlight, m_accent);
    dark.setColor(QPalette::HighlightedText, QColor::fromRgba(0xFF211B40));
    dark.setColor(QPalette::Link, m_accent);
    dark.setColor(QPalette::PlaceholderText, QColor::fromRgba(0xFFC1BDD7));
    setPalette(dark);
    QFont font(QStringLiteral("Sen"));
    font.setPointSizeF(14);
    setFont(font);
    // paintEvent() covers the whole area itself, so Qt need not fill it first.
    setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
}

// Layers go from back to front: flat colour, artwork, dark veil, then the accent veil if the theme
// has one. The flat colour comes first so that a null artwork still leaves a solid background.
// With a custom backdrop only that colour is painted, since the backdrop widget draws itself on
// top.
void SpaceBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kBackground));
    if (m_customBackdrop)
        return;
    StoreAssetImage::drawFitted(painter, QRectF(rect()), m_artwork, ArtworkFit::cover);
    painter.fillRect(rect(), withAlphaF(QColor::fromRgba(kDarkVeil), 0.35));
    if (hasAccentVeil())
        painter.fillRect(rect(), withAlphaF(m_accent, 0.16));
}

// The custom backdrop is not in the layout, so nothing else would resize it with this widget.
void SpaceBackdrop::resizeEvent(QResizeEvent *)
{
    if (m_customBackdrop)
        m_customBackdrop->setGeometry(rect());
}

SpacePanel::SpacePanel(QWidget *child, int padding, std::optional<QColor> fill, std::optional<QColor> border,
                       QWidget *parent)
    : QFrame(parent), m_fill(fill.value_or(QColor::fromRgba(kDefaultFill))),
      m_border(border.value_or(QColor::fromRgba(kDefaultBorder)))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    if (child)
        layout->addWidget(child);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgba(0x33100E24));
    shadow->setOffset(0, 8);
    shadow->setBlurRadius(24);
    // The widget takes ownership of the effect, and a widget holds just one, so setting another
    // later would delete this shadow.
    setGraphicsEffect(shadow);
}

void SpacePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_border, 1));
    painter.setBrush(m_fill);
    // The half-pixel inset keeps the one-pixel border inside the widget: at width 100 the outline
    // runs from 0.5 to 99.5 and its pen covers 0 to 100. Without it the outer half of the line
    // would be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 28, 28);
}

SpaceButton::SpaceButton(const QString &label, const QIcon &icon, const QColor &accent, qreal fontSize,
                         std::function<void()> action, QWidget *parent)
    : QPushButton(label, parent), m_accent(accent), m_action(std::move(action))
{
    setIcon(icon);
    setIconSize(QSize(20, 20));
    QFont labelFont(QStringLiteral("Sen"));
    labelFont.setPointSizeF(fontSize);
    labelFont.setWeight(QFont::Bold);
    setFont(labelFont);
    setEnabled(bool(m_action));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, [this] {
        // The button can be enabled later from outside although it has no action, and calling an
        // empty std::function would throw.
        if (m_action)
            m_action();
    });
}

QColor SpaceButton::fillColor() const
{
    return isEnabled() ? m_accent : withAlphaF(m_accent, 0.16);
}

QColor SpaceButton::textColor() const
{
    return QColor::fromRgba(isEnabled() ? kEnabledText : kDisabledText);
}

// Adds 20 pixels of padding on each side, plus 20 for the icon and 8 for the gap. A label 100 wide
// with an icon gives 168. The height is at least 50; a font 24 high gives 54.
QSize SpaceButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text()) + 40;
    if (!icon().isNull())
        width += 20 + 8;
    return QSize(width, std::max(50, metrics.height() + 30));
}

// Equal to the size hint, so a layout does not squeeze the button below the width of its label.
QSize SpaceButton::minimumSizeHint() const
{
    return sizeHint();
}

void SpaceButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(rect()), 17, 17);
    const QColor ink = textColor();
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const bool hasIcon = !icon().isNull();
    // The 28 is the icon plus its gap and must agree with sizeHint(). For a label 100 wide in a
    // button 168 wide, the content is 128, the icon starts at 20 and the text at 48, leaving 20 on
    // the right.
    const int content = textWidth + (hasIcon ? 28 : 0);
    int x = (width() - content) / 2;
    if (hasIcon) {
        painter.drawPixmap(QPoint(x, (height() - 20) / 2), tintedIcon(icon(), 20, devicePixelRatioF(), ink));
        x += 28;
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    // The style's own drawing is bypassed, so the ring for keyboard focus has to be painted here.
    if (hasFocus()) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 17, 17);
    }
}

SpaceIconButton::SpaceIconButton(const QIcon &icon, const QString &tooltip, std::function<void()> action, QWidget *parent)
    : QToolButton(parent), m_action(std::move(action))
{
    setIcon(icon);
    setIconSize(QSize(24, 24));
    setToolTip(tooltip);
    // The button shows no text, so the tooltip also serves as its name for screen readers.
    setAccessibleName(tooltip);
    setMinimumSize(48, 48);
    setEnabled(bool(m_action));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

void SpaceIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = QColor::fromRgba(kFill);
    if (!isEnabled())
        fill.setAlphaF(0.5);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
    const QSize side = iconSize();
    const QPixmap glyph = tintedIcon(icon(), side.width(), devicePixelRatioF(), isEnabled() ? Qt::white : QColor::fromRgba(0xFFC1BDD7));
    painter.drawPixmap(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), glyph);
    if (hasFocus()) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    }
}

#include "moc_space_theme.cpp"
