/*
 * Draws an icon by strokes on a transparent square and hands it back as a QIcon. dashboardIcon()
 * sets up the pen and drawDashboardIcon() picks the shapes, which rely on that pen and the empty
 * brush and set neither themselves.
 */
#include "features/affiliated/institution_dashboard/views/dashboard_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
// The shapes' coordinates lie on this square and run from 6 to 41, which leaves room for half the
// pen's width; changing the side does not rescale them.
constexpr int kDashboardIconSide = 48;

void drawClipboard(QPainter &p)
{
    p.drawRoundedRect(QRectF(11, 9, 26, 32), 3, 3);
    p.drawRoundedRect(QRectF(18, 6, 12, 6), 2, 2);
}

void drawDashboardIcon(QPainter &p, DashboardIcon icon)
{
    // No default case: an icon value without a case here leaves the pixmap empty.
    switch (icon) {
    case DashboardIcon::schedule:
        p.drawEllipse(QPointF(24, 24), 16, 16);
        p.drawLine(QPointF(24, 24), QPointF(24, 14));
        p.drawLine(QPointF(24, 24), QPointF(31, 28));
        break;
    case DashboardIcon::people:
        p.drawEllipse(QPointF(18, 17), 6, 6);
        p.drawEllipse(QPointF(32, 19), 5, 5);
        // Angles are in sixteenths of a degree, so 180 * 16 sweeps the upper half of the ellipse,
        // ending at y 36.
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
        // The outline is back at the top of the spine; this stroke draws the spine.
        book.lineTo(24, 40);
        p.drawPath(book);
        break;
    }
    case DashboardIcon::edit:
        p.drawPolygon(QPolygonF({QPointF(12, 36), QPointF(13, 29), QPointF(31, 11), QPointF(37, 17),
                                 QPointF(19, 35)}));
        p.drawLine(QPointF(27, 15), QPointF(33, 21));
        break;
    }
}
} // namespace

QIcon dashboardIcon(DashboardIcon icon, const QColor &colour)
{
    QPixmap pixmap(kDashboardIconSide, kDashboardIconSide);
    // A new pixmap's content is undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    drawDashboardIcon(painter, icon);
    // Ended before the pixmap is copied into the QIcon, while no painter is active on it.
    painter.end();
    return QIcon(pixmap);
}
