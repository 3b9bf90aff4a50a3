#pragma once

#include <QImage>

// A separable Gaussian blur (sigma in device pixels, edges clamped). The result is
// ARGB32_Premultiplied and keeps the source's device pixel ratio.
QImage gaussianBlurred(const QImage &source, qreal sigma);
