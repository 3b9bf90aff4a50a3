/*
 * Holds one list of role names and colours as a macro that takes another macro, X, and applies it
 * to each pair; here it is expanded once into constants. Code that needs the names as well as the
 * values can expand the same list with its own X, so a role is added or changed in one place.
 * Values are written 0xAARRGGBB and are all fully opaque. Notes inside the list have to be block
 * comments: the backslashes join its lines, and a // comment would swallow the entries after it.
 */
#pragma once

#include <QRgb>

// The colour roles of the printed documents' look (the PDF report cards, reading reports, lesson
// histories and weekly rosters, drawn on white paper whatever the screen's look): painters read them
// as PrintColour::role, style sheets as "%print.role%" (kit/ui/look_sheet.h).
#define KESTROVA_PRINT_COLOURS(X)                                                                                      \
    /* The weekly roster's table. */                                                                                   \
    X(rosterHeaderRow, 0xFFCFD8DC)                                                                                     \
    X(rosterOpenSlot, 0xFF90A4AE)                                                                                      \
    X(rosterSlotText, 0xFF263238)                                                                                      \
    X(rosterEmptySpecials, 0xFF78909C)                                                                                 \
    X(rosterRule, 0xFF616161)                                                                                          \
    /* The printed reports: the lesson history, the reading report's rules and chart, the report card's header,     \
       cards and words. */  \
    X(historyAccent, 0xFF162B48)                                                                                       \
    X(historyMuted, 0xFF616161)                                                                                        \
    X(historyBorder, 0xFFE0E0E0)                                                                                       \
    X(historyStripe, 0xFFF5F5F5)                                                                                       \
    X(readingRule, 0xFFE0E0E0)                                                                                         \
    X(readingGrid, 0xFFEEEEEE)                                                                                         \
    X(readingAxis, 0xFFBDBDBD)                                                                                         \
    X(readingTested, 0xFF9E9E9E)                                                                                       \
    X(readingAim, 0xFFD97706)                                                                                          \
    X(reportHeaderFill, 0xFFEEF8F1)                                                                                    \
    X(reportHeaderBorder, 0xFFD9CCFF)                                                                                  \
    X(reportCardFill, 0xFFF8F4FF)                                                                                      \
    X(reportCardBorder, 0xFFCDBEFF)                                                                                    \
    X(reportAvatarRing, 0xFFA9DDB9)                                                                                    \
    X(reportTitle, 0xFF5D49A7)                                                                                         \
    X(reportPositive, 0xFF1C6E45)                                                                                      \
    X(reportMuted, 0xFF616161)                                                                                         \
    X(reportPanel, 0xFFF8FAFC)                                                                                         \
    X(reportLine, 0xFFD6E0EA)                                                                                          \
    X(reportText, 0xFF212121)

namespace PrintColour {
// Turns one entry into a constant: X(rosterRule, 0xFF616161) becomes inline constexpr QRgb
// rosterRule = 0xFF616161. Despite the parameter's name, alpha comes first, which is the order
// QRgb uses. With inline, several source files can include the header and share one definition.
#define KESTROVA_PRINT_COLOUR(role, rgba) inline constexpr QRgb role = rgba;
// Role names must be unique in the list, since a repeat would define the same constant twice and
// not compile. Equal values are fine: rosterRule, historyMuted and reportMuted are all 0xFF616161
// and can be changed apart from each other. The helper macro is dropped right after, while the
// list stays defined for whoever includes the header.
KESTROVA_PRINT_COLOURS(KESTROVA_PRINT_COLOUR)
#undef KESTROVA_PRINT_COLOUR
} // namespace PrintColour
