#pragma once

#include <QColor>

// Relative luminance of an opaque colour (0 black … 1 white), as the contrast ratio reads it.
double relativeLuminance(const QColor &colour);
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
double contrastRatio(const QColor &a, const QColor &b);
