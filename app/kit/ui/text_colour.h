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


// As setTextColour, for a widget that may stand under a look whose style sheet names the text colour
// of its class (a "QLabel { color: … }" beats any palette): the widget's own style sheet names the
// colour too, and a widget's own style sheet wins over those around it.
inline void keepTextColour(QWidget *widget, const QColor &colour)
{
    setTextColour(widget, colour);
    if (widget && widget->styleSheet().isEmpty())
        widget->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4);")
                                  .arg(colour.red())
                                  .arg(colour.green())
                                  .arg(colour.blue())
                                  .arg(colour.alpha()));
}
