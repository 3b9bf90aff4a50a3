/*
 * Draws small icons with QPainter instead of loading image files. The public functions hand a
 * drawing callback to lessonIconFrom, which sets up a transparent canvas, 24-unit coordinates and
 * a round pen, runs the callback at once and wraps the result in a QIcon. The callbacks only add
 * shapes, and those that want a solid shape set the brush themselves.
 */
#include "kit/shared/lesson/lesson_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

constexpr int kLessonIconSize = 48;

// Draws on a 24-unit square at twice the size, for sharp icons on dense screens.
QIcon lessonIconFrom(const QColor &colour, const std::function<void(QPainter &)> &draw)
{
    QPixmap pixmap(kLessonIconSize, kLessonIconSize);
    // A new QPixmap holds undefined pixels, so it must be cleared before anything is drawn on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The factor is 48 / 24 = 2, so the point (12, 12) lands on pixel (24, 24) and the 2.5-unit
    // pen becomes 5 pixels wide.
    painter.scale(kLessonIconSize / 24.0, kLessonIconSize / 24.0);
    QPen pen(colour, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    // Painting ends before the icon takes the pixmap, which is the painter's active device until
    // then.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

namespace LessonIcons {

QIcon drawn(const QColor &colour, const std::function<void(QPainter &)> &draw)
{
    return lessonIconFrom(colour, draw);
}

QIcon play(const QColor &colour)
{
    return lessonIconFrom(colour, [&colour](QPainter &painter) {
        QPainterPath triangle;
        triangle.moveTo(8, 5);
        triangle.lineTo(19, 12);
        triangle.lineTo(8, 19);
        triangle.closeSubpath();
        painter.setBrush(colour);
        painter.drawPath(triangle);
    });
}

QIcon replay(const QColor &colour)
{
    return lessonIconFrom(colour, [&colour](QPainter &painter) {
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: the arc runs
        // from 100 to 390 degrees, which leaves a 70-degree gap at the upper right. It starts near
        // (10.8, 5.1), where the arrowhead's corner (11, 5) meets it.
        painter.drawArc(QRectF(5, 5, 14, 14), 100 * 16, 290 * 16);
        QPainterPath head;
        head.moveTo(6, 3);
        head.lineTo(11, 5);
        head.lineTo(7, 9);
        head.closeSubpath();
        painter.setBrush(colour);
        painter.drawPath(head);
    });
}

QIcon moreDots(const QColor &colour)
{
    return lessonIconFrom(colour, [&colour](QPainter &painter) {
        // Without an outline the dots keep their radius of 2; the 2.5-unit pen would widen it to
        // 3.25.
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        for (double x : {5.0, 12.0, 19.0})
            painter.drawEllipse(QPointF(x, 12), 2, 2);
    });
}

QIcon arrowBack(const QColor &colour)
{
    return lessonIconFrom(colour, [](QPainter &painter) {
        painter.drawLine(QPointF(19, 12), QPointF(5, 12));
        painter.drawPolyline(QPolygonF({QPointF(11, 6), QPointF(5, 12), QPointF(11, 18)}));
    });
}

QIcon arrowForward(const QColor &colour)
{
    return lessonIconFrom(colour, [](QPainter &painter) {
        painter.drawLine(QPointF(5, 12), QPointF(19, 12));
        painter.drawPolyline(QPolygonF({QPointF(13, 6), QPointF(19, 12), QPointF(13, 18)}));
    });
}

QIcon checkCircle(const QColor &colour)
{
    return lessonIconFrom(colour, [](QPainter &painter) {
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        painter.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9.5)}));
    });
}

QIcon info(const QColor &colour)
{
    return lessonIconFrom(colour, [](QPainter &painter) {
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        painter.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        // With the round cap, a single point shows as a dot 2.5 units across.
        painter.drawPoint(QPointF(12, 7.5));
    });
}

QIcon spellCheck(const QColor &colour)
{
    return lessonIconFrom(colour, [](QPainter &painter) {
        painter.drawPolyline(QPolygonF({QPointF(3.5, 14), QPointF(8, 3.5), QPointF(12.5, 14)}));
        painter.drawLine(QPointF(5.5, 10), QPointF(10.5, 10));
        painter.drawPolyline(QPolygonF({QPointF(11, 16.5), QPointF(14, 19.5), QPointF(20.5, 12.5)}));
    });
}

QIcon check(const QColor &colour)
{
    return lessonIconFrom(colour, [](QPainter &painter) {
        painter.drawPolyline(QPolygonF({QPointF(4.5, 12.5), QPointF(9.5, 17.5), QPointF(19.5, 6.5)}));
    });
}

QIcon rocket(const QColor &colour)
{
    return lessonIconFrom(colour, [&colour](QPainter &painter) {
        // Drawn upright, then tilted to fly up and to the right.
        painter.translate(12, 12);
        // The two shifts make the turn go around the centre (12, 12). Positive angles turn
        // clockwise, as y grows downwards, so the nose at (12, 2.5) ends near (18.7, 5.3).
        painter.rotate(45);
        painter.translate(-12, -12);
        QPainterPath body;
        body.moveTo(12, 2.5);
        body.cubicTo(15.5, 5, 15.5, 9, 15, 15.5);
        body.lineTo(9, 15.5);
        body.cubicTo(8.5, 9, 8.5, 5, 12, 2.5);
        body.closeSubpath();
        painter.drawPath(body);
        painter.drawEllipse(QPointF(12, 9), 1.6, 1.6);
        painter.drawPolyline(QPolygonF({QPointF(9, 12.5), QPointF(6.5, 15.5), QPointF(6.5, 18), QPointF(9, 16.5)}));
        painter.drawPolyline(QPolygonF({QPointF(15, 12.5), QPointF(17.5, 15.5), QPointF(17.5, 18), QPointF(15, 16.5)}));
        // Set last, so that the body, window and fins stay outlines and only the flame is filled.
        painter.setBrush(colour);
        QPainterPath flame;
        flame.moveTo(10.5, 17.5);
        flame.lineTo(12, 21.5);
        flame.lineTo(13.5, 17.5);
        flame.closeSubpath();
        painter.drawPath(flame);
    });
}

} // namespace LessonIcons
