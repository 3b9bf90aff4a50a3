#pragma once

#include "features/arcade/hub/factory/world_icon_painter.h"

#include <QWidget>

// A square of `size` points showing one sprite of a world.
class WorldIcon : public QWidget
{
    Q_OBJECT
public:
    WorldIcon(const ZoraluneWorld &world, const QString &sprite, int size, bool happy = false,
              QWidget *parent = nullptr);

    const WorldIconPainter &painter() const { return m_painter; }
    // Repaints only when the world id, the sprite or the happy flag differ from those shown.
    void setSprite(const ZoraluneWorld &world, const QString &sprite, bool happy);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WorldIconPainter m_painter;
};
