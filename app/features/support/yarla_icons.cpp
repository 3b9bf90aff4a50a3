/*
 * Makes icons in a given colour by painting line art on a transparent 48 by 48 pixmap, either one
 * of a fixed set of shapes or a short text in a rounded frame. The sparkle is the exception and
 * comes from an image resource.
 */
#include "features/support/yarla_icons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QIcon yarlaIcon(YarlaIcon icon, const QColor &color)
{
    // Returns before any painting, so `color` has no effect on the sparkle.
    if (icon == YarlaIcon::sparkle)
        return QIcon(QStringLiteral(":/assets/images/icons/sparkle.svg"));
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 4-wide pen reaches 2 beyond each outline: the circle from 6 to 42 below covers 4 to 44
    // and stays inside the pixmap.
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
        // The brush is set after the ring is drawn, so the ring stays hollow and only the needle
        // is filled.
        painter.setBrush(color);
        painter.drawPath(needle);
        break;
    }
    case YarlaIcon::gameController:
        painter.drawRoundedRect(QRectF(4, 14, 40, 22), 11, 11);
        painter.drawLine(QPointF(14, 21), QPointF(14, 29));
        painter.drawLine(QPointF(10, 25), QPointF(18, 25));
        // Same order here: the body is outlined first, then the two dots are filled.
        painter.setBrush(color);
        painter.drawEllipse(QPointF(31, 22), 1.5, 1.5);
        painter.drawEllipse(QPointF(36, 27), 1.5, 1.5);
        break;
    case YarlaIcon::search:
        painter.drawEllipse(QRectF(8, 8, 24, 24));
        // The lens has its centre at (20, 20) and radius 12, so its rim on the diagonal is near
        // 28.5; starting at 29 joins the handle to it.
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
        // The second curve ends at the starting point (24, 4), which closes the outline; its x
        // values mirror the first curve's around 24, as 15 does 33.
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
        // Each filled knob is centred on one of the three lines, at y 12, 24 and 36.
        painter.setBrush(color);
        painter.drawEllipse(QPointF(16, 12), 3.5, 3.5);
        painter.drawEllipse(QPointF(32, 24), 3.5, 3.5);
        painter.drawEllipse(QPointF(22, 36), 3.5, 3.5);
        break;
    case YarlaIcon::sparkle:
        break;
    }
    // Painting is ended before the pixmap is handed to the icon, so the painter is no longer
    // active on it when it is copied.
    painter.end();
    return QIcon(pixmap);
}

QIcon yarlaGlyphIcon(const QString &glyph, const QColor &color)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 3));
    // Frame and text share one rectangle, which keeps the glyph centred in the frame; the fixed
    // 20-pixel font takes about half its height, so it suits very short texts.
    painter.drawRoundedRect(QRectF(4, 4, 40, 40), 10, 10);
    QFont font = painter.font();
    font.setPixelSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(4, 4, 40, 40), Qt::AlignCenter, glyph);
    painter.end();
    return QIcon(pixmap);
}
