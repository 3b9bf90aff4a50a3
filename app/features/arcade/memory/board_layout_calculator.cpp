/*
 * Takes the card width from whichever direction is tighter, then derives card height, grid extent
 * and origin from that one number; it keeps no state.
 */
#include "features/arcade/memory/board_layout_calculator.h"

#include <algorithm>

BoardLayout BoardLayoutCalculator::calculate(int columns, QSizeF size, int rows, bool compact)
{
    const double w = size.width();
    const double h = size.height();
    const double s = std::min(w, h);
    constexpr double top = 12;
    const double gap = compact && s < 430 ? 4 : s < 430 ? 6 : s < 760 ? 8 : 10;
    const double side = s < 430 ? 12 : s < 760 ? 18 : 24;
    const double bottom = s < 430 ? 16 : s < 760 ? 18 : 24;
    const double ratio = compact ? 1.0 : 1.2;
    const int cols = std::max(columns, 1);
    const int rowCount = std::max(rows, 1);
    const double fromColumns = (w - 2 * side - (cols - 1) * gap) / cols;
    // Dividing by the ratio turns a row's height into a width, so both limits can be compared. A 4
    // x 4 board on 400 x 600, not compact, gets 89.5 from the columns and about 115.4 from the
    // rows, so cards are 89.5 x 107.4.
    const double fromRows = (h - top - bottom - (rowCount - 1) * gap) / rowCount / ratio;
    const double cardWidth = std::clamp(std::min(fromColumns, fromRows), 1.0, 160.0);
    const double cardHeight = ratio * cardWidth;
    const double gridWidth = cols * cardWidth + (cols - 1) * gap;
    const double gridHeight = rowCount * cardHeight + (rowCount - 1) * gap;
    BoardLayout layout;
    layout.cardSize = QSizeF(cardWidth, cardHeight);
    layout.gap = gap;
    layout.origin = QPointF((w - gridWidth) / 2, (h - top - bottom - gridHeight) / 2 + top);
    return layout;
}
