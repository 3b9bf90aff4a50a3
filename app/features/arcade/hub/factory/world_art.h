#pragma once

#include <QString>

class QPainter;
class QRectF;
struct ZoraluneWorld;

// Draws the small vector sprites of the Zoralune worlds in their world's colours, from shapes
// only. Each sprite is designed in a 100 x 100 square (x to the right, y downward).
class WorldArt
{
public:
    WorldArt() = delete;

    // Draws `kind` so that its design square fills `rect`. `happy` gives characters a wide smile,
    // `lean` (radians) tilts the sprite about the centre of `rect`, and `phase` drives the small
    // animations of characters, gears and flames. A kind without a sprite of its own draws a plain
    // tile. The painter is left as it was found.
    static void sprite(QPainter &painter, const QString &kind, const QRectF &rect, const ZoraluneWorld &world,
                       bool happy = false, double lean = 0, double phase = 0);
};
