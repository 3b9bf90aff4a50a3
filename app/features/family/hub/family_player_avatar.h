#pragma once

#include "features/players/revez/revez_wallet.h"
#include "kit/zori/zori_colours.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>

class FamilyPlayer;

// What a family player's avatar reads of the player.
struct FamilyPlayerLook
{
    QString displayName;
    std::optional<QString> avatar;
    // "student" for a linked centre learner.
    QString sourceKind;
    QString studentSlug;
    // The player's "appearance" map, when it has one.
    std::optional<QVariant> appearance;

    // What the family service's record of a player says of its look.
    static FamilyPlayerLook of(const FamilyPlayer &player);
};

// A family player's picture: its own look when its appearance reads as a wallet, else the centre
// learner's avatar, else an empty-wallet portrait.
class FamilyPlayerAvatar : public QWidget
{
    Q_OBJECT
public:
    static constexpr QRgb kRing = ZoriColour::ring;

    FamilyPlayerAvatar(const FamilyPlayerLook &player, int size, QWidget *parent = nullptr);

    // The wallet of an appearance map: owned ids (text entries, price 0), equipped items and the
    // store items it lists. None without a map, or when "ownedIds" is no list, "equipped" no map,
    // "storeItems" present but no list, or a store item is refused.
    static std::optional<RevezWallet> appearance(const std::optional<QVariant> &appearance);

    QWidget *view() const { return m_view; }

private:
    QWidget *m_view = nullptr;
};
