#pragma once

#include <QColor>
#include <QIcon>

// The assistant's small line icons, drawn in code.
enum class YarlaIcon
{
    explore,
    gameController,
    search,
    close,
    arrowUpRight,
    sparkle,
    rocket,
    tune,
    refresh,
    arrowUp,
    bug,
    stop,
    speaker,
};

QIcon yarlaIcon(YarlaIcon icon, const QColor &color = QColor(0x65, 0x41, 0xC6));
// A short glyph (one or two characters) in a rounded square, for topics without a drawn icon.
QIcon yarlaGlyphIcon(const QString &glyph, const QColor &color = QColor(0x65, 0x41, 0xC6));
