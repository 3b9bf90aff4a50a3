/*
 * Measures how well two colours stand apart and picks the more readable ink for a background.
 * Channels are made linear, weighted into a luminance, and two luminances give the ratio by which
 * the inks are compared.
 */
#include "ui/text_contrast.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {
double linearSrgbChannel(double channel)
{
    // Undoes the sRGB curve: 0 stays 0 and 1 stays 1, while a middle grey of 0.5 falls to about
    // 0.21.
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}
} // namespace

double relativeLuminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    // The weights add up to 1, so white gives exactly the top of the range.
    return 0.2126 * linearSrgbChannel(rgb.redF()) + 0.7152 * linearSrgbChannel(rgb.greenF())
           + 0.0722 * linearSrgbChannel(rgb.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Sorting by max and min makes the order of the arguments irrelevant.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableInkOn(const QColor &fill, const QColor &dark, const QColor &light)
{
    // On a tie the dark ink wins.
    return contrastRatio(dark, fill) >= contrastRatio(light, fill) ? dark : light;
}

void setTextColour(QWidget *widget, const QColor &colour)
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
