#pragma once

#include <QSize>

#include <functional>

class QWidget;

// Builds a widget off screen and paints it once, the first time `key` is asked for in the process,
// then throws it away: the first one a person sees then finds its pictures, fonts, styles and glyphs
// ready, instead of loading them in the frame that shows it. Call it at a quiet moment (after a
// screen's first frame), well before the widget is needed.
void warmUpOnce(const char *key, const std::function<QWidget *()> &build, QSize size);
