/*
 * Draws the headers, panels and tiles of the player's sections in colours that suit a light or
 * dark page. surfaceOf() finds the page colour around a widget, and the dark test, the section
 * styles and the play tile's colours build on it. Labels hold fixed colours in style sheets and
 * pixmaps, so PlayerSectionHeader and FamilyPlayTile renew them each time they are shown, while
 * painted backgrounds are worked out at each paint.
 */
#include "kit/family/player_sections.h"

#include "kit/family/family_grid_layout.h"
#include "kit/family/family_views.h"
#include "kit/zori/zori_accessible.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_press.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/screen_reader_hidden.h"
#include "kit/ui/text_scale.h"
#include "kit/family/family_colours.h"
#include "kit/ui/look_sheet.h"
#include "kit/zori/zori_colours.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {
// `share` is the weight of `top`, from 0 to 1, and the rest comes from `bottom`. The alpha of both
// is ignored, so the result is opaque.
QColor sectionBlend(const QColor &top, const QColor &bottom, float share)
{
    return QColor::fromRgbF(top.redF() * share + bottom.redF() * (1 - share), top.greenF() * share + bottom.greenF() * (1 - share),
                            top.blueF() * share + bottom.blueF() * (1 - share));
}

QColor sectionAlpha(QColor colour, float alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// The page colour of the nearest look applied around `widget` (pages under a style sheet keep the
// palette they were given, not their children).
QColor surfaceOf(const QWidget *widget)
{
    // Qt sets this attribute on a widget that was given a palette of its own, so the first match,
    // starting with the widget itself, is the nearest explicit look.
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (at->testAttribute(Qt::WA_SetPalette))
            return at->palette().color(QPalette::Window);
    }
    // With no explicit palette on the way up, the widget's own one decides; a null widget counts
    // as a white page.
    return widget ? widget->palette().color(QPalette::Window) : QColor(Qt::white);
}
} // namespace

bool familyThemeIsDark(const QWidget *widget)
{
    // Lightness runs from 0 to 255, so 127 is dark and 128 is light.
    return surfaceOf(widget).lightness() < 128;
}

PlayerSectionStyle PlayerSectionStyle::of(PlayerSectionKind kind)
{
    switch (kind) {
    case PlayerSectionKind::learning:
        return {QColor::fromRgba(ZoriColour::learning), QColor::fromRgba(ZoriColour::onLearning),
                QStringLiteral("school")};
    case PlayerSectionKind::family:
        return {QColor::fromRgba(ZoriColour::rewards), QColor::fromRgba(ZoriColour::onRewards), QStringLiteral("star")};
    case PlayerSectionKind::revez:
        // Leaves the switch for the return below it, which also serves a value outside the listed
        // kinds.
        break;
    }
    return {QColor::fromRgba(ZoriColour::revez), QColor::fromRgba(ZoriColour::onRevez), QStringLiteral("wallet")};
}

QColor PlayerSectionStyle::foreground(const QWidget *widget) const
{
    // The plain accent is for dark pages and the deep one for light pages, where the text needs
    // more contrast.
    return familyThemeIsDark(widget) ? accent : deepAccent;
}

QColor PlayerSectionStyle::background(const QWidget *widget) const
{
    const QColor page = surfaceOf(widget);
    // The surface of a dark look is its card colour; a light look's is white.
    const QColor surface = page.lightness() < 128 ? QColor::fromRgba(ZoriColour::card) : QColor(Qt::white);
    // Only 8% of the accent tints the surface: on white, an accent channel of 100 becomes 100 ×
    // 0.08 + 255 × 0.92, about 243.
    return sectionBlend(accent, surface, 0.08f);
}

PlayerSectionHeader::PlayerSectionHeader(PlayerSectionKind kind, const QString &title, const QString &subtitle,
                                         QWidget *parent)
    : QWidget(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("player-section-header"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(12);
    m_emblem = new QLabel(this);
    m_emblem->setObjectName(QStringLiteral("player-section-emblem"));
    m_emblem->setFixedSize(40, 40);
    m_emblem->setAlignment(Qt::AlignCenter);
    hideFromScreenReaders(m_emblem);
    row->addWidget(m_emblem, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = plainLabel(QString(), this, QStringLiteral("player-section-title"));
    markHeading(m_title);
    m_title->setText(title);
    m_title->setAccessibleName(title);
    texts->addWidget(m_title);
    QLabel *line = plainLabel(subtitle, this, QStringLiteral("player-section-subtitle"));
    line->setStyleSheet(QStringLiteral("font-size: 12px;"));
    // The colour comes from a palette role, which is why recolour() does not touch this label.
    line->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    // Needs m_emblem and m_title, so it runs after both are made.
    recolour();
}

void PlayerSectionHeader::recolour()
{
    const PlayerSectionStyle style = PlayerSectionStyle::of(m_kind);
    const QColor foreground = style.foreground(this);
    m_emblem->setPixmap(familyIconPixmap(zoriIcon(style.icon), 22, foreground, this));
    // HexArgb writes the alpha into the colour name; the default form would drop it and give a
    // solid emblem background.
    m_emblem->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(sectionAlpha(style.accent, 0.14f).name(QColor::HexArgb)));
    m_title->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(foreground.name()));
}

// At construction the header may not be inside its page yet, so the search for a page colour can
// stop too early. Colouring again on show uses the parents it has by then, and also picks up a
// look that changed while it was hidden.
void PlayerSectionHeader::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    recolour();
}

PlayerSectionPanel::PlayerSectionPanel(PlayerSectionKind kind, QWidget *child, QWidget *parent)
    : QFrame(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("player-section-panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    // Adding the child to the layout makes the panel its parent, and so its owner. A null child
    // leaves an empty panel.
    if (child)
        column->addWidget(child);
}

void PlayerSectionPanel::paintEvent(QPaintEvent *)
{
    // The style and page colour are read at every paint, so the panel needs no recolour step of
    // its own.
    const PlayerSectionStyle style = PlayerSectionStyle::of(m_kind);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
    painter.fillPath(path, style.background(this));
    painter.setPen(QPen(sectionAlpha(style.accent, 0.30f), 1));
    painter.drawPath(path);
}

PlayerActionTile::PlayerActionTile(const QString &title, const QString &subtitle, const QIcon &icon, const QColor &accent,
                                   FamilyAction onTap, QWidget *parent)
    : QAbstractButton(parent), m_accent(accent)
{
    setObjectName(QStringLiteral("player-action-tile"));
    // The button's own text is not painted, as paintEvent() draws only the background and outline;
    // the visible title is the label made below.
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    if (onTap)
        connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    auto *iconLabel = new QLabel(this);
    iconLabel->setPixmap(familyIconPixmap(icon, 27, accent, this));
    top->addWidget(iconLabel);
    top->addStretch(1);
    auto *arrow = new QLabel(this);
    arrow->setPixmap(familyIconPixmap(zoriIcon(QStringLiteral("arrow_forward")), 20, accent, this));
    top->addWidget(arrow);
    column->addLayout(top);
    QLabel *heading = plainLabel(title, this, QStringLiteral("player-action-title"));
    heading->setStyleSheet(lookSheet(QStringLiteral("color: %zori.text%; font-size: 17px; font-weight: 700;")));
    column->addWidget(heading);
    QLabel *line = plainLabel(subtitle, this, QStringLiteral("player-action-subtitle"));
    line->setStyleSheet(lookSheet(QStringLiteral("color: %zori.mutedText%; font-size: 12px;")));
    column->addWidget(line);
    // The button already carries the title as its accessible name, so its inner labels are marked
    // as decoration to keep them from being separate items.
    markDecorativeParts({iconLabel, arrow, heading, line});
}

QSize PlayerActionTile::sizeHint() const
{
    return layout()->sizeHint();
}

int PlayerActionTile::heightForWidth(int width) const
{
    // Asks the layout, so wrapped text and margins count towards the height at this width.
    return layout()->totalHeightForWidth(width);
}

void PlayerActionTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
    // The clip follows the same path as the outline, so only the inner half of the pen shows:
    // about one pixel of the two pixel focus pen.
    painter.setClipPath(path);
    // The base is the fixed card colour, so this tile looks the same on light and dark pages,
    // unlike PlayerSectionPanel.
    painter.fillPath(path, sectionBlend(m_accent, QColor::fromRgba(ZoriColour::card), 0.09f));
    // The outline is the tile's focus mark: with focus it goes from 0.26 to 0.8 opacity and from
    // one to two pixels wide.
    painter.setPen(QPen(sectionAlpha(m_accent, hasFocus() ? 0.8f : 0.26f), hasFocus() ? 2 : 1));
    painter.drawPath(path);
}

PlayerActionGrid::PlayerActionGrid(const QList<QWidget *> &tiles, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("player-action-grid"));
    // The text scale is read inside the callback, so each column choice uses the scale of that
    // moment and not the one at construction.
    m_grid = new FamilyGridLayout(this, [this](int width) { return columnsFor(width, textScaleFactor(this)); }, 12, 12);
    for (QWidget *tile : tiles)
        m_grid->addWidget(tile);
}

int PlayerActionGrid::columnsFor(int width, double textScale)
{
    // Either condition alone forces one column. A width of 299 gives 1; a width of 300 gives 2 at
    // a scale of 1.3 and 1 at 1.4.
    return width < 300 || textScale > 1.3 ? 1 : 2;
}

FamilyPlayTile::FamilyPlayTile(const QString &title, const QString &subtitle, const QIcon &icon, FamilyAction onTap,
                               const QColor &background, bool compact, QWidget *parent)
    : QAbstractButton(parent), m_iconSource(icon), m_background(background), m_compact(compact)
{
    setObjectName(QStringLiteral("family-play-tile"));
    setText(title);
    setAccessibleName(title);
    // Without an action the tile is disabled, keeps the ordinary cursor and connects nothing.
    setEnabled(bool(onTap));
    setCursor(onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (onTap)
        connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
    auto *row = new QHBoxLayout(this);
    const int inset = compact ? 14 : 18;
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(12);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(iconSize(), iconSize());
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = plainLabel(title, this, QStringLiteral("family-play-title"));
    texts->addWidget(m_title);
    m_subtitle = plainLabel(subtitle, this, QStringLiteral("family-play-subtitle"));
    // A hidden label takes no room in the layout, so a tile without a subtitle keeps its title
    // vertically centred.
    m_subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    if (!compact) {
        // Compact tiles have no arrow, so recolour() tests m_arrow before it draws one.
        m_arrow = new QLabel(this);
        m_arrow->setObjectName(QStringLiteral("family-play-arrow"));
        row->addWidget(m_arrow, 0, Qt::AlignVCenter);
    }
    markDecorativeParts({m_icon, m_title, m_subtitle, m_arrow});
    // paintEvent() and pressScale() use this pointer unchecked, so it has to exist before the
    // first paint.
    m_press = new ZoriPressScale(this, 0.97, 110);
    recolour();
}

QColor FamilyPlayTile::tileColour() const
{
    // On a dark page only 15% of the tile's colour is kept: a channel of 200 over a blend channel
    // of 20 gives 200 × 0.15 + 20 × 0.85 = 47.
    return dark() ? sectionBlend(m_background, QColor::fromRgba(ZoriColour::sectionBlend), 0.15f) : m_background;
}

QColor FamilyPlayTile::iconColour() const
{
    return dark() ? QColor::fromRgba(ZoriColour::sectionAccent) : QColor::fromRgba(FamilyColour::primary);
}

QColor FamilyPlayTile::titleColour() const
{
    return dark() ? QColor(Qt::white) : QColor::fromRgba(FamilyColour::sectionText);
}

QColor FamilyPlayTile::subtitleColour() const
{
    return dark() ? QColor::fromRgba(ZoriColour::sectionMutedText) : QColor::fromRgba(FamilyColour::mutedText);
}

// Renews the icon, both texts and the arrow together. The background is not part of it, as
// paintEvent() asks tileColour() each time.
void FamilyPlayTile::recolour()
{
    m_icon->setPixmap(familyIconPixmap(m_iconSource, iconSize(), iconColour(), this));
    m_title->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: 16px;").arg(titleColour().name()));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(subtitleColour().name()));
    if (m_arrow)
        m_arrow->setPixmap(familyIconPixmap(zoriIcon(QStringLiteral("arrow_forward")), 20, iconColour(), this));
}

// The title lives in three places, the button text, the accessible name and the visible label, and
// all three must change together.
void FamilyPlayTile::setTexts(const QString &title, const QString &subtitle)
{
    setText(title);
    setAccessibleName(title);
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    // New texts can change the size hint, so the surrounding layout is told to ask for it again.
    updateGeometry();
}

qreal FamilyPlayTile::pressScale() const
{
    return m_press->scale();
}

QSize FamilyPlayTile::sizeHint() const
{
    return layout()->sizeHint();
}

void FamilyPlayTile::showEvent(QShowEvent *event)
{
    // The colours are taken again here because the page around the tile may have been set or
    // changed since construction.
    QAbstractButton::showEvent(event);
    recolour();
}

void FamilyPlayTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF full = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Only the background shrinks here, around its centre, and the labels keep their layout
    // positions. At a scale of 0.97 an area of 200 by 100 becomes 194 by 97, which leaves 3 pixels
    // free at the left and right and 1.5 at the top and bottom.
    const QSizeF scaled = full.size() * m_press->scale();
    const QRectF area(full.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
    QPainterPath path;
    path.addRoundedRect(area, 22, 22);
    painter.fillPath(path, tileColour());
}
