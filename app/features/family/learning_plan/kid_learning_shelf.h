#pragma once

#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

// What the child's grown-up prepared for learning, on the child's home: the saved practice picks,
// then up to three activated skill packs and three activated checks, each with "See all". It reads
// the learning map on every build and holds nothing; an absent action leaves its control inert.
class KidLearningShelf : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kItemsPerBlock = 3;
    // Pixel widths the tile pictures are decoded at: picks (64 x 64) and items (72 x 64).
    static constexpr int kPickDecodeWidth = 160;
    static constexpr int kItemDecodeWidth = 192;

    struct Actions
    {
        std::function<void()> onSeeAllPacks;
        std::function<void()> onSeeAllChecks;
        // Kind "pack" or "check", and the item's id.
        std::function<void(const QString &kind, const QString &id)> onOpenItem;
        std::function<void(const QString &gameId, int band, const QString &language)> onPlayPick;
    };

    KidLearningShelf(std::optional<QVariantMap> learning, Actions actions, QWidget *parent = nullptr);

    // "Level <band> · <Afrikaans|English> · practice".
    static QString pickSubtitle(int band, const QString &language);
};
