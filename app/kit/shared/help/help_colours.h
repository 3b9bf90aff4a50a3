#pragma once

#include <QRgb>

// The colour roles of the help assistant's look (its launcher, guide and support chat, over any
// screen): widgets read them as HelpColour::role, style sheets as "%help.role%" (kit/ui/look_sheet.h).
#define KESTROVA_HELP_COLOURS(X)                                                                                    \
    X(seed, 0xFF6541C6)                                                                                             \
    X(deep, 0xFF4B2F9E)                                                                                             \
    X(night, 0xFF2A1B5C)                                                                                            \
    X(page, 0xFFF6F5FC)                                                                                             \
    X(soft, 0xFFEDE7FF)                                                                                             \
    X(line, 0xFFE3DEF5)                                                                                             \
    X(ink, 0xFF1D1633)                                                                                              \
    X(muted, 0xFF8C869C)

namespace HelpColour {
#define KESTROVA_HELP_COLOUR(role, rgba) inline constexpr QRgb role = rgba;
KESTROVA_HELP_COLOURS(KESTROVA_HELP_COLOUR)
#undef KESTROVA_HELP_COLOUR
} // namespace HelpColour
