#pragma once

#include "kit/ui/arranged_layout.h"

#include <functional>

// Items in rows of equal-width cells: the column count comes from the width (and whatever else the
// owner reads), cells are (width - gap x (columns - 1)) / columns wide, capped at `maxCellWidth`
// when one is set, and a row is as tall as its tallest item. With `centred`, each row is centred.
// The contents margins are kept around the whole grid.
class FamilyGridLayout : public ArrangedLayout
{
public:
    using Columns = std::function<int(int width)>;

    FamilyGridLayout(QWidget *parent, Columns columns, int horizontalGap, int verticalGap);

    void setCentred(bool centred) { m_centred = centred; }
    void setMaxCellWidth(int width) { m_maxCellWidth = width; }
    int columnsFor(int width) const;
    int cellWidthFor(int width) const;

    QSize sizeHint() const override;
    QSize minimumSize() const override;

protected:
    int arrange(const QRect &rect, bool place) const override;

private:
    Columns m_columns;
    int m_horizontalGap;
    int m_verticalGap;
    bool m_centred = false;
    int m_maxCellWidth = 0;
};
