/*
 * Checks a widget that counts an award up from zero while particles fly outwards, and that shows
 * the final state at once when it should not animate. Each test hands it a ManualClock, so
 * progress moves only by the stated steps and exact midpoints can be compared. Labels are found by
 * object name. The reduced motion override is global, so init sets it and cleanup removes it; a
 * test that needs it from the start sets it before building the widget.
 */
#include "manual_clock.h"
#include "test_environment.h"

#include "features/family/zori_hub/zori_award_burst.h"
#include "kit/ui/reduced_motion.h"

#include <QLabel>
#include <QTest>

using namespace std::chrono_literals;

namespace {

QString zabNumber(const ZoriAwardBurst &burst)
{
    return burst.findChild<QLabel *>(QStringLiteral("zori-award-number"))->text();
}

QString zabLine(const ZoriAwardBurst &burst)
{
    return burst.findChild<QLabel *>(QStringLiteral("zori-award-line"))->text();
}

} // namespace

class ZoriAwardBurstTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        ReducedMotion::setForTesting(false);
    }

    void cleanup()
    {
        // Removes the override altogether, since leaving false would force motion on for later
        // code.
        ReducedMotion::setForTesting(std::nullopt);
    }

    void countsUpWithTheFlight()
    {
        ManualClock clock;
        ZoriAwardBurst burst(40, true, false, nullptr, clock);
        burst.resize(400, 300);
        QCOMPARE(zabNumber(burst), QStringLiteral("+0 Reduz"));
        QCOMPARE(zabLine(burst), QStringLiteral("Earned · safely saved"));
        QVERIFY(ZoriAwardBurst::particleOffsets(burst.progress(), 400).isEmpty());

        // Half of the 1700 ms flight, so progress is exactly 0.5.
        clock.advance(850ms);
        QCOMPARE(burst.progress(), 0.5);
        // Ease-out cubic at 0.5 is 1 − 0.5³ = 0.875, and 40 × 0.875 = 35. The number runs ahead of
        // the flight, which is only half done.
        QCOMPARE(burst.shownStars(), int(std::lround(40 * ZoriAwardBurst::easeOutCubic(0.5))));
        QCOMPARE(zabNumber(burst), QStringLiteral("+35 Reduz"));
        // At width 400 the product 400 × 0.43 is 172, so the cap of 135 applies and the first
        // particle is at x = 81.5.
        const QList<QPointF> particles = ZoriAwardBurst::particleOffsets(0.5, 400);
        QCOMPARE(particles.size(), 14);
        // Distance 0.5 × min(400 × 0.43, 135) + 14 along angle 0.
        QCOMPARE(particles.first(), QPointF(0.5 * 135 + 14, 0));

        clock.advance(850ms);
        QCOMPARE(burst.progress(), 1.0);
        QCOMPARE(zabNumber(burst), QStringLiteral("+40 Reduz"));
        // Particles exist only between the two ends: the list is empty at progress 0 and at 1.
        QVERIFY(ZoriAwardBurst::particleOffsets(1.0, 400).isEmpty());
    }

    // Either animate being false or reduced motion being on is enough to skip the flight. The line
    // of text follows animate alone, so a new award under reduced motion still reads as earned,
    // not as already saved.
    void showsTheEndAtOnce_data()
    {
        QTest::addColumn<bool>("animate");
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<bool>("af");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("live");
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("revez");
        const QString shop = QStringLiteral("Your Team planet · My Team’s shop");
        const QString revez = QStringLiteral("Revez stays your Zoralune currency.");
        QTest::newRow("already saved") << false << false << false << "Mission reward already saved" << "40 Reduz earned"
                                       << shop << revez;
        QTest::newRow("reduced motion") << true << true << false << "Earned · safely saved" << "40 Reduz earned" << shop
                                        << revez;
        QTest::newRow("Afrikaans") << false << false << true << "Missiebeloning reeds gestoor" << "40 Reduz verdien"
                                   << "Jou Spanplaneet · My Span se winkel" << "Revez bly jou Zoralune-geldeenheid.";
        QTest::newRow("Afrikaans, animated") << true << true << true << "Verdien · veilig gestoor" << "40 Reduz verdien"
                                             << "Jou Spanplaneet · My Span se winkel" << "Revez bly jou Zoralune-geldeenheid.";

    }

    void showsTheEndAtOnce()
    {
        QFETCH(bool, animate);
        QFETCH(bool, reduced);
        QFETCH(bool, af);
        QFETCH(QString, line);
        QFETCH(QString, live);
        QFETCH(QString, shop);
        QFETCH(QString, revez);
        // Set before the widget is built, because the end state is expected without any clock
        // step.
        ReducedMotion::setForTesting(reduced);
        ManualClock clock;
        ZoriAwardBurst burst(40, animate, af, nullptr, clock);
        QCOMPARE(burst.progress(), 1.0);
        QCOMPARE(zabNumber(burst), QStringLiteral("+40 Reduz"));
        QCOMPARE(zabLine(burst), line);
        QCOMPARE(burst.liveText(), live);
        QCOMPARE(burst.accessibleName(), live);
        QCOMPARE(burst.findChild<QLabel *>(QStringLiteral("zori-award-shop"))->text(), shop);
        QCOMPARE(burst.findChild<QLabel *>(QStringLiteral("zori-award-revez"))->text(), revez);
    }

    void reducedMotionLaterJumpsToTheEnd()
    {
        ManualClock clock;
        ZoriAwardBurst burst(12, true, false, nullptr, clock);
        // A tenth of the flight, so the count is under way when the setting changes.
        clock.advance(170ms);
        QVERIFY(burst.progress() > 0.0 && burst.progress() < 1.0);
        ReducedMotion::setForTesting(true);
        // One more step lets the widget notice the setting. By time alone it would be at 187 of
        // 1700 ms, so reaching 1.0 comes from reduced motion.
        clock.advance(17ms);
        QCOMPARE(burst.progress(), 1.0);
        QCOMPARE(zabNumber(burst), QStringLiteral("+12 Reduz"));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ZoriAwardBurstTest)
#include "zori_award_burst_test.moc"
