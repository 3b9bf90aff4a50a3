/*
 * Checks how RewardAccountSnapshot::fromJson accepts, refuses and normalises a rewards account
 * document. A table-driven test takes a document that passes, changes a few of its fields through
 * the RewardDocs builder and compares the refusal message, where an empty message means accepted.
 * The other tests parse documents and look at the getters and at toJson, whose output must parse
 * back to an equal snapshot. The tests share no changing state, so they do not depend on their
 * order.
 */
#include "local/reward_docs.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"
#include "core/utils/exact_json.h"

#include <QTest>

namespace {
// The general refusal. Faults inside a store item or the unlock list carry messages of their own,
// so a row that expects this text also pins which check refused.
const QString kUnverified = QStringLiteral("The rewards account could not be verified.");

// The message fromJson refused with, or "" when it accepted.
QString refusalOf(const QVariantMap &document, const QString &requested, const QString &tenant = RewardDocs::kTenant)
{
    // Only FormatException counts as a refusal; an exception of another type escapes and fails the
    // test. The null QString returned on success compares equal to the "" in the data rows.
    try {
        RewardAccountSnapshot::fromJson(document, requested, tenant);
        return QString();
    } catch (const FormatException &error) {
        return error.message();
    }
}

// Gives distinct, well-formed ids such as c-0, c-1 and c-2, so that a long list can only be
// refused for its length and not for a repeated or malformed id.
QStringList snapshotIds(int count, const QString &prefix)
{
    QStringList ids;
    for (int n = 0; n < count; ++n)
        ids.append(QStringLiteral("%1-%2").arg(prefix).arg(n));
    return ids;
}
} // namespace

class RewardAccountSnapshotTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void verification_data()
    {
        QTest::addColumn<QVariantMap>("document");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("message");

        // Takes the requested id from the document builder itself, so that document and request
        // agree and a refusal comes from the edited field.
        auto row = [](const char *name, const RewardDocs &docs, const QString &message) {
            QTest::newRow(name) << docs.map() << docs.requestedId() << message;
        };
        using D = RewardDocs;
        const QString home = D::homeId();

        row("centre learner", D::centreLearner(), "");
        row("home player", D::homePlayer(), "");
        row("everything", D::centreLearner().withPolicy().withProgress().withStoreItems(3).withUnlocks(4), "");
        // The base account has earned 1000 and spent 300 units, so the balance must be 700; 701
        // breaks the sum by one.
        row("balance one too high", D::centreLearner().set("account.balanceRevezUnits", 701), kUnverified);
        row("total not lesson plus arcade", D::centreLearner().set("account.xp.total", 151), kUnverified);
        // The total is moved to 105 to match 100 lesson XP plus 5 arcade XP. The sum therefore
        // holds, and the row is refused for writing a count as 5.0.
        row("count 5.0", D::centreLearner().set("account.xp.arcade", D::json("5.0")).set("account.xp.total", 105), kUnverified);
        row("count as text", D::centreLearner().set("revision", "5"), kUnverified);
        // Counts run from 0 to 2^53 - 1, the last value up to which a double holds each integer
        // exactly. The rows here take both ends of the range and one step beyond each.
        row("count 2^53", D::centreLearner().set("revision", D::json("9007199254740992")), kUnverified);
        row("count 2^53 - 1", D::centreLearner().set("revision", D::json("9007199254740991")), "");
        row("count 0", D::centreLearner().set("revision", 0), "");
        row("negative count", D::centreLearner().set("revision", -1), kUnverified);

        // Equipped entries need not be owned, but there may be at most 20 of them. The same map is
        // used for both rows: the copy in the first row keeps its 20 entries when the 21st is
        // inserted afterwards.
        QVariantMap twenty;
        for (int n = 0; n < 20; ++n)
            twenty.insert(QStringLiteral("kind%1").arg(n), QStringLiteral("item-%1").arg(n));
        row("20 equipped, not owned", D::centreLearner().set("equipped", twenty), "");
        twenty.insert(QStringLiteral("kind20"), QStringLiteral("item-20"));
        row("21 equipped", D::centreLearner().set("equipped", twenty), kUnverified);
        row("equipped value not text", D::centreLearner().set("equipped.avatar", 3), kUnverified);
        row("equipped key not id form", D::centreLearner().set("equipped._x", "a"), kUnverified);
        row("equipped not a map", D::centreLearner().set("equipped", QVariantList{}), kUnverified);

        row("purchase id carried", D::centreLearner().withPurchases({"title_moon"}, 300), kUnverified);
        // Two purchases at 150 add up to the 300 spent, so the sum is right and the repeated id is
        // what gets refused.
        row("purchase repeated", D::centreLearner().withPurchases({D::storeItemId(1), D::storeItemId(1)}, 150), kUnverified);
        // Spent units must equal the purchases plus the family units. Here that would be 300 + 10
        // = 310 while the account still says 300. The next row raises spent to 310 and earned to
        // 1010, which keeps the balance at 700, and is accepted.
        row("purchases plus family not spent", D::centreLearner().set("account.familyRedeemedRevezUnits", 10), kUnverified);
        row("family units counted",
            D::centreLearner().set("account.familyRedeemedRevezUnits", 10).set("account.spentRevezUnits", 310).set("account.earnedRevezUnits", 1010),
            "");
        // The key may be left out, as the base document shows, but an explicit null is not read as
        // zero.
        row("family units null", D::centreLearner().set("account.familyRedeemedRevezUnits", QVariant::fromValue(nullptr)), kUnverified);
        // Each price is 2^52 and a valid count by itself. Together they make 2^53, one more than
        // the largest count, so the sum has to be range-checked as well as its parts.
        row("price sum beyond the count range",
            D::centreLearner().withPurchases({"p-a", "p-b"}, 4503599627370496LL), kUnverified);
        row("purchase not a map", D::centreLearner().set("account.schemePurchases", QVariantList{"x"}), kUnverified);
        row("carried id bad form", D::centreLearner().withCarried({"-bad"}), kUnverified);
        row("carried id repeated", D::centreLearner().withCarried({"a", "a"}), kUnverified);
        row("carried id not text", D::centreLearner().set("account.carriedCosmeticIds", QVariantList{1}), kUnverified);
        // The limit is inclusive: 10000 carried ids pass and one more is refused.
        row("10000 carried", D::centreLearner().withCarried(snapshotIds(10000, "c")), "");
        row("10001 carried", D::centreLearner().withCarried(snapshotIds(10001, "c")), kUnverified);

        // Store items describe things the learner owns, so a well-formed item whose id is neither
        // carried nor purchased is refused.
        QVariantList unowned{RewardDocs::storeItem(99)};
        row("store item not owned", D::centreLearner().set("storeItems", unowned), kUnverified);
        QVariantList twice{RewardDocs::storeItem(1), RewardDocs::storeItem(1)};
        row("store item repeated", D::centreLearner().set("storeItems", twice), kUnverified);
        row("500 store items", D::centreLearner().withStoreItems(500), "");
        row("501 store items", D::centreLearner().withStoreItems(501), kUnverified);
        row("store item not a map", D::centreLearner().set("storeItems", QVariantList{"x"}), kUnverified);
        row("store items not a list", D::centreLearner().set("storeItems", QVariantMap{}), kUnverified);
        // The list has a valid shape and the fault lies inside the item, whose price of 1.5 is not
        // a whole count. The item's own message must come through in place of the general one.
        row("bad store item", D::centreLearner().withStoreItems(1).set("storeItems", QVariantList{[] {
                QVariantMap item = RewardDocs::storeItem(2);
                item.insert("price", 1.5);
                return item;
            }()}),
            "Invalid store item.");

        // For policy and progress an explicit null is refused, although leaving the key out is
        // fine. The unlock list at the end of this table, the store items and a home player's
        // centreId do take null as absent.
        row("policy null", D::centreLearner().set("policy", QVariant::fromValue(nullptr)), kUnverified);
        // Hex ids are accepted in lower case only; the migration id row further down checks the
        // same rule.
        row("policy bad fingerprint", D::centreLearner().withPolicy().set("policy.fingerprint", D::hex64('D')), kUnverified);
        row("progress null", D::centreLearner().set("progress", QVariant::fromValue(nullptr)), kUnverified);
        row("progress achievement repeated", D::centreLearner().withProgress(1, {"a", "a"}), kUnverified);
        row("progress streak missing", D::centreLearner().withProgress().remove("progress.dayStreak"), kUnverified);
        row("capability text", D::centreLearner().set("capabilities.earn", "true"), kUnverified);
        row("capability missing", D::centreLearner().remove("capabilities.equip"), kUnverified);

        // The two kinds of account exclude each other. A home player has no centre and must carry
        // the very home id that was requested, while a centre learner needs both a centre and a
        // student id, and that student id may not be a home id.
        row("home with centre", D::homePlayer().set("account.scope.centreId", "centre-1"), kUnverified);
        row("home with null centre", D::homePlayer().set("account.scope.centreId", QVariant::fromValue(nullptr)), "");
        row("home with other student", D::homePlayer().set("account.scope.studentId", D::homeId('b')), kUnverified);
        row("centre learner with home student", D::centreLearner().set("account.scope.studentId", home), kUnverified);
        row("centre learner without centre", D::centreLearner().remove("account.scope.centreId"), kUnverified);
        row("centre learner without student", D::centreLearner().remove("account.scope.studentId"), kUnverified);
        row("other tenant", D::centreLearner().set("account.scope.tenantId", "t2"), kUnverified);
        row("account not a map", D::centreLearner().set("account", QVariantList{}), kUnverified);
        row("scheme id bad", D::centreLearner().set("account.schemeId", "scheme 1"), kUnverified);
        row("migration id upper case", D::centreLearner().set("account.migrationId", D::hex64('B')), kUnverified);
        row("account id short", D::centreLearner().set("accountId", QString(63, 'a')), kUnverified);
        // A pattern that ends in $ also matches before a final newline, so a check written that
        // way would let this id through.
        row("account id with newline", D::centreLearner().set("accountId", D::hex64('a') + "\n"), kUnverified);

        // Written without the row helper because it needs a requested id that differs from the
        // document's own. Ids are compared with case.
        QTest::newRow("requested id differs in case") << D::centreLearner().map() << QStringLiteral("Amy") << kUnverified;
        row("status legacy", D::centreLearner().set("status", "legacy"), kUnverified);
        // The schema version is compared by value, so 1.0 passes here although the same notation
        // is refused for a count.
        row("schema version 1.0", D::centreLearner().set("schemaVersion", D::json("1.0")), "");
        row("schema version 2", D::centreLearner().set("schemaVersion", 2), kUnverified);
        row("bad unlock list", D::centreLearner().set("zoralune", QVariantMap{{"schemaVersion", 2}, {"unlocks", QVariantList{}}}),
            "Invalid discovery state.");
        row("null unlock list", D::centreLearner().set("zoralune", QVariant::fromValue(nullptr)), "");
    }

    // The tenant is left to the default of refusalOf, so the row with another tenant has to change
    // the document and not the argument.
    void verification()
    {
        QFETCH(QVariantMap, document);
        QFETCH(QString, requested);
        QFETCH(QString, message);
        QCOMPARE(refusalOf(document, requested), message);
    }

    // A version read as 1.0 must not be written back as 1.0, or two equal accounts could differ as
    // text. The comma in the searched text rules out both 1.0 and a longer number such as 10.
    void schemaVersionIsStoredAsInteger()
    {
        const RewardAccountSnapshot snapshot = RewardAccountSnapshot::fromJson(
            RewardDocs::centreLearner().set("schemaVersion", RewardDocs::json("1.0")).map(), RewardDocs::kLearner, RewardDocs::kTenant);
        QVERIFY(ExactJson::write(snapshot.toJson()).contains("\"schemaVersion\":1,"));
        QVERIFY(ExactJson::isInteger(snapshot.toJson().value("schemaVersion")));
    }

    // Two documents list the same achievements, carried ids and purchases in different orders and
    // must end as the same snapshot and the same text. Code that compares snapshots can then treat
    // a reordered answer as unchanged.
    void orderOnlyDifferencesNormaliseAlike()
    {
        RewardDocs first = RewardDocs::centreLearner().withProgress(2, {"b-ach", "a-ach", "c-ach"});
        first.withCarried({"zeta", "alpha", "mid"}).withPurchases({"p-2", "p-1", "p-3"}, 100);
        first.set("equipped", QVariantMap{{"frame", "frame_orbit"}, {"avatar", "avatar_profile"}});
        RewardDocs second = RewardDocs::centreLearner().withProgress(2, {"c-ach", "b-ach", "a-ach"});
        second.withCarried({"mid", "zeta", "alpha"}).withPurchases({"p-3", "p-1", "p-2"}, 100);
        // Guards the test itself: if the builder already sorted its lists, the comparison below
        // would prove nothing.
        QVERIFY(first.text() != second.text());

        const auto a = RewardAccountSnapshot::fromJson(first.map(), RewardDocs::kLearner, RewardDocs::kTenant);
        const auto b = RewardAccountSnapshot::fromJson(second.map(), RewardDocs::kLearner, RewardDocs::kTenant);
        QCOMPARE(ExactJson::write(a.toJson()), ExactJson::write(b.toJson()));
        QVERIFY(a == b);
        // The carried ids come first and the purchased ones after them, each group sorted by
        // itself. One sort over both would put p-1 before zeta.
        QCOMPARE(a.ownedCosmeticIds(), (QStringList{"alpha", "mid", "zeta", "p-1", "p-2", "p-3"}));
        QCOMPARE(a.achievements(), (QStringList{"a-ach", "b-ach", "c-ach"}));
    }

    // Parses a full document, feeds the result of toJson back into fromJson and expects an equal
    // snapshot. It also pins which store item fields are dropped on the way and what each getter
    // returns.
    void roundTripAndGetters()
    {
        RewardDocs docs = RewardDocs::centreLearner().withPolicy().withProgress(4).withStoreItems(2).withUnlocks(3);
        docs.set("storeItems", [] {
            QVariantList items{RewardDocs::storeItem(2), RewardDocs::storeItem(3)};
            // toMap returns a copy, so the changed item has to be written back into the list
            // below.
            QVariantMap stocked = items[1].toMap();
            stocked.insert("itemType", "physical_reward");
            stocked.insert("realStock", QVariantMap{{"contractVersion", 1}, {"remainingQuantity", 3}, {"collection", "centre"},
                                                    {"limitPerLearner", 1}, {"section", "x"}});
            stocked.insert("extra", "dropped");
            items[1] = stocked;
            return items;
        }());
        const auto snapshot = RewardAccountSnapshot::fromJson(docs.map(), RewardDocs::kLearner, RewardDocs::kTenant);
        const auto again = RewardAccountSnapshot::fromJson(snapshot.toJson(), RewardDocs::kLearner, RewardDocs::kTenant);
        QVERIFY(snapshot == again);
        QCOMPARE(ExactJson::write(again.toJson()), ExactJson::write(snapshot.toJson()));

        // The second item went in with stock figures and an unknown field. Neither may be kept,
        // while the item type must survive.
        const QVariantMap stored = snapshot.toJson().value("storeItems").toList().at(1).toMap();
        QVERIFY(!stored.contains("realStock"));
        QVERIFY(!stored.contains("currency"));
        QVERIFY(!stored.contains("extra"));
        QCOMPARE(stored.value("itemType").toString(), QStringLiteral("physical_reward"));

        QCOMPARE(snapshot.accountId(), RewardDocs::hex64('a'));
        QCOMPARE(snapshot.revision(), 5);
        QCOMPARE(snapshot.requestedStudentId(), RewardDocs::kLearner);
        QCOMPARE(snapshot.canonicalStudentId(), QStringLiteral("student-amy"));
        QCOMPARE(snapshot.tenantId(), RewardDocs::kTenant);
        QCOMPARE(snapshot.schemeId(), QStringLiteral("scheme-1"));
        QCOMPARE(snapshot.migrationId(), RewardDocs::hex64('b'));
        QCOMPARE(snapshot.totalXp(), 150);
        QCOMPARE(snapshot.lessonXp(), 100);
        QCOMPARE(snapshot.arcadeXp(), 50);
        QCOMPARE(snapshot.earnedRevezUnits(), 1000);
        QCOMPARE(snapshot.spentRevezUnits(), 300);
        QCOMPARE(snapshot.balanceRevezUnits(), 700);
        QVERIFY(snapshot.canEarn() && snapshot.canPurchase() && snapshot.canEquip());
        QVERIFY(snapshot.hasPolicy());
        QCOMPARE(snapshot.policyId(), std::optional<QString>(QStringLiteral("policy-1")));
        QCOMPARE(snapshot.equipped().value("avatar"), QStringLiteral("avatar_profile"));
        QCOMPARE(snapshot.storeItems().size(), 2);
        QCOMPARE(snapshot.storeItems().at(0).id, RewardDocs::storeItemId(2));
        // The document gave a remaining quantity of 3, but the stock block is not taken over, so
        // the parsed item has no quantity at all.
        QVERIFY(!snapshot.storeItems().at(1).remainingQuantity);
        QCOMPARE(snapshot.dayStreak(), 4);
        QCOMPARE(snapshot.zoraluneUnlocks().size(), 3);
        QCOMPARE(snapshot.ownedCosmeticIds().first(), QStringLiteral("frame_orbit"));
        QCOMPARE(snapshot.ownedCosmeticIds().last(), RewardDocs::storeItemId(1));
        // A missing family figure stays missing; it is not filled in as 0.
        QVERIFY(!snapshot.toJson().value("account").toMap().contains("familyRedeemedRevezUnits"));
    }

    void absentPartsReadEmpty_data()
    {
        // An invalid QVariant stands for a key that is not set at all, whereas one that holds
        // nullptr is valid and stands for a JSON null. The isValid check in the test relies on
        // that difference.
        QTest::addColumn<QVariant>("storeItems");
        QTest::newRow("absent") << QVariant();
        QTest::newRow("null") << QVariant::fromValue(nullptr);
        QTest::newRow("empty") << QVariant(QVariantList{});
    }

    void absentPartsReadEmpty()
    {
        QFETCH(QVariant, storeItems);
        RewardDocs docs = RewardDocs::centreLearner();
        if (storeItems.isValid())
            docs.set("storeItems", storeItems);
        const auto snapshot = RewardAccountSnapshot::fromJson(docs.map(), RewardDocs::kLearner, RewardDocs::kTenant);
        // Absent, null and empty lists all lose the key in the output, so the three forms yield
        // the same stored text.
        QVERIFY(!snapshot.toJson().contains("storeItems"));
        QVERIFY(snapshot.storeItems().isEmpty());
        QVERIFY(!snapshot.hasPolicy());
        QVERIFY(!snapshot.policyId());
        QVERIFY(snapshot.achievements().isEmpty());
        QCOMPARE(snapshot.dayStreak(), 0);
        QVERIFY(snapshot.zoraluneUnlocks().isEmpty());
        QVERIFY(!snapshot.toJson().contains("zoralune"));
    }

    void homeScopeIsNormalised()
    {
        const auto snapshot = RewardAccountSnapshot::fromJson(RewardDocs::homePlayer().map(), RewardDocs::homeId(), RewardDocs::kTenant);
        const QVariantMap scope = snapshot.account().value("scope").toMap();
        // value() on a missing key returns an invalid QVariant, so contains is checked first to
        // prove that an explicit null was written for the centre.
        QVERIFY(scope.contains("centreId"));
        QVERIFY(ExactJson::isNull(scope.value("centreId")));
        QCOMPARE(snapshot.canonicalStudentId(), RewardDocs::homeId());
    }

    void badStoreItemAndUnlocksPassTheirOwnMessages()
    {
        // The nested maps and lists come out as copies, so after the innermost change each level
        // is put back into the one above it. Without that the document would still be valid.
        QVariantMap badRule = RewardDocs::unlocks(1);
        QVariantList list = badRule.value("unlocks").toList();
        QVariantMap entry = list[0].toMap();
        QVariantMap rule = entry.value("rule").toMap();
        rule.insert("xp", RewardDocs::json("1.0"));
        entry.insert("rule", rule);
        list[0] = entry;
        badRule.insert("unlocks", list);
        QCOMPARE(refusalOf(RewardDocs::centreLearner().set("zoralune", badRule).map(), RewardDocs::kLearner),
                 QStringLiteral("Invalid Zoralune discovery."));

        QVariantMap item = RewardDocs::storeItem(2);
        // A target of 0 is refused with a narrower message than the one for a bad price, so the
        // exact text of the inner check has to pass through unchanged.
        item.insert("unlockXp", 0);
        QCOMPARE(refusalOf(RewardDocs::centreLearner().withStoreItems(1).set("storeItems", QVariantList{item}).map(), RewardDocs::kLearner),
                 QStringLiteral("Invalid XP target."));
    }
};

KESTROVA_GUILESS_TEST_MAIN(RewardAccountSnapshotTest)
#include "reward_account_snapshot_test.moc"
