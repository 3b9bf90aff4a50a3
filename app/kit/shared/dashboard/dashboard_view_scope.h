#pragma once

#include "kit/shared/dashboard/dashboard_palette.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// Hands the widgets below it a dashboard look: a mode and the palette of that mode. When the
// mode changes, everything below repaints and modeChanged tells widgets that need more.
class DashboardViewScope : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        DashboardViewMode mode;
        const DashboardPalette *palette;
    };

    DashboardViewScope(DashboardViewMode mode, const DashboardPalette &palette, QWidget *child,
                       QWidget *parent = nullptr);

    DashboardViewMode mode() const { return m_mode; }
    const DashboardPalette &dashboardPalette() const { return *m_palette; }
    QWidget *child() const { return m_child; }
    void setLook(DashboardViewMode mode, const DashboardPalette &palette);

    // The nearest scope at or above `widget`, or null.
    static DashboardViewScope *nearest(const QWidget *widget);
    // The look of the nearest scope; outside any, the colourful look.
    static Look of(const QWidget *widget);
    static const DashboardPalette &paletteOf(const QWidget *widget);
    // For a widget that restyles itself on a mode change (called when it is shown or moved to
    // another parent): points `current` at the nearest scope of `widget` and calls `restyle` on
    // that scope's mode changes instead of the old one's. True when the scope changed.
    static bool follow(QWidget *widget, QPointer<DashboardViewScope> &current, std::function<void()> restyle);

Q_SIGNALS:
    void modeChanged(DashboardViewMode mode);

private:
    DashboardViewMode m_mode;
    const DashboardPalette *m_palette;
    QWidget *m_child;
};
