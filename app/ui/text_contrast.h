#pragma once

#include <QColor>

class QWidget;

// Relative luminance of an opaque colour (0 black … 1 white), as the contrast ratio reads it.
double relativeLuminance(const QColor &colour);
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
double contrastRatio(const QColor &a, const QColor &b);
// Of `dark` and `light`, the ink that reads best on `fill` (alpha is ignored).
QColor readableInkOn(const QColor &fill, const QColor &dark = QColor(0x1F, 0x21, 0x3A),
                     const QColor &light = Qt::white);

// Makes `widget` draw its text in `colour`. A label inside a button takes the button's background
// role and with it draws in QPalette::ButtonText, so the colour goes on the widget's own foreground
// role as well as on WindowText, and that role is pinned to WindowText.
void setTextColour(QWidget *widget, const QColor &colour);
