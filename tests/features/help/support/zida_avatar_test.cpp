/*
 * Puts a ZidaAvatar through scripted steps and compares what it reports about its motion, then
 * checks the face geometry and a resting widget's pixels. Each row of motion_data carries a list
 * of Step values; motion() hands them one by one to apply(), which turns them into calls on the
 * avatar, and the end state is compared with the row. The face tests need no widget: they ask
 * zidaFaceAt for single points of a pass. Reduced motion is state shared by the tests, so it is
 * set again before each one.
 */
#include "test_environment.h"

#include "features/help/support/zida_avatar.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/screen_reader_hidden.h"

#include <QTest>

namespace {

// What a step of a motion case does to the avatar.
enum class Step
{
    show,
    hide,
    hidden,
    active,
    speakOn,
    speakOff,
    animateOn,
    // The one step that waits instead of acting: it runs the event loop until the avatar stops by
    // itself, for at most five seconds. It suits a greeting, which ends, but not speech, which
    // loops.
    finishPass,
};

struct Expected
{
    bool moving;
    bool looping;
    qreal value;
};

} // namespace

// QTest keeps the steps column as type-erased data, so the list needs a meta-type. The macro
// specialises a global template and therefore has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(QList<Step>)

class ZidaAvatarTest : public QObject
{
    Q_OBJECT

    static void apply(ZidaAvatar &avatar, Step step)
    {
        switch (step) {
        case Step::show:
            avatar.show();
            break;
        case Step::hide:
            avatar.hide();
            break;
        case Step::hidden:
            avatar.didChangeAppLifecycleState(Qt::ApplicationHidden);
            break;
        case Step::active:
            avatar.didChangeAppLifecycleState(Qt::ApplicationActive);
            break;
        case Step::speakOn:
            avatar.setSpeaking(true);
            break;
        case Step::speakOff:
            avatar.setSpeaking(false);
            break;
        case Step::animateOn:
            avatar.setAnimated(true);
            break;
        case Step::finishPass:
            QTRY_VERIFY_WITH_TIMEOUT(!avatar.isMoving(), 5000);
            break;
        }
    }

private Q_SLOTS:
    // Runs before each data row as well as each test, so the value motion() sets for a row does
    // not carry over into tests that expect movement.
    void init()
    {
        ReducedMotion::setForTesting(false);
    }

    void cleanupTestCase()
    {
        ReducedMotion::setForTesting(std::nullopt);
    }

    void motion_data()
    {
        QTest::addColumn<bool>("greeting");
        QTest::addColumn<bool>("animated");
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<bool>("moving");
        QTest::addColumn<bool>("looping");
        // A negative value means "do not compare": while the avatar loops, the value depends on
        // when it is read.
        QTest::addColumn<qreal>("value");
        // Tells whether the greeting is used up, which is not the same as having been seen: rows
        // that never moved still expect true.
        QTest::addColumn<bool>("played");
        using S = Step;
        // A finished pass stays at its end, 1.0, while the rows where motion is stopped or never
        // starts expect 0.0.
        QTest::newRow("greeting plays one pass") << true << true << false << QList<Step>{S::active, S::show, S::finishPass}
                                                 << false << false << 1.0 << true;
        // The first show spends the greeting even in the background, so becoming active afterwards
        // does not start it.
        QTest::newRow("greeting first shown in the background")
            << true << true << false << QList<Step>{S::hidden, S::show, S::active} << false << false << 0.0 << true;
        QTest::newRow("not animated never greets")
            << true << false << false << QList<Step>{S::active, S::show, S::animateOn} << false << false << 0.0 << true;
        QTest::newRow("speaking loops") << false << true << false << QList<Step>{S::active, S::show, S::speakOn} << true
                                        << true << -1.0 << false;
        // Speech takes over from the greeting that show started. When it ends, the avatar goes to
        // 0.0 and the interrupted greeting is not resumed.
        QTest::newRow("speaking ends at rest") << true << true << false
                                               << QList<Step>{S::active, S::show, S::speakOn, S::speakOff}
                                               << false << false << 0.0 << true;
        QTest::newRow("hidden app stops speaking") << false << true << false
                                                   << QList<Step>{S::active, S::show, S::speakOn, S::hidden}
                                                   << false << false << 0.0 << false;
        // Speaking is remembered while the app is hidden: the loop returns on activation without a
        // second speakOn.
        QTest::newRow("active again loops") << false << true << false
                                            << QList<Step>{S::active, S::show, S::speakOn, S::hidden, S::active}
                                            << true << true << -1.0 << false;
        QTest::newRow("reduced motion rests") << true << true << true << QList<Step>{S::active, S::show, S::speakOn}
                                              << false << false << 0.0 << true;
        QTest::newRow("hidden widget rests") << false << true << false
                                             << QList<Step>{S::active, S::show, S::speakOn, S::hide}
                                             << false << false << 0.0 << false;
        QTest::newRow("never shown does not move") << false << true << false << QList<Step>{S::active, S::speakOn}
                                                   << false << false << 0.0 << false;
    }

    void motion()
    {
        QFETCH(bool, greeting);
        QFETCH(bool, animated);
        QFETCH(bool, reduced);
        QFETCH(QList<Step>, steps);
        QFETCH(bool, moving);
        QFETCH(bool, looping);
        QFETCH(qreal, value);
        QFETCH(bool, played);
        ReducedMotion::setForTesting(reduced);
        ZidaAvatar avatar(76, greeting, false, animated);
        for (const Step step : steps)
            apply(avatar, step);
        QCOMPARE(avatar.isMoving(), moving);
        QCOMPARE(avatar.isLooping(), looping);
        QCOMPARE(avatar.greetingPlayed(), played);
        if (value >= 0)
            QCOMPARE(avatar.motionValue(), value);
        if (looping) {
            // It keeps going past the end of a pass.
            QTest::qWait(ZidaAvatar::kMotionMs + 200);
            QVERIFY(avatar.isMoving());
        }
    }

    void greetingPlaysOnlyOnce()
    {
        ZidaAvatar avatar(50, true, false, true);
        avatar.didChangeAppLifecycleState(Qt::ApplicationActive);
        avatar.show();
        QVERIFY(avatar.isMoving());
        // Hides the avatar in the middle of its greeting. The value must be back at 0.0 at once,
        // as no event loop runs before the comparison, and the next show must not start the rest
        // of the pass.
        avatar.hide();
        QCOMPARE(avatar.motionValue(), 0.0);
        avatar.show();
        QVERIFY(!avatar.isMoving());
    }

    // Both ends of a pass give the same resting face, with no mouth bars. The blink lies between
    // 0.40 and 0.49, with the eyes nearly shut at 0.45.
    void face_data()
    {
        QTest::addColumn<qreal>("t");
        QTest::addColumn<qreal>("eyeHeight");
        QTest::addColumn<int>("bars");
        QTest::addColumn<bool>("talking");
        QTest::newRow("at rest") << 0.0 << 0.078 << 0 << false;
        QTest::newRow("open eyes") << 0.40 << 0.078 << 5 << true;
        QTest::newRow("blink") << 0.45 << 0.013 << 5 << true;
        QTest::newRow("blink ends") << 0.49 << 0.078 << 5 << true;
        QTest::newRow("end of a pass") << 1.0 << 0.078 << 0 << false;
    }

    void face()
    {
        QFETCH(qreal, t);
        QFETCH(qreal, eyeHeight);
        QFETCH(int, bars);
        QFETCH(bool, talking);
        const ZidaFace face = zidaFaceAt(t);
        QCOMPARE(face.talking, talking);
        for (const QRectF &eye : face.eyes) {
            QVERIFY(qFuzzyCompare(eye.height(), eyeHeight));
            // The centre stays put, so a blink closes from above and below alike: an open eye
            // spans 0.306 to 0.384, a shut one 0.3385 to 0.3515.
            QVERIFY(qFuzzyCompare(eye.center().y(), 0.345));
        }
        QCOMPARE(face.mouthBars.size(), bars);
        if (!talking) {
            QCOMPARE(face.pulse, 0.5);
            QVERIFY(qFuzzyCompare(face.antennaRadius, 0.039));
            QVERIFY(qFuzzyCompare(face.glowOpacity, 0.28));
        } else {
            // The size comparison above returns on a mismatch, so index 2, the middle of five
            // bars, exists here.
            QVERIFY(qFuzzyCompare(face.mouthBars.at(2).center().x(), 0.492));
            for (const QRectF &bar : face.mouthBars)
                QVERIFY(bar.height() >= 0.012 - 1e-9 && bar.height() <= 0.046 + 1e-9);
        }
    }

    void restingAvatarShowsTheRobotAndStaysStill()
    {
        ZidaAvatar avatar(76, false, false, true);
        QVERIFY(isHiddenFromScreenReaders(&avatar));
        avatar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&avatar));
        const QImage picture = avatar.grab().toImage();
        // The grabbed image is in device pixels: at a ratio of 2 it measures 152 by 152.
        QCOMPARE(picture.size(), QSize(76, 76) * avatar.devicePixelRatio());
        // The robot's body fills the middle of the square.
        QVERIFY(qAlpha(picture.pixel(picture.width() / 2, picture.height() * 3 / 4)) > 200);
        // Lets paints still pending from the show and the grab finish before the count is taken. A
        // later repaint then means that the resting avatar is redrawing itself.
        QTest::qWait(50);
        const int painted = avatar.paintCount();
        QTest::qWait(300);
        QCOMPARE(avatar.paintCount(), painted);
        QVERIFY(!avatar.isMoving());
    }
};

KESTROVA_WIDGET_TEST_MAIN(ZidaAvatarTest)
#include "zida_avatar_test.moc"
