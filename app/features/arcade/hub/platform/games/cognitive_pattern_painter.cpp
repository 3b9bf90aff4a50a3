/*
 * Draws a pattern text as a square grid of cells. The text is parsed on each paint, and a text
 * that doesn't parse draws nothing. Every cell is painted in its own 100 × 100 coordinates, and
 * the painter's transform moves and scales it into place, so the cell code never deals with real
 * sizes.
 */
#include "features/arcade/hub/platform/games/cognitive_pattern_painter.h"

#include "features/services/game_kit/rules/cognitive_pattern.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace {
const QColor kPatternNavy = QColor::fromRgba(ArcadeColour::patternGround);
const QColor kPatternTeal = QColor::fromRgba(ArcadeColour::patternLine);
const QColor kPatternDot = QColor::fromRgba(ArcadeColour::patternDot);

// One cell in its 100 × 100 box.
void paintPatternCell(QPainter &painter, const QList<int> &cell)
{
    // The four numbers are shape, fill, dot corner and bar count. Shape and corner are used
    // directly as array indexes, so they must lie in 0..5 and 0..3.
    const int shape = cell.at(0);
    const bool filled = cell.at(1) == 1;
    const int corner = cell.at(2);
    const int bars = cell.at(3);

    QPainterPath background;
    background.addRoundedRect(QRectF(2, 2, 96, 96), 12, 12);
    painter.fillPath(background, kPatternNavy);

    painter.setPen(QPen(kPatternTeal, 4));
    painter.setBrush(filled ? QBrush(kPatternTeal) : QBrush(Qt::NoBrush));
    if (shape == 0) {
        painter.drawEllipse(QRectF(22, 22, 56, 56));
    } else {
        // Entry 0 is a placeholder, because the circle is drawn above.
        static constexpr int kVertices[] = {0, 3, 4, 4, 6, 10};
        const int count = kVertices[shape];
        // Shapes 2 and 3 both have four vertices: starting at 45 degrees gives a level square,
        // starting at the top gives a diamond.
        const double start = shape == 2 ? std::numbers::pi / 4 : -std::numbers::pi / 2;
        QPolygonF polygon;
        for (int j = 0; j < count; ++j) {
            // Shape 5 pulls every second vertex in to 17, which turns ten points into a
            // five-pointed star.
            const double radius = shape == 5 && j % 2 == 1 ? 17 : 31;
            const double angle = start + j * 2 * std::numbers::pi / count;
            polygon.append(QPointF(50 + radius * std::cos(angle), 50 + radius * std::sin(angle)));
        }
        painter.drawPolygon(polygon);
    }

    static const QPointF kDots[] = {{13, 13}, {87, 13}, {87, 87}, {13, 87}};
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPatternDot);
    painter.drawEllipse(kDots[corner], 5, 5);

    // The bars lie on top of the shape, so they are dark on a filled one and white on an outline.
    QPen bar(filled ? kPatternNavy : QColor(Qt::white), 3);
    bar.setCapStyle(Qt::RoundCap);
    painter.setPen(bar);
    const QList<double> heights = bars == 1 ? QList<double>{50} : bars == 2 ? QList<double>{45, 55} : QList<double>{};
    for (double y : heights)
        painter.drawLine(QPointF(43, y), QPointF(57, y));
}
} // namespace

void CognitivePatternPainter::paint(QPainter &painter, const QRectF &area) const
{
    const std::optional<QList<QList<int>>> cells = CognitivePattern::parse(m_text);
    if (!cells)
        return;
    // Nine cells give a grid of 3; rounding guards against a root that falls just below a whole
    // number.
    const int grid = int(std::lround(std::sqrt(double(cells->size()))));
    const double side = std::min(area.width(), area.height()) / grid;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < int(cells->size()); ++i) {
        painter.save();
        // Cells run row by row: in a grid of 3, cell 5 lands in column 2, row 1, counted from 0.
        painter.translate(area.left() + (i % grid) * side, area.top() + (i / grid) * side);
        painter.scale(side / 100, side / 100);
        paintPatternCell(painter, cells->at(i));
        painter.restore();
    }
    painter.restore();
}
