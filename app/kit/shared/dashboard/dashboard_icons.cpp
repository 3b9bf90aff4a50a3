#include "kit/shared/dashboard/dashboard_icons.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
constexpr int kDashboardIconSide = 48;

void drawClipboard(QPainter &p)
{
    p.drawRoundedRect(QRectF(11, 9, 26, 32), 3, 3);
    p.drawRoundedRect(QRectF(18, 6, 12, 6), 2, 2);
}

void drawDashboardIcon(QPainter &p, DashboardIcon icon)
{
    switch (icon) {
    case DashboardIcon::schedule:
        p.drawEllipse(QPointF(24, 24), 16, 16);
        p.drawLine(QPointF(24, 24), QPointF(24, 14));
        p.drawLine(QPointF(24, 24), QPointF(31, 28));
        break;
    case DashboardIcon::people:
        p.drawEllipse(QPointF(18, 17), 6, 6);
        p.drawEllipse(QPointF(32, 19), 5, 5);
        p.drawArc(QRectF(7, 27, 22, 18), 0, 180 * 16);
        p.drawArc(QRectF(25, 29, 16, 14), 0, 180 * 16);
        break;
    case DashboardIcon::assignmentTurnedIn:
        drawClipboard(p);
        p.drawPolyline(QPolygonF({QPointF(17, 26), QPointF(22, 31), QPointF(31, 21)}));
        break;
    case DashboardIcon::assessment:
        p.drawRoundedRect(QRectF(9, 9, 30, 30), 3, 3);
        p.drawLine(QPointF(17, 32), QPointF(17, 24));
        p.drawLine(QPointF(24, 32), QPointF(24, 16));
        p.drawLine(QPointF(31, 32), QPointF(31, 28));
        break;
    case DashboardIcon::assignment:
        drawClipboard(p);
        p.drawLine(QPointF(17, 20), QPointF(31, 20));
        p.drawLine(QPointF(17, 26), QPointF(31, 26));
        p.drawLine(QPointF(17, 32), QPointF(26, 32));
        break;
    case DashboardIcon::stories: {
        QPainterPath book;
        book.moveTo(24, 14);
        book.cubicTo(19, 10, 12, 10, 7, 12);
        book.lineTo(7, 38);
        book.cubicTo(12, 36, 19, 36, 24, 40);
        book.cubicTo(29, 36, 36, 36, 41, 38);
        book.lineTo(41, 12);
        book.cubicTo(36, 10, 29, 10, 24, 14);
        book.lineTo(24, 40);
        p.drawPath(book);
        break;
    }
    case DashboardIcon::edit:
        p.drawPolygon(QPolygonF({QPointF(12, 36), QPointF(13, 29), QPointF(31, 11), QPointF(37, 17),
                                 QPointF(19, 35)}));
        p.drawLine(QPointF(27, 15), QPointF(33, 21));
        break;
    case DashboardIcon::notifications: {
        QPainterPath bell;
        bell.moveTo(12, 34);
        bell.lineTo(36, 34);
        bell.cubicTo(33, 30, 33, 27, 33, 22);
        bell.cubicTo(33, 16, 29, 12, 24, 12);
        bell.cubicTo(19, 12, 15, 16, 15, 22);
        bell.cubicTo(15, 27, 15, 30, 12, 34);
        p.drawPath(bell);
        p.drawArc(QRectF(20, 34, 8, 6), 180 * 16, 180 * 16);
        p.drawArc(QRectF(6, 12, 10, 14), 100 * 16, 70 * 16);
        p.drawArc(QRectF(32, 12, 10, 14), 10 * 16, 70 * 16);
        break;
    }
    case DashboardIcon::tune:
        for (int row = 0; row < 3; ++row) {
            const qreal y = 14 + row * 10;
            const qreal knob = row == 1 ? 30 : 18;
            p.drawLine(QPointF(10, y), QPointF(38, y));
            p.drawEllipse(QPointF(knob, y), 3, 3);
        }
        break;
    case DashboardIcon::autoFix:
        p.drawLine(QPointF(12, 38), QPointF(32, 18));
        p.drawLine(QPointF(29, 15), QPointF(35, 21));
        p.drawLine(QPointF(14, 10), QPointF(14, 18));
        p.drawLine(QPointF(10, 14), QPointF(18, 14));
        p.drawLine(QPointF(36, 30), QPointF(36, 38));
        p.drawLine(QPointF(32, 34), QPointF(40, 34));
        break;
    case DashboardIcon::autoAwesome: {
        QPainterPath star;
        star.moveTo(20, 10);
        star.quadTo(22, 22, 32, 24);
        star.quadTo(22, 26, 20, 38);
        star.quadTo(18, 26, 8, 24);
        star.quadTo(18, 22, 20, 10);
        p.drawPath(star);
        p.drawLine(QPointF(35, 8), QPointF(35, 16));
        p.drawLine(QPointF(31, 12), QPointF(39, 12));
        break;
    }
    case DashboardIcon::trophy:
        p.drawLine(QPointF(15, 10), QPointF(33, 10));
        p.drawArc(QRectF(15, 0, 18, 30), 180 * 16, 180 * 16);
        p.drawArc(QRectF(8, 12, 10, 10), 90 * 16, 180 * 16);
        p.drawArc(QRectF(30, 12, 10, 10), 270 * 16, 180 * 16);
        p.drawLine(QPointF(24, 30), QPointF(24, 36));
        p.drawLine(QPointF(16, 38), QPointF(32, 38));
        break;
    case DashboardIcon::systemUpdate:
        p.drawRoundedRect(QRectF(14, 6, 20, 36), 3, 3);
        p.drawLine(QPointF(24, 14), QPointF(24, 30));
        p.drawPolyline(QPolygonF({QPointF(18, 24), QPointF(24, 30), QPointF(30, 24)}));
        break;
    case DashboardIcon::policy: {
        QPainterPath shield;
        shield.moveTo(24, 6);
        shield.lineTo(38, 12);
        shield.cubicTo(38, 26, 33, 36, 24, 42);
        shield.cubicTo(15, 36, 10, 26, 10, 12);
        shield.closeSubpath();
        p.drawPath(shield);
        p.drawEllipse(QPointF(23, 22), 5, 5);
        p.drawLine(QPointF(27, 26), QPointF(31, 30));
        break;
    }
    case DashboardIcon::palette:
        p.drawEllipse(QPointF(24, 24), 16, 16);
        p.drawEllipse(QPointF(17, 20), 2, 2);
        p.drawEllipse(QPointF(24, 15), 2, 2);
        p.drawEllipse(QPointF(31, 20), 2, 2);
        p.drawEllipse(QPointF(28, 31), 3, 3);
        break;
    case DashboardIcon::contrast: {
        p.drawEllipse(QPointF(24, 24), 16, 16);
        QPainterPath half;
        half.moveTo(24, 8);
        half.arcTo(QRectF(8, 8, 32, 32), 90, 180);
        half.closeSubpath();
        p.fillPath(half, p.pen().color());
        break;
    }
    case DashboardIcon::logout:
        p.drawPolyline(QPolygonF({QPointF(22, 10), QPointF(10, 10), QPointF(10, 38), QPointF(22, 38)}));
        p.drawLine(QPointF(18, 24), QPointF(38, 24));
        p.drawPolyline(QPolygonF({QPointF(31, 17), QPointF(38, 24), QPointF(31, 31)}));
        break;
    case DashboardIcon::openInNew:
        p.drawPolyline(QPolygonF({QPointF(22, 10), QPointF(10, 10), QPointF(10, 38), QPointF(38, 38), QPointF(38, 26)}));
        p.drawLine(QPointF(22, 26), QPointF(38, 10));
        p.drawPolyline(QPolygonF({QPointF(28, 10), QPointF(38, 10), QPointF(38, 20)}));
        break;
    case DashboardIcon::dashboard:
        p.drawRoundedRect(QRectF(9, 9, 13, 17), 2, 2);
        p.drawRoundedRect(QRectF(26, 9, 13, 10), 2, 2);
        p.drawRoundedRect(QRectF(9, 30, 13, 9), 2, 2);
        p.drawRoundedRect(QRectF(26, 23, 13, 16), 2, 2);
        break;
    case DashboardIcon::factCheck:
        p.drawRoundedRect(QRectF(7, 10, 34, 28), 3, 3);
        p.drawLine(QPointF(13, 19), QPointF(22, 19));
        p.drawLine(QPointF(13, 26), QPointF(22, 26));
        p.drawPolyline(QPolygonF({QPointF(26, 25), QPointF(29, 29), QPointF(36, 20)}));
        break;
    case DashboardIcon::deleteBin:
        p.drawLine(QPointF(10, 14), QPointF(38, 14));
        p.drawPolyline(QPolygonF({QPointF(19, 14), QPointF(20, 9), QPointF(28, 9), QPointF(29, 14)}));
        p.drawPolyline(QPolygonF({QPointF(13, 14), QPointF(15, 39), QPointF(33, 39), QPointF(35, 14)}));
        p.drawLine(QPointF(21, 20), QPointF(21, 33));
        p.drawLine(QPointF(27, 20), QPointF(27, 33));
        break;
    case DashboardIcon::playCircle:
        p.drawEllipse(QPointF(24, 24), 16, 16);
        p.drawPolygon(QPolygonF({QPointF(20, 16), QPointF(32, 24), QPointF(20, 32)}));
        break;
    case DashboardIcon::ticket: {
        QPainterPath stub;
        stub.moveTo(6, 14);
        stub.lineTo(42, 14);
        stub.lineTo(42, 20);
        stub.arcTo(QRectF(38, 20, 8, 8), 90, 180);
        stub.lineTo(42, 34);
        stub.lineTo(6, 34);
        stub.lineTo(6, 28);
        stub.arcTo(QRectF(2, 20, 8, 8), 270, 180);
        stub.closeSubpath();
        p.drawPath(stub);
        p.drawLine(QPointF(30, 17), QPointF(30, 31));
        break;
    }
    case DashboardIcon::refresh:
        p.drawArc(QRectF(10, 10, 28, 28), 60 * 16, 290 * 16);
        p.drawPolyline(QPolygonF({QPointF(30, 8), QPointF(32, 13), QPointF(27, 15)}));
        break;
    case DashboardIcon::info:
        p.drawEllipse(QPointF(24, 24), 16, 16);
        p.drawLine(QPointF(24, 22), QPointF(24, 32));
        p.drawPoint(QPointF(24, 16));
        break;
    }
}
} // namespace

QIcon dashboardIcon(DashboardIcon icon, const QColor &colour)
{
    // Long lists draw the same few icons on every row: each is painted once per colour. Kept as
    // images, which may outlive the application object, unlike pixmaps.
    static QHash<QPair<int, QRgb>, QImage> s_drawn;
    const QPair<int, QRgb> key(int(icon), colour.rgba());
    auto found = s_drawn.constFind(key);
    if (found == s_drawn.constEnd()) {
        QImage image(kDashboardIconSide, kDashboardIconSide, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        drawDashboardIcon(painter, icon);
        painter.end();
        found = s_drawn.insert(key, image);
    }
    return QIcon(QPixmap::fromImage(*found));
}
