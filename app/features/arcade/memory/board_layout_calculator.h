#pragma once

#include "features/arcade/memory/board_layout.h"

// Fits a rows x columns grid of cards into a surface: gaps and margins by the surface's shorter
// side, cards 1.2 times as high as wide (square when compact), at most 160 and at least 1 wide,
// the grid centred across the width and in the band below the top inset.
class BoardLayoutCalculator
{
public:
    static BoardLayout calculate(int columns, QSizeF size, int rows, bool compact);
};
