#pragma once

#include <QAbstractItemView>
#include <QColor>
#include <QComboBox>
#include <QPalette>

// The opened list of `choice` in the colours of the page it drops over: `text` on `ground`, the
// row under the pointer or chosen in `chosenText` on `chosen`. A drop-down outside a look's style
// sheet otherwise opens in the platform's colours, whose chosen row can read below 4.5 : 1.
inline void setDropDownListColours(QComboBox *choice, const QColor &ground, const QColor &text, const QColor &chosen,
                                   const QColor &chosenText)
{
    if (!choice)
        return;
    QAbstractItemView *list = choice->view();
    QPalette palette = list->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, ground);
        palette.setColor(group, QPalette::Window, ground);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Highlight, chosen);
        palette.setColor(group, QPalette::HighlightedText, chosenText);
    }
    list->setPalette(palette);
}
