/*
 * Reads one offer of a reward collection strictly and writes it back under the same keys. Any
 * field that breaks a rule throws the same FormatException, so a caller never receives a
 * half-filled offer.
 */
#include "features/family/team_shop/team_reward_offer.h"

#include "core/app_exception.h"
#include "core/utils/json_read.h"

namespace {

[[noreturn]] void invalidCollection()
{
    throw FormatException(QStringLiteral("Invalid reward collection"));
}

// A missing key has no string type and is refused even when the text is optional; `required` only
// adds that it may not be empty.
QString offerText(const QVariantMap &json, const char *key, bool required)
{
    const QVariant value = json.value(QLatin1String(key));
    if (value.typeId() != QMetaType::QString)
        invalidCollection();
    const QString text = value.toString();
    if (required && text.isEmpty())
        invalidCollection();
    return text;
}

qint64 offerPrice(const QVariantMap &json, const char *key)
{
    const QVariant value = json.value(QLatin1String(key));
    if (!isIntegerVariant(value))
        invalidCollection();
    const qint64 amount = value.toLongLong();
    // Both ends are allowed: 1 and 1000 pass, 0 and 1001 throw.
    if (amount < 1 || amount > 1000)
        invalidCollection();
    return amount;
}

} // namespace

TeamRewardOffer TeamRewardOffer::parse(const QVariantMap &json, qint64 collectionVersion)
{
    TeamRewardOffer offer;
    offer.catalogueId = offerText(json, "id", true);
    offer.title = offerText(json, "title", true);
    offer.description = offerText(json, "description", false);
    offer.visualId = offerText(json, "visualId", false);
    offer.stockPrice = offerPrice(json, "stockPrice");
    offer.price = offerPrice(json, "price");
    const QVariant version = json.value(QStringLiteral("catalogueVersion"));
    // An offer has to carry its collection's own version, so entries of different versions cannot
    // mix: version 3 inside collection 4 is refused.
    if (!isIntegerVariant(version) || version.toLongLong() != collectionVersion)
        invalidCollection();
    offer.catalogueVersion = collectionVersion;
    return offer;
}

QVariantMap TeamRewardOffer::toJson() const
{
    return QVariantMap{{QStringLiteral("id"), catalogueId},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("description"), description},
                       {QStringLiteral("visualId"), visualId},
                       {QStringLiteral("stockPrice"), stockPrice},
                       {QStringLiteral("price"), price},
                       {QStringLiteral("catalogueVersion"), catalogueVersion}};
}
