/*
 * Places the tiles in a layout that asks columnsFor() for its column count, passing the current
 * text scale.
 */
#include "features/family/team_shop/team_reward_grid.h"

#include "kit/family/family_grid_layout.h"
#include "kit/ui/text_scale.h"

TeamRewardGrid::TeamRewardGrid(const QList<QWidget *> &tiles, QWidget *parent) : QWidget(parent)
{
    m_grid = new FamilyGridLayout(this, [this](int width) { return columnsFor(width, textScaleFactor(this)); }, kGap, kGap);
    m_grid->setContentsMargins(0, 0, 0, 0);
    for (QWidget *tile : tiles)
        m_grid->addWidget(tile);
}

int TeamRewardGrid::columnsFor(int width, double textScale)
{
    if (width < 340 || textScale > 1.4)
        return 1;
    return width >= 700 ? 3 : 2;
}

int TeamRewardGrid::tileWidthFor(int width, double textScale)
{
    const int columns = columnsFor(width, textScale);
    // The gaps come off before the division, which rounds down: 700 wide gives (700 - 28) / 3 =
    // 224.
    return (width - kGap * (columns - 1)) / columns;
}
