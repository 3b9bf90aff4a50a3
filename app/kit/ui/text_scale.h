#pragma once

class QWidget;

// The text scale factor in force at a widget: the one set on it or its nearest ancestor, else 1
// (the desktop platforms give none).
double textScaleFactor(const QWidget *widget);
void setTextScaleFactor(QWidget *widget, double factor);
