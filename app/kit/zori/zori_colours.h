#pragma once

#include <QRgb>

// The colour roles of the family hub's dark look: ZoriLook::theme() is built from them, widgets read
// them as ZoriColour::role and style sheets as "%zori.role%" (kit/ui/look_sheet.h).
#define KESTROVA_ZORI_COLOURS(X)                                                                                    \
    X(page, 0xFF101425)                                                                                             \
    X(sheet, 0xFF20283D)                                                                                            \
    X(card, 0xFF20283D)                                                                                             \
    X(cardBorder, 0xFF3A4560)                                                                                       \
    X(input, 0xFF20283D)                                                                                            \
    X(inputOutline, 0xFF64738D)                                                                                     \
    X(accent, 0xFFB6A0FF)                                                                                           \
    X(onAccent, 0xFF1B143A)                                                                                         \
    X(text, 0xFFF5F6FF)                                                                                             \
    X(mutedText, 0xFFBCC6D9)                                                                                        \
    X(chipOutline, 0x99BCC6D9)                                                                                      \
    X(child, 0xFFD4F787)                                                                                            \
    X(learning, 0xFF9BDCFF)                                                                                         \
    X(revez, 0xFF7DE2BD)                                                                                            \
    X(rewards, 0xFFFFBD9A)                                                                                          \
    X(error, 0xFFFFAAAA)                                                                                            \
    X(backdropStart, 0xFF20243E)                                                                                    \
    X(backdropMiddle, 0xFF101425)                                                                                   \
    X(backdropEnd, 0xFF142B35)                                                                                      \
    /* The hub's mission and reward accents beside the four above. */                                               \
    X(peach, 0xFFFFB38A)                                                                                            \
    X(sky, 0xFF8EC5FF)                                                                                              \
    X(softLilac, 0xFFC9B8FF)                                                                                        \
    /* The ring round a portrait, and the quiet text of the hub's secondary lines. */                               \
    X(ring, 0xFFB3BDE9)                                                                                             \
    X(quietText, 0xFF9AA3C7)                                                                                        \
    X(navy, 0xFF18182E)

namespace ZoriColour {
#define KESTROVA_ZORI_COLOUR(role, rgba) inline constexpr QRgb role = rgba;
KESTROVA_ZORI_COLOURS(KESTROVA_ZORI_COLOUR)
#undef KESTROVA_ZORI_COLOUR
} // namespace ZoriColour
