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
};

QIcon yarlaIcon(YarlaIcon icon, const QColor &color = QColor(0x65, 0x41, 0xC6));
