#pragma once

#include <QColor>
#include <QString>

// The colour roles of the lesson screens; style sheets name them as "%lesson.role%"
// (kit/ui/look_sheet.h).
#define KESTROVA_LESSON_COLOURS(X)                                                                                  \
    X(pageBackground, 0xFFF3F6FB)                                                                                   \
    X(ink, 0xFF1B264F)                                                                                              \
    X(accent, 0xFF7C4DFF)                                                                                           \
    X(success, 0xFF3DD69B)                                                                                          \
    X(revezGold, 0xFFF5B700)                                                                                        \
    X(slate, 0xFF5B677E)                                                                                            \
    X(slotBorderGrey, 0xFFB8C0CC)

namespace LessonColour {
#define KESTROVA_LESSON_COLOUR(role, rgba) inline constexpr QRgb role = rgba;
KESTROVA_LESSON_COLOURS(KESTROVA_LESSON_COLOUR)
#undef KESTROVA_LESSON_COLOUR
} // namespace LessonColour

// The one look of the lesson screens: colour roles and the two built-in font families.
namespace LessonLook {

inline QColor pageBackground() { return QColor::fromRgba(LessonColour::pageBackground); }
inline QColor ink() { return QColor::fromRgba(LessonColour::ink); }
inline QColor accent() { return QColor::fromRgba(LessonColour::accent); }
inline QColor success() { return QColor::fromRgba(LessonColour::success); }
inline QColor revezGold() { return QColor::fromRgba(LessonColour::revezGold); }
inline QColor slate() { return QColor::fromRgba(LessonColour::slate); }
inline QColor slotBorderGrey() { return QColor::fromRgba(LessonColour::slotBorderGrey); }

inline QString displayFamily() { return QStringLiteral("Kids"); }
inline QString textFamily() { return QStringLiteral("Sen"); }

} // namespace LessonLook
