#pragma once

#include "features/players/revez/revez_wallet.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QWidget>

// An item as the player would wear it: the player's portrait with the item for avatars and
// frames, a gradient card for a theme, a gold pill for a title, the picture (or a key or an empty
// mark) for a badge.
class CosmeticPreview : public QWidget
{
    Q_OBJECT
public:
    static constexpr QRgb kDeepViolet = ArcadeColour::previewGround;
    static constexpr QRgb kGold = ArcadeColour::revezGold;

    CosmeticPreview(const ArcadeCosmetic &item, const RevezWallet &wallet, const QString &avatarPath,
                    QWidget *parent = nullptr);

    // The wallet the preview draws: the item owned and worn, no amounts, both rights.
    static RevezWallet previewWallet(const ArcadeCosmetic &item, const RevezWallet &wallet);

    // The widget that draws the item.
    QWidget *body() const { return m_body; }

private:
    QWidget *m_body = nullptr;
};
