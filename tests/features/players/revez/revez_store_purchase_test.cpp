/*
 * Checks what buying costs and who may buy, for the guest, for online players and for learners
 * with a reward account. Guest tests write earnings and cosmetics to the local rows, buy, and read
 * the record back; account tests keep the same document in the fake service and on the device and
 * then count the commands sent. The later tests break a purchase on purpose, by overlap, failed
 * write, killed process or lost answer, and require that nothing is charged twice or without the
 * item. Write failures and service modes are shared state, so `cleanup` puts them back.
 */
#include "await_task.h"
#include "crash_child.h"
#include "database_fixture.h"
#include "local/fake_rewards_service.h"
#include "local/reward_docs.h"
#include "reward_session_rig.h"
#include "reward_test_session.h"
#include "test_environment.h"

#include "features/players/revez/revez_store.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "data/database/arcade_rows.h"
#include "data/database/sqlite_worker.h"
#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "platform/secure_storage.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"

#include <QTest>

#include <memory>

namespace {

const QString kBuyLearner = QStringLiteral("amy");
const QString kBuyCosmetics = QStringLiteral("arcade_cosmetics");
// The key that a blank player name turns into; an empty `RevezStore` reads and writes the same
// rows.
const QString kGuest = QStringLiteral("arcade_guest");

// "ok", "not enough", "message|status", or "message|" for an error without status.
QString buyOutcome(QCoro::Task<RevezWallet> task)
{
    // The handlers go from special to general, as the first one that fits wins. Too small a
    // balance gets a text of its own, so a row can tell it from other refusals.
    try {
        awaitTask(std::move(task));
        return QStringLiteral("ok");
    } catch (const NotEnoughRevez &) {
        return QStringLiteral("not enough");
    } catch (const ArcadeCloudException &error) {
        return error.message() + QLatin1Char('|') + (error.statusCode() ? QString::number(*error.statusCode()) : QString());
    } catch (const AppException &error) {
        return error.message() + QLatin1Char('|');
    }
}

// Replaces the whole record. The current one, which the update passes in, is ignored.
void writeRecord(const QString &key, const QString &game, const QVariantMap &record)
{
    awaitTask(ArcadeRows::updateGameProgress(key, game, [record](const QVariantMap &) { return record; }));
}

QVariantMap cosmetics(const QString &key)
{
    return awaitTask(ArcadeRows::getGameProgress(key, kBuyCosmetics));
}

// The guest earns the "total_xp" of its three games.
void giveGuest(qint64 revez)
{
    // This game takes what the division leaves over, so the sum is exact: 100 becomes 34 + 33 + 33
    // and 79 becomes 27 + 26 + 26. Without it the tests at the edge of the price would be off by
    // one or two.
    writeRecord(kGuest, QStringLiteral("memory_match"), {{QStringLiteral("total_xp"), revez - 2 * (revez / 3)}});
    writeRecord(kGuest, QStringLiteral("hangman"), {{QStringLiteral("total_xp"), revez / 3}});
    writeRecord(kGuest, QStringLiteral("spelling_bee"), {{QStringLiteral("total_xp"), revez / 3}});
}

// Makes the offer as the store would receive it. Each call gives a new object, so a test may
// change its copy freely.
ArcadeCosmetic storeOffer(int n)
{
    return ArcadeCosmetic::fromStoreJson(RewardDocs::storeItem(n));
}

} // namespace

class RevezStorePurchaseTest : public QObject
{
    Q_OBJECT

private:
    RewardSessionRig m_rig;

    // A verified reward account with 200 Revez left (policy: may buy and equip).
    void storeAccount(RewardDocs docs)
    {
        // Account amounts are in thousandths of a Revez: 200000 units are the 200 left. Earned is
        // set a little higher, at 200300, so the two cannot be mistaken for each other.
        docs.set(QStringLiteral("account.earnedRevezUnits"), 200300).set(QStringLiteral("account.balanceRevezUnits"), 200000);
        const QVariantMap document = docs.map();
        m_rig.fake.setAccount(kBuyLearner, document);
        // The service and the device must both know the learner: the cloud id and document go to
        // the fake, the same document as a snapshot to the local store.
        m_rig.fake.setCloudId(kBuyLearner, QStringLiteral("cloud-1"));
        const QString scope = RewardSessionRig::scope();
        awaitTask(RewardAccountStore::instance().save(
            kBuyLearner, scope, RewardAccountSnapshot::fromJson(document, kBuyLearner, RewardDocs::kTenant)));
    }

    // The balance as the service has booked it, in units. Comparing it with the wallet shows
    // whether both sides agree on what was spent.
    qint64 serviceBalance() const
    {
        return m_rig.fake.account(kBuyLearner).value(QStringLiteral("account")).toMap().value(QStringLiteral("balanceRevezUnits")).toLongLong();
    }

private Q_SLOTS:
    void initTestCase() { m_rig.config.emplace(m_rig.fake.origin()); }

    void cleanupTestCase() { m_rig.config.reset(); }

    void init()
    {
        m_rig.openSession();
        // A fixed time, so that the purchase date written to the record can be compared as exact
        // text.
        Clock::setNow(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
    }

    void cleanup()
    {
        // Cleared first, before waiting for background tasks, so that a test that stopped early
        // leaves no failure waiting for their writes.
        SqliteWorker::failWriteForTesting(0);
        QTRY_COMPARE(ErrorZone::running(), 0);
        // A test that ends early may have left the fake dropping or holding answers; the next one
        // has to start with normal service.
        m_rig.fake.setMode(FakeRewardsService::Mode::normal);
        m_rig.fake.backend().reset();
        ArcadeCloudService::resetForTesting();
        m_rig.closeSession();
        Clock::reset();
    }

    // 300 earned less the 80 for the frame leaves 220. Buying also puts the frame on, so one call
    // changes both purchases and worn items.
    void theGuestBuysAndWearsAFrame()
    {
        giveGuest(300);
        // Two fields that the purchase does not deal with. Both must survive the write, and the 7
        // must not be added to the earnings, which stay at 300.
        writeRecord(kGuest, kBuyCosmetics, {{QStringLiteral("lessonEarned"), 7}, {QStringLiteral("note"), QStringLiteral("kept")}});
        const RevezWallet wallet = awaitTask(RevezStore(QString()).purchase(QStringLiteral("frame_orbit")));
        QCOMPARE(wallet.formattedBalance(), QStringLiteral("220"));
        QCOMPARE(wallet.formattedEarned(), QStringLiteral("300"));
        QCOMPARE(wallet.formattedSpent(), QStringLiteral("80"));
        QCOMPARE(wallet.selected(CosmeticKind::frame).id, QStringLiteral("frame_orbit"));

        const QVariantMap record = cosmetics(kGuest);
        const QVariantMap bought = record.value(QStringLiteral("purchases")).toMap().value(QStringLiteral("frame_orbit")).toMap();
        QCOMPARE(bought.value(QStringLiteral("price")).toLongLong(), 80);
        // The local time from the fixed clock, with milliseconds and no time zone.
        QCOMPARE(bought.value(QStringLiteral("purchased_at")).toString(), QStringLiteral("2026-03-01T09:30:00.000"));
        QCOMPARE(record.value(QStringLiteral("equipped")).toMap().value(QStringLiteral("frame")).toString(), QStringLiteral("frame_orbit"));
        QCOMPARE(record.value(QStringLiteral("note")).toString(), QStringLiteral("kept"));
        QCOMPARE(record.value(QStringLiteral("lessonEarned")).toLongLong(), 7);
    }

    void theBalanceDecides_data()
    {
        QTest::addColumn<qint64>("earned");
        QTest::addColumn<bool>("owned");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("wornFrame");
        QTest::addColumn<qint64>("balance");
        // A price equal to the balance is still payable: 80 less 80 leaves 0.
        QTest::newRow("exact balance") << qint64(80) << false << QStringLiteral("ok") << QStringLiteral("frame_orbit") << qint64(0);
        // One Revez short is refused, and the frame worn before stays on.
        QTest::newRow("one short") << qint64(79) << false << QStringLiteral("not enough") << QStringLiteral("frame_nebula") << qint64(79);
        // Bought earlier for 80 and worn something else since: nothing is charged or worn again.
        QTest::newRow("already owned") << qint64(500) << true << QStringLiteral("ok") << QStringLiteral("frame_nebula") << qint64(420);
    }
    void theBalanceDecides()
    {
        QFETCH(qint64, earned);
        QFETCH(bool, owned);
        QFETCH(QString, outcome);
        QFETCH(QString, wornFrame);
        QFETCH(qint64, balance);
        giveGuest(earned);
        QVariantMap purchases;
        // The odd date "then" is a marker: if the store booked the item again, it would be
        // replaced and the comparison of the records would fail.
        if (owned)
            purchases.insert(QStringLiteral("frame_orbit"), QVariantMap{{QStringLiteral("price"), 80}, {QStringLiteral("purchased_at"), QStringLiteral("then")}});
        const QVariantMap before{{QStringLiteral("purchases"), purchases},
                                 {QStringLiteral("equipped"), QVariantMap{{QStringLiteral("frame"), QStringLiteral("frame_nebula")}}}};
        writeRecord(kGuest, kBuyCosmetics, before);

        RevezStore store(kGuest);
        QCOMPARE(buyOutcome(store.purchase(QStringLiteral("frame_orbit"))), outcome);
        const QVariantMap after = cosmetics(kGuest);
        QCOMPARE(after.value(QStringLiteral("equipped")).toMap().value(QStringLiteral("frame")).toString(), wornFrame);
        // After a refusal or a repeat purchase the record must be the same as before in full, not
        // just in its worn frame.
        if (outcome != QLatin1String("ok") || owned)
            QCOMPARE(after, before);
        // Read through the store again, so the balance comes from what was saved and not from the
        // answer of the purchase.
        QCOMPARE(awaitTask(store.read()).balance(), balance);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<QString>("item");
        // "policy", "viewOnly" or "" (none)
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<QString>("outcome");
        const QString signInToSpend = QStringLiteral("Sign in and connect to the internet to spend Revez.|");
        // A built-in purchase takes built-in ids. An id from the store catalogue is refused as a
        // bad argument, just like an id that does not exist.
        QTest::newRow("store id") << kGuest << RewardDocs::storeItemId(1) << QString() << false << QStringLiteral("itemId|");
        QTest::newRow("unknown id") << kGuest << QStringLiteral("frame_square") << QString() << false << QStringLiteral("itemId|");
        // The item exists but is earned by playing, so it has its own message and is not treated
        // as an unknown id.
        QTest::newRow("granted item") << kGuest << QStringLiteral("zoralune_rur") << QString() << false
                                      << QStringLiteral("Explore Zoralune to earn this discovery.|");
        // A named learner's Revez are not spent from the local record: without an account and
        // signed out, the purchase is refused even though the earnings would cover it.
        QTest::newRow("learner without account") << kBuyLearner << QStringLiteral("frame_orbit") << QString() << false << signInToSpend;
        // Bound to a cloud player, this otherwise local key follows the same rule.
        QTest::newRow("bound player") << QStringLiteral("arcade_player:4") << QStringLiteral("frame_orbit") << QString() << true
                                      << signInToSpend;
        QTest::newRow("account may not buy")
            << kBuyLearner << QStringLiteral("frame_orbit") << QStringLiteral("viewOnly") << false
            << QStringLiteral("Your new rewards account is ready to view. Store purchases and changing your look are not "
                              "available yet; your collection is safe.|426");
    }
    void refusals()
    {
        QFETCH(QString, player);
        QFETCH(QString, item);
        QFETCH(QString, account);
        QFETCH(bool, bound);
        QFETCH(QString, outcome);
        if (account == QLatin1String("viewOnly"))
            storeAccount(RewardDocs::centreLearner(kBuyLearner));
        if (bound)
            awaitTask(ArcadeCloudDatabase::bindArcadeCloud(QStringLiteral("owner-1"), QStringLiteral("cloud-4"), player));
        // Rows with an account stay signed in, so their refusal comes from the account's policy
        // and not from the session.
        if (account.isEmpty())
            SessionScopeChanges::sessionChanged(false);
        // 900 earned is far more than the 80 for `frame_orbit`, so a refusal cannot be for lack of
        // Revez.
        writeRecord(player, QStringLiteral("memory_match"), {{QStringLiteral("total_xp"), 900}});
        const QVariantMap before = cosmetics(player);

        QString message = buyOutcome(RevezStore(player).purchase(item));
        // An invalid-argument error names its argument first.
        if (message.startsWith(QLatin1String("itemId")))
            message = QStringLiteral("itemId|");
        // Bad arguments are cut down to the argument's name above, so the rest of that text may
        // change without breaking the rows.
        QCOMPARE(message, outcome);
        // The refusal must come before a request goes out, at the new address and at the older
        // one.
        QCOMPARE(m_rig.fake.requestCount(QStringLiteral("/rewards/commands")), 0);
        QCOMPARE(m_rig.fake.requests(QStringLiteral("/cosmetics")).size(), 0);
        if (account.isEmpty())
            QCOMPARE(cosmetics(player), before);
    }

    // Signed in and known to the cloud, but without a reward account: the purchase goes out as one
    // request to the older address and no reward command is sent.
    void anOnlinePlayerBuysThroughItsCloudPlayer()
    {
        m_rig.fake.setCloudId(QStringLiteral("bea"), QStringLiteral("cloud-bea"));
        QCOMPARE(buyOutcome(RevezStore(QStringLiteral("bea")).purchase(QStringLiteral("frame_orbit"))), QStringLiteral("ok"));
        QCOMPARE(m_rig.fake.requests(QStringLiteral("/cosmetics")).size(), 1);
        // The request must name the item that was asked for, not just reach the right address.
        QCOMPARE(m_rig.fake.requests(QStringLiteral("/cosmetics")).first().json()[QStringLiteral("itemId")].toString(),
                 QStringLiteral("frame_orbit"));
        QCOMPARE(m_rig.fake.requestCount(QStringLiteral("/rewards/commands")), 0);
        // The cloud player keeps the purchase; the local record is not charged.
        QVERIFY(cosmetics(QStringLiteral("bea")).value(QStringLiteral("purchases")).toMap().isEmpty());
    }

    // Signed out, the learner cannot spend but can still wear what is free, and that choice is
    // saved in the local record.
    void aLearnerWithoutAccountStillWearsFreeItems()
    {
        SessionScopeChanges::sessionChanged(false);
        RevezStore store(kBuyLearner);
        QCOMPARE(buyOutcome(store.purchase(QStringLiteral("frame_orbit"))),
                 QStringLiteral("Sign in and connect to the internet to spend Revez.|"));
        const RevezWallet wallet = awaitTask(store.equip(QStringLiteral("frame_classic")));
        QCOMPARE(wallet.selected(CosmeticKind::frame).id, QStringLiteral("frame_classic"));
        // Read from the stored row, so it shows that the choice was saved and not merely returned
        // in the wallet.
        QCOMPARE(cosmetics(kBuyLearner).value(QStringLiteral("equipped")).toMap().value(QStringLiteral("frame")).toString(),
                 QStringLiteral("frame_classic"));
    }

    // "store", "cached" and "discovery" are short names for the same store offer in three states;
    // the test builds them. The other ids are built-in items.
    void products_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("account");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("commands");
        const QString connect = QStringLiteral("Connect to your rewards account and refresh the store before buying.|");
        QTest::newRow("store item, account") << QStringLiteral("store") << true << QStringLiteral("ok") << 1;
        QTest::newRow("built-in item, account") << QStringLiteral("frame_nebula") << true << QStringLiteral("ok") << 1;
        // Without an account there is nothing to pay from, so the store asks the player to connect
        // instead of trying.
        QTest::newRow("store item, no account") << QStringLiteral("store") << false << connect << 0;
        // Having an account is not enough: an offer marked as not available asks for a refresh
        // before it can be bought.
        QTest::newRow("store item from the cache") << QStringLiteral("cached") << true << connect << 0;
        QTest::newRow("discovery") << QStringLiteral("discovery") << true
                                   << QStringLiteral("This item is earned through discovery.|") << 0;
        // A built-in item that is earned is refused with the same text as a store item that can
        // only be unlocked.
        QTest::newRow("granted built-in") << QStringLiteral("zoralune_lumi") << true
                                          << QStringLiteral("This item is earned through discovery.|") << 0;
    }
    void products()
    {
        QFETCH(QString, item);
        QFETCH(bool, account);
        QFETCH(QString, outcome);
        QFETCH(int, commands);
        if (account)
            storeAccount(RewardDocs::centreLearner(kBuyLearner).withPolicy());
        // The service charges its own prices, set here in units: 40000 is 40 Revez, 160000 is 160.
        // Both fit into the 200 that the account holds.
        m_rig.fake.setItemPrice(RewardDocs::storeItemId(5), 40000);
        m_rig.fake.setItemPrice(QStringLiteral("frame_nebula"), 160000);
        // The prefix of the id decides: built-in ids are looked up in the catalogue, the short
        // names become the fifth store offer.
        ArcadeCosmetic product = item.startsWith(QLatin1String("frame_")) || item.startsWith(QLatin1String("zoralune_"))
                                     ? cosmeticById(item)
                                     : storeOffer(5);
        // This flag is the one difference from the offer in the first row, so the refusal is due
        // to it.
        if (item == QLatin1String("cached"))
            product.available = false;
        if (item == QLatin1String("discovery"))
            product.acquisitionMode = QStringLiteral("UNLOCK_ONLY");

        RevezStore store(kBuyLearner);
        QCOMPARE(buyOutcome(store.purchaseProduct(product)), outcome);
        QCOMPARE(m_rig.fake.requestCount(QStringLiteral("/rewards/commands")), commands);
        if (commands == 1) {
            const RevezWallet wallet = awaitTask(store.read());
            QVERIFY(wallet.owns(product));
            // `price` is in whole Revez and the balance in units, hence the factor. An offer of 40
            // leaves 200000 - 40000 = 160000.
            QCOMPARE(*wallet.balanceRevezUnits, 200000 - product.price * 1000);
        }
    }

    // 100 Revez pay for either item but not for both. If both purchases read the balance before
    // one of them wrote, both would pass and the balance would fall below zero.
    void twoPurchasesForOneBalance()
    {
        giveGuest(100);
        RevezStore store(kGuest);
        auto first = std::make_shared<QString>();
        auto second = std::make_shared<QString>();
        // The task and the result pointer are parameters and not captures: parameters are kept in
        // the coroutine's own frame, while captures live in the lambda and end with it.
        const auto run = [](QCoro::Task<RevezWallet> task, std::shared_ptr<QString> into) -> QCoro::Task<> {
            try {
                co_await std::move(task);
                *into = QStringLiteral("ok");
            } catch (const NotEnoughRevez &) {
                *into = QStringLiteral("not enough");
            }
        };
        // Both are launched before the test goes back to the event loop, so that they overlap.
        ErrorZone::launch(run(store.purchase(QStringLiteral("frame_orbit")), first));
        ErrorZone::launch(run(store.purchase(QStringLiteral("title_moon")), second));
        QTRY_VERIFY(!first->isEmpty() && !second->isEmpty());
        // Which of the two wins is left open; what counts is that exactly one does and the other
        // is told why.
        QCOMPARE(QStringList({*first, *second}).count(QStringLiteral("ok")), 1);
        QCOMPARE(QStringList({*first, *second}).count(QStringLiteral("not enough")), 1);
        const QVariantMap purchases = cosmetics(kGuest).value(QStringLiteral("purchases")).toMap();
        QCOMPARE(purchases.size(), 1);
        QVERIFY(awaitTask(store.read()).balance() >= 0);
    }

    void aFailedWriteSpendsNothing()
    {
        giveGuest(300);
        RevezStore store(kGuest);
        // Set after the earnings are stored, since those writes have to succeed. The failure then
        // falls on the purchase.
        SqliteWorker::failWriteForTesting(1);
        QVERIFY(buyOutcome(store.purchase(QStringLiteral("frame_orbit"))) != QLatin1String("ok"));
        SqliteWorker::failWriteForTesting(0);
        // Neither purchase nor worn frame may be left behind: there was no record before, so there
        // must be none now.
        QVERIFY(cosmetics(kGuest).isEmpty());
        QCOMPARE(awaitTask(store.read()).balance(), 300);
        // The same store must be able to buy after the failure, at the normal price: 300 - 80 =
        // 220.
        QCOMPARE(awaitTask(store.purchase(QStringLiteral("frame_orbit"))).balance(), 220);
    }

    // Runs the purchase in a second process on the same database directory and has it killed just
    // before its write. The earnings are stored first, because the child reads them from there.
    void aKilledPurchaseSpendsNothing()
    {
        giveGuest(300);
        CrashChild child(CrashChild::programBeside(QStringLiteral("revez_purchase_child")), m_rig.fixture->directory(),
                         {QStringLiteral("frame_orbit")});
        // The child says this after its first read, so the crash that follows lies inside the
        // purchase and not in its start-up.
        QVERIFY(child.waitForLine(QStringLiteral("buying")));
        // A child that finished normally would have completed the purchase, and the checks below
        // would prove nothing.
        QVERIFY(child.waitForEnd().crashed);
        QVERIFY(cosmetics(kGuest).isEmpty());
        RevezStore store(kGuest);
        QCOMPARE(awaitTask(store.read()).balance(), 300);
        // Bought again from this process, which shows that the dead one left no lock or
        // half-booked item in the way.
        const RevezWallet wallet = awaitTask(store.purchase(QStringLiteral("frame_orbit")));
        QCOMPARE(wallet.balance(), 220);
        QCOMPARE(wallet.selected(CosmeticKind::frame).id, QStringLiteral("frame_orbit"));
    }

    void aLostAnswerIsSpentOnce_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("dropped") << int(FakeRewardsService::Mode::drop);
        QTest::newRow("applied, answer lost") << int(FakeRewardsService::Mode::applyThenHang);
    }
    // The first try ends without an answer, and the player tries again. In one row the service had
    // already booked the purchase, in the other it had not; the end result must be the same.
    void aLostAnswerIsSpentOnce()
    {
        QFETCH(int, mode);
        storeAccount(RewardDocs::centreLearner(kBuyLearner).withPolicy());
        m_rig.fake.setItemPrice(RewardDocs::storeItemId(5), 40000);
        m_rig.fake.setMode(FakeRewardsService::Mode(mode));
        RevezStore store(kBuyLearner);
        // The store cannot know which of the two happened, so it may not report success in either.
        QVERIFY(buyOutcome(store.purchaseProduct(storeOffer(5))) != QLatin1String("ok"));

        // The service answers normally again before the second try, made with the same store and
        // an equal offer.
        m_rig.fake.setMode(FakeRewardsService::Mode::normal);
        m_rig.fake.backend().reset();
        const RevezWallet wallet = awaitTask(store.purchaseProduct(storeOffer(5)));
        QVERIFY(wallet.owns(storeOffer(5)));
        // One charge: 200000 - 40000 = 160000. Booking the retry as a new purchase would leave
        // 120000.
        QCOMPARE(*wallet.balanceRevezUnits, 160000);
        QCOMPARE(serviceBalance(), 160000);
        // The service must have granted the item a single time, even when it saw the purchase
        // twice.
        QCOMPARE(m_rig.fake.totalAwards(), 1);
    }
};

KESTROVA_GUILESS_TEST_MAIN(RevezStorePurchaseTest)
#include "revez_store_purchase_test.moc"
