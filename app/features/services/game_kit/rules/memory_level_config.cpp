#include "features/services/game_kit/rules/memory_level_config.h"

#include <QtGlobal>

#include <algorithm>
#include <array>

namespace {
// Rows and columns of free levels 1..13; levels 14..20 play the full 8 x 8 board.
constexpr std::array<int, 13> kFreeLevelRows{2, 2, 2, 3, 4, 4, 4, 5, 6, 6, 6, 7, 8};
constexpr std::array<int, 13> kFreeLevelColumns{2, 3, 4, 4, 4, 5, 6, 6, 6, 7, 8, 8, 8};
} // namespace

MemoryLevelConfig MemoryLevelConfig::forLevel(int level)
{
    const int clamped = std::clamp(level, 1, 20);
    if (clamped <= 13)
        return {clamped, kFreeLevelRows.at(clamped - 1), kFreeLevelColumns.at(clamped - 1),
                std::max(3.0 - 0.18 * (clamped - 1), 0.8)};
    // A second, shorter run of previews on the full board.
    return {clamped, 8, 8, std::max(2.0 - 0.2 * (clamped - 14), 0.6)};
}

namespace memory_card_mode {
QString id(MemoryCardMode mode)
{
    return mode == MemoryCardMode::letters ? QStringLiteral("letters") : QStringLiteral("pictures");
}

QString label(MemoryCardMode mode)
{
    return mode == MemoryCardMode::letters ? QStringLiteral("Letters") : QStringLiteral("Pictures");
}

MemoryCardMode fromValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString && value.toString() == QLatin1String("letters"))
        return MemoryCardMode::letters;
    return MemoryCardMode::pictures;
}
} // namespace memory_card_mode
