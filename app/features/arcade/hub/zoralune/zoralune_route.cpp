/*
 * Draws a mission's route as a strip: a faint track, stops lit behind the rocket, and the rocket
 * above them. The widget turns a position into a progress once, at construction, and its painter
 * holds that with the game's id and colour. A paint event renders the route into a pixmap if the
 * pixel size has changed, then copies the pixmap to the widget. Stops and rocket share one inset
 * and track height, so they stay aligned as the width changes.
 */
#include "features/arcade/hub/zoralune/zoralune_route.h"

#include "kit/ui/screen_reader_hidden.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {
// Replaces the colour's alpha rather than scaling it, so a caller that wants a fraction multiplies
// by alphaF() first.
QColor routeAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

constexpr QRgb kRouteDark = ArcadeColour::routeDark;
} // namespace

// The first and last stops sit on the ends of the track, hence the division by kStops - 1. At
// width 752 the length is 700 and the stops run from x = 26 to x = 726, 100 apart. Below width 52
// the length is held at 0 and the stops share x = 26.
QPointF ZoraluneRoutePainter::stopCentre(int k, const QSizeF &size)
{
    const qreal length = std::max<qreal>(0, size.width() - 2 * kInset);
    return QPointF(kInset + length * k / (kStops - 1), trackY(size));
}

// Progress counts eighths while the stops divide the track into sevenths, so the rocket can hang
// between stops: progress 0.5 at width 752 gives x = 376, between stop 3 at 326 and stop 4 at 426.
QPointF ZoraluneRoutePainter::rocketCentre(qreal progress, const QSizeF &size)
{
    const qreal length = std::max<qreal>(0, size.width() - 2 * kInset);
    return QPointF(kInset + std::clamp<qreal>(progress, 0, 1) * length, trackY(size) - kRocketLift);
}

void ZoraluneRoutePainter::paint(QPainter &painter, const QSizeF &size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal y = trackY(size);
    painter.setPen(QPen(routeAlpha(m_colour, 0.20), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(kInset, y), QPointF(size.width() - kInset, y));
    for (int k = 0; k < kStops; ++k)
        paintStop(painter, stopCentre(k, size), routeAlpha(m_colour, stopOpacity(k, m_progress)));
    paintRocket(painter, rocketCentre(m_progress, size));
    painter.restore();
}

// Sets pen and brush afresh because the previous stop may have left an outline pen behind; paint()
// restores the caller's state at the end.
void ZoraluneRoutePainter::paintStop(QPainter &painter, const QPointF &c, const QColor &colour) const
{
    const QColor dark = QColor::fromRgba(kRouteDark);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    if (m_gameId == QLatin1String("meteor_maths")) {
        QPainterPath rock;
        for (int i = 0; i < 7; ++i) {
            // Starts at the top, as y grows downwards. With seven corners the last and the first
            // both take radius 10, so the rock is uneven.
            const qreal angle = i * 2 * M_PI / 7 - M_PI / 2;
            const qreal radius = (i % 2 == 0) ? 10 : 8;
            const QPointF at = c + QPointF(radius * std::cos(angle), radius * std::sin(angle));
            i == 0 ? rock.moveTo(at) : rock.lineTo(at);
        }
        rock.closeSubpath();
        painter.drawPath(rock);
        painter.setBrush(routeAlpha(dark, 0.55));
        painter.drawEllipse(c + QPointF(2, -1), 3, 3);
    } else if (m_gameId == QLatin1String("cargo_recall") || m_gameId == QLatin1String("mission_supplies")) {
        painter.drawRoundedRect(QRectF(c.x() - 9, c.y() - 9, 18, 18), 3, 3);
        painter.setBrush(routeAlpha(dark, 0.55));
        painter.drawRect(QRectF(c.x() - 9, c.y() - 2, 18, 4));
    } else if (m_gameId == QLatin1String("alien_riddles")) {
        painter.setPen(QPen(colour, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(c, 9, 17);
    } else if (m_gameId == QLatin1String("story_detective") || m_gameId == QLatin1String("hangman")) {
        painter.drawRoundedRect(QRectF(c.x() - 8, c.y() - 10, 16, 20), 2, 2);
        painter.setPen(QPen(routeAlpha(dark, 0.6), 1.5));
        for (int line = 0; line < 3; ++line)
            painter.drawLine(QPointF(c.x() - 5, c.y() - 5 + line * 5), QPointF(c.x() + 5, c.y() - 5 + line * 5));
    } else {
        painter.drawEllipse(c, 10, 10);
        // The halo follows the stop's own opacity: 0.95 gives about 0.33 and 0.30 gives 0.105.
        painter.setPen(QPen(routeAlpha(colour, colour.alphaF() * 0.35), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(c, 15, 15);
    }
}

// Reaches 21 to the left and 17 to the right of `c`, both less than kInset, so the rocket is not
// cut off at either end of the track.
void ZoraluneRoutePainter::paintRocket(QPainter &painter, const QPointF &c) const
{
    // Pointing right: flame at the back (left), nose at the front (right).
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(ArcadeColour::routeFlame));
    QPainterPath flame;
    // The flame's base lies 1 inside the hull, which is painted later and covers the seam.
    flame.moveTo(c + QPointF(-12, -4));
    flame.lineTo(c + QPointF(-21, 0));
    flame.lineTo(c + QPointF(-12, 4));
    flame.closeSubpath();
    painter.drawPath(flame);
    QPainterPath hull;
    hull.moveTo(c + QPointF(-13, -6));
    hull.lineTo(c + QPointF(6, -6));
    hull.quadTo(c + QPointF(15, -5), c + QPointF(17, 0));
    hull.quadTo(c + QPointF(15, 5), c + QPointF(6, 6));
    hull.lineTo(c + QPointF(-13, 6));
    hull.closeSubpath();
    painter.setBrush(QColor::fromRgba(ArcadeColour::routeHull));
    painter.drawPath(hull);
    painter.setBrush(m_colour);
    painter.drawEllipse(c + QPointF(4, 0), 3, 3);
}

ZoraluneRoute::ZoraluneRoute(const ZoraluneExpedition &expedition, int position, qreal height, QWidget *parent)
    : QWidget(parent), m_painter(expedition.gameId, expedition.accent(), progressFor(position))
{
    setFixedHeight(int(std::ceil(height)));
    setMinimumWidth(int(2 * ZoraluneRoutePainter::kInset));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    hideFromScreenReaders(this);
}

// The cast avoids integer division: position 3 gives 0.375. Negative positions give 0 and those
// above 8 give 1.
qreal ZoraluneRoute::progressFor(int position)
{
    return std::clamp(qreal(position) / ZoraluneRoutePainter::kStops, 0.0, 1.0);
}

void ZoraluneRoute::paintEvent(QPaintEvent *)
{
    // The painted route is kept and drawn again until the size changes; its inputs are fixed.
    const qreal ratio = devicePixelRatioF();
    // Counted in device pixels, so moving to a screen with another pixel ratio also renders a new
    // layer.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_layer.size() != pixels) {
        m_layer = QPixmap(pixels);
        m_layer.setDevicePixelRatio(ratio);
        // A new pixmap starts with undefined contents, so it is cleared before the route is
        // painted on it.
        m_layer.fill(Qt::transparent);
        QPainter layer(&m_layer);
        m_painter.paint(layer, QSizeF(size()));
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_layer);
}

#include "moc_zoralune_route.cpp"
