/*
 * Lays items out row by row in equal-width cells, with the column count chosen by a callback from
 * the available width. One routine both measures and places: it returns the total height, and
 * moves items only when asked, so the two results can't drift apart.
 */
#include "kit/family/family_grid_layout.h"

#include <QWidget>

#include <algorithm>

FamilyGridLayout::FamilyGridLayout(QWidget *parent, Columns columns, int horizontalGap, int verticalGap)
    : ArrangedLayout(parent), m_columns(std::move(columns)), m_horizontalGap(horizontalGap), m_verticalGap(verticalGap)
{
}

int FamilyGridLayout::columnsFor(int width) const
{
    // At least one column is guaranteed, which keeps the cell width division and the row loop
    // valid.
    return std::max(1, m_columns ? m_columns(width) : 1);
}

int FamilyGridLayout::cellWidthFor(int width) const
{
    const int columns = columnsFor(width);
    // With width 320, three columns and a gap of 10, a cell is (320 - 20) / 3 = 100; remainders
    // are dropped.
    int cell = std::max(0, (width - m_horizontalGap * (columns - 1)) / columns);
    if (m_maxCellWidth > 0)
        cell = std::min(cell, m_maxCellWidth);
    return cell;
}

QSize FamilyGridLayout::sizeHint() const
{
    int width = 0;
    for (QLayoutItem *item : items())
        width = std::max(width, item->sizeHint().width());
    return QSize(width, heightForWidth(std::max(width, 1)));
}

QSize FamilyGridLayout::minimumSize() const
{
    return QSize(0, 0);
}

int FamilyGridLayout::arrange(const QRect &outer, bool place) const
{
    // The contents margins are space around the whole grid.
    const QMargins margins = contentsMargins();
    const QRect rect(outer.left() + margins.left(), outer.top() + margins.top(),
                     std::max(0, outer.width() - margins.left() - margins.right()), 0);
    const int columns = columnsFor(rect.width());
    const int cell = cellWidthFor(rect.width());
    QList<QLayoutItem *> visible;
    for (QLayoutItem *item : items()) {
        // Empty items, such as hidden widgets, take no cell, so later ones move up.
        if (!item->isEmpty())
            visible.append(item);
    }
    int y = rect.top();
    for (qsizetype start = 0; start < visible.size(); start += columns) {
        const qsizetype end = std::min<qsizetype>(start + columns, visible.size());
        int rowHeight = 0;
        for (qsizetype i = start; i < end; ++i) {
            QLayoutItem *item = visible.at(i);
            const int height = item->hasHeightForWidth() ? item->heightForWidth(cell) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, height);
        }
        const int inRow = int(end - start);
        int x = rect.left();
        // Each row is centred by its own item count, so a short last row sits in the middle.
        if (m_centred)
            x += (rect.width() - (inRow * cell + (inRow - 1) * m_horizontalGap)) / 2;
        if (place) {
            for (qsizetype i = start; i < end; ++i) {
                visible.at(i)->setGeometry(QRect(x, y, cell, rowHeight));
                x += cell + m_horizontalGap;
            }
        }
        y += rowHeight + m_verticalGap;
    }
    // Takes back the gap added after the last row.
    if (!visible.isEmpty())
        y -= m_verticalGap;
    return y - outer.top() + margins.bottom();
}
