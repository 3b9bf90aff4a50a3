#pragma once

#include "features/arcade/hub/factory/zoralune_world.h"

#include <QString>

class QPainter;
class QSizeF;

// Paints one world sprite over a whole square, upright and at rest.
class WorldIconPainter
{
public:
    WorldIconPainter(ZoraluneWorld world, QString kind, bool happy = false);

    const ZoraluneWorld &world() const { return m_world; }
    const QString &kind() const { return m_kind; }
    bool happy() const { return m_happy; }

    void paint(QPainter &painter, const QSizeF &size) const;
    // False only for the same world id, kind and happy flag.
    bool shouldRepaint(const WorldIconPainter &old) const;

private:
    ZoraluneWorld m_world;
    QString m_kind;
    bool m_happy;
};
