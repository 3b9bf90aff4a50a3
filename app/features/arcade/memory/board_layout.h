#pragma once

#include <QPointF>
#include <QSizeF>

// Where the cards of a board go: their size, the grid's top-left corner and the gap between
// neighbouring cards.
struct BoardLayout
{
    QSizeF cardSize;
    QPointF origin;
    double gap = 0;

    // The centre of the card in that column and row.
    QPointF positionFor(int column, int row) const
    {
        return QPointF(origin.x() + cardSize.width() / 2 + column * (cardSize.width() + gap),
                       origin.y() + cardSize.height() / 2 + row * (cardSize.height() + gap));
    }
};
