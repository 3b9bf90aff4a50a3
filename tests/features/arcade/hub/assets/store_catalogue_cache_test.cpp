/*
 * Checks the store catalogue cache by writing catalogues through it and reading them back from the
 * shared preferences. The tests share one scope and one player, and every test starts with the
 * preferences emptied, so an entry found is one that the test itself put there. They cover what a
 * round trip keeps, how origin, scope and player separate entries, the limit on catalogue size,
 * and damaged entries, which are planted under the cache's own key and must read as an empty
 * catalogue.
 */
#include "app_config_override.h"
#include "local/reward_docs.h"
#include "test_environment.h"

#include "features/arcade/hub/assets/store_catalogue_cache.h"
#include "platform/preferences.h"
#include "core/utils/exact_json.h"

#include <QCryptographicHash>
#include <QTest>

namespace {

// The scope is itself JSON text. The key test puts it into a list as a plain string, so its quotes
// are escaped there and it is not nested as a list.
const QString kScope = QStringLiteral("[\"u1\",\"t1\",\"centre-1\"]");
const QString kPlayer = QStringLiteral("amy");

// Items are numbered from 1, so offers(3) holds the store items 1, 2 and 3.
QList<ArcadeCosmetic> offers(int count)
{
    QList<ArcadeCosmetic> items;
    for (int n = 1; n <= count; ++n)
        items.append(ArcadeCosmetic::fromStoreJson(RewardDocs::storeItem(n)));
    return items;
}

} // namespace

class StoreCatalogueCacheTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Preferences::instance().clear(); }

    void aCatalogueReadsBackUnavailable()
    {
        // The rule is pointed at item 2, which is among the three offers, and the reward id is
        // what the test follows through the cache.
        QVariantMap rule = RewardDocs::rule(1);
        rule.insert(QStringLiteral("rewardId"), RewardDocs::storeItemId(2));
        const StoreCatalogue catalogue(offers(3), QList<QVariantMap>{rule});
        StoreCatalogueCache::write(kScope, kPlayer, catalogue);

        const StoreCatalogue read = StoreCatalogueCache::read(kScope, kPlayer);
        QCOMPARE(read.size(), 3);
        for (qsizetype i = 0; i < read.size(); ++i) {
            QVERIFY(!read.at(i).available);
            // Availability is the one field allowed to differ after a read, so it is put back on a
            // copy before the whole items are compared.
            ArcadeCosmetic offered = read.at(i);
            offered.available = true;
            QCOMPARE(offered, catalogue.at(i));
        }
        QVERIFY(read.discoveryRules());
        QCOMPARE(read.discoveryRules()->size(), 1);
        QCOMPARE(read.discoveryRules()->first().value(QStringLiteral("rewardId")).toString(), RewardDocs::storeItemId(2));

        // A plain list keeps no rules.
        StoreCatalogueCache::write(kScope, kPlayer, offers(2));
        QCOMPARE(StoreCatalogueCache::read(kScope, kPlayer).size(), 2);
        QVERIFY(!StoreCatalogueCache::read(kScope, kPlayer).discoveryRules());
    }

    void theKeyNamesOriginScopeAndPlayer()
    {
        // The key is a fixed prefix and the SHA-256 hex of the exact JSON list of origin, scope
        // and player, in that order. Changing the order or the prefix would orphan entries already
        // stored.
        const QByteArray named = ExactJson::write(QVariantList{AppConfig::cloudApiOrigin(), kScope, kPlayer});
        QCOMPARE(StoreCatalogueCache::keyFor(kScope, kPlayer),
                 QStringLiteral("store_catalogue_v1_")
                     + QString::fromLatin1(QCryptographicHash::hash(named, QCryptographicHash::Sha256).toHex()));

        StoreCatalogueCache::write(kScope, kPlayer, offers(2));
        // Different sizes, two and one, show which entry each read found.
        StoreCatalogueCache::write(QStringLiteral("[\"u2\",\"t1\",null]"), kPlayer, offers(1));
        QCOMPARE(StoreCatalogueCache::read(kScope, kPlayer).size(), 2);
        QCOMPARE(StoreCatalogueCache::read(QStringLiteral("[\"u2\",\"t1\",null]"), kPlayer).size(), 1);
        QCOMPARE(StoreCatalogueCache::read(kScope, QStringLiteral("bea")).size(), 0);
        // From here to the end of the test the origin is another one, so the same scope and player
        // lead to a different key and find nothing.
        AppConfigOverride elsewhere(QStringLiteral("https://other.example"));
        QCOMPARE(StoreCatalogueCache::read(kScope, kPlayer).size(), 0);
    }

    void tooLargeCataloguesAreNotKept()
    {
        StoreCatalogueCache::write(kScope, kPlayer, offers(1));
        StoreCatalogueCache::write(kScope, kPlayer, offers(501));
        // The previous entry stays.
        QCOMPARE(StoreCatalogueCache::read(kScope, kPlayer).size(), 1);
        // 500 offers is the largest catalogue kept; the 501 above is the first size refused.
        StoreCatalogueCache::write(kScope, kPlayer, offers(500));
        QCOMPARE(StoreCatalogueCache::read(kScope, kPlayer).size(), 500);
    }

    void badEntriesReadEmpty_data()
    {
        QTest::addColumn<QString>("entry");
        const QString item = QString::fromUtf8(ExactJson::write(RewardDocs::storeItem(1)));
        QVariantMap broken = RewardDocs::storeItem(2);
        // A price given as text makes this item unreadable.
        broken.insert(QStringLiteral("price"), QStringLiteral("12"));
        const QString bad = QString::fromUtf8(ExactJson::write(broken));
        QTest::newRow("version 2") << QStringLiteral("{\"version\":2,\"items\":[%1]}").arg(item);
        // The good first item must not survive alone: one bad item empties the whole catalogue.
        QTest::newRow("one bad item") << QStringLiteral("{\"version\":1,\"items\":[%1,%2]}").arg(item, bad);
        QTest::newRow("not json") << QStringLiteral("{\"version\":1,");
        QTest::newRow("items not a list") << QStringLiteral("{\"version\":1,\"items\":{}}");
        // The item is good here, yet a rule that cannot be read empties the items as well as the
        // rules.
        QTest::newRow("bad rules") << QStringLiteral("{\"version\":1,\"items\":[%1],\"discoveryRules\":[{\"rewardId\":1}]}").arg(item);
        QTest::newRow("version as text") << QStringLiteral("{\"version\":\"1\",\"items\":[%1]}").arg(item);
    }
    void badEntriesReadEmpty()
    {
        QFETCH(QString, entry);
        // The entry goes straight into the preferences, because write would not produce such text.
        // Using keyFor makes sure that read meets it.
        Preferences::instance().setString(StoreCatalogueCache::keyFor(kScope, kPlayer), entry);
        const StoreCatalogue read = StoreCatalogueCache::read(kScope, kPlayer);
        QCOMPARE(read.size(), 0);
        QVERIFY(!read.discoveryRules());
    }
};

KESTROVA_GUILESS_TEST_MAIN(StoreCatalogueCacheTest)
#include "store_catalogue_cache_test.moc"
