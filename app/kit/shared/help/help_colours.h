/*
 * Keeps the help colours in one X-macro list and turns each entry into a compile-time QRgb
 * constant. Values are written 0xAARRGGBB, so the first byte is the opacity: spotlightDim,
 * 0xCC091126, has alpha 0xCC, or 204 of 255, which is 80 %, while the other entries start with FF
 * and are opaque. To add a role, add an X line and end it with a backslash unless it is the last.
 * Notes inside the list must use the block form, because a line comment would swallow the joined
 * lines after it.
 */
#pragma once

#include <QRgb>

// The colour roles of the help assistant's look (its launcher, guide and support chat, over any
// screen): widgets read them as HelpColour::role, style sheets as "%help.role%" (kit/ui/look_sheet.h).
#define KESTROVA_HELP_COLOURS(X)                                                                                       \
    X(seed, 0xFF6541C6)                                                                                                \
    X(deep, 0xFF4B2F9E)                                                                                                \
    X(night, 0xFF2A1B5C)                                                                                               \
    X(page, 0xFFF6F5FC)                                                                                                \
    X(soft, 0xFFEDE7FF)                                                                                                \
    X(line, 0xFFE3DEF5)                                                                                                \
    X(ink, 0xFF1D1633)                                                                                                 \
    X(muted, 0xFF8C869C)                                                                                               \
    /* The guide's spotlight and card, the chat's states, the topic cards' accents and the avatar's lines. */          \
    X(spotlightDim, 0xCC091126)                                                                                        \
    X(spotlightOutline, 0xFF8CF1DD)                                                                                    \
    X(guideCard, 0xFFFFFFFF)                                                                                           \
    X(missingNotice, 0xFFFFF1CC)                                                                                       \
    X(missingNoticeText, 0xFF5C4300)                                                                                   \
    X(topicIcon, 0xFF69F0AE)                                                                                           \
    X(error, 0xFFB3261E)                                                                                               \
    X(sendDisabled, 0xFFC9C3DA)                                                                                        \
    X(agentOnline, 0xFF2E9E5B)                                                                                         \
    X(agentOffline, 0xFF9A96A8)                                                                                        \
    X(guideCardFirst, 0xFF6550A4)                                                                                      \
    X(guideCardSecond, 0xFF22776A)                                                                                     \
    X(guideCardThird, 0xFF8E642E)                                                                                      \
    X(guideCardFourth, 0xFF3C71AB)                                                                                     \
    X(popupTop, 0xFF221547)                                                                                            \
    X(avatarLine, 0xFF8DFFF4)                                                                                          \
    X(avatarGlow, 0xFF42E8FF)                                                                                          \
    X(avatarCheek, 0xFFC8ADFF)                                                                                         \
    X(launcherBorder, 0xFF7B5CE0)                                                                                      \
    X(launcherTop, 0xFF1B1240)

namespace HelpColour {
// Turns X(seed, 0xFF6541C6) into `inline constexpr QRgb seed = 0xFF6541C6;`, which is why the
// entries carry no semicolon. A role must therefore be a valid identifier, and using one twice
// fails to compile. `inline` lets many source files include the header and share one definition.
#define KESTROVA_HELP_COLOUR(role, rgba) inline constexpr QRgb role = rgba;
// The list macro stays defined, so other code can expand it with its own X, while the helper is
// undefined to keep its name from leaking. The constants are plain integers: QColor(QRgb) ignores
// the alpha, so a translucent role needs QColor::fromRgba.
KESTROVA_HELP_COLOURS(KESTROVA_HELP_COLOUR)
#undef KESTROVA_HELP_COLOUR
} // namespace HelpColour
