#pragma once

#include <QRgb>

// The colour roles of the word mystery's light look: its board, letter tiles, keys, chips and results
// read them as WordMysteryColour::role, style sheets as "%wordMystery.role%" (kit/ui/look_sheet.h).
#define KESTROVA_WORD_MYSTERY_COLOURS(X)                                                                               \
    /* Words and accents: the ink, the green of the buttons and found letters, the dark green of the lines. */         \
    X(ink, 0xFF17322B)                                                                                                 \
    X(green, 0xFF2F9E6E)                                                                                               \
    X(darkGreen, 0xFF185538)                                                                                           \
    X(brown, 0xFF8A5A3C)                                                                                               \
    X(heart, 0xFFE0524A)                                                                                               \
    /* Grounds: the mint, cream, peach and gold of tiles and chips, the grey-green of borders and empty hearts. */     \
    X(mint, 0xFFD9F5E6)                                                                                                \
    X(cream, 0xFFFFF8EA)                                                                                               \
    X(peach, 0xFFFFDCC8)                                                                                               \
    X(gold, 0xFFFFE7A3)                                                                                                \
    X(greyGreen, 0xFFB7C9BF)                                                                                           \
    /* The progress track, a hidden tile's ink and border, a disabled button, its ink, the main one. */                \
    X(track, 0xFFE4EFE9)                                                                                               \
    X(hiddenInk, 0xFFB8B8B0)                                                                                           \
    X(hiddenBorder, 0xFFEADFCA)                                                                                        \
    X(disabled, 0xFFEEF3F0)                                                                                            \
    X(onDisabled, 0xFF9BB0A5)                                                                                          \
    X(disabledMain, 0xFFA9C9B9)
namespace WordMysteryColour {
#define KESTROVA_WORD_MYSTERY_COLOUR(role, rgba) inline constexpr QRgb role = rgba;
KESTROVA_WORD_MYSTERY_COLOURS(KESTROVA_WORD_MYSTERY_COLOUR)
#undef KESTROVA_WORD_MYSTERY_COLOUR
} // namespace WordMysteryColour
