#pragma once

#include <QList>
#include <QWidget>

class FamilyGridLayout;

// The shop's cards in one, two or three equal columns, 14 apart, in the order given.
class TeamRewardGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kGap = 14;

    explicit TeamRewardGrid(const QList<QWidget *> &tiles, QWidget *parent = nullptr);

    // 1 below 340 wide or above text scale 1.4, else 3 from 700 wide, else 2.
    static int columnsFor(int width, double textScale);
    static int tileWidthFor(int width, double textScale);
    FamilyGridLayout *grid() const { return m_grid; }

private:
    FamilyGridLayout *m_grid;
};
