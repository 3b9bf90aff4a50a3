/*
 * Holds a world, a kind and a mood, and hands them to WorldArt, with a comparison that tells a
 * widget whether to redraw.
 */
#include "features/arcade/hub/factory/world_icon_painter.h"

#include "features/arcade/hub/factory/world_art.h"

#include <QRectF>

#include <utility>

WorldIconPainter::WorldIconPainter(ZoraluneWorld world, QString kind, bool happy)
    : m_world(std::move(world)), m_kind(std::move(kind)), m_happy(happy)
{
}

void WorldIconPainter::paint(QPainter &painter, const QSizeF &size) const
{
    WorldArt::sprite(painter, m_kind, QRectF(QPointF(0, 0), size), m_world, m_happy);
}

bool WorldIconPainter::shouldRepaint(const WorldIconPainter &old) const
{
    // Worlds are compared by id alone, so a changed palette under the same id asks for no repaint.
    return old.m_world.id != m_world.id || old.m_kind != m_kind || old.m_happy != m_happy;
}
