/*
 * Checks the rocket launch at three levels: the painted frame and captions from the kid_rocket
 * functions, the KidRocketLaunch view that switches when its LaunchSignal turns true, and the
 * launchers that put this view on a Navigator or over a window. The overlay tests follow show(),
 * complete() and close() by the navigator's depth, with a ManualClock where the closing delay
 * matters. Reduced motion and session changes are process-wide state, so cleanup() resets both
 * after each test.
 */
#include "manual_clock.h"
#include "test_environment.h"

#include "core/error_zone.h"
#include "features/family/lesson_launch/kid_launch_overlay.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/reduced_motion.h"

#include <QGraphicsEffect>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {
// The rows and columns the rocket's white hull covers in a painted frame.
QRect hullOf(const KidRocketFrame &frame, QSize size)
{
    // RGB32 stores one QRgb per pixel, which lets the scan below read a row as a QRgb array.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    kid_rocket::paint(painter, size, frame);
    // The painter has to be finished before the pixels are read back.
    painter.end();
    // Starts as a null rectangle, which a union ignores, so the result is the bounding box of the
    // matching pixels. Matches at (3,4) and (6,9) give QRect(3, 4, 4, 6); without a match it stays
    // empty, which the caller checks.
    QRect hull;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qRed(row[x]) > 245 && qGreen(row[x]) > 245 && qBlue(row[x]) > 245)
                hull |= QRect(x, y, 1, 1);
        }
    }
    return hull;
}
} // namespace

class KidLaunchOverlayTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // Takes away the override that reducedMotionStandsStill() sets. Left in place, it would
        // stop the burn and flight that later tests expect to be running.
        ReducedMotion::setForTesting(std::nullopt);
        SessionScopeChanges::resetForTesting();
    }

    void captions_data()
    {
        QTest::addColumn<QString>("mission");
        QTest::addColumn<bool>("returning");
        QTest::addColumn<bool>("launched");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // A mission's captions are the same before and after the launch. The other two kinds
        // change both lines when the signal turns true.
        QTest::newRow("mission") << "your lesson" << false << false << "Blast off!" << "Launching your lesson…";
        QTest::newRow("mission launched") << "your lesson" << false << true << "Blast off!" << "Launching your lesson…";
        QTest::newRow("returning") << "" << true << false << "Returning to Parent Mode" << "Flying back to your space…";
        QTest::newRow("returned") << "" << true << true << "Welcome back!" << "Your space is ready";
        QTest::newRow("play as kid") << "" << false << false << "Play as kid" << "Getting Ama’s space ready…";
        QTest::newRow("launched") << "" << false << true << "Blast off!" << "Opening Ama’s space";
    }
    void captions()
    {
        QFETCH(QString, mission);
        QFETCH(bool, returning);
        QFETCH(bool, launched);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        // The column holds a plain string, so empty text stands for no mission and becomes nullopt
        // here.
        const std::optional<QString> missionTitle = mission.isEmpty() ? std::nullopt : std::optional<QString>(mission);
        const kid_rocket::Captions shown = kid_rocket::captions(QStringLiteral("Ama"), missionTitle, returning, launched);
        QCOMPARE(shown.title, title);
        QCOMPARE(shown.subtitle, subtitle);

        // The view shows the same, switching when the signal turns true.
        LaunchSignal signal;
        // In mission rows the view gets an empty name while captions() above got "Ama", so the
        // equal results also show that mission captions do not use the name. The signal is
        // declared first and so outlives the view that points to it.
        KidRocketLaunch view(missionTitle ? QString() : QStringLiteral("Ama"), missionTitle, &signal, true, returning);
        signal.set(launched);
        QCOMPARE(view.captionTitle(), title);
        QCOMPARE(view.captionSubtitle(), subtitle);
    }

    void reducedMotionStandsStill()
    {
        ReducedMotion::setForTesting(true);
        LaunchSignal signal;
        KidRocketLaunch view(QStringLiteral("Ama"), std::nullopt, &signal, true);
        view.resize(400, 740);
        view.show();
        QWidget *canvas = view.findChild<QWidget *>(QStringLiteral("rocketCanvas"));
        // Taken before the signal turns true and compared with a later grab, so any change the
        // signal made to the drawing would show.
        const QImage before = canvas->grab().toImage();
        QVERIFY(!view.burnRunning());
        signal.set(true);
        QVERIFY(!view.flightRunning() && !view.flightStarted());
        QCOMPARE(view.captionTitle(), QStringLiteral("Blast off!"));
        // No burn, no flight: the frame is the resting one (dots, no sparks, the flame at rest).
        KidRocketFrame moving = view.frame();
        // Burn and flight are forced on a copy of the still frame. rocketOrigin() must ignore them
        // and keep the resting place: half of 400 across and 0.38 × 740 = 281.2 down.
        moving.burn = 0.5;
        moving.flight = 1;
        const QImage rest = canvas->grab().toImage();
        QCOMPARE(rest, before);
        QCOMPARE(kid_rocket::rocketOrigin(QSizeF(400, 740), moving), QPointF(200, 0.38 * 740));

        Navigator navigator(RouteTable{});
        // A base page makes the depth 1, so 2 means the overlay is open and 1 means it has closed.
        navigator.replaceAll(new QWidget);
        const std::shared_ptr<KidLaunchOverlay> overlay = KidLaunchOverlay::show(&navigator, QStringLiteral("Ama"), true);
        QCOMPARE(navigator.depth(), 2);
        QVERIFY(!overlay->page()->graphicsEffect());
        // Under reduced motion complete() closes at once: the depth is back to 1 on the next line,
        // with no clock to advance.
        overlay->complete();
        QCOMPARE(navigator.depth(), 1);
        QVERIFY(overlay->closed());
    }

    void completeClosesAfterTheDelayOrAtAnEarlierClose_data()
    {
        QTest::addColumn<bool>("closeEarly");
        QTest::newRow("timer") << false;
        QTest::newRow("close before the delay") << true;
    }
    void completeClosesAfterTheDelayOrAtAnEarlierClose()
    {
        QFETCH(bool, closeEarly);
        ManualClock clock;
        Navigator navigator(RouteTable{});
        navigator.replaceAll(new QWidget);
        // With the manual clock passed in, the closing delay runs only when the test advances it.
        const std::shared_ptr<KidLaunchOverlay> overlay =
            KidLaunchOverlay::show(&navigator, QStringLiteral("Ama"), false, false, &clock);
        auto *view = qobject_cast<KidRocketLaunch *>(overlay->page());
        QVERIFY(view && view->burnRunning());
        QVERIFY(view->graphicsEffect());
        overlay->complete();
        QVERIFY(view->flightRunning());
        QCOMPARE(view->captionTitle(), QStringLiteral("Blast off!"));
        // Half of the 400 ms delay: the flight has started but the page must still be there.
        clock.advance(std::chrono::milliseconds(200));
        QCOMPARE(navigator.depth(), 2);
        if (closeEarly) {
            overlay->close();
            QCOMPARE(navigator.depth(), 1);
            // An early close has to cancel the timer as well as remove the page, because a timer
            // left behind would fire later.
            QCOMPARE(clock.pendingTimers(), 0);
            // The timer no longer fires: a page pushed since stays.
            ErrorZone::launch(navigator.push(new QWidget));
            // This brings the total to 600 ms, past the 400 ms at which the timer would have
            // fired. The depth of 2 is the base page plus the one just pushed.
            clock.advance(std::chrono::milliseconds(400));
            QCOMPARE(navigator.depth(), 2);
            return;
        }
        // 200 + 199 = 399 ms is one short of the delay, and the single millisecond after it closes
        // the page. The two steps pin the delay to exactly 400 ms.
        clock.advance(std::chrono::milliseconds(199));
        QCOMPARE(navigator.depth(), 2);
        clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(navigator.depth(), 1);
        QVERIFY(overlay->closed());
        // Calls after closing must do nothing; another pop here would take away the base page.
        overlay->complete();
        overlay->close();
        QCOMPARE(navigator.depth(), 1);
    }

    void routesAndBack()
    {
        Navigator navigator(RouteTable{});
        navigator.replaceAll(new QWidget);
        const std::shared_ptr<KidLaunchOverlay> launch = KidLaunchOverlay::show(&navigator, QStringLiteral("Ama"), true);
        QCOMPARE(navigator.topSettings().name, QStringLiteral("/family/kid-launch"));
        // The plain launch refuses the back move.
        QVERIFY(!navigator.maybePop());
        // A second overlay on top of the first, so the stack is base, launch and return page,
        // three deep.
        const std::shared_ptr<KidLaunchOverlay> back =
            KidLaunchOverlay::show(&navigator, QStringLiteral("your parent account"), true, true);
        QCOMPARE(navigator.topSettings().name, QStringLiteral("/family/parent-return"));
        QCOMPARE(qobject_cast<KidRocketLaunch *>(back->page())->captionTitle(), QStringLiteral("Returning to Parent Mode"));
        // Closing the lower one leaves the upper page in place.
        launch->close();
        // From three to two: close() removes its own page wherever it lies in the stack, not
        // simply the top one.
        QCOMPARE(navigator.depth(), 2);
        QCOMPARE(navigator.topPage(), back->page());

        // A mission view may be left with the back move.
        LaunchSignal signal;
        // The view is built without a navigator, as blocksBack() can be asked about any widget
        // directly.
        KidRocketLaunch mission(QString(), QStringLiteral("your lesson"), &signal, true);
        QVERIFY(!Navigator::blocksBack(&mission));
    }

    void aSessionChangeClosesAMissionLaunch()
    {
        QWidget window;
        window.resize(600, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const std::shared_ptr<KidMissionLaunch> launch = KidMissionLaunch::show(&window, QStringLiteral("your lesson"));
        // A QPointer turns null when the view is destroyed, which is how the test below sees the
        // deletion without touching a dead object.
        QPointer<KidRocketLaunch> view = launch->view();
        QVERIFY(view && view->isVisible());
        QCOMPARE(view->geometry(), window.rect());
        QCOMPARE(view->captionSubtitle(), QStringLiteral("Launching your lesson…"));
        // The launch covers the whole window and must follow a resize while it is open.
        window.resize(500, 700);
        QCOMPARE(view->geometry(), window.rect());

        SessionScopeChanges::beginCredentialChange();
        // closed() must be true at once, while the view itself may be deleted later from the event
        // loop; hence the retrying check that follows.
        QVERIFY(launch->closed());
        QTRY_VERIFY(!view);
        launch->close();
        QVERIFY(launch->closed());
    }

    void aSignalAlreadyTrueStartsTheFlight()
    {
        LaunchSignal signal;
        // Set before the view exists, so the view gets no change to react to. It has to read the
        // current value while being constructed.
        signal.set(true);
        KidRocketLaunch view(QStringLiteral("Ama"), std::nullopt, &signal, false);
        QVERIFY(view.flightStarted() && view.flightRunning());
        QCOMPARE(view.captionTitle(), QStringLiteral("Blast off!"));
    }

    void aDialogMakesTheRocketSmallerAndHigher()
    {
        const QSize size(600, 900);
        KidRocketFrame plain;
        // Both frames stand still, so their paintings differ by the dialog mode alone.
        plain.reducedMotion = true;
        KidRocketFrame withDialog = plain;
        withDialog.dialogMode = true;
        const QRect alone = hullOf(plain, size);
        const QRect small = hullOf(withDialog, size);
        QVERIFY(!alone.isEmpty() && !small.isEmpty());
        // The hull must shrink to about 0.72 of its height. The margin of 0.05 allows for whole
        // pixel rows: a hull of 200 rows may become 135 to 153.
        QVERIFY2(qAbs(small.height() / double(alone.height()) - 0.72) < 0.05,
                 qPrintable(QStringLiteral("%1 / %2").arg(small.height()).arg(alone.height())));
        QVERIFY(small.top() < alone.top());
        // 190 is the height of the gap above the dialog, so the rocket sits at 0.65 × 190 = 123.5.
        // Below, the card takes the rest, 900 − 190 = 710.
        QCOMPARE(kid_rocket::rocketOrigin(size, withDialog).y(), 0.65 * 190);

        // A dialog replaces the captions, sits below the gap and burns once.
        auto *card = new QWidget;
        // A null signal is allowed, and the burn must start without one.
        KidRocketLaunch view(QString(), std::nullopt, nullptr, false, false, card);
        view.resize(size);
        view.show();
        QVERIFY(view.captionTitle().isEmpty());
        QCOMPARE(card->geometry(), QRect(0, 190, 600, 710));
        QVERIFY(view.burnRunning());
        // Like a mission view and unlike the plain launch, a view with a dialog lets the back move
        // through.
        QVERIFY(!Navigator::blocksBack(&view));
    }
};

KESTROVA_WIDGET_TEST_MAIN(KidLaunchOverlayTest)
#include "kid_launch_overlay_test.moc"
