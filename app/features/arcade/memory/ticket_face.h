#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>

// One face of a memory board: its id (cards with the same id match), its label, and for picture
// faces the picture and the part of it that shows this face.
struct TicketFace
{
    QString id;
    QString label;
    QImage image;
    std::optional<QRectF> spriteRect;
};
