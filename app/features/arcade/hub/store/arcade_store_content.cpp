/*
 * Builds the arcade store page and its item cards as plain widget snapshots: a change of wallet,
 * filter, page, busy state or column count replaces the whole body instead of updating widgets in
 * place. The wallet's own catalogue is merged with the loaded one, filtered, sorted and split into
 * physical rewards and the paged collection, and each item becomes a card whose label and button
 * depend on ownership, price and XP. A refresh runs as a coroutine that shows cached items first
 * and then the loaded ones. A generation counter, raised by each new refresh and each change of
 * account, player or session, makes older runs stop before they touch the page.
 */
#include "features/arcade/hub/store/arcade_store_content.h"

#include "features/arcade/hub/assets/store_catalogue_cache.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "features/arcade/hub/revez/revez_amount.h"
#include "features/players/revez/revez_store.h"
#include "features/arcade/hub/store/cosmetic_preview.h"
#include "core/error_zone.h"
#include "features/rewards/ledger/rewards/reward_presentation.h"
#include "features/rewards/ledger/zoralune_text.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/wrap_layout.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/look_sheet.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

const QColor kStoreGold = QColor::fromRgba(ArcadeColour::revezGold);
const QColor kStoreMuted = QColor::fromRgba(ArcadeColour::storeMuted);
const QColor kCardFill = QColor::fromRgba(ArcadeColour::panel);
const QColor kCardBorder = QColor::fromRgba(ArcadeColour::panelBorder);

// Turns points into pixels by 4/3 and rounds: 12 points give 16 px, 19 points give 25 px. The
// object name is set only when one is passed, so unnamed labels keep whatever zoraluneText gave
// them.
QLabel *storeText(const QString &text, QWidget *parent, qreal pointSize, bool bold = false,
                  const QColor &colour = Qt::white, const QString &objectName = QString())
{
    // Points at the desktop's 96 dots per inch.
    QLabel *label = zoraluneText(text, parent, int(std::lround(pointSize * 4 / 3)), bold, colour);
    label->setWordWrap(true);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

// A one-colour icon of a text glyph.
QIcon glyphIcon(const QString &glyph, const QColor &colour)
{
    QPixmap pixmap(40, 40);
    // A new pixmap starts with undefined pixels, so it must be cleared before the glyph is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font = painter.font();
    font.setPixelSize(30);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

bool ownedBy(const ArcadeCosmetic &item, const RevezWallet &wallet)
{
    return wallet.owns(item);
}

// Tells whether the wallet permits equipping (owned) or buying (not owned), without looking at the
// price. actionLabel relies on that gap: an item that is actionable but not affordable gets the
// "more REVEZ needed" text.
bool actionable(const ArcadeCosmetic &item, const RevezWallet &wallet)
{
    if (ownedBy(item, wallet))
        return wallet.canEquip && !item.showcaseOnly();
    return wallet.canPurchase && item.available && item.purchasable();
}

bool affordable(const ArcadeCosmetic &item, const RevezWallet &wallet)
{
    // Prices are whole REVEZ and the balance is in thousandths, so an item priced 25 needs 25000
    // units. An unavailable wallet affords nothing, not even an item priced 0.
    return !wallet.unavailable && wallet.balanceUnits() >= item.price * 1000;
}

// The "category:" prefix keeps category names apart from kind names: a category called "badge" is
// matched by "category:badge", while the plain "badge" matches the kind. No filter lets every item
// through.
bool matchesFilter(const ArcadeCosmetic &item, const std::optional<QString> &filter)
{
    if (!filter)
        return true;
    if (item.category && QStringLiteral("category:") + *item.category == *filter)
        return true;
    // An item with a collection kind is judged by that kind's name alone; it does not fall back to
    // its cosmetic kind when the names differ.
    if (const std::optional<CollectionKind> collection = item.collectionKind())
        return collectionKindName(*collection) == *filter;
    return cosmeticKindName(item.kind) == *filter;
}

// Compares by sortOrder, then puts the profile avatar first, then priced items before free ones,
// then cheaper before dearer. With equal sortOrder, prices 0, 30 and 10 come out as 10, 30, 0.
// Full ties return false both ways, as the sort requires.
bool storeOrder(const ArcadeCosmetic &a, const ArcadeCosmetic &b)
{
    if (a.sortOrder != b.sortOrder)
        return a.sortOrder < b.sortOrder;
    const bool aProfile = a.id == QLatin1String("avatar_profile");
    const bool bProfile = b.id == QLatin1String("avatar_profile");
    if (aProfile != bProfile)
        return aProfile;
    if ((a.price > 0) != (b.price > 0))
        return a.price > 0;
    return a.price < b.price;
}

// Sets the flag once the loader has delivered, so the caller can tell a real catalogue from a
// fallback value. If the loader throws, the flag stays false and the exception passes on. The
// parameters are taken by value because the coroutine still needs them after it has been
// suspended.
QCoro::Task<StoreCatalogue> loadMarked(ArcadeStoreContent::CatalogueLoader loader, std::shared_ptr<bool> ran)
{
    StoreCatalogue catalogue = co_await loader();
    *ran = true;
    co_return catalogue;
}

} // namespace

const QString ArcadeStoreContent::kRefreshFailedText =
    QStringLiteral("Could not refresh the store. Your saved collection is still available.");

// ---------------------------------------------------------------------------------------------
// StoreItemCard

bool StoreItemCard::worn(const ArcadeCosmetic &item, const RevezWallet &wallet)
{
    // At most the selected item of a kind counts as worn, and a showcase item does not count even
    // when the ids match.
    return !item.showcaseOnly() && wallet.selected(item.kind).id == item.id;
}

// The first matching test wins, so the order of the tests is part of the result. Later lines lean
// on what earlier ones have ruled out; moving one changes the text for items that meet several
// conditions.
QString StoreItemCard::actionLabel(const ArcadeCosmetic &item, const RevezWallet &wallet)
{
    const bool owned = ownedBy(item, wallet);
    const bool physical = item.physicalReward();
    const bool canAct = actionable(item, wallet);
    // Comes before the sold-out test so that a learner who has redeemed a reward is still told to
    // collect it after the stock has run out.
    if (physical && owned)
        return QStringLiteral("Redeemed · collect at your centre");
    if (item.soldOut())
        return QStringLiteral("Sold out");
    if (owned && item.showcaseOnly() && !physical)
        return QStringLiteral("Collected");
    if (worn(item, wallet))
        return QStringLiteral("Equipped");
    if (canAct && owned && !physical)
        return QStringLiteral("Use this look");
    if (canAct && affordable(item, wallet))
        return QStringLiteral("Get · %1 REVEZ").arg(item.price);
    // Reached when the item may be bought but the balance is short. At price 25 and a balance of
    // 18500 units, the missing 6500 units are what gets formatted.
    if (canAct)
        return RevezWallet::formatUnits(item.price * 1000 - wallet.balanceUnits()) + QStringLiteral(" more REVEZ needed");
    // An owned item that gets this far can be neither worn now nor equipped, for instance because
    // the wallet does not allow equipping.
    if (owned)
        return QStringLiteral("In your collection");
    if (physical)
        return QStringLiteral("Refresh availability");
    if (item.acquisitionMode == QLatin1String("UNLOCK_ONLY")) {
        if (!item.unlockXp)
            return QStringLiteral("Discover with XP");
        // With an unlock at 500 XP and a total of 320 the label asks for 180 more. Once the total
        // reaches the threshold, the item is still not owned, so the label below asks the player
        // to connect.
        if (wallet.totalXp < *item.unlockXp)
            return QStringLiteral("Earn %1 more XP").arg(*item.unlockXp - wallet.totalXp);
        return QStringLiteral("Connect to collect");
    }
    if (item.acquisitionMode == QLatin1String("GRANT_ONLY"))
        return QStringLiteral("Special reward");
    return QStringLiteral("Store preview");
}

// An owned look can be put on whatever the balance is, while an item not yet owned must also be
// affordable. The button that names a shortfall is therefore disabled, as is that of the item
// being worn.
bool StoreItemCard::actionEnabled(const ArcadeCosmetic &item, const RevezWallet &wallet, bool busy)
{
    const bool owned = ownedBy(item, wallet);
    return !busy && !worn(item, wallet) && actionable(item, wallet)
           && ((owned && !item.physicalReward()) || affordable(item, wallet));
}

// Reads the item and wallet once and builds a fixed picture of them. The page shows later changes
// by making new cards, not by updating this one.
StoreItemCard::StoreItemCard(const ArcadeCosmetic &item, const RevezWallet &wallet, bool busy, const QString &avatarPath,
                             std::function<void(const ArcadeCosmetic &)> onPurchase, QWidget *parent)
    : QFrame(parent), m_item(item), m_accent(arcadeAccent(wallet))
{
    setObjectName(QStringLiteral("store-item-card"));
    // The grid gives every card its share of the width, however long a label is.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const bool owned = ownedBy(item, wallet);
    const bool isWorn = worn(item, wallet);
    m_highlighted = isWorn;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    auto *previewArea = new QWidget(this);
    // The fixed height makes the names in a row of cards start at the same level, whatever size
    // each preview has.
    previewArea->setFixedHeight(104);
    auto *previewLayout = new QVBoxLayout(previewArea);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(new CosmeticPreview(item, wallet, avatarPath, previewArea), 0, Qt::AlignCenter);
    column->addWidget(previewArea);

    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    nameRow->addWidget(storeText(item.name, this, 19, true, Qt::white, QStringLiteral("store-item-name")), 1);
    if (owned) {
        auto *check = new QLabel(this);
        check->setObjectName(isWorn ? QStringLiteral("store-worn-check") : QStringLiteral("store-owned-check"));
        const QIcon icon = isWorn ? LessonIcons::checkCircle(m_accent) : LessonIcons::check(m_accent);
        check->setPixmap(icon.pixmap(20, 20));
        nameRow->addWidget(check, 0, Qt::AlignTop);
    }
    column->addLayout(nameRow);
    column->addWidget(storeText(item.description, this, 12, false, kStoreMuted, QStringLiteral("store-item-description")));

    if (item.physicalReward()) {
        QString stock;
        // Sold out is tested first, so a missing quantity means "not known" here and not "none
        // left".
        if (item.soldOut())
            stock = QStringLiteral("Sold out");
        else if (!item.remainingQuantity)
            stock = QStringLiteral("Refresh to check availability");
        else
            stock = QStringLiteral("%1 available across participating centres").arg(*item.remainingQuantity);
        m_stock = storeText(stock, this, 12, true, kStoreGold, QStringLiteral("store-item-stock"));
        column->addWidget(m_stock);
    }

    if (!owned && item.unlockXp) {
        const qint64 target = *item.unlockXp;
        column->addWidget(storeText(QStringLiteral("Unlocks at %1 XP").arg(target), this, 12, true, kStoreGold,
                                    QStringLiteral("store-item-target")));
        m_xpBar = new QProgressBar(this);
        m_xpBar->setObjectName(QStringLiteral("store-item-xp"));
        // The bar counts in thousandths of the target because it takes int values, while the XP
        // target is 64-bit and might not fit.
        m_xpBar->setRange(0, 1000);
        m_xpBar->setTextVisible(false);
        m_xpBar->setFixedHeight(8);
        // A total of 320 against a target of 500 gives 0.64 and a bar value of 640. XP beyond the
        // target is held at 1000, and a target of zero or less shows an empty bar instead of
        // dividing by it.
        const double share = target > 0 ? std::clamp(double(wallet.totalXp) / double(target), 0.0, 1.0) : 0.0;
        m_xpBar->setValue(int(std::lround(share * 1000)));
        column->addWidget(m_xpBar);
        column->addWidget(storeText(QStringLiteral("%1 / %2 XP").arg(wallet.totalXp).arg(target), this, 12, false,
                                    kStoreMuted, QStringLiteral("store-item-progress")));
    }
    // Takes up the spare height, so the buttons of cards in one grid row line up at the bottom.
    column->addStretch(1);

    const QColor colour = owned ? m_accent : kStoreGold;
    const QIcon icon = isWorn
        ? LessonIcons::check(QColor::fromRgba(ArcadeColour::ink))
        : glyphIcon(owned ? QStringLiteral("✨") : QStringLiteral("🛍"), QColor::fromRgba(ArcadeColour::ink));
    // Stays empty when the item cannot be acted on or no callback was given. The lambda copies the
    // item because the constructor's reference points into a list that is gone by the time of a
    // click.
    std::function<void()> action;
    if (actionEnabled(item, wallet, busy) && onPurchase)
        action = [onPurchase, item] { onPurchase(item); };
    m_button = new SpaceButton(actionLabel(item, wallet), icon, colour, 14, std::move(action), this);
    m_button->setObjectName(QStringLiteral("store-item-action"));
    column->addWidget(m_button);
}

void StoreItemCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_highlighted ? m_accent : kCardBorder, m_highlighted ? 2.5 : 1));
    painter.setBrush(kCardFill);
    // The widest pen is 2.5, which reaches 1.25 outside the path, so the 1.5 inset keeps the
    // highlighted border from being cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 22, 22);
}

// ---------------------------------------------------------------------------------------------
// ArcadeStoreContent

ArcadeStoreContent::ArcadeStoreContent(RevezWallet wallet, PurchaseAction onPurchase, bool busy, QString avatarPath,
                                       QString playerKey, CatalogueLoader loadCatalogue, QWidget *parent)
    : QWidget(parent),
      m_wallet(std::move(wallet)),
      m_onPurchase(std::move(onPurchase)),
      m_busy(busy),
      m_avatarPath(std::move(avatarPath)),
      m_playerKey(std::move(playerKey)),
      m_loadCatalogue(std::move(loadCatalogue))
{
    setObjectName(QStringLiteral("arcade-store-content"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, [this] { scopeChanged(); });
    // Needed although refresh() also rebuilds: without a rewards account or a loader, refresh()
    // returns at once and the page would stay empty.
    rebuild();
    refresh();
}

ArcadeStoreContent::~ArcadeStoreContent()
{
    // Results still on their way belong to a closed page.
    ++m_generation;
}

// The limits belong to the wider layout: 900 gives three columns, 899 and 580 give two, 579 gives
// one.
int ArcadeStoreContent::columnsFor(int width)
{
    if (width >= 900)
        return 3;
    if (width >= 580)
        return 2;
    return 1;
}

void ArcadeStoreContent::setWallet(const RevezWallet &wallet)
{
    const bool switched = wallet.rewardAccount != m_wallet.rewardAccount;
    // Must be stored before the branch, since both ways rebuild from m_wallet. A different rewards
    // account drops the loaded catalogue; the same account keeps the items, the page and a running
    // refresh.
    m_wallet = wallet;
    if (switched)
        scopeChanged();
    else
        rebuild();
}

void ArcadeStoreContent::setBusy(bool busy)
{
    // Only the step from busy to idle reloads the catalogue, so repeated calls with false rebuild
    // the page but start no new load.
    const bool ended = m_busy && !busy;
    m_busy = busy;
    rebuild();
    if (ended)
        refresh();
}

void ArcadeStoreContent::setPlayerKey(const QString &playerKey)
{
    if (playerKey == m_playerKey)
        return;
    m_playerKey = playerKey;
    scopeChanged();
}

// Forgets everything loaded for the former account, player or session; the chosen filter stays.
// Raising the generation makes a running refresh give up at its next check. Such a run no longer
// clears m_loading, so that has to happen here, before refresh() possibly returns without starting
// another.
void ArcadeStoreContent::scopeChanged()
{
    ++m_generation;
    m_items = StoreCatalogue();
    m_page = 0;
    m_error.reset();
    m_loading = false;
    rebuild();
    refresh();
}

void ArcadeStoreContent::setFilter(const std::optional<QString> &filter)
{
    m_filter = filter;
    // Another filter gives a list of another length, so the old page number would mean nothing.
    m_page = 0;
    rebuild();
}

void ArcadeStoreContent::setPage(int page)
{
    // Stored as given; the range is applied when the page is shown, because the number of pages
    // can change later.
    m_page = page;
    rebuild();
}

void ArcadeStoreContent::refresh()
{
    if (!m_wallet.rewardAccount || !m_loadCatalogue)
        return;
    // Overtakes any run still under way: with two refreshes in flight, only the later one may
    // change the page.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    rebuild();
    ErrorZone::launch(runRefresh(generation), this);
}

// Works in three stages: resolve the scope, show its cached items, then load and store the new
// ones. The page can be deleted or moved to another scope during each co_await, so the members are
// used again only after self and the generation have been checked.
QCoro::Task<> ArcadeStoreContent::runRefresh(quint64 generation)
{
    QPointer<ArcadeStoreContent> self(this);
    // Copied up front so that the cache is read and written under the same player key, even if the
    // page's key changes in between.
    const QString key = m_playerKey;
    const CatalogueLoader loader = m_loadCatalogue;
    std::optional<QString> scope;
    try {
        scope = co_await resolveCurrentSyncScope();
    } catch (const std::exception &) {
        // An unresolved scope only costs the cache: the load below still runs, but nothing is read
        // from or written to the cache.
        scope.reset();
    }
    // self must be tested first, as current() is a member call on the page.
    if (!self || !current(generation))
        co_return;
    if (scope && SessionScopeChanges::steady()) {
        m_items = StoreCatalogueCache::read(*scope, key);
        rebuild();
    }

    // The guard hands back its empty fallback when it declines to load: the page then keeps
    // what it shows and writes nothing.
    auto ran = std::make_shared<bool>(false);
    std::optional<StoreCatalogue> loaded;
    bool failed = false;
    try {
        StoreCatalogue result = co_await loadRewardsPresentation<StoreCatalogue>(
            [loader, ran] { return loadMarked(loader, ran); }, StoreCatalogue());
        // Without this test the empty fallback would replace the items on show and be written to
        // the cache.
        if (*ran)
            loaded = std::move(result);
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self || !current(generation))
        co_return;
    if (failed) {
        // m_items is left alone, so the message appears above the items already shown.
        m_error = kRefreshFailedText;
    } else if (loaded && SessionScopeChanges::steady()) {
        m_items = *loaded;
        if (scope) {
            std::optional<QString> now;
            // The session may have changed while the catalogue was loading, so the scope is
            // resolved again and compared. A failure here leaves it unset, which does not equal
            // the known scope, and the write is skipped.
            try {
                now = co_await resolveCurrentSyncScope();
            } catch (const std::exception &) {
                now.reset();
            }
            // Uses nothing but local copies, so it may stand before the check on the page: a
            // catalogue that has arrived is kept even if the page has closed.
            if (now == scope)
                StoreCatalogueCache::write(*scope, key, *loaded);
            if (!self || !current(generation))
                co_return;
        }
    }
    // Cleared before the rebuild, which picks the refresh button's text and action from it.
    m_loading = false;
    rebuild();
    // Also sent after a failed or declined load. A run that was overtaken has already returned and
    // sends nothing.
    Q_EMIT refreshed();
}

QList<ArcadeCosmetic> ArcadeStoreContent::listed() const
{
    // The ownership test passed to the merge holds its own copy of the wallet and so does not
    // depend on this object.
    const RevezWallet wallet = m_wallet;
    const QList<ArcadeCosmetic> merged = mergeStoreCatalogue(
        wallet.catalogue(), m_items, [wallet](const ArcadeCosmetic &item) { return wallet.owns(item); });
    QList<ArcadeCosmetic> kept;
    for (const ArcadeCosmetic &item : merged) {
        if (!item.retiredAvatar() && matchesFilter(item, m_filter))
            kept.append(item);
    }
    // Stable, so items that storeOrder ranks as equal stay in the order of the merge and do not
    // swap places between rebuilds.
    std::stable_sort(kept.begin(), kept.end(), storeOrder);
    return kept;
}

QList<ArcadeCosmetic> ArcadeStoreContent::physicalRewards() const
{
    QList<ArcadeCosmetic> physical;
    for (const ArcadeCosmetic &item : listed()) {
        if (item.physicalReward())
            physical.append(item);
    }
    return physical;
}

QList<ArcadeCosmetic> ArcadeStoreContent::collection() const
{
    QList<ArcadeCosmetic> items;
    for (const ArcadeCosmetic &item : listed()) {
        if (!item.physicalReward())
            items.append(item);
    }
    return items;
}

// Rounds up: kPageSize items fill one page and one more makes two. An empty collection still
// counts as one page, which keeps the range in shownPage() valid.
int ArcadeStoreContent::pageCount() const
{
    const qsizetype count = collection().size();
    return count == 0 ? 1 : int((count - 1) / kPageSize) + 1;
}

int ArcadeStoreContent::shownPage() const
{
    return std::clamp(m_page, 0, pageCount() - 1);
}

// Searches the current body at every depth, so it finds the cards of both grids. A replaced body
// is no longer part of the search, even if its deletion is still pending.
QList<StoreItemCard *> ArcadeStoreContent::cards() const
{
    return m_body ? m_body->findChildren<StoreItemCard *>() : QList<StoreItemCard *>();
}

void ArcadeStoreContent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilds only when the width crosses a column limit: going from 700 to 800 keeps the cards,
    // 570 to 590 replaces them.
    if (columnsFor(width()) != m_builtColumns)
        rebuild();
}

// Reads m_builtColumns, so rebuild() must set that first. Cards fill row by row: with three
// columns, index 4 lands in row 1, column 1, both counted from 0.
QWidget *ArcadeStoreContent::grid(const QList<ArcadeCosmetic> &items, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("store-grid"));
    auto *layout = new QGridLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(kGap);
    layout->setVerticalSpacing(kGap);
    const int columnCount = m_builtColumns;
    // Equal stretch for every column, used or not, so a lone card in the last row keeps the normal
    // card width.
    for (int column = 0; column < columnCount; ++column)
        layout->setColumnStretch(column, 1);
    for (qsizetype i = 0; i < items.size(); ++i)
        layout->addWidget(new StoreItemCard(items.at(i), m_wallet, m_busy, m_avatarPath, m_onPurchase, holder),
                          int(i / columnCount), int(i % columnCount));
    return holder;
}

void ArcadeStoreContent::rebuild()
{
    if (m_body) {
        QWidget *old = m_body;
        // The click that led here may come from a button inside the old body, so it is deleted
        // later, once control is back in the event loop. Removing the parent takes it out of
        // m_layout at once, and hiding it first keeps it from showing as a window of its own.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    m_builtColumns = columnsFor(width());
    auto *body = new QWidget(this);
    m_body = body;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const QColor accent = arcadeAccent(m_wallet);

    if (m_wallet.rewardAccount) {
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        // Left empty while a load or purchase is running, so a click cannot start another refresh.
        std::function<void()> action;
        if (!m_loading && !m_busy)
            action = [this] { refresh(); };
        auto *button = new SpaceButton(
            m_loading ? QStringLiteral("Refreshing store…") : QStringLiteral("Refresh store"),
            glyphIcon(QStringLiteral("↻"), QColor::fromRgba(ArcadeColour::ink)), accent, 14, std::move(action), body);
        button->setObjectName(QStringLiteral("store-refresh"));
        row->addWidget(button);
        column->addLayout(row);
        if (m_error)
            column->addWidget(storeText(*m_error, body, 13, true, kStoreGold, QStringLiteral("store-error")));
    }

    // The header: the store's welcome and the wallet.
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(24);
    auto *welcome = new QVBoxLayout;
    welcome->addWidget(storeText(QStringLiteral("THE REVEZ STORE"), header, 12, true, kStoreGold));
    welcome->addWidget(storeText(QStringLiteral("Build your Zoralune collection."), header, 24, true));
    welcome->addWidget(storeText(QStringLiteral("Start with Yarla. Collect friends, looks and treasures."), header, 13,
                                 false, kStoreMuted));
    headerRow->addLayout(welcome, 1);
    auto *walletColumn = new QVBoxLayout;
    walletColumn->addWidget(storeText(QStringLiteral("YOUR WALLET"), header, 12, true, kStoreMuted));
    auto *amount = new RevezAmount(0, m_wallet.balanceUnits(), !m_wallet.unavailable, 32, header);
    amount->setObjectName(QStringLiteral("store-balance"));
    walletColumn->addWidget(amount);
    walletColumn->addWidget(storeText(m_wallet.formattedEarned() + QStringLiteral(" earned · ") + m_wallet.formattedSpent()
                                          + QStringLiteral(" spent"),
                                      header, 12, false, kStoreMuted, QStringLiteral("store-earned-spent")));
    headerRow->addLayout(walletColumn);
    column->addWidget(new SpacePanel(header, 20, std::nullopt, std::nullopt, body));

    if (m_wallet.unavailable || m_wallet.rewardAccount)
        column->addWidget(storeText(RevezStore::accountNotice(m_wallet), body, 13, true, kStoreGold,
                                    QStringLiteral("store-account-notice")));
    column->addWidget(storeText(QStringLiteral("XP builds your rank. REVEZ buys rewards. Spending REVEZ never spends your XP."),
                                body, 13, false, kStoreMuted));

    // Listed once and split here; physicalRewards() and collection() would each repeat the merge
    // and the sort.
    const QList<ArcadeCosmetic> items = listed();
    QList<ArcadeCosmetic> physical;
    QList<ArcadeCosmetic> collection;
    for (const ArcadeCosmetic &item : items)
        (item.physicalReward() ? physical : collection).append(item);

    // The collection's heading sits in this block too, since it is needed only to set the
    // collection apart from the rewards above it.
    if (!physical.isEmpty()) {
        column->addWidget(storeText(QStringLiteral("Yarla's real rewards"), body, 20, true));
        column->addWidget(storeText(QStringLiteral("Real treats for your hard work! Redeem with Revez and collect at your "
                                                   "centre. One of each reward per learner."),
                                    body, 13, false, kStoreMuted));
        QWidget *rewards = grid(physical, body);
        rewards->setObjectName(QStringLiteral("store-physical-grid"));
        column->addWidget(rewards);
        column->addWidget(storeText(QStringLiteral("Your Zoralune collection"), body, 20, true));
    }

    // The filter chips: everything, the listed categories, then the kinds.
    auto *chips = new QWidget(body);
    chips->setObjectName(QStringLiteral("store-chips"));
    auto *chipLayout = new WrapLayout(chips, 8);
    const auto addChip = [this, chips, chipLayout, accent](const QString &label, const std::optional<QString> &filter) {
        // QPushButton reads a single ampersand as a shortcut mark, so the visible label is
        // converted, while the accessible name gets the plain text.
        auto *chip = new QPushButton(literalAmpersands(label), chips);
        chip->setAccessibleName(label);
        chip->setObjectName(QStringLiteral("store-chip"));
        chip->setCheckable(true);
        // The mark follows m_filter and not the button's own toggling. Clicking the active chip
        // sets the same filter again, and the rebuilt chip is still checked.
        chip->setChecked(m_filter == filter);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(
            lookSheet(
                QStringLiteral("QPushButton { color: white; background: %arcade.chip%; border: 1px solid "
                               "%arcade.panelBorder%; border-radius: 14px; "
                               "padding: 4px 12px; } QPushButton:checked { background: %1; color: %arcade.ink%; }"))
                .arg(accent.name()));
        connect(chip, &QPushButton::clicked, this, [this, filter] { setFilter(filter); });
        chipLayout->addWidget(chip);
    };
    addChip(QStringLiteral("Everything"), std::nullopt);
    QStringList categories;
    // Taken from the filtered collection, so these chips change with the filter, and categories
    // found only on physical rewards get none. Empty and repeated names are skipped.
    for (const ArcadeCosmetic &item : collection) {
        if (item.category && !item.category->isEmpty() && !categories.contains(*item.category))
            categories.append(*item.category);
    }
    std::sort(categories.begin(), categories.end());
    for (const QString &category : categories)
        addChip(category, QStringLiteral("category:") + category);
    // The second string of each pair must equal the kind name that matchesFilter compares with, or
    // its chip would match nothing; the first is only the visible label.
    const std::pair<const char *, const char *> kinds[] = {
        {"Characters", "character"}, {"Skins", "skin"},    {"Badges", "badge"},   {"Keys", "key"},
        {"Planets", "planet"},       {"Gadgets", "gadget"}, {"Colours", "theme"}, {"Titles", "title"}};
    for (const auto &[label, filter] : kinds)
        addChip(QString::fromLatin1(label), QString::fromLatin1(filter));
    column->addWidget(chips);

    // Must stay the same calculation as pageCount() and shownPage(), so that callers and the page
    // agree on what is shown.
    const int pages = collection.isEmpty() ? 1 : int((collection.size() - 1) / kPageSize) + 1;
    const int shown = std::clamp(m_page, 0, pages - 1);
    // The last page may hold fewer than kPageSize items; mid() then returns just those that are
    // left.
    QWidget *cardsGrid = grid(collection.mid(qsizetype(shown) * kPageSize, kPageSize), body);
    cardsGrid->setObjectName(QStringLiteral("store-collection-grid"));
    column->addWidget(cardsGrid);

    if (pages > 1) {
        auto *pager = new QHBoxLayout;
        auto *previous = new QPushButton(QStringLiteral("Previous items"), body);
        previous->setObjectName(QStringLiteral("store-previous"));
        previous->setEnabled(shown > 0);
        // Steps from the page on show and not from m_page, which may be out of range: with m_page
        // at 5 and three pages, index 2 is shown and this button leads to index 1.
        connect(previous, &QPushButton::clicked, this, [this, shown] { setPage(shown - 1); });
        auto *next = new QPushButton(QStringLiteral("Next items"), body);
        next->setObjectName(QStringLiteral("store-next"));
        next->setEnabled(shown < pages - 1);
        connect(next, &QPushButton::clicked, this, [this, shown] { setPage(shown + 1); });
        pager->addStretch(1);
        pager->addWidget(previous);
        pager->addWidget(storeText(QStringLiteral("Page %1 of %2").arg(shown + 1).arg(pages), body, 13, true, Qt::white,
                                   QStringLiteral("store-page")));
        pager->addWidget(next);
        pager->addStretch(1);
        column->addLayout(pager);
    }

    column->addWidget(storeText(m_wallet.rewardAccount
                                    ? QStringLiteral("Confirmed purchases and your equipped look are saved to this rewards account.")
                                    : QStringLiteral("Your collection and equipped look are saved for this player on this device."),
                                body, 12, false, kStoreMuted, QStringLiteral("store-footer")));
    // Keeps the content at the top when the page is taller than it needs to be.
    column->addStretch(1);
    m_layout->addWidget(body);
}

#include "moc_arcade_store_content.cpp"
