/*
 * Maps cosmetic and collection kinds to their names, answers questions about an item from its
 * fields, and builds an item from a store listing. The listing parser makes all its checks before
 * it fills in the item, so a refused listing throws FormatException and yields nothing. Optional
 * fields that are absent or null are left at the item's defaults. An item's collection can be
 * stated or follow from its kind, and showcaseOnly() builds on that answer, so a change to the
 * mapping changes both.
 */
#include "arcade/revez/arcade_cosmetic.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "utils/exact_json.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace {
// The position of a name is the numeric value of its enumerator, because the functions below cast
// between the two. Both lists must keep the order of their enums, and a new enumerator needs its
// name at the same position.
const QStringList kCosmeticKindNames{QStringLiteral("avatar"), QStringLiteral("frame"), QStringLiteral("theme"),
                                     QStringLiteral("title"), QStringLiteral("badge")};
const QStringList kCollectionKindNames{QStringLiteral("character"), QStringLiteral("skin"), QStringLiteral("badge"),
                                       QStringLiteral("key"),       QStringLiteral("planet"), QStringLiteral("gadget")};
const QStringList kAcquisitionModes{QStringLiteral("PURCHASE_ONLY"), QStringLiteral("UNLOCK_ONLY"),
                                    QStringLiteral("PURCHASE_OR_UNLOCK"), QStringLiteral("GRANT_ONLY")};

// A key set to null counts as not given, the same as an absent key.
bool cosmeticPresent(const QVariantMap &json, const QString &key)
{
    return json.contains(key) && !ExactJson::isNull(json.value(key));
}

// Tests the stored type and does not convert, since toString() would accept the number 5 as "5".
bool cosmeticIsText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

bool cosmeticTextIs(const QVariant &value, QLatin1String text)
{
    return cosmeticIsText(value) && value.toString() == text;
}

// Both ends are included. The integer test goes first, so the text "5" is refused and not
// converted.
bool cosmeticIntegerIn(const QVariant &value, qint64 low, qint64 high)
{
    return ExactJson::isInteger(value) && value.toLongLong() >= low && value.toLongLong() <= high;
}

// hasMatch() is content with a match anywhere in the text, so the pattern must be anchored for the
// whole value to count.
bool cosmeticMatches(const QRegularExpression &pattern, const QVariant &value)
{
    return cosmeticIsText(value) && pattern.match(value.toString()).hasMatch();
}

[[noreturn]] void refuseCosmetic(const char *message)
{
    throw FormatException(QString::fromLatin1(message));
}
} // namespace

QString cosmeticKindName(CosmeticKind kind)
{
    return kCosmeticKindNames.at(static_cast<int>(kind));
}

// The comparison is case-sensitive: "avatar" is found, "Avatar" gives none.
std::optional<CosmeticKind> cosmeticKindFromName(const QString &name)
{
    const qsizetype index = kCosmeticKindNames.indexOf(name);
    return index < 0 ? std::nullopt : std::optional<CosmeticKind>(static_cast<CosmeticKind>(index));
}

QString collectionKindName(CollectionKind kind)
{
    return kCollectionKindNames.at(static_cast<int>(kind));
}

std::optional<CollectionKind> collectionKindFromName(const QString &name)
{
    const qsizetype index = kCollectionKindNames.indexOf(name);
    return index < 0 ? std::nullopt : std::optional<CollectionKind>(static_cast<CollectionKind>(index));
}

// For a physical reward only the stock decides, and an unknown stock counts as not purchasable,
// just like 0. Other items go by acquisition mode alone. The available flag is not consulted, so a
// caller has to test it separately.
bool ArcadeCosmetic::purchasable() const
{
    if (physicalReward())
        return remainingQuantity.has_value() && *remainingQuantity > 0;
    return acquisitionMode == QLatin1String("PURCHASE_ONLY") || acquisitionMode == QLatin1String("PURCHASE_OR_UNLOCK");
}

// The gadget item type outranks a stated collection, and a stated collection outranks the one
// implied by the kind. Themes and titles with neither belong to no collection.
std::optional<CollectionKind> ArcadeCosmetic::collectionKind() const
{
    if (itemType == QLatin1String("gadget"))
        return CollectionKind::gadget;
    if (collection)
        return collection;
    // With no default case, the compiler can warn when a new kind is not handled here.
    switch (kind) {
    case CosmeticKind::avatar:
        return CollectionKind::character;
    case CosmeticKind::frame:
        return CollectionKind::skin;
    case CosmeticKind::badge:
        return CollectionKind::badge;
    case CosmeticKind::theme:
    case CosmeticKind::title:
        break;
    }
    return std::nullopt;
}

// No kind implies key or planet, so those two apply only when the collection was stated; gadget
// can also come from the item type.
bool ArcadeCosmetic::showcaseOnly() const
{
    const std::optional<CollectionKind> group = collectionKind();
    return physicalReward()
           || (group && (*group == CollectionKind::key || *group == CollectionKind::planet || *group == CollectionKind::gadget));
}

bool ArcadeCosmetic::retiredAvatar() const
{
    return id == QLatin1String("avatar_captain") || id == QLatin1String("avatar_fox") || id == QLatin1String("avatar_dragon");
}

// Nested objects must arrive as plain QVariantMap values: realStock in another form is refused,
// and artwork in another form is ignored.
ArcadeCosmetic ArcadeCosmetic::fromStoreJson(const QVariantMap &json)
{
    // Static, so each pattern is compiled once. An id is "store_" and 32 lower-case hex digits, 38
    // characters in all. Upper-case hex is refused here but allowed in colours.
    static const QRegularExpression idPattern(QRegularExpression::anchoredPattern(QStringLiteral("store_[a-f0-9]{32}")));
    static const QRegularExpression assetPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("/store/assets/[a-f0-9]{64}\\.(png|jpeg|webp)")));
    static const QRegularExpression colourPattern(QRegularExpression::anchoredPattern(QStringLiteral("#[a-fA-F0-9]{6}")));

    std::optional<qint64> remaining;
    if (cosmeticPresent(json, QStringLiteral("realStock"))) {
        const QVariant stock = json.value(QStringLiteral("realStock"));
        const QVariantMap map = stock.toMap();
        // Stock is accepted only on a physical reward, and each of its fields must be there, since
        // an absent one fails its check. A value that is no map turns into an empty map above and
        // is refused by the type test. A remaining quantity of 0 is valid: the item still parses,
        // with nothing left to buy.
        if (stock.typeId() != QMetaType::QVariantMap || !cosmeticTextIs(json.value(QStringLiteral("itemType")), QLatin1String("physical_reward"))
            || !cosmeticIntegerIn(map.value(QStringLiteral("contractVersion")), 1, 1)
            || !cosmeticIntegerIn(map.value(QStringLiteral("remainingQuantity")), 0, 100000)
            || !cosmeticTextIs(map.value(QStringLiteral("collection")), QLatin1String("centre"))
            || !cosmeticIntegerIn(map.value(QStringLiteral("limitPerLearner")), 1, 1))
            refuseCosmetic("Invalid reward stock.");
        remaining = map.value(QStringLiteral("remainingQuantity")).toLongLong();
    }
    // The lowest target is 1, so a listing without an XP target must leave the key out or set it
    // to null; 0 is refused.
    if (cosmeticPresent(json, QStringLiteral("unlockXp")) && !cosmeticIntegerIn(json.value(QStringLiteral("unlockXp")), 1, 100000000))
        refuseCosmetic("Invalid XP target.");
    if (cosmeticPresent(json, QStringLiteral("acquisitionMode"))
        && !(cosmeticIsText(json.value(QStringLiteral("acquisitionMode")))
             && kAcquisitionModes.contains(json.value(QStringLiteral("acquisitionMode")).toString())))
        refuseCosmetic("Invalid acquisition mode.");
    std::optional<CollectionKind> collection;
    if (cosmeticPresent(json, QStringLiteral("collection"))) {
        const QVariant value = json.value(QStringLiteral("collection"));
        if (cosmeticIsText(value))
            collection = collectionKindFromName(value.toString());
        if (!collection)
            refuseCosmetic("Invalid collection type.");
        // The stated collection must fit the kind: a "planet" needs kind "badge", so "planet" with
        // "avatar" is refused. A kind that is not text becomes an empty string, which fits none of
        // them.
        const QVariant kind = json.value(QStringLiteral("kind"));
        const QString kindText = cosmeticIsText(kind) ? kind.toString() : QString();
        bool agrees = false;
        switch (*collection) {
        case CollectionKind::character:
            agrees = kindText == QLatin1String("avatar");
            break;
        case CollectionKind::skin:
            agrees = kindText == QLatin1String("frame");
            break;
        case CollectionKind::badge:
        case CollectionKind::key:
        case CollectionKind::planet:
            agrees = kindText == QLatin1String("badge");
            break;
        // No kind agrees with gadget, so a listing cannot state it as its collection. Gadgets are
        // recognised by their item type in collectionKind().
        case CollectionKind::gadget:
            break;
        }
        if (!agrees)
            refuseCosmetic("Mismatched collection type.");
    }

    const QVariant name = json.value(QStringLiteral("name"));
    const QVariant description = json.value(QStringLiteral("description"));
    const QVariant kindValue = json.value(QStringLiteral("kind"));
    const std::optional<CosmeticKind> kind = cosmeticIsText(kindValue) ? cosmeticKindFromName(kindValue.toString()) : std::nullopt;
    // These fields are required: an absent key yields an invalid QVariant, which fails its type
    // test. A price of 0 and an empty description are allowed, but an empty name is not. Lengths
    // are counted in UTF-16 units, so an emoji usually takes two or more of the 80.
    if (!cosmeticMatches(idPattern, json.value(QStringLiteral("id")))
        || !cosmeticIntegerIn(json.value(QStringLiteral("price")), 0, 1000000) || !kind || !cosmeticIsText(name)
        || name.toString().isEmpty() || name.toString().size() > 80 || !cosmeticIsText(description)
        || description.toString().size() > 500 || json.value(QStringLiteral("available")).typeId() != QMetaType::Bool)
        refuseCosmetic("Invalid store item.");
    // The currency is checked but not kept on the item.
    if (cosmeticPresent(json, QStringLiteral("currency")) && !cosmeticTextIs(json.value(QStringLiteral("currency")), QLatin1String("REVEZ")))
        refuseCosmetic("Invalid store item.");
    if (cosmeticPresent(json, QStringLiteral("category"))
        && (!cosmeticIsText(json.value(QStringLiteral("category"))) || json.value(QStringLiteral("category")).toString().size() > 40))
        refuseCosmetic("Invalid store item.");
    if (cosmeticPresent(json, QStringLiteral("sortOrder")) && !cosmeticIntegerIn(json.value(QStringLiteral("sortOrder")), -100000, 100000))
        refuseCosmetic("Invalid store item.");
    if (cosmeticPresent(json, QStringLiteral("assetPath")) && !cosmeticMatches(assetPattern, json.value(QStringLiteral("assetPath"))))
        refuseCosmetic("Invalid store item.");
    if (cosmeticPresent(json, QStringLiteral("accentColor")) && !cosmeticMatches(colourPattern, json.value(QStringLiteral("accentColor"))))
        refuseCosmetic("Invalid store item.");

    // No check below refuses the listing any more, so the conversions rely on the tests above. A
    // new field needs its check before this point.
    ArcadeCosmetic item;
    item.id = json.value(QStringLiteral("id")).toString();
    item.name = name.toString();
    item.description = description.toString();
    item.kind = *kind;
    item.price = json.value(QStringLiteral("price")).toLongLong();
    item.available = json.value(QStringLiteral("available")).toBool();
    item.storeItem = true;
    // The pattern guarantees a leading slash, so the path resolves from the root of the API host
    // and replaces any path in the configured origin.
    if (cosmeticPresent(json, QStringLiteral("assetPath")))
        item.assetPath = QUrl(AppConfig::cloudApiOrigin()).resolved(QUrl(json.value(QStringLiteral("assetPath")).toString())).toString();
    // Drops the "#", reads the six digits as hex and sets full opacity: "#9BE7CF" becomes
    // 0xFF9BE7CF. The pattern has already ruled out text that toUInt() could not read.
    if (cosmeticPresent(json, QStringLiteral("accentColor")))
        item.accentColor = 0xFF000000u | json.value(QStringLiteral("accentColor")).toString().mid(1).toUInt(nullptr, 16);
    item.collection = collection;
    if (cosmeticPresent(json, QStringLiteral("category")))
        item.category = json.value(QStringLiteral("category")).toString();
    // Item type and artwork are lenient: a value of the wrong type is left out and does not refuse
    // the listing, and an unknown item type is kept as it is.
    if (cosmeticIsText(json.value(QStringLiteral("itemType"))))
        item.itemType = json.value(QStringLiteral("itemType")).toString();
    if (json.value(QStringLiteral("artwork")).typeId() == QMetaType::QVariantMap)
        item.artwork = json.value(QStringLiteral("artwork")).toMap();
    if (cosmeticPresent(json, QStringLiteral("sortOrder")))
        item.sortOrder = json.value(QStringLiteral("sortOrder")).toLongLong();
    if (cosmeticPresent(json, QStringLiteral("acquisitionMode")))
        item.acquisitionMode = json.value(QStringLiteral("acquisitionMode")).toString();
    if (cosmeticPresent(json, QStringLiteral("unlockXp")))
        item.unlockXp = json.value(QStringLiteral("unlockXp")).toLongLong();
    // Stays empty when the listing gave no stock, which keeps an unknown quantity distinct from 0.
    item.remainingQuantity = remaining;
    return item;
}
