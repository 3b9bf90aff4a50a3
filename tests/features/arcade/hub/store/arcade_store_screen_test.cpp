/*
 * Drives the arcade store widget, its cards and previews, and the Revez amount label through Qt
 * Test, and checks texts, enabled states, paging, filters and refreshes. Wallets come in two
 * sorts: local ones built in memory, which load no catalogue, and reward-account ones saved to and
 * read back from the account store, which refresh on construction. Catalogues reach the widget
 * through a loader function that either asks the fake HTTP service or waits on a gate the test
 * opens. Purchases are recorded as item ids instead of being carried out. init() and cleanup()
 * rebuild the database, session and singletons around each test, and cleanup() first waits for
 * background work to end.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "features/arcade/hub/assets/store_catalogue_cache.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "features/arcade/hub/revez/revez_amount.h"
#include "features/arcade/hub/store/arcade_store_content.h"
#include "features/arcade/hub/store/cosmetic_preview.h"
#include "backend/auth/token_store.h"
#include "features/rewards/ledger/store/store_asset_image.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "data/database/local_database.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_cloud_store.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Player key shared by the fake service, the account store and the catalogue cache. Tests that use
// a local wallet pass "arcade_guest" instead.
const QString kShopper = QStringLiteral("amy");

// A store badge item: `collection` "badge", "key" or "planet", an optional category.
ArcadeCosmetic offer(int n, const QString &collection = QStringLiteral("badge"), const QString &category = QString())
{
    // The base document comes from RewardDocs, so offer(n) and the fake service's storeAnswer({n})
    // give items with the same id, RewardDocs::storeItemId(n).
    QVariantMap json = RewardDocs::storeItem(n);
    json.insert(QStringLiteral("collection"), collection);
    // An empty category leaves the key out of the document, so the item is parsed as one without a
    // category and not as one with an empty name.
    if (!category.isEmpty())
        json.insert(QStringLiteral("category"), category);
    return ArcadeCosmetic::fromStoreJson(json);
}

// A wallet kept on this device, with `balanceUnits` to spend and extra store items.
RevezWallet localWallet(qint64 balanceUnits = 0, const QList<ArcadeCosmetic> &items = {})
{
    // Units are thousandths of a Revez: 80000 units pay for an item priced at 80 Revez.
    RevezWallet wallet = RevezWallet::fromData(0, {});
    wallet.earnedRevezUnits = balanceUnits;
    wallet.storeItems = items;
    return wallet;
}

// Searches the whole widget tree. Labels come before buttons, so the list tells whether a text is
// present, not where it stands on screen.
QStringList texts(const QWidget *root)
{
    QStringList shown;
    for (const QLabel *label : root->findChildren<QLabel *>())
        shown.append(label->text());
    for (const QPushButton *button : root->findChildren<QPushButton *>())
        shown.append(button->text());
    return shown;
}

// Compares the raw button text, in which Qt needs a literal ampersand doubled: the chip for
// "Comets & stars" is found as "Comets && stars". Returns the first match, or null when there is
// none.
QPushButton *buttonNamed(const QWidget *root, const QString &text)
{
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Reads the accessible name because the chip's text carries the doubled ampersand. The order is
// the order of the child widgets, and the tests compare it exactly.
QStringList chipLabels(const QWidget *root)
{
    QStringList labels;
    for (const QPushButton *chip : root->findChildren<QPushButton *>(QStringLiteral("store-chip")))
        labels.append(chip->accessibleName());
    return labels;
}

// cards() holds the cards of the shown page, 18 of 19 items in pagesOfEighteen, so null can also
// mean that the item is on another page.
StoreItemCard *cardOf(const ArcadeStoreContent &content, const QString &id)
{
    for (StoreItemCard *card : content.cards()) {
        if (card->item().id == id)
            return card;
    }
    return nullptr;
}

// Keeps order and duplicates, so comparing the result with a list also checks that nothing extra
// or repeated is there.
QStringList ids(const QList<ArcadeCosmetic> &items)
{
    QStringList list;
    for (const ArcadeCosmetic &item : items)
        list.append(item.id);
    return list;
}

// A catalogue loader whose answers the test gives, one per call. A call still unanswered when the
// loader goes away is answered with an empty catalogue, so that no refresh outlives its test.
struct GatedLoader
{
    // Copies of a SharedResult share one outcome: completing calls[i] here resumes the coroutine
    // that waits on its own copy. The index is the order in which the loads were started.
    QList<SharedResult<StoreCatalogue>> calls;

    // Has to be spelled out, since declaring the copy constructor below, even as deleted,
    // suppresses the implicit default constructor.
    GatedLoader() = default;
    // Not copyable because the function from loader() captures `this`, and a copy would collect no
    // calls.
    GatedLoader(const GatedLoader &) = delete;
    GatedLoader &operator=(const GatedLoader &) = delete;
    ~GatedLoader()
    {
        // The loop also reaches calls the test has answered, so it relies on a second complete()
        // on the same result being harmless.
        for (SharedResult<StoreCatalogue> &call : calls)
            call.complete(StoreCatalogue());
    }

    // The returned function points back at this object, so the gate must be declared before the
    // content that uses it; locals are destroyed in reverse order.
    ArcadeStoreContent::CatalogueLoader loader()
    {
        // The lambda is no coroutine itself. It records the call at once, before anything is
        // awaited, and hands the waiting to wait(), so no suspended frame depends on the lambda's
        // captures.
        return [this]() -> QCoro::Task<StoreCatalogue> {
            SharedResult<StoreCatalogue> answer;
            calls.append(answer);
            return wait(answer);
        };
    }
    // Takes its argument by value so that the coroutine frame owns a copy for as long as it is
    // suspended. A reference would dangle once the lambda has returned.
    static QCoro::Task<StoreCatalogue> wait(SharedResult<StoreCatalogue> answer) { co_return co_await answer; }
};

} // namespace

// The members below are shared by all test functions. The fake service and the configuration
// override last for the whole run, while the rest of the state is renewed in init().
class ArcadeStoreScreenTest : public QObject
{
    Q_OBJECT

private:
    // Declared before m_config, which is built from its origin, and therefore destroyed after it.
    FakeRewardsService m_fake;
    // Optional so that the override can start in initTestCase() and end in cleanupTestCase(),
    // independent of the lifetime of this object.
    std::optional<AppConfigOverride> m_config;
    // Passed to the session start in init(). withoutAScopeTheCacheIsLeftAlone removes the tokens
    // through it to take the scope away.
    SecureStorage m_secure;
    // Held by pointer so that each test gets a new fixture and cleanup() can end it at a chosen
    // point.
    std::unique_ptr<DatabaseFixture> m_fixture;
    // Ids handed to the purchase action, in click order; emptied before each test.
    QList<QString> m_bought;

    ArcadeStoreContent::PurchaseAction recordPurchase()
    {
        // Leaves the wallet untouched, so a click changes nothing but m_bought.
        return [this](const ArcadeCosmetic &item) { m_bought.append(item.id); };
    }

    // The shopper's verified account with 50 Revez and the given store items offered.
    RevezWallet rewardWallet()
    {
        RewardDocs docs = RewardDocs::centreLearner(kShopper).withPolicy();
        // The same document goes to the fake service and into the local store, so the two sides
        // agree about the account.
        const QVariantMap document = docs.map();
        m_fake.setAccount(kShopper, document);
        m_fake.setCloudId(kShopper, QStringLiteral("cloud-1"));
        const QString scope = RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre);
        // The save must finish before the read below, which turns the stored state into the
        // wallet. The wallet thus passes through the account store as a saved account does, and is
        // not assembled by hand.
        awaitTask(RewardAccountStore::instance().save(
            kShopper, scope, RewardAccountSnapshot::fromJson(document, kShopper, RewardDocs::kTenant)));
        const std::optional<RewardAccountState> state = awaitTask(RewardAccountStore::instance().read(kShopper));
        return RevezWallet::fromRewardAccount(*state);
    }

    ArcadeStoreContent::CatalogueLoader serviceLoader(const QString &key = kShopper)
    {
        // The key is captured by value, and the service is looked up at call time, so the loader
        // reaches the instance that init() has set up.
        return [key] { return ArcadeCloudService::instance().store().storeCatalogue(key); };
    }

    static QVariantMap storeAnswer(const QList<int> &numbers)
    {
        QVariantList items;
        for (int n : numbers)
            items.append(RewardDocs::storeItem(n));
        return QVariantMap{{QStringLiteral("schemaVersion"), qint64(1)},
                           {QStringLiteral("items"), items},
                           {QStringLiteral("discoveryRules"), QVariantList()}};
    }

private Q_SLOTS:
    // The override must be in place before the first init(), which already sets up the session and
    // the cloud service.
    void initTestCase() { m_config.emplace(m_fake.origin()); }

    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        // The fixture comes first, because the database opened on the next line and the session
        // started after it are meant to work on this test's own storage.
        m_fixture = std::make_unique<DatabaseFixture>();
        // Waits for the database to be open, so that no test starts while it is still opening.
        awaitTask(LocalDatabase::instance().database());
        startRewardTestSession(m_secure);
        ArcadeCloudService::Timing timing;
        // Two seconds is below the five seconds that the QTRY macros wait by default, so a request
        // that hangs fails in time for the test to see the result.
        timing.requestLimit = std::chrono::milliseconds(2000);
        ArcadeCloudService::resetForTesting(timing);
        m_fake.reset();
        Preferences::instance().clear();
        m_bought.clear();
    }

    void cleanup()
    {
        // Background work must have ended before the lines below take away the services and the
        // database it may be using. The widgets are gone by now, being locals of the test
        // functions.
        QTRY_COMPARE(ErrorZone::running(), 0);
        // Called without a timing, so the shorter request limit from init() is not passed on.
        ArcadeCloudService::resetForTesting();
        m_fixture.reset();
        RewardAccountStore::instance().resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
    }

    void aLocalWalletListsItsBuiltInItems()
    {
        int loads = 0;
        // Should the loader be called, the count goes up and the result never completes, so an
        // unwanted load would show both in `loads` and in loading().
        ArcadeStoreContent content(localWallet(), recordPurchase(), false, QString(), QStringLiteral("arcade_guest"),
                                   [&loads]() -> QCoro::Task<StoreCatalogue> {
                                       ++loads;
                                       return GatedLoader::wait(SharedResult<StoreCatalogue>());
                                   });
        QVERIFY(!content.findChild<QPushButton *>(QStringLiteral("store-refresh")));
        QVERIFY(!content.findChild<QLabel *>(QStringLiteral("store-account-notice")));
        // The wording for a local wallet; a reward account gets a different footer, checked in
        // busyDisablesEverythingAndItsEndRefreshes.
        QCOMPARE(content.findChild<QLabel *>(QStringLiteral("store-footer"))->text(),
                 QStringLiteral("Your collection and equipped look are saved for this player on this device."));
        QCOMPARE(loads, 0);
        QVERIFY(!content.loading());
        for (const ArcadeCosmetic &item : content.collection())
            QVERIFY2(!item.storeItem, qPrintable(item.id));
        QVERIFY(ids(content.collection()).contains(QStringLiteral("frame_orbit")));
        // The sort puts Yarla first among equal sort orders.
        QCOMPARE(content.collection().first().id, QStringLiteral("avatar_profile"));
    }

    void anUnavailableWalletBuysNothing()
    {
        // A reward account that could not be read: it may neither buy nor equip, and its amounts
        // are unknown.
        RevezWallet wallet;
        wallet.rewardAccount = true;
        wallet.unavailable = true;
        wallet.canPurchase = false;
        wallet.canEquip = false;
        // The refresh may ask for the catalogue while the content is built: the gate outlives it.
        GatedLoader gate;
        ArcadeStoreContent content(wallet, recordPurchase(), false, QString(), kShopper, gate.loader());
        // Unknown amounts are drawn as a dash. A zero would claim that the player has nothing.
        QCOMPARE(content.findChild<RevezAmount *>(QStringLiteral("store-balance"))->amountText(), QStringLiteral("—"));
        QCOMPARE(content.findChild<QLabel *>(QStringLiteral("store-account-notice"))->text(),
                 QStringLiteral("Your new rewards account is unavailable. Connect to refresh your XP and Revez."));
        QCOMPARE(content.findChild<QLabel *>(QStringLiteral("store-earned-spent"))->text(), QStringLiteral("— earned · — spent"));
        // Without this check the loop below would pass with no cards at all.
        QVERIFY(!content.cards().isEmpty());
        for (const StoreItemCard *card : content.cards())
            QVERIFY2(!card->button()->isEnabled(), qPrintable(card->item().id));
    }

    void pagesOfEighteen_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("pager");
        // 19 is the smallest count that needs a second page, and 18 fills one page exactly.
        QTest::newRow("19 items") << 19 << QStringLiteral("Page 1 of 2");
        // An empty pager text stands for no page label.
        QTest::newRow("18 items") << 18 << QString();
    }
    void pagesOfEighteen()
    {
        QFETCH(int, count);
        QFETCH(QString, pager);
        QList<ArcadeCosmetic> planets;
        // Under the planet filter the list holds just these items, so its size must equal `count`;
        // a built-in planet would break the sums below.
        for (int n = 1; n <= count; ++n)
            planets.append(offer(n, QStringLiteral("planet")));
        // No loader is given: a local wallet does not refresh, so an empty function is enough.
        ArcadeStoreContent content(localWallet(0, planets), recordPurchase(), false, QString(), QStringLiteral("arcade_guest"), {});
        QTest::mouseClick(buttonNamed(&content, QStringLiteral("Planets")), Qt::LeftButton);
        QCOMPARE(content.filter(), std::optional<QString>(QStringLiteral("planet")));
        QCOMPARE(content.collection().size(), count);
        QLabel *page = content.findChild<QLabel *>(QStringLiteral("store-page"));
        // With a single page the label is absent, not merely hidden or set to "Page 1 of 1".
        if (pager.isEmpty()) {
            QVERIFY(!page);
            QCOMPARE(content.cards().size(), 18);
            return;
        }
        QCOMPARE(page->text(), pager);
        QVERIFY(!buttonNamed(&content, QStringLiteral("Previous items"))->isEnabled());
        QCOMPARE(content.cards().size(), 18);
        QTest::mouseClick(buttonNamed(&content, QStringLiteral("Next items")), Qt::LeftButton);
        // The label is looked up again after the click instead of reusing `page`, so the check
        // does not depend on the widget surviving the page change.
        QCOMPARE(content.findChild<QLabel *>(QStringLiteral("store-page"))->text(), QStringLiteral("Page 2 of 2"));
        QVERIFY(!buttonNamed(&content, QStringLiteral("Next items"))->isEnabled());
        // 19 items less the 18 on the first page leave one.
        QCOMPARE(content.cards().size(), 1);
        // Any chip goes back to the first page.
        QTest::mouseClick(buttonNamed(&content, QStringLiteral("Planets")), Qt::LeftButton);
        // shownPage() counts from zero while the label counts from one: "Page 1 of 2" is page 0.
        QCOMPARE(content.shownPage(), 0);
    }

    void chipsFollowTheFilter()
    {
        // The categories are given out of alphabetical order, so the sorted chips expected below
        // cannot come from the input order.
        const QList<ArcadeCosmetic> items{offer(1, QStringLiteral("key"), QStringLiteral("Moon keys")),
                                          offer(2, QStringLiteral("badge"), QStringLiteral("Stickers")),
                                          offer(3, QStringLiteral("badge"), QStringLiteral("Comets & stars"))};
        ArcadeStoreContent content(localWallet(0, items), recordPurchase(), false, QString(), QStringLiteral("arcade_guest"), {});
        // The chips for the kinds stay the same under any filter tried here; the category chips
        // before them vary.
        const QStringList kinds{QStringLiteral("Characters"), QStringLiteral("Skins"),   QStringLiteral("Badges"),
                                QStringLiteral("Keys"),       QStringLiteral("Planets"), QStringLiteral("Gadgets"),
                                QStringLiteral("Colours"),    QStringLiteral("Titles")};
        // The order is "Everything", then the categories sorted by name, then the kinds.
        QCOMPARE(chipLabels(&content),
                 QStringList({QStringLiteral("Everything"), QStringLiteral("Comets & stars"), QStringLiteral("Moon keys"),
                              QStringLiteral("Stickers")})
                     + kinds);
        QTest::mouseClick(buttonNamed(&content, QStringLiteral("Keys")), Qt::LeftButton);
        // Category chips are drawn from the items that pass the chosen kind. "Stickers" and
        // "Comets & stars" belong to badges, so under "Keys" just "Moon keys" is left.
        QCOMPARE(chipLabels(&content), QStringList({QStringLiteral("Everything"), QStringLiteral("Moon keys")}) + kinds);
        QVERIFY(buttonNamed(&content, QStringLiteral("Keys"))->isChecked());
        QVERIFY(ids(content.collection()).contains(RewardDocs::storeItemId(1)));
        QVERIFY(!ids(content.collection()).contains(RewardDocs::storeItemId(2)));

        QTest::mouseClick(buttonNamed(&content, QStringLiteral("Everything")), Qt::LeftButton);
        // mid(1, 3) skips "Everything" and takes the three category chips, which must all be back
        // once the kind filter is lifted.
        QCOMPARE(chipLabels(&content).mid(1, 3),
                 QStringList({QStringLiteral("Comets & stars"), QStringLiteral("Moon keys"), QStringLiteral("Stickers")}));
        QVERIFY(buttonNamed(&content, QStringLiteral("Everything"))->isChecked());
        // A category chip narrows to that category.
        QTest::mouseClick(buttonNamed(&content, QStringLiteral("Comets && stars")), Qt::LeftButton);
        // Compared as a whole list, so the built-in items, which lack this category, must be gone
        // as well.
        QCOMPARE(ids(content.collection()), QStringList{RewardDocs::storeItemId(3)});
    }

    void retiredAvatarsAreNeverListed()
    {
        // The wallet owns all three avatars, so the test covers the harder case: not even a past
        // purchase brings them back into the list.
        QVariantMap purchases;
        for (const char *id : {"avatar_captain", "avatar_fox", "avatar_dragon"})
            purchases.insert(QLatin1String(id), QVariantMap{{QStringLiteral("price"), 350}});
        RevezWallet wallet = RevezWallet::fromData(2000, {{QStringLiteral("purchases"), purchases}});
        ArcadeStoreContent content(wallet, recordPurchase(), false, QString(), QStringLiteral("arcade_guest"), {});
        const QStringList listed = ids(content.collection());
        // Shows that avatars are listed as such, so the absences checked below do not come from an
        // empty list.
        QVERIFY(listed.contains(QStringLiteral("avatar_profile")));
        for (const char *id : {"avatar_captain", "avatar_fox", "avatar_dragon"})
            QVERIFY2(!listed.contains(QLatin1String(id)), id);
    }

    void cardButtons_data()
    {
        QTest::addColumn<qint64>("balanceUnits");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("enabled");
        // A new wallet already wears the free frame, so its button has nothing left to do and is
        // disabled.
        QTest::newRow("free frame worn") << qint64(0) << QStringLiteral("frame_classic") << QStringLiteral("Equipped") << false;
        // The frame costs 80 Revez, which is 80000 units. 80000 - 79500 = 500 units, shown as 0.5.
        QTest::newRow("half a Revez short") << qint64(79500) << QStringLiteral("frame_orbit")
                                            << QStringLiteral("0.5 more REVEZ needed") << false;
        // The comparison includes the price itself: a balance of exactly 80000 units is enough.
        QTest::newRow("exact price") << qint64(80000) << QStringLiteral("frame_orbit") << QStringLiteral("Get · 80 REVEZ") << true;
        // The balance is zero and yet the button works, because wearing an owned item costs
        // nothing.
        QTest::newRow("owned, not worn") << qint64(0) << QStringLiteral("frame_nebula") << QStringLiteral("Use this look") << true;
    }
    void cardButtons()
    {
        QFETCH(qint64, balanceUnits);
        QFETCH(QString, item);
        QFETCH(QString, label);
        QFETCH(bool, enabled);
        RevezWallet wallet = localWallet(balanceUnits);
        // Just this row needs a past purchase. An entry in `purchases` under the item's id is what
        // makes it owned.
        if (item == QLatin1String("frame_nebula"))
            wallet.purchases.insert(item, QVariantMap{{QStringLiteral("price"), 160}});
        ArcadeStoreContent content(wallet, recordPurchase(), false, QString(), QStringLiteral("arcade_guest"), {});
        StoreItemCard *card = cardOf(content, item);
        QVERIFY(card);
        QCOMPARE(card->button()->text(), label);
        QCOMPARE(card->button()->isEnabled(), enabled);
        // The highlight marks the worn item, not every owned one: the owned but unworn frame must
        // stay plain.
        QCOMPARE(card->highlighted(), label == QLatin1String("Equipped"));
        if (label == QLatin1String("Equipped"))
            QVERIFY(card->findChild<QLabel *>(QStringLiteral("store-worn-check")));
        // Clicked in every row: Qt does not deliver clicks to a disabled button, so nothing may be
        // recorded then.
        QTest::mouseClick(card->button(), Qt::LeftButton);
        // "Use this look" goes through the same action as buying, so an owned item is recorded
        // here too.
        QCOMPARE(m_bought, enabled ? QStringList{item} : QStringList());
    }

    void physicalRewardStock_data()
    {
        QTest::addColumn<bool>("counted");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("label");
        // A known quantity of zero means sold out. The next row has no stock data at all, which is
        // unknown rather than zero, so the card asks for a refresh instead.
        QTest::newRow("none left") << true << QStringLiteral("Sold out") << QStringLiteral("Sold out");
        QTest::newRow("no quantity") << false << QStringLiteral("Refresh to check availability")
                                     << QStringLiteral("Refresh availability");
    }
    void physicalRewardStock()
    {
        QFETCH(bool, counted);
        QFETCH(QString, stock);
        QFETCH(QString, label);
        QVariantMap json = RewardDocs::storeItem(7);
        // This type moves the item out of the ordinary collection into the list of physical
        // rewards.
        json.insert(QStringLiteral("itemType"), QStringLiteral("physical_reward"));
        json.insert(QStringLiteral("name"), QStringLiteral("<b>Sticker</b> pack"));
        if (counted)
            json.insert(QStringLiteral("realStock"), QVariantMap{{QStringLiteral("contractVersion"), qint64(1)},
                                                                 {QStringLiteral("remainingQuantity"), qint64(0)},
                                                                 {QStringLiteral("collection"), QStringLiteral("centre")},
                                                                 {QStringLiteral("limitPerLearner"), qint64(1)}});
        const ArcadeCosmetic reward = ArcadeCosmetic::fromStoreJson(json);
        // 900000 units are 900 Revez, and the button still speaks of stock and stays disabled:
        // stock is reported ahead of the price.
        ArcadeStoreContent content(localWallet(900000, {reward}), recordPurchase(), false, QString(), QStringLiteral("arcade_guest"), {});
        QVERIFY(texts(&content).contains(QStringLiteral("Yarla's real rewards")));
        QVERIFY(texts(&content).contains(QStringLiteral("Your Zoralune collection")));
        QCOMPARE(ids(content.physicalRewards()), QStringList{reward.id});
        StoreItemCard *card = cardOf(content, reward.id);
        QVERIFY(card);
        QCOMPARE(card->stockLine()->text(), stock);
        QCOMPARE(card->button()->text(), label);
        QVERIFY(!card->button()->isEnabled());
        // Service texts stay plain.
        QLabel *name = card->findChild<QLabel *>(QStringLiteral("store-item-name"));
        QCOMPARE(name->text(), QStringLiteral("<b>Sticker</b> pack"));
        // text() returns the source string in any format, so the check above does not prove how it
        // is drawn. Under Qt's default, AutoText, the label would take the tags as rich text and
        // show bold type.
        QCOMPARE(name->textFormat(), Qt::PlainText);
    }

    void anXpTargetShowsProgress()
    {
        QVariantMap json = RewardDocs::storeItem(8);
        // Such an item is reached through XP and not bought, so the card shows a target, a bar and
        // the missing XP in place of a price.
        json.insert(QStringLiteral("acquisitionMode"), QStringLiteral("UNLOCK_ONLY"));
        json.insert(QStringLiteral("unlockXp"), qint64(1000));
        RevezWallet wallet = localWallet(0, {ArcadeCosmetic::fromStoreJson(json)});
        wallet.totalXp = 400;
        ArcadeStoreContent content(wallet, recordPurchase(), false, QString(), QStringLiteral("arcade_guest"), {});
        StoreItemCard *card = cardOf(content, RewardDocs::storeItemId(8));
        QVERIFY(card);
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("store-item-target"))->text(), QStringLiteral("Unlocks at 1000 XP"));
        // The bar is compared as a share, 400 / 1000 = 0.4, so that the test does not fix the
        // bar's own maximum.
        QCOMPARE(double(card->xpBar()->value()) / card->xpBar()->maximum(), 0.4);
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("store-item-progress"))->text(), QStringLiteral("400 / 1000 XP"));
        // What is missing to the target: 1000 - 400 = 600.
        QCOMPARE(card->button()->text(), QStringLiteral("Earn 600 more XP"));
        QVERIFY(!card->button()->isEnabled());
    }

    void busyDisablesEverythingAndItsEndRefreshes()
    {
        const RevezWallet wallet = rewardWallet();
        m_fake.setStore(storeAnswer({11}));
        // Built with busy set to true. The first catalogue still loads and is shown; busy blocks
        // the buttons, not the refresh.
        ArcadeStoreContent content(wallet, recordPurchase(), true, QString(), kShopper, serviceLoader());
        // Attached after construction, so it counts the first refresh because that one ends later,
        // in the event loop.
        QSignalSpy refreshed(&content, &ArcadeStoreContent::refreshed);
        QTRY_COMPARE(refreshed.size(), 1);
        QVERIFY(ids(content.collection()).contains(RewardDocs::storeItemId(11)));
        QVERIFY(!content.findChild<QPushButton *>(QStringLiteral("store-refresh"))->isEnabled());
        for (const StoreItemCard *card : content.cards())
            QVERIFY2(!card->button()->isEnabled(), qPrintable(card->item().id));
        // Taken after the first refresh has ended, so the later comparison counts just the request
        // caused by the end of busy.
        const int loads = m_fake.requestCount(QStringLiteral("/store"));

        // Must be set before setBusy(false), which starts the next refresh at once.
        m_fake.setStore(storeAnswer({11, 12}));
        content.setBusy(false);
        // No event loop has run since setBusy(), so loading must begin inside that call.
        QVERIFY(content.loading());
        QCOMPARE(content.findChild<QPushButton *>(QStringLiteral("store-refresh"))->text(), QStringLiteral("Refreshing store…"));
        QTRY_COMPARE(refreshed.size(), 2);
        // Exactly one more request: the end of busy may not start two refreshes.
        QCOMPARE(m_fake.requestCount(QStringLiteral("/store")), loads + 1);
        QVERIFY(ids(content.collection()).contains(RewardDocs::storeItemId(12)));
        QPushButton *refresh = content.findChild<QPushButton *>(QStringLiteral("store-refresh"));
        QCOMPARE(refresh->text(), QStringLiteral("Refresh store"));
        QVERIFY(refresh->isEnabled());
        QCOMPARE(content.findChild<QLabel *>(QStringLiteral("store-footer"))->text(),
                 QStringLiteral("Confirmed purchases and your equipped look are saved to this rewards account."));
        QVERIFY(content.findChild<QLabel *>(QStringLiteral("store-account-notice")));
    }

    void aFailedRefreshKeepsTheSavedCatalogue()
    {
        const RevezWallet wallet = rewardWallet();
        // The cache is keyed by scope and player. The entry has to be written under the scope the
        // content will resolve for itself, or it would not be found.
        const std::optional<QString> scope = awaitTask(resolveCurrentSyncScope());
        QVERIFY(scope);
        // Written before the content is built, since the first refresh starts with the
        // construction.
        StoreCatalogueCache::write(*scope, kShopper, QList<ArcadeCosmetic>{offer(21)});
        m_fake.failRoute(QStringLiteral("/store"), FakeRewardsService::refusal(500, QStringLiteral("DOWN")));
        ArcadeStoreContent content(wallet, recordPurchase(), false, QString(), kShopper, serviceLoader());
        QSignalSpy refreshed(&content, &ArcadeStoreContent::refreshed);
        // refreshed() is emitted after a failed refresh too, so the signal alone does not tell
        // success; error() does.
        QTRY_COMPARE(refreshed.size(), 1);
        QCOMPARE(ids(content.items().items()), QStringList{RewardDocs::storeItemId(21)});
        // Items read from the cache lose their availability, because price and stock may have
        // changed since they were saved.
        QVERIFY(!content.items().at(0).available);
        QCOMPARE(content.findChild<QLabel *>(QStringLiteral("store-error"))->text(), ArcadeStoreContent::kRefreshFailedText);
        QVERIFY(content.findChild<QPushButton *>(QStringLiteral("store-refresh"))->isEnabled());
        // The cached item is listed but cannot be bought before a fresh catalogue arrives.
        StoreItemCard *card = cardOf(content, RewardDocs::storeItemId(21));
        QVERIFY(card);
        QVERIFY(!card->button()->isEnabled());

        // A catalogue that arrives replaces the saved one and is saved in turn.
        m_fake.clearFailures();
        // Set before the click, so that the retry meets the new answer.
        m_fake.setStore(storeAnswer({22}));
        QTest::mouseClick(content.findChild<QPushButton *>(QStringLiteral("store-refresh")), Qt::LeftButton);
        QTRY_COMPARE(refreshed.size(), 2);
        QVERIFY(!content.error());
        QVERIFY(ids(content.items().items()).contains(RewardDocs::storeItemId(22)));
        // Read straight from the cache under the same key, which shows that the new catalogue was
        // stored and not just displayed.
        QVERIFY(ids(StoreCatalogueCache::read(*scope, kShopper).items()).contains(RewardDocs::storeItemId(22)));
    }

    void withoutAScopeTheCacheIsLeftAlone()
    {
        const RevezWallet wallet = rewardWallet();
        // Kept while the session is still whole, because the test needs this key later to look
        // into the cache.
        const std::optional<QString> scope = awaitTask(resolveCurrentSyncScope());
        QVERIFY(scope);
        StoreCatalogueCache::write(*scope, kShopper, QList<ArcadeCosmetic>{offer(51)});
        // Both tokens have to go before the scope stops resolving, which the check after them
        // confirms.
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        QVERIFY(!awaitTask(resolveCurrentSyncScope()));

        GatedLoader gate;
        ArcadeStoreContent content(wallet, recordPurchase(), false, QString(), kShopper, gate.loader());
        QSignalSpy refreshed(&content, &ArcadeStoreContent::refreshed);
        // The load may still run; whatever it gives is never saved without a scope.
        if (QTest::qWaitFor([&] { return !gate.calls.isEmpty() || !refreshed.isEmpty(); }) && !gate.calls.isEmpty())
            gate.calls[0].complete(StoreCatalogue({offer(52)}, std::nullopt));
        // Holds on either path: the refresh ends once, whether or not it asked the loader.
        QTRY_COMPARE(refreshed.size(), 1);
        // Without a scope there is no key to read by, so the saved item may not appear either.
        QVERIFY(!ids(content.items().items()).contains(RewardDocs::storeItemId(51)));
        // The saved entry is exactly as before: item 52 was not written over it and the entry was
        // not cleared.
        QCOMPARE(ids(StoreCatalogueCache::read(*scope, kShopper).items()), QStringList{RewardDocs::storeItemId(51)});
    }

    void lateCataloguesAreDropped()
    {
        const RevezWallet wallet = rewardWallet();
        GatedLoader gate;
        ArcadeStoreContent content(wallet, recordPurchase(), false, QString(), kShopper, gate.loader());
        QSignalSpy refreshed(&content, &ArcadeStoreContent::refreshed);
        // The first player's load is now under way and stays open while the player changes.
        QTRY_COMPARE(gate.calls.size(), 1);
        content.setFilter(QStringLiteral("badge"));
        // The change empties the items at once and starts a second load, without waiting for the
        // first; the chosen filter is kept.
        content.setPlayerKey(QStringLiteral("bea"));
        QVERIFY(content.items().items().isEmpty());
        QCOMPARE(content.filter(), std::optional<QString>(QStringLiteral("badge")));
        QTRY_COMPARE(gate.calls.size(), 2);

        // The outdated answer comes first. Were it accepted, item 31 would appear for the wrong
        // player.
        gate.calls[0].complete(StoreCatalogue({offer(31)}, std::nullopt));
        gate.calls[1].complete(StoreCatalogue({offer(32)}, std::nullopt));
        // One signal for two answers: the dropped catalogue is not announced.
        QTRY_COMPARE(refreshed.size(), 1);
        // Item 32 alone also shows that the two catalogues were not merged.
        QCOMPARE(ids(content.items().items()), QStringList{RewardDocs::storeItemId(32)});

        // A session revision change starts over the same way.
        SessionScopeChanges::sessionChanged(true);
        // Checked before any event loop runs, so the reset happens within sessionChanged() and
        // nothing of the old session stays on screen.
        QVERIFY(content.items().items().isEmpty());
        QCOMPARE(content.shownPage(), 0);
        QTRY_COMPARE(gate.calls.size(), 3);
        // An empty catalogue is a valid answer and ends the refresh like any other.
        gate.calls[2].complete(StoreCatalogue());
        QTRY_COMPARE(refreshed.size(), 2);
    }

    void gridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // The widths fix the count at these points: one column at 560, two at 600 and three at
        // 920.
        QTest::newRow("560") << 560 << 1;
        QTest::newRow("600") << 600 << 2;
        QTest::newRow("920") << 920 << 3;
    }
    void gridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        ArcadeStoreContent content(localWallet(), recordPurchase(), false, QString(), QStringLiteral("arcade_guest"), {});
        content.resize(width, 3000);
        content.show();
        QCOMPARE(content.columns(), columns);
        auto *grid = content.findChild<QWidget *>(QStringLiteral("store-collection-grid"));
        QVERIFY(grid);
        QCOMPARE(static_cast<QGridLayout *>(grid->layout())->columnCount(), columns);
        // Cards get their size when the layout runs, so the positions below mean nothing until the
        // first card has a width. More than three cards are needed to index the first three.
        QTRY_VERIFY(content.cards().size() > 3 && content.cards().at(0)->width() > 0);
        // Guards the sums below: content with a larger minimum width would have stretched the
        // widget.
        QCOMPARE(content.width(), width);
        // Cards in one column share their x, so the first three cards have as many different x
        // values as there are columns, up to three.
        QSet<int> lefts;
        for (int i = 0; i < 3; ++i)
            lefts.insert(content.cards().at(i)->x());
        QCOMPARE(int(lefts.size()), columns);
        // Cards share the width evenly, 16 apart.
        const int cardWidth = (width - ArcadeStoreContent::kGap * (columns - 1)) / columns;
        // At 920 the cards are (920 - 32) / 3 = 296 wide, at 600 (600 - 16) / 2 = 292. One pixel
        // of leeway covers the rounding when the width does not divide evenly.
        QTRY_VERIFY(qAbs(content.cards().at(0)->width() - cardWidth) <= 1);
    }

    void previewsWearTheItem_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("body");
        QTest::newRow("avatar") << QStringLiteral("avatar_profile") << QStringLiteral("preview-avatar");
        QTest::newRow("frame") << QStringLiteral("frame_nebula") << QStringLiteral("preview-frame");
        QTest::newRow("theme") << QStringLiteral("theme_mint") << QStringLiteral("preview-theme");
        QTest::newRow("title") << QStringLiteral("title_moon") << QStringLiteral("preview-title");
        QTest::newRow("key badge") << QStringLiteral("zoralune_memory_fragment") << QStringLiteral("preview-badge");
        // "store" is no item id but a mark that the test replaces with offer(41); the other rows
        // name built-in items.
        QTest::newRow("store badge") << QStringLiteral("store") << QStringLiteral("preview-badge");
    }
    void previewsWearTheItem()
    {
        QFETCH(QString, item);
        QFETCH(QString, body);
        const ArcadeCosmetic shown = item == QLatin1String("store") ? offer(41) : cosmeticById(item);
        // The shown store badge is already in the wallet, so adding it to the preview without a
        // check would list it twice.
        RevezWallet wallet = localWallet(500000, {offer(41), offer(42)});
        // Another theme is worn, so the theme row proves that the preview replaces the equipped
        // item of the same kind.
        wallet.equipped.insert(QStringLiteral("theme"), QStringLiteral("theme_sunset"));
        wallet.totalXp = 900;
        const RevezWallet preview = CosmeticPreview::previewWallet(shown, wallet);
        // The preview owns the item although the wallet never bought it; otherwise it could not be
        // worn.
        QVERIFY(preview.owns(shown));
        QCOMPARE(preview.equipped.value(cosmeticKindName(shown.kind)), shown.id);
        // The wallet's store items, the shown one once.
        QCOMPARE(ids(preview.storeItems).size(), 2);
        QCOMPARE(ids(preview.storeItems).count(shown.id), shown.storeItem ? 1 : 0);
        QVERIFY(preview.canPurchase && preview.canEquip);
        // None of the wallet's 500 Revez carries over, nor do its 900 XP below: the preview shows
        // a look, not the player's means.
        QVERIFY(!preview.earnedRevezUnits && !preview.balanceRevezUnits);
        QCOMPARE(preview.totalXp, 0);
        // Showcase-only items are left out here; for the rest, the equipped entry must also
        // resolve to the item itself.
        if (!shown.showcaseOnly())
            QCOMPARE(preview.selected(shown.kind).id, shown.id);

        CosmeticPreview view(shown, wallet, QString());
        QCOMPARE(view.body()->objectName(), body);
        if (item == QLatin1String("store"))
            QVERIFY(qobject_cast<StoreAssetImage *>(view.body()));
        // Avatars and frames share one widget, since a frame is drawn around an avatar; the object
        // name tells the two apart.
        if (shown.kind == CosmeticKind::avatar || shown.kind == CosmeticKind::frame)
            QVERIFY(qobject_cast<SpaceAvatar *>(view.body()));
    }

    void revezAmounts_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("spoken");
        // -1 in the units column stands for "no units given" and becomes nullopt below, so the
        // whole amount is shown.
        QTest::newRow("whole") << qint64(12) << qint64(-1) << true << QStringLiteral("12") << QStringLiteral("12 REVEZ");
        // Units win over the whole amount when both are given: 1500 units read as 1.5, not 12.
        QTest::newRow("units") << qint64(12) << qint64(1500) << true << QStringLiteral("1.5") << QStringLiteral("1.5 REVEZ");
        // Availability comes before both values, and the spoken name says so in words because a
        // dash tells a screen reader little.
        QTest::newRow("unavailable") << qint64(12) << qint64(1500) << false << QStringLiteral("—")
                                     << QStringLiteral("Revez unavailable");
    }
    void revezAmounts()
    {
        QFETCH(qint64, amount);
        QFETCH(qint64, units);
        QFETCH(bool, available);
        QFETCH(QString, shown);
        QFETCH(QString, spoken);
        RevezAmount view(amount, units < 0 ? std::nullopt : std::optional<qint64>(units), available, 20);
        QCOMPARE(view.amountText(), shown);
        QCOMPARE(view.accessibleName(), spoken);
        // The coin is drawn larger than the size passed in: 20 gives a width of 29.
        QCOMPARE(view.coin()->width(), 29);
    }
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a source
// file: the generated code must be compiled where the class definition is visible.
KESTROVA_WIDGET_TEST_MAIN(ArcadeStoreScreenTest)
#include "arcade_store_screen_test.moc"
