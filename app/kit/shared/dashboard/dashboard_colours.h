#pragma once

#include <QRgb>

// The colours the staff dashboards hold whatever their mode (DashboardPalette holds the two modes'
// grounds and words): the centre's session and space colours, the status colours, and the light
// report and assessment pages' greys. Widgets read them as DashboardColour::role, style sheets as
// "%dashboard.role%" (kit/ui/look_sheet.h).
#define KESTROVA_DASHBOARD_COLOURS(X)                                                                               \
    /* The centre's timetable: a teaching space, a class session, a catch-up, and the other swatches. */            \
    X(spacePurple, 0xFF673AB7)                                                                                      \
    X(sessionGreen, 0xFF5FBF3F)                                                                                     \
    X(catchupOrange, 0xFFFF9800)                                                                                    \
    X(swatchBlue, 0xFF4A90E2)                                                                                       \
    X(swatchPink, 0xFFE91E63)                                                                                       \
    X(teal, 0xFF009688)                                                                                             \
    X(tealDeep, 0xFF00796B)                                                                                         \
    X(navyBlue, 0xFF0D47A1)                                                                                         \
    /* Status: warnings, errors and success on the light pages. */                                                  \
    X(warningOrange, 0xFFEF6C00)                                                                                    \
    X(warningAmber, 0xFFF59E0B)                                                                                     \
    X(alertRed, 0xFFE53935)                                                                                         \
    X(errorRed, 0xFFDC2626)                                                                                         \
    X(error, 0xFFB3261E)                                                                                            \
    X(errorDeep, 0xFFC62828)                                                                                        \
    X(successGreen, 0xFF16A34A)                                                                                     \
    X(successDeep, 0xFF2E7D32)                                                                                      \
    X(linkBlue, 0xFF2563EB)                                                                                         \
    X(tealBright, 0xFF14B8A6)                                                                                       \
    X(tealDark, 0xFF0F766E)                                                                                         \
    /* The light report and assessment pages: grounds, lines and words from lightest to darkest. */                 \
    X(slate100, 0xFFF1F5F9)                                                                                         \
    X(slate200, 0xFFE2E8F0)                                                                                         \
    X(line, 0xFFDDE3EA)                                                                                             \
    X(slate300, 0xFFCBD5E1)                                                                                         \
    X(slate400, 0xFF94A3B8)                                                                                         \
    X(slate500, 0xFF64748B)                                                                                         \
    X(slate600, 0xFF475569)                                                                                         \
    X(slate700, 0xFF334155)                                                                                         \
    X(ink, 0xFF1F2A37)                                                                                              \
    X(slate900, 0xFF0F172A)

namespace DashboardColour {
#define KESTROVA_DASHBOARD_COLOUR(role, rgba) inline constexpr QRgb role = rgba;
KESTROVA_DASHBOARD_COLOURS(KESTROVA_DASHBOARD_COLOUR)
#undef KESTROVA_DASHBOARD_COLOUR
} // namespace DashboardColour
