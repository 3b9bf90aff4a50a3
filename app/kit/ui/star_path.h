#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QtMath>

#include <cmath>

// A star with `points` tips of radius `outer` around `centre`, the first tip straight up, its inner
// corners at `innerRatio` of the outer radius.
inline QPainterPath starPath(QPointF centre, double outer, int points, double innerRatio)
{
    QPainterPath path;
    for (int k = 0; k < 2 * points; ++k) {
        const double radius = k % 2 == 0 ? outer : outer * innerRatio;
        const double angle = qDegreesToRadians(-90.0 + 180.0 / points * k);
        const QPointF corner(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (k == 0)
            path.moveTo(corner);
        else
            path.lineTo(corner);
    }
    path.closeSubpath();
    return path;
}
