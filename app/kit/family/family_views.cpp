/*
 * Draws and lays out the building blocks of the family pages: panels, tiles, headers, a wallet,
 * grids and a two-column split. Constructors build the labels with fonts from FamilyLook::theme(),
 * while several rounded backgrounds are painted by hand in paintEvent(). Tiles build on
 * FamilyTapTile, whose arrange() refills one grid when a trailing mark is set or FamilyActionCard
 * meets a larger text scale; KidWallet builds on FamilyTapFrame for its taps. Layouts that depend
 * on width or text scale are chosen again in resize and show handlers or by a column function
 * given to FamilyGridLayout.
 */
#include "kit/family/family_views.h"

#include "kit/ui/language_reread.h"
#include "kit/family/family_grid_layout.h"
#include "kit/family/family_look.h"
#include "kit/family/family_copy.h"
#include "kit/zori/zori_icons.h"
#include "platform/assets/asset_manifest_cache.h"
#include "kit/ui/clamped_label.h"
#include "kit/ui/desktop_workspace.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"
#include "kit/ui/text_scale.h"
#include "kit/family/family_colours.h"
#include "kit/ui/look_sheet.h"
#include "kit/zori/zori_colours.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLinearGradient>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kTileRadius = 22;

// The parent both owns the label and supplies the pixel ratio for the pixmap. The size is fixed to
// the icon, so callers that want space around it set a larger size afterwards.
QLabel *familyIconLabel(const QIcon &icon, int size, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setPixmap(familyIconPixmap(icon, size, colour, parent));
    label->setAccessibleName(QString());
    return label;
}
} // namespace

// One set of hooks for the whole process, made on first use. FamilyIdentity reads it while it is
// being built, so a hook has to be set before the widgets that need it are created.
FamilyViewHooks &FamilyViewHooks::instance()
{
    static FamilyViewHooks s_hooks;
    return s_hooks;
}

// The widget is used for its device pixel ratio alone; with a null widget the pixmap is made for a
// ratio of 1.0.
QPixmap familyIconPixmap(const QIcon &icon, int size, const QColor &colour, const QWidget *widget)
{
    return zoriTintedPixmap(icon, size, colour, widget ? widget->devicePixelRatioF() : 1.0);
}

// The content may be null: FamilyEmpty passes none and fills column() itself.
FamilyPanel::FamilyPanel(QWidget *content, const QColor &colour, int inset, QWidget *parent)
    : QFrame(parent), m_colour(colour)
{
    setObjectName(QStringLiteral("family-panel"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(inset, inset, inset, inset);
    m_column->setSpacing(10);
    if (content)
        m_column->addWidget(content);
}

void FamilyPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The one pixel pen is centred on the path, so the path sits half a pixel inside. On a panel
    // 100 wide it runs from 0.5 to 99.5 and the stroke covers 0 to 100 without being cut at the
    // edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 28, 28);
    painter.fillPath(path, m_colour);
    painter.setPen(QPen(QColor::fromRgba(FamilyColour::tileOutline), 1));
    painter.drawPath(path);
}

// Starts as a panel without content and then stacks picture, heading and body in the panel's own
// column. The object name set here replaces the one the base constructor gave.
FamilyEmpty::FamilyEmpty(const QString &title, const QString &text, const QIcon &icon, QWidget *parent)
    : FamilyPanel(nullptr, QColor::fromRgba(kBackground), 22, parent)
{
    setObjectName(QStringLiteral("family-empty"));
    const FamilyTheme theme = FamilyLook::theme();
    QLabel *picture = familyIconLabel(icon, 42, QColor::fromRgba(kIcon), this);
    picture->setObjectName(QStringLiteral("family-empty-icon"));
    column()->addWidget(picture, 0, Qt::AlignHCenter);
    QLabel *heading = plainLabel(title, this, QStringLiteral("family-empty-title"));
    heading->setAlignment(Qt::AlignHCenter);
    heading->setFont(theme.font(theme.title, QFont::Bold));
    // The panel is light in every look around it, also under the dark family look's label colour.
    keepTextColour(heading, theme.text);
    column()->addWidget(heading);
    QLabel *body = plainLabel(text, this, QStringLiteral("family-empty-text"));
    body->setAlignment(Qt::AlignHCenter);
    body->setFont(theme.font(theme.bodyMedium));
    keepTextColour(body, theme.text);
    column()->addWidget(body);
}

FamilySection::FamilySection(const QString &title, const QString &subtitle, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("family-section"));
    const FamilyTheme theme = FamilyLook::theme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 26, 0, 14);
    column->setSpacing(4);
    QLabel *heading = plainLabel(title, this, QStringLiteral("family-section-title"));
    heading->setFont(theme.font(theme.title, QFont::Bold));
    column->addWidget(heading);
    // Without a subtitle no label is made at all, so the heading is not followed by an empty line
    // and its spacing.
    if (!subtitle.isEmpty())
        column->addWidget(plainLabel(subtitle, this, QStringLiteral("family-section-subtitle")));
}

FamilyFlow::FamilyFlow(const QList<QWidget *> &children, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("family-flow"));
    // The layout asks for the column count by width. This columnsFor() takes no text scale, which
    // is why the lambda captures nothing, unlike those of CollectionGallery and DesktopActionGrid.
    m_grid = new FamilyGridLayout(this, [](int width) { return columnsFor(width); }, 16, 16);
    for (QWidget *child : children)
        m_grid->addWidget(child);
}

FamilySparkHeader::FamilySparkHeader(const QString &eyebrow, const QString &title, const QString &message,
                                     const QIcon &icon, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("family-spark-header"));
    const FamilyTheme theme = FamilyLook::theme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 20, 22, 22);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    QLabel *tile = familyIconLabel(icon, 28, QColor::fromRgba(kIconColour), this);
    tile->setObjectName(QStringLiteral("family-spark-icon"));
    // Widens the label from 28 to 44 while its pixmap stays 28, which leaves (44 - 28) / 2 = 8
    // pixels of coloured tile on each side of the centred icon.
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(lookSheet(QStringLiteral("background: %family.sparkIconTile%; border-radius: 14px;")));
    top->addWidget(tile);
    QLabel *overline = plainLabel(eyebrow, this, QStringLiteral("family-spark-eyebrow"));
    overline->setStyleSheet(QStringLiteral("color: white; font-weight: 700; letter-spacing: 2px; font-size: 12px;"));
    top->addWidget(overline, 1);
    column->addLayout(top);
    QLabel *heading = plainLabel(title, this, QStringLiteral("family-spark-title"));
    heading->setFont(theme.font(theme.headlineMedium, QFont::ExtraBold));
    heading->setStyleSheet(QStringLiteral("color: white;"));
    column->addWidget(heading);
    QLabel *line = plainLabel(message, this, QStringLiteral("family-spark-message"));
    line->setStyleSheet(QStringLiteral("color: white;"));
    column->addWidget(line);
}

void FamilySparkHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient runs from corner to corner of the present size, so it is made anew for each
    // paint.
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0, QColor::fromRgba(FamilyColour::primary));
    gradient.setColorAt(1, QColor::fromRgba(FamilyColour::sparkHeaderEnd));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 28, 28);
    painter.fillPath(path, gradient);
}

FamilyLoadingPanel::FamilyLoadingPanel(const QString &message, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("family-loading-panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(12);
    m_message = plainLabel(message, this, QStringLiteral("family-loading-message"));
    m_message->setAccessibleName(message);
    column->addWidget(m_message);
    // resizeEvent() looks up a width share for each bar by its index in a table of three, so
    // another bar here needs another entry there.
    for (int i = 0; i < 3; ++i) {
        auto *bar = new QFrame(this);
        bar->setObjectName(QStringLiteral("family-loading-bar"));
        bar->setFixedHeight(36);
        bar->setStyleSheet(lookSheet(QStringLiteral("background: %family.alternateSurface%; border-radius: 12px;")));
        column->addWidget(bar, 0, Qt::AlignLeft);
        m_bars.append(bar);
    }
}

QString FamilyLoadingPanel::message() const
{
    return m_message->text();
}

// Setting the text already shown does nothing, so an owner may repeat its current message without
// having it announced again. A new text updates the accessible name before the announcement.
void FamilyLoadingPanel::setMessage(const QString &message)
{
    if (message == m_message->text())
        return;
    m_message->setText(message);
    m_message->setAccessibleName(message);
    announce();
}

// Raises an accessibility alert on the message label and then emits announced() with the same
// text, so listeners inside the program learn of it as well.
void FamilyLoadingPanel::announce()
{
    QAccessibleEvent event(m_message, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    Q_EMIT announced(m_message->text());
}

// A panel announces its message whenever it is shown, so one that was hidden and comes back is
// announced again.
void FamilyLoadingPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    announce();
}

void FamilyLoadingPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int share[] = {100, 80, 55};
    const int wide = contentsRect().width();
    // The product is taken before the division because 80 / 100 alone would be 0 in whole numbers.
    // A panel 400 wide gets bars of 400, 320 and 220.
    for (int i = 0; i < int(m_bars.size()); ++i)
        m_bars.at(i)->setFixedWidth(wide * share[i] / 100);
}

// Puts a title bar of fixed height above a scrolling page, so the title stays in place while the
// children scroll. The children share one column that is limited to kMaxWidth and kept in the
// middle.
FamilyLiveFrame::FamilyLiveFrame(const QString &title, const QList<QWidget *> &children, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("family-live-frame"));
    FamilyLook::applyTo(this);
    const FamilyTheme theme = FamilyLook::theme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_appBar = new QWidget(this);
    m_appBar->setObjectName(QStringLiteral("family-live-frame-bar"));
    auto *bar = new QHBoxLayout(m_appBar);
    bar->setContentsMargins(kInset, 0, kInset, 0);
    m_title = plainLabel(title, m_appBar, QStringLiteral("family-live-frame-title"));
    m_title->setFont(theme.font(theme.title, QFont::Bold));
    bar->addWidget(m_title, 1);
    outer->addWidget(m_appBar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("family-live-frame-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    auto *canvas = new QWidget;
    auto *centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(kInset, kInset, kInset, kInset);
    m_column = new QWidget(canvas);
    m_column->setObjectName(QStringLiteral("family-live-frame-column"));
    m_column->setMaximumWidth(kMaxWidth);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    for (QWidget *child : children)
        column->addWidget(child);
    // Takes up the spare height, so few children stay at the top instead of spreading over the
    // page.
    column->addStretch(1);
    // The column takes the width up to its limit; the stretches share what is left.
    centring->addStretch(1);
    centring->addWidget(m_column, 1000);
    centring->addStretch(1);
    setSeeThroughPage(m_scroll, canvas);
    outer->addWidget(m_scroll, 1);
    relayout();
}

void FamilyLiveFrame::relayout()
{
    // A scale of exactly 1.5 still gets the 64 pixel bar; anything larger gets 104, which leaves
    // room for the bigger title.
    m_appBar->setFixedHeight(textScaleFactor(this) > 1.5 ? 104 : 64);
}

void FamilyLiveFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// A new parent need not bring a resize with it, so the bar height is worked out here too.
void FamilyLiveFrame::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::DynamicPropertyChange)
        relayout();
}

// Whether there is an action decides how the tile behaves: without one it is disabled, takes no
// focus and keeps the arrow cursor. The accessible name is the title alone.
FamilyTapTile::FamilyTapTile(const QString &title, const QString &subtitle, const QIcon &icon, FamilyAction onTap,
                             const QColor &colour, QWidget *parent)
    : QAbstractButton(parent), m_colour(colour)
{
    setObjectName(QStringLiteral("family-tile"));
    setText(title);
    setAccessibleName(title);
    setEnabled(bool(onTap));
    setCursor(onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(onTap ? Qt::StrongFocus : Qt::NoFocus);
    if (onTap)
        connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
    const FamilyTheme theme = FamilyLook::theme();
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(16, 14, 16, 14);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(10);
    m_icon = familyIconLabel(icon, 28, colour, this);
    m_texts = new QWidget(this);
    auto *texts = new QVBoxLayout(m_texts);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    m_titleLabel = plainLabel(title, m_texts, QStringLiteral("family-tile-title"));
    m_titleLabel->setFont(theme.font(theme.bodyLarge + 1, QFont::Bold));
    texts->addWidget(m_titleLabel);
    m_subtitleLabel = plainLabel(subtitle, m_texts, QStringLiteral("family-tile-subtitle"));
    m_subtitleLabel->setFont(theme.font(theme.bodyMedium));
    // The subtitle label is made even for an empty text and merely hidden, so setTexts() can fill
    // and show it later.
    m_subtitleLabel->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_subtitleLabel);
    // The tile draws its own white card: its words take the light look's text colours whatever the
    // page's text colour is.
    setTextColour(m_titleLabel, QColor::fromRgba(FamilyColour::text));
    setTextColour(m_subtitleLabel, QColor::fromRgba(FamilyColour::mutedText));
    // Presses on the icon or the words fall through to the tile itself, which as the button has to
    // receive them.
    for (QWidget *part : {static_cast<QWidget *>(m_icon), m_texts})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrange(false);
}

// Empties the icon label and lends it to the caller as a square holder. The pixmap and style sheet
// go first, so neither the old icon nor a coloured circle such as that of FamilyActionCard shows
// behind the new content.
QWidget *FamilyTapTile::leadingPlace(int side)
{
    m_icon->clear();
    m_icon->setStyleSheet(QString());
    m_icon->setFixedSize(side, side);
    return m_icon;
}

// The label must not be null, as it is used unchecked. The mouse attribute lets a click on it
// reach the tile, and the tile is then laid out in its one-row form.
void FamilyTapTile::setTrailing(QLabel *trailing)
{
    m_trailing = trailing;
    m_trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrange(false);
}

// Places the existing parts in one of two forms: icon, texts and trailing mark in one row, or icon
// and mark above texts that span the full width. The widgets are taken out of the grid first and
// stay children of the tile; the trailing mark may be null.
void FamilyTapTile::arrange(bool topRow)
{
    for (QWidget *part : {static_cast<QWidget *>(m_icon), m_texts, static_cast<QWidget *>(m_trailing)}) {
        if (part)
            m_grid->removeWidget(part);
    }
    // The middle column takes the spare width. In one row that goes to the texts; with the icons
    // on top it is the gap that pushes icon and mark to opposite edges.
    m_grid->setColumnStretch(1, 1);
    if (topRow) {
        m_grid->addWidget(m_icon, 0, 0, Qt::AlignLeft | Qt::AlignTop);
        if (m_trailing)
            m_grid->addWidget(m_trailing, 0, 2, Qt::AlignRight | Qt::AlignTop);
        m_grid->addWidget(m_texts, 1, 0, 1, 3);
    } else {
        m_grid->addWidget(m_icon, 0, 0, Qt::AlignTop);
        m_grid->addWidget(m_texts, 0, 1);
        if (m_trailing)
            m_grid->addWidget(m_trailing, 0, 2, Qt::AlignVCenter);
    }
}

QString FamilyTapTile::subtitle() const
{
    return m_subtitleLabel->text();
}

// The title lives in three places, the button text, the accessible name and the visible label, and
// all three change together here.
void FamilyTapTile::setTexts(const QString &title, const QString &subtitle)
{
    setText(title);
    setAccessibleName(title);
    m_titleLabel->setText(title);
    m_subtitleLabel->setText(subtitle);
    m_subtitleLabel->setVisible(!subtitle.isEmpty());
    // The tile's size hint comes from its layout, so the parent layout has to be told that new
    // words may need another height.
    updateGeometry();
}

// The tile's content consists of child widgets, so the size comes from the layout that holds them,
// as does the height for a given width below.
QSize FamilyTapTile::sizeHint() const
{
    return layout()->sizeHint();
}

int FamilyTapTile::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

QColor FamilyTapTile::fillColour() const
{
    return Qt::white;
}

QColor FamilyTapTile::outlineColour() const
{
    return QColor::fromRgba(FamilyColour::tileOutline);
}

// Paints the card alone; the icon and labels are children drawn over it. With keyboard focus the
// outline is 2 wide in the tile's own colour instead of 1 wide in outlineColour().
void FamilyTapTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kTileRadius, kTileRadius);
    painter.fillPath(path, fillColour());
    painter.setPen(QPen(hasFocus() ? m_colour : outlineColour(), hasFocus() ? 2 : 1));
    painter.drawPath(path);
}

// A card without an action counts as locked: the base disables it, and here it gets a lock in the
// muted colour where an open card has a chevron in its accent. The action is passed to the base as
// a copy, so it can still be tested for m_locked.
FamilyActionCard::FamilyActionCard(const QString &title, const QString &subtitle, const QIcon &icon, FamilyAction onTap,
                                   const QColor &colour, QWidget *parent)
    : FamilyTapTile(title, subtitle, icon, onTap, colour, parent), m_locked(!onTap)
{
    setObjectName(QStringLiteral("family-action-card"));
    QColor circle = colour;
    circle.setAlphaF(0.16f);
    leadingLabel()->setFixedSize(44, 44);
    leadingLabel()->setAlignment(Qt::AlignCenter);
    // A radius of 22 is half of the 44 pixel side, which makes the square label a circle. HexArgb
    // is needed because the plain colour name drops the alpha and the circle would come out solid.
    leadingLabel()->setStyleSheet(QStringLiteral("background: %1; border-radius: 22px;").arg(circle.name(QColor::HexArgb)));
    // The base picks text colours for a white tile, but this card is filled from
    // ZoriColour::sheet, so its words take the matching Zori colours.
    titleLabel()->setStyleSheet(lookSheet(QStringLiteral("color: %zori.text%;")));
    subtitleLabel()->setStyleSheet(lookSheet(QStringLiteral("color: %zori.mutedText%;")));
    QLabel *trailing = familyIconLabel(zoriIcon(m_locked ? QStringLiteral("lock") : QStringLiteral("chevron_right")),
                                       20, m_locked ? QColor::fromRgba(ZoriColour::mutedText) : colour, this);
    trailing->setObjectName(m_locked ? QStringLiteral("family-action-card-lock") : QStringLiteral("family-action-card-chevron"));
    setTrailing(trailing);
}

QColor FamilyActionCard::fillColour() const
{
    const QColor surface = QColor::fromRgba(ZoriColour::sheet);
    const float share = m_locked ? 0.02f : 0.07f;
    const QColor accent = colour();
    // Mixes the accent into the sheet colour channel by channel and gives an opaque result. With a
    // surface channel of 0.10 and an accent of 0.90, an open card gets 0.10 x 0.93 + 0.90 x 0.07 =
    // 0.156 and a locked one 0.116.
    return QColor::fromRgbF(surface.redF() * (1 - share) + accent.redF() * share,
                            surface.greenF() * (1 - share) + accent.greenF() * share,
                            surface.blueF() * (1 - share) + accent.blueF() * share);
}

QColor FamilyActionCard::outlineColour() const
{
    QColor outline = colour();
    outline.setAlphaF(m_locked ? 0.12f : 0.32f);
    return outline;
}

// Moves the icons above the texts once the text scale passes 1.5. m_topRow remembers the present
// form, so the grid is refilled on a change and not at each resize, which matters because
// refilling it asks for a new layout.
void FamilyActionCard::placeIcons()
{
    const bool topRow = textScaleFactor(this) > 1.5;
    if (topRow == m_topRow)
        return;
    m_topRow = topRow;
    arrange(topRow);
}

// The form is chosen before the base handles the show event, so the card appears with its icons
// already in place.
void FamilyActionCard::showEvent(QShowEvent *event)
{
    placeIcons();
    FamilyTapTile::showEvent(event);
}

void FamilyActionCard::resizeEvent(QResizeEvent *event)
{
    FamilyTapTile::resizeEvent(event);
    placeIcons();
}

// The base has already made a 28 pixel icon in the given colour; it is swapped for a 32 pixel one
// in the colour FamilyEmpty uses for its icon. The given colour still serves as the outline under
// keyboard focus.
FamilyDestination::FamilyDestination(const QString &title, const QString &subtitle, const QIcon &icon,
                                     FamilyAction onTap, const QColor &colour, QWidget *parent)
    : FamilyTapTile(title, subtitle, icon, onTap, colour, parent)
{
    setObjectName(QStringLiteral("family-destination"));
    const FamilyTheme theme = FamilyLook::theme();
    leadingLabel()->setPixmap(familyIconPixmap(icon, 32, QColor::fromRgba(FamilyEmpty::kIcon), this));
    leadingLabel()->setFixedSize(32, 32);
    titleLabel()->setFont(theme.font(theme.title, QFont::Bold));
    setTrailing(familyIconLabel(zoriIcon(QStringLiteral("chevron_right")), 20, QColor::fromRgba(FamilyEmpty::kIcon), this));
}

FamilyIdentity::FamilyIdentity(const QString &name, FamilyViewFactory portrait, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("family-identity"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 18, 0, 18);
    row->setSpacing(14);
    // The caller's own portrait comes first, then the installed hook for an empty one. With
    // neither, or when the factory returns null, the row starts with the texts.
    if (portrait) {
        m_portrait = portrait(this);
    } else if (const auto &empty = FamilyViewHooks::instance().emptyPortrait) {
        m_portrait = empty(name, kPortraitSize, QColor::fromRgba(kRing), this);
    }
    if (m_portrait) {
        // The size is set here whatever the factory made, so names line up beside any portrait.
        m_portrait->setFixedSize(kPortraitSize, kPortraitSize);
        row->addWidget(m_portrait, 0, Qt::AlignTop);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    const FamilyTheme theme = FamilyLook::theme();
    m_name = new ClampedLabel(name, 2, this);
    m_name->setObjectName(QStringLiteral("family-identity-name"));
    m_name->setFont(theme.font(theme.headlineMedium, QFont::ExtraBold));
    texts->addWidget(m_name);
    if (!subtitle.isEmpty()) {
        QLabel *line = plainLabel(subtitle, this, QStringLiteral("family-identity-subtitle"));
        line->setFont(theme.font(theme.bodyMedium));
        texts->addWidget(line);
    }
    row->addLayout(texts, 1);
}

// Without an action the frame takes no focus and keeps its usual cursor, and the handlers below
// pass events on without acting.
FamilyTapFrame::FamilyTapFrame(FamilyAction onTap, QWidget *parent) : QFrame(parent), m_onTap(std::move(onTap))
{
    if (m_onTap) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }
}

void FamilyTapFrame::mousePressEvent(QMouseEvent *event)
{
    m_pressed = m_onTap && event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

void FamilyTapFrame::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs a left press and a left release that both belong to this frame, with the release
    // still inside it. Dragging out before letting go cancels it.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
    // The action runs last, after the flag is reset and the base has handled the event, because it
    // may close the page this frame belongs to and no member is touched afterwards.
    if (tap && m_onTap)
        m_onTap();
}

void FamilyTapFrame::keyPressEvent(QKeyEvent *event)
{
    // Return, Enter and Space do what a tap does and are consumed here; other keys go on to the
    // base.
    if (m_onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        m_onTap();
        return;
    }
    QFrame::keyPressEvent(event);
}

const QString KidWallet::kCoinAsset = QStringLiteral("assets/images/arcade/revez_coin.png");

// The base takes its copy of the action before the options are moved into m_options. The parameter
// is moved-from by the time the body runs, so everything below has to read m_options.
KidWallet::KidWallet(Options options, QWidget *parent) : FamilyTapFrame(options.onTap, parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("kid-wallet"));
    // The rules select by object name, so background and border reach the wallet and its inner box
    // but not the labels inside them.
    setStyleSheet(lookSheet(QStringLiteral(
        "#kid-wallet { background: %zori.kidWallet%; border: 1px solid %zori.kidWalletBorder%; border-radius: 26px; }"
        " #kid-wallet-revez { background: %zori.kidWalletRevez%; border-radius: 19px; }")));
    const FamilyTheme theme = FamilyLook::theme();
    const bool compact = m_options.compact;
    const bool tappable = bool(m_options.onTap);
    auto *column = new QVBoxLayout(this);
    const int inset = compact ? 12 : 16;
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(compact ? 8 : 12);
    const auto chevron = [this](const QString &name) {
        auto *mark = new QLabel(this);
        mark->setObjectName(name);
        mark->setPixmap(zoriIcon(QStringLiteral("chevron_right")).pixmap(20, 20));
        return mark;
    };

    // 1.
    if (!compact) {
        // The compact form leaves this header out, so m_heading stays null there and
        // refreshTexts() has to test it. The heading is made empty and gets its words at the end
        // of the constructor.
        auto *header = new QHBoxLayout;
        auto *gift = new QLabel(this);
        gift->setPixmap(zoriIcon(QStringLiteral("gift")).pixmap(22, 22));
        header->addWidget(gift);
        m_heading = plainLabel(QString(), this, QStringLiteral("kid-wallet-heading"));
        m_heading->setFont(theme.font(theme.bodyLarge, QFont::Bold));
        header->addWidget(m_heading, 1);
        if (tappable)
            header->addWidget(chevron(QStringLiteral("kid-wallet-chevron")));
        column->addLayout(header);
    }
    // 2.
    if (m_options.xp) {
        // Presence is what counts: an XP of 0 is shown as "0 XP", while a missing one leaves the
        // line out.
        QLabel *xp = plainLabel(QString::number(*m_options.xp) + QStringLiteral(" XP"), this, QStringLiteral("wallet-xp"));
        xp->setFont(theme.font(theme.bodyLarge, QFont::Bold));
        column->addWidget(xp);
    }
    // 3.
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("kid-wallet-revez"));
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 10, 12, 10);
    boxColumn->setSpacing(4);
    const int coinSize = compact ? 26 : 24;
    auto *coin = new QLabel(box);
    coin->setObjectName(QStringLiteral("kid-wallet-coin"));
    coin->setFixedSize(coinSize, coinSize);
    coin->setScaledContents(true);
    try {
        // Data that loads but doesn't decode throws nothing; it gives a null image and therefore
        // the same empty box, which keeps its fixed size so the row doesn't shift.
        coin->setPixmap(QPixmap::fromImage(QImage::fromData(AssetManifestCache::loadAsset(kCoinAsset))));
    } catch (const std::exception &) {
        // A build without the picture keeps the empty box.
    }
    // The figure arrives as text and is shown as it is; a dash stands for an amount that isn't
    // known.
    QLabel *amount = plainLabel(m_options.revez.value_or(QStringLiteral("—")), box, QStringLiteral("kid-wallet-revez-amount"));
    amount->setFont(theme.font(compact ? theme.title : theme.headlineMedium, QFont::ExtraBold));
    m_source = plainLabel(QString(), box, QStringLiteral("kid-wallet-source"));
    m_source->setFont(theme.font(theme.bodyMedium - 2));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(coin);
    row->addWidget(amount);
    // The compact form has no header, so the chevron moves into this row beside the word. A
    // tappable wallet thus shows one chevron in either form.
    if (compact) {
        row->addWidget(plainLabel(QStringLiteral("Revez"), box, QStringLiteral("kid-wallet-revez-word")));
        row->addStretch(1);
        if (tappable)
            row->addWidget(chevron(QStringLiteral("kid-wallet-revez-chevron")));
        boxColumn->addLayout(row);
    } else {
        row->addStretch(1);
        boxColumn->addLayout(row);
        boxColumn->addWidget(plainLabel(QStringLiteral("Revez"), box, QStringLiteral("kid-wallet-revez-word")));
    }
    boxColumn->addWidget(m_source);
    column->addWidget(box);
    // 4.
    if (m_options.saved && (m_options.reduz || m_options.revez)) {
        // The note needs the saved flag together with at least one of the two figures; XP alone
        // doesn't bring it up. Otherwise m_saved stays null.
        m_saved = plainLabel(QString(), this, QStringLiteral("kid-wallet-saved"));
        m_saved->setFont(theme.font(theme.bodyMedium - 2));
        m_saved->setStyleSheet(lookSheet(QStringLiteral("color: %zori.quietText%;")));
        column->addWidget(m_saved);
    }
    if (tappable)
        setAccessibleName(QStringLiteral("Revez ") + m_options.revez.value_or(QStringLiteral("—")));
    // Fills the labels that were made empty above. The same method is then handed to watch(), so
    // these texts can be read again without building the wallet anew.
    refreshTexts();
    LanguageReread::watch(this, [this] { refreshTexts(); });
}

// Keeps an unknown value apart from zero: no value gives a dash, 0 gives "0".
QString KidWallet::figure(std::optional<qint64> value)
{
    return value ? QString::number(*value) : QStringLiteral("—");
}

// Touches just the texts that go through FamilyCopy. The heading and the saved note may be
// missing, depending on the options, while the source line exists in both forms.
void KidWallet::refreshTexts()
{
    const FamilyCopy copy = FamilyCopy::of(this);
    if (m_heading)
        m_heading->setText(copy.text(QStringLiteral("My rewards")));
    // Whether an amount was given decides the line: with one it names the source, without one it
    // asks to connect.
    m_source->setText(copy.text(m_options.revez ? QStringLiteral("From Kestrova") : QStringLiteral("Connect to check")));
    if (m_saved)
        m_saved->setText(copy.text(QStringLiteral("Last confirmed · connect to refresh")));
}


CollectionGallery::CollectionGallery(const QList<QWidget *> &cards, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("collection-gallery"));
    // The text scale is read again at each question from the layout, so the column count follows
    // the scale as well as the width.
    m_grid = new FamilyGridLayout(this, [this](int width) { return columnsFor(width, textScaleFactor(this)); }, 12, 12);
    m_grid->setContentsMargins(0, 16, 0, 16);
    for (QWidget *card : cards)
        m_grid->addWidget(card);
}

CollectionCard::CollectionCard(QWidget *row, const QColor &accent, QWidget *parent)
    : QWidget(parent), m_row(row), m_accent(accent)
{
    setObjectName(QStringLiteral("collection-card"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 14, 6, 14);
    layout->addWidget(row);
}

// The fill runs from a faint accent at the top left to kNavy at the bottom right. The accent end
// has an alpha of 0.16, so the page behind shows through there.
void CollectionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor faint = m_accent;
    faint.setAlphaF(0.16f);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, faint);
    fill.setColorAt(1, QColor::fromRgba(kNavy));
    QColor border = m_accent;
    border.setAlphaF(0.30f);
    QPainterPath path;
    path.addRoundedRect(box, 22, 22);
    painter.fillPath(path, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);
}

// A column needs 310 pixels, multiplied by a text scale held between 1.0 and 1.6. A width of 700
// gives 2 columns at scale 1.0 (2.26 rounded down) and 1 at scale 1.5 (700 / 465); 200 would give
// 0 and is raised to 1, and 1300 would give 4 and is held at 3.
int CollectionGallery::columnsFor(int width, double textScale)
{
    const double scale = std::clamp(textScale, 1.0, 1.6);
    return std::clamp(int(std::floor(width / (310.0 * scale))), 1, 3);
}

DesktopActionGrid::DesktopActionGrid(const QList<QWidget *> &views, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop-action-grid"));
    m_grid = new FamilyGridLayout(this, [this](int width) { return columnsFor(width, textScaleFactor(this)); }, 16, 4);
    for (QWidget *view : views)
        m_grid->addWidget(view);
}

// Both limits are inclusive: 600 wide at a scale of 1.3 gives two columns, 599 wide or a scale of
// 1.4 gives one.
int DesktopActionGrid::columnsFor(int width, double textScale)
{
    return width >= 600 && textScale <= 1.3 ? 2 : 1;
}

// Starts stacked, left above right; relayout() moves to two columns once the widget has a size and
// a place to be judged by. Both views must be given, as they are used unchecked.
DesktopColumns::DesktopColumns(QWidget *left, QWidget *right, QPair<int, int> flexes, QWidget *parent)
    : QWidget(parent), m_left(left), m_right(right), m_flexes(flexes)
{
    setObjectName(QStringLiteral("desktop-columns"));
    m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(20);
    m_layout->addWidget(m_left);
    m_layout->addWidget(m_right);
}

void DesktopColumns::relayout()
{
    const bool side = desktopWorkspaceAvailable(this) && width() >= 780;
    // Nothing is done while both the flag and the layout's real direction already match, so the
    // policy and stretch changes below don't ask for a new layout at each resize.
    if (side == m_sideBySide && m_layout->direction() == (side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom))
        return;
    m_sideBySide = side;
    m_layout->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_layout->setSpacing(side ? 24 : 20);
    // Shares the width left after the gap: with flexes 3 and 2 at a width of 1024, the 24 pixel
    // gap leaves 1000, split into 600 and 400 unless a minimum width stands in the way. Stacked,
    // both stretches go back to 0 so they don't divide the height.
    m_layout->setStretch(0, side ? m_flexes.first : 0);
    m_layout->setStretch(1, side ? m_flexes.second : 0);
    // Side by side the flexes alone share the width, whatever the views would like.
    for (QWidget *view : {m_left, m_right}) {
        QSizePolicy policy = view->sizePolicy();
        policy.setHorizontalPolicy(side ? QSizePolicy::Ignored : QSizePolicy::Preferred);
        view->setSizePolicy(policy);
    }
    // Side by side, the shorter view keeps its own height at the top instead of being stretched to
    // the taller one. Clearing the alignment lets stacked views fill their cells again.
    m_layout->setAlignment(m_left, side ? Qt::AlignTop : Qt::Alignment());
    m_layout->setAlignment(m_right, side ? Qt::AlignTop : Qt::Alignment());
}

void DesktopColumns::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Showing the widget need not change its size, so the choice between one and two columns is
// checked here as well as on a resize.
void DesktopColumns::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    relayout();
}
