#pragma once

#include <QRgb>

// The colour roles of the family's light look (FamilyLook::theme() is built from them); style sheets
// name them as "%family.role%" (kit/ui/look_sheet.h).
#define KESTROVA_FAMILY_COLOURS(X)                                                                                  \
    X(primary, 0xFF6550A1)                                                                                          \
    X(onPrimary, 0xFFFFFFFF)                                                                                        \
    X(page, 0xFFFBF8FF)                                                                                             \
    X(surface, 0xFFFFFFFF)                                                                                          \
    X(alternateSurface, 0xFFECE5FA)                                                                                 \
    X(disabledSurface, 0xFFE6E0EE)                                                                                  \
    X(text, 0xFF1D1A24)                                                                                             \
    X(mutedText, 0xFF655F77)                                                                                        \
    X(outline, 0xFF7A7585)

namespace FamilyColour {
#define KESTROVA_FAMILY_COLOUR(role, rgba) inline constexpr QRgb role = rgba;
KESTROVA_FAMILY_COLOURS(KESTROVA_FAMILY_COLOUR)
#undef KESTROVA_FAMILY_COLOUR
} // namespace FamilyColour
