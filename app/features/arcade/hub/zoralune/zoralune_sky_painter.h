#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>

class QPainter;

// The galaxy sky over a game: a diagonal gradient, a fixed field of 72 stars, a ringed planet and a
// moon in the accent colour; pale with `light`, dark without.
class ZoraluneSkyPainter
{
public:
    static constexpr int kStars = 72;

    ZoraluneSkyPainter(QColor colour, bool light) : m_colour(std::move(colour)), m_light(light) {}

    QColor colour() const { return m_colour; }
    bool light() const { return m_light; }

    // Star k's centre and radius in an area of `size`; the same on every paint.
    static QPointF starPosition(int k, const QSizeF &size);
    static qreal starRadius(int k) { return k % 5 == 0 ? 1.7 : 0.8; }
    static bool starHasCross(int k) { return k % 13 == 0; }
    static qreal planetRadius(const QSizeF &size);
    static QPointF planetCentre(const QSizeF &size);

    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const ZoraluneSkyPainter &previous) const
    {
        return m_colour != previous.m_colour || m_light != previous.m_light;
    }

private:
    QColor m_colour;
    bool m_light;
};
