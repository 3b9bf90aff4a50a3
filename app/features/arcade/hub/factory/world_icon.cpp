/*
 * Shows one world sprite in a fixed square widget, leaving the drawing to a WorldIconPainter that
 * setSprite replaces.
 */
#include "features/arcade/hub/factory/world_icon.h"

#include <QPainter>

WorldIcon::WorldIcon(const ZoraluneWorld &world, const QString &sprite, int size, bool happy, QWidget *parent)
    : QWidget(parent), m_painter(world, sprite, happy)
{
    setFixedSize(size, size);
    // Clicks pass through to whatever lies beneath the icon.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WorldIcon::setSprite(const ZoraluneWorld &world, const QString &sprite, bool happy)
{
    WorldIconPainter next(world, sprite, happy);
    // Compared before the move below overwrites the painter on show.
    const bool repaint = next.shouldRepaint(m_painter);
    m_painter = std::move(next);
    if (repaint)
        update();
}

void WorldIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_painter.paint(painter, QSizeF(size()));
}
