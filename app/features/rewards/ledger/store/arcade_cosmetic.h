#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

enum class CosmeticKind { avatar, frame, theme, title, badge };
enum class CollectionKind { character, skin, badge, key, planet, gadget };

// The bare JSON names ("avatar") and their readers (none for any other text).
QString cosmeticKindName(CosmeticKind kind);
std::optional<CosmeticKind> cosmeticKindFromName(const QString &name);
QString collectionKindName(CollectionKind kind);
std::optional<CollectionKind> collectionKindFromName(const QString &name);

// Anything a player can own or wear: a built-in item or a store item of the rewards service.
struct ArcadeCosmetic
{
    QString id;
    QString name;
    QString description;
    CosmeticKind kind = CosmeticKind::avatar;
    // Whole Revez; 0 is free.
    qint64 price = 0;
    // Built-in items: an asset path; store items: the absolute address of the picture.
    std::optional<QString> assetPath;
    // ARGB, alpha always 0xFF.
    std::optional<quint32> accentColor;
    bool storeItem = false;
    bool available = true;
    std::optional<CollectionKind> collection;
    std::optional<QString> category;
    std::optional<QString> itemType;
    std::optional<QVariantMap> artwork;
    qint64 sortOrder = 0;
    QString acquisitionMode = QStringLiteral("PURCHASE_ONLY");
    std::optional<qint64> unlockXp;
    std::optional<qint64> remainingQuantity;

    bool physicalReward() const { return itemType == QLatin1String("physical_reward"); }
    bool purchasable() const;
    bool soldOut() const { return physicalReward() && remainingQuantity == 0; }
    std::optional<CollectionKind> collectionKind() const;
    // Owned and shown, never equipped.
    bool showcaseOnly() const;
    bool retiredAvatar() const;

    // Reads and checks one store item of the rewards service; throws FormatException with the
    // first broken rule's sentence.
    static ArcadeCosmetic fromStoreJson(const QVariantMap &json);
    // The store item form that fromStoreJson reads back into an equal item.
    QVariantMap toStoreJson() const;

    bool operator==(const ArcadeCosmetic &other) const = default;
};

// The built-in items every store shows, the same for every player, in their search order.
const QList<ArcadeCosmetic> &builtInCosmetics();
// The first free built-in item of the kind.
ArcadeCosmetic defaultCosmetic(CosmeticKind kind);
// The built-in item with that id; throws ArgumentError naming "itemId" for any other id.
ArcadeCosmetic cosmeticById(const QString &id);
