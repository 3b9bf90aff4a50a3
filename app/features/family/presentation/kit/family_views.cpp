/*
 * Provides the family pages' shared building blocks: a page frame, panels, tappable tiles, an
 * identity row, a wallet and grids that adapt to width. Looks come from FamilyLook's theme, and
 * icons are tinted through familyIconPixmap. The tile base builds the row, the click handling and
 * the painting; its two variants only append to that row. Choices that depend on text scale or
 * width are made again on resize, show or parent change, since a widget's final place isn't known
 * when it is built.
 */
#include "features/family/presentation/kit/family_views.h"

#include "features/family/presentation/kit/family_grid_layout.h"
#include "features/family/presentation/kit/family_look.h"
#include "features/family/presentation/kit/family_v3_copy.h"
#include "ui/clamped_label.h"
#include "ui/desktop_workspace.h"
#include "ui/kestrova_language_scope.h"
#include "ui/plain_label.h"
#include "ui/text_scale.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace {
// The first byte is the alpha value, so both colours are opaque.
constexpr QRgb kFamilyEmptyBackground = 0xFFECE5FA;
constexpr QRgb kFamilyEmptyIcon = 0xFF6550A1;
constexpr int kTileRadius = 22;

// The icon is drawn once, for the parent's pixel ratio and this colour; later changes to either do
// not reach the label.
QLabel *familyIconLabel(const QIcon &icon, int size, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setPixmap(familyIconPixmap(icon, size, colour, parent));
    label->setAccessibleName(QString());
    return label;
}

QIcon familyKitIcon(const QString &name)
{
    return QIcon(QStringLiteral(":/assets/images/icons/%1.svg").arg(name));
}
} // namespace

// One shared object, made on first use. FamilyIdentity reads it while being built, so a hook set
// afterwards does not alter identities that already exist.
FamilyViewHooks &FamilyViewHooks::instance()
{
    static FamilyViewHooks s_hooks;
    return s_hooks;
}

// Recolours an icon by drawing it and then filling over it, so only its shape survives and its own
// colours don't matter.
QPixmap familyIconPixmap(const QIcon &icon, int size, const QColor &colour, const QWidget *widget)
{
    const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
    QPixmap source = icon.pixmap(QSize(size, size), ratio);
    // A null pixmap can't be painted on, so it is handed back as it is.
    if (source.isNull())
        return source;
    QPixmap tinted(source.size());
    // The size above is in device pixels: a 28 pixel icon at ratio 2 is 56 wide. Without the same
    // ratio on the copy it would be shown at twice its size.
    tinted.setDevicePixelRatio(source.devicePixelRatio());
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    painter.drawPixmap(0, 0, source);
    // SourceIn keeps the alpha already there and replaces the colour, so transparent areas stay
    // transparent and soft edges stay soft.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), colour);
    return tinted;
}

FamilyEmpty::FamilyEmpty(const QString &title, const QString &text, const QIcon &icon, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("family-empty"));
    // The selector must match the object name set above. It also keeps the background and the
    // rounding off the child labels, which a sheet without a selector would reach.
    setStyleSheet(QStringLiteral("#family-empty { background: %1; border-radius: 24px; }")
                      .arg(QColor::fromRgba(kFamilyEmptyBackground).name()));
    const FamilyTheme theme = FamilyLook::theme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 28, 24, 28);
    column->setSpacing(10);
    column->addWidget(familyIconLabel(icon, 42, QColor::fromRgba(kFamilyEmptyIcon), this), 0, Qt::AlignHCenter);
    QLabel *heading = plainLabel(title, this, QStringLiteral("family-empty-title"));
    heading->setAlignment(Qt::AlignHCenter);
    heading->setFont(theme.font(theme.title, QFont::Bold));
    column->addWidget(heading);
    QLabel *body = plainLabel(text, this, QStringLiteral("family-empty-text"));
    body->setAlignment(Qt::AlignHCenter);
    body->setFont(theme.font(theme.bodyMedium));
    column->addWidget(body);
}

// The content may be null, which leaves a styled panel with an empty column. Otherwise the layout
// makes the content a child of the panel.
FamilyPanel::FamilyPanel(QWidget *content, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("family-panel"));
    setStyleSheet(QStringLiteral("#family-panel { background: #FFFFFF; border: 1px solid #E6E0EE; border-radius: 24px; }"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(18, 18, 18, 18);
    m_column->setSpacing(12);
    if (content)
        m_column->addWidget(content);
}

// The title bar sits outside the scroll area and so stays in view. Inside it a canvas fills the
// viewport and centres a column of limited width, which takes over the given children in list
// order.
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
    // Lets the canvas follow the viewport's width; otherwise it would keep its own size and the
    // column could not adapt to the window.
    m_scroll->setWidgetResizable(true);
    auto *canvas = new QWidget;
    auto *centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(kInset, kInset, kInset, kInset);
    m_column = new QWidget(canvas);
    m_column->setObjectName(QStringLiteral("family-live-frame-column"));
    m_column->setMaximumWidth(kMaxWidth);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    for (QWidget *child : children)
        column->addWidget(child);
    // Takes up spare height, so the children stay together at the top.
    column->addStretch(1);
    centring->addWidget(m_column, 1, Qt::AlignHCenter | Qt::AlignTop);
    // The canvas needs its layout before this call, or its contents would not be shown. The scroll
    // area owns it from here on.
    m_scroll->setWidget(canvas);
    outer->addWidget(m_scroll, 1);
    relayout();
}

void FamilyLiveFrame::relayout()
{
    // Large text needs a taller bar: a factor of exactly 1.5 still gives 64, 1.6 gives 104.
    // Setting the same height again changes nothing, so calling this on each resize is cheap.
    m_appBar->setFixedHeight(textScaleFactor(this) > 1.5 ? 104 : 64);
}

void FamilyLiveFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void FamilyLiveFrame::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::DynamicPropertyChange)
        relayout();
}

// An empty action makes a tile that only informs: it is disabled, takes no focus and has no hand
// cursor. Subclasses can add widgets at the end of the row, after the texts.
FamilyTapTile::FamilyTapTile(const QString &title, const QString &subtitle, const QIcon &icon, FamilyAction onTap,
                             const QColor &colour, QWidget *parent)
    : QAbstractButton(parent), m_colour(colour)
{
    setObjectName(QStringLiteral("family-tile"));
    // This text is not painted, because paintEvent draws only the background and the focus ring;
    // the title seen on screen is the label created below.
    setText(title);
    setAccessibleName(title);
    setEnabled(bool(onTap));
    setCursor(onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(onTap ? Qt::StrongFocus : Qt::NoFocus);
    if (onTap)
        connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
    const FamilyTheme theme = FamilyLook::theme();
    m_row = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_row->setContentsMargins(16, 14, 16, 14);
    m_row->setSpacing(12);
    m_icon = familyIconLabel(icon, 28, colour.darker(160), this);
    m_row->addWidget(m_icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_titleLabel = plainLabel(title, this, QStringLiteral("family-tile-title"));
    m_titleLabel->setFont(theme.font(theme.bodyLarge, QFont::Bold));
    texts->addWidget(m_titleLabel);
    m_subtitleLabel = plainLabel(subtitle, this, QStringLiteral("family-tile-subtitle"));
    m_subtitleLabel->setFont(theme.font(theme.bodyMedium));
    // Hidden rather than left blank, so an empty subtitle takes no line and no spacing.
    m_subtitleLabel->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_subtitleLabel);
    m_row->addLayout(texts, 1);
    // Mouse events pass through the labels to the tile, so it can be pressed anywhere on its
    // surface.
    for (QLabel *label : {m_titleLabel, m_subtitleLabel})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString FamilyTapTile::subtitle() const
{
    return m_subtitleLabel->text();
}

QSize FamilyTapTile::sizeHint() const
{
    // Taken from the row, so whatever a subclass appends is counted too.
    return layout()->sizeHint();
}

int FamilyTapTile::heightForWidth(int width) const
{
    // The total includes the row's margins, which a parent layout must allow for when it gives the
    // tile this width.
    return layout()->totalHeightForWidth(width);
}

// The base class leaves painting wholly to its subclasses, so there is nothing to call first. The
// child labels are drawn on top afterwards.
void FamilyTapTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_colour;
    // Sets the alpha on a copy, so m_colour stays as given for the focus ring; a disabled tile is
    // fainter.
    fill.setAlphaF(isEnabled() ? 0.18f : 0.08f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kTileRadius, kTileRadius);
    painter.fillPath(path, fill);
    // No brush is set, so this draws only an outline and leaves the fill as it is.
    if (hasFocus()) {
        painter.setPen(QPen(m_colour.darker(150), 2));
        painter.drawPath(path);
    }
}

// Adds a lock at the end of the row when there is no action, so the card shows why it can't be
// pressed.
FamilyActionCard::FamilyActionCard(const QString &title, const QString &subtitle, const QIcon &icon, FamilyAction onTap,
                                   const QColor &colour, QWidget *parent)
    : FamilyTapTile(title, subtitle, icon, onTap, colour, parent)
{
    setObjectName(QStringLiteral("family-action-card"));
    if (!onTap) {
        m_lock = familyIconLabel(familyKitIcon(QStringLiteral("lock")), 20, QColor(0x65, 0x5F, 0x77), this);
        m_lock->setObjectName(QStringLiteral("family-action-card-lock"));
        rowLayout()->addWidget(m_lock, 0, Qt::AlignTop);
    }
}

// Stacks icon, texts and lock above a text scale of 1.5 and sets them side by side up to and
// including it. The direction is set only when it differs, which spares the layout needless work.
void FamilyActionCard::placeIcons()
{
    const QBoxLayout::Direction direction =
        textScaleFactor(this) > 1.5 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (rowLayout()->direction() != direction)
        rowLayout()->setDirection(direction);
}

void FamilyActionCard::changeEvent(QEvent *event)
{
    FamilyTapTile::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        placeIcons();
}

void FamilyActionCard::showEvent(QShowEvent *event)
{
    // Done before the base handler, so the row already has its direction when the card appears.
    placeIcons();
    FamilyTapTile::showEvent(event);
}

// The arrow is added whether or not there is an action; without one the tile is merely disabled.
FamilyDestination::FamilyDestination(const QString &title, const QString &subtitle, const QIcon &icon,
                                     FamilyAction onTap, const QColor &colour, QWidget *parent)
    : FamilyTapTile(title, subtitle, icon, onTap, colour, parent)
{
    setObjectName(QStringLiteral("family-destination"));
    QLabel *arrow = familyIconLabel(familyKitIcon(QStringLiteral("chevron_right")), 20, colour.darker(160), this);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    rowLayout()->addWidget(arrow, 0, Qt::AlignVCenter);
}

FamilyIdentity::FamilyIdentity(const QString &name, FamilyViewFactory portrait, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("family-identity"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    // The caller's factory comes first and the shared hook is used only when there is none. A
    // factory that returns null doesn't fall back to the hook; the row then starts with the texts.
    if (portrait) {
        m_portrait = portrait(this);
    } else if (const auto &empty = FamilyViewHooks::instance().emptyPortrait) {
        m_portrait = empty(name, kPortraitSize, QColor::fromRgba(kRing), this);
    }
    if (m_portrait) {
        // Overrides whatever size the factory chose, so names line up from one identity to the
        // next.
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

KidWallet::KidWallet(std::optional<qint64> reduz, std::optional<qint64> xp, std::optional<qint64> revez,
                     bool lastConfirmed, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("kid-wallet"));
    setStyleSheet(QStringLiteral("#kid-wallet { background: #FFFFFF; border: 1px solid #E6E0EE; border-radius: 22px; }"));
    const FamilyTheme theme = FamilyLook::theme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    const QPair<QString, std::optional<qint64>> figures[] = {
        {QStringLiteral("Reduz"), reduz}, {QStringLiteral("XP"), xp}, {QStringLiteral("Revez"), revez}};
    // Each unit gives its amount an object name in lower case, such as kid-wallet-xp, and a spoken
    // name such as "XP: 120", since the number alone would not tell a screen reader which unit it
    // is.
    for (const auto &[unit, value] : figures) {
        auto *cell = new QVBoxLayout;
        QLabel *amount = plainLabel(figure(value), this, QStringLiteral("kid-wallet-") + unit.toLower());
        amount->setFont(theme.font(theme.title, QFont::ExtraBold));
        amount->setAccessibleName(unit + QStringLiteral(": ") + figure(value));
        cell->addWidget(amount);
        cell->addWidget(plainLabel(unit, this));
        row->addLayout(cell, 1);
        // Kept under the unit as written, for shownFigure to look up.
        m_figures.append({unit, amount});
    }
    column->addLayout(row);
    if (lastConfirmed) {
        // Created empty; refreshTexts() at the end fills it in the current language and does the
        // same again after a language change.
        m_mark = plainLabel(QString(), this, QStringLiteral("kid-wallet-last-confirmed"));
        m_mark->setFont(theme.font(theme.bodyMedium - 2));
        column->addWidget(m_mark);
    }
    refreshTexts();
}

QString KidWallet::figure(std::optional<qint64> value)
{
    // A dash stands for an unknown amount, so it can't be mistaken for a real zero, which shows as
    // 0.
    return value ? QString::number(*value) : QStringLiteral("—");
}

QString KidWallet::shownFigure(const QString &unit) const
{
    for (const auto &[name, label] : m_figures) {
        // The match is exact, including case: "XP" finds its label, "xp" gives an empty string.
        if (name == unit)
            return label->text();
    }
    return QString();
}

void KidWallet::refreshTexts()
{
    if (m_mark)
        m_mark->setText(FamilyV3Copy::of(this).text(QStringLiteral("Last confirmed")));
}

void KidWallet::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // Only the mark is translated; units and amounts stay as they were built.
    if (event->type() == QEvent::LanguageChange || KestrovaLanguageScope::changesLanguageOf(event))
        refreshTexts();
}

CollectionGallery::CollectionGallery(const QList<QWidget *> &cards, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("collection-gallery"));
    // The grid gets a function instead of a fixed number, so the text scale is read afresh each
    // time the columns are worked out.
    m_grid = new FamilyGridLayout(this, [this](int width) { return columnsFor(width, textScaleFactor(this)); }, 12, 12);
    for (QWidget *card : cards)
        m_grid->addWidget(card);
}

int CollectionGallery::columnsFor(int width, double textScale)
{
    const double scale = std::clamp(textScale, 1.0, 1.6);
    // Larger text asks for wider cards. A width of 960 gives 3 columns at scale 1.0 (960 / 310 =
    // 3.09) and 2 at 1.3 (960 / 403 = 2.38). At scale 2.0 the limit of 1.6 applies, so 960 / 496
    // gives 1. Widths too small for one card still give 1.
    return std::clamp(int(std::floor(width / (310.0 * scale))), 1, 3);
}

DesktopActionGrid::DesktopActionGrid(const QList<QWidget *> &views, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop-action-grid"));
    m_grid = new FamilyGridLayout(this, [this](int width) { return columnsFor(width, textScaleFactor(this)); }, 16, 16);
    for (QWidget *view : views)
        m_grid->addWidget(view);
}

int DesktopActionGrid::columnsFor(int width, double textScale)
{
    // Both limits are inclusive: 600 at scale 1.3 gives two columns, while 599, or 600 at scale
    // 1.4, gives one.
    return width >= 600 && textScale <= 1.3 ? 2 : 1;
}

// Starts stacked; the side-by-side form is chosen only in relayout(), once the widget is shown or
// resized and has a real width.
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
    // Leaves early when nothing would change, so an ordinary resize doesn't upset the layout. The
    // layout's own direction is compared as well as the flag.
    if (side == m_sideBySide && m_layout->direction() == (side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom))
        return;
    m_sideBySide = side;
    m_layout->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_layout->setSpacing(side ? 24 : 20);
    // With flexes 3 and 2 and a width of 1000, the 976 left after the gap is shared as about 586
    // and 390, as far as the contents' own size limits allow. Stacked, the factors go back to 0 so
    // they don't divide the height.
    m_layout->setStretch(0, side ? m_flexes.first : 0);
    m_layout->setStretch(1, side ? m_flexes.second : 0);
    // Side by side, the shorter column keeps its own height at the top instead of being stretched
    // to match the taller one. Stacked, the empty alignment lets both fill the width again.
    m_layout->setAlignment(m_left, side ? Qt::AlignTop : Qt::Alignment());
    m_layout->setAlignment(m_right, side ? Qt::AlignTop : Qt::Alignment());
}

void DesktopColumns::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void DesktopColumns::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Needed besides the resize handler, because whether the desktop workspace is available can
    // differ at show time without any change in size.
    relayout();
}
