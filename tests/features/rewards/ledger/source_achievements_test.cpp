/*
 * Checks which documents SourceAchievements::parse accepts when it compares them with an account
 * snapshot. A base document that agrees with the account is built once per case, a table row
 * changes some of its values by dotted path, and parse must then either return or throw a
 * FormatException with one fixed message. That message does not tell which rule was broken, so
 * many rows also adjust the values that depend on the changed one, to keep the rest of the
 * document consistent.
 */
#include "local/reward_docs.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "features/rewards/ledger/source_achievements.h"

#include <QTest>

namespace {

// The account: revision 5, 150 XP (100 lesson, 50 arcade), owning storeItemId(1).
RewardAccountSnapshot sadAccount()
{
    return RewardAccountSnapshot::fromJson(RewardDocs::centreLearner().map(), RewardDocs::kLearner, RewardDocs::kTenant);
}

// The number n sets the id and title, and reward picks the store item the rule grants. Required XP
// is fixed at 20, so the locked rules of the base document have eligible XP far above it: parse
// does not expect unlocked to follow from the XP.
QVariantMap sadRuleEntry(int n, const QVariantMap &xpSource, qint64 eligibleXp, bool unlocked, int reward)
{
    const QVariantMap rule{{QStringLiteral("id"), RewardDocs::storeItemId(n)},
                           {QStringLiteral("title"), QStringLiteral("Achievement %1").arg(n)},
                           {QStringLiteral("xpSource"), xpSource},
                           {QStringLiteral("requiredXp"), qint64(20)},
                           {QStringLiteral("artwork"), QStringLiteral("/store/assets/") + RewardDocs::hex64(QLatin1Char('d'))
                                                           + QStringLiteral(".webp")},
                           {QStringLiteral("rewardId"), RewardDocs::storeItemId(reward)}};
    return QVariantMap{{QStringLiteral("rule"), rule},
                       {QStringLiteral("unlocked"), unlocked},
                       {QStringLiteral("eligibleXp"), eligibleXp}};
}

// An unlock is tied to its rule by the id alone, so the other rule fields are left out.
QVariantMap sadUnlock(int n, bool seen)
{
    return QVariantMap{{QStringLiteral("rule"), QVariantMap{{QStringLiteral("id"), RewardDocs::storeItemId(n)}}},
                       {QStringLiteral("seen"), seen}};
}

// Games: bee 30 and 20 unattributed. Rules: bee (unlocked, not seen), lesson and global (locked).
QVariantMap sadDocument()
{
    // The account and migration ids come from the snapshot and appear both at the top level and
    // inside source; parse compares them, so fixed texts here would have to follow every change of
    // the account.
    const RewardAccountSnapshot account = sadAccount();
    const QVariantMap source{{QStringLiteral("contractVersion"), qint64(2)},
                             {QStringLiteral("accountId"), account.accountId()},
                             {QStringLiteral("migrationId"), account.migrationId()},
                             {QStringLiteral("games"), QVariantMap{{QStringLiteral("bee"), qint64(30)}}},
                             {QStringLiteral("observedArcadeXp"), qint64(50)},
                             {QStringLiteral("unattributedArcadeXp"), qint64(20)}};
    // Eligible XP follows each rule's source: 30 from the bee game, 100 from lessons, and 100 + 50
    // = 150 for global. The global source carries a null id and the lesson source none, and both
    // forms are valid.
    const QVariantList rules{
        sadRuleEntry(10, {{QStringLiteral("type"), QStringLiteral("game")}, {QStringLiteral("id"), QStringLiteral("bee")}}, 30, true, 1),
        sadRuleEntry(11, {{QStringLiteral("type"), QStringLiteral("lesson")}}, 100, false, 11),
        sadRuleEntry(12, {{QStringLiteral("type"), QStringLiteral("global")}, {QStringLiteral("id"), RewardDocs::json("null")}}, 150,
                     false, 12)};
    return QVariantMap{{QStringLiteral("contractVersion"), qint64(2)},
                       {QStringLiteral("accountId"), account.accountId()},
                       {QStringLiteral("migrationId"), account.migrationId()},
                       {QStringLiteral("revision"), qint64(5)},
                       {QStringLiteral("globalXp"), qint64(150)},
                       {QStringLiteral("lessonXp"), qint64(100)},
                       {QStringLiteral("arcadeXp"), qint64(50)},
                       {QStringLiteral("source"), source},
                       {QStringLiteral("rules"), rules},
                       {QStringLiteral("unlocks"), QVariantList{sadUnlock(10, false)}},
                       {QStringLiteral("rewardAccount"), RewardDocs::centreLearner().map()}};
}

// Sets (or with an invalid value removes) a value by dotted path; numbers index lists.
QVariant sadSet(const QVariant &node, QStringList path, const QVariant &value)
{
    // Takes one key off the path per call, so the path must not be empty. "rules.1.eligibleXp"
    // goes through the map entry "rules", then list index 1, then sets "eligibleXp" in that rule's
    // map. Each level returns a changed copy, so the caller has to keep the result.
    const QString key = path.takeFirst();
    bool isIndex = false;
    const int index = key.toInt(&isIndex);
    if (isIndex) {
        QVariantList list = node.toList();
        // The index must already exist, since a list is never extended here; an invalid value is
        // stored as the element and removes nothing.
        list[index] = path.isEmpty() ? value : sadSet(list.at(index), path, value);
        return list;
    }
    QVariantMap map = node.toMap();
    // Removal needs an invalid value at the end of the path. A missing key on the way down is
    // created, as an invalid QVariant turns into an empty map.
    if (path.isEmpty() && !value.isValid())
        map.remove(key);
    else
        map.insert(key, path.isEmpty() ? value : sadSet(map.value(key), path, value));
    return map;
}

using SadChanges = QList<std::pair<QString, QVariant>>;

// Starts from a fresh document each time and applies the changes in list order, so a later path
// sees the earlier ones.
QVariantMap sadWith(const SadChanges &changes)
{
    QVariant document = sadDocument();
    for (const auto &[path, value] : changes)
        document = sadSet(document, path.split(QLatin1Char('.')), value);
    return document.toMap();
}

// Ids start at 100 and do not repeat, and 150 matches the unchanged global XP, so only the count
// decides. Callers also clear the unlocks, because the one for rule 10 would have no rule left.
QVariantList sadManyRules(int count)
{
    QVariantList rules;
    for (int n = 0; n < count; ++n)
        rules << sadRuleEntry(100 + n, {{QStringLiteral("type"), QStringLiteral("global")}}, 150, false, 2);
    return rules;
}

} // namespace

// Lets the test table hold the change lists as column values; the macro has to stand outside the
// namespace.
Q_DECLARE_METATYPE(SadChanges)

class SourceAchievementsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void validDocument()
    {
        const QVariantMap document = sadDocument();
        const SourceAchievements parsed = SourceAchievements::parse(document, sadAccount());
        // The parsed object keeps the document unchanged, and its achievements come in the order
        // of the rules.
        QCOMPARE(parsed.document(), document);
        const QList<SourceAchievement> &list = parsed.achievements();
        QCOMPARE(list.size(), 3);
        const QStringList labels{QStringLiteral("Spelling Bee"), QStringLiteral("Lesson XP"), QStringLiteral("Global XP")};
        const QList<qint64> eligible{30, 100, 150};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(list.at(i).id(), RewardDocs::storeItemId(10 + i));
            QCOMPARE(list.at(i).sourceLabel(), labels.at(i));
            QCOMPARE(list.at(i).eligibleXp, eligible.at(i));
            QCOMPARE(list.at(i).unlocked, i == 0);
            // Only the unlocked one carries its unlock's flag; locked ones count as seen.
            QCOMPARE(list.at(i).seen, i != 0);
        }
        // The unlocked rule grants item 1, which the account owns; the locked rules grant items 11
        // and 12 without that condition.
        QCOMPARE(list.first().rule.value(QStringLiteral("rewardId")).toString(), RewardDocs::storeItemId(1));
    }

    void checks_data()
    {
        QTest::addColumn<SadChanges>("changes");
        QTest::addColumn<bool>("accepted");
        const QVariant null = RewardDocs::json("null");
        // Revision 4 is behind the account's 5, so lower totals are fine as long as they agree
        // among themselves: 90 + 50 = 140, with both dependent rules lowered too. The same totals
        // at revision 5 are refused further down.
        QTest::newRow("older revision may lag") << SadChanges{{"revision", qint64(4)}, {"lessonXp", qint64(90)}, {"globalXp", qint64(140)}, {"rules.1.eligibleXp", qint64(90)}, {"rules.2.eligibleXp", qint64(140)}} << true;
        QTest::newRow("500 rules") << SadChanges{{"rules", sadManyRules(500)}, {"unlocks", QVariantList()}} << true;
        QTest::newRow("no artwork") << SadChanges{{"rules.1.rule.artwork", null}} << true;
        // The memory game is valid but absent from source.games, so its eligible XP must be 0.
        QTest::newRow("game without XP counts 0") << SadChanges{{"rules.1.rule.xpSource", QVariantMap{{"type", "game"}, {"id", "memory"}}}, {"rules.1.eligibleXp", qint64(0)}} << true;

        QTest::newRow("contract version 1") << SadChanges{{"contractVersion", qint64(1)}} << false;
        QTest::newRow("source contract version 1") << SadChanges{{"source.contractVersion", qint64(1)}} << false;
        QTest::newRow("other account in source") << SadChanges{{"source.accountId", RewardDocs::hex64(QLatin1Char('e'))}} << false;
        QTest::newRow("other migration") << SadChanges{{"migrationId", RewardDocs::hex64(QLatin1Char('e'))}} << false;
        QTest::newRow("revision above the account's") << SadChanges{{"revision", qint64(6)}} << false;
        // Equal to 5 in value, but refused for being written with a fraction.
        QTest::newRow("revision with a fraction") << SadChanges{{"revision", RewardDocs::json("5.0")}} << false;
        // The global rule is lowered to 149 as well, so what remains wrong is the sum 100 + 50 =
        // 150.
        QTest::newRow("global is not lesson plus arcade") << SadChanges{{"globalXp", qint64(149)}, {"rules.2.eligibleXp", qint64(149)}} << false;
        QTest::newRow("equal revisions, lagging XP") << SadChanges{{"lessonXp", qint64(90)}, {"globalXp", qint64(140)}, {"rules.1.eligibleXp", qint64(90)}, {"rules.2.eligibleXp", qint64(140)}} << false;
        QTest::newRow("older revision, XP above") << SadChanges{{"revision", qint64(4)}, {"lessonXp", qint64(110)}, {"globalXp", qint64(160)}} << false;
        QTest::newRow("games not a map") << SadChanges{{"source.games", QVariantList()}} << false;
        // With 0 XP the sum still holds, 30 + 0 + 20 = 50, so the name of the game is what gets
        // refused.
        QTest::newRow("unknown game") << SadChanges{{"source.games.chess", qint64(0)}} << false;
        QTest::newRow("observed is not arcade") << SadChanges{{"source.observedArcadeXp", qint64(49)}} << false;
        // 30 + 10 gives 40, not the 50 observed.
        QTest::newRow("games and unattributed do not add up") << SadChanges{{"source.unattributedArcadeXp", qint64(10)}} << false;
        // The sum still comes to -30 + 80 = 50, so the adding-up check alone would let this
        // through.
        QTest::newRow("negative game XP") << SadChanges{{"source.games.bee", qint64(-30)}, {"source.unattributedArcadeXp", qint64(80)}} << false;
        // One above the 500 accepted earlier; the two rows together fix the limit.
        QTest::newRow("501 rules") << SadChanges{{"rules", sadManyRules(501)}, {"unlocks", QVariantList()}} << false;
        QTest::newRow("repeated rule id") << SadChanges{{"rules.2.rule.id", RewardDocs::storeItemId(11)}} << false;
        QTest::newRow("rule id not a store id") << SadChanges{{"rules.1.rule.id", "rule-1"}} << false;
        // The invalid value makes sadSet remove the title instead of setting it.
        QTest::newRow("no title") << SadChanges{{"rules.1.rule.title", QVariant()}} << false;
        QTest::newRow("required XP 0") << SadChanges{{"rules.1.rule.requiredXp", qint64(0)}} << false;
        QTest::newRow("unknown game source") << SadChanges{{"rules.0.rule.xpSource.id", "chess"}} << false;
        QTest::newRow("lesson source with an id") << SadChanges{{"rules.1.rule.xpSource.id", "bee"}} << false;
        QTest::newRow("bad artwork") << SadChanges{{"rules.1.rule.artwork", "assets/images/zoralune/lumi.png"}} << false;
        QTest::newRow("eligible XP off") << SadChanges{{"rules.0.eligibleXp", qint64(29)}} << false;
        // The reward is changed to the owned item 1, so ownership is in order and just the missing
        // unlock is at fault.
        QTest::newRow("unlocked without an unlock") << SadChanges{{"rules.1.unlocked", true}, {"rules.1.rule.rewardId", RewardDocs::storeItemId(1)}} << false;
        // The reverse case: the unlock for rule 10 stays while its rule says locked.
        QTest::newRow("unlock marked locked") << SadChanges{{"rules.0.unlocked", false}} << false;
        QTest::newRow("unlocked reward not owned") << SadChanges{{"rules.0.rule.rewardId", RewardDocs::storeItemId(12)}} << false;
        // Rule ids run from 10 to 12, so the unlock for 13 points at nothing.
        QTest::newRow("unlock id without a rule") << SadChanges{{"unlocks", QVariantList{sadUnlock(10, false), sadUnlock(13, true)}}} << false;
        QTest::newRow("repeated unlock") << SadChanges{{"unlocks", QVariantList{sadUnlock(10, false), sadUnlock(10, true)}}} << false;
        QTest::newRow("seen as text") << SadChanges{{"unlocks.0.seen", "false"}} << false;
    }
    void checks()
    {
        QFETCH(SadChanges, changes);
        QFETCH(bool, accepted);
        try {
            // Returning at all means acceptance, so a row that expects refusal fails on the next
            // line. A refusal must be a FormatException with the fixed message; another exception
            // type is not caught here.
            SourceAchievements::parse(sadWith(changes), sadAccount());
            QVERIFY2(accepted, "the document was accepted");
        } catch (const FormatException &error) {
            QVERIFY2(!accepted, qPrintable(error.message()));
            QCOMPARE(error.message(), QStringLiteral("Source achievements could not be verified."));
        }
    }
};

KESTROVA_GUILESS_TEST_MAIN(SourceAchievementsTest)
#include "source_achievements_test.moc"
