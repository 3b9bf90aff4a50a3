/*
 * Turns a family service record into a small look, and the look into one picture filling a square
 * of the given size. The look's appearance is first read as a wallet; when that fails, the source
 * kind and slug decide between the centre learner's avatar and a portrait of an empty wallet. The
 * choice is made once, in the constructor, so a changed player needs a new widget.
 */
#include "features/family/hub/family_player_avatar.h"

#include "features/players/identity/player_avatar.h"
#include "features/players/identity/player_portrait.h"
#include "features/family/client/family_records.h"

#include <QVBoxLayout>

std::optional<RevezWallet> FamilyPlayerAvatar::appearance(const std::optional<QVariant> &appearance)
{
    if (!appearance || appearance->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = appearance->toMap();
    const QVariant owned = map.value(QStringLiteral("ownedIds"));
    const QVariant equipped = map.value(QStringLiteral("equipped"));
    if (owned.typeId() != QMetaType::QVariantList || equipped.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    // Presence is tested apart from the value: a missing key is fine and reads as an empty list
    // below, while a key holding null or text refuses the whole appearance.
    const bool hasStore = map.contains(QStringLiteral("storeItems"));
    const QVariant store = map.value(QStringLiteral("storeItems"));
    if (hasStore && store.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    RevezWallet wallet;
    for (const QVariant &id : owned.toList()) {
        // Single entries are treated more leniently than containers: ["hat", 7] gives one
        // purchase, "hat", and the number is skipped.
        if (id.typeId() == QMetaType::QString)
            wallet.purchases.insert(id.toString(), QVariantMap{{QStringLiteral("price"), 0}});
    }
    const QVariantMap worn = equipped.toMap();
    for (auto it = worn.cbegin(); it != worn.cend(); ++it) {
        if (it.value().typeId() == QMetaType::QString)
            wallet.equipped.insert(it.key(), it.value().toString());
    }
    // One unreadable store item drops the whole wallet, so the constructor falls back instead of
    // drawing a partly dressed player.
    try {
        for (const QVariant &record : store.toList()) {
            if (record.typeId() != QMetaType::QVariantMap)
                return std::nullopt;
            wallet.storeItems.append(ArcadeCosmetic::fromStoreJson(record.toMap()));
        }
    } catch (...) {
        return std::nullopt;
    }
    return wallet;
}

FamilyPlayerAvatar::FamilyPlayerAvatar(const FamilyPlayerLook &player, int size, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("family-player-avatar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QColor ring = QColor::fromRgba(kRing);
    // A well-formed but empty appearance still yields a wallet, so it wins over the learner's
    // avatar.
    if (const std::optional<RevezWallet> wallet = appearance(player.appearance)) {
        m_view = new PlayerPortrait(*wallet, player.avatar, player.displayName, size, ring, this);
    } else if (player.sourceKind == QLatin1String("student") && !player.studentSlug.trimmed().isEmpty()) {
        m_view = new PlayerAvatar(player.studentSlug, player.avatar, player.displayName, size, this);
    } else {
        m_view = new PlayerPortrait(RevezWallet(), player.avatar, player.displayName, size, ring, this);
    }
    layout->addWidget(m_view);
    setFixedSize(size, size);
}

FamilyPlayerLook FamilyPlayerLook::of(const FamilyPlayer &player)
{
    FamilyPlayerLook look;
    look.displayName = player.displayName();
    // An empty avatar text is left unset, so no avatar has a single form here.
    if (!player.avatar().isEmpty())
        look.avatar = player.avatar();
    look.sourceKind = player.sourceKind();
    look.studentSlug = player.studentSlug().value_or(QString());
    if (player.appearance())
        look.appearance = QVariant(player.appearance()->toVariantMap());
    return look;
}
