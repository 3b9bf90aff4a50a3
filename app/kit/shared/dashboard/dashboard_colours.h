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
    X(slate900, 0xFF0F172A)                                                                                         \
    /* The learner's mission control (the student dashboard) and the Zoralune rewards shown over it: its */         \
    /* night grounds and classic-mode surfaces, the sections' accents, Revez gold and the unlocked cyan. */         \
    X(missionNight, 0xFF0B142E)                                                                                     \
    X(missionPanel, 0xFF131F40)                                                                                     \
    X(missionTile, 0xFF0D1733)                                                                                      \
    X(missionCard, 0xFF0B122E)                                                                                      \
    X(missionTileClassic, 0xFFFBFAF7)                                                                               \
    X(missionLineClassic, 0xFFE7E5E4)                                                                               \
    X(missionTileAccentClassic, 0xFF6D4AE0)                                                                         \
    X(missionEyebrowClassic, 0xFF6B4F9A)                                                                            \
    X(missionTrail, 0xFF67E8F9)                                                                                     \
    X(sectionEyes, 0xFF38BDF8)                                                                                      \
    X(sectionReading, 0xFF2DD4BF)                                                                                   \
    X(sectionSpelling, 0xFFA78BFA)                                                                                  \
    X(sectionPerceptSpelling, 0xFFFB7185)                                                                           \
    X(sectionSightWords, 0xFFFACC15)                                                                                \
    X(sectionHangman, 0xFF34D399)                                                                                   \
    X(sectionTicket, 0xFF60A5FA)                                                                                    \
    X(crewTools, 0xFF38BDF8)                                                                                        \
    X(identityRingOuter, 0x8C38BDF8)                                                                                \
    X(identityRingInner, 0xA0A78BFA)                                                                                \
    X(shopAccent, 0xFF8B5CF6)                                                                                       \
    X(statsAccent, 0xFFEC4899)                                                                                      \
    X(revezGold, 0xFFF5B700)                                                                                        \
    X(onRevezGold, 0xFF1F1400)                                                                                      \
    X(revezGoldDisabled, 0xFFD9B451)                                                                                \
    X(onRevezGoldDisabled, 0xFF5B4A1A)                                                                              \
    X(unlockedCyan, 0xFF22D3EE)                                                                                     \
    X(unlockedChipText, 0xFFE0F2FE)                                                                                 \
    X(staleNotice, 0xFFFDE68A)                                                                                      \
    X(revealNight, 0xFF070B24)                                                                                      \
    X(revealCard, 0xFF121D4A)                                                                                       \
    X(revealGlow, 0xC83B2F8F)                                                                                       \
    X(revealGlowFade, 0x6E1E1B4B)                                                                                   \
    X(revealActionDisabled, 0xFF8A7A40)                                                                             \
    X(veil, 0xFFFFFFFF)                                                                                             \
    X(shade, 0xFF000000)                                                                                            \
    X(avatarChosenRing, 0xFF0F9D94)                                                                                 \
    X(avatarRing, 0xFF9E9E9E)
namespace DashboardColour {
#define KESTROVA_DASHBOARD_COLOUR(role, rgba) inline constexpr QRgb role = rgba;
KESTROVA_DASHBOARD_COLOURS(KESTROVA_DASHBOARD_COLOUR)
#undef KESTROVA_DASHBOARD_COLOUR
} // namespace DashboardColour
