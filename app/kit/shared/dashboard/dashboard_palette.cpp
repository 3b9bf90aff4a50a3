#include "kit/shared/dashboard/dashboard_palette.h"

#include <algorithm>

namespace {
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

QColor white(qreal alpha)
{
    return withAlpha(Qt::white, alpha);
}

DashboardPalette makeClassic()
{
    DashboardPalette p;
    p.mode = DashboardViewMode::classic;
    p.background = QColor(0xF3, 0xF5, 0xF8);
    p.backgroundAccent = QColor(0xE6, 0xF2, 0xF1);
    p.overlay = QColor(0x0F, 0x17, 0x2A, 0x0A);
    p.baseSurface = Qt::white;
    p.surface = Qt::white;
    p.surfaceRaised = QColor(0xF7, 0xF8, 0xFA);
    p.border = QColor(0xDD, 0xE2, 0xE8);
    p.textStrong = QColor(0x11, 0x18, 0x27);
    p.text = QColor(0x33, 0x3D, 0x4B);
    p.textMuted = QColor(0x6B, 0x72, 0x80);
    p.chip = QColor(0xEE, 0xF1, 0xF4);
    p.accent = QColor(0x00, 0x89, 0x7B);
    p.accentSecondary = QColor(0x26, 0xA6, 0x9A);
    p.accentTertiary = QColor(0x00, 0x69, 0x5C);
    p.cardGradientStart = Qt::white;
    p.cardGradientEnd = QColor(0xF1, 0xF5, 0xF9);
    p.tile = Qt::white;
    p.watermarkOpacity = 0.07;
    return p;
}

DashboardPalette makeColourful()
{
    DashboardPalette p;
    p.mode = DashboardViewMode::colourful;
    p.background = QColor(0x0B, 0x12, 0x2E);
    p.backgroundAccent = QColor(0x1A, 0x1F, 0x4D);
    p.overlay = QColor(0x05, 0x08, 0x1A, 0x99);
    p.baseSurface = QColor(0x14, 0x1B, 0x3D);
    p.surface = QColor(0x18, 0x21, 0x4A);
    p.surfaceRaised = QColor(0x22, 0x2C, 0x5C);
    p.border = white(0.14);
    p.textStrong = Qt::white;
    p.text = white(0.86);
    p.textMuted = white(0.64);
    p.chip = white(0.1);
    p.accent = QColor(0x7F, 0xC8, 0xFF);
    p.accentSecondary = QColor(0xC7, 0xA6, 0xFF);
    p.accentTertiary = QColor(0x7D, 0xEB, 0xC2);
    p.cardGradientStart = QColor(0x1D, 0x26, 0x57);
    p.cardGradientEnd = QColor(0x12, 0x18, 0x3A);
    p.tile = white(0.08);
    p.watermarkOpacity = 0;
    return p;
}
} // namespace

const DashboardPalette &DashboardPalette::classic()
{
    static const DashboardPalette s_palette = makeClassic();
    return s_palette;
}

const DashboardPalette &DashboardPalette::colourful()
{
    static const DashboardPalette s_palette = makeColourful();
    return s_palette;
}

const DashboardPalette &DashboardPalette::forMode(DashboardViewMode mode)
{
    return mode == DashboardViewMode::classic ? classic() : colourful();
}

QColor DashboardPalette::chipForeground() const
{
    return isClassic() ? textStrong : white(0.96);
}

QColor DashboardPalette::borderFor(const QColor &color, qreal opacity) const
{
    if (isClassic())
        return withAlpha(color, std::clamp(opacity, 0.0, 1.0) * 0.7);
    return withAlpha(color, opacity);
}

QColor DashboardPalette::orbSurfaceFor(const QColor &color) const
{
    if (isClassic())
        return compositeOver(withAlpha(color, 0.12), QColor(0xF7, 0xF8, 0xFA));
    return withAlpha(color, 0.18);
}

QColor DashboardPalette::surfaceFor(const QColor &color, qreal alpha) const
{
    if (isClassic())
        return compositeOver(withAlpha(color, std::clamp(alpha, 0.0, 1.0) * 0.45), baseSurface);
    return withAlpha(color, alpha);
}

QColor compositeOver(const QColor &foreground, const QColor &background)
{
    const qreal fa = foreground.alphaF();
    const qreal ba = background.alphaF();
    const qreal outA = fa + ba * (1 - fa);
    if (outA <= 0)
        return QColor(0, 0, 0, 0);
    auto channel = [&](qreal f, qreal b) { return (f * fa + b * ba * (1 - fa)) / outA; };
    QColor out;
    out.setRgbF(float(channel(foreground.redF(), background.redF())),
                float(channel(foreground.greenF(), background.greenF())),
                float(channel(foreground.blueF(), background.blueF())), float(outA));
    return out;
}
