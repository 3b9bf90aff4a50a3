/*
 * Turns the JSON of a store item into a checked ArcadeCosmetic and back, and holds the fixed table
 * of built-in items. fromStoreJson() runs its checks before it fills the item, so a caller gets
 * either a complete item or a FormatException, and toStoreJson() writes the form those checks
 * accept. Both directions share the lists of kind names, whose order must equal that of the enums.
 * The built-in rows skip the JSON path, and the lookups at the end scan them in order.
 */
#include "features/rewards/ledger/store/arcade_cosmetic.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "core/utils/exact_json.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace {
// The index of a name is the value of its CosmeticKind, since the conversions below cast between
// the two. A kind inserted in the enum needs the same place here, or the later names shift to the
// wrong kind.
const QStringList kCosmeticKindNames{QStringLiteral("avatar"), QStringLiteral("frame"), QStringLiteral("theme"),
                                     QStringLiteral("title"), QStringLiteral("badge")};
// Same rule for CollectionKind. "badge" is at index 4 above and at 2 here, so an index of one list
// means nothing in the other.
const QStringList kCollectionKindNames{QStringLiteral("character"), QStringLiteral("skin"), QStringLiteral("badge"),
                                       QStringLiteral("key"),       QStringLiteral("planet"), QStringLiteral("gadget")};
const QStringList kAcquisitionModes{QStringLiteral("PURCHASE_ONLY"), QStringLiteral("UNLOCK_ONLY"),
                                    QStringLiteral("PURCHASE_OR_UNLOCK"), QStringLiteral("GRANT_ONLY")};

// An explicit null counts as absent, so an optional field sent as null stays unset instead of
// failing its check.
bool cosmeticPresent(const QVariantMap &json, const QString &key)
{
    return json.contains(key) && !ExactJson::isNull(json.value(key));
}

bool cosmeticIsText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

bool cosmeticTextIs(const QVariant &value, QLatin1String text)
{
    return cosmeticIsText(value) && value.toString() == text;
}

// Both bounds are allowed, so 1 to 1 means exactly 1. The integer test comes first because
// toLongLong() yields 0 for a value it cannot convert, and 0 is a valid price.
bool cosmeticIntegerIn(const QVariant &value, qint64 low, qint64 high)
{
    return ExactJson::isInteger(value) && value.toLongLong() >= low && value.toLongLong() <= high;
}

// hasMatch() accepts a match anywhere in the text, so the caller must anchor the pattern, as
// fromStoreJson() does with its three.
bool cosmeticMatches(const QRegularExpression &pattern, const QVariant &value)
{
    return cosmeticIsText(value) && pattern.match(value.toString()).hasMatch();
}

// fromStoreJson() relies on this not returning: it reads *collection and *kind right after the
// checks that refuse an empty one.
[[noreturn]] void refuseCosmetic(const char *message)
{
    throw FormatException(QString::fromLatin1(message));
}
} // namespace

QString cosmeticKindName(CosmeticKind kind)
{
    return kCosmeticKindNames.at(static_cast<int>(kind));
}

// The match is exact: "theme" is at index 2 and gives CosmeticKind::theme, while "Theme" gives -1
// and so no kind.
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

// Stock alone decides for a physical reward, whatever its acquisition mode: 3 left is purchasable,
// 0 left or an unknown quantity is not. The available flag plays no part, so a caller that cares
// about it must test it too.
bool ArcadeCosmetic::purchasable() const
{
    if (physicalReward())
        return remainingQuantity.has_value() && *remainingQuantity > 0;
    return acquisitionMode == QLatin1String("PURCHASE_ONLY") || acquisitionMode == QLatin1String("PURCHASE_OR_UNLOCK");
}

// Tries the item type, then the stated collection, then a group derived from the kind. The
// built-in memory fragment is of kind badge but states key, so it lands among the keys; badge_none
// states nothing and lands among the badges.
std::optional<CollectionKind> ArcadeCosmetic::collectionKind() const
{
    if (itemType == QLatin1String("gadget"))
        return CollectionKind::gadget;
    if (collection)
        return collection;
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

// A physical reward counts even without a group. Themes and titles may have none, so group is
// tested before it is read.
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

// The order of the checks decides which message an item with several faults gets: stock, XP
// target, acquisition mode, collection, then the general ones.
ArcadeCosmetic ArcadeCosmetic::fromStoreJson(const QVariantMap &json)
{
    // The patterns are built at the first call and then reused. No built-in id has this form, so
    // store ids cannot clash with them.
    static const QRegularExpression idPattern(QRegularExpression::anchoredPattern(QStringLiteral("store_[a-f0-9]{32}")));
    // StoreAssetCache::trustedUri() tests paths with the same pattern. Change both together, or an
    // item accepted here could be left without its picture.
    static const QRegularExpression assetPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("/store/assets/[a-f0-9]{64}\\.(png|jpeg|webp)")));
    static const QRegularExpression colourPattern(QRegularExpression::anchoredPattern(QStringLiteral("#[a-fA-F0-9]{6}")));

    // Stays empty unless realStock is given, which in turn demands the item type physical_reward,
    // so no other item carries a quantity.
    std::optional<qint64> remaining;
    if (cosmeticPresent(json, QStringLiteral("realStock"))) {
        const QVariant stock = json.value(QStringLiteral("realStock"));
        const QVariantMap map = stock.toMap();
        if (stock.typeId() != QMetaType::QVariantMap || !cosmeticTextIs(json.value(QStringLiteral("itemType")), QLatin1String("physical_reward"))
            || !cosmeticIntegerIn(map.value(QStringLiteral("contractVersion")), 1, 1)
            || !cosmeticIntegerIn(map.value(QStringLiteral("remainingQuantity")), 0, 100000)
            || !cosmeticTextIs(map.value(QStringLiteral("collection")), QLatin1String("centre"))
            || !cosmeticIntegerIn(map.value(QStringLiteral("limitPerLearner")), 1, 1))
            refuseCosmetic("Invalid reward stock.");
        remaining = map.value(QStringLiteral("remainingQuantity")).toLongLong();
    }
    // A target of 0 is refused; an item without a target leaves the key out or sets it to null.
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
        // The stated collection must fit the kind: character needs avatar, skin needs frame, and
        // badge, key and planet all need badge.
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
        // No kind agrees with a stated gadget, so it is refused. collectionKind() takes that group
        // from the item type instead.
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
    // These fields are required: a missing key yields an invalid QVariant, which is neither text,
    // integer nor bool. size() counts UTF-16 units, so an emoji can take two of the 80 in a name.
    // The description may be empty.
    if (!cosmeticMatches(idPattern, json.value(QStringLiteral("id")))
        || !cosmeticIntegerIn(json.value(QStringLiteral("price")), 0, 1000000) || !kind || !cosmeticIsText(name)
        || name.toString().isEmpty() || name.toString().size() > 80 || !cosmeticIsText(description)
        || description.toString().size() > 500 || json.value(QStringLiteral("available")).typeId() != QMetaType::Bool)
        refuseCosmetic("Invalid store item.");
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

    ArcadeCosmetic item;
    item.id = json.value(QStringLiteral("id")).toString();
    item.name = name.toString();
    item.description = description.toString();
    item.kind = *kind;
    item.price = json.value(QStringLiteral("price")).toLongLong();
    item.available = json.value(QStringLiteral("available")).toBool();
    item.storeItem = true;
    // The path starts with a slash, so resolving keeps the scheme, host and port of the origin,
    // which trustedUri() later compares.
    if (cosmeticPresent(json, QStringLiteral("assetPath")))
        item.assetPath = QUrl(AppConfig::cloudApiOrigin()).resolved(QUrl(json.value(QStringLiteral("assetPath")).toString())).toString();
    // mid(1) drops the '#', the rest is read in base 16 and the alpha byte is added: "#0a1B2c"
    // gives 0x0A1B2C, then 0xFF0A1B2C.
    if (cosmeticPresent(json, QStringLiteral("accentColor")))
        item.accentColor = 0xFF000000u | json.value(QStringLiteral("accentColor")).toString().mid(1).toUInt(nullptr, 16);
    item.collection = collection;
    if (cosmeticPresent(json, QStringLiteral("category")))
        item.category = json.value(QStringLiteral("category")).toString();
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
    item.remainingQuantity = remaining;
    return item;
}

// An absent picture or colour is written as null and the other absent options are left out;
// fromStoreJson() reads both forms as unset. storeItem is not written, because reading sets it to
// true.
QVariantMap ArcadeCosmetic::toStoreJson() const
{
    const QVariant null = QVariant::fromValue(nullptr);
    // path() cuts the address back to what the asset pattern expects. The mask takes off the alpha
    // and the width of 6 pads with zeros: 0xFF00000A becomes "#00000a", where a bare "#a" would
    // fail the colour pattern.
    QVariantMap json{{QStringLiteral("id"), id},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("description"), description},
                     {QStringLiteral("kind"), cosmeticKindName(kind)},
                     {QStringLiteral("price"), price},
                     {QStringLiteral("available"), available},
                     {QStringLiteral("assetPath"), assetPath ? QVariant(QUrl(*assetPath).path()) : null},
                     {QStringLiteral("accentColor"),
                      accentColor ? QVariant(QStringLiteral("#%1").arg(*accentColor & 0xFFFFFFu, 6, 16, QLatin1Char('0')))
                                  : null}};
    if (collection)
        json.insert(QStringLiteral("collection"), collectionKindName(*collection));
    if (category)
        json.insert(QStringLiteral("category"), *category);
    if (itemType)
        json.insert(QStringLiteral("itemType"), *itemType);
    if (artwork)
        json.insert(QStringLiteral("artwork"), *artwork);
    json.insert(QStringLiteral("sortOrder"), sortOrder);
    json.insert(QStringLiteral("currency"), QStringLiteral("REVEZ"));
    json.insert(QStringLiteral("acquisitionMode"), acquisitionMode);
    if (unlockXp)
        json.insert(QStringLiteral("unlockXp"), *unlockXp);
    // Needs the physical type, because the reader refuses stock on any other item. It also demands
    // these values of contractVersion, collection and limitPerLearner, but does not look at
    // section.
    if (physicalReward() && remainingQuantity)
        json.insert(QStringLiteral("realStock"), QVariantMap{{QStringLiteral("contractVersion"), qint64(1)},
                                                             {QStringLiteral("remainingQuantity"), *remainingQuantity},
                                                             {QStringLiteral("collection"), QStringLiteral("centre")},
                                                             {QStringLiteral("limitPerLearner"), qint64(1)},
                                                             {QStringLiteral("section"), QStringLiteral("Yarla's real rewards")}});
    return json;
}

namespace {
// Fields without a parameter keep the struct's defaults, so a row is available and not a store
// item. A null assetPath leaves the picture unset.
ArcadeCosmetic builtInRow(const char *id, const char *name, CosmeticKind kind, qint64 price, const char *assetPath,
                          const char *mode, std::optional<qint64> unlockXp, const char *description,
                          std::optional<CollectionKind> collection = std::nullopt)
{
    ArcadeCosmetic item;
    item.id = QString::fromUtf8(id);
    item.name = QString::fromUtf8(name);
    item.description = QString::fromUtf8(description);
    item.kind = kind;
    item.price = price;
    if (assetPath)
        item.assetPath = QString::fromUtf8(assetPath);
    item.collection = collection;
    item.acquisitionMode = QString::fromUtf8(mode);
    item.unlockXp = unlockXp;
    return item;
}
} // namespace

const QList<ArcadeCosmetic> &builtInCosmetics()
{
    using K = CosmeticKind;
    // The five rows at price 0 are the defaults, one for each kind. The granted companions and the
    // two unlockable rows cost 1, so defaultCosmetic() passes over them although they come first.
    static const QList<ArcadeCosmetic> rows{
        builtInRow("zoralune_revazav", "Revazav", K::avatar, 1, "assets/images/zoralune/revazav.png", "GRANT_ONLY",
                   std::nullopt, "Your Memory & Sequencing companion."),
        builtInRow("zoralune_zode", "Zode", K::avatar, 1, "assets/images/zoralune/zode.png", "GRANT_ONLY", std::nullopt,
                   "A bright spark for Patterns & Reasoning."),
        builtInRow("zoralune_lumi", "Lumi", K::avatar, 1, "assets/images/zoralune/lumi.png", "GRANT_ONLY", std::nullopt,
                   "Discover the wonder in every detail."),
        builtInRow("zoralune_rur", "Rur", K::avatar, 1, "assets/images/zoralune/rur.png", "GRANT_ONLY", std::nullopt,
                   "Every number begins an adventure."),
        builtInRow("zoralune_star_explorer", "Yarla \u2014 Star Explorer", K::frame, 1, nullptr, "UNLOCK_ONLY", 1000,
                   "An earned golden explorer glow."),
        builtInRow("zoralune_memory_fragment", "Memory Key Fragment", K::badge, 1, nullptr, "UNLOCK_ONLY", 100,
                   "The first piece of your Memory Key.", CollectionKind::key),
        builtInRow("badge_none", "No collectible badge", K::badge, 0, nullptr, "PURCHASE_ONLY", std::nullopt,
                   "Your earned learning achievements always remain separate."),
        builtInRow("avatar_profile", "Yarla", K::avatar, 0, "assets/images/zoralune/yarla.png", "PURCHASE_ONLY", std::nullopt,
                   "Your first Zoralune friend. Yarla is always yours, for free."),
        builtInRow("avatar_captain", "Cosmic Captain", K::avatar, 350, "assets/images/arcade/avatar_captain.png",
                   "PURCHASE_ONLY", std::nullopt, "Your golden cow captain, everywhere you play."),
        builtInRow("avatar_fox", "Astro Fox", K::avatar, 450, "assets/images/arcade/avatar_fox.png", "PURCHASE_ONLY",
                   std::nullopt, "A bright-eyed explorer for every adventure."),
        builtInRow("avatar_dragon", "Moon Dragon", K::avatar, 600, "assets/images/arcade/avatar_dragon.png",
                   "PURCHASE_ONLY", std::nullopt, "A little lunar magic for your player profile."),
        builtInRow("frame_classic", "Classic", K::frame, 0, nullptr, "PURCHASE_ONLY", std::nullopt,
                   "Your original explorer frame."),
        builtInRow("theme_starlight", "Starlight", K::theme, 0, nullptr, "PURCHASE_ONLY", std::nullopt,
                   "A little purple stardust."),
        builtInRow("title_cadet", "Space Cadet", K::title, 0, nullptr, "PURCHASE_ONLY", std::nullopt,
                   "Every adventure starts here."),
        builtInRow("frame_orbit", "Golden orbit", K::frame, 80, nullptr, "PURCHASE_ONLY", std::nullopt,
                   "A golden ring for your player portrait."),
        builtInRow("title_moon", "Moon Explorer", K::title, 100, nullptr, "PURCHASE_ONLY", std::nullopt,
                   "Wear your new title in the arcade and student dashboards."),
        builtInRow("frame_nebula", "Nebula glow", K::frame, 160, nullptr, "PURCHASE_ONLY", std::nullopt,
                   "Give your portrait a violet glow."),
        builtInRow("theme_mint", "Mint galaxy", K::theme, 220, nullptr, "PURCHASE_ONLY", std::nullopt,
                   "A fresh mint glow for your arcade."),
        builtInRow("title_captain", "Cosmic Captain", K::title, 260, nullptr, "PURCHASE_ONLY", std::nullopt,
                   "A title for your next great adventure."),
        builtInRow("theme_sunset", "Sunset orbit", K::theme, 300, nullptr, "PURCHASE_ONLY", std::nullopt,
                   "Warm peach and gold among the stars."),
    };
    return rows;
}

// For an avatar the scan passes the four companions at price 1 and stops at avatar_profile.
// Without a free row for a kind, control would reach Q_UNREACHABLE(), which is undefined behaviour
// in a release build.
ArcadeCosmetic defaultCosmetic(CosmeticKind kind)
{
    for (const ArcadeCosmetic &item : builtInCosmetics()) {
        if (item.kind == kind && item.price == 0)
            return item;
    }
    // Every kind has a free row.
    Q_UNREACHABLE();
    return builtInCosmetics().constFirst();
}

// Knows the built-in rows alone, so the id of a store item throws.
ArcadeCosmetic cosmeticById(const QString &id)
{
    for (const ArcadeCosmetic &item : builtInCosmetics()) {
        if (item.id == id)
            return item;
    }
    throw ArgumentError(QStringLiteral("itemId: no built-in item has the id \"%1\"").arg(id));
}
