/*
 * Paints the arcade's look: the page backdrop, panels, buttons and portrait that its screens are
 * put together from. The worn theme is read from the wallet while a widget is constructed, so a
 * later change of theme does not reach a backdrop that already exists. The backdrop hands its dark
 * palette and font down to the content, while panels and buttons paint themselves from colours
 * fixed at construction. A button's action also decides at construction whether it starts enabled,
 * and the enabled state then picks its fill and ink.
 */
#include "features/arcade/hub/platform/space_theme.h"

#include "features/rewards/ledger/store/store_asset_image.h"
#include "kit/ui/text_colour.h"
#include "kit/ui/tinted_icon.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Layout, size hint and painting all use these sizes. They have to agree, or the icon would be
// drawn outside the room kept for it.
constexpr int kSpaceButtonIcon = 20;
constexpr int kSpaceButtonIconGap = 8;
constexpr int kSpaceButtonPadH = 20;
constexpr int kSpaceButtonPadV = 15;
constexpr int kSpaceButtonMinHeight = 50;

const QString kSpaceGarden = QStringLiteral("assets/images/arcade/space_garden.png");

// Replaces the colour's alpha instead of scaling it: a half-transparent colour given 0.16 ends at
// 0.16, not 0.08.
QColor withAlphaF(QColor colour, qreal alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

} // namespace

QColor arcadeAccent(const RevezWallet &wallet)
{
    const ArcadeCosmetic theme = wallet.selected(CosmeticKind::theme);
    if (theme.accentColor)
        return QColor::fromRgba(*theme.accentColor);
    if (theme.id == QLatin1String("theme_mint"))
        return QColor::fromRgba(ArcadeColour::themeMint);
    if (theme.id == QLatin1String("theme_sunset"))
        return QColor::fromRgba(ArcadeColour::themeSunset);
    return QColor::fromRgba(ArcadeColour::lilac);
}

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
        // A built-in picture that does not decode also falls back to the garden. The path changes
        // with it, so artworkPath() names the picture in use; the garden itself is not tried a
        // second time.
        if (m_artwork.isNull() && m_artworkPath != kSpaceGarden) {
            m_artworkPath = kSpaceGarden;
            m_artwork = StoreAssetImage::decodeAsset(m_artworkPath, 2048);
        }
    } else {
        // Reparenting makes the backdrop own this widget, and lower() puts it at the bottom of the
        // stack so that it cannot cover the content.
        m_customBackdrop->setParent(this);
        m_customBackdrop->lower();
    }

    // Child widgets inherit this palette and the font below unless they set their own; that is
    // what gives ordinary labels and fields white text on the dark page.
    QPalette dark = palette();
    const QColor background = QColor::fromRgba(kBackground);
    for (const auto role : {QPalette::Window, QPalette::Base})
        dark.setColor(role, background);
    dark.setColor(QPalette::AlternateBase, background.lighter(130));
    dark.setColor(QPalette::Button, QColor::fromRgba(ArcadeColour::iconButton));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        dark.setColor(role, Qt::white);
    dark.setColor(QPalette::Highlight, m_accent);
    dark.setColor(QPalette::HighlightedText, QColor::fromRgba(ArcadeColour::ink));
    dark.setColor(QPalette::Link, m_accent);
    dark.setColor(QPalette::PlaceholderText, QColor::fromRgba(ArcadeColour::lavender));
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

void SpaceBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kBackground));
    // The custom backdrop is a child widget and paints itself; the plain colour above shows
    // wherever it leaves pixels uncovered.
    if (m_customBackdrop)
        return;
    StoreAssetImage::drawFitted(painter, QRectF(rect()), m_artwork, ArtworkFit::cover);
    // The veils must come after the picture, since they work by tinting what is already painted.
    painter.fillRect(rect(), withAlphaF(QColor::fromRgba(kDarkVeil), 0.35));
    if (hasAccentVeil())
        painter.fillRect(rect(), withAlphaF(m_accent, 0.16));
}

void SpaceBackdrop::resizeEvent(QResizeEvent *)
{
    // The custom backdrop is not in the layout, which holds the content alone, so its size has to
    // follow the page by hand.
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
    // The panel owns the effect, and a widget has one effect at a time: setting another on the
    // panel would delete this shadow.
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgba(ArcadeColour::cardShadow));
    shadow->setOffset(0, 8);
    shadow->setBlurRadius(24);
    setGraphicsEffect(shadow);
}

void SpacePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_border, 1));
    painter.setBrush(m_fill);
    // A 1 px line is centred on its path, so the half-pixel inset keeps it whole and inside the
    // widget: at width 100 the path runs from 0.5 to 99.5 and the line covers 0 to 100.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 28, 28);
}

SpaceButton::SpaceButton(const QString &label, const QIcon &icon, const QColor &accent, qreal fontSize,
                         std::function<void()> action, QWidget *parent)
    : QPushButton(label, parent), m_accent(accent), m_action(std::move(action))
{
    QFont labelFont(QStringLiteral("Sen"));
    labelFont.setPointSizeF(fontSize);
    labelFont.setWeight(QFont::Bold);
    setFont(labelFont);
    init(icon);
}

SpaceButton::SpaceButton(QWidget *label, const QIcon &icon, const QColor &accent, std::function<void()> action,
                         SpaceButtonShape shape, QWidget *parent)
    : QPushButton(parent), m_accent(accent), m_action(std::move(action)), m_shape(shape), m_label(label)
{
    // The member initialisers have already set the action and the label. init() needs the first to
    // choose the enabled state, and disabling the button here already reaches tintLabel() through
    // changeEvent().
    init(icon);
    if (!m_label)
        return;
    m_label->setParent(this);
    // Without this the label would receive the presses made on it and the button beneath would
    // miss them.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget *inner : m_label->findChildren<QWidget *>())
        inner->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The icon, when there is one, is drawn in the space kept before the label.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kSpaceButtonPadH, kSpaceButtonPadV, kSpaceButtonPadH, kSpaceButtonPadV);
    layout->setSpacing(0);
    // The equal stretches centre the icon space and the label as one block. The space is 20 + 8 =
    // 28 px, the same distance paintEvent() goes back from the label to draw the icon.
    layout->addStretch(1);
    if (!icon.isNull())
        layout->addSpacing(kSpaceButtonIcon + kSpaceButtonIconGap);
    layout->addWidget(m_label);
    layout->addStretch(1);
    // An enabled button has had no enabled change so far, so its label still needs its first
    // colour.
    tintLabel();
}

void SpaceButton::init(const QIcon &icon)
{
    setIcon(icon);
    setIconSize(QSize(kSpaceButtonIcon, kSpaceButtonIcon));
    // Enabled is set once from the action. Code that enables the button later can still meet an
    // empty action, and calling an empty std::function throws, hence the check in the click
    // handler.
    setEnabled(bool(m_action));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

void SpaceButton::setShape(SpaceButtonShape shape)
{
    if (shape == m_shape)
        return;
    // The size hint does not depend on the shape, so a repaint is enough and no new layout is
    // needed.
    m_shape = shape;
    update();
}

// Brings the label's colour in line with the enabled state. A QLabel goes through setTextColour();
// another widget gets the ink in its palette, from which its children inherit unless they set
// their own.
void SpaceButton::tintLabel()
{
    if (!m_label)
        return;
    if (qobject_cast<QLabel *>(m_label)) {
        setTextColour(m_label, textColor());
        return;
    }
    QPalette ink = m_label->palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        ink.setColor(role, textColor());
    m_label->setPalette(ink);
}

void SpaceButton::changeEvent(QEvent *event)
{
    // The ink differs between enabled and disabled, and a label widget paints itself, so it must
    // be recoloured here. A text button picks up the new ink in paintEvent().
    if (event->type() == QEvent::EnabledChange)
        tintLabel();
    QPushButton::changeEvent(event);
}

QColor SpaceButton::fillColor() const
{
    return isEnabled() ? m_accent : withAlphaF(m_accent, 0.16);
}

QColor SpaceButton::textColor() const
{
    return QColor::fromRgba(isEnabled() ? kEnabledText : kDisabledText);
}

QSize SpaceButton::sizeHint() const
{
    const bool hasIcon = !icon().isNull();
    // A label of 100 x 24 with an icon gives a width of 100 + 40 + 28 = 168 and a height of 24 +
    // 30 = 54; a lower label is held at the minimum of 50.
    if (m_label) {
        const QSize label = m_label->sizeHint();
        int width = label.width() + 2 * kSpaceButtonPadH + (hasIcon ? kSpaceButtonIcon + kSpaceButtonIconGap : 0);
        return QSize(width, std::max(kSpaceButtonMinHeight, label.height() + 2 * kSpaceButtonPadV));
    }
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text()) + 2 * kSpaceButtonPadH;
    if (hasIcon)
        width += kSpaceButtonIcon + kSpaceButtonIconGap;
    return QSize(width, std::max(kSpaceButtonMinHeight, metrics.height() + 2 * kSpaceButtonPadV));
}

QSize SpaceButton::minimumSizeHint() const
{
    // Returning the full hint keeps layouts from squeezing the button until its text is cut off.
    return sizeHint();
}

QPainterPath SpaceButton::outline(const QRectF &rect, SpaceButtonShape shape)
{
    QPainterPath path;
    switch (shape) {
    case SpaceButtonShape::rounded:
        path.addRoundedRect(rect, 17, 17);
        break;
    case SpaceButtonShape::roundedSmall:
        path.addRoundedRect(rect, 8, 8);
        break;
    case SpaceButtonShape::pill: {
        // The shorter side sets the radius, so a button taller than it is wide works too: 200 x 50
        // gives 25.
        const qreal radius = std::min(rect.width(), rect.height()) / 2;
        path.addRoundedRect(rect, radius, radius);
        break;
    }
    case SpaceButtonShape::bevelled: {
        // The cut stops at half of each side so that opposite corners cannot cross: 60 x 20 is cut
        // by 10, not 16.
        const qreal cut = std::min({16.0, rect.width() / 2, rect.height() / 2});
        path.moveTo(rect.left() + cut, rect.top());
        path.lineTo(rect.right() - cut, rect.top());
        path.lineTo(rect.right(), rect.top() + cut);
        path.lineTo(rect.right(), rect.bottom() - cut);
        path.lineTo(rect.right() - cut, rect.bottom());
        path.lineTo(rect.left() + cut, rect.bottom());
        path.lineTo(rect.left(), rect.bottom() - cut);
        path.lineTo(rect.left(), rect.top() + cut);
        path.closeSubpath();
        break;
    }
    }
    return path;
}

void SpaceButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawPath(outline(QRectF(rect()), m_shape));
    const QColor ink = textColor();
    const bool hasIcon = !icon().isNull();
    if (m_label) {
        if (hasIcon) {
            // The position comes from where the layout has put the label, so the icon moves along
            // with it.
            const QPoint at(m_label->x() - kSpaceButtonIcon - kSpaceButtonIconGap, (height() - kSpaceButtonIcon) / 2);
            painter.drawPixmap(at, tintedIconPixmap(icon(), kSpaceButtonIcon, ink, devicePixelRatioF()));
        }
    } else {
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text());
        const int content = textWidth + (hasIcon ? kSpaceButtonIcon + kSpaceButtonIconGap : 0);
        // Icon and text are centred together. At width 200 with a text of 72, the content is 100
        // wide, the icon starts at 50 and the text at 78.
        int x = (width() - content) / 2;
        if (hasIcon) {
            painter.drawPixmap(QPoint(x, (height() - kSpaceButtonIcon) / 2),
                               tintedIconPixmap(icon(), kSpaceButtonIcon, ink, devicePixelRatioF()));
            x += kSpaceButtonIcon + kSpaceButtonIconGap;
        }
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    if (hasFocus()) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        // The 2 px line reaches 1 px to either side of its path, so an inset of 1 keeps the focus
        // ring inside the widget.
        painter.drawPath(outline(QRectF(rect()).adjusted(1, 1, -1, -1), m_shape));
    }
}

SpaceAvatar::SpaceAvatar(const RevezWallet &wallet, const std::optional<QString> &avatarPath, qreal size,
                         QWidget *parent)
    : PlayerPortrait(wallet,
                     avatarPath && !avatarPath->trimmed().isEmpty() ? avatarPath : std::optional<QString>(kDefaultAvatar),
                     QString(), size, arcadeAccent(wallet), parent)
{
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
    // This sets the alpha to one half whatever alpha the fill colour had.
    if (!isEnabled())
        fill.setAlphaF(0.5);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
    const QSize side = iconSize();
    const QPixmap glyph = tintedIconPixmap(
        icon(), side.width(), isEnabled() ? Qt::white : QColor::fromRgba(ArcadeColour::lavender), devicePixelRatioF());
    // With the default sizes the glyph sits at (48 - 24) / 2 = 12 px from each edge.
    painter.drawPixmap(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), glyph);
    if (hasFocus()) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    }
}

#include "moc_space_theme.cpp"

// The outer stretches have factor 0 and the content 1, so the content takes the width first and
// the stretches share what its maximum leaves: with 1000 px to share and a maximum of 600, each
// side gets 200. The temporary wallet may go afterwards, because the backdrop keeps values taken
// from it and no reference.
SpaceBackdrop *centredSpacePage(QWidget *content, QWidget *parent)
{
    auto *centred = new QWidget;
    auto *row = new QHBoxLayout(centred);
    row->addStretch();
    row->addWidget(content, 1);
    row->addStretch();
    return new SpaceBackdrop(centred, RevezWallet{}, nullptr, parent);
}
