/*
 * Weights linearised sRGB channels into a luminance and compares two of them, whichever order the
 * colours come in.
 */
#include "kit/ui/colour_contrast.h"


#include <algorithm>
#include <cmath>

namespace {
double linearSrgbChannel(double channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}
} // namespace

double relativeLuminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linearSrgbChannel(rgb.redF()) + 0.7152 * linearSrgbChannel(rgb.greenF())
           + 0.0722 * linearSrgbChannel(rgb.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The 0.05 keeps the divisor above zero: white with black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
