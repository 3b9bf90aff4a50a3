/*
 * Renders the backdrop into an image and compares it, pixel by pixel, with the same area filled by
 * an ordinary QLinearGradient. Each data row gives a widget size and the part to repaint. Both
 * images start from one filler colour, so a pixel left out inside the area, or touched outside it,
 * shows up as a difference.
 */
#include "test_environment.h"
#include "core/kestrova_application.h"
#include "kit/zori/zori_backdrop.h"
#include "kit/zori/zori_look.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRegion>

// The backdrop copies one drawn row of its diagonal gradient into every row; what it paints must
// match the gradient drawn pixel by pixel, wherever the repainted area lies.
class ZoriBackdropTest : public QObject
{
    Q_OBJECT
private slots:
    void paintsTheDiagonalGradient_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("area");
        QTest::newRow("wide window, whole") << QSize(1280, 800) << QRect(0, 0, 1280, 800);
        QTest::newRow("wide window, inner part") << QSize(1280, 800) << QRect(333, 217, 401, 290);
        QTest::newRow("tall window, whole") << QSize(360, 900) << QRect(0, 0, 360, 900);
        QTest::newRow("tall window, bottom strip") << QSize(360, 900) << QRect(0, 700, 360, 200);
        // Along this diagonal the colours shift sideways by height / width pixels per row: 700 /
        // 12, about 58, which is more than the whole column, against 800 / 1280 = 0.625 in the
        // wide window.
        QTest::newRow("narrow column") << QSize(12, 700) << QRect(0, 0, 12, 700);
        QTest::newRow("one row") << QSize(500, 300) << QRect(20, 150, 300, 1);
    }

    void paintsTheDiagonalGradient()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, area);
        ZoriBackdrop backdrop(nullptr);
        backdrop.resize(size);

        const QColor unpainted(Qt::magenta);
        QImage painted(size, QImage::Format_RGB32);
        painted.fill(unpainted);
        // The region's top left corner lands on the given offset, so area.topLeft() keeps widget
        // and image coordinates equal; with (0, 0) the inner part would move from (333, 217) to
        // the corner. Empty flags leave out the window background and child widgets.
        backdrop.render(&painted, area.topLeft(), QRegion(area), QWidget::RenderFlags());

        const ZoriTheme &theme = ZoriLook::theme();
        QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
        gradient.setColorAt(0.0, theme.backdropStart);
        gradient.setColorAt(0.5, theme.backdropMiddle);
        gradient.setColorAt(1.0, theme.backdropEnd);
        QImage expected(size, QImage::Format_RGB32);
        expected.fill(unpainted);
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&expected);
            painter.fillRect(area, gradient);
        }

        int worst = 0;
        QPoint worstAt;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QColor a = painted.pixelColor(x, y);
                const QColor b = expected.pixelColor(x, y);
                const int difference = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                                 std::abs(a.blue() - b.blue())});
                // Strictly greater, so the report names the first of several equally bad pixels in
                // row order.
                if (difference > worst) {
                    worst = difference;
                    worstAt = QPoint(x, y);
                }
            }
        }
        // One step per colour channel is accepted as rounding.
        if (worst > 1)
            QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) differs by %3").arg(worstAt.x()).arg(worstAt.y()).arg(worst)));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ZoriBackdropTest)
#include "zori_backdrop_test.moc"
