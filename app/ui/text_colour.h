#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

// Makes `widget` draw its text in `colour`. A label inside a button inherits the button's background
// role and so draws in QPalette::ButtonText, not WindowText: the colour goes on both roles and the
// widget's foreground role is pinned to WindowText.
inline void setTextColour(QWidget *widget, const QColor &colour)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
    if (widget->foregroundRole() != QPalette::WindowText)
        widget->setForegroundRole(QPalette::WindowText);
}

