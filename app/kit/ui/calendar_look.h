#pragma once

#include <QCalendarWidget>
#include <QColor>
#include <QPalette>

// The calendar counterpart of setDropDownListColours: the days of `calendar` in `text` on `ground`,
// its month bar and chosen day in `chosenText` on `chosen`. The month bar draws in the highlight of
// the palette it inherits, which outside a look is the platform's and reads below 4.5 : 1 under its
// white words. Set before the calendar is first drawn: its month and year buttons copy the colours
// into palettes of their own when they paint.
inline void setCalendarColours(QCalendarWidget *calendar, const QColor &ground, const QColor &text, const QColor &chosen,
                               const QColor &chosenText)
{
    if (!calendar)
        return;
    QPalette palette = calendar->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, ground);
        palette.setColor(group, QPalette::AlternateBase, ground);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Highlight, chosen);
        palette.setColor(group, QPalette::HighlightedText, chosenText);
    }
    calendar->setPalette(palette);
}
