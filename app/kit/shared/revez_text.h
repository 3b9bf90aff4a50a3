#pragma once

#include <QString>

// Revez as learners read them: thousandths of a Revez written with at most three decimals and no
// trailing zeros or bare point (1500 → "1.5", 2000 → "2", 5 → "0.005").
QString revezText(qint64 units);
