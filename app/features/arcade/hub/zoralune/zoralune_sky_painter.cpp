/*
 * Paints a decorative sky in layers from back to front: gradient, stars, planet, ring and moon.
 * Positions and sizes are computed from the area alone, with no random numbers or stored state, so
 * repainting at the same size gives the same picture. The accent colour tints the gradient and
 * colours the planet, ring and moon, while the light flag picks the base colours and opacities.
 */
#include "features/arcade/hub/zoralune/zoralune_sky_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace {
QColor skyAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// `from` moved the fraction `t` of the way towards `to`, alpha included.
QColor skyBlend(const QColor &from, const QColor &to, qreal t)
{
    // Only red, green and blue move; the alpha stays that of `from`. A red of 22 blended 0.12 of
    // the way to 222 becomes 46.
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t, from.alphaF());
}
} // namespace

// Stepping by a fixed amount modulo a prime scatters the stars without a visible grid. Star 0 lies
// at 19/997 of the width; star 11 wraps from 1086 to 89. The fractions stay below 1, so the
// centres fall inside the area.
QPointF ZoraluneSkyPainter::starPosition(int k, const QSizeF &size)
{
    return QPointF(((97 * k + 19) % 997) / 997.0 * size.width(), ((173 * k + 41) % 991) / 991.0 * size.height());
}

// Grows with the width up to 875, where the cap of 280 takes over.
qreal ZoraluneSkyPainter::planetRadius(const QSizeF &size)
{
    return std::min(0.32 * size.width(), 280.0);
}

// So near the right edge that the disc runs off it: at width 500 the centre is x = 470 and the
// radius 160.
QPointF ZoraluneSkyPainter::planetCentre(const QSizeF &size)
{
    return QPointF(0.94 * size.width(), 0.23 * size.height());
}

void ZoraluneSkyPainter::paint(QPainter &painter, const QSizeF &size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), size);

    // 1. The diagonal gradient.
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    if (m_light) {
        gradient.setColorAt(0, QColor(0xEE, 0xE8, 0xFF, 0xE6));
        gradient.setColorAt(1, skyBlend(QColor(0xDD, 0xF0, 0xFF, 0xE6), m_colour, 0.20));
    } else {
        gradient.setColorAt(0, QColor(0x10, 0x0E, 0x2A, 0xB8));
        gradient.setColorAt(0.5, skyBlend(QColor(0x16, 0x1C, 0x44, 0x99), m_colour, 0.12));
        gradient.setColorAt(1, QColor(0x08, 0x0B, 0x22, 0xCC));
    }
    // The gradient's colours are translucent, so what was painted beforehand shows through.
    painter.fillRect(area, gradient);

    // 2. The star field.
    const QColor star = m_light ? QColor(0x8E, 0x7C, 0xC3, 0xB0) : QColor(0xE8, 0xF0, 0xFF, 0xD0);
    painter.setPen(Qt::NoPen);
    for (int k = 0; k < kStars; ++k) {
        const QPointF at = starPosition(k, size);
        painter.setBrush(star);
        const qreal r = starRadius(k);
        painter.drawEllipse(at, r, r);
        if (starHasCross(k)) {
            painter.setPen(QPen(skyAlpha(star, star.alphaF() * 0.7), 1));
            painter.drawLine(at - QPointF(4, 0), at + QPointF(4, 0));
            painter.drawLine(at - QPointF(0, 4), at + QPointF(0, 4));
            // Without this the following stars' discs would get the cross's outline.
            painter.setPen(Qt::NoPen);
        }
    }

    // 3. The planet.
    const qreal radius = planetRadius(size);
    const QPointF centre = planetCentre(size);
    if (radius > 0) {
        // The highlight sits up and to the left of the centre, which makes the flat disc look
        // round.
        QRadialGradient body(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.3);
        body.setColorAt(0, skyAlpha(m_colour, m_light ? 0.42 : 0.30));
        body.setColorAt(1, skyAlpha(m_colour, 0.02));
        painter.setBrush(body);
        painter.drawEllipse(centre, radius, radius);

        // 4. Its ring.
        painter.save();
        painter.translate(centre);
        // Tilts the tall, narrow ellipse about 20 degrees anticlockwise. The inner save and
        // restore keep this transform away from the moon.
        painter.rotate(qRadiansToDegrees(-0.35));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(skyAlpha(m_colour, 0.22), 8));
        painter.drawEllipse(QPointF(0, 0), 0.65 * radius / 2, 2.8 * radius / 2);
        painter.restore();
    }

    // 5. The moon.
    painter.setPen(Qt::NoPen);
    painter.setBrush(skyAlpha(m_colour, m_light ? 0.15 : 0.09));
    // Tied to the planet's radius, so the moon stops growing at 154.
    const qreal moon = 0.55 * radius;
    painter.drawEllipse(QPointF(0.08 * size.width(), 0.86 * size.height()), moon, moon);
    painter.restore();
}
