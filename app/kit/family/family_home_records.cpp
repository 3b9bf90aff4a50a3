/*
 * Turns the loosely typed maps that describe a child's home and a mission command's answer into
 * checked values. Each reader tests the type of a field before using it, so a wrong type counts as
 * missing instead of being converted. Both map readers return nothing at the first check that
 * fails, and build their result only after the last one. The two category functions are plain
 * lookups with `message` as the fallback. Nothing here keeps state, so calls can come in any
 * order.
 */
#include "kit/family/family_home_records.h"

#include "core/utils/exact_json.h"

QString LearningProviderIdentity::displayName() const
{
    // A name made only of spaces is empty after trimming, so it gets the fallback too.
    const QString trimmed = centreName.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Your centre") : trimmed;
}

std::optional<LearningProviderIdentity> LearningProviderIdentity::fromPlayerHome(const QVariantMap &home)
{
    // Only text counts; anything else reads as empty.
    const auto text = [](const QVariantMap &map, const char *key) {
        // The type is tested first because QVariant::toString would turn a number into text: a
        // tenantId of 12 would pass as "12". A missing key gives an invalid variant and so reads
        // as empty.
        const QVariant value = map.value(QLatin1String(key));
        return value.typeId() == QMetaType::QString ? value.toString().trimmed() : QString();
    };
    const QVariant world = home.value(QStringLiteral("learningWorld"));
    if (text(home, "sourceKind") != QLatin1String("student") || world.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = world.toMap();
    const QString tenantId = text(map, "tenantId");
    const QString centreId = text(map, "centreId");
    // The empty checks come before the comparison, since two missing centre ids would otherwise
    // count as equal.
    if (tenantId.isEmpty() || centreId.isEmpty() || centreId != text(home, "centreId"))
        return std::nullopt;
    // The values follow the field order of the struct. All four are QString, so a swap would still
    // compile. The names and the logo may be empty; only the two ids are required.
    return LearningProviderIdentity{tenantId, text(map, "providerName"), text(map, "centreName"), text(map, "logoUrl")};
}

QString toString(FamilyAttentionCategory category)
{
    // There is no default label, so a compiler that warns about unhandled enum values can point
    // here when a category is added. `message` shares the final return.
    switch (category) {
    case FamilyAttentionCategory::lesson:
        return QStringLiteral("FamilyAttentionCategory.lesson");
    case FamilyAttentionCategory::schedule:
        return QStringLiteral("FamilyAttentionCategory.schedule");
    case FamilyAttentionCategory::report:
        return QStringLiteral("FamilyAttentionCategory.report");
    case FamilyAttentionCategory::invoice:
        return QStringLiteral("FamilyAttentionCategory.invoice");
    case FamilyAttentionCategory::reward:
        return QStringLiteral("FamilyAttentionCategory.reward");
    case FamilyAttentionCategory::message:
        break;
    }
    return QStringLiteral("FamilyAttentionCategory.message");
}

FamilyAttentionCategory categoryForDestination(const QString &destination)
{
    // Matching is exact and case-sensitive: "Lesson" falls through to `message`.
    if (destination == QLatin1String("lesson"))
        return FamilyAttentionCategory::lesson;
    if (destination == QLatin1String("schedule"))
        return FamilyAttentionCategory::schedule;
    if (destination == QLatin1String("report"))
        return FamilyAttentionCategory::report;
    if (destination == QLatin1String("invoice"))
        return FamilyAttentionCategory::invoice;
    if (destination == QLatin1String("lesson_result"))
        return FamilyAttentionCategory::reward;
    return FamilyAttentionCategory::message;
}

std::optional<int> acknowledgedFamilyStars(const QVariant &command, const QVariant &answer)
{
    if (command.typeId() != QMetaType::QVariantMap || answer.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap sent = command.toMap();
    const QVariant kind = sent.value(QStringLiteral("kind"));
    if (kind.typeId() != QMetaType::QString)
        return std::nullopt;
    // A review counts only when its decision is "approve", while "mission_verify" needs no
    // decision. Other kinds award nothing.
    if (kind.toString() == QLatin1String("mission_review")) {
        const QVariant decision = sent.value(QStringLiteral("decision"));
        if (decision.typeId() != QMetaType::QString || decision.toString() != QLatin1String("approve"))
            return std::nullopt;
    } else if (kind.toString() != QLatin1String("mission_verify")) {
        return std::nullopt;
    }
    const QVariantMap reply = answer.toMap();
    const QVariant replayed = reply.value(QStringLiteral("replayed"));
    // `replayed` must be present and be a false Bool, so a repeated answer cannot announce the
    // same stars twice. `alreadyConfirmed` is looser: it may be absent, and only a true Bool stops
    // the award.
    if (replayed.typeId() != QMetaType::Bool || replayed.toBool())
        return std::nullopt;
    const QVariant already = reply.value(QStringLiteral("alreadyConfirmed"));
    if (already.typeId() == QMetaType::Bool && already.toBool())
        return std::nullopt;
    const QVariant item = reply.value(QStringLiteral("item"));
    if (item.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap record = item.toMap();
    const QVariant status = record.value(QStringLiteral("status"));
    if (status.typeId() != QMetaType::QString || status.toString() != QLatin1String("APPROVED"))
        return std::nullopt;
    const QVariant stars = record.value(QStringLiteral("stars"));
    if (!ExactJson::isInteger(stars))
        return std::nullopt;
    // The range is checked on the 64-bit value before narrowing: 4294967297 is refused here, but
    // could become 1 if it were cast to int first.
    const qlonglong value = stars.toLongLong();
    if (value < 1 || value > 1000)
        return std::nullopt;
    return int(value);
}
