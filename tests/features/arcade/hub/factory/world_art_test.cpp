/*
 * Checks how WorldArt paints sprites by rendering them into small transparent images and probing
 * chosen pixels. At the default 100 by 100 one design unit is one pixel, so the coordinates in the
 * checks read directly as design coordinates. Colours are compared with the world's palette:
 * palette[0] for windows, eyes and mouths, palette[1] for the fallback tile, palette[3] for fins,
 * gear teeth and the antenna. The later tests compare WorldIconPainter with the same direct
 * painting and check when it asks for a repaint.
 */
#include "test_environment.h"

#include "features/arcade/hub/factory/world_art.h"
#include "features/arcade/hub/factory/world_icon_painter.h"
#include "features/arcade/hub/factory/zoralune_world.h"
#include "core/kestrova_application.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <numbers>

namespace {
// Returns a reference into the list behind builtIn(), so a test can hold a world without copying
// it. A missing id ends the whole test program through qFatal, which does not return; that is why
// no value follows the loop.
const ZoraluneWorld &worldNamed(const QString &id)
{
    for (const ZoraluneWorld &world : ZoraluneWorld::builtIn()) {
        if (world.id == id)
            return world;
    }
    qFatal("no built-in world %s", qPrintable(id));
}

// The sprite painted alone into a transparent image of `size`, antialiased as the views paint.
QImage spriteImage(const QString &kind, const ZoraluneWorld &world, QSize size = {100, 100}, double lean = 0,
                   double phase = 0, bool happy = false)
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels. The transparent fill makes an alpha of 0 mean that
    // nothing was painted there.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The rect covers the whole image, so a size that is not square stretches the sprite.
    WorldArt::sprite(painter, kind, QRectF(QPointF(0, 0), QSizeF(size)), world, happy, lean, phase);
    return image;
}

// Gives the colour as non-premultiplied ARGB, so a fully covered pixel equals the palette's rgba()
// exactly. Probes for an exact colour have to sit inside a shape, since an antialiased edge pixel
// is a blend.
QRgb at(const QImage &image, int x, int y)
{
    return image.pixel(x, y);
}

// The first and last row of column `x` painted exactly in `colour`.
QPair<int, int> rowsOf(const QImage &image, int x, QRgb colour)
{
    // Both stay -1 if no pixel matches, which the range checks in the callers reject. Rows between
    // the two are not examined, so a gap goes unnoticed, and blended edge rows do not count.
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixel(x, y) == colour) {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    return {first, last};
}
} // namespace

// The slots share no state but the moon reference, which is bound when the test object is created.
// A missing moon world therefore stops the program before the first slot runs.
class WorldArtTest : public QObject
{
    Q_OBJECT

    const ZoraluneWorld &moon = worldNamed(QStringLiteral("moon"));

private Q_SLOTS:
    void builtInWorlds()
    {
        const QList<ZoraluneWorld> &worlds = ZoraluneWorld::builtIn();
        QStringList ids;
        for (const ZoraluneWorld &world : worlds)
            ids.append(world.id);
        // The order counts as well as the ids: worlds.last() below is taken to be the nebula.
        QCOMPARE(ids, QStringList({"moon", "crystal", "lava", "jungle", "frozen", "factory", "saturn", "nebula"}));

        const ZoraluneWorld &factory = worldNamed(QStringLiteral("factory"));
        QCOMPARE(factory.englishTitle, QStringLiteral("Robot Factory"));
        QCOMPARE(factory.afrikaansTitle, QStringLiteral("Robotfabriek"));
        QCOMPARE(QStringList({factory.environment, factory.vehicle, factory.character, factory.obstacle,
                              factory.collectible}),
                 QStringList({"sparks", "rover", "robot", "gear", "zida"}));
        // rgba() packs alpha, red, green and blue from the top byte down, so the leading FF means
        // fully opaque.
        QCOMPARE(factory.palette[0].rgba(), 0xFF17233Cu);
        QCOMPARE(factory.palette[3].rgba(), 0xFFFFD577u);
        const ZoraluneWorld &nebula = worlds.last();
        QCOMPARE(nebula.afrikaansTitle, QStringLiteral("Newelsterrestelsel"));
        QCOMPARE(nebula.palette[2].rgba(), 0xFF484075u);
    }

    // Takes the same design points through three renderings: upright, leaning a quarter turn and
    // stretched. The probes that must not match show that the sprite really moved.
    void shuttleFillsItsRect()
    {
        const QRgb window = moon.palette[0].rgba();
        const QRgb fin = moon.palette[3].rgba();

        const QImage upright = spriteImage(QStringLiteral("shuttle"), moon);
        QCOMPARE(at(upright, 50, 55), window);
        QCOMPARE(at(upright, 62, 45), window);
        QCOMPARE(at(upright, 10, 80), fin);
        QCOMPARE(at(upright, 90, 80), fin);
        QCOMPARE(qAlpha(at(upright, 2, 2)), 0);
        // These are the places where the window and the fin land after the turn below. Ruling them
        // out here keeps the later matches from passing on an unturned sprite.
        QVERIFY(at(upright, 55, 62) != window);
        QVERIFY(at(upright, 20, 10) != fin);

        // A quarter turn clockwise about the centre: design (62, 45) lands at (55, 62), (10, 80) at (20, 10).
        const QImage turned = spriteImage(QStringLiteral("shuttle"), moon, {100, 100}, std::numbers::pi / 2);
        // Relative to the centre (50, 50), (62, 45) is (12, -5). With y pointing down, a clockwise
        // quarter turn maps (x, y) to (-y, x), giving (5, 12) and so (55, 62). The fin goes from
        // (-40, 30) to (-30, -40) and so to (20, 10).
        QCOMPARE(at(turned, 55, 62), window);
        QCOMPARE(at(turned, 20, 10), fin);
        QVERIFY(at(turned, 62, 45) != window);

        // Twice as wide: x doubles, y stays.
        const QImage wide = spriteImage(QStringLiteral("shuttle"), moon, {200, 100});
        QCOMPARE(at(wide, 124, 45), window);
        QCOMPARE(at(wide, 20, 80), fin);
        QCOMPARE(at(wide, 180, 80), fin);
        // In the wide image pixel 62 is design x 31, which is not part of the window.
        QVERIFY(at(wide, 62, 45) != window);
    }

    void lavaShuttleTakesTheLavaAccent()
    {
        const ZoraluneWorld &lava = worldNamed(QStringLiteral("lava"));
        const QImage image = spriteImage(lava.vehicle, lava);
        // The probes are the fin and the window again. The expected colours are written out rather
        // than read from lava.palette, so a changed palette entry fails here too.
        QCOMPARE(at(image, 10, 80), 0xFFFFB866u);
        QCOMPARE(at(image, 50, 55), 0xFF291329u);
    }

    void charactersBob()
    {
        const QRgb eye = moon.palette[0].rgba();
        // Column 37 runs through an eye. The ranges below leave one row of play, because
        // antialiasing decides whether an edge row reaches the full colour.
        const QPair<int, int> atRest = rowsOf(spriteImage(QStringLiteral("robot"), moon), 37, eye);
        QVERIFY2(atRest.first >= 30 && atRest.first <= 31 && atRest.second >= 46 && atRest.second <= 47,
                 qPrintable(QStringLiteral("%1-%2").arg(atRest.first).arg(atRest.second)));
        // 2 sin(5 phase) = 2 units down at phase pi/10.
        const QImage moved = spriteImage(QStringLiteral("robot"), moon, {100, 100}, 0, std::numbers::pi / 10);
        // At this phase the sine's argument is 5 * pi/10 = pi/2. A shift of 2 whole pixels leaves
        // the edge blending as it was, so the rows can be compared exactly with the resting ones.
        QCOMPARE(rowsOf(moved, 37, eye), qMakePair(atRest.first + 2, atRest.second + 2));
        // The antenna stays where it is.
        QCOMPARE(at(moved, 50, 9), moon.palette[3].rgba());
        QCOMPARE(at(moved, 50, 3), 0xFFFFFFFFu);
    }

    // Only the last matching row is used, so parts in the same colour higher up in column 50 do
    // not disturb the result. The happy mouth reaches about 8 rows lower than the plain one.
    void happyMouthIsWider()
    {
        const QRgb mouth = moon.palette[0].rgba();
        const QPair<int, int> plain = rowsOf(spriteImage(QStringLiteral("alien"), moon), 50, mouth);
        const QPair<int, int> happy =
            rowsOf(spriteImage(QStringLiteral("alien"), moon, {100, 100}, 0, 0, true), 50, mouth);
        // The lower half of a 4 (or 12) high ellipse from y 46, stroked 3 wide: its lowest point at 50 (or 58).
        QVERIFY2(plain.second >= 49 && plain.second <= 51, qPrintable(QString::number(plain.second)));
        QVERIFY2(happy.second >= 57 && happy.second <= 59, qPrintable(QString::number(happy.second)));
    }

    // Four ways to miss the sprite names: a world's environment, a name that does not exist, a
    // wrong capital and an empty text. Kinds are thus matched with their letter case.
    void unknownKindsDrawTheTile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("environment") << "stars";
        QTest::newRow("unknown") << "dragon";
        QTest::newRow("letter case") << "Shuttle";
        QTest::newRow("empty") << "";
    }

    void unknownKindsDrawTheTile()
    {
        QFETCH(QString, kind);
        const QImage image = spriteImage(kind, moon);
        QCOMPARE(at(image, 50, 50), moon.palette[1].rgba());
        // On a shuttle this point is the fin in palette[3]. The tile colour here shows that
        // "Shuttle" was not taken for "shuttle".
        QCOMPARE(at(image, 10, 80), moon.palette[1].rgba());
        QCOMPARE(qAlpha(at(image, 50, 4)), 0);
        QCOMPARE(qAlpha(at(image, 1, 1)), 0);
        // The outline: black at 16 % over the tile.
        const QColor edge = QColor::fromRgba(at(image, 50, 92));
        // The outline blends with what lies under it, so only the darkening is checked. The
        // largest channel of the moon's palette[1] is 0x82 = 130, and black at 16 % takes that to
        // about 109.
        QVERIFY2(edge.value() < moon.palette[1].value(), qPrintable(edge.name(QColor::HexArgb)));
    }

    void everySpriteDraws_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"shuttle", "rocket", "saucer", "rover", "alien", "robot", "planet", "crystal", "gem",
                                 "ice", "asteroid", "crater", "volcano", "plant", "seed", "tower", "gear", "zida",
                                 "cloud", "powerup", "treasure", "thruster", "laser", "star", "collectible"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    // Each sprite of its own differs from the plain tile, and the painter comes back as it was found.
    void everySpriteDraws()
    {
        QFETCH(QString, kind);
        const QImage tile = spriteImage(QStringLiteral("stars"), moon);

        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Transform, pen, brush and opacity are all moved away from their defaults, so a sprite
        // that resets the painter instead of restoring it is caught.
        painter.translate(3, 4);
        const QPen pen(QColor(10, 20, 30), 5);
        painter.setPen(pen);
        painter.setBrush(Qt::red);
        painter.setOpacity(0.75);
        const QTransform transform = painter.transform();
        // The rect starts at (-3, -4) to cancel the translation, which puts the sprite on the same
        // pixels as `tile`. Mood, lean and phase are set too, so whatever a sprite changes on the
        // painter for them must also be undone.
        WorldArt::sprite(painter, kind, QRectF(-3, -4, 100, 100), moon, true, 0.3, 1.7);
        QCOMPARE(painter.transform(), transform);
        QCOMPARE(painter.pen(), pen);
        QCOMPARE(painter.brush(), QBrush(Qt::red));
        QCOMPARE(painter.opacity(), 0.75);
        // The painter's state has to be compared before this call, since an ended painter no
        // longer keeps it.
        painter.end();
        QVERIFY(image != tile);
    }

    void gearsTurnAndFlamesFlicker()
    {
        const ZoraluneWorld &factory = worldNamed(QStringLiteral("factory"));
        // Two renderings at the same phase must match pixel for pixel: the picture depends on its
        // arguments and not on a clock.
        QCOMPARE(spriteImage(QStringLiteral("gear"), factory, {100, 100}, 0, 0),
                 spriteImage(QStringLiteral("gear"), factory));
        QVERIFY(spriteImage(QStringLiteral("gear"), factory, {100, 100}, 0, 2)
                != spriteImage(QStringLiteral("gear"), factory));
        // A tooth points straight up; turned by 0.15 phase = pi/8 the gap between two teeth is there,
        // and at pi/4 the next tooth.
        const QRgb tooth = factory.palette[3].rgba();
        QCOMPARE(at(spriteImage(QStringLiteral("gear"), factory), 50, 5), tooth);
        // The phase is the wanted angle divided by the turn rate of 0.15, here about 2.62. Teeth
        // are pi/4 apart, which makes eight of them, so half that angle brings a gap to the top.
        const QImage halfway = spriteImage(QStringLiteral("gear"), factory, {100, 100}, 0, std::numbers::pi / 8 / 0.15);
        QCOMPARE(qAlpha(at(halfway, 50, 5)), 0);
        const QImage next = spriteImage(QStringLiteral("gear"), factory, {100, 100}, 0, std::numbers::pi / 4 / 0.15);
        QCOMPARE(at(next, 50, 5), tooth);

        // The flame's tip at 86 + 10 sin(23 phase): 96 when sin is 1, 76 when it is -1.
        const double up = std::numbers::pi / 2 / 23;
        const QImage longFlame = spriteImage(QStringLiteral("thruster"), moon, {100, 100}, 0, up);
        const QImage shortFlame = spriteImage(QStringLiteral("thruster"), moon, {100, 100}, 0, 3 * up);
        // `up` is about 0.068, so 23 * up is pi/2 and 23 * 3 * up is 3 pi/2. Row 80 lies between
        // the two tips at 76 and 96, so only the long flame reaches it.
        QVERIFY(qAlpha(at(longFlame, 50, 80)) > 0);
        QCOMPARE(qAlpha(at(shortFlame, 50, 80)), 0);
    }

    // An icon must equal the sprite painted directly with no lean, phase or happy face. Both
    // images need the same size, format and antialiasing hint, as they are compared pixel by
    // pixel.
    void iconPainter()
    {
        const ZoraluneWorld &lava = worldNamed(QStringLiteral("lava"));
        const WorldIconPainter icon(lava, QStringLiteral("shuttle"));
        QImage image(62, 62, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        icon.paint(painter, QSizeF(62, 62));
        painter.end();
        QImage expected = spriteImage(QStringLiteral("shuttle"), lava, {62, 62});
        QCOMPARE(image, expected);
    }

    // Each row describes the old painter; the current one is fixed as moon, robot, not happy.
    // After the first row each one changes a single property, which must be enough by itself to
    // force a repaint.
    void shouldRepaint_data()
    {
        QTest::addColumn<QString>("oldWorld");
        QTest::addColumn<QString>("oldKind");
        QTest::addColumn<bool>("oldHappy");
        QTest::addColumn<bool>("repaint");
        QTest::newRow("same") << "moon" << "robot" << false << false;
        QTest::newRow("other world") << "lava" << "robot" << false << true;
        QTest::newRow("other kind") << "moon" << "alien" << false << true;
        QTest::newRow("only happy") << "moon" << "robot" << true << true;
    }

    void shouldRepaint()
    {
        QFETCH(QString, oldWorld);
        QFETCH(QString, oldKind);
        QFETCH(bool, oldHappy);
        QFETCH(bool, repaint);
        const WorldIconPainter current(moon, QStringLiteral("robot"), false);
        const WorldIconPainter old(worldNamed(oldWorld), oldKind, oldHappy);
        QCOMPARE(current.shouldRepaint(old), repaint);
    }
};

// Q_OBJECT is used in a class declared in this .cpp, so the generated .moc has to be included
// here, after the class.
KESTROVA_WIDGET_TEST_MAIN(WorldArtTest)
#include "world_art_test.moc"
