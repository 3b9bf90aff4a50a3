#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// The picture sheet of the picture faces: 8 x 4 cells of 128 pixels on 1024 x 512. Cells 0 to 3
// hold the crew's pictures, cell 9 a comet, the others a symbol, each on a faint disc in the
// cell's colour.
class ZoraluneMemoryAtlas
{
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 512;
    static constexpr int kCells = 32;

    // The faces' names, by cell.
    static const QStringList &labels();
    // The crew picture assets of cells 0 to 3.
    static QStringList crewAssets();
    // The colour of cell `index`.
    static QColor cellColour(int index);
    // The cell's rectangle shrunk by 0.04 of a cell's width on every side.
    static QRectF spriteRect(int index, QSizeF sheet = QSizeF(kWidth, kHeight));

    // Fails (FormatException) when a crew picture cannot be read or decoded.
    static QCoro::Task<QImage> build();
};
