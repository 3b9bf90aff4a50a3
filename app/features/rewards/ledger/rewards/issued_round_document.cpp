/*
 * Reads fields from an issued round's document and its finish receipt, and decides whether the
 * service's answers can be accepted. The small predicates test the stored type as well as the
 * value, because QVariant would otherwise convert between text and numbers. identityHolds() and
 * selectionEchoed() only report a mismatch, while verifyReceipt() throws at the first broken rule
 * and hands back the account and receipt once all of them hold.
 */
#include "features/rewards/ledger/rewards/issued_round_document.h"

#include "core/app_exception.h"
#include "core/utils/exact_json.h"

#include <array>

IssuedRoundDocument::IssuedRoundDocument(QVariantMap document, QString ownerScope)
    : m_document(std::move(document)), m_ownerScope(std::move(ownerScope))
{
    // A map written by toJson() can be passed back in: the key it added is dropped, and the owner
    // comes only from the parameter.
    m_document.remove(QStringLiteral("ownerScope"));
}

QString IssuedRoundDocument::id() const
{
    return m_document.value(QStringLiteral("sessionId")).toString();
}

QVariantMap IssuedRoundDocument::toJson() const
{
    // Works on a copy, so the stored document never gains the owner key.
    QVariantMap json = m_document;
    json.insert(QStringLiteral("ownerScope"), m_ownerScope);
    return json;
}

QString IssuedRoundDocument::policyFingerprint() const
{
    return m_document.value(QStringLiteral("policyFingerprint")).toString();
}

qint64 IssuedRoundResult::xp() const
{
    // A missing or non-numeric entry reads as 0 and looks like a round that earned nothing.
    // Telling the two apart is the job of verifyReceipt(), which refuses a receipt without the
    // number.
    return m_receipt.value(QStringLiteral("xpAwarded")).toLongLong();
}

qint64 IssuedRoundResult::revezUnits() const
{
    return m_receipt.value(QStringLiteral("revezAwardedUnits")).toLongLong();
}

QString IssuedRoundResult::reason() const
{
    return m_receipt.value(QStringLiteral("reason")).toString();
}

namespace issued_round_checks {

namespace {
// Up to this value a double holds every integer exactly, so a count that travels as a JSON number
// is not rounded.
constexpr qint64 kIrcMaxSafeInteger = 9007199254740991; // 2^53 - 1
}

bool isText(const QVariant &value)
{
    // The type must match exactly: the number 5 is not text, although toString() would turn it
    // into "5".
    return value.typeId() == QMetaType::QString;
}

bool isMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

bool isList(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList;
}

bool textIs(const QVariant &value, const QString &expected)
{
    return isText(value) && value.toString() == expected;
}

bool textIs(const QVariant &value, const std::optional<QString> &expected)
{
    // An expected value of none matches nothing, not even a missing entry, so two absent fields
    // never count as equal.
    return expected && textIs(value, *expected);
}

bool textAmong(const QVariant &value, const QStringList &allowed)
{
    return isText(value) && allowed.contains(value.toString());
}

std::optional<qint64> integerIn(const QVariant &value, qint64 low, qint64 high)
{
    // Tested before the conversion, because toLongLong() would also accept the text "12". Both
    // bounds are inclusive, so integerIn(value, 1, 1) accepts just the integer 1.
    if (!ExactJson::isInteger(value))
        return std::nullopt;
    const qint64 number = value.toLongLong();
    return number < low || number > high ? std::nullopt : std::optional<qint64>(number);
}

bool absent(const QVariantMap &map, const QString &key)
{
    return !map.contains(key) || ExactJson::isNull(map.value(key));
}

std::optional<QByteArray> canonical(const QVariant &value)
{
    // Only FormatException becomes none; any other exception passes through to the caller.
    try {
        return ExactJson::write(value);
    } catch (const FormatException &) {
        return std::nullopt;
    }
}

void require(bool condition, const QString &message)
{
    if (!condition)
        throw FormatException(message);
}

// Text fields must be present as strings and equal. The times must be integers in strict order:
// issued at 1000 and expiring at 1001 passes, while 1000 and 1000 fails.
bool identityHolds(const QVariantMap &document, const RewardAccountSnapshot &account, const QString &requestId)
{
    const QVariant issued = document.value(QStringLiteral("issuedAtMs"));
    const QVariant expires = document.value(QStringLiteral("expiresAtMs"));
    return textIs(document.value(QStringLiteral("sessionId")), requestId)
        && textIs(document.value(QStringLiteral("accountId")), account.accountId())
        && textIs(document.value(QStringLiteral("schemeId")), account.schemeId())
        && textIs(document.value(QStringLiteral("migrationId")), account.migrationId())
        && textIs(document.value(QStringLiteral("policyFingerprint")), account.policyFingerprint())
        && ExactJson::isInteger(issued) && ExactJson::isInteger(expires) && issued.toLongLong() < expires.toLongLong();
}

bool selectionEchoed(const QVariantMap &document, const QVariantMap &selection)
{
    const QVariant echoed = document.value(QStringLiteral("selection"));
    const std::optional<QByteArray> asked = canonical(selection);
    // The test that asked holds a value matters: if neither selection could be written as JSON,
    // both sides would be none and would compare equal.
    return isMap(echoed) && asked && canonical(echoed) == asked;
}

// The checks build on each other: first the shapes, then the ranges of the numbers, then identity,
// amounts and reason. Moving the amount checks ahead of the range loop would let missing numbers
// be compared as 0.
VerifiedReceipt verifyReceipt(const QVariantMap &answer, const RewardAccountSnapshot &cached,
                              const IssuedRoundDocument &session, const QString &player, const ReceiptRules &rules)
{
    const QVariant receiptValue = answer.value(QStringLiteral("receipt"));
    const QVariant accountValue = answer.value(QStringLiteral("rewardAccount"));
    // The "replayed" flag must be present as a boolean, but its value changes nothing here: a
    // repeated answer passes the same checks as a first one.
    require(isMap(receiptValue) && isMap(accountValue) && answer.value(QStringLiteral("replayed")).typeId() == QMetaType::Bool,
            rules.failure);
    RewardAccountSnapshot fresh = RewardAccountSnapshot::fromJson(accountValue.toMap(), player, cached.tenantId());
    QVariantMap receipt = receiptValue.toMap();

    // Each key read through number() below has to be listed here. One left out would read as 0
    // when missing instead of being refused.
    static const std::array<const char *, 9> numericKeys{"xpAwarded",       "revezAwardedUnits", "revezProposedUnits",
                                                         "accountRevision", "balanceRevezUnits", "totalXp",
                                                         "lessonXp",        "arcadeXp",          "revezSpentUnits"};
    for (const char *key : numericKeys)
        require(integerIn(receipt.value(QLatin1String(key)), 0, kIrcMaxSafeInteger).has_value(), rules.failure);
    const auto number = [&receipt](const char *key) { return receipt.value(QLatin1String(key)).toLongLong(); };

    // Ties the receipt to this round. With the prefix "game:" and the session "s1", both ids must
    // be "game:s1", so a receipt for another session fails.
    const QString event = rules.eventPrefix + session.id();
    require(textIs(receipt.value(QStringLiteral("eventId")), event) && textIs(receipt.value(QStringLiteral("referenceId")), event)
                && integerIn(receipt.value(QStringLiteral("schemaVersion")), 1, 1).has_value()
                && textIs(receipt.value(QStringLiteral("kind")), QStringLiteral("award"))
                && textIs(receipt.value(QStringLiteral("source")), rules.source)
                && textIs(receipt.value(QStringLiteral("accountId")), cached.accountId())
                && textIs(receipt.value(QStringLiteral("schemeId")), cached.schemeId())
                && textIs(receipt.value(QStringLiteral("migrationId")), cached.migrationId())
                && textIs(receipt.value(QStringLiteral("policyId")), cached.policyId())
                && textIs(receipt.value(QStringLiteral("policyFingerprint")), session.policyFingerprint()),
            rules.failure);

    // With the rule set, a returned revision of 6 is refused when 7 is cached. Without it, an
    // older account passes this line.
    require(!rules.accountNotOlder || fresh.revision() >= cached.revision(), rules.failure);
    // The policy fingerprint is compared with the one the round was issued under. The cached
    // account's fingerprint plays no part.
    require(fresh.accountId() == cached.accountId() && fresh.canonicalStudentId() == cached.canonicalStudentId()
                && fresh.schemeId() == cached.schemeId() && fresh.migrationId() == cached.migrationId()
                && fresh.policyId() == cached.policyId()
                && fresh.policyFingerprint() == std::optional<QString>(session.policyFingerprint()),
            rules.failure);

    const qint64 xp = number("xpAwarded");
    const qint64 revez = number("revezAwardedUnits");
    const qint64 proposed = number("revezProposedUnits");
    // Example: lesson XP 80 and arcade XP 40 require a total of 120, and an award of 10 passes
    // because it is within the arcade part. Awarding 3 units of 5 proposed passes, 6 of 5 fails.
    // The range loop has already bounded both parts, so their sum cannot overflow. A receipt at
    // revision 12 fits an account at 12 or later, but not one at 11.
    require(number("revezSpentUnits") == 0 && xp <= rules.maxXp && revez <= rules.maxRevezUnits && revez <= proposed
                && (!rules.maxProposedUnits || proposed <= *rules.maxProposedUnits)
                && number("totalXp") == number("lessonXp") + number("arcadeXp")
                && number("accountRevision") <= fresh.revision() && number("totalXp") <= fresh.totalXp()
                && xp <= number("arcadeXp"),
            rules.failure);
    static const QStringList reasons{QStringLiteral("incomplete_or_abandoned"), QStringLiteral("eligible"),
                                     QStringLiteral("stage_already_rewarded"), QStringLiteral("capped"),
                                     QStringLiteral("content_already_rewarded_today"),
                                     QStringLiteral("completion_already_processed")};
    const QVariant reason = receipt.value(QStringLiteral("reason"));
    // A reason outside the list is refused even when every amount is right, so a reason newly sent
    // by the service has to be added above first.
    require(textAmong(reason, reasons) || (rules.unreviewedLoss && textIs(reason, QStringLiteral("unreviewed_loss"))),
            rules.failure);

    // A later account revision may hold later awards, so only an equal one is compared.
    if (number("accountRevision") == fresh.revision())
        require(number("balanceRevezUnits") == fresh.balanceRevezUnits() && number("totalXp") == fresh.totalXp()
                    && number("arcadeXp") == fresh.arcadeXp() && number("lessonXp") == fresh.lessonXp(),
                rules.failure);
    return VerifiedReceipt{std::move(fresh), std::move(receipt)};
}

} // namespace issued_round_checks
