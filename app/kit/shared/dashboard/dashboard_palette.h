#pragma once

#include "kit/shared/dashboard/dashboard_view_mode_controller.h"

#include <QColor>

// The colours of one dashboard look. There are exactly two, one per mode.
class DashboardPalette
{
public:
    static const DashboardPalette &classic();
    static const DashboardPalette &colourful();
    static const DashboardPalette &forMode(DashboardViewMode mode);

    DashboardViewMode mode;
    QColor background;
    QColor backgroundAccent;
    QColor overlay;
    // The surface every translucent classic surface is composited over.
    QColor baseSurface;
    QColor surface;
    QColor surfaceRaised;
    QColor border;
    QColor textStrong;
    QColor text;
    QColor textMuted;
    QColor chip;
    QColor accent;
    QColor accentSecondary;
    QColor accentTertiary;
    QColor cardGradientStart;
    QColor cardGradientEnd;
    QColor tile;
    // Of the centre watermark image; zero means none is drawn.
    qreal watermarkOpacity;

    bool isClassic() const { return mode == DashboardViewMode::classic; }

    QColor chipForeground() const;
    QColor borderFor(const QColor &color, qreal opacity) const;
    // Fill of a round badge.
    QColor orbSurfaceFor(const QColor &color) const;
    QColor surfaceFor(const QColor &color, qreal alpha = 0.16) const;
};

// `foreground` laid over `background` (source-over).
QColor compositeOver(const QColor &foreground, const QColor &background);
