#pragma once

#include <QString>
#include <QVariant>

// One memory board: its level, card grid and how long the cards show face up before play.
struct MemoryLevelConfig
{
    int level = 1;
    int rows = 2;
    int columns = 2;
    double previewSeconds = 3.0;

    int pairCount() const { return rows * columns / 2; }

    // The free level's board; levels outside 1..20 are clamped.
    static MemoryLevelConfig forLevel(int level);

    bool operator==(const MemoryLevelConfig &) const = default;
};

// The faces a player can choose for the cards, in chooser order.
enum class MemoryCardMode { pictures, letters };

namespace memory_card_mode {
// The stored id ("pictures", "letters"), the name saved documents carry under "card_mode".
QString id(MemoryCardMode mode);
// The chooser's label ("Pictures", "Letters").
QString label(MemoryCardMode mode);
// `letters` only for the text "letters" exactly; `pictures` for anything else, missing included.
MemoryCardMode fromValue(const QVariant &value);
} // namespace memory_card_mode
