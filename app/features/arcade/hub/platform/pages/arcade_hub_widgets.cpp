/*
 * Builds the game cards, the card grid and the small shared widgets that the hub's pages are put
 * together from. A card takes its game, busy flag and open action from an ArcadeCardContext when
 * it is made and does not follow later changes, so a page shows new state by building new cards.
 * The grid layout asks its cards for their height at the column width, then places them row by
 * row. The factory functions return widgets without a parent, which the caller must place or
 * parent. clear() is their counterpart, emptying a layout before a rebuild.
 */
#include "features/arcade/hub/platform/pages/arcade_hub_widgets.h"
#include "features/arcade/hub/platform/arcade_hub_theme.h"

#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "features/arcade/hub/platform/presentation/arcade_symbols.h"
#include "features/arcade/hub/platform/presentation/kid_game_tile.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/look_sheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Writes the colour as a style sheet value with two decimals of opacity: red 255, green 0, blue 0
// at 0.16 becomes "rgba(255, 0, 0, 0.16)". The alpha held in `colour` itself is ignored.
QString hubElementRgba(const QColor &colour, qreal alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(alpha, 'f', 2));
}

QLabel *cardLabel(const QString &text, QWidget *parent, const QString &objectName, const QString &css)
{
    QLabel *label = plainLabel(text, parent, objectName);
    label->setStyleSheet(css);
    // Lets presses and releases fall through to the card, which does the hit test for its whole
    // area. Without it a click on the text would land on the label.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A game is planned unless it is built and released.
bool plannedGame(const ArcadeGameDefinition &game)
{
    return !game.isLaunchable();
}

} // namespace

// The text is fixed here and has no setters. A `reason` takes the place of the game's own summary,
// and without one the summary from the copy table is shown.
ArcadeGameCard::ArcadeGameCard(const ArcadeGameDefinition &game, const ArcadeCardContext &context,
                               const std::optional<QString> &reason, QWidget *parent)
    : QFrame(parent), m_game(game), m_busy(context.busy), m_open(context.open)
{
    setObjectName(QStringLiteral("hub-game-card"));
    // The cards share one object name, so the id is what tells them apart from outside.
    setProperty("gameId", game.id);
    setFocusPolicy(Qt::StrongFocus);
    // reacts() reads m_busy and m_open, which the initialiser list has already set. Neither
    // changes later, so the cursor stays right for the card's lifetime.
    setCursor(reacts() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const QColor accent = arcadeCategoryColour(game.category);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    auto *tile = new QFrame(this);
    tile->setObjectName(QStringLiteral("hub-card-icon"));
    tile->setFixedSize(48, 48);
    // The id selector keeps the background and radius on this tile. Bare properties would also be
    // inherited by the symbol inside it.
    tile->setStyleSheet(QStringLiteral("#hub-card-icon { background: %1; border-radius: 14px; }").arg(hubElementRgba(accent, 0.16)));
    tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(10, 10, 10, 10);
    // The symbol fills what the margins leave: 48 - 2 * 10 = 28.
    tileLayout->addWidget(new ArcadeSymbolView(KidGameTile::categorySymbol(game.category), accent, 28, tile));
    top->addWidget(tile);
    top->addStretch(1);
    // Planned is tested first, so a game that is both planned and flagged new shows only "Soon". A
    // game that is neither has no mark, and m_mark stays null.
    if (plannedGame(game))
        m_mark = ArcadeHubWidgets::pill(QStringLiteral("Soon"), QColor(kLavender));
    else if (game.isNew)
        m_mark = ArcadeHubWidgets::pill(QStringLiteral("NEW"), QColor(kMint));
    if (m_mark) {
        // The pill comes without a parent, and `top` joins the card's layout only further down, so
        // the card takes ownership here.
        m_mark->setParent(this);
        m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        top->addWidget(m_mark, 0, Qt::AlignTop);
    }
    column->addLayout(top);

    const QString title = context.section ? context.copy.gameInSection(game, *context.section) : context.copy.game(game);
    m_title = cardLabel(title, this, QStringLiteral("hub-card-title"),
                        QStringLiteral("color: white; font-size: 17px; font-weight: 800;"));
    // The title stays on one line, so a long one does not make its card taller.
    m_title->setWordWrap(false);
    m_title->setToolTip(title);
    column->addWidget(m_title);
    m_summary = cardLabel(reason.value_or(context.copy.gameSummary(game)), this, QStringLiteral("hub-card-summary"),
                          lookSheet(QStringLiteral("color: %arcade.lavender%; font-size: 12px;")));
    // Two lines at most.
    m_summary->setMaximumHeight(m_summary->fontMetrics().lineSpacing() * 2 + 4);
    // A summary of one line stays at the top of its space instead of being centred in it.
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(m_summary);
    // Takes up the spare height when the grid stretches a card to its row, so the foot lines of
    // neighbouring cards line up at the bottom.
    column->addStretch(1);
    QString foot = QStringLiteral("Coming soon");
    // Only a playable game is looked up in the catalogue. With 5 estimated minutes its foot starts
    // "5 min · " and ends with the availability label, while a planned one keeps "Coming soon".
    if (!plannedGame(game)) {
        foot = QString::number(game.estimatedMinutes) + QStringLiteral(" min · ") +
               activityAvailabilityLabel(DevelopmentalCatalogue::byId(game.id).availability());
    }
    m_foot = cardLabel(foot, this, QStringLiteral("hub-card-foot"),
                       QStringLiteral("color: %1; font-size: 11px; font-weight: 700;").arg(accent.name()));
    column->addWidget(m_foot);
    // The card itself takes the keyboard focus, not its labels, so it needs a name of its own for
    // screen readers.
    setAccessibleName(title);
}

QString ArcadeGameCard::titleText() const
{
    return m_title->text();
}

QString ArcadeGameCard::summaryText() const
{
    return m_summary->text();
}

QString ArcadeGameCard::footText() const
{
    return m_foot->text();
}

// Gives an empty string when the card has no mark.
QString ArcadeGameCard::markText() const
{
    return m_mark ? m_mark->text() : QString();
}

// Takes the larger value because a box layout answers -1 when none of its items depends on width,
// and because a card must not be squeezed below its layout's minimum.
int ArcadeGameCard::heightForWidth(int width) const
{
    return std::max(layout()->heightForWidth(width), layout()->minimumSize().height());
}

// Acts on release, and only inside the card, so a press can be cancelled by dragging off before
// letting go.
void ArcadeGameCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && reacts()) {
        // The open action may lead to a rebuild that clears this very card. The call stays valid
        // because clear() defers the deletion, and nothing in the card is touched afterwards.
        m_open(m_game);
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

// Gives keyboard users the same action as a click. Other keys, and these three while the card does
// not react, go to the base class so that a parent can handle them.
void ArcadeGameCard::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && reacts()) {
        m_open(m_game);
        return;
    }
    QFrame::keyPressEvent(event);
}

// Paints the whole background itself and does not call the base class, so a frame style set on the
// card would not show. The mint outline is the sign of keyboard focus.
void ArcadeGameCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 22, 22);
    painter.fillPath(path, QColor(kFill));
    if (hasFocus()) {
        painter.setPen(QPen(QColor(kMint), 2));
        painter.drawPath(path);
    }
}

ArcadeCardGridLayout::ArcadeCardGridLayout(QWidget *parent) : QLayout(parent)
{
    // arrange() uses the full rectangle and does not read margins, so they have to stay at zero.
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items but not the widgets they wrap, which belong to their parent widget.
ArcadeCardGridLayout::~ArcadeCardGridLayout()
{
    qDeleteAll(m_items);
}

int ArcadeCardGridLayout::columnsFor(int width)
{
    if (width >= 750)
        return 3;
    return width >= 460 ? 2 : 1;
}

// Shares out what is left after the gaps: 750 in three columns gives (750 - 24) / 3 = 242. The
// division rounds down, so 752 also gives 242 and leaves 2 pixels free at the right. `columns`
// must be at least 1.
int ArcadeCardGridLayout::cardWidth(int width, int columns)
{
    return (width - (columns * kGap - kGap)) / columns;
}

// Reached through QLayout::addWidget(). The layout owns the item from here until takeAt() hands it
// out.
void ArcadeCardGridLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *ArcadeCardGridLayout::takeAt(int index)
{
    // A null result past the end is what stops loops such as the one in clear(). For a valid index
    // the caller becomes the owner of the item.
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QSize ArcadeCardGridLayout::sizeHint() const
{
    // 750 is the narrowest width with three columns, and the height is measured for that same
    // width.
    return QSize(750, heightForWidth(750));
}

QSize ArcadeCardGridLayout::minimumSize() const
{
    // Leaves the height at 0 because it depends on the width and comes from heightForWidth().
    return QSize(160, 0);
}

int ArcadeCardGridLayout::heightForWidth(int width) const
{
    // Measures without moving any item, so it can be called at any time.
    return arrange(QRect(0, 0, width, 0), false);
}

void ArcadeCardGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Serves both measuring and placing, so the two cannot disagree. Returns the height used: five
// cards at width 750 make rows of three and two, and with row heights 180 and 200 the result is
// 180 + 12 + 200 = 392. No items give 0.
int ArcadeCardGridLayout::arrange(const QRect &rect, bool apply) const
{
    const int columns = columnsFor(rect.width());
    // Keeps the width positive when the rectangle is still empty: width 0 means one column of 0,
    // raised to 1.
    const int width = std::max(1, cardWidth(rect.width(), columns));
    int y = rect.y();
    for (int start = 0; start < m_items.size(); start += columns) {
        int rowHeight = 0;
        const int end = std::min<int>(start + columns, int(m_items.size()));
        for (int i = start; i < end; ++i) {
            QLayoutItem *item = m_items[i];
            rowHeight = std::max(rowHeight, item->hasHeightForWidth() ? item->heightForWidth(width)
                                                                      : item->sizeHint().height());
        }
        // Placing waits until the whole row is measured, since each card gets the height of the
        // tallest. At width 750 the cards start at 0, 254 and 508 from the left edge, and the last
        // ends at 750.
        if (apply) {
            for (int i = start; i < end; ++i)
                m_items[i]->setGeometry(QRect(rect.x() + (i - start) * (width + kGap), y, width, rowHeight));
        }
        // The gap is added only when another row follows, so no empty strip is left at the bottom.
        y += rowHeight + (end < m_items.size() ? kGap : 0);
    }
    return y - rect.y();
}

namespace ArcadeHubWidgets {

QWidget *sectionTitle(const QString &title, const std::optional<QString> &action, std::function<void()> onAction)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("hub-section-title"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *label = plainLabel(title, row, QStringLiteral("hub-section-title-text"));
    label->setStyleSheet(QStringLiteral("color: white; font-size: 22px; font-weight: 800;"));
    layout->addWidget(label, 1);
    // `onAction` is used only when there is an action text. The title's stretch pushes the button
    // to the right edge.
    if (action) {
        auto *button = new QToolButton(row);
        button->setObjectName(QStringLiteral("hub-section-title-action"));
        button->setText(*action);
        button->setAutoRaise(true);
        // The size rule comes last so that it wins over an equally specific rule in the shared
        // style.
        button->setStyleSheet(lookSheet(QString::fromLatin1(kArcadeTextButtonStyle))
                              + QStringLiteral("QToolButton { font-size: 13px; }"));
        // The handler keeps its own copy of `onAction`, and an empty one makes the click do
        // nothing.
        QObject::connect(button, &QToolButton::clicked, row, [onAction] {
            if (onAction)
                onAction();
        });
        layout->addWidget(button);
    }
    return row;
}

QWidget *empty(const QString &message)
{
    QLabel *label = plainLabel(message, nullptr, QStringLiteral("hub-empty-text"));
    label->setStyleSheet(lookSheet(QStringLiteral("color: %arcade.lavender%;")));
    auto *panel = new SpacePanel(label);
    panel->setObjectName(QStringLiteral("hub-empty"));
    return panel;
}

QLabel *pill(const QString &text, const QColor &colour)
{
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("hub-pill"));
    // Shows the text literally, so markup characters in it are not read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; font-size: 11px; font-weight: 800; "
                                        "border-radius: 9px; padding: 3px 8px;")
                             .arg(colour.name(), hubElementRgba(colour, 0.12)));
    return label;
}

QToolButton *textLink(const QString &text, const QString &objectName, std::function<void()> onClick, const QIcon &icon)
{
    auto *button = new QToolButton;
    button->setObjectName(objectName);
    button->setText(text);
    // A tool button shows only its icon by default once it has one, so the style must change too
    // or the text would vanish. Without an icon the default already shows the text.
    if (!icon.isNull()) {
        button->setIcon(icon);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(lookSheet(QStringLiteral("QToolButton { color: %arcade.mint%; font-weight: 700; }")));
    QObject::connect(button, &QToolButton::clicked, button, [onClick] {
        if (onClick)
            onClick();
    });
    return button;
}

QToolButton *catalogueRefresh(const ArcadeCopy &copy)
{
    auto *button = new QToolButton;
    button->setObjectName(QStringLiteral("hub-catalogue-refresh"));
    // Sets only the first text. The owning page must set it again from catalogueRefreshText() when
    // the language changes, as ArcadePlayPage::refresh() does.
    button->setText(catalogueRefreshText(copy));
    button->setIcon(LessonIcons::replay(QColor::fromRgba(ArcadeColour::lavender)));
    button->setIconSize(QSize(18, 18));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setEnabled(false);
    return button;
}

QString catalogueRefreshText(const ArcadeCopy &copy)
{
    return copy.afrikaans() ? QStringLiteral("Herlaai speletjies") : QStringLiteral("Refresh games");
}

QWidget *heading(const QString &title, const QString &subtitle)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("hub-heading"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel *titleLabel = plainLabel(title, box, QStringLiteral("hub-heading-title"));
    titleLabel->setStyleSheet(QStringLiteral("color: white; font-size: 26px; font-weight: 800;"));
    column->addWidget(titleLabel);
    QLabel *subtitleLabel = plainLabel(subtitle, box, QStringLiteral("hub-heading-subtitle"));
    subtitleLabel->setStyleSheet(lookSheet(QStringLiteral("color: %arcade.lavender%;")));
    column->addWidget(subtitleLabel);
    return box;
}

void clear(QLayout *layout)
{
    // Taking index 0 each time empties the layout from the front until takeAt() returns null.
    // Stretches are neither widget nor layout and are simply deleted.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // A card may be clearing its own page from its click.
            widget->hide();
            // Detaches the widget at once, so the old parent no longer counts it among its
            // children while it waits for deletion.
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            // A nested layout is its own item, so its contents must be cleared before the delete
            // below destroys it.
            clear(inner);
        }
        delete item;
    }
}

// Cards follow the order of `games` and show their own summaries, as no reason is passed. An empty
// list gives a grid of height 0.
QWidget *gameGrid(const QList<ArcadeGameDefinition> &games, const ArcadeCardContext &context)
{
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("hub-game-grid"));
    auto *layout = new ArcadeCardGridLayout(grid);
    for (const ArcadeGameDefinition &game : games)
        layout->addWidget(new ArcadeGameCard(game, context, std::nullopt, grid));
    return grid;
}

QWidget *mergedGrid(const QList<PlayerCatalogueEntry> &entries, const ArcadeCardContext &context)
{
    QList<ArcadeGameDefinition> games;
    for (const PlayerCatalogueEntry &entry : entries) {
        // An entry without a definition has nothing to build a card from and is left out, so the
        // grid can hold fewer cards than there are entries.
        if (entry.definition())
            games.append(*entry.definition());
    }
    return gameGrid(games, context);
}

int railHeight(double textScale)
{
    // A scale of 1.5 gives 333, anything below 1.0 stays at 222, and 3.0 is held at 2.5 and gives
    // 555.
    return int(222 * std::clamp(textScale, 1.0, 2.5));
}

QWidget *rail(const QList<ArcadeGameDefinition> &games, const ArcadeCardContext &context,
              const QHash<QString, QString> &reasons, double textScale)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (const ArcadeGameDefinition &game : games) {
        // Tests for the key and not for the text, so an empty reason still replaces the summary.
        auto *card = new ArcadeGameCard(game, context,
                                        reasons.contains(game.id) ? std::optional<QString>(reasons.value(game.id))
                                                                  : std::nullopt,
                                        row);
        card->setFixedWidth(kRailCardWidth);
        layout->addWidget(card);
    }
    // Keeps a short row at the left instead of spreading its cards out.
    layout->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("hub-rail"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the row fill a wide viewport, yet it does not shrink below its cards: three need 3 *
    // 210 + 2 * 12 = 654 pixels, and a narrower viewport scrolls sideways.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSeeThroughPage(scroll, row);
    scroll->setFixedHeight(railHeight(textScale));
    return scroll;
}

} // namespace ArcadeHubWidgets
