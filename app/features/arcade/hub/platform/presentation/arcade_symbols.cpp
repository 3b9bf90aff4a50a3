/*
 * Draws each symbol with plain painter calls in a 24 by 24 coordinate square and lets one
 * transform fit it to the wanted box. paintArcadeSymbol sets up that transform, and both the icon
 * maker and the fixed-size view go through it, so a symbol looks alike in each. A new symbol needs
 * an enumerator and a case in the switch.
 */
#include "features/arcade/hub/platform/presentation/arcade_symbols.h"

#include "kit/shared/lesson/lesson_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Symbols are designed on a 24-unit square.
void drawArcadeSymbol(QPainter &painter, ArcadeSymbol symbol, const QColor &colour)
{
    // The pen width is in symbol units too, so it grows with the box: 2 units become 4 px in a 48
    // px box.
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // There is no default case, so a compiler that checks enum switches can report a symbol left
    // without a drawing.
    switch (symbol) {
    case ArcadeSymbol::book: {
        QPainterPath left;
        left.moveTo(12, 6);
        left.cubicTo(9, 4, 5, 4, 3, 5);
        left.lineTo(3, 19);
        left.cubicTo(5, 18, 9, 18, 12, 20);
        painter.drawPath(left);
        // Mirror image of the left page about x = 12: each x becomes 24 - x, so 9 turns into 15
        // and 3 into 21.
        QPainterPath right;
        right.moveTo(12, 6);
        right.cubicTo(15, 4, 19, 4, 21, 5);
        right.lineTo(21, 19);
        right.cubicTo(19, 18, 15, 18, 12, 20);
        painter.drawPath(right);
        painter.drawLine(QPointF(12, 6), QPointF(12, 20));
        break;
    }
    case ArcadeSymbol::grid:
        for (const QPointF corner : {QPointF(4, 4), QPointF(13, 4), QPointF(4, 13), QPointF(13, 13)})
            painter.drawRoundedRect(QRectF(corner, QSizeF(7, 7)), 1.5, 1.5);
        break;
    case ArcadeSymbol::calculator:
        painter.drawRoundedRect(QRectF(5, 3, 14, 18), 2, 2);
        painter.drawRect(QRectF(8, 6, 8, 4));
        // The outlines above must stay hollow, so the brush is set only now, for the keys. Their
        // centres fall at x 8.5, 12 and 15.5 and at y 14 and 17.5.
        painter.setBrush(colour);
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 3; ++column)
                painter.drawEllipse(QPointF(8.5 + column * 3.5, 14 + row * 3.5), 0.8, 0.8);
        }
        break;
    case ArcadeSymbol::radar:
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        painter.drawEllipse(QPointF(12, 12), 5, 5);
        painter.drawLine(QPointF(12, 12), QPointF(18, 6));
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(12, 12), 1.2, 1.2);
        break;
    case ArcadeSymbol::puzzle: {
        QPainterPath piece;
        piece.moveTo(4, 8);
        piece.lineTo(9, 8);
        // Positive angles run counter-clockwise, so -180 from the left point goes over the top.
        // arcTo first joins the current point (9, 8) to the arc's start (9, 6) and ends at (13,
        // 6).
        piece.arcTo(QRectF(9, 4, 4, 4), 180, -180);
        piece.lineTo(18, 8);
        piece.lineTo(18, 12);
        // Starts at the top of its box, (20, 12), and bulges right through (22, 14) to (20, 16).
        piece.arcTo(QRectF(18, 12, 4, 4), 90, -180);
        piece.lineTo(18, 20);
        piece.lineTo(4, 20);
        piece.closeSubpath();
        painter.drawPath(piece);
        break;
    }
    case ArcadeSymbol::rocket:
        // This icon paints itself into the same 24-unit square, so the transform set by the caller
        // scales it like the other symbols.
        LessonIcons::rocket(colour).paint(&painter, QRect(0, 0, 24, 24));
        break;
    case ArcadeSymbol::play:
        LessonIcons::play(colour).paint(&painter, QRect(0, 0, 24, 24));
        break;
    case ArcadeSymbol::hourglass:
        painter.drawLine(QPointF(6, 3), QPointF(18, 3));
        painter.drawLine(QPointF(6, 21), QPointF(18, 21));
        painter.drawLine(QPointF(7, 3), QPointF(17, 21));
        painter.drawLine(QPointF(17, 3), QPointF(7, 21));
        break;
    case ArcadeSymbol::lock:
        painter.drawRoundedRect(QRectF(5, 10, 14, 11), 2, 2);
        // drawArc counts in sixteenths of a degree. The upper half of this ellipse ends at (8, 10)
        // and (16, 10), right on the body's top edge.
        painter.drawArc(QRectF(8, 4, 8, 12), 0, 180 * 16);
        break;
    case ArcadeSymbol::travelExplore:
        painter.drawEllipse(QPointF(10, 10), 7, 7);
        painter.drawEllipse(QRectF(7, 3, 6, 14));
        painter.drawLine(QPointF(3, 10), QPointF(17, 10));
        painter.drawEllipse(QPointF(17, 17), 3, 3);
        painter.drawLine(QPointF(19, 19), QPointF(22, 22));
        break;
    case ArcadeSymbol::school: {
        QPainterPath cap;
        cap.moveTo(2, 9);
        cap.lineTo(12, 4);
        cap.lineTo(22, 9);
        cap.lineTo(12, 14);
        cap.closeSubpath();
        painter.drawPath(cap);
        // Starting at 180 degrees and sweeping another 180 gives the lower half, from (6, 13) down
        // through (12, 18) to (18, 13).
        painter.drawArc(QRectF(6, 8, 12, 10), 180 * 16, 180 * 16);
        painter.drawLine(QPointF(21, 9), QPointF(21, 16));
        break;
    }
    case ArcadeSymbol::upcoming:
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        painter.drawLine(QPointF(12, 7), QPointF(12, 12));
        painter.drawLine(QPointF(12, 12), QPointF(15.5, 14));
        break;
    }
}

} // namespace

void paintArcadeSymbol(QPainter &painter, ArcadeSymbol symbol, const QRectF &box, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    // The two axes scale separately, so a box that is not square stretches the symbol: 48 by 24
    // doubles only the width.
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    drawArcadeSymbol(painter, symbol, colour);
    painter.restore();
}

QIcon arcadeSymbolIcon(ArcadeSymbol symbol, const QColor &colour)
{
    QPixmap pixmap(48, 48);
    // A new pixmap has undefined contents, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintArcadeSymbol(painter, symbol, QRectF(0, 0, 48, 48), colour);
    // The painter must let go of the pixmap before the icon takes it.
    painter.end();
    return QIcon(pixmap);
}

ArcadeSymbolView::ArcadeSymbolView(ArcadeSymbol symbol, const QColor &colour, int size, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_colour(colour)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ArcadeSymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintArcadeSymbol(painter, m_symbol, QRectF(rect()), m_colour);
}
