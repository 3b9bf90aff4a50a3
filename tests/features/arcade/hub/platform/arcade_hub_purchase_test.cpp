/*
 * Runs ArcadePlatformScreenState without a window and checks what purchase() and learningActive()
 * leave behind: messages, wallet, busy flag and requests sent. openHub() starts the hub, waits for
 * its load to end and then empties m_messages, so a message seen later belongs to the call under
 * test. The backend is the fake held by m_case; a test that needs its own account or price sets it
 * there before opening the hub. cleanup() drops the hub and resets the shared reward store between
 * tests.
 */
#include "../../../rewards/ledger/journey_test_case.h"
#include "await_task.h"
#include "local/reward_docs.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "core/error_zone.h"
#include "features/rewards/ledger/store/arcade_cosmetic.h"

#include <qcoro/qcorotimer.h>

#include <QTest>

#include <memory>

namespace {

// A built-in item, free (and so owned) or not, that is not worn yet.
std::optional<ArcadeCosmetic> builtIn(bool free, const QList<QString> &worn = {})
{
    // Takes the first match in catalogue order and passes over store items and anything listed in
    // worn. With no match the result is empty, so a caller that dereferences it at once counts on
    // the list holding such an item.
    for (const ArcadeCosmetic &item : builtInCosmetics()) {
        if ((item.price == 0) == free && !item.storeItem && !worn.contains(item.id))
            return item;
    }
    return std::nullopt;
}

} // namespace

// Buying and wearing from the hub, and the parent's activation of packs and checks.
class ArcadeHubPurchaseTest : public QObject
{
    Q_OBJECT

private:
    JourneyTestCase m_case;
    std::unique_ptr<ArcadePlatformScreenState> m_hub;
    QStringList m_messages;

    void openHub(ArcadePlatformInputs inputs)
    {
        // Replaces any key the caller set, so the hub's player is the learner the reward documents
        // are made for.
        inputs.playerKey = RewardDocs::kLearner;
        m_hub = std::make_unique<ArcadePlatformScreenState>(inputs);
        m_hub->showMessage = [this](const QString &message) { m_messages.append(message); };
        m_hub->start();
        // The end of the load is not enough: tasks still running could show a message after the
        // list is cleared.
        QVERIFY(QTest::qWaitFor([this] { return !m_hub->loading() && ErrorZone::running() == 0; }, 15000));
        m_messages.clear();
    }

private Q_SLOTS:
    void initTestCase() { m_case.beforeAll(); }
    void cleanupTestCase() { m_case.afterAll(); }
    void init() { m_case.beforeEach(); }

    void cleanup()
    {
        m_hub.reset();
        m_messages.clear();
        RewardAccountStore::instance().resetForTesting();
        m_case.afterEach();
    }

    void ownedItemIsEquipped()
    {
        openHub({});
        QVERIFY(!m_hub->restricted());
        const std::optional<ArcadeCosmetic> item = builtIn(true, m_hub->wallet().equipped.values());
        QVERIFY(item);
        awaitTask(m_hub->purchase(*item));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('|')));
        // The cloud player wears it: the store was asked to select the item, not to sell it.
        const QList<FakeRequest> selected = m_case.fake.requests(QStringLiteral("/cosmetics"));
        QCOMPARE(selected.size(), 1);
        QVERIFY(QString::fromUtf8(selected.first().body).contains(item->id));
        QVERIFY(!m_hub->busy());
    }

    void physicalRewardIsRedeemed()
    {
        RewardDocs docs = RewardDocs::centreLearner(RewardDocs::kLearner).withPolicy();
        docs.set(QStringLiteral("account.earnedRevezUnits"), 200300).set(QStringLiteral("account.balanceRevezUnits"), 200000);
        const QVariantMap document = docs.map();
        m_case.fake.setAccount(RewardDocs::kLearner, document);
        const QString scope = RewardAccountStore::scopeKeyFor(QStringLiteral("u1"), RewardDocs::kTenant, RewardDocs::kCentre);
        // The same document goes to the fake backend and to the local store, under the scope of
        // user u1, so both agree on the balance of 200000 that has to cover the price of 40000.
        awaitTask(RewardAccountStore::instance().save(
            RewardDocs::kLearner, scope, RewardAccountSnapshot::fromJson(document, RewardDocs::kLearner, RewardDocs::kTenant)));
        m_case.fake.setItemPrice(RewardDocs::storeItemId(5), 40000);
        ArcadeCosmetic item = ArcadeCosmetic::fromStoreJson(RewardDocs::storeItem(5));
        item.itemType = QStringLiteral("physical_reward");
        item.remainingQuantity = 3;

        openHub({});
        // openHub() waits for the load only; the purchase also needs the reward account and the
        // right to buy, so wait for both.
        QVERIFY(QTest::qWaitFor([this] { return m_hub->wallet().canPurchase && m_hub->wallet().rewardAccount; }, 5000));
        awaitTask(m_hub->purchase(item));
        QCOMPARE(m_messages, QStringList{item.name + " redeemed! Collect it at your centre."});
        QVERIFY(m_hub->wallet().owns(item));
        QVERIFY(!m_hub->busy());
    }

    void refusedPurchaseKeepsTheWallet()
    {
        openHub({});
        const RevezWallet before = m_hub->wallet();
        awaitTask(m_hub->purchase(*builtIn(false)));
        QCOMPARE(m_messages, QStringList{ArcadePlatformScreenState::kPurchaseFailed});
        QCOMPARE(m_hub->wallet().purchases, before.purchases);
        QCOMPARE(m_hub->wallet().balanceRevezUnits, before.balanceRevezUnits);
        QVERIFY(!m_hub->busy());
    }

    void purchaseRefusedUnasked_data()
    {
        QTest::addColumn<bool>("restricted");
        QTest::addColumn<bool>("busy");
        QTest::newRow("restricted hub") << true << false;
        QTest::newRow("while busy") << false << true;
    }

    // A restricted or busy hub ignores a free item as well as a priced one, without a message. The
    // busy flag set by hand must survive: it is still true after both calls, so an ignored
    // purchase does not clear a flag it did not set.
    void purchaseRefusedUnasked()
    {
        QFETCH(bool, restricted);
        QFETCH(bool, busy);
        ArcadePlatformInputs inputs;
        inputs.restricted = restricted;
        openHub(inputs);
        m_hub->setBusy(busy);
        const RevezWallet before = m_hub->wallet();
        const ArcadeCosmetic item = *builtIn(true);
        awaitTask(m_hub->purchase(item));
        awaitTask(m_hub->purchase(*builtIn(false)));
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(m_hub->wallet().equipped, before.equipped);
        QCOMPARE(m_hub->busy(), busy);
    }

    void parentActivation_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("initialPack");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("hubMessage");
        // -1: the hook answers none; -2: the hook fails; -3: no hook.
        QTest::newRow("turned on") << 1 << false << true << false;
        QTest::newRow("turned off") << 0 << false << false << false;
        QTest::newRow("no answer, initial pack") << -1 << true << false << true;
        QTest::newRow("failing hook") << -2 << false << false << false;
        QTest::newRow("no hook") << -3 << false << false << false;
    }

    void parentActivation()
    {
        QFETCH(int, answer);
        QFETCH(bool, initialPack);
        QFETCH(bool, active);
        QFETCH(bool, hubMessage);
        ArcadePlatformInputs inputs;
        if (initialPack)
            inputs.initialPackId = QStringLiteral("unknown_pack");
        if (answer != -3) {
            // Captures the answer by value, because the hub lives until cleanup(), after this
            // function's locals are gone.
            inputs.isLearningActive = [answer](QString) -> QCoro::Task<std::optional<bool>> {
                if (answer == -2)
                    throw StateError("offline");
                co_return answer == -1 ? std::nullopt : std::optional<bool>(answer == 1);
            };
        }
        openHub(inputs);
        QCOMPARE(awaitTask(m_hub->learningActive(QStringLiteral("quick_reading_check"))), active);
        // Only a true answer passes. False, no answer, a failing hook and no hook all give false
        // with the same ask-a-parent message; in the row with an initial pack the hub also holds
        // that text as its own message().
        QCOMPARE(m_messages, active ? QStringList() : QStringList{ArcadePlatformScreenState::kAskParent});
        QCOMPARE(m_hub->message() == std::optional<QString>(ArcadePlatformScreenState::kAskParent), hubMessage);
    }

    void changedHubAnswersFalseSilently()
    {
        ArcadePlatformInputs inputs;
        inputs.isLearningActive = [](QString) -> QCoro::Task<std::optional<bool>> {
            // Suspends even for zero milliseconds, so learningActive() is still waiting when
            // scopeChanged() runs. An answer given at once would end the task before the scope
            // changed, and the dropping of a late true would go untested.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            co_return true;
        };
        openHub(inputs);
        auto task = m_hub->learningActive(QStringLiteral("reading_booster"));
        m_hub->scopeChanged();
        QCOMPARE(awaitTask(std::move(task)), false);
        QVERIFY(m_messages.isEmpty());
    }
};

KESTROVA_WIDGET_TEST_MAIN(ArcadeHubPurchaseTest)
#include "arcade_hub_purchase_test.moc"
