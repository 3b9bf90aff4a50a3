#pragma once

#include <QColor>
#include <QString>

// The colour roles of the lesson screens; style sheets name them as "%lesson.role%"
// (kit/ui/look_sheet.h).
#define KESTROVA_LESSON_COLOURS(X)                                                                                     \
    X(pageBackground, 0xFFF3F6FB)                                                                                      \
    X(ink, 0xFF1B264F)                                                                                                 \
    X(accent, 0xFF7C4DFF)                                                                                              \
    X(success, 0xFF3DD69B)                                                                                             \
    X(revezGold, 0xFFF5B700)                                                                                           \
    X(slate, 0xFF5B677E)                                                                                               \
    X(slotBorderGrey, 0xFFB8C0CC)                                                                                      \
    /* White and black at a widget's own alpha (veils and shades over the lesson pictures), and the white */           \
    /* of a card or a choice on the page. */                                                                           \
    X(veil, 0xFFFFFFFF)                                                                                                \
    X(shade, 0xFF000000)                                                                                               \
    X(surface, 0xFFFFFFFF)                                                                                             \
    /* The dark lesson cards and their words: the result and ride cards, the section reward, the step and */           \
    /* Revez guide cards, the journey header and the adventure backdrop's night. */                                    \
    X(darkCardTop, 0xFF1E244D)                                                                                         \
    X(darkCardBottom, 0xFF121733)                                                                                      \
    X(rewardCardTop, 0xFF241F4A)                                                                                       \
    X(rewardCardBottom, 0xFF0F142E)                                                                                    \
    X(nightCard, 0xFF141A3F)                                                                                           \
    X(cardText, 0xFFE6E9F2)                                                                                            \
    X(resultMessage, 0xFFDDE3F0)                                                                                       \
    X(buddyFallback, 0xFFEEE8FF)                                                                                       \
    X(journeyStart, 0xFF6A3DE8)                                                                                        \
    X(journeyEnd, 0xFF2F6BF2)                                                                                          \
    X(adventureNight, 0xFF0B103A)                                                                                      \
    X(adventureDusk, 0xFF3B1F78)                                                                                       \
    X(adventureDawn, 0xFF0E5C66)                                                                                       \
    X(eyeShade, 0xFF080C1E)                                                                                            \
    X(celebrationCream, 0xFFFFF6E0)                                                                                    \
    X(celebrationLavender, 0xFFB39DFF)                                                                                 \
    /* The steps' cycle of accents (the third is success), the disabled buttons and the pending coin. */               \
    X(stepAccentOne, 0xFFB39DFF)                                                                                       \
    X(stepAccentTwo, 0xFF4FC3F7)                                                                                       \
    X(stepAccentFour, 0xFFFFB300)                                                                                      \
    X(disabledButton, 0xFFC9BFF0)                                                                                      \
    X(onDisabledButton, 0xFFF5F3FF)                                                                                    \
    X(pendingCoin, 0xFFFFD86B)                                                                                         \
    /* The ticket ride: a done, current and pending stop, an empty star, its sky; done also finishes a reading. */     \
    X(done, 0xFF14B8A6)                                                                                                \
    X(ticketCurrent, 0xFFF59E0B)                                                                                       \
    X(ticketPending, 0xFFF1E4C8)                                                                                       \
    X(ticketStar, 0xFFF5D77A)                                                                                          \
    X(ticketSky, 0xFF7CC6F2)                                                                                           \
    /* Answers and messages: right and wrong answers, a miss, an error, the activities' own inks. */                   \
    X(answerRight, 0xFF1B8A4B)                                                                                         \
    X(answerWrong, 0xFFE06A00)                                                                                         \
    X(miss, 0xFFE53935)                                                                                                \
    X(error, 0xFFD32F2F)                                                                                               \
    X(perceptInk, 0xFF1F2937)                                                                                          \
    X(settingsIcon, 0xFF333333)                                                                                        \
    X(wordListLine, 0xFFD9D9D9)                                                                                        \
    X(openSpelling, 0xFF2E7D32)
namespace LessonColour {
#define KESTROVA_LESSON_COLOUR(role, rgba) inline constexpr QRgb role = rgba;
KESTROVA_LESSON_COLOURS(KESTROVA_LESSON_COLOUR)
#undef KESTROVA_LESSON_COLOUR
} // namespace LessonColour

// The one look of the lesson screens: colour roles and the two built-in font families.
namespace LessonLook {

inline QColor pageBackground()
{
    return QColor::fromRgba(LessonColour::pageBackground);
}
inline QColor ink()
{
    return QColor::fromRgba(LessonColour::ink);
}
inline QColor accent()
{
    return QColor::fromRgba(LessonColour::accent);
}
inline QColor success()
{
    return QColor::fromRgba(LessonColour::success);
}
inline QColor revezGold()
{
    return QColor::fromRgba(LessonColour::revezGold);
}
inline QColor slate()
{
    return QColor::fromRgba(LessonColour::slate);
}
inline QColor slotBorderGrey()
{
    return QColor::fromRgba(LessonColour::slotBorderGrey);
}

inline QString displayFamily() { return QStringLiteral("Kids"); }
inline QString textFamily() { return QStringLiteral("Sen"); }

} // namespace LessonLook
