/*
 * Draws every sprite from ovals, rounded boxes and paths in a 100 x 100 design square.
 * WorldArt::sprite maps that square onto the target rectangle, then draw() picks a shape function
 * by kind. The shape functions take their colours mostly from the world's palette and paint back
 * to front, so the order of calls inside them decides what covers what. The helpers set pen and
 * brush anew for each shape, and sprite() restores the painter at the end.
 */
#include "features/arcade/hub/factory/world_art.h"

#include "features/arcade/hub/factory/zoralune_world.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRectF>
#include <QtMath>

#include <cmath>
#include <numbers>

namespace world_art_detail {
namespace {
const QColor kWhite = QColor::fromRgba(ArcadeColour::text);
const QColor kBrightCyan = QColor::fromRgba(ArcadeColour::worldGlow);

// Scales the alpha the colour already has instead of replacing it: alpha 0.5 faded by 0.8 becomes
// 0.4.
QColor faded(QColor colour, double opacity)
{
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

QColor shadowColour()
{
    return faded(QColor::fromRgba(ArcadeColour::shade), 0.26);
}

// Box given as left-right x top-bottom, the way the sprites are described.
QRectF box(double left, double right, double top, double bottom)
{
    // For example, box(12, 88, 83, 96) starts at (12, 83) and is 76 wide and 13 high.
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

void solid(QPainter &p, const QBrush &brush)
{
    // Clears any pen left by line() or lowerHalf(), which would otherwise outline the next filled
    // shape.
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
}

void oval(QPainter &p, const QRectF &rect, const QBrush &brush)
{
    solid(p, brush);
    p.drawEllipse(rect);
}

void rounded(QPainter &p, const QRectF &rect, double radius, const QBrush &brush)
{
    solid(p, brush);
    p.drawRoundedRect(rect, radius, radius);
}

void circle(QPainter &p, QPointF centre, double radius, const QBrush &brush)
{
    oval(p, QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), brush);
}

void shape(QPainter &p, const QPainterPath &path, const QBrush &brush)
{
    solid(p, brush);
    p.drawPath(path);
}

void polygon(QPainter &p, std::initializer_list<QPointF> corners, const QBrush &brush)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(corners)));
    path.closeSubpath();
    shape(p, path, brush);
}

void line(QPainter &p, QPointF from, QPointF to, double width, const QColor &colour)
{
    // Flat caps end the stroke exactly at its two points, with nothing added to the length.
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawLine(from, to);
}

// The lower half of the ellipse in `rect`, stroked.
void lowerHalf(QPainter &p, const QRectF &rect, double width, const QColor &colour)
{
    QPainterPath path;
    // Qt measures arc angles counter-clockwise from three o'clock, so a sweep of -180 runs
    // clockwise through the bottom to nine o'clock.
    path.arcMoveTo(rect, 0);
    path.arcTo(rect, 0, -180);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// Spreads the colours evenly from left to right, in the same design units as the shapes: three
// colours land at 0, 0.5 and 1. A single colour goes to 0, which avoids dividing by zero.
QLinearGradient acrossX(double from, double to, std::initializer_list<QColor> colours)
{
    QLinearGradient gradient(from, 0, to, 0);
    const qsizetype last = qsizetype(colours.size()) - 1;
    qsizetype i = 0;
    for (const QColor &colour : colours)
        gradient.setColorAt(last > 0 ? double(i++) / double(last) : 0.0, colour);
    return gradient;
}

// A rectangle with corners of radius 14, shaded from `first` at its top left to `second` at its
// bottom right.
void shine(QPainter &p, const QRectF &rect, const QColor &first, const QColor &second)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, first);
    gradient.setColorAt(1, second);
    rounded(p, rect, 14, gradient);
}

void shuttle(QPainter &p, const ZoraluneWorld &w)
{
    oval(p, box(12, 88, 83, 96), shadowColour());

    // The fins mirror about x = 50 (34 and 66, 4 and 96, 25 and 75), so a point moved on one side
    // needs its partner moved too. The body is drawn later and covers their inner part.
    QPainterPath fins;
    fins.moveTo(34, 45);
    fins.lineTo(4, 84);
    fins.quadTo(25, 90, 42, 72);
    fins.lineTo(58, 72);
    fins.quadTo(75, 90, 96, 84);
    fins.lineTo(66, 45);
    fins.closeSubpath();
    shape(p, fins, w.palette[3]);

    QPainterPath body;
    body.moveTo(50, 3);
    body.quadTo(84, 46, 66, 87);
    body.lineTo(34, 87);
    body.quadTo(16, 46, 50, 3);
    body.closeSubpath();
    shape(p, body, acrossX(22, 82, {kWhite, w.palette[3], w.palette[1]}));

    oval(p, box(35, 65, 29, 61), w.palette[0]);
    oval(p, box(40, 53, 33, 45), faded(kWhite, 0.7));
    rounded(p, box(39, 61, 78, 92), 4, w.palette[0]);
}

void saucer(QPainter &p, const ZoraluneWorld &w)
{
    oval(p, box(10, 90, 70, 86), shadowColour());
    // The dome comes before the two hull ovals, which hide its lower part.
    oval(p, box(27, 73, 15, 63), faded(w.palette[3], 0.8));
    oval(p, box(36, 55, 21, 37), faded(kWhite, 0.7));
    oval(p, box(1, 99, 42, 77), w.palette[1]);
    oval(p, box(2, 98, 35, 66), w.palette[3]);
    for (int i = 0; i < 5; ++i) {
        // The five lights start at x = 12, 28, 44, 60 and 76, with white at both ends and in the
        // middle.
        const double left = 12 + 16 * i;
        oval(p, box(left, left + 7, 53, 58), i % 2 == 0 ? kWhite : w.palette[0]);
    }
}

void rover(QPainter &p, const ZoraluneWorld &w)
{
    rounded(p, box(8, 26, 28, 90), 6, w.palette[0]);
    rounded(p, box(74, 92, 28, 90), 6, w.palette[0]);
    // The body overlaps each side block by 4 units (22 to 26 and 74 to 78), so no gap shows
    // between them.
    shine(p, box(22, 78, 8, 92), kWhite, w.palette[3]);
    rounded(p, box(29, 71, 22, 48), 6, w.palette[0]);
    rounded(p, box(30, 70, 59, 74), 5, w.palette[1]);
    oval(p, box(28, 40, 10, 17), kWhite);
    oval(p, box(60, 72, 10, 17), kWhite);
}

void character(QPainter &p, const ZoraluneWorld &w, bool robot, bool happy, double phase)
{
    // The bob runs between -2 and 2 and is 0 at phase 0, the resting pose. It moves the body,
    // head, eyes and mouth, while the shadow, feet, ears and antenna stay still.
    const double b = 2 * std::sin(5 * phase);
    oval(p, box(12, 88, 87, 97), shadowColour());
    rounded(p, box(25, 75, 57 + b, 89 + b), 14, w.palette[1]);
    // The corner radius sets the two characters apart: 12 gives the robot a boxy head, 28 gives
    // the alien a round one.
    rounded(p, box(18, 82, 13 + b, 66 + b), robot ? 12 : 28, w.palette[3]);
    if (robot) {
        line(p, QPointF(50, 15), QPointF(50, 4), 4, w.palette[3]);
        circle(p, QPointF(50, 4), 4, kWhite);
    } else {
        oval(p, box(8, 26, 26, 51), w.palette[3]);
        oval(p, box(74, 92, 26, 51), w.palette[3]);
    }
    oval(p, box(30, 44, 30 + b, 48 + b), w.palette[0]);
    oval(p, box(56, 70, 30 + b, 48 + b), w.palette[0]);
    oval(p, box(33, 38, 32 + b, 38 + b), kWhite);
    oval(p, box(59, 64, 32 + b, 38 + b), kWhite);
    // Only the lower half of the ellipse is stroked, so the mouth dips by half this height: 6
    // units when happy, otherwise 2.
    const double h = happy ? 12 : 4;
    lowerHalf(p, box(42, 59, 46 + b, 46 + b + h), 3, w.palette[0]);
    rounded(p, box(24, 45, 83, 95), 5, w.palette[3]);
    rounded(p, box(55, 76, 83, 95), 5, w.palette[3]);
}

void planet(QPainter &p, const ZoraluneWorld &w)
{
    oval(p, box(20, 85, 8, 78), w.palette[1]);
    const QRectF area = box(18, 85, 7, 74);
    const QPointF middle = area.center();
    // Halfway between the centre (51.5, 40.5) and the top left corner (18, 7), which is (34.75,
    // 23.75). The light spot therefore sits up and to the left, and whatever lies more than 33.5
    // from it takes the darkest stop, leaving the lower right in shade.
    const QPointF focus((middle.x() + area.left()) / 2, (middle.y() + area.top()) / 2);
    QRadialGradient gradient(focus, std::min(area.width(), area.height()) / 2);
    gradient.setColorAt(0, w.palette[3]);
    gradient.setColorAt(0.5, w.palette[1]);
    gradient.setColorAt(1, w.palette[0]);
    circle(p, QPointF(51, 41), 33, gradient);
    // Only the front half of the ring is drawn, over the planet, so the ring seems to pass behind
    // it.
    lowerHalf(p, box(0, 100, 30, 68), 7, faded(w.palette[3], 0.85));
    oval(p, box(35, 46, 18, 24), faded(kWhite, 0.3));
}

void gem(QPainter &p, const ZoraluneWorld &w)
{
    polygon(p, {{48, 5}, {80, 34}, {70, 81}, {45, 96}, {18, 65}, {21, 30}},
            acrossX(15, 85, {kWhite, w.palette[3], w.palette[1]}));
    // A translucent facet over the right side. It shares four corners with the outline and adds
    // (43, 62) inside it, where the highlight line below also ends.
    polygon(p, {{48, 5}, {43, 62}, {45, 96}, {70, 81}, {80, 34}}, faded(w.palette[3], 0.45));
    line(p, QPointF(22, 31), QPointF(43, 62), 2, faded(kWhite, 0.7));
}

void asteroid(QPainter &p, const ZoraluneWorld &w)
{
    oval(p, box(5, 95, 15, 90), w.palette[2]);
    // Each crater starts with a dark translucent oval; the larger one gets a lighter oval set
    // inside it, which leaves a rim.
    oval(p, box(18, 61, 25, 60), faded(w.palette[0], 0.4));
    oval(p, box(24, 59, 29, 54), w.palette[1]);
    oval(p, box(61, 81, 60, 74), faded(w.palette[0], 0.4));
}

void volcano(QPainter &p, const ZoraluneWorld &w)
{
    polygon(p, {{4, 90}, {37, 15}, {62, 15}, {97, 90}}, w.palette[2]);
    // The lava shares the summit edge from (37, 15) to (62, 15) with the cone, and its tips stay
    // within the slopes.
    polygon(p, {{37, 15}, {62, 15}, {73, 61}, {56, 43}, {47, 77}, {39, 44}, {27, 50}}, w.palette[3]);
}

void plant(QPainter &p, const ZoraluneWorld &w)
{
    line(p, QPointF(50, 95), QPointF(50, 30), 7, w.palette[3]);
    // The leaves follow the stem so that they cover its upper part.
    oval(p, box(8, 51, 32, 62), w.palette[1]);
    oval(p, box(46, 92, 15, 51), w.palette[3]);
    oval(p, box(25, 68, 0, 28), w.palette[3]);
    oval(p, box(36, 48, 4, 12), faded(kWhite, 0.38));
}

void tower(QPainter &p, const ZoraluneWorld &w)
{
    shine(p, box(13, 87, 9, 98), w.palette[1], w.palette[0]);
    // Three equal bands, 23 units apart; the last ends at y = 75.
    for (const double top : {20.0, 43.0, 66.0})
        rounded(p, box(24, 74, top, top + 9), 3, w.palette[3]);
}

void gear(QPainter &p, const ZoraluneWorld &w, double phase)
{
    p.save();
    p.translate(50, 50);
    // The phase is turned into radians, then into the degrees QPainter expects. A full turn takes
    // a phase change of about 42.
    p.rotate(qRadiansToDegrees(0.15 * phase));
    for (int i = 0; i < 8; ++i) {
        // Saved and restored per tooth, so each angle counts from the gear's own rotation. Without
        // this the turns would add up and the teeth would be unevenly spaced.
        p.save();
        p.rotate(45.0 * i);
        rounded(p, box(19, 47, -11, 11), 4, w.palette[3]);
        p.restore();
    }
    // Back to plain design coordinates before the discs, which are centred at (50, 50). The large
    // disc covers the inner ends of the teeth, leaving 16 units (31 to 47) showing.
    p.restore();
    circle(p, QPointF(50, 50), 31, w.palette[3]);
    circle(p, QPointF(50, 50), 15, w.palette[0]);
}

void cloud(QPainter &p, const ZoraluneWorld &w)
{
    // The index is taken as radians, giving centre heights of about 50, 60.1, 60.9 and 51.7: a
    // fixed, uneven row. The half-transparent puffs look denser where they overlap.
    for (int i = 0; i < 4; ++i)
        circle(p, QPointF(22 + 19 * i, 50 + 12 * std::sin(double(i))), 24, faded(w.palette[3], 0.5));
}

void powerup(QPainter &p, const ZoraluneWorld &w)
{
    QPainterPath shield;
    shield.moveTo(50, 4);
    shield.lineTo(86, 20);
    shield.lineTo(79, 65);
    shield.quadTo(66, 86, 50, 97);
    shield.quadTo(34, 86, 21, 65);
    shield.lineTo(14, 20);
    shield.closeSubpath();
    shape(p, shield, w.palette[3]);
    // The bolt lies over the shield, whose two sides mirror about x = 50.
    polygon(p, {{54, 20}, {35, 55}, {49, 55}, {43, 79}, {67, 44}, {52, 44}}, w.palette[0]);
}

void treasure(QPainter &p, const ZoraluneWorld &w)
{
    shine(p, box(8, 92, 37, 91), w.palette[3], w.palette[1]);
    // The lid covers the top of the chest down to y = 52, and the clasp drawn next spans that
    // joint.
    rounded(p, box(8, 92, 14, 52), 13, w.palette[3]);
    rounded(p, box(43, 58, 37, 61), 4, w.palette[0]);
}

void thruster(QPainter &p, double phase)
{
    QPainterPath flame;
    flame.moveTo(17, 0);
    // The tip flickers between y = 76 and 96, inside the 100 units over which the gradient fades
    // out. The flame takes no world, so its colours are the same everywhere.
    flame.quadTo(12, 40, 50, 86 + 10 * std::sin(23 * phase));
    flame.quadTo(88, 40, 83, 0);
    flame.closeSubpath();
    QLinearGradient gradient(0, 0, 0, 100);
    gradient.setColorAt(0, kWhite);
    gradient.setColorAt(0.5, kBrightCyan);
    gradient.setColorAt(1, faded(kBrightCyan, 0));
    shape(p, flame, gradient);
}

void laser(QPainter &p, const ZoraluneWorld &w)
{
    rounded(p, box(30, 70, 0, 100), 20, faded(w.palette[3], 0.22));
    rounded(p, box(43, 57, 0, 100), 7, kWhite);
}

void star(QPainter &p, const ZoraluneWorld &w)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        // Even corners are the points and odd ones the notches.
        const double radius = i % 2 == 0 ? 44 : 21;
        // With y pointing down, -90 degrees is straight up, so the first point is at (50, 6).
        // Steps of 36 degrees follow, and the first notch falls near (62.3, 33).
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF corner(50 + radius * std::cos(angle), 50 + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(corner);
        else
            path.lineTo(corner);
    }
    path.closeSubpath();
    shape(p, path, acrossX(0, 100, {kWhite, w.palette[3]}));
}

void tile(QPainter &p, const ZoraluneWorld &w)
{
    // The stroke is centred on the edge, so half of its 3 units falls outside the box; starting at
    // x = 3 keeps it within the square.
    p.setPen(QPen(faded(QColor::fromRgba(ArcadeColour::shade), 0.16), 3));
    p.setBrush(w.palette[1]);
    p.drawRoundedRect(box(3, 97, 8, 92), 12, 12);
}

// Matches are exact and case-sensitive. Each built-in world's vehicle, character, obstacle and
// collectible has a branch here, but its environment name does not and would draw the tile. A new
// sprite name needs a branch as well.
void draw(QPainter &p, const QString &kind, const ZoraluneWorld &w, bool happy, double phase)
{
    if (kind == QLatin1String("shuttle") || kind == QLatin1String("rocket"))
        shuttle(p, w);
    else if (kind == QLatin1String("saucer"))
        saucer(p, w);
    else if (kind == QLatin1String("rover"))
        rover(p, w);
    else if (kind == QLatin1String("alien") || kind == QLatin1String("robot"))
        character(p, w, kind == QLatin1String("robot"), happy, phase);
    else if (kind == QLatin1String("planet"))
        planet(p, w);
    else if (kind == QLatin1String("crystal") || kind == QLatin1String("gem") || kind == QLatin1String("ice"))
        gem(p, w);
    else if (kind == QLatin1String("asteroid") || kind == QLatin1String("crater"))
        asteroid(p, w);
    else if (kind == QLatin1String("volcano"))
        volcano(p, w);
    else if (kind == QLatin1String("plant") || kind == QLatin1String("seed"))
        plant(p, w);
    else if (kind == QLatin1String("tower"))
        tower(p, w);
    else if (kind == QLatin1String("gear") || kind == QLatin1String("zida"))
        gear(p, w, phase);
    else if (kind == QLatin1String("cloud"))
        cloud(p, w);
    else if (kind == QLatin1String("powerup"))
        powerup(p, w);
    else if (kind == QLatin1String("treasure"))
        treasure(p, w);
    else if (kind == QLatin1String("thruster"))
        thruster(p, phase);
    else if (kind == QLatin1String("laser"))
        laser(p, w);
    else if (kind == QLatin1String("star") || kind == QLatin1String("collectible"))
        star(p, w);
    else
        tile(p, w);
}
} // namespace
} // namespace world_art_detail

void WorldArt::sprite(QPainter &painter, const QString &kind, const QRectF &rect, const ZoraluneWorld &world,
                      bool happy, double lean, double phase)
{
    painter.save();
    // QPainter applies the latest transform to a point first: the design centre moves to the
    // origin, then comes scaling, then tilting, then the move to the centre of the rectangle. For
    // a 50 x 50 rectangle at (10, 10) without tilt, design point (0, 0) becomes (-50, -50), then
    // (-25, -25), then (10, 10). Scaling before tilting keeps a non-square sprite from being
    // skewed. Stroke widths scale along with the shapes.
    painter.translate(rect.center());
    painter.rotate(qRadiansToDegrees(lean));
    painter.scale(rect.width() / 100, rect.height() / 100);
    painter.translate(-50, -50);
    world_art_detail::draw(painter, kind, world, happy, phase);
    painter.restore();
}
