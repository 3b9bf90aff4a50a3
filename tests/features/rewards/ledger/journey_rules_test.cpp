/*
 * Exercises ZoraluneProgress with rules parsed from JSON: loading the shipped bundle, merging a
 * received list over built-in rules, rereading cache text, grouping unlocks still to be shown and
 * ordering the journey. Most cases make small rules with known xp and order, call one method and
 * compare the resulting ids in sequence. A broken bundle throws, while an unusable received list
 * leaves the built-in rules as they were. The bundle root is shared state, so it is put back after
 * each test.
 */
#include "await_task.h"
#include "local/reward_docs.h"
#include "test_environment.h"

#include "features/rewards/ledger/store/arcade_cosmetic.h"
#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "features/rewards/ledger/zoralune_progress.h"
#include "core/utils/exact_json.h"

#include <QFile>
#include <QTest>

namespace {

// Starts from a complete document and overrides the fields a case depends on, so the rule still
// goes through fromJson().
ZoraluneRule journeyRule(const QString &id, qint64 xp, qint64 order, bool active = true, bool celebrate = true)
{
    QVariantMap json = RewardDocs::rule(1);
    json.insert("id", id);
    json.insert("xp", xp);
    json.insert("order", order);
    json.insert("active", active);
    json.insert("celebrate", celebrate);
    return ZoraluneRule::fromJson(json);
}

QList<ZoraluneRule> threeBuiltIn()
{
    return {journeyRule("a", 0, 0), journeyRule("b", 100, 0), journeyRule("c", 200, 0)};
}

QStringList idsOf(const QList<ZoraluneRule> &rules)
{
    QStringList ids;
    for (const ZoraluneRule &rule : rules)
        ids.append(rule.id());
    return ids;
}

QVariantList receivedRules(int count)
{
    QVariantList list;
    for (int n = 1; n <= count; ++n)
        list.append(RewardDocs::rule(n));
    return list;
}

ZoraluneUnlock unlockOf(const ZoraluneRule &rule, bool seen = false)
{
    return ZoraluneUnlock{rule, seen};
}

} // namespace

class JourneyRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each function and each data row, failed ones too, so a broken root
    // from brokenBundleFails cannot reach the next case.
    void cleanup() { AssetManifestCache::setBundleRootForTesting({}); }

    void shippedRulesLoad()
    {
        const QList<ZoraluneRule> rules = awaitTask(ZoraluneProgress::bundledRules());
        QVERIFY(rules.size() >= 13);
        QSet<QString> ids;
        QSet<QString> worlds;
        for (const ZoraluneRule &rule : rules) {
            // Checked before the insert, because a QSet drops a repeated id without a sign.
            QVERIFY2(!ids.contains(rule.id()), qPrintable(rule.id()));
            ids.insert(rule.id());
            if (rule.rewardType() == QLatin1String("WORLD")) {
                worlds.insert(rule.rewardId());
            } else {
                // Throws for an id the built-in catalogue does not hold.
                QCOMPARE(cosmeticById(rule.rewardId()).id, rule.rewardId());
            }
            if (const auto artwork = rule.artwork())
                QVERIFY2(QFile::exists(QStringLiteral(":/") + *artwork), qPrintable(*artwork));
        }
        QCOMPARE(worlds, (QSet<QString>{"language", "maths", "visual", "auditory", "memory", "attention", "reasoning"}));
        // The catalogue names the XP at which its journey items open.
        for (const ZoraluneRule &rule : rules) {
            const QString id = rule.rewardId();
            if (id == QLatin1String("zoralune_memory_fragment") || id == QLatin1String("zoralune_star_explorer"))
                QCOMPARE(rule.xp(), *cosmeticById(id).unlockXp);
        }
    }

    void brokenBundleFails_data()
    {
        QTest::addColumn<QString>("root");
        QTest::newRow("missing asset") << ":/journey_bundles/missing";
        QTest::newRow("not JSON") << ":/journey_bundles/bad_json";
        QTest::newRow("not an object") << ":/journey_bundles/not_object";
        // A single bad rule rejects the whole bundle; it is not skipped.
        QTest::newRow("one bad rule") << ":/journey_bundles/bad_rule";
    }
    void brokenBundleFails()
    {
        QFETCH(QString, root);
        AssetManifestCache::setBundleRootForTesting(root);
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(ZoraluneProgress::bundledRules()));
    }

    void resolveRules_data()
    {
        QTest::addColumn<QVariant>("received");
        QTest::addColumn<QStringList>("ids");
        const QStringList builtIn{"a", "b", "c"};

        QStringList hundred = builtIn;
        for (int n = 1; n <= 100; ++n)
            hundred.append(QStringLiteral("rule-%1").arg(n));
        // The limit of 100 counts received rules alone: with the three built-in ones the result
        // holds 103. One more received rule and none is merged.
        QTest::newRow("100 merge") << QVariant(receivedRules(100)) << hundred;
        QTest::newRow("101") << QVariant(receivedRules(101)) << builtIn;

        QVariantList bad = receivedRules(2);
        QVariantMap broken = bad[1].toMap();
        broken.remove("popupMessage");
        bad[1] = broken;
        // The intact rule-1 is dropped along with the broken rule-2: a list is taken whole or not
        // at all.
        QTest::newRow("one bad rule") << QVariant(bad) << builtIn;
        QTest::newRow("repeated id") << QVariant(QVariantList{RewardDocs::rule(1), RewardDocs::rule(1)}) << builtIn;
        QTest::newRow("empty list") << QVariant(QVariantList{}) << builtIn;
        // This QVariant is valid and holds a null pointer, whereas the next row's is invalid; both
        // leave the built-in rules.
        QTest::newRow("null") << QVariant::fromValue(nullptr) << builtIn;
        QTest::newRow("no value") << QVariant() << builtIn;
        QTest::newRow("an object") << QVariant(RewardDocs::rule(1)) << builtIn;
        QTest::newRow("not an object") << QVariant(QVariantList{qint64(1)}) << builtIn;

        QVariantMap third = RewardDocs::rule(7);
        third.insert("id", "c");
        QVariantMap fresh = RewardDocs::rule(8);
        // Received order is rule-8 then c, yet c keeps third place and rule-8 goes to the end.
        QTest::newRow("replace third, append new") << QVariant(QVariantList{fresh, third}) << QStringList{"a", "b", "c", "rule-8"};

        QVariantMap fraction = RewardDocs::rule(1);
        // 5.0 is whole in value but is parsed from text with a decimal point, and that is enough
        // to refuse the list.
        fraction.insert("xp", RewardDocs::json("5.0"));
        QTest::newRow("xp 5.0") << QVariant(QVariantList{fraction}) << builtIn;
    }
    void resolveRules()
    {
        QFETCH(QVariant, received);
        QFETCH(QStringList, ids);
        const QList<ZoraluneRule> builtIn = threeBuiltIn();
        const QList<ZoraluneRule> resolved = ZoraluneProgress::resolveRules(received, builtIn);
        QCOMPARE(idsOf(resolved), ids);
        // The received rule stands in the built-in one's place, whole.
        if (QTest::currentDataTag() == QByteArray("replace third, append new"))
            QCOMPARE(resolved[2].xp(), 700);
        // Full equality shows that a refused list changed no field, which matching ids alone would
        // not.
        if (ids == QStringList{"a", "b", "c"})
            QCOMPARE(resolved, builtIn);
    }

    void cacheTextKeepsUnknownKeys()
    {
        QVariantMap json = RewardDocs::rule(4);
        json.insert("hue", "teal");
        const QList<ZoraluneRule> resolved = ZoraluneProgress::resolveRules(QVariantList{json}, threeBuiltIn());
        const QString text = ZoraluneProgress::rulesCacheText(resolved);
        const std::optional<QVariant> cached = ExactJson::parse(text.toUtf8());
        QVERIFY(cached);
        // The cached text comes back as if it were a received list. Merging it over the same
        // built-in rules has to give the same result, or reading the cache would alter the rules.
        const QList<ZoraluneRule> again = ZoraluneProgress::resolveRules(*cached, threeBuiltIn());
        QCOMPARE(again, resolved);
        QCOMPARE(again.last().json().value("hue").toString(), QStringLiteral("teal"));
    }

    void pendingGroups()
    {
        const ZoraluneRule late = journeyRule("late", 300, 0);
        const ZoraluneRule second = journeyRule("second", 100, 2);
        const ZoraluneRule first = journeyRule("first", 100, 1);
        // Unlocks arrive out of order. Four of them sit at 100 xp, but "seen" was already shown
        // and "quiet" does not celebrate, which leaves first and second, sorted by their order
        // values 1 and 2. The total of 0 xp holds nothing back.
        const ZoraluneProgress progress(0, {},
                                        {unlockOf(late), unlockOf(second), unlockOf(first),
                                         unlockOf(journeyRule("seen", 100, 0), true),
                                         unlockOf(journeyRule("quiet", 100, 0, true, false)),
                                         unlockOf(journeyRule("here", 50, 0))});
        // Ids passed in are left out; without this, "here" would form a third group at 50 xp,
        // ahead of the others.
        const QList<QList<ZoraluneRule>> groups = progress.pending({"here"});
        QCOMPARE(groups.size(), 2);
        QCOMPARE(idsOf(groups[0]), (QStringList{"first", "second"}));
        QCOMPARE(idsOf(groups[1]), QStringList{"late"});
        QVERIFY(ZoraluneProgress::empty().pending({}).isEmpty());
    }

    void journeyAndUnlockedIds()
    {
        QVariantMap replaced = RewardDocs::rule(1);
        replaced.insert("id", "b");
        replaced.insert("xp", qint64(50));
        replaced.insert("title", "From the unlock");
        const ZoraluneProgress progress(
            120, {journeyRule("c", 200, 0), journeyRule("b", 100, 0), journeyRule("hidden", 10, 0, false), journeyRule("a2", 0, 2),
                  journeyRule("a1", 0, 1)},
            {unlockOf(ZoraluneRule::fromJson(replaced)), unlockOf(journeyRule("inactive", 150, 0, false))});
        const QList<ZoraluneRule> journey = progress.journey();
        // Rules and unlocks merge by id and sort by xp, then order: 0/1, 0/2, 50, 150, 200. The
        // inactive rule "hidden" is dropped, but an unlocked rule stays even when inactive.
        QCOMPARE(idsOf(journey), (QStringList{"a1", "a2", "b", "inactive", "c"}));
        // b would be third at 50 or at 100 xp, so the title is what tells that the unlock's copy
        // won.
        QCOMPARE(journey[2].title(), QStringLiteral("From the unlock"));
        QCOMPARE(progress.unlockedIds(), (QSet<QString>{"b", "inactive"}));
        QCOMPARE(ZoraluneProgress::empty().totalXp(), 0);
        QVERIFY(ZoraluneProgress::empty().journey().isEmpty());
    }

    void preferenceKeys()
    {
        // The exact strings matter because they name stored preferences: a changed prefix or
        // separator would leave existing values unread. The scope goes in unescaped, quotes and
        // commas included.
        const QString scope = QStringLiteral("[\"u\",\"t\",null]");
        QCOMPARE(ZoraluneProgress::rulesKey(scope, "amy"), QStringLiteral("zoralune_rules_v2:[\"u\",\"t\",null]:amy"));
        QCOMPARE(ZoraluneProgress::seenKey(scope, "acc-1"), QStringLiteral("zoralune_seen_v1:[\"u\",\"t\",null]:acc-1"));
        const QString source = ZoraluneProgress::sourceKey(scope, "amy", "acc-1", "mig-1");
        QCOMPARE(source, QStringLiteral("zoralune_source_v2:[\"u\",\"t\",null]:amy:acc-1:mig-1"));
        QCOMPARE(ZoraluneProgress::sourceSeenKey(source), QStringLiteral("zoralune_source_v2:[\"u\",\"t\",null]:amy:acc-1:mig-1:seen"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(JourneyRulesTest)
#include "journey_rules_test.moc"
