/*
 * Carries a mode and its palette for a subtree of widgets, which find it by walking up their
 * parents. Widgets that read the palette while painting are served by the repaint in setLook;
 * those that store colours register through follow and restyle on modeChanged.
 */
#include "kit/shared/dashboard/dashboard_view_scope.h"

#include <QVBoxLayout>

// Keeps the palette's address, not a copy, so the palette must outlive the scope. `child` may be
// null.
DashboardViewScope::DashboardViewScope(DashboardViewMode mode, const DashboardPalette &palette, QWidget *child,
                                       QWidget *parent)
    : QWidget(parent), m_mode(mode), m_palette(&palette), m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
}

void DashboardViewScope::setLook(DashboardViewMode mode, const DashboardPalette &palette)
{
    // The new look is stored before anything is notified, so handlers and repaints already read
    // it. The mode alone decides whether to notify, as each mode has one palette.
    const bool modeDiffers = mode != m_mode;
    m_mode = mode;
    m_palette = &palette;
    if (!modeDiffers)
        return;
    update();
    for (QWidget *below : findChildren<QWidget *>())
        below->update();
    Q_EMIT modeChanged(mode);
}

DashboardViewScope *DashboardViewScope::nearest(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *scope = qobject_cast<const DashboardViewScope *>(at))
            return const_cast<DashboardViewScope *>(scope);
    }
    return nullptr;
}

bool DashboardViewScope::follow(QWidget *widget, QPointer<DashboardViewScope> &current, std::function<void()> restyle)
{
    DashboardViewScope *scope = nearest(widget);
    if (scope == current)
        return false;
    // Drops every connection from the old scope to `widget`, not just the restyle one. If the old
    // scope was deleted, the QPointer is null and its connections are already gone.
    if (current)
        disconnect(current, nullptr, widget, nullptr);
    current = scope;
    // With `widget` as the context object, the connection ends when either side is destroyed.
    if (current)
        connect(current, &DashboardViewScope::modeChanged, widget, [restyle = std::move(restyle)] { restyle(); });
    return true;
}

DashboardViewScope::Look DashboardViewScope::of(const QWidget *widget)
{
    if (const DashboardViewScope *scope = nearest(widget))
        return {scope->m_mode, scope->m_palette};
    // The fallback keeps the palette pointer non-null, which paletteOf relies on.
    return {DashboardViewMode::colourful, &DashboardPalette::colourful()};
}

const DashboardPalette &DashboardViewScope::paletteOf(const QWidget *widget)
{
    return *of(widget).palette;
}

#include "moc_dashboard_view_scope.cpp"
