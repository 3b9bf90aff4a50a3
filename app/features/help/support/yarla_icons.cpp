/*
 * Draws the help feature's small icons in code, so that each can take the colour its caller asks
 * for. Both functions paint on a transparent 48 × 48 pixmap with antialiasing and wrap it in a
 * QIcon; one picks a shape by enum value, the other frames a short text. Nothing is cached, so
 * each call paints anew.
 */
#include "features/help/support/yarla_icons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QIcon yarlaIcon(YarlaIcon icon, const QColor &color)
{
    // Comes from a resource file, so the requested colour has no effect on it.
    if (icon == YarlaIcon::sparkle)
        return QIcon(QStringLiteral(":/assets/images/icons/sparkle.svg"));
    // QIcon scales a pixmap down on request but not up, so 48 is the largest size drawn. At 24 ×
    // 24 the stroke of 4 comes out 2 wide.
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
    case YarlaIcon::explore: {
        painter.drawEllipse(QRectF(6, 6, 36, 36));
        QPainterPath needle;
        needle.moveTo(31, 17);
        needle.lineTo(27, 27);
        needle.lineTo(17, 31);
        needle.lineTo(21, 21);
        needle.closeSubpath();
        // The brush is set after the ring is drawn, so the ring stays open and just the needle is
        // filled.
        painter.setBrush(color);
        painter.drawPath(needle);
        break;
    }
    case YarlaIcon::gameController:
        painter.drawRoundedRect(QRectF(4, 14, 40, 22), 11, 11);
        painter.drawLine(QPointF(14, 21), QPointF(14, 29));
        painter.drawLine(QPointF(10, 25), QPointF(18, 25));
        // Filled from here on, for the two dots; the outline before it was drawn without a brush.
        painter.setBrush(color);
        painter.drawEllipse(QPointF(31, 22), 1.5, 1.5);
        painter.drawEllipse(QPointF(36, 27), 1.5, 1.5);
        break;
    case YarlaIcon::search:
        painter.drawEllipse(QRectF(8, 8, 24, 24));
        painter.drawLine(QPointF(29, 29), QPointF(40, 40));
        break;
    case YarlaIcon::close:
        painter.drawLine(QPointF(12, 12), QPointF(36, 36));
        painter.drawLine(QPointF(36, 12), QPointF(12, 36));
        break;
    case YarlaIcon::arrowUpRight:
        painter.drawLine(QPointF(12, 36), QPointF(36, 12));
        painter.drawLine(QPointF(18, 12), QPointF(36, 12));
        painter.drawLine(QPointF(36, 12), QPointF(36, 30));
        break;
    case YarlaIcon::rocket: {
        QPainterPath body;
        body.moveTo(24, 4);
        body.cubicTo(33, 12, 33, 26, 30, 34);
        body.lineTo(18, 34);
        body.cubicTo(15, 26, 15, 12, 24, 4);
        painter.drawPath(body);
        painter.drawEllipse(QPointF(24, 18), 3, 3);
        painter.drawLine(QPointF(18, 28), QPointF(12, 36));
        painter.drawLine(QPointF(30, 28), QPointF(36, 36));
        painter.drawLine(QPointF(24, 38), QPointF(24, 44));
        break;
    }
    case YarlaIcon::tune:
        for (const qreal y : {12.0, 24.0, 36.0})
            painter.drawLine(QPointF(8, y), QPointF(40, y));
        painter.setBrush(color);
        painter.drawEllipse(QPointF(16, 12), 3.5, 3.5);
        painter.drawEllipse(QPointF(32, 24), 3.5, 3.5);
        painter.drawEllipse(QPointF(22, 36), 3.5, 3.5);
        break;
    case YarlaIcon::refresh: {
        QPainterPath arc;
        // Moves to the start of the arc first; otherwise arcTo() would draw a line to it from the
        // path's origin.
        arc.arcMoveTo(QRectF(8, 8, 32, 32), 60);
        // Angles run counter-clockwise from three o'clock, so this goes from 60° through 300° and
        // leaves a gap at the upper right. The start lies near (32, 10), where the two strokes of
        // the arrowhead meet.
        arc.arcTo(QRectF(8, 8, 32, 32), 60, 300);
        painter.drawPath(arc);
        painter.drawLine(QPointF(32, 10), QPointF(33, 19));
        painter.drawLine(QPointF(32, 10), QPointF(24, 12));
        break;
    }
    case YarlaIcon::arrowUp:
        painter.drawLine(QPointF(24, 40), QPointF(24, 9));
        painter.drawLine(QPointF(12, 20), QPointF(24, 8));
        painter.drawLine(QPointF(36, 20), QPointF(24, 8));
        break;
    case YarlaIcon::bug:
        painter.drawRoundedRect(QRectF(15, 14, 18, 26), 9, 9);
        painter.drawLine(QPointF(24, 20), QPointF(24, 38));
        // Three pairs of legs, each rising 3 towards its outer end: the pair at 20 ends at 17.
        for (const qreal y : {20.0, 27.0, 34.0}) {
            painter.drawLine(QPointF(15, y), QPointF(7, y - 3));
            painter.drawLine(QPointF(33, y), QPointF(41, y - 3));
        }
        painter.drawLine(QPointF(19, 14), QPointF(16, 7));
        painter.drawLine(QPointF(29, 14), QPointF(32, 7));
        break;
    case YarlaIcon::stop:
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(13, 13, 22, 22), 4, 4);
        break;
    case YarlaIcon::speaker: {
        QPainterPath cone;
        cone.moveTo(8, 19);
        cone.lineTo(16, 19);
        cone.lineTo(26, 10);
        cone.lineTo(26, 38);
        cone.lineTo(16, 29);
        cone.lineTo(8, 29);
        cone.closeSubpath();
        painter.drawPath(cone);
        // drawArc() counts in sixteenths of a degree: from -60°, a span of 120° opens the wave to
        // the right.
        painter.drawArc(QRectF(24, 16, 12, 16), -60 * 16, 120 * 16);
        painter.drawArc(QRectF(24, 10, 20, 28), -60 * 16, 120 * 16);
        break;
    }
    // Already returned above; the case keeps the switch complete for compilers that check enum
    // coverage.
    case YarlaIcon::sparkle:
        break;
    }
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

QIcon yarlaGlyphIcon(const QString &glyph, const QColor &color)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen colours the text as well as the frame.
    painter.setPen(QPen(color, 3));
    painter.drawRoundedRect(QRectF(4, 4, 40, 40), 10, 10);
    QFont font = painter.font();
    // The size is fixed and not fitted to the frame, so the 40 × 40 square suits a glyph of one or
    // two characters.
    font.setPixelSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(4, 4, 40, 40), Qt::AlignCenter, glyph);
    painter.end();
    return QIcon(pixmap);
}
