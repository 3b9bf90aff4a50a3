/*
 * Keeps each colour role and its value in a single list macro that takes another macro, X, and
 * applies it to every entry. The namespace below uses it to make one constant per role, and other
 * code can pass its own X to pair names with values. The list macro therefore stays defined after
 * this header, while the helper is removed. Entries are joined by backslashes, so remarks between
 * them must be block comments: a line comment would swallow the entries that follow.
 */
#pragma once

#include <QRgb>

// The colour roles of the family's light look (FamilyLook::theme() is built from them); style sheets
// name them as "%family.role%" (kit/ui/look_sheet.h).
#define KESTROVA_FAMILY_COLOURS(X)                                                                                     \
    X(primary, 0xFF6550A1)                                                                                             \
    X(onPrimary, 0xFFFFFFFF)                                                                                           \
    X(page, 0xFFFBF8FF)                                                                                                \
    X(surface, 0xFFFFFFFF)                                                                                             \
    X(alternateSurface, 0xFFECE5FA)                                                                                    \
    X(disabledSurface, 0xFFE6E0EE)                                                                                     \
    X(text, 0xFF1D1A24)                                                                                                \
    X(mutedText, 0xFF655F77)                                                                                           \
    X(outline, 0xFF7A7585)                                                                                             \
    /* The public registration's states and backdrop, the kid-mode card, the pairing error and the parent           \
       cards' accents. */  \
    X(fieldError, 0xFFC62828)                                                                                          \
    X(lookupWarning, 0xFFEF6C00)                                                                                       \
    X(franchiseFound, 0xFF2E7D32)                                                                                      \
    X(autofillWarning, 0xFFEF6C00)                                                                                     \
    X(autofillDone, 0xFF00897B)                                                                                        \
    X(registrationTop, 0xFF0B1D3A)                                                                                     \
    X(registrationMiddle, 0xFF123A5E)                                                                                  \
    X(registrationBottom, 0xFF1B1033)                                                                                  \
    X(kidModeText, 0xFF1B1A33)                                                                                         \
    X(kidModeButton, 0xFFEEE9FB)                                                                                       \
    X(kidModeError, 0xFFB71C1C)                                                                                        \
    X(error, 0xFFB3261E)                                                                                               \
    X(practiceCard, 0xFF3F51B5)                                                                                        \
    X(shopCard, 0xFF8E24AA)                                                                                            \
    /* The family kit's tiles and spark header, the player sections' light words, the parent dashboard's            \
       devices card and sheet handle. */  \
    X(tileOutline, 0x18000000)                                                                                         \
    X(sparkIconTile, 0x28FFFFFF)                                                                                       \
    X(sparkHeaderEnd, 0xFF3B2C74)                                                                                      \
    X(sparkIcon, 0xFFFFDF84)                                                                                           \
    X(sectionText, 0xFF252044)                                                                                         \
    X(sheetHandle, 0x72FFFFFF)                                                                                         \
    X(devicesCard, 0xFF4F7CD9)

namespace FamilyColour {
// The value is in QRgb order, alpha first and then red, green and blue, despite the parameter's
// name. The first entry becomes inline constexpr QRgb primary = 0xFF6550A1; and inline lets all
// translation units that include the header share that one constant.
#define KESTROVA_FAMILY_COLOUR(role, rgba) inline constexpr QRgb role = rgba;
// The helper supplies the semicolons, so none is needed here. Two roles may share a value, as the
// two warning roles do, but a repeated role name fails to compile. Three roles are translucent:
// tileOutline has alpha 0x18, or 24 of 255, about 9 percent. Building a QColor directly from a
// QRgb drops the alpha; QColor::fromRgba keeps it.
KESTROVA_FAMILY_COLOURS(KESTROVA_FAMILY_COLOUR)
#undef KESTROVA_FAMILY_COLOUR
} // namespace FamilyColour
