/*
 * Checks the pattern painter by drawing text such as cg2:0,1,3,2 into an image and reading single
 * pixels, then checks the view that shows such a pattern. paintedPattern starts from a transparent
 * image, so alpha 0 means that nothing was drawn there; cellPixel builds on it for one-cell
 * patterns. Colours are compared exactly, as opaque values, so a sampled point has to lie well
 * inside a painted area and not on a blended edge.
 */
#include "test_environment.h"

#include "core/kestrova_application.h"

#include "features/arcade/hub/platform/games/cognitive_pattern_painter.h"
#include "features/arcade/hub/platform/games/cognitive_pattern_view.h"
#include "features/services/game_kit/rules/cognitive_pattern.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {
const QRgb kNavy = 0xFF172338;
const QRgb kTeal = 0xFF75E6CE;
const QRgb kDot = 0xFFFFD878;
const QRgb kWhite = 0xFFFFFFFF;

QImage paintedPattern(const QString &text, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CognitivePatternPainter(text).paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    // The painter is ended before the image is returned, so nothing is still drawing on it when
    // the caller gets it.
    painter.end();
    return image;
}

// The pixel at (x, y) of a one-cell pattern painted 200 × 200: cell units scaled by 2.
QRgb cellPixel(const QString &text, int x, int y)
{
    // The cell is 100 units wide, so (50, 21) reads pixel (100, 42). With more than one cell this
    // scaling would not hold.
    return paintedPattern(text, QSize(200, 200)).pixel(2 * x, 2 * y);
}

QString rgbText(QRgb colour)
{
    // Hex text makes a failed comparison readable, for example ff172338 for kNavy.
    return QString::number(colour, 16);
}
} // namespace

class CognitivePatternPainterTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aGridUsesTheShorterSideFromTheTopLeft()
    {
        QStringList cells;
        // The remainders keep the four numbers below 6, 2, 4 and 3; the ninth cell becomes
        // 2,0,0,2.
        for (int i = 0; i < 9; ++i)
            cells.append(QStringLiteral("%1,%2,%3,%4").arg(i % 6).arg(i % 2).arg(i % 4).arg(i % 3));
        const QImage image = paintedPattern("cg2:" + cells.join(';'), QSize(190, 120));
        // Cells of side 40: the ninth spans 80..120 both ways; its background shows left of
        // every shape, halfway down.
        QCOMPARE(rgbText(image.pixel(84, 100)), rgbText(kNavy));
        QCOMPARE(rgbText(image.pixel(4, 20)), rgbText(kNavy));
        // Three cells of 40 fill the height of 120 but only 120 of the 190 width, so the strip to
        // the right must stay transparent; a centred grid would paint into it.
        for (int x = 120; x < 190; ++x) {
            for (int y = 0; y < 120; ++y) {
                if (qAlpha(image.pixel(x, y)) != 0)
                    QFAIL(qPrintable(QStringLiteral("painted at %1, %2").arg(x).arg(y)));
            }
        }
    }

    void shapesBarsAndDots_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QPoint>("point"); // in cell units
        QTest::addColumn<QRgb>("colour");
        // As the rows show, the four numbers pick the shape, outline or filled, the dot's corner
        // clockwise from top left, and the count of bars.
        QTest::newRow("filled star at its top vertex") << "cg2:5,1,1,0" << QPoint(50, 21) << kTeal;
        QTest::newRow("filled star between two points") << "cg2:5,1,1,0" << QPoint(60, 26) << kNavy;
        QTest::newRow("outline hexagon at its top vertex") << "cg2:4,0,1,0" << QPoint(50, 20) << kTeal;
        QTest::newRow("outline hexagon inside") << "cg2:4,0,1,0" << QPoint(50, 35) << kNavy;
        QTest::newRow("filled hexagon inside") << "cg2:4,1,1,0" << QPoint(50, 35) << kTeal;
        QTest::newRow("square, level top side") << "cg2:2,1,1,0" << QPoint(50, 29) << kTeal;
        // At (50, 24) a diamond would already be filled, since its vertex reaches up to 21, while
        // the square's level top starts lower; this row tells the two apart.
        QTest::newRow("square, not a diamond") << "cg2:2,1,1,0" << QPoint(50, 24) << kNavy;
        QTest::newRow("diamond, top vertex") << "cg2:3,1,1,0" << QPoint(50, 21) << kTeal;
        QTest::newRow("outline circle ring") << "cg2:0,0,1,0" << QPoint(50, 22) << kTeal;
        QTest::newRow("outline circle inside") << "cg2:0,0,1,0" << QPoint(50, 35) << kNavy;
        // Bars contrast with what they lie on: navy on a filled shape, white on an outline. A pair
        // covers 45 and 55 and leaves the shape visible at 50.
        QTest::newRow("one bar on a filled shape") << "cg2:0,1,1,1" << QPoint(50, 50) << kNavy;
        QTest::newRow("one bar on an outline") << "cg2:0,0,1,1" << QPoint(50, 50) << kWhite;
        QTest::newRow("two bars leave the middle") << "cg2:0,1,1,2" << QPoint(50, 50) << kTeal;
        QTest::newRow("two bars, upper on an outline") << "cg2:0,0,1,2" << QPoint(50, 45) << kWhite;
        QTest::newRow("two bars, lower on a filled shape") << "cg2:0,1,1,2" << QPoint(50, 55) << kNavy;
        QTest::newRow("dot top left") << "cg2:0,0,0,0" << QPoint(13, 13) << kDot;
        QTest::newRow("dot top right") << "cg2:0,0,1,0" << QPoint(87, 13) << kDot;
        QTest::newRow("dot bottom right") << "cg2:0,0,2,0" << QPoint(87, 87) << kDot;
        QTest::newRow("dot bottom left") << "cg2:0,0,3,0" << QPoint(13, 87) << kDot;
        QTest::newRow("no dot elsewhere") << "cg2:0,0,3,0" << QPoint(87, 87) << kNavy;
    }
    void shapesBarsAndDots()
    {
        QFETCH(QString, text);
        QFETCH(QPoint, point);
        QFETCH(QRgb, colour);
        QCOMPARE(rgbText(cellPixel(text, point.x(), point.y())), rgbText(colour));
    }

    void invalidTextPaintsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a word") << "Launch";
        // The last number must stay below 3, so a 3 there rejects the whole text.
        QTest::newRow("bound reached") << "cg2:0,0,0,3";
        // Both cells occur in valid patterns; it is the count of two that is refused.
        QTest::newRow("two cells") << "cg2:0,0,0,0;1,1,1,1";
        QTest::newRow("empty") << "";
    }
    void invalidTextPaintsNothing()
    {
        QFETCH(QString, text);
        const QImage image = paintedPattern(text, QSize(60, 40));
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
        }
    }

    void repaintsOnlyForAnotherText()
    {
        const CognitivePatternPainter first("cg2:0,0,0,0");
        QVERIFY(!CognitivePatternPainter("cg2:0,0,0,0").shouldRepaint(first));
        QVERIFY(CognitivePatternPainter("cg2:0,0,0,1").shouldRepaint(first));
        QVERIFY(CognitivePatternPainter("Launch").shouldRepaint(first));
    }

    void theViewIsAnImageNamedByItsDescription_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::newRow("pattern, af") << "cg2:0,1,3,2" << "af" << "1: gevul sirkel, onder links, 2 strepe";
        QTest::newRow("pattern, en") << "cg2:0,1,3,2" << "en" << "1: filled circle, bottom left, 2 bars";
        // Three numbers do not make a cell, so the text is not described and serves as the name
        // unchanged.
        QTest::newRow("not a pattern") << "cg2:0,1,3" << "en" << "cg2:0,1,3";
    }
    void theViewIsAnImageNamedByItsDescription()
    {
        QFETCH(QString, text);
        QFETCH(QString, language);
        QFETCH(QString, name);
        CognitivePatternView view(text, language, 64);
        view.show();
        QCOMPARE(view.size(), QSize(64, 64));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Graphic);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        const QImage shown = view.grab().toImage();
        const bool pattern = CognitivePattern::supports(text);
        // The background left of the circle, halfway down.
        QCOMPARE(shown.pixel(6, 32) == kNavy, pattern);
    }
};

KESTROVA_WIDGET_TEST_MAIN(CognitivePatternPainterTest)
#include "cognitive_pattern_painter_test.moc"
