#include "features/support/yarla_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QIcon yarlaIcon(YarlaIcon icon, const QColor &color)
{
    if (icon == YarlaIcon::sparkle)
        return QIcon(QStringLiteral(":/assets/images/icons/sparkle.svg"));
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
        painter.setBrush(color);
        painter.drawPath(needle);
        break;
    }
    case YarlaIcon::gameController:
        painter.drawRoundedRect(QRectF(4, 14, 40, 22), 11, 11);
        painter.drawLine(QPointF(14, 21), QPointF(14, 29));
        painter.drawLine(QPointF(10, 25), QPointF(18, 25));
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
    case YarlaIcon::sparkle:
        break;
    }
    painter.end();
    return QIcon(pixmap);
}
