/*
 * Checks a rewards account document from the service or the local cache and turns it into a
 * RewardAccountSnapshot. fromJson() tests types, forms, bounds, identities and sums in numbered
 * steps, and a failed test throws before a snapshot exists. From the checked values it builds a
 * fresh map with sorted id lists, which is the object's whole state. The getters look keys up in
 * that map without testing them again, so they depend on what fromJson() enforced. Equality
 * compares the written text of two such maps, so the build has to give the same text for the same
 * account.
 */
#include "features/rewards/ledger/rewards/reward_account_snapshot.h"

#include "core/app_exception.h"
#include "features/rewards/ledger/rewards/arcade_cloud_session.h"
#include "core/utils/exact_json.h"

#include <QSet>

#include <algorithm>

namespace {
// Upper bound for a single count and for the running price sum, equal to 2^53 - 1. Two values
// within it can be added in a qint64 without overflow, which the sum checks in fromJson() depend
// on.
constexpr qint64 kMaxCount = 9007199254740991LL;

// Being [[noreturn]], this lets helpers that return a value call it and carry on as if the test
// had passed. The message doesn't tell which test failed.
[[noreturn]] void refuseAccount()
{
    throw FormatException(QStringLiteral("The rewards account could not be verified."));
}

// Tests the stored type, because QVariant::toString() would also turn the number 12 into "12" and
// let a wrongly typed field pass.
bool accountIsText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

// toMap() on a value of another type gives an empty map, so the type is tested before the
// conversion to keep the two cases apart.
bool accountIsMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

bool accountIsList(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList;
}

// Compares ASCII ranges by hand, since QChar::isLetterOrNumber() would also accept letters such as
// é.
bool accountAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// ^[A-Za-z0-9][A-Za-z0-9_-]{0,127}$ without a regular expression: accounts carry tens of
// thousands of ids and this check runs on each.
bool accountIdText(const QString &text)
{
    // The empty test has to come first, because front() needs at least one character. The limit of
    // 128 is the leading letter or digit plus up to 127 more characters.
    if (text.isEmpty() || text.size() > 128 || !accountAlnum(text.front()))
        return false;
    for (const QChar c : text) {
        if (!accountAlnum(c) && c != QLatin1Char('_') && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

bool accountIdForm(const QVariant &value)
{
    return accountIsText(value) && accountIdText(value.toString());
}

// ^[a-f0-9]{64}$
bool accountHexForm(const QVariant &value)
{
    if (!accountIsText(value))
        return false;
    const QString text = value.toString();
    // Upper-case digits are refused as well as wrong lengths, so one digest has a single accepted
    // spelling and plain text comparison is enough.
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f')))
            return false;
    }
    return true;
}

// Treats an explicit null like a missing key. Fields tested with contains() instead, such as
// "policy" and "progress", are refused when they are null.
bool accountPresent(const QVariantMap &map, const QString &key)
{
    return map.contains(key) && !ExactJson::isNull(map.value(key));
}

// A count, or refusal.
qint64 accountCount(const QVariant &value)
{
    // A missing key gives an invalid QVariant, which is refused here and not read as 0. The type
    // test comes before toLongLong(), which would otherwise convert text or fractions.
    if (!ExactJson::isInteger(value) || value.toLongLong() < 0 || value.toLongLong() > kMaxCount)
        refuseAccount();
    return value.toLongLong();
}

QVariantMap accountMap(const QVariant &value)
{
    if (!accountIsMap(value))
        refuseAccount();
    return value.toMap();
}

// A missing list is refused, while an empty one passes. Callers that accept absence test for the
// key first.
QVariantList accountList(const QVariant &value)
{
    if (!accountIsList(value))
        refuseAccount();
    return value.toList();
}

// A list of distinct id-form texts, at most `limit`, sorted.
QStringList accountIdList(const QVariantList &list, qsizetype limit)
{
    // The size is tested before anything is reserved, so an oversized list costs no memory here.
    if (list.size() > limit)
        refuseAccount();
    QStringList ids;
    ids.reserve(list.size());
    QSet<QString> seen;
    seen.reserve(list.size());
    for (const QVariant &entry : list) {
        if (!accountIdForm(entry))
            refuseAccount();
        const QString id = entry.toString();
        // A repeated id refuses the whole account; it isn't dropped silently.
        if (seen.contains(id))
            refuseAccount();
        seen.insert(id);
        ids.append(id);
    }
    // Sorting makes the received order irrelevant: ["b", "a"] and ["a", "b"] give the same
    // document text and so compare equal.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QVariantList accountTexts(const QStringList &texts)
{
    QVariantList list;
    list.reserve(texts.size());
    for (const QString &text : texts)
        list.append(text);
    return list;
}

// An explicit null value, used where a key must stay in the document although it has no value.
QVariant accountNull()
{
    return QVariant::fromValue(nullptr);
}
} // namespace

// Also accepts its own output: toJson() written to the cache and parsed again has to pass the same
// steps, so a change to what is written must still satisfy what is read. The order of the steps
// decides which error is thrown when a document has several faults, as the store item and unlock
// parsers throw their own.
RewardAccountSnapshot RewardAccountSnapshot::fromJson(const QVariantMap &document, const QString &requestedStudentId,
                                                      const QString &tenantId)
{
    // 1
    const QVariant status = document.value(QStringLiteral("status"));
    if (!accountIsText(status) || status.toString() != QLatin1String("active"))
        refuseAccount();
    const QVariant schemaVersion = document.value(QStringLiteral("schemaVersion"));
    // Version 1 passes both as an integer and as the double 1.0; the rebuilt document writes the
    // integer.
    const bool versionOne = (ExactJson::isInteger(schemaVersion) && schemaVersion.toLongLong() == 1)
                            || (schemaVersion.typeId() == QMetaType::Double && schemaVersion.toDouble() == 1.0);
    if (!versionOne)
        refuseAccount();
    const QVariant requested = document.value(QStringLiteral("requestedStudentId"));
    // Ties the answer to the learner that was asked for, so a valid account of somebody else is
    // refused.
    if (!accountIsText(requested) || requested.toString() != requestedStudentId)
        refuseAccount();

    // 2
    const bool hasZoralune = accountPresent(document, QStringLiteral("zoralune"));
    // Called for its checks alone; the result is dropped. A malformed list throws here, and the
    // received value is copied into the document at the end.
    if (hasZoralune)
        ZoraluneProgress::parseUnlocks(document.value(QStringLiteral("zoralune")));

    // 3
    const QVariantMap account = accountMap(document.value(QStringLiteral("account")));
    const QVariantMap scope = accountMap(account.value(QStringLiteral("scope")));
    const QVariantMap xp = accountMap(account.value(QStringLiteral("xp")));
    const QVariant scopeTenant = scope.value(QStringLiteral("tenantId"));
    if (!accountIsText(scopeTenant) || scopeTenant.toString() != tenantId)
        refuseAccount();

    // 4
    const bool home = isHomeRewardPlayer(requestedStudentId);
    // The two kinds of player need opposite scopes. A home player's scope must name the requested
    // id and carry no centre, where null counts as none. Any other player needs a centre id.
    const QVariant scopeStudent = scope.value(QStringLiteral("studentId"));
    const QVariant scopeCentre = scope.value(QStringLiteral("centreId"));
    if (home) {
        if (!accountIsText(scopeStudent) || scopeStudent.toString() != requestedStudentId)
            refuseAccount();
        if (accountPresent(scope, QStringLiteral("centreId")))
            refuseAccount();
    } else {
        if (!accountIdForm(scopeCentre))
            refuseAccount();
        // Outside the home case the scope's student may differ from the requested one, so
        // canonicalStudentId() and requestedStudentId() can differ. A missing student id passes
        // this line but is refused by the form check in step 16.
        if (scope.contains(QStringLiteral("studentId")) && !accountIsText(scopeStudent))
            refuseAccount();
        // A centre account must not resolve to a home player's id, which would mix the two kinds
        // of scope.
        if (isHomeRewardPlayer(scopeStudent.toString()))
            refuseAccount();
    }

    // 5
    const qint64 total = accountCount(xp.value(QStringLiteral("total")));
    const qint64 lesson = accountCount(xp.value(QStringLiteral("lesson")));
    const qint64 arcade = accountCount(xp.value(QStringLiteral("arcade")));
    const qint64 earned = accountCount(account.value(QStringLiteral("earnedRevezUnits")));
    const qint64 spent = accountCount(account.value(QStringLiteral("spentRevezUnits")));
    const qint64 balance = accountCount(account.value(QStringLiteral("balanceRevezUnits")));
    // Both sums must match exactly. With lesson 120 and arcade 80 the total must be 200; with 1000
    // earned and 600 spent the balance must be 400. As the balance is itself a count of at least
    // 0, an account that spent more than it earned is refused too.
    if (total != lesson + arcade || earned - spent != balance)
        refuseAccount();

    // 6
    const QVariantList carriedList = accountList(account.value(QStringLiteral("carriedCosmeticIds")));
    const QVariantList purchaseList = accountList(account.value(QStringLiteral("schemePurchases")));
    const QStringList carried = accountIdList(carriedList, 10000);

    // 7
    if (purchaseList.size() > 10000)
        refuseAccount();
    // Starts with the carried ids, so a purchase is refused when it repeats a carried item as well
    // as when it repeats another purchase. Step 10 uses the finished set to test the store items.
    QSet<QString> owned(carried.cbegin(), carried.cend());
    QList<std::pair<QString, qint64>> purchases;
    purchases.reserve(purchaseList.size());
    qint64 priceSum = 0;
    for (const QVariant &entry : purchaseList) {
        const QVariantMap purchase = accountMap(entry);
        const QVariant id = purchase.value(QStringLiteral("id"));
        if (!accountIdForm(id))
            refuseAccount();
        const qint64 price = accountCount(purchase.value(QStringLiteral("priceUnits")));
        if (owned.contains(id.toString()))
            refuseAccount();
        owned.insert(id.toString());
        priceSum += price;
        // Tested after each addition, not once after the loop: 10000 prices near the maximum would
        // come to about 9 * 10^19, beyond what a qint64 holds.
        if (priceSum > kMaxCount)
            refuseAccount();
        purchases.append({id.toString(), price});
    }

    // 8
    const bool hasFamily = account.contains(QStringLiteral("familyRedeemedRevezUnits"));
    // Counts as 0 in the sum when the key is absent, and hasFamily keeps it out of the rebuilt
    // document. An absent key and a stored 0 therefore stay different texts.
    const qint64 family = hasFamily ? accountCount(account.value(QStringLiteral("familyRedeemedRevezUnits"))) : 0;
    // What was spent must be explained in full: purchases of 300 and 200 plus 100 redeemed by the
    // family require exactly 600.
    if (spent != priceSum + family)
        refuseAccount();
    // The ids are distinct by now, so sorting by id alone gives one definite order.
    std::sort(purchases.begin(), purchases.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    // 9
    const QVariantMap equipped = accountMap(document.value(QStringLiteral("equipped")));

    // 10
    QVariantList storeItems;
    // A missing, null or empty list all end up as no "storeItems" key in the rebuilt document.
    if (accountPresent(document, QStringLiteral("storeItems"))) {
        const QVariantList items = accountList(document.value(QStringLiteral("storeItems")));
        if (items.size() > 500)
            refuseAccount();
        QSet<QString> itemIds;
        for (const QVariant &entry : items) {
            const QVariantMap item = accountMap(entry);
            const ArcadeCosmetic cosmetic = ArcadeCosmetic::fromStoreJson(item);
            // A store item must be owned, carried or purchased, and may appear once. This is why
            // the step has to follow the purchase loop.
            if (itemIds.contains(cosmetic.id) || !owned.contains(cosmetic.id))
                refuseAccount();
            itemIds.insert(cosmetic.id);
            QVariantMap kept;
            // These keys are copied when they hold a value and left out otherwise, null included.
            for (const QString &key : {QStringLiteral("collection"), QStringLiteral("acquisitionMode"), QStringLiteral("unlockXp"),
                                      QStringLiteral("itemType"), QStringLiteral("category"), QStringLiteral("sortOrder"),
                                      QStringLiteral("artwork")}) {
                if (accountPresent(item, key))
                    kept.insert(key, item.value(key));
            }
            // These keys are written for every item, with null standing in for a missing one, so
            // the kept items share a fixed core. Keys in neither list are dropped.
            for (const QString &key : {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("description"),
                                      QStringLiteral("kind"), QStringLiteral("price"), QStringLiteral("assetPath"),
                                      QStringLiteral("accentColor"), QStringLiteral("available")})
                kept.insert(key, item.contains(key) ? item.value(key) : accountNull());
            storeItems.append(kept);
        }
    }

    // 11
    if (equipped.size() > 20)
        refuseAccount();
    QVariantMap equippedOut;
    for (auto it = equipped.cbegin(); it != equipped.cend(); ++it) {
        // Both sides of an entry must have the id form: the key names the slot and the value the
        // item.
        if (!accountIdText(it.key()) || !accountIdForm(it.value()))
            refuseAccount();
        equippedOut.insert(it.key(), it.value().toString());
    }

    // 12
    const QVariantMap capabilities = accountMap(document.value(QStringLiteral("capabilities")));
    QVariantMap capabilitiesOut;
    for (const QString &key : {QStringLiteral("earn"), QStringLiteral("purchase"), QStringLiteral("equip")}) {
        // The type must really be Bool. A missing capability or a 1 refuses the account and isn't
        // read as a yes or no.
        if (capabilities.value(key).typeId() != QMetaType::Bool)
            refuseAccount();
        capabilitiesOut.insert(key, capabilities.value(key).toBool());
    }

    // 13
    const bool hasPolicy = document.contains(QStringLiteral("policy"));
    // Filled when the key exists. The id and fingerprint are then both required, so a document
    // can't carry half a policy.
    QVariantMap policyOut;
    if (hasPolicy) {
        const QVariantMap policy = accountMap(document.value(QStringLiteral("policy")));
        if (!accountIdForm(policy.value(QStringLiteral("id"))) || !accountHexForm(policy.value(QStringLiteral("fingerprint"))))
            refuseAccount();
        policyOut.insert(QStringLiteral("id"), policy.value(QStringLiteral("id")).toString());
        policyOut.insert(QStringLiteral("fingerprint"), policy.value(QStringLiteral("fingerprint")).toString());
    }

    // 14
    const bool hasProgress = document.contains(QStringLiteral("progress"));
    QVariantMap progressOut;
    if (hasProgress) {
        const QVariantMap progress = accountMap(document.value(QStringLiteral("progress")));
        // Achievements get the same treatment as carried ids: at most 10000, distinct and sorted.
        const QStringList achievements = accountIdList(accountList(progress.value(QStringLiteral("achievements"))), 10000);
        const qint64 streak = accountCount(progress.value(QStringLiteral("dayStreak")));
        progressOut.insert(QStringLiteral("dayStreak"), streak);
        progressOut.insert(QStringLiteral("achievements"), accountTexts(achievements));
    }

    // 15
    const QVariant accountId = document.value(QStringLiteral("accountId"));
    if (!accountHexForm(accountId))
        refuseAccount();
    const qint64 revision = accountCount(document.value(QStringLiteral("revision")));

    // 16
    if (!accountIdForm(scopeTenant) || !accountIdForm(scopeStudent))
        refuseAccount();

    // 17
    const QVariant schemeId = account.value(QStringLiteral("schemeId"));
    const QVariant migrationId = account.value(QStringLiteral("migrationId"));
    if (!accountIdForm(schemeId) || !accountHexForm(migrationId))
        refuseAccount();

    // 18
    QVariantMap scopeOut;
    scopeOut.insert(QStringLiteral("tenantId"), scopeTenant.toString());
    // A home account gets an explicit null centre, which accountPresent() counts as absent when
    // the stored document is checked again.
    scopeOut.insert(QStringLiteral("centreId"), home ? accountNull() : QVariant(scopeCentre.toString()));
    scopeOut.insert(QStringLiteral("studentId"), scopeStudent.toString());

    QVariantMap xpOut;
    xpOut.insert(QStringLiteral("total"), total);
    xpOut.insert(QStringLiteral("lesson"), lesson);
    xpOut.insert(QStringLiteral("arcade"), arcade);

    QVariantList purchasesOut;
    purchasesOut.reserve(purchases.size());
    // Rebuilt with the two checked keys, so anything else the service attached to a purchase is
    // dropped.
    for (const auto &[id, price] : purchases)
        purchasesOut.append(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("priceUnits"), price}});

    QVariantMap accountOut;
    accountOut.insert(QStringLiteral("scope"), scopeOut);
    accountOut.insert(QStringLiteral("schemeId"), schemeId.toString());
    accountOut.insert(QStringLiteral("migrationId"), migrationId.toString());
    accountOut.insert(QStringLiteral("xp"), xpOut);
    accountOut.insert(QStringLiteral("earnedRevezUnits"), earned);
    accountOut.insert(QStringLiteral("spentRevezUnits"), spent);
    if (hasFamily)
        accountOut.insert(QStringLiteral("familyRedeemedRevezUnits"), family);
    accountOut.insert(QStringLiteral("balanceRevezUnits"), balance);
    accountOut.insert(QStringLiteral("carriedCosmeticIds"), accountTexts(carried));
    accountOut.insert(QStringLiteral("schemePurchases"), purchasesOut);

    QVariantMap out;
    // From here on the document is put together from checked values. Optional parts are added when
    // they were received, so their absence survives storing and reading back.
    out.insert(QStringLiteral("status"), QStringLiteral("active"));
    out.insert(QStringLiteral("schemaVersion"), qint64(1));
    out.insert(QStringLiteral("requestedStudentId"), requestedStudentId);
    out.insert(QStringLiteral("accountId"), accountId.toString());
    out.insert(QStringLiteral("revision"), revision);
    out.insert(QStringLiteral("account"), accountOut);
    out.insert(QStringLiteral("equipped"), equippedOut);
    // Copied as received after parseUnlocks() accepted it, because zoraluneUnlocks() parses this
    // same value again.
    if (hasZoralune)
        out.insert(QStringLiteral("zoralune"), document.value(QStringLiteral("zoralune")));
    if (!storeItems.isEmpty())
        out.insert(QStringLiteral("storeItems"), storeItems);
    out.insert(QStringLiteral("capabilities"), capabilitiesOut);
    if (hasPolicy)
        out.insert(QStringLiteral("policy"), policyOut);
    if (hasProgress)
        out.insert(QStringLiteral("progress"), progressOut);
    return RewardAccountSnapshot(out);
}

// Returns the nested record by value, so changing the result leaves the snapshot as it is.
QVariantMap RewardAccountSnapshot::account() const
{
    return m_document.value(QStringLiteral("account")).toMap();
}

QVariantMap RewardAccountSnapshot::xp() const
{
    return account().value(QStringLiteral("xp")).toMap();
}

QString RewardAccountSnapshot::accountId() const { return m_document.value(QStringLiteral("accountId")).toString(); }
qint64 RewardAccountSnapshot::revision() const { return m_document.value(QStringLiteral("revision")).toLongLong(); }
QString RewardAccountSnapshot::requestedStudentId() const
{
    return m_document.value(QStringLiteral("requestedStudentId")).toString();
}

QString RewardAccountSnapshot::tenantId() const
{
    return account().value(QStringLiteral("scope")).toMap().value(QStringLiteral("tenantId")).toString();
}

QString RewardAccountSnapshot::canonicalStudentId() const
{
    return account().value(QStringLiteral("scope")).toMap().value(QStringLiteral("studentId")).toString();
}

QString RewardAccountSnapshot::schemeId() const { return account().value(QStringLiteral("schemeId")).toString(); }
QString RewardAccountSnapshot::migrationId() const { return account().value(QStringLiteral("migrationId")).toString(); }
qint64 RewardAccountSnapshot::totalXp() const { return xp().value(QStringLiteral("total")).toLongLong(); }
qint64 RewardAccountSnapshot::lessonXp() const { return xp().value(QStringLiteral("lesson")).toLongLong(); }
qint64 RewardAccountSnapshot::arcadeXp() const { return xp().value(QStringLiteral("arcade")).toLongLong(); }
qint64 RewardAccountSnapshot::earnedRevezUnits() const { return account().value(QStringLiteral("earnedRevezUnits")).toLongLong(); }
qint64 RewardAccountSnapshot::spentRevezUnits() const { return account().value(QStringLiteral("spentRevezUnits")).toLongLong(); }
qint64 RewardAccountSnapshot::balanceRevezUnits() const
{
    return account().value(QStringLiteral("balanceRevezUnits")).toLongLong();
}

bool RewardAccountSnapshot::canEarn() const
{
    return m_document.value(QStringLiteral("capabilities")).toMap().value(QStringLiteral("earn")).toBool();
}

bool RewardAccountSnapshot::canPurchase() const
{
    return m_document.value(QStringLiteral("capabilities")).toMap().value(QStringLiteral("purchase")).toBool();
}

bool RewardAccountSnapshot::canEquip() const
{
    return m_document.value(QStringLiteral("capabilities")).toMap().value(QStringLiteral("equip")).toBool();
}

// None means that the account came without a policy. policyFingerprint() tests the same key, so
// the two are present or absent together.
std::optional<QString> RewardAccountSnapshot::policyId() const
{
    if (!m_document.contains(QStringLiteral("policy")))
        return std::nullopt;
    return m_document.value(QStringLiteral("policy")).toMap().value(QStringLiteral("id")).toString();
}

std::optional<QString> RewardAccountSnapshot::policyFingerprint() const
{
    if (!m_document.contains(QStringLiteral("policy")))
        return std::nullopt;
    return m_document.value(QStringLiteral("policy")).toMap().value(QStringLiteral("fingerprint")).toString();
}

// The result is a hash, so callers must not depend on the order of its entries.
QHash<QString, QString> RewardAccountSnapshot::equipped() const
{
    QHash<QString, QString> result;
    const QVariantMap map = m_document.value(QStringLiteral("equipped")).toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        result.insert(it.key(), it.value().toString());
    return result;
}

// Parses the kept items again on each call, so a caller that needs the list repeatedly should hold
// on to it.
QList<ArcadeCosmetic> RewardAccountSnapshot::storeItems() const
{
    QList<ArcadeCosmetic> items;
    for (const QVariant &item : m_document.value(QStringLiteral("storeItems")).toList())
        items.append(ArcadeCosmetic::fromStoreJson(item.toMap()));
    return items;
}

// Free of duplicates, because fromJson() refuses a purchase that repeats an owned id. The two
// parts are sorted separately: carried b and d with purchase a gives b, d, a.
QStringList RewardAccountSnapshot::ownedCosmeticIds() const
{
    QStringList ids;
    for (const QVariant &id : account().value(QStringLiteral("carriedCosmeticIds")).toList())
        ids.append(id.toString());
    for (const QVariant &purchase : account().value(QStringLiteral("schemePurchases")).toList())
        ids.append(purchase.toMap().value(QStringLiteral("id")).toString());
    return ids;
}

QStringList RewardAccountSnapshot::achievements() const
{
    QStringList ids;
    for (const QVariant &id : m_document.value(QStringLiteral("progress")).toMap().value(QStringLiteral("achievements")).toList())
        ids.append(id.toString());
    return ids;
}

// Gives 0 both for a streak of 0 and for an account without "progress"; achievements() is likewise
// empty in the second case.
qint64 RewardAccountSnapshot::dayStreak() const
{
    return m_document.value(QStringLiteral("progress")).toMap().value(QStringLiteral("dayStreak")).toLongLong();
}

QList<ZoraluneUnlock> RewardAccountSnapshot::zoraluneUnlocks() const
{
    return ZoraluneProgress::parseUnlocks(m_document.value(QStringLiteral("zoralune")));
}

// Received order has no effect on carried ids, purchases and achievements, which are sorted, but
// store items keep their order, so the same items in another order compare unequal.
bool RewardAccountSnapshot::operator==(const RewardAccountSnapshot &other) const
{
    return ExactJson::write(m_document) == ExactJson::write(other.m_document);
}
