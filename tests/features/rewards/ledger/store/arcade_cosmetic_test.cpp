/*
 * Checks how ArcadeCosmetic::fromStoreJson accepts, refuses and converts store items. A table of
 * documents, each made by changing one well-formed item, runs through the parser and pairs every
 * row with the exact error message, where an empty message means the item is accepted. A second
 * test reads the fields of two parsed items. Both depend on the cloud origin that is set before
 * the first test and put back after the last, because asset addresses are built from it.
 */
#include "local/reward_docs.h"
#include "test_environment.h"

#include "features/rewards/ledger/store/arcade_cosmetic.h"
#include "core/app_config.h"
#include "core/app_exception.h"

#include <QTest>

class ArcadeCosmeticTest : public QObject
{
    Q_OBJECT
private:
    AppConfig::Values m_saved;

private Q_SLOTS:
    void initTestCase()
    {
        // The old values are kept before the override, since setForTesting replaces the
        // configuration that cleanupTestCase has to put back.
        m_saved = AppConfig::values();
        AppConfig::Values values = m_saved;
        values.cloudApiOrigin = QStringLiteral("https://cloud.example/api");
        AppConfig::setForTesting(values);
    }

    void cleanupTestCase() { AppConfig::setForTesting(m_saved); }

    void fromStoreJson_data()
    {
        QTest::addColumn<QVariantMap>("item");
        QTest::addColumn<QString>("message");
        const QString invalid = QStringLiteral("Invalid store item.");
        const QString stock = QStringLiteral("Invalid reward stock.");
        // Starts from a well-formed item without a collection, then inserts the changes and last
        // removes the named keys. Insert replaces an existing key, so a row can override a field,
        // and a key named in both lists ends up absent.
        auto with = [](std::initializer_list<std::pair<QString, QVariant>> changes, QStringList removed = {}) {
            QVariantMap item = RewardDocs::storeItem(1);
            item.remove("collection");
            for (const auto &[key, value] : changes)
                item.insert(key, value);
            for (const QString &key : removed)
                item.remove(key);
            return item;
        };
        const QVariantMap goodStock{{"contractVersion", qint64(1)}, {"remainingQuantity", qint64(4)}, {"collection", "centre"},
                                    {"limitPerLearner", qint64(1)}};

        QTest::newRow("valid") << with({}) << "";
        // A whole number written as 1.0 is refused, so the parser looks at the number's form as
        // well as its value.
        QTest::newRow("price 1.0") << with({{"price", RewardDocs::json("1.0")}}) << invalid;
        QTest::newRow("price as text") << with({{"price", "5"}}) << invalid;
        // The limits come in pairs: 1000000 is the highest price accepted and 1000001 is refused,
        // just as 80 and 81 are for the name length.
        QTest::newRow("price 1000000") << with({{"price", qint64(1000000)}}) << "";
        QTest::newRow("price 1000001") << with({{"price", qint64(1000001)}}) << invalid;
        QTest::newRow("name of 80") << with({{"name", QString(80, 'n')}}) << "";
        QTest::newRow("name of 81") << with({{"name", QString(81, 'n')}}) << invalid;
        QTest::newRow("name empty") << with({{"name", ""}}) << invalid;
        QTest::newRow("description empty") << with({{"description", ""}}) << "";
        QTest::newRow("description of 501") << with({{"description", QString(501, 'd')}}) << invalid;
        QTest::newRow("currency null") << with({{"currency", QVariant::fromValue(nullptr)}}) << "";
        QTest::newRow("currency absent") << with({}, {"currency"}) << "";
        QTest::newRow("currency ZORI") << with({{"currency", "ZORI"}}) << invalid;
        QTest::newRow("key badge") << with({{"collection", "key"}}) << "";
        // The base item is a badge, which the key collection accepts; changing the kind alone is
        // enough for a mismatch. An unknown collection such as rocket gets a different message
        // from a known one that does not fit.
        QTest::newRow("key avatar") << with({{"collection", "key"}, {"kind", "avatar"}}) << "Mismatched collection type.";
        QTest::newRow("gadget") << with({{"collection", "gadget"}}) << "Mismatched collection type.";
        QTest::newRow("rocket") << with({{"collection", "rocket"}}) << "Invalid collection type.";
        QTest::newRow("real stock without item type") << with({{"realStock", goodStock}}) << stock;
        QTest::newRow("real stock") << with({{"realStock", goodStock}, {"itemType", "physical_reward"}}) << "";
        QVariantMap tooMany = goodStock;
        tooMany.insert("remainingQuantity", qint64(100001));
        QTest::newRow("real stock 100001") << with({{"realStock", tooMany}, {"itemType", "physical_reward"}}) << stock;
        // Both the stock and the id are bad here, and the stock message wins. This pins the order
        // of the checks, so moving the id check first would break the row.
        QTest::newRow("bad stock and bad id") << with({{"realStock", tooMany}, {"id", "x"}}) << stock;
        QTest::newRow("unlockXp 0") << with({{"unlockXp", qint64(0)}}) << "Invalid XP target.";
        QTest::newRow("unlockXp null") << with({{"unlockXp", QVariant::fromValue(nullptr)}}) << "";
        QTest::newRow("bad acquisition mode") << with({{"acquisitionMode", "STEAL"}}) << "Invalid acquisition mode.";
        QTest::newRow("accent upper case") << with({{"accentColor", "#ABCDEF"}}) << "";
        QTest::newRow("accent of three") << with({{"accentColor", "#abc"}}) << invalid;
        QTest::newRow("sortOrder -100000") << with({{"sortOrder", qint64(-100000)}}) << "";
        QTest::newRow("sortOrder -100001") << with({{"sortOrder", qint64(-100001)}}) << invalid;
        QTest::newRow("category of 41") << with({{"category", QString(41, 'c')}}) << invalid;
        QTest::newRow("asset path elsewhere") << with({{"assetPath", "https://evil.example/x.png"}}) << invalid;
        QTest::newRow("id upper case") << with({{"id", "store_" + QString(32, 'A')}}) << invalid;
        QTest::newRow("available missing") << with({}, {"available"}) << invalid;
    }

    void fromStoreJson()
    {
        QFETCH(QVariantMap, item);
        QFETCH(QString, message);
        try {
            ArcadeCosmetic::fromStoreJson(item);
            // Reached when the parser accepts the item. A row that expects a message then fails,
            // because the empty string differs from it.
            QCOMPARE(QString(), message);
        } catch (const FormatException &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void readValues()
    {
        QVariantMap json = RewardDocs::storeItem(7);
        json.insert("accentColor", "#ABCDEF");
        json.insert("collection", "key");
        json.insert("artwork", QVariantMap{{"layers", qint64(2)}});
        // An item type that is not text is dropped rather than refused, which is why the parsed
        // item has none below.
        json.insert("itemType", qint64(5));
        const ArcadeCosmetic item = ArcadeCosmetic::fromStoreJson(json);
        QCOMPARE(item.id, RewardDocs::storeItemId(7));
        QCOMPARE(item.kind, CosmeticKind::badge);
        // The six digits get a full alpha byte in front: #ABCDEF becomes 0xFFABCDEF.
        QCOMPARE(item.accentColor, std::optional<quint32>(0xFFABCDEFu));
        // The address uses the scheme and host of the configured origin without its /api path.
        QCOMPARE(item.assetPath, std::optional<QString>("https://cloud.example/store/assets/" + QString(64, 'c') + ".png"));
        QVERIFY(item.storeItem);
        QVERIFY(item.showcaseOnly());
        QVERIFY(!item.itemType);
        QCOMPARE(item.artwork->value("layers").toLongLong(), 2);
        QCOMPARE(item.sortOrder, 7);
        QCOMPARE(item.acquisitionMode, QStringLiteral("PURCHASE_ONLY"));

        json = RewardDocs::storeItem(8);
        json.remove("collection");
        json.insert("itemType", "physical_reward");
        // Zero left is valid stock: it parses to an engaged 0, not to an empty optional, and makes
        // the item sold out and not purchasable.
        json.insert("realStock", QVariantMap{{"contractVersion", qint64(1)}, {"remainingQuantity", qint64(0)},
                                             {"collection", "centre"}, {"limitPerLearner", qint64(1)}});
        const ArcadeCosmetic reward = ArcadeCosmetic::fromStoreJson(json);
        QCOMPARE(reward.remainingQuantity, std::optional<qint64>(0));
        QVERIFY(reward.soldOut());
        QVERIFY(!reward.purchasable());
    }
};

KESTROVA_GUILESS_TEST_MAIN(ArcadeCosmeticTest)
#include "arcade_cosmetic_test.moc"
