/*
 * Runs ZoraluneProgress::parseUnlocks over a table of documents and checks either how many unlocks
 * come back or the exact text of the FormatException. Many rows take a document built by
 * RewardDocs and spoil one thing in it, so the expected message tells which layer refused it: the
 * whole state, one entry, the rule inside an entry, or a repeated rule. A second test goes through
 * ZoraluneRule::fromJson to check the accessors, then parses two unlocks to check their order.
 */
#include "local/reward_docs.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "features/rewards/ledger/zoralune_progress.h"

#include <QTest>

namespace {
// Wraps rule 1, with one field replaced or removed, in a document holding a single unseen unlock.
// When remove is true the value is ignored, so the row for the missing order passes an empty one.
QVariantMap unlocksWithRule(const QString &key, const QVariant &value, bool remove = false)
{
    QVariantMap rule = RewardDocs::rule(1);
    if (remove)
        rule.remove(key);
    else
        rule.insert(key, value);
    return QVariantMap{{"schemaVersion", qint64(1)}, {"unlocks", QVariantList{QVariantMap{{"rule", rule}, {"seen", false}}}}};
}
} // namespace

class ZoraluneUnlocksTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parseUnlocks_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        const QString state = QStringLiteral("Invalid discovery state.");
        const QString entry = QStringLiteral("Invalid discovery.");
        const QString rule = QStringLiteral("Invalid Zoralune discovery.");

        // An invalid QVariant and one that holds nullptr are different values, so each form of "no
        // data" has its own row. Both give an empty list and no error.
        QTest::newRow("null") << QVariant::fromValue(nullptr) << 0 << "";
        QTest::newRow("no value") << QVariant() << 0 << "";
        QTest::newRow("three") << QVariant(RewardDocs::unlocks(3)) << 3 << "";
        QTest::newRow("500") << QVariant(RewardDocs::unlocks(500)) << 500 << "";
        // With the row above, this pins the limit from both sides: 500 unlocks parse, while 501
        // are refused as a whole instead of being cut to 500.
        QTest::newRow("501") << QVariant(RewardDocs::unlocks(501)) << 0 << state;
        QVariantMap v2 = RewardDocs::unlocks(1);
        v2.insert("schemaVersion", qint64(2));
        QTest::newRow("schema version 2") << QVariant(v2) << 0 << state;
        v2.insert("schemaVersion", RewardDocs::json("1.0"));
        QTest::newRow("schema version 1.0") << QVariant(v2) << 0 << state;
        QTest::newRow("a list") << QVariant(QVariantList{}) << 0 << state;
        QTest::newRow("unlocks not a list") << QVariant(QVariantMap{{"schemaVersion", qint64(1)}, {"unlocks", QVariantMap{}}}) << 0 << state;

        // toList() and toMap() return copies, so the change must be put back level by level: entry
        // into list, then list into document. Without those two steps the row would test the
        // unchanged document.
        QVariantMap seenText = RewardDocs::unlocks(1);
        QVariantList list = seenText.value("unlocks").toList();
        QVariantMap first = list[0].toMap();
        first.insert("seen", "true");
        list[0] = first;
        seenText.insert("unlocks", list);
        QTest::newRow("seen as text") << QVariant(seenText) << 0 << entry;
        QTest::newRow("entry not a map")
            << QVariant(QVariantMap{{"schemaVersion", qint64(1)}, {"unlocks", QVariantList{qint64(1)}}}) << 0 << entry;

        // The two unlocks start with different rules. Giving the second one rule 1 leaves each
        // entry well formed by itself, so the clash between them is what gets refused.
        QVariantMap twice = RewardDocs::unlocks(2);
        list = twice.value("unlocks").toList();
        QVariantMap second = list[1].toMap();
        second.insert("rule", RewardDocs::rule(1));
        list[1] = second;
        twice.insert("unlocks", list);
        QTest::newRow("two unlocks of one rule") << QVariant(twice) << 0 << QStringLiteral("Duplicate discovery.");

        QTest::newRow("xp 1.0") << QVariant(unlocksWithRule("xp", RewardDocs::json("1.0"))) << 0 << rule;
        QTest::newRow("xp above limit") << QVariant(unlocksWithRule("xp", qint64(100000001))) << 0 << rule;
        QTest::newRow("order missing") << QVariant(unlocksWithRule("order", {}, true)) << 0 << rule;
        QTest::newRow("world without worldId") << QVariant(unlocksWithRule("rewardType", "WORLD")) << 0 << rule;
        QTest::newRow("bad artwork") << QVariant(unlocksWithRule("artwork", "../secret.png")) << 0 << rule;
        QTest::newRow("store artwork") << QVariant(unlocksWithRule("artwork", "/store/assets/" + QString(64, 'e') + ".webp")) << 1 << "";
        QTest::newRow("null artwork") << QVariant(unlocksWithRule("artwork", QVariant::fromValue(nullptr))) << 1 << "";
        QTest::newRow("bad reward type") << QVariant(unlocksWithRule("rewardType", "HAT")) << 0 << rule;
        QTest::newRow("title of 501") << QVariant(unlocksWithRule("title", QString(501, 'x'))) << 0 << rule;
        QTest::newRow("bad characterId") << QVariant(unlocksWithRule("characterId", "-x")) << 0 << rule;
        QTest::newRow("unknown world") << QVariant(unlocksWithRule("worldId", "music")) << 0 << rule;
    }

    void parseUnlocks()
    {
        QFETCH(QVariant, value);
        QFETCH(int, count);
        QFETCH(QString, message);
        // A row that names an error but parses fails at the first QCOMPARE, and a row that expects
        // success but throws fails in the catch. The count is not checked when the parser throws.
        try {
            const QList<ZoraluneUnlock> unlocks = ZoraluneProgress::parseUnlocks(value);
            QCOMPARE(QString(), message);
            QCOMPARE(unlocks.size(), count);
        } catch (const FormatException &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void worldRuleAndAccessors()
    {
        QVariantMap json = RewardDocs::rule(2);
        json.insert("rewardType", "WORLD");
        json.insert("worldId", "maths");
        // A known worldId is not enough for a WORLD rule: it is refused while rewardId still has
        // the value from RewardDocs, and parses below once rewardId is "maths" too.
        QVERIFY_THROWS_EXCEPTION(FormatException, ZoraluneRule::fromJson(json));
        json.insert("rewardId", "maths");
        json.insert("characterId", "rur");
        json.insert("custom", "kept");
        const ZoraluneRule rule = ZoraluneRule::fromJson(json);
        QCOMPARE(rule.id(), QStringLiteral("rule-2"));
        QCOMPARE(rule.worldId(), std::optional<QString>(QStringLiteral("maths")));
        QCOMPARE(rule.characterId(), std::optional<QString>(QStringLiteral("rur")));
        QCOMPARE(rule.xp(), 200);
        QVERIFY(rule.celebrate());
        QCOMPARE(rule.json().value("custom").toString(), QStringLiteral("kept"));

        const QList<ZoraluneUnlock> unlocks = ZoraluneProgress::parseUnlocks(RewardDocs::unlocks(2));
        QCOMPARE(unlocks.at(0).rule.id(), QStringLiteral("rule-1"));
        QVERIFY(!unlocks.at(0).seen);
        QVERIFY(unlocks.at(1).seen);
    }
};

KESTROVA_GUILESS_TEST_MAIN(ZoraluneUnlocksTest)
#include "zoralune_unlocks_test.moc"
