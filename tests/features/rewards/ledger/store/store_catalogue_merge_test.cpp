/*
 * Checks the built-in cosmetics, the JSON form of store items, the parsing of discovery rules and
 * the merge that joins them into one catalogue. Rules are parsed first, then travel with the store
 * items in a StoreCatalogue, and mergeStoreCatalogue applies them to the base list with the help
 * of an ownership callback. The merge tests cover positions, hidden discoveries and the values an
 * item takes from its rule. The cloud origin is fixed for the whole run, because store items turn
 * asset paths into addresses.
 */
#include "local/reward_docs.h"
#include "test_environment.h"

#include "features/rewards/ledger/store/arcade_cosmetic.h"
#include "features/rewards/ledger/store/store_catalogue.h"
#include "core/app_config.h"
#include "core/app_exception.h"

#include <QTest>

namespace {

// The description is derived from the title, so "Early" gives "Early text". The merge test uses
// this to see that both texts come from the same rule.
QVariantMap scmRule(const QString &rewardId, qint64 xp, bool active = true, const QString &title = QStringLiteral("Rule"))
{
    return QVariantMap{{QStringLiteral("rewardId"), rewardId},
                       {QStringLiteral("active"), active},
                       {QStringLiteral("xp"), xp},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("description"), title + QStringLiteral(" text")}};
}

// Parses a well-formed document, then sets mode and XP target directly on the result. The parser's
// checks do not apply to these two values, so a test can combine them freely.
ArcadeCosmetic scmStoreItem(int n, const QString &mode, std::optional<qint64> unlockXp)
{
    ArcadeCosmetic item = ArcadeCosmetic::fromStoreJson(RewardDocs::storeItem(n));
    item.acquisitionMode = mode;
    item.unlockXp = unlockXp;
    return item;
}

// The pointer leads into the given list and stays valid only while that list lives unchanged; null
// means the id is absent.
const ArcadeCosmetic *scmFind(const QList<ArcadeCosmetic> &items, const QString &id)
{
    for (const ArcadeCosmetic &item : items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

} // namespace

class StoreCatalogueMergeTest : public QObject
{
    Q_OBJECT
private:
    AppConfig::Values m_saved;

private Q_SLOTS:
    void initTestCase()
    {
        // Kept for cleanupTestCase, since the override below replaces the values of the whole
        // process.
        m_saved = AppConfig::values();
        AppConfig::Values values = m_saved;
        values.cloudApiOrigin = QStringLiteral("https://cloud.example/api");
        AppConfig::setForTesting(values);
    }

    void cleanupTestCase() { AppConfig::setForTesting(m_saved); }

    void builtInRows()
    {
        const QList<ArcadeCosmetic> &rows = builtInCosmetics();
        // The count and the positions matter beyond this test: joinKeepsTheFirstPosition takes row
        // 14 and expects a total based on 20.
        QCOMPARE(rows.size(), 20);
        QCOMPARE(rows.first().id, QStringLiteral("zoralune_revazav"));
        QCOMPARE(rows.at(4).name, QStringLiteral("Yarla \u2014 Star Explorer"));
        QCOMPARE(rows.at(4).unlockXp, std::optional<qint64>(1000));
        QCOMPARE(rows.at(5).collectionKind(), std::optional<CollectionKind>(CollectionKind::key));
        QCOMPARE(rows.at(7).id, QStringLiteral("avatar_profile"));
        QCOMPARE(rows.last().id, QStringLiteral("theme_sunset"));
        QCOMPARE(rows.last().price, 300);
        for (const ArcadeCosmetic &row : rows) {
            QVERIFY(!row.storeItem);
            QVERIFY(row.available);
            // Looking up the id must give back an equal row, which also fails if two rows share an
            // id but differ.
            QCOMPARE(cosmeticById(row.id), row);
        }

        const QList<std::pair<CosmeticKind, QString>> defaults{{CosmeticKind::avatar, QStringLiteral("avatar_profile")},
                                                               {CosmeticKind::frame, QStringLiteral("frame_classic")},
                                                               {CosmeticKind::theme, QStringLiteral("theme_starlight")},
                                                               {CosmeticKind::title, QStringLiteral("title_cadet")},
                                                               {CosmeticKind::badge, QStringLiteral("badge_none")}};
        for (const auto &[kind, id] : defaults)
            QCOMPARE(defaultCosmetic(kind).id, id);

        try {
            // An unknown id throws instead of returning a default. If it returned, QFAIL would end
            // the test.
            cosmeticById(RewardDocs::storeItemId(1));
            QFAIL("a store item was found among the built-in items");
        } catch (const ArgumentError &error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("itemId")), qPrintable(error.message()));
        }
    }

    void storeJsonRoundTrip()
    {
        QVariantMap json = RewardDocs::storeItem(3);
        // Upper-case digits and a leading zero in each of the first two bytes, to see that writing
        // keeps the zeros and changes the case alone.
        json.insert(QStringLiteral("accentColor"), QStringLiteral("#0A0BCD"));
        json.insert(QStringLiteral("itemType"), QStringLiteral("physical_reward"));
        json.insert(QStringLiteral("unlockXp"), qint64(250));
        json.insert(QStringLiteral("artwork"), QVariantMap{{QStringLiteral("layer"), QStringLiteral("front")}});
        json.insert(QStringLiteral("realStock"), QVariantMap{{QStringLiteral("contractVersion"), qint64(1)},
                                                             {QStringLiteral("remainingQuantity"), qint64(4)},
                                                             {QStringLiteral("collection"), QStringLiteral("centre")},
                                                             {QStringLiteral("limitPerLearner"), qint64(1)}});
        const ArcadeCosmetic item = ArcadeCosmetic::fromStoreJson(json);
        const QVariantMap written = item.toStoreJson();
        QCOMPARE(written.value(QStringLiteral("accentColor")).toString(), QStringLiteral("#0a0bcd"));
        // The path is written in the form it was read in, so the written document does not differ
        // from the source here.
        QCOMPARE(written.value(QStringLiteral("assetPath")), json.value(QStringLiteral("assetPath")));
        // The section is not in the input; writing adds it, and the next check shows that the
        // parser accepts a document with this extra key.
        QCOMPARE(written.value(QStringLiteral("realStock")).toMap().value(QStringLiteral("section")).toString(),
                 QStringLiteral("Yarla's real rewards"));
        QCOMPARE(ArcadeCosmetic::fromStoreJson(written), item);

        // Without picture or colour both keys are still written, as null.
        ArcadeCosmetic bare = item;
        bare.assetPath.reset();
        bare.accentColor.reset();
        bare.itemType.reset();
        // The item type was cleared just above, and the parser refuses real stock without it.
        // Leaving the quantity set would make the second round trip fail.
        bare.remainingQuantity.reset();
        const QVariantMap bareJson = bare.toStoreJson();
        // The value of a missing key is null as well, so contains is needed to tell a key written
        // as null from one left out.
        QVERIFY(bareJson.contains(QStringLiteral("assetPath")) && bareJson.value(QStringLiteral("assetPath")).isNull());
        QVERIFY(bareJson.contains(QStringLiteral("accentColor")) && bareJson.value(QStringLiteral("accentColor")).isNull());
        QVERIFY(!bareJson.contains(QStringLiteral("realStock")));
        QCOMPARE(ArcadeCosmetic::fromStoreJson(bareJson), bare);
    }

    void parseRules_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        const QString catalogue = QStringLiteral("Invalid discovery catalogue");
        const QString rule = QStringLiteral("Invalid discovery rule");
        const QVariantMap good = scmRule(QStringLiteral("zoralune_star_explorer"), 500);
        QVariantList hundred;
        // The same rule a hundred times: repeated reward ids are accepted, and the row tests
        // nothing but the size limit.
        for (int i = 0; i < 100; ++i)
            hundred << good;
        QVariantList tooMany = hundred;
        tooMany << good;
        // Changes one key of a good rule, or removes it when the value is an invalid QVariant. The
        // changed rule comes second, so a parser that checked the first entry alone would let it
        // pass.
        auto with = [&good](const QString &key, const QVariant &value) {
            QVariantMap changed = good;
            if (value.isValid())
                changed.insert(key, value);
            else
                changed.remove(key);
            return QVariant(QVariantList{good, changed});
        };
        QTest::newRow("100 rules") << QVariant(hundred) << QString();
        // The top of the range is included: 100000000 passes and 100000001 is refused below.
        QTest::newRow("xp at the top") << with(QStringLiteral("xp"), qint64(100000000)) << QString();
        QTest::newRow("101 rules") << QVariant(tooMany) << catalogue;
        // One good rule without a list around it gets the catalogue message. The rule message is
        // for faults inside a list.
        QTest::newRow("not a list") << QVariant(good) << catalogue;
        QTest::newRow("xp -1") << with(QStringLiteral("xp"), qint64(-1)) << rule;
        QTest::newRow("xp above the top") << with(QStringLiteral("xp"), qint64(100000001)) << rule;
        // The value is whole, but its JSON form has a fraction part, and that is enough to refuse
        // it.
        QTest::newRow("xp with a fraction") << with(QStringLiteral("xp"), RewardDocs::json("5.0")) << rule;
        QTest::newRow("active as text") << with(QStringLiteral("active"), QStringLiteral("yes")) << rule;
        QTest::newRow("no title") << with(QStringLiteral("title"), QVariant()) << rule;
        QTest::newRow("numeric reward id") << with(QStringLiteral("rewardId"), qint64(4)) << rule;
        QTest::newRow("entry not a map") << QVariant(QVariantList{good, QStringLiteral("rule")}) << rule;
    }
    void parseRules()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        try {
            const std::optional<QList<QVariantMap>> rules = StoreCatalogue::parseRules(value);
            // Reached only when parsing did not throw, so a row that expects an error fails here.
            QVERIFY2(message.isEmpty(), "the rules were accepted");
            QVERIFY(rules);
            QCOMPARE(rules->size(), value.toList().size());
        } catch (const FormatException &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void rulesKeepExtraKeysAndNullGivesNone()
    {
        // A JSON null and an absent value both mean no rules at all. An empty list is something
        // else: it gives an engaged optional that holds no entries.
        QVERIFY(!StoreCatalogue::parseRules(RewardDocs::json("null")));
        QVERIFY(!StoreCatalogue::parseRules(QVariant()));
        QVariantMap rule = scmRule(QStringLiteral("frame_orbit"), 10);
        rule.insert(QStringLiteral("order"), qint64(3));
        const auto rules = StoreCatalogue::parseRules(QVariantList{rule});
        QVERIFY(rules);
        // The whole map is compared, so the parser must keep keys it does not check, such as
        // order.
        QCOMPARE(rules->first(), rule);
    }

    void catalogueIsReadOnly()
    {
        StoreCatalogue catalogue({scmStoreItem(2, QStringLiteral("PURCHASE_ONLY"), std::nullopt)}, std::nullopt);
        // The loop gives each write its own try block; in a shared one the first exception would
        // skip the second write.
        for (int write = 0; write < 2; ++write) {
            try {
                if (write == 0)
                    catalogue.replace(0, builtInCosmetics().first());
                else
                    catalogue.resize(0);
                QFAIL("the catalogue changed");
            } catch (const UnsupportedError &error) {
                QCOMPARE(error.message(), QStringLiteral("Read only"));
            }
        }
        // Both attempts threw, and the size shows that neither took effect before throwing.
        QCOMPARE(catalogue.size(), 1);
    }

    void joinKeepsTheFirstPosition()
    {
        // A copy of a built-in row that keeps its id, so the merge sees a store item for a place
        // already taken.
        ArcadeCosmetic replacement = builtInCosmetics().at(14); // frame_orbit
        replacement.name = QStringLiteral("Orbit from the store");
        replacement.storeItem = true;
        const ArcadeCosmetic extra = scmStoreItem(2, QStringLiteral("PURCHASE_ONLY"), std::nullopt);
        const QList<ArcadeCosmetic> base = builtInCosmetics();
        // The new item is listed before the replacement, yet it must end up last: a known id keeps
        // its place in the base list, and an unknown one is appended.
        const StoreCatalogue catalogue({extra, replacement}, QList<QVariantMap>());
        // Everything counts as owned, so no discovery is hidden and the size depends on the join
        // alone: 20 base rows plus 2 store items minus 1 shared id is 21.
        const QList<ArcadeCosmetic> merged = mergeStoreCatalogue(base, catalogue, [](const ArcadeCosmetic &) { return true; });
        QCOMPARE(merged.size(), 21);
        QCOMPARE(merged.at(14), replacement);
        QCOMPARE(merged.last(), extra);
        // The merge returns a new list and must leave the one passed in unchanged.
        QCOMPARE(base, builtInCosmetics());
    }

    // The item is the built-in star explorer or a store discovery at 300 XP, merged as a plain
    // list or as a catalogue with the rules; then whether it is shown, its XP target, mode and name.
    void discoveries_data()
    {
        QTest::addColumn<bool>("builtIn");
        QTest::addColumn<QVariantList>("rules");
        QTest::addColumn<bool>("plainList");
        QTest::addColumn<bool>("owned");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<qint64>("unlockXp"); // -1: none
        QTest::addColumn<QString>("resultMode");
        QTest::addColumn<QString>("name");
        const QString unlock = QStringLiteral("UNLOCK_ONLY");
        const QString either = QStringLiteral("PURCHASE_OR_UNLOCK");
        const QString buy = QStringLiteral("PURCHASE_ONLY");
        const QString store = RewardDocs::storeItemId(2);
        const QString explorer = QStringLiteral("zoralune_star_explorer");
        const QString own = QStringLiteral("Yarla \u2014 Star Explorer");
        const QString badge = QStringLiteral("Badge 2");
        // Holds an inactive rule for both possible items, so the same list serves rows with the
        // built-in explorer and rows with the store item.
        const QVariantList inactive{scmRule(explorer, 50, false), scmRule(store, 50, false)};
        // The lower target stands second, so taking the first match would give 500 and "Late"
        // instead of 200 and "Early".
        const QVariantList twoRules{scmRule(store, 500, true, QStringLiteral("Late")),
                                    scmRule(store, 200, true, QStringLiteral("Early"))};

        // An unlock-only explorer with no rule behind it is shown to its owner and hidden from
        // others. The store discovery two rows down stays visible in the same situation, so the
        // two kinds of item are treated differently.
        QTest::newRow("plain list, explorer not owned") << true << QVariantList() << true << false << unlock << false << qint64(-1) << QString() << QString();
        QTest::newRow("plain list, explorer owned") << true << QVariantList() << true << true << unlock << true << qint64(1000) << unlock << own;
        QTest::newRow("plain list, store discovery unchanged") << false << QVariantList() << true << false << unlock << true << qint64(300) << unlock << badge;
        QTest::newRow("empty rule list, store discovery unchanged") << false << QVariantList() << false << false << unlock << true << qint64(300) << unlock << badge;
        QTest::newRow("empty rule list, explorer not owned") << true << QVariantList() << false << false << unlock << false << qint64(-1) << QString() << QString();
        // With rules present but none active for the item, an unlock-only discovery disappears
        // unless it is owned.
        QTest::newRow("inactive rule, not owned") << false << inactive << false << false << unlock << false << qint64(-1) << QString() << QString();
        QTest::newRow("inactive rule, owned") << true << inactive << false << true << unlock << true << qint64(1000) << unlock << own;
        // The item can still be bought, so it stays, but the way to unlock it is gone: the target
        // of 300 is cleared and the mode drops from PURCHASE_OR_UNLOCK to PURCHASE_ONLY.
        QTest::newRow("inactive rule, purchasable") << false << inactive << false << false << either << true << qint64(-1) << buy << badge;
        // The item starts at 300 XP with the name "Badge 2". The active rule at 200 replaces
        // target, name and description, while the mode stays as it was.
        QTest::newRow("lowest active rule") << false << twoRules << false << false << unlock << true << qint64(200) << unlock << QStringLiteral("Early");
    }
    void discoveries()
    {
        QFETCH(bool, builtIn);
        QFETCH(QVariantList, rules);
        QFETCH(bool, plainList);
        QFETCH(bool, owned);
        QFETCH(QString, mode);
        QFETCH(bool, shown);
        QFETCH(qint64, unlockXp);
        QFETCH(QString, resultMode);
        QFETCH(QString, name);
        ArcadeCosmetic item = builtIn ? cosmeticById(QStringLiteral("zoralune_star_explorer"))
                                      : scmStoreItem(2, mode, qint64(300));
        item.acquisitionMode = mode;
        // Holds the item by reference and compares ids, so the base row does not count as owned.
        // The item must outlive the merge call, and it does as a local of this test.
        const auto owns = [owned, &item](const ArcadeCosmetic &candidate) { return owned && candidate.id == item.id; };
        const QList<ArcadeCosmetic> base{cosmeticById(QStringLiteral("badge_none"))};
        QList<ArcadeCosmetic> merged;
        if (plainList) {
            merged = mergeStoreCatalogue(base, QList<ArcadeCosmetic>{item}, owns);
        } else {
            // An empty list parses to an engaged optional without entries, and its rows expect the
            // same results as the plain list.
            const auto parsed = StoreCatalogue::parseRules(rules);
            merged = mergeStoreCatalogue(base, StoreCatalogue({item}, parsed), owns);
        }
        QCOMPARE(merged.first(), base.first());
        const ArcadeCosmetic *result = scmFind(merged, item.id);
        QCOMPARE(result != nullptr, shown);
        // Nothing more can be checked for a hidden item, which is why those rows leave the
        // remaining columns at -1 or empty.
        if (!result)
            return;
        // A negative number in the table stands for no target, because the column holds a plain
        // integer.
        QCOMPARE(result->unlockXp, unlockXp < 0 ? std::nullopt : std::optional<qint64>(unlockXp));
        QCOMPARE(result->acquisitionMode, resultMode);
        QCOMPARE(result->name, name);
        // Price and picture belong to the item; no rule in the table may change them.
        QCOMPARE(result->price, item.price);
        QCOMPARE(result->assetPath, item.assetPath);
        if (name == QLatin1String("Early"))
            QCOMPARE(result->description, QStringLiteral("Early text"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(StoreCatalogueMergeTest)
#include "store_catalogue_merge_test.moc"
