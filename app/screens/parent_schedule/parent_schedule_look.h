#pragma once

// The look shared by the centre schedule page and the fridge roster page.

#include "kit/ui/plain_label.h"
#include "kit/ui/text_colour.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QString>

namespace parent_schedule_detail {
inline constexpr QRgb kScheduleWhite = ArcadeColour::text;
inline constexpr QRgb kScheduleGold = ArcadeColour::gold;
inline constexpr QRgb kScheduleSoft = ArcadeColour::lavender;
inline constexpr QRgb kScheduleWarning = ArcadeColour::warning;

// A week chip on the dark page: outlined, the chosen one filled in gold so it reads apart from the
// others at a glance. Both states share one weight: the chip is sized by its unchosen font. Set it
// through lookSheet.
inline constexpr const char *kScheduleChipStyle =
    "QPushButton { color: white; background: transparent; border: 1px solid %arcade.lavender%; border-radius: 16px;"
    " padding: 6px 14px; font-weight: 700; }"
    "QPushButton:checked { color: %arcade.ink%; background: %arcade.gold%; border-color: %arcade.gold%; }";

inline QLabel *scheduleText(const QString &text, QRgb colour, qreal size = 0, bool bold = false)
{
    QLabel *label = plainLabel(text, nullptr);
    label->setWordWrap(true);
    QFont font = label->font();
    if (size > 0)
        font.setPointSizeF(size);
    font.setBold(bold);
    label->setFont(font);
    setTextColour(label, QColor::fromRgba(colour));
    return label;
}

inline QProgressBar *busyBar(const QString &name)
{
    auto *bar = new QProgressBar;
    bar->setObjectName(name);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(4);
    return bar;
}
} // namespace parent_schedule_detail
