#pragma once

#include <QRgb>

// The colour roles of the activity inbox's look (its cards over the hub's backdrop, the lesson result
// and the "new" mark): widgets read them as InboxColour::role, style sheets as "%inbox.role%"
// (kit/ui/look_sheet.h).
#define KESTROVA_INBOX_COLOURS(X)                                                                                      \
    /* The cards' accents by where they lead, their grounds and words; the lesson result's trophy and               \
       chips; the "new" mark. */  \
    X(game, 0xFFFFD56B)                                                                                                \
    X(schedule, 0xFF65DACA)                                                                                            \
    X(lesson, 0xFFAAB3FF)                                                                                              \
    X(result, 0xFFFFCE73)                                                                                              \
    X(report, 0xFFAAB3FF)                                                                                              \
    X(invoice, 0xFF80C9FF)                                                                                             \
    X(students, 0xFF65DACA)                                                                                            \
    X(other, 0xFFAAB3FF)                                                                                               \
    X(failure, 0xFFFFB4A8)                                                                                             \
    X(unreadCard, 0x23FFFFFF)                                                                                          \
    X(readCard, 0x0FFFFFFF)                                                                                            \
    X(readCardBorder, 0x1EFFFFFF)                                                                                      \
    X(onAccent, 0xFF1D1633)                                                                                            \
    X(bodyText, 0xCCFFFFFF)                                                                                            \
    X(timeText, 0x99FFFFFF)                                                                                            \
    X(trophy, 0xFFD4A017)                                                                                              \
    X(chip, 0xFFEEF2FF)                                                                                                \
    X(newMarkText, 0xFF1F3A05)                                                                                         \
    X(newMark, 0xFFD9F99D)

namespace InboxColour {
#define KESTROVA_INBOX_COLOUR(role, rgba) inline constexpr QRgb role = rgba;
KESTROVA_INBOX_COLOURS(KESTROVA_INBOX_COLOUR)
#undef KESTROVA_INBOX_COLOUR
} // namespace InboxColour
