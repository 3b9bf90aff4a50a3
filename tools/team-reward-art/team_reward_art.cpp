// Draws the Team shop's ten built-in reward pictures (1200 x 984 JPEG) into a folder:
//   team_reward_art <output folder>
// Each picture shows its idea with simple shapes a child reads at a glance, on a night-sky card,
// without words: the card beside it names the reward in the child's language.
#include "../picture-art/picture_set.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <cmath>
#include <functional>

namespace {

// The two constants size both the image and the sky. The shapes below use literal pixel positions
// laid out for 1200 by 984, so changing the constants resizes the background but neither moves nor
// scales the drawings.
constexpr int kWidth = 1200;
constexpr int kHeight = 984;

// Paints the opaque background, and has to be the first call in a picture: the image starts with
// undefined pixels, and a later call would cover the shapes. It leaves no pen and a translucent
// white brush behind, so callers set their own before drawing.
void sky(QPainter &p, QColor top, QColor bottom, quint32 seed)
{
    QLinearGradient gradient(0, 0, kWidth, kHeight);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.fillRect(0, 0, kWidth, kHeight, gradient);
    // The fixed seed makes the star field repeat from run to run, while a different seed per
    // picture keeps the skies from looking alike.
    QRandomGenerator random(seed);
    p.setPen(Qt::NoPen);
    for (int index = 0; index < 70; ++index) {
        // The value is used as a radius, from 2 to 6 pixels, so a star is 4 to 12 pixels across.
        // Its alpha below runs from 60 to 179, never fully opaque.
        const double size = 2 + random.bounded(5);
        p.setBrush(QColor(255, 255, 255, 60 + random.bounded(120)));
        p.drawEllipse(QPointF(random.bounded(kWidth), random.bounded(kHeight)), size, size);
    }
}

// Draws nothing itself: it sets the dark rounded pen and the fill, which stay in force for the
// shapes that follow until something changes them. The pen is centred on a shape's edge, so the
// default width of 10 reaches 5 pixels outside the given geometry.
void outlined(QPainter &p, QColor fill, double width = 10)
{
    p.setPen(QPen(QColor(0x1B, 0x15, 0x30), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
}

void skipChore(QPainter &p)
{
    sky(p, QColor(0x2B, 0x1E, 0x5A), QColor(0x0E, 0x3B, 0x5C), 1);
    // A broom leaning on a bucket, crossed by a big green "skip" arrow.
    outlined(p, QColor(0xC8, 0x8B, 0x4A));
    // The broom is laid out upright around the point (470, 430) and tilted as a whole, so handle
    // and bristles stay joined at local y = 90. The restore brings back the untilted coordinates,
    // and also the earlier pen and brush, which is why the bucket's colour is set after it.
    p.save();
    p.translate(470, 430);
    p.rotate(-18);
    p.drawRoundedRect(QRectF(-16, -330, 32, 420), 14, 14);
    outlined(p, QColor(0xF2, 0xC9, 0x4C));
    QPainterPath bristles;
    bristles.moveTo(-70, 90);
    bristles.lineTo(70, 90);
    bristles.lineTo(110, 270);
    bristles.lineTo(-110, 270);
    bristles.closeSubpath();
    p.drawPath(bristles);
    p.restore();
    outlined(p, QColor(0x5C, 0xB8, 0xE6));
    QPainterPath bucket;
    bucket.moveTo(640, 520);
    bucket.lineTo(880, 520);
    bucket.lineTo(850, 760);
    bucket.lineTo(670, 760);
    bucket.closeSubpath();
    p.drawPath(bucket);
    outlined(p, QColor(0x4C, 0xD9, 0x7B), 12);
    // One closed outline: the upper curve runs from the tail to the head, three lines form the
    // head with its tip at (1010, 360), and the lower curve returns to the tail. It is drawn last
    // so that it crosses over the broom.
    QPainterPath arrow;
    arrow.moveTo(180, 300);
    arrow.cubicTo(420, 80, 760, 80, 930, 260);
    arrow.lineTo(980, 190);
    arrow.lineTo(1010, 360);
    arrow.lineTo(850, 330);
    arrow.lineTo(900, 290);
    arrow.cubicTo(750, 160, 450, 170, 250, 350);
    arrow.closeSubpath();
    p.drawPath(arrow);
}

void iou(QPainter &p)
{
    sky(p, QColor(0x3A, 0x1F, 0x4F), QColor(0x1D, 0x2B, 0x64), 2);
    // A folded paper note reading "IOU" with a heart and a signature line.
    outlined(p, QColor(0xFF, 0xF8, 0xE8));
    p.save();
    // The origin moves to the middle of the picture, so the note, its text, the signature line and
    // the heart share local coordinates and turn together by 6 degrees anticlockwise.
    p.translate(600, 440);
    p.rotate(-6);
    p.drawRoundedRect(QRectF(-380, -280, 760, 520), 24, 24);
    QFont font(QStringLiteral("DejaVu Serif"));
    // A size in pixels ties the lettering to the canvas, where a point size would depend on the
    // resolution of the device.
    font.setPixelSize(230);
    font.setBold(true);
    p.setFont(font);
    // Text takes its colour from the pen, not from the brush.
    p.setPen(QColor(0x6A, 0x3F, 0xD1));
    p.drawText(QRectF(-380, -270, 760, 300), Qt::AlignCenter, QStringLiteral("IOU"));
    p.setPen(QPen(QColor(0x1B, 0x15, 0x30), 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-260, 150), QPointF(180, 150));
    outlined(p, QColor(0xFF, 0x5C, 0x7A), 8);
    QPainterPath heart;
    // Starts at the bottom tip, climbs the left lobe to the notch at (280, 100) and comes back
    // down the right lobe. The control points mirror each other around x = 280, such as 200 and
    // 360, so a change on one side needs its counterpart on the other.
    heart.moveTo(280, 190);
    heart.cubicTo(200, 120, 250, 50, 280, 100);
    heart.cubicTo(310, 50, 360, 120, 280, 190);
    p.drawPath(heart);
    p.restore();
}

void movieNight(QPainter &p)
{
    sky(p, QColor(0x12, 0x10, 0x2E), QColor(0x3B, 0x16, 0x4C), 3);
    // A glowing screen with a play triangle and a striped popcorn box.
    outlined(p, QColor(0x2E, 0x3A, 0x6E));
    p.drawRoundedRect(QRectF(150, 110, 620, 420), 30, 30);
    outlined(p, QColor(0xFF, 0xD1, 0x5C));
    QPainterPath play;
    play.moveTo(400, 220);
    play.lineTo(560, 320);
    play.lineTo(400, 420);
    play.closeSubpath();
    p.drawPath(play);
    outlined(p, QColor(0xFF, 0xF4, 0xD6));
    // Index 0 to 3 gives a row at y = 470 with x from 800 to 1010, and 4 to 6 gives three more at
    // y = 410. They come before the box so that its front covers their lower edge, which reaches
    // 516 against the box top at 510.
    for (int index = 0; index < 7; ++index)
        p.drawEllipse(QPointF(800 + (index % 4) * 70, 470 - (index / 4) * 60), 52, 46);
    QPainterPath box;
    box.moveTo(760, 510);
    box.lineTo(1060, 510);
    box.lineTo(1020, 790);
    box.lineTo(800, 790);
    box.closeSubpath();
    outlined(p, QColor(0xFF, 0xFF, 0xFF));
    p.drawPath(box);
    // The stripes are plain rectangles that overshoot the box, and the clip trims them to its
    // slanted sides. The last one spans x = 1018 to 1056, but the box ends at 1020 at the bottom,
    // so it tapers almost to nothing there.
    p.setClipPath(box);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE8, 0x3A, 0x4E));
    for (int stripe = 0; stripe < 4; ++stripe)
        p.drawRect(QRectF(790 + stripe * 76, 500, 38, 300));
    p.setClipping(false);
}

void chooseDinner(QPainter &p)
{
    sky(p, QColor(0x1E, 0x3A, 0x4A), QColor(0x4A, 0x24, 0x3C), 4);
    // A plate between a fork and a knife, with a speech bubble asking what it will be.
    outlined(p, QColor(0xFF, 0xFF, 0xFF));
    p.drawEllipse(QPointF(600, 520), 250, 250);
    outlined(p, QColor(0xF3, 0xF1, 0xFA));
    p.drawEllipse(QPointF(600, 520), 170, 170);
    outlined(p, QColor(0xFF, 0x9F, 0x45));
    p.drawEllipse(QPointF(560, 500), 60, 60);
    outlined(p, QColor(0x5C, 0xC9, 0x6B));
    p.drawEllipse(QPointF(660, 560), 55, 40);
    outlined(p, QColor(0xC9, 0xCF, 0xE0));
    p.drawRoundedRect(QRectF(240, 300, 34, 460), 16, 16);
    // The tines start at x = 216, 246 and 276 and overlap the top of the handle, which begins at y
    // = 300. The knife after the loop reuses the same pen and fill.
    for (int tine = 0; tine < 3; ++tine)
        p.drawRoundedRect(QRectF(216 + tine * 30, 250, 20, 110), 10, 10);
    p.drawRoundedRect(QRectF(930, 260, 50, 500), 22, 22);
    outlined(p, QColor(0xFF, 0xF8, 0xE8));
    p.drawRoundedRect(QRectF(700, 70, 420, 170), 50, 50);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(64);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0x6A, 0x3F, 0xD1));
    p.drawText(QRectF(700, 70, 420, 170), Qt::AlignCenter, QStringLiteral("?"));
}

void extraPlay(QPainter &p)
{
    sky(p, QColor(0x0F, 0x3D, 0x3A), QColor(0x26, 0x2A, 0x6E), 5);
    // An alarm clock with "+30" and a bouncing ball.
    outlined(p, QColor(0xFF, 0x6B, 0x6B));
    // The bells go first so that the clock face hides their inner part. Their centres lie about
    // 242 pixels from the face's centre, inside its radius of 270, which leaves roughly 42 pixels
    // of each showing.
    p.drawEllipse(QPointF(330, 260), 70, 70);
    p.drawEllipse(QPointF(630, 260), 70, 70);
    outlined(p, QColor(0xFF, 0xFF, 0xFF));
    p.drawEllipse(QPointF(480, 450), 270, 270);
    p.setPen(QPen(QColor(0x1B, 0x15, 0x30), 16, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(480, 450), QPointF(480, 280));
    p.drawLine(QPointF(480, 450), QPointF(600, 520));
    outlined(p, QColor(0x4C, 0xA3, 0xFF));
    p.drawEllipse(QPointF(930, 620), 140, 140);
    p.setPen(QPen(QColor(0x1B, 0x15, 0x30), 10));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so this
    // runs from 30 to 150 degrees across the top of the ball.
    p.drawArc(QRectF(790, 480, 280, 280), 30 * 16, 120 * 16);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(120);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0xFF, 0xE0, 0x66));
    p.drawText(QRectF(780, 120, 360, 200), Qt::AlignCenter, QStringLiteral("+30"));
}

void breakfastBed(QPainter &p)
{
    sky(p, QColor(0x4A, 0x2E, 0x6E), QColor(0xE0, 0x8A, 0x5A), 6);
    // A bed with a pillow and a tray holding an egg, toast and juice.
    outlined(p, QColor(0x8A, 0x5A, 0x3A));
    // The shapes are stacked from back to front: frame, blanket, pillow, tray, then the food. The
    // toast (240 + 140) and the glass (210 + 170) both end at y = 380, the top of the tray, so
    // moving the tray means moving them too.
    p.drawRoundedRect(QRectF(120, 420, 960, 320), 30, 30);
    outlined(p, QColor(0x7E, 0xA8, 0xF0));
    p.drawRoundedRect(QRectF(160, 480, 880, 200), 40, 40);
    outlined(p, QColor(0xFF, 0xFF, 0xFF));
    p.drawRoundedRect(QRectF(180, 380, 240, 130), 60, 60);
    outlined(p, QColor(0xD9, 0xB3, 0x82));
    p.drawRoundedRect(QRectF(470, 380, 520, 60), 20, 20);
    outlined(p, QColor(0xFF, 0xFF, 0xFF));
    p.drawEllipse(QPointF(580, 330), 90, 60);
    outlined(p, QColor(0xFF, 0xC9, 0x2E));
    p.drawEllipse(QPointF(580, 330), 36, 36);
    outlined(p, QColor(0xE8, 0xA4, 0x5C));
    p.drawRoundedRect(QRectF(700, 240, 130, 140), 30, 30);
    outlined(p, QColor(0xFF, 0x9F, 0x2E));
    p.drawRoundedRect(QRectF(870, 210, 80, 170), 12, 12);
}

void parentDuel(QPainter &p)
{
    sky(p, QColor(0x1A, 0x1F, 0x4E), QColor(0x6E, 0x1F, 0x3E), 7);
    // Two game controllers facing each other with a bold "VS" between them.
    for (int side = 0; side < 2; ++side) {
        // This is the horizontal centre of a controller, and its parts are placed relative to it.
        // The bodies span 100 to 500 and 700 to 1100, leaving a gap around x = 600 for the
        // lettering.
        const double x = side == 0 ? 300 : 900;
        outlined(p, side == 0 ? QColor(0x4C, 0xA3, 0xFF) : QColor(0xFF, 0x6B, 0x6B));
        p.drawRoundedRect(QRectF(x - 200, 300, 400, 240), 110, 110);
        outlined(p, QColor(0xFF, 0xFF, 0xFF), 8);
        // The two bars share the centre (x - 90, 413) and together form a cross.
        p.drawRect(QRectF(x - 130, 400, 80, 26));
        p.drawRect(QRectF(x - 103, 373, 26, 80));
        p.drawEllipse(QPointF(x + 80, 390), 24, 24);
        p.drawEllipse(QPointF(x + 130, 440), 24, 24);
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(180);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0xFF, 0xE0, 0x66));
    p.drawText(QRectF(450, 300, 300, 240), Qt::AlignCenter, QStringLiteral("VS"));
}

void mysteryOuting(QPainter &p)
{
    sky(p, QColor(0x0E, 0x2A, 0x4A), QColor(0x2E, 0x5A, 0x3A), 8);
    // A folded map with a dotted path ending at a big question mark.
    outlined(p, QColor(0xF5, 0xE6, 0xC4));
    QPainterPath map;
    map.moveTo(170, 200);
    map.lineTo(450, 150);
    map.lineTo(750, 200);
    map.lineTo(1030, 150);
    map.lineTo(1030, 720);
    map.lineTo(750, 770);
    map.lineTo(450, 720);
    map.lineTo(170, 770);
    map.closeSubpath();
    p.drawPath(map);
    p.setPen(QPen(QColor(0xC8, 0xB2, 0x86), 6));
    // The creases join the corners of the outline at x = 450 and x = 750, so they must follow if
    // those corners move.
    p.drawLine(QPointF(450, 150), QPointF(450, 720));
    p.drawLine(QPointF(750, 200), QPointF(750, 770));
    p.setPen(QPen(QColor(0xE8, 0x3A, 0x4E), 12, Qt::DotLine, Qt::RoundCap));
    // Without this the trail would be filled with the map's colour, because drawPath also fills an
    // open path, as if its ends were joined.
    p.setBrush(Qt::NoBrush);
    QPainterPath trail;
    trail.moveTo(260, 650);
    trail.cubicTo(400, 400, 600, 650, 760, 420);
    p.drawPath(trail);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(300);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0x6A, 0x3F, 0xD1));
    p.drawText(QRectF(740, 160, 300, 420), Qt::AlignCenter, QStringLiteral("?"));
}

void creativeHour(QPainter &p)
{
    sky(p, QColor(0x3B, 0x1E, 0x5A), QColor(0x1E, 0x4A, 0x5A), 9);
    // A painter's palette with blobs of colour and a brush.
    outlined(p, QColor(0xE8, 0xC8, 0x96));
    QPainterPath palette;
    palette.addEllipse(QPointF(560, 460), 360, 280);
    QPainterPath thumb;
    thumb.addEllipse(QPointF(700, 600), 60, 50);
    // Subtracting the ellipse makes a real hole through which the sky shows, with the outline
    // drawn around its rim as well.
    p.drawPath(palette.subtracted(thumb));
    const QList<QColor> paints{QColor(0xE8, 0x3A, 0x4E), QColor(0xFF, 0xC9, 0x2E), QColor(0x4C, 0xD9, 0x7B),
                               QColor(0x4C, 0xA3, 0xFF), QColor(0xB6, 0x7B, 0xFF)};
    for (int index = 0; index < paints.size(); ++index) {
        outlined(p, paints.at(index), 6);
        // The blobs run along an arc from 189 to about 347 degrees in steps of 39.6. As y grows
        // downwards, these angles fall in the upper half: the first lands near (313, 433). A sixth
        // colour would come out at 387 degrees, in the lower right where the thumb hole is.
        const double angle = M_PI * (1.05 + index * 0.22);
        p.drawEllipse(QPointF(560 + 250 * std::cos(angle), 460 + 170 * std::sin(angle)), 55, 48);
    }
    p.save();
    p.translate(930, 420);
    p.rotate(35);
    outlined(p, QColor(0xC8, 0x8B, 0x4A));
    p.drawRoundedRect(QRectF(-22, -300, 44, 380), 20, 20);
    outlined(p, QColor(0x4C, 0xA3, 0xFF));
    // The tip starts at y = 60 while the handle ends at 80, so it overlaps the handle and no gap
    // shows between them.
    p.drawRoundedRect(QRectF(-30, 60, 60, 110), 28, 28);
    p.restore();
}

void extraStory(QPainter &p)
{
    sky(p, QColor(0x10, 0x14, 0x3A), QColor(0x3A, 0x2A, 0x6E), 10);
    // An open book with stars rising from its pages and a crescent moon.
    outlined(p, QColor(0xFF, 0xF8, 0xE8));
    QPainterPath left;
    left.moveTo(600, 320);
    left.cubicTo(480, 250, 300, 260, 180, 300);
    left.lineTo(180, 720);
    left.cubicTo(300, 680, 480, 680, 600, 740);
    left.closeSubpath();
    p.drawPath(left);
    QTransform mirror;
    // The scale applies to a point before the translation, so x becomes 1200 - x: the outer edge
    // at 180 maps to 1020 and the spine at 600 stays put, which makes the pages meet. Swapping the
    // two calls would send the page off the canvas.
    mirror.translate(1200, 0);
    mirror.scale(-1, 1);
    p.drawPath(mirror.map(left));
    p.setPen(QPen(QColor(0xC8, 0xC0, 0xE0), 6, Qt::SolidLine, Qt::RoundCap));
    for (int line = 0; line < 5; ++line) {
        p.drawLine(QPointF(240, 380 + line * 60), QPointF(540, 380 + line * 60));
        p.drawLine(QPointF(660, 380 + line * 60), QPointF(960, 380 + line * 60));
    }
    outlined(p, QColor(0xFF, 0xE0, 0x66), 6);
    for (const QPointF &centre : {QPointF(520, 190), QPointF(640, 120), QPointF(760, 200)}) {
        QPainterPath star;
        // Ten corners 36 degrees apart alternate between radius 52 for the points and 22 for the
        // notches, starting straight up. For the centre (520, 190) the first is (520, 138). That
        // one must be a moveTo, since a lineTo on an empty path would begin at (0, 0).
        for (int point = 0; point < 10; ++point) {
            const double radius = point % 2 ? 22 : 52;
            const double angle = -M_PI / 2 + point * M_PI / 5;
            const QPointF at(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
            point ? star.lineTo(at) : star.moveTo(at);
        }
        star.closeSubpath();
        p.drawPath(star);
    }
    QPainterPath moon;
    moon.addEllipse(QPointF(1030, 150), 80, 80);
    QPainterPath bite;
    bite.addEllipse(QPointF(1070, 120), 75, 75);
    // The second circle sits 40 pixels right of and 30 above the first, so what remains is a
    // crescent bulging to the lower left. It keeps the fill and outline set for the stars.
    p.drawPath(moon.subtracted(bite));
}

} // namespace

int main(int argc, char **argv)
{
    // The values follow the field order of PictureSet. Each name plus the suffix becomes a file
    // name, such as iou.jpg, so two equal names would overwrite one another. Pictures are written
    // in list order, and a failed save ends the run with 1, leaving the earlier files in place.
    // The output folder has to exist already, as nothing here creates it.
    return writePictureSet(argc, argv, {"team_reward_art", QSize(kWidth, kHeight), QStringLiteral(".jpg"), 86, {
        {QStringLiteral("skip_chore"), skipChore},       {QStringLiteral("iou"), iou},
        {QStringLiteral("movie_night"), movieNight},     {QStringLiteral("choose_dinner"), chooseDinner},
        {QStringLiteral("extra_play"), extraPlay},       {QStringLiteral("breakfast_bed"), breakfastBed},
        {QStringLiteral("parent_duel"), parentDuel},     {QStringLiteral("mystery_outing"), mysteryOuting},
        {QStringLiteral("creative_hour"), creativeHour}, {QStringLiteral("extra_story"), extraStory}}});
}
