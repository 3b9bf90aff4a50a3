/*
 * Paints one sheet of 8 columns and 4 rows, in which a cell's number ties together its picture,
 * label, colour and rectangle. The build first decodes the four crew pictures, then goes through
 * the cells in order, laying a pale disc and putting a crew picture, the comet or a vector symbol
 * on it. Labels and rectangles are looked up by the same number when faces are made, so reordering
 * one table or one case means reordering the others too.
 */
#include "features/arcade/memory/zoralune_memory_atlas.h"

#include "core/app_exception.h"
#include "features/arcade/memory/ticket_face_provider.h"
#include "kit/ui/star_path.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace {

// Side of a painted cell in pixels. Eight columns and four rows of it cover 1024 × 512, which the
// sheet's width and height have to match, because spriteRect divides the sheet's size by 8 and 4
// instead of using this value.
constexpr double kAtlasCell = 128;

// The symbols are our own simple shapes, drawn on a box of -40..40 around the cell's centre.
void atlasStroke(QPainter &p, const QColor &colour, double width)
{
    // Round caps reach half the pen width beyond each end point. Clearing the brush as well makes
    // the ellipses that follow come out as rings, not filled discs.
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
}

void atlasSolid(QPainter &p, const QColor &colour)
{
    // Without a pen the shape keeps exactly the size of its path; a pen left over from atlasStroke
    // would thicken its edge.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
}

// Joins the points in the order given and closes the outline back to the first one, so callers
// don't repeat it. An empty list gives an empty path, which draws nothing.
QPainterPath atlasPolygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    path.closeSubpath();
    return path;
}

// Expects the painter's origin at the cell's centre, with y growing downwards, so negative y is
// up. Pen and brush are left as the last shape set them, so the caller saves and restores the
// painter around the call. Cells 0 to 3 and 9 have no case here because build draws them another
// way.
void drawAtlasSymbol(QPainter &p, int cell, const QColor &c)
{
    switch (cell) {
    case 4: { // rocket
        atlasSolid(p, c);
        QPainterPath body;
        body.moveTo(0, -40);
        body.cubicTo(16, -26, 16, 4, 12, 20);
        body.lineTo(-12, 20);
        body.cubicTo(-16, 4, -16, -26, 0, -40);
        p.drawPath(body);
        p.drawPath(atlasPolygon({{-12, 4}, {-26, 24}, {-12, 20}}));
        p.drawPath(atlasPolygon({{12, 4}, {26, 24}, {12, 20}}));
        p.drawPath(atlasPolygon({{-7, 24}, {0, 40}, {7, 24}}));
        // Only the brush changes, so the window is still drawn without an outline. It has to
        // follow the body, which would otherwise cover it.
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(0, -12), 6, 6);
        break;
    }
    case 5: // planet
        atlasSolid(p, c);
        p.drawEllipse(QPointF(0, 0), 24, 24);
        // Switching to a stroke drops the fill, so the flat ellipse becomes a ring around the disc
        // rather than a solid band.
        atlasStroke(p, c, 5);
        p.drawEllipse(QPointF(0, 0), 40, 12);
        break;
    case 6: // star
        atlasSolid(p, c);
        p.drawPath(starPath(QPointF(0, 0), 40, 5, 17.0 / 40));
        break;
    case 7: { // moon
        atlasSolid(p, c);
        QPainterPath full;
        full.addEllipse(QPointF(0, 0), 34, 34);
        QPainterPath bite;
        bite.addEllipse(QPointF(16, -10), 30, 30);
        // Cutting a circle of radius 30, shifted right and up, out of one of radius 34 leaves a
        // crescent that is thickest at the lower left. The cut-out part stays transparent, so the
        // cell's disc shows through.
        p.drawPath(full.subtracted(bite));
        break;
    }
    case 8: // satellite
        atlasSolid(p, c);
        p.save();
        // A negative angle turns anticlockwise on screen. The body, both panels and the aerial are
        // laid out upright and tilted together.
        p.rotate(-35);
        p.drawRect(QRectF(-10, -12, 20, 24));
        p.drawRect(QRectF(-40, -9, 24, 18));
        p.drawRect(QRectF(16, -9, 24, 18));
        atlasStroke(p, c, 4);
        p.drawLine(QPointF(0, -12), QPointF(0, -26));
        p.restore();
        break;
    case 10: // sun
        atlasSolid(p, c);
        p.drawEllipse(QPointF(0, 0), 18, 18);
        atlasStroke(p, c, 6);
        for (int i = 0; i < 8; ++i) {
            // Eight rays stand 45 degrees apart. Ray 1 runs from about (19, 19) to (27, 27);
            // starting at radius 27 leaves a gap to the disc of radius 18 even after the round cap
            // adds 3.
            const double a = i * std::numbers::pi / 4;
            p.drawLine(QPointF(27 * std::cos(a), 27 * std::sin(a)), QPointF(38 * std::cos(a), 38 * std::sin(a)));
        }
        break;
    case 11: // radar
        atlasStroke(p, c, 5);
        p.drawEllipse(QPointF(0, 0), 36, 36);
        p.drawEllipse(QPointF(0, 0), 20, 20);
        p.drawLine(QPointF(0, 0), QPointF(28, -28));
        atlasSolid(p, c);
        p.drawEllipse(QPointF(0, 0), 6, 6);
        p.drawEllipse(QPointF(-14, 16), 5, 5);
        break;
    case 12: // crystal
        atlasSolid(p, c);
        p.drawPath(atlasPolygon({{-36, -12}, {-20, -32}, {20, -32}, {36, -12}, {0, 38}}));
        // The facet lines are white and come after the filled shape, since lines in its own colour
        // would not show.
        atlasStroke(p, Qt::white, 3);
        p.drawLine(QPointF(-36, -12), QPointF(36, -12));
        p.drawLine(QPointF(-10, -12), QPointF(0, 38));
        p.drawLine(QPointF(10, -12), QPointF(0, 38));
        break;
    case 13: // lightning
        atlasSolid(p, c);
        p.drawPath(atlasPolygon({{8, -40}, {-24, 6}, {-2, 6}, {-10, 40}, {24, -8}, {2, -8}}));
        break;
    case 14: // flag
        atlasStroke(p, c, 6);
        p.drawLine(QPointF(-26, -36), QPointF(-26, 38));
        atlasSolid(p, c);
        p.drawPath(atlasPolygon({{-24, -34}, {30, -34}, {18, -18}, {30, -2}, {-24, -2}}));
        break;
    case 15: // key
        atlasStroke(p, c, 8);
        p.drawEllipse(QPointF(-20, 0), 14, 14);
        p.drawLine(QPointF(-6, 0), QPointF(36, 0));
        p.drawLine(QPointF(22, 0), QPointF(22, 14));
        p.drawLine(QPointF(34, 0), QPointF(34, 12));
        break;
    case 16: { // shield
        atlasSolid(p, c);
        QPainterPath shield;
        shield.moveTo(0, -38);
        shield.lineTo(32, -26);
        shield.cubicTo(32, 6, 20, 26, 0, 40);
        shield.cubicTo(-20, 26, -32, 6, -32, -26);
        shield.closeSubpath();
        p.drawPath(shield);
        break;
    }
    case 17: // compass
        atlasStroke(p, c, 5);
        p.drawEllipse(QPointF(0, 0), 36, 36);
        atlasSolid(p, c);
        p.drawPath(atlasPolygon({{0, -26}, {8, 0}, {0, 26}, {-8, 0}}));
        break;
    case 18: // telescope
        atlasSolid(p, c);
        p.save();
        p.rotate(-25);
        p.drawRect(QRectF(-34, -10, 46, 20));
        p.drawRect(QRectF(12, -14, 22, 28));
        // The tilt ends before the legs are drawn, so the tripod stands upright under the slanted
        // tube.
        p.restore();
        atlasStroke(p, c, 5);
        p.drawLine(QPointF(0, 8), QPointF(-16, 38));
        p.drawLine(QPointF(0, 8), QPointF(16, 38));
        break;
    case 19: // antenna
        atlasStroke(p, c, 5);
        p.drawLine(QPointF(0, -8), QPointF(0, 38));
        p.drawLine(QPointF(-18, 38), QPointF(18, 38));
        // Qt measures arcs in sixteenths of a degree, anticlockwise from three o'clock: this one
        // runs from 30 to 150 degrees. Both arcs' boxes are centred on (0, -8), where the dot
        // sits, so moving one means moving the others.
        p.drawArc(QRectF(-18, -26, 36, 36), 30 * 16, 120 * 16);
        p.drawArc(QRectF(-34, -42, 68, 68), 35 * 16, 110 * 16);
        atlasSolid(p, c);
        p.drawEllipse(QPointF(0, -8), 7, 7);
        break;
    case 20: // fuel
        atlasSolid(p, c);
        p.drawRoundedRect(QRectF(-30, -34, 38, 70), 6, 6);
        atlasStroke(p, c, 5);
        p.drawLine(QPointF(8, -10), QPointF(22, -10));
        p.drawLine(QPointF(22, -10), QPointF(22, 20));
        p.drawLine(QPointF(22, -10), QPointF(30, -24));
        // The hose left a coloured pen set, which would outline the white window if it were not
        // cleared.
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(-22, -26, 22, 16));
        break;
    case 21: // cargo
        atlasSolid(p, c);
        p.drawRect(QRectF(-34, -18, 68, 52));
        p.drawRect(QRectF(-38, -32, 76, 14));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(-10, -6, 20, 8));
        break;
    case 22: // map
        atlasSolid(p, c);
        p.drawPath(atlasPolygon({{-36, -26}, {-12, -34}, {12, -26}, {36, -34}, {36, 26}, {12, 34}, {-12, 26}, {-36, 34}}));
        // The folds join the corners at x = -12 and x = 12 of the outline above, so they have to
        // move with those points.
        atlasStroke(p, Qt::white, 3);
        p.drawLine(QPointF(-12, -34), QPointF(-12, 26));
        p.drawLine(QPointF(12, -26), QPointF(12, 34));
        break;
    case 23: // book
        atlasSolid(p, c);
        p.drawPath(atlasPolygon({{-2, -24}, {-38, -32}, {-38, 28}, {-2, 36}}));
        p.drawPath(atlasPolygon({{2, -24}, {38, -32}, {38, 28}, {2, 36}}));
        break;
    case 24: { // leaf
        atlasSolid(p, c);
        QPainterPath leaf;
        leaf.moveTo(-30, 30);
        leaf.cubicTo(-36, -10, -6, -36, 34, -36);
        leaf.cubicTo(34, 4, 10, 34, -30, 30);
        p.drawPath(leaf);
        atlasStroke(p, Qt::white, 3);
        p.drawLine(QPointF(-30, 30), QPointF(20, -22));
        break;
    }
    case 25: // flower
        atlasSolid(p, c);
        for (int i = 0; i < 6; ++i) {
            // Six petals stand 60 degrees apart around (0, -6), the first at (22, -6).
            // Neighbouring centres are 22 apart and the radius is 13, so the petals overlap into
            // one closed shape.
            const double a = i * std::numbers::pi / 3;
            p.drawEllipse(QPointF(22 * std::cos(a), 22 * std::sin(a) - 6), 13, 13);
        }
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(0, -6), 10, 10);
        atlasStroke(p, c, 5);
        p.drawLine(QPointF(0, 22), QPointF(0, 40));
        break;
    case 26: { // water drop
        atlasSolid(p, c);
        QPainterPath drop;
        drop.moveTo(0, -40);
        drop.cubicTo(14, -18, 28, 0, 28, 14);
        drop.cubicTo(28, 30, 16, 40, 0, 40);
        drop.cubicTo(-16, 40, -28, 30, -28, 14);
        drop.cubicTo(-28, 0, -14, -18, 0, -40);
        p.drawPath(drop);
        break;
    }
    case 27: // snowflake
        atlasStroke(p, c, 5);
        for (int i = 0; i < 3; ++i) {
            // Each turn starts from the unrotated state, giving 0, 60 and 120 degrees. Without the
            // save and restore the angles would add up to 0, 60 and 180, and two lines would
            // coincide. Three lines through the centre make six arms.
            p.save();
            p.rotate(i * 60);
            p.drawLine(QPointF(0, -38), QPointF(0, 38));
            p.drawLine(QPointF(0, -24), QPointF(-10, -34));
            p.drawLine(QPointF(0, -24), QPointF(10, -34));
            p.drawLine(QPointF(0, 24), QPointF(-10, 34));
            p.drawLine(QPointF(0, 24), QPointF(10, 34));
            p.restore();
        }
        break;
    case 28: // headphones
        atlasStroke(p, c, 7);
        // The upper half of a circle, from 0 to 180 degrees. It ends at x = 32 and x = -32, just
        // above the tops of the ear cups.
        p.drawArc(QRectF(-32, -34, 64, 64), 0, 180 * 16);
        atlasSolid(p, c);
        p.drawRoundedRect(QRectF(-38, 0, 16, 32), 5, 5);
        p.drawRoundedRect(QRectF(22, 0, 16, 32), 5, 5);
        break;
    case 29: // music note
        atlasSolid(p, c);
        p.drawEllipse(QPointF(-16, 26), 13, 10);
        atlasStroke(p, c, 6);
        p.drawLine(QPointF(-4, 26), QPointF(-4, -36));
        p.drawLine(QPointF(-4, -36), QPointF(22, -24));
        break;
    case 30: // clock
        atlasStroke(p, c, 6);
        p.drawEllipse(QPointF(0, 2), 34, 34);
        p.drawLine(QPointF(0, 2), QPointF(0, -20));
        p.drawLine(QPointF(0, 2), QPointF(16, 12));
        p.drawLine(QPointF(-30, -28), QPointF(-20, -38));
        p.drawLine(QPointF(30, -28), QPointF(20, -38));
        break;
    case 31: { // heart
        atlasSolid(p, c);
        QPainterPath heart;
        heart.moveTo(0, 36);
        heart.cubicTo(-44, 6, -34, -38, 0, -18);
        heart.cubicTo(34, -38, 44, 6, 0, 36);
        p.drawPath(heart);
        break;
    }
    default:
        break;
    }
}

// Works in sheet coordinates, unlike the symbols, so the painter must not be moved to the cell's
// centre first. For cell 9, which spans 128 to 256 both ways, the wide tail runs from (236, 154)
// to (182, 202) and the head is centred on (178, 208).
void drawAtlasComet(QPainter &p, const QRectF &cellRect, const QColor &colour)
{
    const QPointF centre = cellRect.center();
    QPen wide(colour, 8);
    wide.setCapStyle(Qt::RoundCap);
    p.setPen(wide);
    p.drawLine(QPointF(cellRect.right() - 20, cellRect.top() + 26), QPointF(centre.x() - 10, centre.y() + 10));
    QPen thin(colour, 5);
    thin.setCapStyle(Qt::RoundCap);
    p.setPen(thin);
    p.drawLine(QPointF(cellRect.right() - 38, cellRect.top() + 18), QPointF(centre.x() - 20, centre.y() + 2));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Drawn after the tails, the head covers their rounded lower ends, as both lie within its
    // radius of 23.
    p.drawEllipse(QPointF(centre.x() - 14, centre.y() + 16), 23, 23);
    QColor highlight(Qt::white);
    highlight.setAlphaF(0.6f);
    p.setBrush(highlight);
    p.drawEllipse(QPointF(centre.x() - 20, centre.y() + 10), 7, 7);
}

} // namespace

const QStringList &ZoraluneMemoryAtlas::labels()
{
    // The position in this list is the cell number: entry 4 names the shape that case 4 draws.
    // There must be an entry for each cell, as faces are made by indexing straight into it.
    static const QStringList names = {
        "Yarla", "Revazav", "Rur",     "Zode",       "Rocket",  "Planet",   "Star",  "Moon",
        "Satellite", "Comet", "Sun",   "Radar",      "Crystal", "Lightning", "Flag", "Key",
        "Shield", "Compass", "Telescope", "Antenna", "Fuel",    "Cargo",    "Map",   "Book",
        "Leaf",  "Flower",  "Water",   "Snowflake",  "Headphones", "Music", "Clock", "Heart"};
    return names;
}

QStringList ZoraluneMemoryAtlas::crewAssets()
{
    // The order counts: build draws the entry at position i into cell i, so it has to follow the
    // first four labels.
    return {QStringLiteral("assets/images/zoralune/yarla.png"), QStringLiteral("assets/images/zoralune/revazav.png"),
            QStringLiteral("assets/images/zoralune/rur.png"), QStringLiteral("assets/images/zoralune/zode.png")};
}

QColor ZoraluneMemoryAtlas::cellColour(int index)
{
    static const QColor colours[] = {QColor(0x31, 0x5E, 0xC3), QColor(0x31, 0x75, 0x55), QColor(0xB0, 0x58, 0x16),
                                     QColor(0x7B, 0x45, 0xB3)};
    // The second remainder brings negative indices into range: -1 gives -1, then 3. Cell 9 gets
    // colour 1.
    return colours[((index % 4) + 4) % 4];
}

QRectF ZoraluneMemoryAtlas::spriteRect(int index, QSizeF sheet)
{
    const double cellWidth = sheet.width() / 8;
    const double cellHeight = sheet.height() / 4;
    // Trims 4% of the cell's width from every side so that scaling a face doesn't pick up its
    // neighbours. On a 1024 × 512 sheet the inset is 5.12, and index 9 gives a square of 117.76
    // starting at (133.12, 133.12).
    const double inset = 0.04 * cellWidth;
    const QRectF cell((index % 8) * cellWidth, (index / 8) * cellHeight, cellWidth, cellHeight);
    return cell.adjusted(inset, inset, -inset, -inset);
}

QCoro::Task<QImage> ZoraluneMemoryAtlas::build()
{
    QList<QImage> crew;
    for (const QString &asset : crewAssets()) {
        QImage picture = TicketFaceProvider::decodeAsset(asset, int(kAtlasCell));
        // One unreadable picture fails the whole build, before the sheet is allocated. In a
        // coroutine the exception reaches the caller when it awaits the task.
        if (picture.isNull())
            throw FormatException(QStringLiteral("Memory picture could not be read: ") + asset);
        crew.append(std::move(picture));
    }
    QImage sheet(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    if (sheet.isNull())
        throw StateError(QStringLiteral("Memory picture sheet could not be made"));
    // A new QImage has uninitialised pixels, so without this the gaps around the discs would hold
    // random data.
    sheet.fill(Qt::transparent);
    {
        // The inner block destroys the painter before the sheet is returned, so painting has
        // finished by the time the image is shared.
        QPainter p(&sheet);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int i = 0; i < kCells; ++i) {
            const QRectF cell((i % 8) * kAtlasCell, (i / 8) * kAtlasCell, kAtlasCell, kAtlasCell);
            const QColor colour = cellColour(i);
            QColor disc = colour;
            disc.setAlphaF(0.09f);
            // Set afresh for each cell, because the comet leaves its translucent white brush
            // behind.
            p.setPen(Qt::NoPen);
            p.setBrush(disc);
            p.drawEllipse(cell.center(), 53, 53);
            if (i < 4) {
                const QRectF box = cell.adjusted(5, 5, -5, -5);
                // Fits the picture into a square of 118 without distorting it, then centres it:
                // one of 128 × 256 becomes 59 × 118, with equal space left and right.
                const QSizeF fitted = QSizeF(crew.at(i).size()).scaled(box.size(), Qt::KeepAspectRatio);
                p.drawImage(QRectF(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
                                   fitted.width(), fitted.height()),
                            crew.at(i));
            } else if (i == 9) {
                drawAtlasComet(p, cell, colour);
            } else {
                p.save();
                // Puts the origin at the cell's centre for the symbol's coordinates; the restore
                // undoes this move and the symbol's pen and brush before the next cell.
                p.translate(cell.center());
                drawAtlasSymbol(p, i, colour);
                p.restore();
            }
        }
    }
    // The decoded crew pictures go with `crew` here; only the sheet is kept.
    co_return sheet;
}
