/*
 * Reduces raw 64-bit draws to a small range without bias by drawing again when a value falls in
 * the incomplete last block.
 */
#include "features/services/game_kit/engine/seeded_random.h"

#include <limits>

int SeededRandom::nextInt(int n)
{
    if (n < 2)
        return 0;
    const std::uint64_t range = std::uint64_t(n);
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // For n = 10, 2^64 leaves 6 over, so the six highest values are refused; for a power of two
    // none are.
    const std::uint64_t limit = max - (max % range + 1) % range;
    std::uint64_t draw = m_engine();
    while (draw > limit)
        draw = m_engine();
    return int(draw % range);
}
