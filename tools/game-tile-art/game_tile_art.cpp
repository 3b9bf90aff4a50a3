// Draws the arcade's twelve game tile pictures (768 x 512 JPEG, "<game id>_v2.jpg") into a folder:
//   game_tile_art <output folder>
// Each picture shows what its game asks of a child with a few bold shapes on a space card: a rocket
// carrying a word to its picture, letter blanks being filled, a bee with letters, pairs of cards,
// and so on. The tile beside it names the game in the child's language.
#include "../picture-art/picture_set.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>
#include <functional>

namespace {

// Every scene places its shapes with absolute coordinates on this 768 x 512 canvas, many of them
// as plain numbers, so changing the size here would stretch the background but leave the drawings
// where they are. Scenes paint from back to front: sky() covers the canvas first, and whatever is
// drawn later lies on top.
constexpr int kWidth = 768;
constexpr int kHeight = 512;
// Shared dark outline colour. outlined() puts it round the shapes, and faces, stripes and ticks
// reuse it so that all the pictures match.
const QColor kInk(0x1B, 0x15, 0x30);

// Paints the backdrop, so it must be a scene's first call: it fills the whole canvas. The gradient
// runs corner to corner, which puts "top" at the upper left and "bottom" at the lower right. It
// leaves the painter with no pen and a translucent white brush, so the caller must set its own
// before drawing.
void sky(QPainter &p, QColor top, QColor bottom, quint32 seed)
{
    QLinearGradient gradient(0, 0, kWidth, kHeight);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.fillRect(0, 0, kWidth, kHeight, gradient);
    // A fixed seed yields the same number sequence on each run. The scenes pass different seeds,
    // 11 to 22, so their star fields differ.
    QRandomGenerator random(seed);
    p.setPen(Qt::NoPen);
    for (int index = 0; index < 55; ++index) {
        // This is used as a radius, from 1.5 up to just under 4.5, so the largest stars are almost
        // 9 pixels across. The alpha below runs from 70 to 199, so no star is fully opaque.
        const double size = 1.5 + random.bounded(3.0);
        p.setBrush(QColor(255, 255, 255, 70 + random.bounded(130)));
        p.drawEllipse(QPointF(random.bounded(kWidth), random.bounded(kHeight)), size, size);
    }
}

// Draws nothing itself: it sets the pen and brush for the shapes that follow. The setting lasts
// until something replaces it, and letter() replaces the pen, so call this again before outlining
// a shape after text.
void outlined(QPainter &p, QColor fill, double width = 7)
{
    p.setPen(QPen(kInk, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
}

// Centres the text in the box both ways. It leaves the painter with this font and a thin pen in
// the text colour but does not touch the brush, so an earlier fill colour stays active afterwards.
void letter(QPainter &p, const QRectF &box, const QString &text, QColor colour, int pixels)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A pixel size keeps the text in proportion to the pixel coordinates, whereas a point size
    // would depend on the image's resolution setting.
    font.setPixelSize(pixels);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
}

// Walks round the centre, alternating between the outer and inner radius, so a star has twice as
// many corners as points. Five points give 10 corners, 36 degrees apart; four give 8, 45 degrees
// apart. An inner radius closer to the outer one makes a fatter star.
QPainterPath starPath(QPointF centre, double outer, double inner, int points = 5)
{
    QPainterPath star;
    for (int point = 0; point < points * 2; ++point) {
        const double radius = point % 2 ? inner : outer;
        // Starting at -90 degrees puts the first tip straight up, because y grows downwards on the
        // canvas.
        const double angle = -M_PI / 2 + point * M_PI / points;
        const QPointF at(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        point ? star.lineTo(at) : star.moveTo(at);
    }
    star.closeSubpath();
    return star;
}

// The tip is one "size" above the centre but the base only 0.7 below, so the shape's middle sits
// 0.15 of the size too high. Callers that want it centred move it down by about that much: size 52
// gives 7.8, hence the offset of 8 in cargoRecall().
QPainterPath trianglePath(QPointF centre, double size)
{
    QPainterPath triangle;
    triangle.moveTo(centre.x(), centre.y() - size);
    triangle.lineTo(centre.x() + size * 0.95, centre.y() + size * 0.7);
    triangle.lineTo(centre.x() - size * 0.95, centre.y() + size * 0.7);
    triangle.closeSubpath();
    return triangle;
}

// A letter tile: a rounded square with a bold letter.
void tile(QPainter &p, const QRectF &box, const QString &text, QColor fill, QColor ink = kInk)
{
    // The box must be drawn before the letter, both to lie beneath it and because letter() changes
    // the pen. The text takes 62% of the box height, cut to a whole pixel: a box of 96 gives 59.
    outlined(p, fill, 6);
    p.drawRoundedRect(box, 14, 14);
    letter(p, box, text, ink, int(box.height() * 0.62));
}

// Draws the rocket in its own coordinates, with the nose at (0, 0) and the body reaching down to y
// = 250. "nose" is therefore the point that stays put when scale or angle changes. A positive
// angle turns clockwise, so the nose leans right and the tail swings left.
void rocket(QPainter &p, QPointF nose, double scale, double angle)
{
    // Saving here and restoring at the end keeps the move, turn and scale from affecting what the
    // caller draws next. The scale also applies to outline widths: 7 becomes 7.35 at scale 1.05.
    p.save();
    p.translate(nose);
    p.rotate(angle);
    p.scale(scale, scale);
    // Flame.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0x8A, 0x3D));
    QPainterPath flame;
    flame.moveTo(-34, 250);
    // The middle point of the call is a control point that the curve bends towards without
    // reaching. With ends at 250 and control at 380 the flame's tip is at y = 315; the inner flame
    // below, with 320, ends at 285 and so stays inside it.
    flame.quadTo(0, 380, 34, 250);
    flame.closeSubpath();
    p.drawPath(flame);
    p.setBrush(QColor(0xFF, 0xE0, 0x66));
    QPainterPath inner;
    inner.moveTo(-18, 250);
    inner.quadTo(0, 320, 18, 250);
    inner.closeSubpath();
    p.drawPath(inner);
    // Fins.
    outlined(p, QColor(0xE8, 0x4A, 0x5F));
    // Both fins are separate closed triangles in one path. They are drawn before the body so that
    // it hides their inner edges and they seem to come from behind it.
    QPainterPath fins;
    fins.moveTo(-55, 170);
    fins.lineTo(-105, 260);
    fins.lineTo(-50, 245);
    fins.closeSubpath();
    fins.moveTo(55, 170);
    fins.lineTo(105, 260);
    fins.lineTo(50, 245);
    fins.closeSubpath();
    p.drawPath(fins);
    // Body.
    outlined(p, QColor(0xF4, 0xF1, 0xFF));
    QPainterPath body;
    body.moveTo(0, 0);
    body.cubicTo(75, 60, 70, 180, 55, 250);
    body.lineTo(-55, 250);
    body.cubicTo(-70, 180, -75, 60, 0, 0);
    body.closeSubpath();
    p.drawPath(body);
    outlined(p, QColor(0x5C, 0xC8, 0xFF));
    p.drawEllipse(QPointF(0, 110), 28, 28);
    p.restore();
}

void wordRocket(QPainter &p)
{
    sky(p, QColor(0x1E, 0x1B, 0x5C), QColor(0x0B, 0x36, 0x5E), 11);
    // A word card on a rocket, flying to the picture it names: SUN → the sun.
    rocket(p, QPointF(300, 90), 1.05, 28);
    outlined(p, QColor(0xFF, 0xF8, 0xE8), 6);
    p.save();
    // Moving the origin to the card's centre makes the card turn about its own middle; its
    // rectangle is therefore centred on (0, 0). The text uses the same rectangle and tilts with
    // it.
    p.translate(250, 330);
    p.rotate(-8);
    p.drawRoundedRect(QRectF(-120, -52, 240, 104), 20, 20);
    letter(p, QRectF(-120, -52, 240, 104), QStringLiteral("SUN"), QColor(0x6A, 0x3F, 0xD1), 74);
    p.restore();
    // Dotted path to the sun.
    p.setPen(QPen(QColor(255, 255, 255, 200), 7, Qt::DotLine, Qt::RoundCap));
    // Without this the card's cream fill, still active after the restore, would fill the area
    // between the open curve and its ends.
    p.setBrush(Qt::NoBrush);
    QPainterPath trail;
    trail.moveTo(400, 190);
    trail.cubicTo(450, 130, 480, 135, 510, 170);
    p.drawPath(trail);
    // The glow fades to full transparency at radius 150, the same radius as the circle drawn with
    // it, so no hard edge shows.
    QRadialGradient glow(QPointF(575, 260), 150);
    glow.setColorAt(0, QColor(0xFF, 0xD1, 0x5C, 160));
    glow.setColorAt(1, QColor(0xFF, 0xD1, 0x5C, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(575, 260), 150, 150);
    p.setPen(QPen(QColor(0xFF, 0xB8, 0x3D), 12, Qt::SolidLine, Qt::RoundCap));
    // Twelve rays, one every 30 degrees, run from radius 95 to 128. They start outside the sun's
    // disc of radius 78, which leaves a gap even with the outline and the round line ends.
    for (int ray = 0; ray < 12; ++ray) {
        const double angle = ray * M_PI / 6;
        p.drawLine(QPointF(575 + 95 * std::cos(angle), 260 + 95 * std::sin(angle)),
                   QPointF(575 + 128 * std::cos(angle), 260 + 128 * std::sin(angle)));
    }
    outlined(p, QColor(0xFF, 0xD1, 0x5C));
    p.drawEllipse(QPointF(575, 260), 78, 78);
    p.setPen(QPen(kInk, 7, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(kInk);
    p.drawEllipse(QPointF(550, 245), 7, 9);
    p.drawEllipse(QPointF(600, 245), 7, 9);
    p.setBrush(Qt::NoBrush);
    // drawArc() takes sixteenths of a degree, counted anticlockwise from three o'clock. Starting
    // at 200 and spanning 140 runs through 270, the bottom, to 340, which gives a smile. The bee
    // and the alien use the same angles.
    p.drawArc(QRectF(543, 250, 64, 40), 200 * 16, 140 * 16);
}

void decodeBoard(QPainter &p)
{
    sky(p, QColor(0x24, 0x15, 0x4F), QColor(0x10, 0x2E, 0x52), 12);
    // A secret word decoded one letter at a time: S T _ R with letter keys below. An antenna sends
    // the signal.
    outlined(p, QColor(0x2E, 0x3A, 0x6E));
    p.drawRoundedRect(QRectF(84, 70, 600, 200), 30, 30);
    const QString word = QStringLiteral("ST_R");
    for (int index = 0; index < 4; ++index) {
        // Slots are 110 wide and 135 apart, so they start at 128, 263, 398 and 533 with 25 between
        // them, and the last ends at 643, inside the panel's right edge at 684.
        const QRectF box(128 + index * 135, 102, 110, 136);
        if (word.at(index) == QLatin1Char('_')) {
            p.setPen(QPen(QColor(0xFF, 0xD1, 0x5C), 10, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(box.left() + 12, box.bottom() - 10), QPointF(box.right() - 12, box.bottom() - 10));
        } else {
            letter(p, box, word.at(index), QColor(0xF4, 0xF1, 0xFF), 104);
            // The pen must be set again because letter() has just replaced it with a thin one in
            // the text colour.
            p.setPen(QPen(QColor(0x9B, 0xDC, 0xFF), 10, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(box.left() + 12, box.bottom() - 10), QPointF(box.right() - 12, box.bottom() - 10));
        }
    }
    const QString keys = QStringLiteral("AEOU");
    const QColor colours[] = {QColor(0xFF, 0xD1, 0x5C), QColor(0x9B, 0xDC, 0xFF), QColor(0xB6, 0xA0, 0xFF), QColor(0x7B, 0xE3, 0xA8)};
    for (int index = 0; index < 4; ++index)
        tile(p, QRectF(150 + index * 125, 320, 100, 100), keys.at(index), colours[index]);
    // The chosen letter lifts towards its blank.
    p.setPen(QPen(QColor(255, 255, 255, 210), 6, Qt::DashLine, Qt::RoundCap));
    p.drawLine(QPointF(425, 310), QPointF(455, 265));
    // Antenna.
    outlined(p, QColor(0xC8, 0xC0, 0xE0), 6);
    p.drawRect(QRectF(700, 300, 18, 150));
    p.drawEllipse(QPointF(709, 290), 20, 20);
    p.setPen(QPen(QColor(0x7B, 0xE3, 0xA8), 7, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Each pass draws the upper part, 30 to 150 degrees, of a circle round the antenna's knob at
    // (709, 290). The radius is 30 * wave + 10, so 40 and then 70.
    for (int wave = 1; wave <= 2; ++wave)
        p.drawArc(QRectF(709 - 30 * wave - 10, 290 - 30 * wave - 10, 60 * wave + 20, 60 * wave + 20), 30 * 16, 120 * 16);
}

void spellingBee(QPainter &p)
{
    sky(p, QColor(0x1F, 0x2A, 0x5E), QColor(0x3B, 0x1F, 0x4F), 13);
    // A smiling bee with letters floating out of a sound wave: B E E.
    p.save();
    // From here to the matching restore, coordinates are relative to the centre of the bee's body.
    // The wings come first so that the body covers their lower parts.
    p.translate(215, 280);
    outlined(p, QColor(0xE6, 0xF4, 0xFF, 230), 6);
    p.drawEllipse(QPointF(-40, -105), 62, 40);
    p.drawEllipse(QPointF(40, -110), 62, 40);
    outlined(p, QColor(0xFF, 0xC8, 0x3D));
    p.drawEllipse(QPointF(0, 0), 140, 100);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.save();
    QPainterPath bodyClip;
    // The stripes are plain rectangles taller than the body, and this clip cuts them to its curve.
    // It is 4 smaller than the body each way, so the stripes do not spill over the body's outline.
    // The inner save and restore limit the clip to the stripes; otherwise the head would be cut
    // off too.
    bodyClip.addEllipse(QPointF(0, 0), 136, 96);
    p.setClipPath(bodyClip);
    for (int stripe = 0; stripe < 3; ++stripe)
        p.drawRect(QRectF(-85 + stripe * 62, -110, 26, 220));
    p.restore();
    outlined(p, QColor(0xFF, 0xC8, 0x3D));
    p.drawEllipse(QPointF(150, -10), 62, 58);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(168, -22), 9, 11);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(140, -10, 50, 36), 200 * 16, 140 * 16);
    p.setPen(QPen(kInk, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(140, -62), QPointF(120, -105));
    p.drawLine(QPointF(168, -64), QPointF(180, -108));
    p.setBrush(kInk);
    p.drawEllipse(QPointF(120, -108), 8, 8);
    p.drawEllipse(QPointF(180, -111), 8, 8);
    p.restore();
    // Sound waves and the letters.
    p.setPen(QPen(QColor(0x9B, 0xDC, 0xFF), 8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Each wave's radius grows by 22 while its centre moves 44 to the right, so the arcs spread
    // away from the bee: radii 40, 62 and 84 about x = 385, 429 and 473, all at y = 220.
    for (int wave = 0; wave < 3; ++wave)
        p.drawArc(QRectF(385 + wave * 22 - 40, 220 - 40 - wave * 22, 80 + wave * 44, 80 + wave * 44), -50 * 16, 100 * 16);
    const QString word = QStringLiteral("BEE");
    const QColor colours[] = {QColor(0xFF, 0xD1, 0x5C), QColor(0xB6, 0xA0, 0xFF), QColor(0x7B, 0xE3, 0xA8)};
    // The step of 76 across and 70 down is less than the tile size of 96, so neighbouring tiles
    // overlap at a corner and the later letter lies on top.
    for (int index = 0; index < 3; ++index)
        tile(p, QRectF(480 + index * 76, 110 + index * 70, 96, 96), word.at(index), colours[index]);
}

void cardBack(QPainter &p, const QRectF &box)
{
    outlined(p, QColor(0x6A, 0x3F, 0xD1), 6);
    p.drawRoundedRect(box, 16, 16);
    letter(p, box, QStringLiteral("?"), QColor(0xE6, 0xDC, 0xFF), int(box.height() * 0.5));
}

void memoryGrid(QPainter &p)
{
    sky(p, QColor(0x16, 0x24, 0x52), QColor(0x2C, 0x16, 0x4A), 14);
    // A grid of cards: two turned up show the same crate with a star; the rest wait face down.
    const double w = 140;
    // With gaps of 22 and 20, cards repeat every 162 across and 150 down. The grid therefore spans
    // x from 70 to 696 and y from 40 to 470, inside the canvas.
    const double h = 130;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            const QRectF box(70 + col * (w + 22), 40 + row * (h + 20), w, h);
            // Picks the two matching cards by position. The link at the end of this function
            // repeats these columns and rows in its own coordinates, so both must change together.
            const bool up = (row == 0 && col == 1) || (row == 2 && col == 2);
            if (!up) {
                cardBack(p, box);
                continue;
            }
            outlined(p, QColor(0xFF, 0xF8, 0xE8), 6);
            p.drawRoundedRect(box, 16, 16);
            outlined(p, QColor(0xD9, 0x9A, 0x4E), 5);
            // The insets turn a 140 x 130 card into an 80 x 78 crate, and the star of radius 30 is
            // centred on it so that it fits inside the frame.
            const QRectF crate = box.adjusted(30, 28, -30, -24);
            p.drawRect(crate);
            p.drawLine(crate.topLeft(), crate.bottomRight());
            p.drawLine(crate.topRight(), crate.bottomLeft());
            outlined(p, QColor(0xFF, 0xD1, 0x5C), 5);
            p.drawPath(starPath(crate.center(), 30, 13));
        }
    }
    // A glowing link between the matching pair.
    p.setPen(QPen(QColor(0x7B, 0xE3, 0xA8), 9, Qt::DashLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Runs from 4 below the upper card, (302, 174), to 4 above the lower one, (464, 336). It
    // crosses the middle row, so it must be drawn after all the cards.
    p.drawLine(QPointF(70 + 1 * (w + 22) + w / 2, 40 + h + 4), QPointF(70 + 2 * (w + 22) + w / 2, 40 + 2 * (h + 20) - 4));
}

void cargoRecall(QPainter &p)
{
    sky(p, QColor(0x0F, 0x2A, 0x4F), QColor(0x2B, 0x1E, 0x5A), 15);
    // A cargo shelf of four bays: three shapes were shown, one slot asks which shape stood there.
    outlined(p, QColor(0x3A, 0x46, 0x7E));
    p.drawRoundedRect(QRectF(60, 120, 648, 230), 26, 26);
    const QRectF bays[] = {QRectF(90, 150, 130, 170), QRectF(245, 150, 130, 170), QRectF(400, 150, 130, 170),
                            QRectF(555, 150, 130, 170)};
    // All bays are painted before any shape, since a bay's fill would cover a shape already
    // standing there. Bay 2 stays empty for the question mark.
    for (const QRectF &slot : bays) {
        outlined(p, QColor(0x26, 0x2F, 0x5E), 5);
        p.drawRoundedRect(slot, 16, 16);
    }
    outlined(p, QColor(0xFF, 0x7A, 0x8A));
    p.drawEllipse(bays[0].center(), 46, 46);
    outlined(p, QColor(0x7B, 0xE3, 0xA8));
    p.drawPath(trianglePath(bays[1].center() + QPointF(0, 8), 52));
    outlined(p, QColor(0x5C, 0xC8, 0xFF));
    p.drawRect(QRectF(bays[3].center() - QPointF(44, 44), QSizeF(88, 88)));
    // The asked slot glows.
    p.setPen(QPen(QColor(0xFF, 0xD1, 0x5C), 9));
    // The blue fill of the square is still active, and without this it would cover the asked bay.
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(bays[2].adjusted(-6, -6, 6, 6), 20, 20);
    letter(p, bays[2], QStringLiteral("?"), QColor(0xFF, 0xD1, 0x5C), 110);
    // Choices below.
    outlined(p, QColor(0xB6, 0xA0, 0xFF), 6);
    p.drawPath(starPath(QPointF(270, 430), 40, 18));
    outlined(p, QColor(0xFF, 0x7A, 0x8A), 6);
    p.drawEllipse(QPointF(384, 430), 36, 36);
    outlined(p, QColor(0x7B, 0xE3, 0xA8), 6);
    p.drawPath(trianglePath(QPointF(498, 436), 40));
}

void spaceRadar(QPainter &p)
{
    sky(p, QColor(0x07, 0x22, 0x3A), QColor(0x14, 0x12, 0x3A), 16);
    // A radar screen: the sweep finds green friendly signals; a red distraction waits to be left.
    const QPointF centre(384, 262);
    outlined(p, QColor(0x0C, 0x3B, 0x3A), 8);
    p.drawEllipse(centre, 220, 220);
    p.setPen(QPen(QColor(0x3D, 0xD9, 0x9B, 130), 4));
    p.setBrush(Qt::NoBrush);
    for (int ring = 1; ring <= 3; ++ring)
        p.drawEllipse(centre, 55.0 * ring, 55.0 * ring);
    // The cross lines reach 216 from the centre, which is where the inner edge of the screen's
    // 8-wide outline at radius 220 lies.
    p.drawLine(centre - QPointF(216, 0), centre + QPointF(216, 0));
    p.drawLine(centre - QPointF(0, 216), centre + QPointF(0, 216));
    QPainterPath sweep;
    sweep.moveTo(centre);
    // Unlike drawArc(), arcTo() takes whole degrees: from 20, through 55 more, to 75. It joins the
    // centre to the start of the arc with a line, and closing the path makes a pie slice. The
    // signal at (500, 170), about 38 degrees up from the centre, falls inside it.
    sweep.arcTo(QRectF(centre - QPointF(214, 214), QSizeF(428, 428)), 20, 55);
    sweep.closeSubpath();
    QRadialGradient beam(centre, 214);
    beam.setColorAt(0, QColor(0x7B, 0xFF, 0xC4, 40));
    beam.setColorAt(1, QColor(0x7B, 0xFF, 0xC4, 150));
    p.setPen(Qt::NoPen);
    p.setBrush(beam);
    p.drawPath(sweep);
    for (const QPointF &at : {QPointF(500, 170), QPointF(300, 340), QPointF(450, 360)}) {
        QRadialGradient glow(at, 34);
        glow.setColorAt(0, QColor(0x7B, 0xFF, 0xC4, 220));
        glow.setColorAt(1, QColor(0x7B, 0xFF, 0xC4, 0));
        p.setBrush(glow);
        p.drawEllipse(at, 34, 34);
        outlined(p, QColor(0x7B, 0xFF, 0xC4), 4);
        p.drawEllipse(at, 14, 14);
    }
    outlined(p, QColor(0xFF, 0x5C, 0x7A), 5);
    p.drawPath(starPath(QPointF(280, 160), 26, 11, 4));
}

void meteorMaths(QPainter &p)
{
    sky(p, QColor(0x2A, 0x12, 0x4A), QColor(0x0E, 0x30, 0x55), 17);
    // Meteors carrying sums fall towards a small planet; the answer stone waits below.
    outlined(p, QColor(0x5C, 0xB8, 0xE6));
    // The centre lies below the canvas, whose height is 512, so only the cap of the planet from y
    // = 440 shows, as a curved horizon. The answer tile, drawn last, overlaps it.
    p.drawEllipse(QPointF(384, 640), 320, 200);
    const struct
    {
        QPointF at;
        double radius;
        const char *text;
    } meteors[] = {{QPointF(180, 140), 78, "3+4"}, {QPointF(420, 110), 62, "2+2"}, {QPointF(610, 200), 70, "5+1"}};
    for (const auto &meteor : meteors) {
        p.setPen(Qt::NoPen);
        // The tail fades out 150 up and to the left of the stone, before the streak's tip at 170,
        // so the tip dissolves instead of ending in a point.
        QLinearGradient tail(meteor.at, meteor.at - QPointF(150, 150));
        tail.setColorAt(0, QColor(0xFF, 0x9E, 0x3D, 200));
        tail.setColorAt(1, QColor(0xFF, 0x9E, 0x3D, 0));
        p.setBrush(tail);
        QPainterPath streak;
        // The streak's base is a line through the stone's centre, at right angles to its path. The
        // factor 0.7 on both axes makes it about as wide as the stone: radius 78 gives 54.6 each
        // way. The stone is drawn afterwards and hides the base.
        streak.moveTo(meteor.at + QPointF(-meteor.radius * 0.7, meteor.radius * 0.7));
        streak.lineTo(meteor.at - QPointF(170, 170));
        streak.lineTo(meteor.at + QPointF(meteor.radius * 0.7, -meteor.radius * 0.7));
        streak.closeSubpath();
        p.drawPath(streak);
        outlined(p, QColor(0xA8, 0x7A, 0x5A));
        p.drawEllipse(meteor.at, meteor.radius, meteor.radius * 0.9);
        letter(p, QRectF(meteor.at - QPointF(meteor.radius, meteor.radius), QSizeF(meteor.radius * 2, meteor.radius * 2)),
               QString::fromLatin1(meteor.text), QColor(0xFF, 0xF8, 0xE8), int(meteor.radius * 0.62));
    }
    // This answers the first meteor, 3+4; the other two sums make 4 and 6. Changing the sums means
    // checking this number.
    tile(p, QRectF(330, 350, 108, 108), QStringLiteral("7"), QColor(0xFF, 0xD1, 0x5C));
}

void alienPatterns(QPainter &p)
{
    sky(p, QColor(0x13, 0x2B, 0x4A), QColor(0x35, 0x1B, 0x52), 18);
    // A friendly alien points at a pattern: circle, triangle, circle, triangle, and a "?" to finish.
    p.save();
    // The alien is drawn round this point, with the body first and the head over it. Its arm
    // reaches x = 310 on the canvas, slightly past the left edge of the first pattern shape, which
    // is drawn later and so covers the hand.
    p.translate(130, 300);
    outlined(p, QColor(0x7B, 0xE3, 0xA8));
    p.drawEllipse(QPointF(0, 40), 80, 110);
    p.drawEllipse(QPointF(0, -100), 90, 78);
    p.setPen(QPen(kInk, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-36, -168), QPointF(-56, -215));
    p.drawLine(QPointF(36, -168), QPointF(56, -215));
    outlined(p, QColor(0xFF, 0xD1, 0x5C), 5);
    p.drawEllipse(QPointF(-56, -222), 12, 12);
    p.drawEllipse(QPointF(56, -222), 12, 12);
    outlined(p, QColor(0xFF, 0xFF, 0xFF), 5);
    p.drawEllipse(QPointF(0, -108), 30, 30);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(6, -104), 12, 12);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(-30, -80, 60, 34), 200 * 16, 140 * 16);
    outlined(p, QColor(0x7B, 0xE3, 0xA8));
    p.drawRoundedRect(QRectF(60, -10, 120, 26), 13, 13);
    p.restore();
    const QColor pink(0xFF, 0x7A, 0x8A);
    const QColor blue(0x5C, 0xC8, 0xFF);
    for (int index = 0; index < 4; ++index) {
        const QPointF at(340 + index * 95, 300);
        // Even positions are circles and odd ones triangles. The blank stands for position 4, so
        // the shape that continues the pattern is a circle.
        if (index % 2 == 0) {
            outlined(p, pink);
            p.drawEllipse(at, 38, 38);
        } else {
            outlined(p, blue);
            p.drawPath(trianglePath(at + QPointF(0, 6), 42));
        }
    }
    outlined(p, QColor(0x2E, 0x3A, 0x6E), 6);
    const QRectF blank(662, 252, 90, 96);
    p.drawRoundedRect(blank, 16, 16);
    letter(p, blank, QStringLiteral("?"), QColor(0xFF, 0xD1, 0x5C), 76);
}

void colourClash(QPainter &p)
{
    sky(p, QColor(0x22, 0x16, 0x4A), QColor(0x12, 0x2C, 0x50), 19);
    // Colour words painted in other colours: the rule says whether to choose the word or its ink.
    const struct
    {
        const char *word;
        QColor ink;
        QPointF at;
        double angle;
    } words[] = {{"RED", QColor(0x5C, 0xC8, 0xFF), QPointF(200, 120), -8},
                 {"BLUE", QColor(0x7B, 0xE3, 0xA8), QPointF(540, 130), 6},
                 {"GREEN", QColor(0xFF, 0x5C, 0x7A), QPointF(380, 260), -4}};
    for (const auto &word : words) {
        // Each card needs its own save and restore, or the moves and turns would add up from one
        // word to the next.
        p.save();
        p.translate(word.at);
        p.rotate(word.angle);
        outlined(p, QColor(0x1A, 0x1F, 0x42), 6);
        p.drawRoundedRect(QRectF(-150, -58, 300, 116), 24, 24);
        letter(p, QRectF(-150, -58, 300, 116), QString::fromLatin1(word.word), word.ink, 80);
        p.restore();
    }
    const QColor dots[] = {QColor(0xFF, 0x5C, 0x7A), QColor(0x5C, 0xC8, 0xFF), QColor(0x7B, 0xE3, 0xA8), QColor(0xFF, 0xD1, 0x5C)};
    for (int index = 0; index < 4; ++index) {
        outlined(p, dots[index], 6);
        p.drawEllipse(QPointF(204 + index * 120, 420), 42, 42);
    }
    // The chosen colour is ringed.
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 7));
    p.setBrush(Qt::NoBrush);
    // The ring has its own coordinates: x = 204 + 1 * 120 = 324 is the blue dot, the ink of the
    // word RED. If the dots move or change order, this must follow.
    p.drawEllipse(QPointF(324, 420), 56, 56);
}

void missionSupplies(QPainter &p)
{
    sky(p, QColor(0x10, 0x2C, 0x4E), QColor(0x2E, 0x1A, 0x55), 20);
    // A mission note asks for supplies; the crates are counted out: 2 + 3 = 5 fuel cans.
    p.save();
    p.translate(200, 250);
    p.rotate(-5);
    outlined(p, QColor(0xFF, 0xF8, 0xE8));
    p.drawRoundedRect(QRectF(-150, -190, 300, 380), 20, 20);
    outlined(p, QColor(0xC8, 0x8B, 0x4A), 6);
    // The clip spans y = -210 to -166 and the paper's top edge is at -190, so it straddles the
    // edge as if holding the note.
    p.drawRoundedRect(QRectF(-60, -210, 120, 44), 12, 12);
    p.setPen(QPen(QColor(0xC8, 0xC0, 0xE0), 8, Qt::SolidLine, Qt::RoundCap));
    for (int line = 0; line < 2; ++line)
        p.drawLine(QPointF(-110, -120 + line * 50), QPointF(110, -120 + line * 50));
    // The sum must agree with the numbers of cans drawn by the two loops below and with the
    // figures beside them; nothing ties them together in code.
    letter(p, QRectF(-150, -10, 300, 120), QStringLiteral("2+3"), QColor(0x6A, 0x3F, 0xD1), 88);
    letter(p, QRectF(-150, 90, 300, 90), QStringLiteral("= ?"), QColor(0x6A, 0x3F, 0xD1), 70);
    p.restore();
    // Fuel cans, two and three.
    const auto can = [&p](QPointF at, QColor colour) {
        outlined(p, colour, 6);
        p.drawRoundedRect(QRectF(at.x() - 34, at.y() - 50, 68, 100), 14, 14);
        p.drawRect(QRectF(at.x() - 14, at.y() - 68, 28, 18));
        p.setPen(QPen(kInk, 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(at.x() - 18, at.y()), QPointF(at.x() + 18, at.y()));
    };
    for (int index = 0; index < 2; ++index)
        can(QPointF(450 + index * 90, 150), QColor(0xFF, 0xD1, 0x5C));
    for (int index = 0; index < 3; ++index)
        can(QPointF(430 + index * 90, 340), QColor(0x5C, 0xC8, 0xFF));
    letter(p, QRectF(640, 110, 100, 90), QStringLiteral("2"), QColor(0xFF, 0xF8, 0xE8), 72);
    letter(p, QRectF(660, 300, 100, 90), QStringLiteral("3"), QColor(0xFF, 0xF8, 0xE8), 72);
}

void spaceScan(QPainter &p)
{
    sky(p, QColor(0x0C, 0x28, 0x48), QColor(0x23, 0x17, 0x4D), 21);
    // A scanner shows one shape; among the choices below the same shape lights up with a tick.
    outlined(p, QColor(0x1A, 0x3A, 0x5E), 8);
    p.drawRoundedRect(QRectF(264, 36, 240, 220), 30, 30);
    p.setPen(QPen(QColor(0x9B, 0xDC, 0xFF, 120), 3));
    for (int line = 0; line < 6; ++line)
        p.drawLine(QPointF(280, 60 + line * 34), QPointF(488, 60 + line * 34));
    outlined(p, QColor(0xB6, 0xA0, 0xFF), 7);
    // Drawn after the scan lines so that the star covers them. Its radii, 78 and 34, have nearly
    // the same ratio as the 48 and 21 of choice kind 0, so the two are the same shape at different
    // sizes.
    p.drawPath(starPath(QPointF(384, 148), 78, 34));
    // Draws one answer card centred on "at". Kind 0 is the five-pointed star, 1 a fatter
    // six-pointed one, and any other value a four-pointed one. "match" changes only the card's
    // fill; the tick is not part of it.
    const auto choice = [&p](QPointF at, int kind, bool match) {
        outlined(p, match ? QColor(0x2F, 0x5E, 0x4A) : QColor(0x26, 0x2F, 0x5E), 6);
        p.drawRoundedRect(QRectF(at - QPointF(70, 70), QSizeF(140, 140)), 22, 22);
        outlined(p, QColor(0xB6, 0xA0, 0xFF), 6);
        if (kind == 0)
            p.drawPath(starPath(at, 48, 21));
        else if (kind == 1)
            p.drawPath(starPath(at, 48, 30, 6));
        else
            p.drawPath(starPath(at, 48, 21, 4));
    };
    choice(QPointF(180, 400), 1, false);
    choice(QPointF(384, 400), 0, true);
    choice(QPointF(588, 400), 2, false);
    outlined(p, QColor(0x7B, 0xE3, 0xA8), 6);
    // The badge sits at the upper right corner of the middle card, with fixed coordinates for both
    // badge and tick. Moving the match to another card means moving these as well.
    p.drawEllipse(QPointF(445, 338), 26, 26);
    p.setPen(QPen(kInk, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(432, 338);
    tick.lineTo(442, 349);
    tick.lineTo(459, 327);
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

void storyDetective(QPainter &p)
{
    sky(p, QColor(0x2B, 0x1E, 0x5A), QColor(0x0E, 0x3B, 0x5C), 22);
    // An open story book under a magnifying glass that finds the clue in the lines.
    outlined(p, QColor(0xFF, 0xF8, 0xE8));
    QPainterPath left;
    left.moveTo(384, 150);
    left.cubicTo(300, 110, 170, 115, 90, 140);
    left.lineTo(90, 430);
    left.cubicTo(170, 405, 300, 405, 384, 450);
    left.closeSubpath();
    p.drawPath(left);
    QTransform mirror;
    // The scale applies to a point first and the move second, so x becomes 768 - x: the outer edge
    // at 90 lands on 678, while the spine at 384 stays put and the pages meet. The text lines
    // below use the same mirroring by hand, 345 to 423 and 130 to 638.
    mirror.translate(768, 0);
    mirror.scale(-1, 1);
    p.drawPath(mirror.map(left));
    p.setPen(QPen(QColor(0xC8, 0xC0, 0xE0), 8, Qt::SolidLine, Qt::RoundCap));
    for (int line = 0; line < 5; ++line) {
        p.drawLine(QPointF(130, 190 + line * 45), QPointF(345, 190 + line * 45));
        p.drawLine(QPointF(423, 190 + line * 45), QPointF(638, 190 + line * 45));
    }
    // The clue word, highlighted.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xD1, 0x5C, 200));
    // Covers part of the third text line, at y = 190 + 2 * 45 = 280, and is centred on (510, 275),
    // the centre of the lens. Move them together.
    p.drawRoundedRect(QRectF(450, 262, 120, 26), 10, 10);
    // Magnifying glass.
    p.setPen(QPen(kInk, 26, Qt::SolidLine, Qt::RoundCap));
    // The handle is drawn twice, a 26-wide dark line and then a 16-wide brown one, which leaves a
    // dark border of 5 on each side. The lens follows, so its rim covers the join.
    p.drawLine(QPointF(590, 350), QPointF(690, 450));
    p.setPen(QPen(QColor(0xC8, 0x8B, 0x4A), 16, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(594, 354), QPointF(686, 446));
    // The low alpha of 110 lets the highlighted word and the page show through the glass.
    outlined(p, QColor(0x9B, 0xDC, 0xFF, 110), 12);
    p.drawEllipse(QPointF(510, 275), 100, 100);
    // Footprints of the clue trail.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xB6, 0xA0, 0xFF));
    // Odd steps sit 18 higher than even ones, which makes the prints alternate like left and right
    // feet.
    for (int step = 0; step < 4; ++step)
        p.drawEllipse(QPointF(110 + step * 70, 480 - (step % 2) * 18), 16, 10);
}

} // namespace

int main(int argc, char **argv)
{
    // Pairs each game id with the function that paints it. The two names need not agree: "hangman"
    // is drawn by decodeBoard and "alien_riddles" by alienPatterns, so find a picture through this
    // table. The size passed must stay the one sky() fills.
    return writePictureSet(argc, argv, {"game_tile_art", QSize(kWidth, kHeight), QStringLiteral("_v2.jpg"), 82, {
        {QStringLiteral("word_rocket"), wordRocket},         {QStringLiteral("hangman"), decodeBoard},
        {QStringLiteral("spelling_bee"), spellingBee},       {QStringLiteral("memory_match"), memoryGrid},
        {QStringLiteral("cargo_recall"), cargoRecall},       {QStringLiteral("space_radar"), spaceRadar},
        {QStringLiteral("meteor_maths"), meteorMaths},       {QStringLiteral("alien_riddles"), alienPatterns},
        {QStringLiteral("colour_clash"), colourClash},       {QStringLiteral("mission_supplies"), missionSupplies},
        {QStringLiteral("space_scan"), spaceScan},           {QStringLiteral("story_detective"), storyDetective}}});
}
