/*
 * Shows what a learner owns as rows of small cards, one section for each kind of collectable. The
 * static collectedItems filters the wallet's catalogue, and the panel's constructor then walks a
 * fixed table of groups and makes either a row of cards or a sentence for an empty group.
 * Everything is built once from the wallet passed in, which is not kept, so a changed wallet needs
 * a new panel. The two buttons only call the functions handed to the constructor. Backgrounds and
 * borders are painted by hand and look up the dashboard's view mode on each paint.
 */
#include "features/student/dashboard/zoralune_collection.h"

#include "features/rewards/ledger/store/store_asset_image.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/student/dashboard/zoralune_journey_widgets.h"
#include "kit/ui/surface_look.h"
#include "kit/ui/text_colour.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

const QColor kCollectionGold = QColor::fromRgba(DashboardColour::revezGold);

// Plain text format shows item names literally, even if they contain markup. A pixelSize of 0
// keeps the label's own font size, since a QFont pixel size must be above zero.
QLabel *collectionLabel(const QString &text, QWidget *parent, int pixelSize = 0, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

// One section of the panel; the empty sentence stands in for the row when no collected item has
// this kind.
struct CollectionGroup
{
    CollectionKind kind;
    QString heading;
    QString empty;
};

// The order of this table is the order on screen. An item whose kind has no entry here gets no
// card, so a new collection kind needs a line in this list.
const QList<CollectionGroup> &collectionGroups()
{
    static const QString grow = QStringLiteral("Explore Zoralune or visit the store to grow your collection.");
    static const QString waiting = QStringLiteral("Your next treasure is waiting in Zoralune.");
    static const QList<CollectionGroup> groups = {
        {CollectionKind::character, QStringLiteral("My characters"), grow},
        {CollectionKind::skin, QStringLiteral("My skins"), grow},
        {CollectionKind::badge, QStringLiteral("My badges"), grow},
        {CollectionKind::key, QStringLiteral("My keys"), waiting},
        {CollectionKind::planet, QStringLiteral("My planets"), waiting},
        {CollectionKind::gadget, QStringLiteral("My gadgets"), grow},
    };
    return groups;
}

// A path made only of spaces counts as no picture, just like a missing one.
bool hasPicture(const ArcadeCosmetic &item)
{
    return item.assetPath.has_value() && !item.assetPath->trimmed().isEmpty();
}

} // namespace

// The active flag adds the extra caption, the thicker gold border and the words in the accessible
// name. It is fixed at construction, so a switch of character needs new cards.
ZoraluneCollectionCard::ZoraluneCollectionCard(const ArcadeCosmetic &item, bool active, QWidget *parent)
    : QWidget(parent), m_itemId(item.id), m_active(active)
{
    // The picture's 88 plus the margin of 12 on each side makes exactly 112.
    setFixedWidth(112);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    // Items without a picture do reach this card when they are unlock only, so a symbol is
    // prepared for each one: a key for keys, a sparkle for the other kinds.
    auto *fallback = collectionLabel(item.collectionKind() == CollectionKind::key ? QStringLiteral("🔑") : QStringLiteral("✨"),
                                     nullptr, 48);
    fallback->setAlignment(Qt::AlignCenter);
    setTextColour(fallback, kCollectionGold);
    auto *picture = new StoreAssetImage(item.assetPath.value_or(QString()), ArtworkFit::contain, 88, 88, fallback, this);
    picture->setFixedSize(88, 88);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    auto *name = collectionLabel(item.name, this, 12, true);
    name->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);
    if (active) {
        auto *now = collectionLabel(QStringLiteral("Exploring now"), this, 11);
        now->setAlignment(Qt::AlignHCenter);
        setTextColour(now, zoraluneTextAccent(parent, kCollectionGold));
        column->addWidget(now);
    }
    // Screen readers get the whole state in one phrase, for example "Yarla, collected, active
    // character".
    setAccessibleName(item.name + QStringLiteral(", collected") + (active ? QStringLiteral(", active character") : QString()));
}

void ZoraluneCollectionCard::paintEvent(QPaintEvent *)
{
    const bool classic = DashboardViewScope::of(this).mode == DashboardViewMode::classic;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor border = m_active ? kCollectionGold
                                   : (classic ? QColor::fromRgba(DashboardColour::missionLineClassic)
                                              : QColor::fromRgba(DashboardColour::slate700));
    painter.setPen(QPen(border, m_active ? 2.0 : 1.0));
    painter.setBrush(classic ? QColor(Qt::white) : QColor::fromRgba(DashboardColour::missionPanel));
    // A pen is centred on its outline, so the 2-wide active border reaches 1 beyond it. The inset
    // of 1 keeps that border inside the widget, where it would otherwise be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 18, 18);
}

// Keeps the catalogue's order, which therefore also becomes the order of the cards within each
// group.
QList<ArcadeCosmetic> ZoraluneCollection::collectedItems(const RevezWallet &wallet)
{
    QList<ArcadeCosmetic> items;
    for (const ArcadeCosmetic &item : wallet.catalogue()) {
        if (!wallet.owns(item) || item.retiredAvatar())
            continue;
        // An owned item without a picture is normally left out; unlock-only items stay and rely on
        // the card's symbol.
        if (hasPicture(item) || item.acquisitionMode == QLatin1String("UNLOCK_ONLY"))
            items.append(item);
    }
    return items;
}

ZoraluneCollection::ZoraluneCollection(const RevezWallet &wallet, std::function<void()> onStore,
                                       std::function<void()> onSwitchCharacter, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("zoralune-collection"));
    const DashboardPalette &palette = DashboardViewScope::paletteOf(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    auto *top = new QHBoxLayout();
    auto *title = collectionLabel(QStringLiteral("My Zoralune Collection"), this, 24, true);
    setTextColour(title, palette.textStrong);
    top->addWidget(title, 1);
    m_store = new QPushButton(QStringLiteral("🛍 Visit the store"), this);
    m_store->setFlat(true);
    // The spoken name leaves out the pictograph that the visible text starts with.
    m_store->setAccessibleName(QStringLiteral("Visit the store"));
    // Platform buttons on the collection's dark card: words and fill of the page's look.
    giveControlItsPageLook(m_store);
    // The callback is copied into the connection, so it outlives the constructor's argument.
    // Calling an empty std::function would throw, hence the test; without a callback the click
    // does nothing.
    connect(m_store, &QPushButton::clicked, this, [onStore] {
        if (onStore)
            onStore();
    });
    top->addWidget(m_store);
    column->addLayout(top);

    // The selected avatar serves twice: for the line below the title and for choosing which card
    // is marked active.
    const ArcadeCosmetic selected = wallet.selected(CosmeticKind::avatar);
    auto *exploring = collectionLabel(QStringLiteral("Exploring with ") + selected.name, this, 14, true);
    setTextColour(exploring, palette.text);
    column->addWidget(exploring);
    // This only adds a hint; the groups below are still built from whatever the wallet holds.
    if (!wallet.rewardAccount) {
        auto *connect = collectionLabel(QStringLiteral("Connect to load your saved collection. Yarla is always yours."), this);
        setTextColour(connect, palette.textMuted);
        column->addWidget(connect);
    }

    // The filter runs once, and each group then picks its own kind from the result.
    const QList<ArcadeCosmetic> items = collectedItems(wallet);
    for (const CollectionGroup &group : collectionGroups()) {
        auto *heading = new ZoraluneEyebrow(group.heading, this);
        column->addWidget(heading);
        auto *row = new QHBoxLayout();
        row->setSpacing(12);
        bool any = false;
        for (const ArcadeCosmetic &item : items) {
            if (item.collectionKind() != group.kind)
                continue;
            any = true;
            // The kind is tested as well as the id, so an item of another kind that shares the
            // avatar's id is not marked.
            const bool active = item.kind == CosmeticKind::avatar && item.id == selected.id;
            row->addWidget(new ZoraluneCollectionCard(item, active, this));
        }
        if (any) {
            // The stretch takes up the spare width and keeps the fixed-width cards together at the
            // left.
            row->addStretch(1);
            column->addLayout(row);
        } else {
            // The row has not joined the column yet and so has no owner; without this delete it
            // would leak.
            delete row;
            auto *empty = collectionLabel(group.empty, this);
            setTextColour(empty, palette.textMuted);
            column->addWidget(empty);
        }
    }

    m_switch = new QPushButton(QStringLiteral("⇄ Switch character"), this);
    m_switch->setAccessibleName(QStringLiteral("Switch character"));
    giveControlItsPageLook(m_switch);
    connect(m_switch, &QPushButton::clicked, this, [onSwitchCharacter] {
        if (onSwitchCharacter)
            onSwitchCharacter();
    });
    column->addWidget(m_switch, 0, Qt::AlignLeft);
    auto *note = collectionLabel(QStringLiteral("Collected badges are treasures. Learning achievements are earned separately."), this, 12);
    setTextColour(note, palette.textMuted);
    column->addWidget(note);
}

// The panel keeps no list of its cards and finds them among its child widgets, so the pointers
// stay owned by the panel.
QList<ZoraluneCollectionCard *> ZoraluneCollection::cards() const
{
    return findChildren<ZoraluneCollectionCard *>();
}

void ZoraluneCollection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool classic = DashboardViewScope::of(this).mode == DashboardViewMode::classic;
    painter.setPen(QPen(classic ? QColor::fromRgba(DashboardColour::missionLineClassic)
                                : QColor::fromRgba(DashboardColour::slate700),
                        1));
    painter.setBrush(zoraluneSurface(this));
    // The inset of half a pixel keeps the whole 1-wide border within the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 28, 28);
}

#include "moc_zoralune_collection.cpp"
