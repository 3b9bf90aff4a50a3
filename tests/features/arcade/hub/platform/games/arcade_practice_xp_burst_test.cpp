/*
 * Pins down the practice XP burst and the star painter: the text shown, when the count-up runs,
 * and which pixels the stars cover at a given progress. Tests that depend on motion force reduced
 * motion on or off before building a burst, and cleanup drops that override. The painter tests
 * need no widget; they draw into a transparent image and read alpha values back.
 */
#include "features/arcade/hub/platform/games/arcade_practice_xp_burst.h"
#include "kit/ui/reduced_motion.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVariantAnimation>

#include <memory>

namespace {

QImage pxbStars(qreal t, int width = 200, int height = 200)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    MintStarPainter(t).paint(painter, QSizeF(width, height));
    return image;
}

// Only alpha counts: a pixel painted in any colour, however faint, makes the image non-blank.
bool pxbBlank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
        }
    }
    return true;
}

} // namespace

class ArcadePracticeXpBurstTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and data row, even a failed one, so a forced
    // setting cannot leak into the next.
    void cleanup() { ReducedMotion::setForTesting(std::nullopt); }

    void noXpShowsAndSaysNothing()
    {
        ArcadePracticeXpBurst burst(0, false);
        burst.show();
        QCoreApplication::processEvents();
        QCOMPARE(burst.size(), QSize(0, 0));
        QCOMPARE(burst.sizeHint(), QSize(0, 0));
        QVERIFY(burst.accessibleName().isEmpty());
        QVERIFY(!burst.textLabel());
        QVERIFY(!burst.flight());
    }

    void reducedMotionShowsTheFinalNumberAtOnce_data()
    {
        QTest::addColumn<bool>("afrikaans");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << false << "+12 practice XP";
        QTest::newRow("Afrikaans") << true << "+12 oefen-XP";
    }
    void reducedMotionShowsTheFinalNumberAtOnce()
    {
        QFETCH(bool, afrikaans);
        QFETCH(QString, text);
        ReducedMotion::setForTesting(true);
        ArcadePracticeXpBurst burst(12, afrikaans);
        burst.resize(300, 80);
        burst.show();
        QVERIFY(QTest::qWaitForWindowExposed(&burst));
        QVERIFY(burst.reduced());
        QCOMPARE(burst.progress(), 1.0);
        QCOMPARE(burst.textLabel()->text(), text);
        QCOMPARE(burst.accessibleName(), text);
        QVERIFY(!burst.flight());
        QVERIFY(pxbBlank(burst.stars()->grab().toImage()));
    }

    void flightCountsUpOnceAndEndsOnTheCard()
    {
        ReducedMotion::setForTesting(false);
        ArcadePracticeXpBurst burst(12, false, nullptr, 300);
        burst.resize(300, 80);
        QCOMPARE(burst.textLabel()->text(), QStringLiteral("+0 practice XP"));
        burst.show();
        QVERIFY(burst.flight());
        QCOMPARE(burst.flight()->state(), QAbstractAnimation::Running);
        // The pointer is kept so that the second show can be checked: it must find the same
        // animation, still stopped at progress 1, so the count does not run twice.
        QVariantAnimation *flight = burst.flight();
        QTRY_COMPARE(burst.progress(), 1.0);
        QCOMPARE(burst.textLabel()->text(), QStringLiteral("+12 practice XP"));
        burst.hide();
        burst.show();
        QCOMPARE(burst.flight(), flight);
        QCOMPARE(flight->state(), QAbstractAnimation::Stopped);
        QCOMPARE(burst.progress(), 1.0);
    }

    void easing_data()
    {
        QTest::addColumn<qreal>("t");
        QTest::addColumn<qint64>("shown");
        QTest::newRow("start") << 0.0 << qint64(0);
        // 12 * ease(0.2) must round to 6, so ease(0.2) lies between about 0.458 and 0.542; a
        // linear curve would give 2.4 and show 2.
        QTest::newRow("a fifth in, fast at first") << 0.2 << qint64(6);
        QTest::newRow("end") << 1.0 << qint64(12);
    }
    void easing()
    {
        QFETCH(qreal, t);
        QFETCH(qint64, shown);
        QVERIFY(ArcadePracticeXpBurst::ease(0.5) > 0.8);
        QCOMPARE(qint64(std::llround(12 * ArcadePracticeXpBurst::ease(t))), shown);
    }

    void starsFlyOutFromTheTop()
    {
        QCOMPARE(MintStarPainter::distance(0.5, 200), 12 + 0.5 * 84);
        // At size 1000 the travel is 125, not five times the 84 of size 200, so the distance does
        // not grow in proportion to the size.
        QCOMPARE(MintStarPainter::distance(1, 1000), 12 + 125.0);
        QVERIFY(pxbBlank(pxbStars(0)));
        QVERIFY(pxbBlank(pxbStars(1)));
        const QImage half = pxbStars(0.5);
        // The first ray points straight up and ends in a star; nothing lies straight right.
        QVERIFY(qAlpha(half.pixel(100, 100 - 54)) > 0);
        // The ray is visible below its star: y is 56 here, ten pixels nearer the centre than the
        // star at 100 - 54 = 46.
        QVERIFY(qAlpha(half.pixel(100, 100 - 54 + 10)) > 0);
        QCOMPARE(qAlpha(half.pixel(100 + 54, 100)), 0);
        QCOMPARE(qAlpha(half.pixel(100, 100)), 0);
        // Half way the stars are half faded.
        QVERIFY(qAlpha(half.pixel(100, 100 - 54)) < 200);
        QVERIFY(MintStarPainter(0.5).shouldRepaint(MintStarPainter(0.4)));
        QVERIFY(!MintStarPainter(0.5).shouldRepaint(MintStarPainter(0.5)));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ArcadePracticeXpBurstTest)
#include "arcade_practice_xp_burst_test.moc"
