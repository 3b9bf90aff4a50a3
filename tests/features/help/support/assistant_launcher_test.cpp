/*
 * Tests the floating help launcher on its own: when its greeting bubble appears and goes, how it
 * looks at different widths and text sizes, and how it guards a running tap. Time comes from a
 * ManualClock passed to each launcher, so seconds pass only through advance() and no test waits
 * for them. The right to greet is held in a session shared by all launchers, which init() resets
 * so that each test starts with an unused greeting. The taps are small coroutines supplied by the
 * tests, which count runs, hold one open or fail.
 */
#include "await_task.h"
#include "manual_clock.h"
#include "test_environment.h"

#include "core/app_exception.h"
#include "features/help/support/zida_avatar.h"
#include "features/help/support/zida_help_launcher.h"
#include "kit/ui/reduced_motion.h"
#include "kit/ui/text_scale.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// A missing label, a hidden one and one without text all give an empty string. isVisibleTo() asks
// whether the label would show if `root` did, so the window need not be on screen.
QString visibleText(const QWidget *root, const char *name)
{
    const auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label && label->isVisibleTo(root) ? label->text() : QString();
}

// Looks at the bubble itself, while the launcher's greeting() gives its state; the tests check
// both, so the two cannot drift apart.
bool greetingShown(const ZidaHelpLauncher &launcher)
{
    const auto *bubble = launcher.findChild<QFrame *>(QStringLiteral("zida-greeting"));
    return bubble && bubble->isVisibleTo(&launcher);
}

// An onTap the test finishes: it counts its runs and waits for `gate`.
struct Gate
{
    int runs = 0;
    SharedResult<> gate;

    ZidaHelpLauncher::OnTap tap()
    {
        // Holds a pointer to this Gate, so the Gate must outlive the launcher that keeps the tap:
        // declare it first. The run is counted before the task is made, so a tap that never
        // finishes still counts.
        return [this] {
            ++runs;
            return wait(gate);
        };
    }

    // Takes the result by value, so the suspended coroutine keeps its own copy and needs neither
    // the lambda nor the Gate. It resumes when the test completes `gate`.
    static QCoro::Task<> wait(SharedResult<> gate) { co_await gate; }
};

} // namespace

class AssistantLauncherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        ReducedMotion::setForTesting(true);
        // Without this, a greeting used up by an earlier test would leave later launchers silent.
        ZidaGreetingSession::shared().resetForTesting();
    }

    void onlyTheFirstLauncherGreets()
    {
        ManualClock clock;
        ZidaHelpLauncher first({}, nullptr, false, 280, nullptr, clock);
        ZidaHelpLauncher second({}, nullptr, false, 280, nullptr, clock);
        first.show();
        second.show();
        QVERIFY(greetingShown(first));
        QVERIFY(first.avatar()->greeting());
        // Both launchers exist at the same time, and the one made and shown first has taken the
        // greeting.
        QVERIFY(!greetingShown(second));
        QVERIFY(!second.avatar()->greeting());
        // A screen opened again makes a new launcher: still no greeting.
        ZidaHelpLauncher again({}, nullptr, false, 280, nullptr, clock);
        QVERIFY(!again.greeting());
    }

    void greetingGoes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("after 8 s") << QStringLiteral("time");
        QTest::newRow("close button") << QStringLiteral("close");
        QTest::newRow("press") << QStringLiteral("press");
        QTest::newRow("bubble's question") << QStringLiteral("ask");
    }

    // Whichever way the greeting goes, the end is the same: no bubble, no greeting state in
    // launcher or avatar, and no timer left.
    void greetingGoes()
    {
        QFETCH(QString, how);
        ManualClock clock;
        int taps = 0;
        ZidaHelpLauncher launcher(
            [&taps]() -> QCoro::Task<> {
                ++taps;
                return yieldToEventLoop();
            },
            nullptr, false, 280, nullptr, clock);
        launcher.show();
        QVERIFY(greetingShown(launcher));
        if (how == QLatin1String("time")) {
            // Just short of the limit, then just past it: 7900 ms still shows the bubble, and 200
            // more make 8100, beyond the 8 seconds.
            clock.advance(std::chrono::milliseconds(7900));
            QVERIFY(greetingShown(launcher));
            clock.advance(std::chrono::milliseconds(200));
        } else if (how == QLatin1String("close")) {
            auto *close = launcher.findChild<QToolButton *>(QStringLiteral("zida-greeting-close"));
            QCOMPARE(close->toolTip(), QStringLiteral("Dismiss Zode’s greeting"));
            QTest::mouseClick(close, Qt::LeftButton);
            // Dismissing the greeting must not open the help as well.
            QCOMPARE(taps, 0);
        } else if (how == QLatin1String("press")) {
            QTest::mouseClick(launcher.button(), Qt::LeftButton);
            // Counted straight after the click, so the tap has to start within the click and not
            // on a later turn of the event loop.
            QCOMPARE(taps, 1);
        } else {
            QTest::mouseClick(launcher.findChild<QPushButton *>(QStringLiteral("zida-greeting-ask")), Qt::LeftButton);
            QCOMPARE(taps, 1);
        }
        QVERIFY(!greetingShown(launcher));
        QVERIFY(!launcher.greeting());
        QVERIFY(!launcher.avatar()->greeting());
        // A greeting sent away early must also cancel its timer, which would otherwise fire later
        // on a bubble already gone.
        QCOMPARE(clock.pendingTimers(), 0);
    }

    // The rows sit on both sides of the limit: 220 gets the long wording, 219 the short one. The
    // avatar's size depends on compact alone, 50 or 68, whatever the width.
    void looksFollowWidthAndPlace_data()
    {
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ask");
        QTest::addColumn<int>("avatar");
        const QString wideTitle = QStringLiteral("Beep boop! I’m Zode.");
        const QString wideText = QStringLiteral("I travel with Yarla. Need a hand on your adventure?");
        const QString narrowTitle = QStringLiteral("Hi, I’m Zode!");
        const QString narrowText = QStringLiteral("Yarla’s robot buddy. Here to help!");
        QTest::newRow("220 beside") << 220 << false << wideTitle << wideText << QStringLiteral("Got a question?") << 68;
        QTest::newRow("219 beside") << 219 << false << narrowTitle << narrowText << QStringLiteral("Ask me") << 68;
        QTest::newRow("220 at the top") << 220 << true << wideTitle << wideText << QStringLiteral("Got a question?") << 50;
        QTest::newRow("219 at the top") << 219 << true << narrowTitle << narrowText << QStringLiteral("Ask me") << 50;
        QTest::newRow("wider than the column") << 900 << false << wideTitle << wideText << QStringLiteral("Got a question?")
                                               << 68;
    }

    void looksFollowWidthAndPlace()
    {
        QFETCH(int, maxWidth);
        QFETCH(bool, compact);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, ask);
        QFETCH(int, avatar);
        ManualClock clock;
        ZidaHelpLauncher launcher({}, nullptr, compact, maxWidth, nullptr, clock);
        launcher.show();
        QVERIFY(QTest::qWaitForWindowExposed(&launcher));
        // The width is capped at 280 but never less than the pill needs: 900 gives 280, and 219
        // stays 219 unless the pill asks for more.
        QCOMPARE(launcher.width(), std::max(std::min(maxWidth, 280), launcher.button()->sizeHint().width()));
        QCOMPARE(launcher.button()->toolTip(), QStringLiteral("How To · Chat with Zode"));
        QCOMPARE(launcher.avatar()->avatarSize(), avatar);
        QVERIFY(!launcher.avatar()->speaking());
        QCOMPARE(visibleText(&launcher, "zida-help-title"), QStringLiteral("Ask Zode"));
        // The compact pill hides its second line, and visibleText() reports a hidden label as
        // empty.
        QCOMPARE(visibleText(&launcher, "zida-help-subtitle"), compact ? QString() : QStringLiteral("Your robot buddy"));
        QCOMPARE(visibleText(&launcher, "zida-greeting-title"), title);
        QCOMPARE(visibleText(&launcher, "zida-greeting-text"), text);
        QCOMPARE(launcher.findChild<QPushButton *>(QStringLiteral("zida-greeting-ask"))->text(), ask);
        // Below the pill at the top of a screen, above it otherwise; the pill on the right edge.
        QCOMPARE(launcher.bubble()->y() > launcher.button()->y(), compact);
        QCOMPARE(launcher.button()->geometry().right(), launcher.width() - 1);
        // The pill is as large as its avatar and labels: none of them squeezed away.
        QCOMPARE(launcher.avatar()->size(), QSize(avatar, avatar));
        for (QLabel *label : launcher.button()->findChildren<QLabel *>()) {
            // Only shown labels count, since a hidden one gets no room in the layout. A label
            // narrower than its hint would have its text cut off; the failure message names it.
            if (label->isVisibleTo(&launcher))
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
        }
        QVERIFY(launcher.button()->height() >= avatar);
        // The corner nearest the pill is the sharp one: the top right when the bubble hangs below,
        // the bottom right when it sits above.
        QVERIFY(launcher.bubble()->styleSheet().contains(compact ? QStringLiteral("border-top-right-radius: 4px")
                                                                 : QStringLiteral("border-bottom-right-radius: 4px")));
    }

    // Only the compact pill drops its label, and only past 18 points on a base of 14. 18 / 14 is
    // about 1.286 and keeps it, while 1.3 comes to 18.2 points and loses it.
    void compactLabelGivesWayToLargeText_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("label");
        QTest::newRow("compact, normal text") << 1.0 << true << true;
        QTest::newRow("compact, 18 points") << 18.0 / 14 << true << true;
        QTest::newRow("compact, larger") << 1.3 << true << false;
        QTest::newRow("beside, larger") << 1.3 << false << true;
    }

    void compactLabelGivesWayToLargeText()
    {
        QFETCH(double, scale);
        QFETCH(bool, compact);
        QFETCH(bool, label);
        ManualClock clock;
        QWidget parent;
        // Set on the parent before the launcher is made, so the launcher finds the larger text
        // from the start.
        setTextScaleFactor(&parent, scale);
        auto *launcher = new ZidaHelpLauncher({}, nullptr, compact, 280, &parent, clock);
        parent.show();
        QCOMPARE(!visibleText(launcher, "zida-help-title").isEmpty(), label);
    }

    void oneOpenAtATime()
    {
        ManualClock clock;
        Gate gate;
        ZidaHelpLauncher launcher(gate.tap(), nullptr, false, 280, nullptr, clock);
        // Motion is turned on after the launcher was built, so the avatar must follow the setting
        // and not keep what it saw when it was made.
        ReducedMotion::setForTesting(false);
        launcher.show();
        QVERIFY(launcher.avatar()->animated());
        QTest::mouseClick(launcher.button(), Qt::LeftButton);
        QVERIFY(launcher.busy());
        // The avatar holds still while the tap is running and moves again once it is done.
        QVERIFY(!launcher.avatar()->animated());
        QTest::mouseClick(launcher.button(), Qt::LeftButton);
        // Opening while busy must return at once: the gate is still closed here, so waiting for
        // the first tap would never end.
        awaitTask(launcher.open());
        QCOMPARE(gate.runs, 1);
        gate.gate.complete();
        // Retried because the waiting tap may need a turn of the event loop before it resumes and
        // clears the busy state.
        QTRY_VERIFY(!launcher.busy());
        QVERIFY(launcher.avatar()->animated());
        ReducedMotion::setForTesting(true);
    }

    void failingTapClearsBusyAndReachesTheCaller()
    {
        ManualClock clock;
        ZidaHelpLauncher launcher(
            []() -> QCoro::Task<> { return []() -> QCoro::Task<> { throw StateError(QStringLiteral("guide broke")); co_return; }(); },
            nullptr, false, 280, nullptr, clock);
        bool failed = false;
        try {
            awaitTask(launcher.open());
        } catch (const StateError &error) {
            QCOMPARE(error.message(), QStringLiteral("guide broke"));
            failed = true;
        }
        // Without this flag the test would also pass if the error were swallowed and nothing
        // reached the catch.
        QVERIFY(failed);
        // A launcher left busy after an error would ignore every later press.
        QVERIFY(!launcher.busy());
    }
};

KESTROVA_WIDGET_TEST_MAIN(AssistantLauncherTest)
#include "assistant_launcher_test.moc"
