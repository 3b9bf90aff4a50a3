#pragma once

#include <QRgb>

// The colour roles of the memory game's light look: its pages, board chrome and overlays read them as
// MemoryColour::role, style sheets as "%memory.role%" (kit/ui/look_sheet.h).
#define KESTROVA_MEMORY_COLOURS(X)                                                                                     \
    /* Ink and accent: the purple of the buttons and lit steps, the dark purple of the words, the ledge. */            \
    X(purple, 0xFF7850DB)                                                                                              \
    X(darkPurple, 0xFF39245F)                                                                                          \
    X(caption, 0xFF6B45CC)                                                                                             \
    X(ledge, 0xFF4E2F99)                                                                                               \
    /* Grounds: the lilac chips and veils, the white panels, the save banner and the veil while saving. */             \
    X(lilac, 0xFFF0E9FF)                                                                                               \
    X(mint, 0xFFB5EFDA)                                                                                                \
    X(panel, 0xF7FFFFFF)                                                                                               \
    X(saveBanner, 0xFFFFF3D6)                                                                                          \
    X(savingVeil, 0xDCFFFFFF)                                                                                          \
    /* Rewards: a star and the reward pill, an unearned star, the burst of a match. */                                 \
    X(gold, 0xFFF4B73F)                                                                                                \
    X(rewardPill, 0xFFFFD780)                                                                                          \
    X(unearnedStar, 0xFFE4DCF5)                                                                                        \
    X(burst, 0xFF7CF8DF)                                                                                               \
    /* A locked level and the phase dots' outline. */                                                                  \
    X(lockedLine, 0xFFDDDAE4)                                                                                          \
    X(lockedFill, 0xFFEEECF2)                                                                                          \
    X(phaseLine, 0xFFD9CBFA)
namespace MemoryColour {
#define KESTROVA_MEMORY_COLOUR(role, rgba) inline constexpr QRgb role = rgba;
KESTROVA_MEMORY_COLOURS(KESTROVA_MEMORY_COLOUR)
#undef KESTROVA_MEMORY_COLOUR
} // namespace MemoryColour
