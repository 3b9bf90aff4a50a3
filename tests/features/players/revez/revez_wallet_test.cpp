/*
 * Checks plain value code with no database or session: reading a school grade from a profile
 * record, writing units as text, and building a RevezWallet. A wallet comes either from local data
 * through fromData or from a reward account state through fromRewardAccount, and the tests then
 * ask it what is owned, worn and offered. Local wallets carry whole revez in legacyEarned, while
 * account wallets carry thousandths in the fields ending in RevezUnits.
 */
#include "local/reward_docs.h"
#include "test_environment.h"

#include "features/arcade/hub/platform/arcade_profile.h"
#include "features/players/revez/revez_wallet.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"

#include <QTest>

namespace {
// The false is the marker flag, which is unset here because a snapshot is present;
// markerOnlyStateIsUnavailable builds the opposite state.
RewardAccountState walletTestState(const RewardDocs &docs)
{
    return RewardAccountState{RewardAccountSnapshot::fromJson(docs.map(), RewardDocs::kLearner, RewardDocs::kTenant), false};
}

// Keeps the order of the items, which the comparison with the end of the catalogue in
// rewardAccountWallet relies on.
QStringList walletTestIds(const QList<ArcadeCosmetic> &items)
{
    QStringList ids;
    for (const ArcadeCosmetic &item : items)
        ids.append(item.id);
    return ids;
}
} // namespace

class RevezWalletTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Grade R is 0, so a missing grade needs a different value. Accepted are R and numbers up to
    // 12, alone or after a word such as Grade, Graad or gr.
    void schoolGrade_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<int>("grade"); // -1: none
        QTest::newRow("grade R") << QVariantMap{{"school_grade", "Grade R"}} << 0;
        // A null school_grade does not block the grade key, and the blanks around the text are
        // ignored.
        QTest::newRow("graad under grade") << QVariantMap{{"school_grade", QVariant::fromValue(nullptr)}, {"grade", " Graad 7 "}} << 7;
        QTest::newRow("gr 12") << QVariantMap{{"grade", "gr 12"}} << 12;
        QTest::newRow("number") << QVariantMap{{"grade", 3}} << 3;
        QTest::newRow("bare r") << QVariantMap{{"grade", "R"}} << 0;
        QTest::newRow("school grade wins") << QVariantMap{{"school_grade", "4"}, {"grade", "9"}} << 4;
        // The word and the number need a space between them, so Grade3 gives no grade rather than
        // 3.
        QTest::newRow("no space") << QVariantMap{{"grade", "Grade3"}} << -1;
        QTest::newRow("thirteen") << QVariantMap{{"grade", "13"}} << -1;
        QTest::newRow("word alone") << QVariantMap{{"grade", "grade"}} << -1;
        QTest::newRow("R1") << QVariantMap{{"grade", "Grade R1"}} << -1;
        QTest::newRow("empty") << QVariantMap{{"grade", ""}} << -1;
        // A list is refused even though its only element would be a valid grade.
        QTest::newRow("list") << QVariantMap{{"grade", QVariantList{3}}} << -1;
        QTest::newRow("no record") << QVariantMap{} << -1;
    }

    void schoolGrade()
    {
        QFETCH(QVariantMap, record);
        QFETCH(int, grade);
        const std::optional<int> read = ArcadeProfile::schoolGrade(record);
        // The -1 stands in for an empty optional only, so grade R, which is 0, stays distinct from
        // no grade.
        QCOMPARE(read.value_or(-1), grade);
    }

    // A thousand units make one revez. The remainder is padded to three digits and then loses its
    // trailing zeros: 1005 is 1 and 005, giving 1.005, while 12340 is 12 and 340, giving 12.34.
    // With no remainder the point goes too.
    void formatUnits_data()
    {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("whole") << qint64(2000) << "2";
        QTest::newRow("half") << qint64(1500) << "1.5";
        QTest::newRow("padded") << qint64(1005) << "1.005";
        QTest::newRow("below one") << qint64(999) << "0.999";
        QTest::newRow("trailing zero") << qint64(12340) << "12.34";
    }

    void formatUnits()
    {
        QFETCH(qint64, units);
        QFETCH(QString, text);
        QCOMPARE(RevezWallet::formatUnits(units), text);
    }

    // A local wallet owns what is listed in its purchases and also the free built-in items:
    // frame_classic was never bought but is owned, while frame_nebula is neither free nor bought.
    void localWalletOwnsFreeBuiltInsAndPurchases()
    {
        const RevezWallet wallet = RevezWallet::fromData(
            40, QVariantMap{{"purchases", QVariantMap{{"frame_orbit", QVariantMap{{"price", 80}}}}},
                            {"equipped", QVariantMap{{"frame", "frame_orbit"}, {"title", 7}}},
                            {"lessonEarned", 40}});
        QCOMPARE(wallet.legacyEarned, qint64(40));
        QVERIFY(!wallet.rewardAccount && !wallet.unavailable && wallet.canPurchase && wallet.canEquip);
        QVERIFY(wallet.owns(cosmeticById("frame_classic")));
        QVERIFY(wallet.owns(cosmeticById("frame_orbit")));
        QVERIFY(!wallet.owns(cosmeticById("frame_nebula")));
        ArcadeCosmetic freeStoreItem = ArcadeCosmetic::fromStoreJson(RewardDocs::storeItem(1));
        // A price of 0 does not make a store item owned. The free rule covers built-in items only,
        // so a store item has to be granted or bought.
        freeStoreItem.price = 0;
        QVERIFY(freeStoreItem.storeItem);
        QVERIFY(!wallet.owns(freeStoreItem));
        // The worn id was stored as the number 7 and is kept as text. It stays in equipped even
        // though selected finds no title for it.
        QCOMPARE(wallet.equipped.value("title"), QString("7"));
        QCOMPARE(wallet.selected(CosmeticKind::frame).id, QString("frame_orbit"));
        // A worn id that names no item of the kind falls back to the free default.
        QCOMPARE(wallet.selected(CosmeticKind::title).id, QString("title_cadet"));
        // Unlock-only rows are offered only to reward accounts.
        QVERIFY(!walletTestIds(wallet.catalogue()).contains("zoralune_star_explorer"));
    }

    // Text where a map of purchases belongs, or a list where equipped should be a map, counts as
    // empty, so a damaged record still gives a usable wallet with default items.
    void malformedRecordGivesEmptyWallet()
    {
        const RevezWallet wallet = RevezWallet::fromData(0, QVariantMap{{"purchases", "x"}, {"equipped", QVariantList{}}});
        QVERIFY(wallet.purchases.isEmpty());
        QVERIFY(wallet.equipped.isEmpty());
        QCOMPARE(wallet.selected(CosmeticKind::avatar).id, QString("avatar_profile"));
    }

    // Being owned and worn is not enough to be selected. Both items are in purchases and in
    // equipped, yet selected returns the default avatar and the default badge.
    void selectedSkipsRetiredAndShowcaseItems()
    {
        const RevezWallet wallet = RevezWallet::fromData(
            0, QVariantMap{{"purchases", QVariantMap{{"avatar_fox", QVariantMap{{"price", 450}}},
                                                     {"zoralune_memory_fragment", QVariantMap{{"price", 0}}}}},
                           {"equipped", QVariantMap{{"avatar", "avatar_fox"}, {"badge", "zoralune_memory_fragment"}}}});
        QVERIFY(wallet.owns(cosmeticById("avatar_fox")));
        QCOMPARE(wallet.selected(CosmeticKind::avatar).id, QString("avatar_profile"));
        QCOMPARE(wallet.selected(CosmeticKind::badge).id, QString("badge_none"));
    }

    void rewardAccountWallet()
    {
        RewardDocs docs = RewardDocs::centreLearner().withPolicy().withStoreItems(2);
        const RevezWallet wallet = RevezWallet::fromRewardAccount(walletTestState(docs));
        // Parsed again from the same documents, so the expected figures come from the account
        // itself and need no change here when the sample documents change.
        const RewardAccountSnapshot account = *walletTestState(docs).snapshot;
        QVERIFY(wallet.rewardAccount && !wallet.unavailable && wallet.canPurchase && wallet.canEquip);
        QCOMPARE(wallet.earnedRevezUnits, account.earnedRevezUnits());
        QCOMPARE(wallet.spentRevezUnits, account.spentRevezUnits());
        QCOMPARE(wallet.balanceRevezUnits, account.balanceRevezUnits());
        QCOMPARE(wallet.totalXp, account.totalXp());
        // Owned ids turn into purchases with a price of 0, in the same map shape that local
        // purchases use. The size check after the loop rules out extra entries.
        for (const QString &id : account.ownedCosmeticIds())
            QCOMPARE(wallet.purchases.value(id).toMap(), (QVariantMap{{"price", qint64(0)}}));
        QCOMPARE(wallet.purchases.size(), account.ownedCosmeticIds().size());
        QCOMPARE(wallet.selected(CosmeticKind::frame).id, QString("frame_orbit"));

        const QStringList ids = walletTestIds(wallet.catalogue());
        QVERIFY(ids.contains("zoralune_star_explorer"));
        QVERIFY(!ids.contains("zoralune_rur")); // granted, not owned
        // Store items come last in the catalogue, in the account's order; the 2 matches
        // withStoreItems(2) above.
        QCOMPARE(ids.mid(ids.size() - 2), walletTestIds(account.storeItems()));

        // Without a policy the account can be read but not changed.
        const RevezWallet withoutPolicy = RevezWallet::fromRewardAccount(walletTestState(RewardDocs::centreLearner()));
        QVERIFY(!withoutPolicy.canPurchase && !withoutPolicy.canEquip);
    }

    // With the marker set and no snapshot, the wallet still counts as a reward account but allows
    // no purchase or change.
    void markerOnlyStateIsUnavailable()
    {
        const RevezWallet wallet = RevezWallet::fromRewardAccount(RewardAccountState{std::nullopt, true});
        QVERIFY(wallet.rewardAccount && wallet.unavailable);
        QVERIFY(!wallet.canPurchase && !wallet.canEquip);
        // The balance is an ordinary 0 here, so code that shows it has to look at unavailable to
        // tell this state from an account with nothing left.
        QCOMPARE(wallet.balanceRevezUnits, qint64(0));
        QVERIFY(wallet.purchases.isEmpty() && wallet.equipped.isEmpty() && wallet.storeItems.isEmpty());
        QVERIFY(!wallet.owns(cosmeticById("frame_orbit")));
        // Nothing is worn, so selected still gives the free default theme and callers get an item
        // to draw.
        QCOMPARE(wallet.selected(CosmeticKind::theme).id, QString("theme_starlight"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(RevezWalletTest)
#include "revez_wallet_test.moc"
