/*
 * Runs the shop page in kid mode against local fakes that answer over one origin, and follows a
 * Revez purchase from button to dialog to service command. Before a test the database, session,
 * services and catalogue are set up afresh; storeAccount() then places the child's wallet, and
 * open() must come after it so that the first load finds it. Tests act through visible widgets
 * found by object name and wait with idle() for the page's state to come to rest. The results are
 * read in three places: the page, the m_changes counter and the requests the fake recorded.
 */
#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "local/fake_rewards_service.h"
#include "local/reward_docs.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "data/database/local_database.h"
#include "features/family/team_shop/kid_cosmic_shelf.h"
#include "features/family/team_shop/kid_shop_wallets.h"
#include "features/family/team_shop/team_shop_screen.h"
#include "kit/zori/zori_presentation_cache.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_cloud_store.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"

#include <QDialog>
#include <QJsonDocument>
#include <QSet>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {
const QString kKidLearner = QStringLiteral("amy");
} // namespace

// The child's own view of the Team shop: wallets, filters and looks bought with Revez through the
// rewards service, which serves the family routes too.
class TeamShopKidTest : public QObject
{
    Q_OBJECT

    FakeRewardsService m_rewards;
    FakeFamilyService m_family;
    SecureStorage m_secure;
    std::optional<AppConfigOverride> m_config;
    std::unique_ptr<DatabaseFixture> m_database;
    std::unique_ptr<TeamShopScreen> m_screen;
    // Counts the onChanged calls of the screen. One test object runs the slots in turn, so init()
    // sets it back to 0.
    int m_changes = 0;

    // The id is also the ending of the widget names "buy-look-" and "look-owned-", so tests find a
    // look's controls through it.
    static QString look(int n) { return RewardDocs::storeItemId(n); }

    // Look 1 costs 3 Revez, look 2 is owned; the child holds 10 Revez and may buy.
    void storeAccount(bool mayBuy = true)
    {
        RewardDocs docs = RewardDocs::centreLearner(kKidLearner);
        // The purchase right comes from the policy part of the document. Leaving it out gives a
        // child with money who may not spend it.
        if (mayBuy)
            docs.withPolicy();
        // 10300 units earned less 300 spent leaves the balance of 10000. At 1000 units to a Revez
        // that is 10 Revez; keep the three numbers in step when changing one.
        docs.withPurchases({look(2)}, 300).set("account.earnedRevezUnits", 10300).set("account.balanceRevezUnits", 10000);
        const QVariantMap document = docs.map();
        m_rewards.setAccount(kKidLearner, document);
        const QString scope = RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre);
        // The document the fake serves is saved locally as well, so the stored wallet and the
        // service's answer agree from the first draw. Waiting for the save keeps open() from
        // overtaking it.
        awaitTask(RewardAccountStore::instance().save(kKidLearner, scope,
                                                      RewardAccountSnapshot::fromJson(document, kKidLearner, RewardDocs::kTenant)));
    }

    // Without the arcade neither the id nor the catalogue loader is set, and the page then has no
    // Revez wallet. The client is made here for this one page, so closesClient hands its closing
    // to the screen.
    void open(bool withArcade = true)
    {
        TeamShopInputs inputs;
        inputs.client = FamilyRepository(QStringLiteral("/player"), FamilyRepository::scopedByTheChildCredential({}));
        inputs.shopPath = QStringLiteral("/team-shop");
        inputs.kidMode = true;
        inputs.closesClient = true;
        inputs.xp = 40;
        inputs.onChanged = [this] { ++m_changes; };
        if (withArcade) {
            inputs.arcadeId = kKidLearner;
            inputs.loadStoreCatalogue = [] { return ArcadeCloudService::instance().store().storeCatalogue(kKidLearner); };
        }
        m_screen = std::make_unique<TeamShopScreen>(inputs);
        m_screen->resize(900, 1600);
        m_screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
        QVERIFY(idle());
    }

    // Returns false when the page is still busy after 15 seconds, so callers wrap it in QVERIFY.
    // Four kinds of work count: the page load, the looks, a running purchase and a refresh of the
    // appearance, which may be absent.
    bool idle()
    {
        return detail::spinUntil([&] {
            // Queued calls to the screen are delivered before the state is read, so a change that
            // is posted but not yet applied is not mistaken for rest.
            QCoreApplication::sendPostedEvents(m_screen.get(), QEvent::MetaCall);
            const TeamShopScreenState *state = m_screen->state();
            const bool lookBusy = state->appearance() && state->appearance()->isRefreshing();
            return !state->isLoading() && !state->cosmeticsLoading() && !state->revezBuying() && !lookBusy;
        }, 15000);
    }

    // Gives the first match that is not hidden below the root, or null. Hidden matches are passed
    // over, so a closed dialog that still exists counts as gone. Look widgets up again after a
    // reload instead of keeping the pointer, since the page may have been rebuilt.
    template<typename T = QWidget>
    T *find(const QString &name, QWidget *within = nullptr)
    {
        QCoreApplication::processEvents();
        QWidget *root = within ? within : m_screen.get();
        for (T *found : root->findChildren<T *>(name))
            if (found->isVisibleTo(root))
                return found;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The family routes join the rewards backend, so the single origin in the override below
        // reaches both fakes.
        m_family.serveOn(m_rewards.backend());
        m_config.emplace(m_rewards.origin());
    }

    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        m_database = std::make_unique<DatabaseFixture>();
        awaitTask(LocalDatabase::instance().database());
        startRewardTestSession(m_secure);
        ArcadeCloudService::Timing timing;
        // A short limit lets a request that hangs on purpose in droppedAnswerBuysOnce() give up
        // long before that test's own wait of 15 seconds.
        timing.requestLimit = std::chrono::milliseconds(500);
        ArcadeCloudService::resetForTesting(timing);
        m_rewards.reset();
        m_family.teamShop().reset();
        // The cache outlives a screen; a document left from the previous test could otherwise be
        // drawn here.
        ZoriPresentationCache::resetForTesting();
        m_changes = 0;
        QVariantMap cheap = RewardDocs::storeItem(1);
        // The catalogue states prices in whole Revez, while setItemPrice() takes units: 3 here is
        // 3000 there. Both must change together, or the price shown and the price charged part
        // ways.
        cheap.insert(QStringLiteral("price"), qint64(3));
        QVariantMap owned = RewardDocs::storeItem(2);
        owned.insert(QStringLiteral("price"), qint64(1));
        m_rewards.setStore({{QStringLiteral("schemaVersion"), qint64(1)}, {QStringLiteral("items"), QVariantList{cheap, owned}}});
        m_rewards.setItemPrice(look(1), 3000);
        m_rewards.setItemPrice(look(2), 1000);
        m_family.teamShop().items = {FakeTeamShop::item(QStringLiteral("park"), QStringLiteral("Park trip"), 5)};
    }

    void cleanup()
    {
        // The screen goes first so that it starts no more work. The wait for running tasks comes
        // next, because they may still use the services and the database that the following lines
        // take down.
        m_screen.reset();
        QTRY_COMPARE(ErrorZone::running(), 0);
        ArcadeCloudService::resetForTesting();
        m_database.reset();
        RewardAccountStore::instance().resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
    }

    void filters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("rewards");
        QTest::addColumn<bool>("looks");
        QTest::addColumn<bool>("discoveries");
        QTest::newRow("All goodies") << "All goodies" << true << true << true;
        QTest::newRow("Zori treats") << "Zori treats" << true << false << false;
        QTest::newRow("Revez looks") << "Revez looks" << false << true << false;
        QTest::newRow("XP discoveries") << "XP discoveries" << false << false << true;
    }

    void filters()
    {
        QFETCH(QString, filter);
        QFETCH(bool, rewards);
        QFETCH(bool, looks);
        QFETCH(bool, discoveries);
        storeAccount();
        open();
        QCOMPARE(m_screen->shell()->title(), QStringLiteral("Zoralune candyshop"));
        QVERIFY(find<KidShopWallets>("kid-shop-wallets"));
        // open() passes 40 XP, yet the card shows 150: with a stored account the figure is not the
        // one handed in.
        QCOMPARE(find<QLabel>("wallet-xp-figure")->text(), QStringLiteral("150"));
        QTest::mouseClick(find<QPushButton>("filter-" + filter), Qt::LeftButton);
        QTRY_COMPARE(m_screen->state()->filter(), filter);
        QTRY_COMPARE(find("rewards-section") != nullptr, rewards);
        QCOMPARE(find("revez-looks") != nullptr, looks);
        QCOMPARE(find("xp-discoveries") != nullptr, discoveries);
        // The orders stay under each of the four filters, so a child can follow a request from any
        // of them.
        QVERIFY(find("orders-section"));
    }

    // A look of 3 Revez is bought for 3000 units; the child is told only once the wallet and the
    // shelf show it.
    void buysALookWithRevez()
    {
        storeAccount();
        open();
        QPushButton *buy = nullptr;
        QTRY_VERIFY((buy = find<QPushButton>("buy-look-" + look(1))) && buy->isEnabled());
        QCOMPARE(buy->text(), QStringLiteral("Buy for 3 Revez"));
        // Taken before the click, this count lets the later check prove that the purchase made the
        // page read the catalogue again.
        const int storeReads = int(m_rewards.requests(QStringLiteral("/store")).size());
        QTest::mouseClick(buy, Qt::LeftButton);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = find<QDialog>("revez-buy-dialog")) != nullptr);
        QCOMPARE(find<QLabel>("revez-buy-text", dialog)->text(),
                 QStringLiteral("3 Revez will come from your Revez wallet. Your Reduz stay in your Zori wallet."));
        QTest::mouseClick(find<QPushButton>("revez-buy-confirm", dialog), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->lastMessage().isEmpty(), 15000);
        QVERIFY(m_screen->lastMessage().endsWith(QStringLiteral(" is in your collection!")));
        QVERIFY(int(m_rewards.requests(QStringLiteral("/store")).size()) > storeReads);
        QCOMPARE(m_changes, 1);
        const QList<FakeRequest> commands = m_rewards.requests(QStringLiteral("/rewards/commands"));
        QCOMPARE(commands.size(), 1);
        // The command carries units, not the 3 shown on the button. The next line checks that a
        // Revez purchase sends no command to the Team shop, where Reduz are spent.
        QVERIFY(commands.first().body.contains("3000"));
        QVERIFY(m_family.teamShop().commandBodies().isEmpty());
        // Bought: the look says so and offers no dead "Buy".
        QTRY_VERIFY(find<QLabel>("look-owned-" + look(1)));
        QVERIFY(!find<QPushButton>("buy-look-" + look(1)));
    }

    // An owned look, no purchase right or no wallet: the shelf's request does nothing.
    void purchasesThatDoNothing_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("mayBuy");
        QTest::addColumn<bool>("account");
        QTest::newRow("owned look") << 2 << true << true;
        QTest::newRow("may not buy") << 1 << false << true;
        QTest::newRow("no wallet") << 1 << true << false;
    }

    void purchasesThatDoNothing()
    {
        QFETCH(int, item);
        QFETCH(bool, mayBuy);
        QFETCH(bool, account);
        if (account)
            storeAccount(mayBuy);
        open(account);
        ArcadeCosmetic chosen;
        for (const ArcadeCosmetic &candidate : m_screen->state()->cosmetics().items())
            if (candidate.id == look(item))
                chosen = candidate;
        // With no catalogue loader the page has no looks to pick from, so the look is built
        // straight from the store's JSON.
        if (!account) {
            chosen = ArcadeCosmetic::fromStoreJson(RewardDocs::storeItem(item));
            QVERIFY(!m_screen->state()->wallet().has_value());
        }
        // Calling the state directly goes past the buttons, so the refusal proved here is that of
        // buyRevez() itself and does not rest on a disabled or absent button.
        awaitTask(m_screen->state()->buyRevez(chosen));
        QVERIFY(!find<QDialog>("revez-buy-dialog"));
        QVERIFY(m_rewards.requests(QStringLiteral("/rewards/commands")).isEmpty());
    }

    void failedCatalogueWithholdsPurchases()
    {
        storeAccount();
        open();
        QTRY_VERIFY(find<QPushButton>("buy-look-" + look(1)));
        m_rewards.failRoute(QStringLiteral("/store"), FakeReply::json(QJsonObject{{"message", "down"}}, 503));
        QTest::mouseClick(m_screen->refreshButton(), Qt::LeftButton);
        QTRY_VERIFY(find<QPushButton>("cosmetics-retry"));
        // While a load runs, buttons may be disabled for that reason alone. Waiting for rest ties
        // the disabled "Buy" to the failed catalogue; the look itself stays on the page.
        QVERIFY(idle());
        QPushButton *buy = find<QPushButton>("buy-look-" + look(1));
        QVERIFY(buy);
        QVERIFY(!buy->isEnabled());
        // The failure has to be lifted before the retry is clicked, as the route would otherwise
        // answer 503 again.
        m_rewards.clearFailures();
        QTest::mouseClick(find<QPushButton>("cosmetics-retry"), Qt::LeftButton);
        QTRY_VERIFY(!find<QPushButton>("cosmetics-retry"));
        QTRY_VERIFY(find<QPushButton>("buy-look-" + look(1))->isEnabled());
    }

    // The service applies the purchase and the answer is lost: the child is told to retry; the
    // retry finds the purchase and buys nothing twice.
    void droppedAnswerBuysOnce()
    {
        storeAccount();
        open();
        // The look is copied out, so later refreshes of the list cannot change or remove what both
        // attempts buy.
        const ArcadeCosmetic chosen = [&] {
            for (const ArcadeCosmetic &candidate : m_screen->state()->cosmetics().items())
                if (candidate.id == look(1))
                    return candidate;
            return ArcadeCosmetic();
        }();
        m_rewards.setMode(FakeRewardsService::Mode::applyThenHang);
        // Launched and not awaited: the purchase stops at its dialog, and this test has to click
        // there for it to go on.
        ErrorZone::launch(m_screen->state()->buyRevez(chosen), m_screen.get());
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = find<QDialog>("revez-buy-dialog")) != nullptr);
        QTest::mouseClick(find<QPushButton>("revez-buy-confirm", dialog), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->lastMessage().isEmpty(), 15000);
        QVERIFY(!m_screen->lastMessage().endsWith(QStringLiteral(" is in your collection!")));
        // An unclear result is reported as a change too, since the Revez may already be spent.
        QCOMPARE(m_changes, 1);
        QVERIFY(idle());
        m_rewards.setMode(FakeRewardsService::Mode::normal);
        // The same item again: the wallet may already show it owned (then nothing is asked).
        ErrorZone::launch(m_screen->state()->buyRevez(chosen), m_screen.get());
        // Either outcome is right, so the wait is short and a missing dialog is no failure. If the
        // dialog does come, the second attempt reports a change of its own.
        if (detail::spinUntil([&] { return (dialog = find<QDialog>("revez-buy-dialog")) != nullptr; }, 1500)) {
            QTest::mouseClick(find<QPushButton>("revez-buy-confirm", dialog), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(m_changes == 2, 15000);
        }
        QVERIFY(idle());
        // The set folds repeats: two commands with the same eventId leave one entry. A second
        // entry would mean that the retry was sent as a new purchase, which the service could
        // charge again.
        QSet<QString> events;
        for (const FakeRequest &request : m_rewards.requests(QStringLiteral("/rewards/commands")))
            events.insert(QJsonDocument::fromJson(request.body).object().value("eventId").toString());
        QCOMPARE(events.size(), 1);
    }
};

KESTROVA_WIDGET_TEST_MAIN(TeamShopKidTest)
#include "team_shop_kid_test.moc"
