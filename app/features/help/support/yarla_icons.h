#pragma once

#include "kit/shared/help/help_colours.h"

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

QIcon yarlaIcon(YarlaIcon icon, const QColor &color = QColor::fromRgba(HelpColour::seed));
// A short glyph (one or two characters) in a rounded square, for topics without a drawn icon.
QIcon yarlaGlyphIcon(const QString &glyph, const QColor &color = QColor::fromRgba(HelpColour::seed));
