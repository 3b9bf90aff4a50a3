#pragma once

#include <QColor>
#include <QString>

// The one look of the lesson screens: colour roles and the two built-in font families.
namespace LessonLook {

inline QColor pageBackground() { return QColor(0xF3, 0xF6, 0xFB); }
inline QColor ink() { return QColor(0x1B, 0x26, 0x4F); }
inline QColor accent() { return QColor(0x7C, 0x4D, 0xFF); }
inline QColor success() { return QColor(0x3D, 0xD6, 0x9B); }
inline QColor revezGold() { return QColor(0xF5, 0xB7, 0x00); }
inline QColor slate() { return QColor(0x5B, 0x67, 0x7E); }
inline QColor slotBorderGrey() { return QColor(0xB8, 0xC0, 0xCC); }

inline QString displayFamily() { return QStringLiteral("Kids"); }
inline QString textFamily() { return QStringLiteral("Sen"); }

} // namespace LessonLook
