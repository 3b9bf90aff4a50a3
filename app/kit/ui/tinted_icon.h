#pragma once

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

// `icon` at `side` × `side` (at the screen's pixel ratio) drawn in one flat colour: its shape kept,
// every drawn pixel filled with `colour`. Null when the icon has no picture.
inline QPixmap tintedIconPixmap(const QIcon &icon, int side, const QColor &colour, qreal ratio)
{
    QPixmap pixmap = icon.pixmap(QSize(side, side), ratio);
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    return pixmap;
}
