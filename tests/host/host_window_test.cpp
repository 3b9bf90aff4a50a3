/*
 * Exercises the main window and the host that fills it, using real widgets. The window tests leave
 * a geometry behind through one MainHostWindow or straight in the settings file, then judge what
 * the next window makes of it; init() clears that file so no data row sees the place another one
 * left. The host tests start a KestrovaHost in a plain QMainWindow and check what exists while it
 * lives and what is gone afterwards. The remaining tests cover the warm-up's start and finish
 * calls and the path of a thrown error to the error zone.
 */
#include "await_task.h"
#include "log_capture.h"
#include "test_environment.h"

#include "host_main.h"
#include "main_host_window.h"
#include "startup_warmup.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/method_channel.h"

#include <QApplication>
#include <QMainWindow>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>

class HostWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each data row, not only before each function. It removes a file but
    // not a directory, so a test that puts a directory at this path has to clear it away itself.
    void init() { QFile::remove(MainHostWindow::settingsFile()); }
    // A handler set by a test may refer to that test's locals, as the counter in the last test
    // does, so it has to go before the next one runs. Qt Test calls this after a failed check as
    // well.
    void cleanup() { ErrorZone::resetHandler(); }

    // The window comes back where it was left, maximised if it was.
    void placeAndSizeAreKeptAcrossRuns_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("placed") << false;
        QTest::newRow("maximised") << true;
    }
    void placeAndSizeAreKeptAcrossRuns()
    {
        QFETCH(bool, maximised);
        const QRect placed(200, 150, 1100, 700);
        {
            // The inner scope destroys the first window before the second is built, so the second
            // can know the place only from what was stored.
            MainHostWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.setGeometry(placed);
            if (maximised)
                window.showMaximized();
            // Maximising is a request that may take effect later, so the state is polled before
            // the close; closing too early could store the window as it was before.
            QTRY_COMPARE(window.isMaximized(), maximised);
            QVERIFY(window.close());
        }
        MainHostWindow again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QTRY_COMPARE(again.isMaximized(), maximised);
        // A maximised window takes its geometry from the screen, so only the placed row can be
        // compared with the rectangle.
        if (!maximised)
            QCOMPARE(again.geometry(), placed);
    }

    // A stored value that cannot be used leaves the default size and is removed; a place on a
    // screen that is gone comes back on one that exists.
    void storedGeometryValues_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("keptAfter");
        QTest::addColumn<bool>("defaultSize");
        QTest::newRow("none") << QVariant() << false << true;
        QTest::newRow("not base64") << QVariant(QStringLiteral("%%% not base64 %%%")) << false << true;
        // Unlike the row above, this text decodes as base64 without trouble; the 48 bytes it gives
        // are simply not something saveGeometry() wrote.
        QTest::newRow("random bytes") << QVariant(QString::fromLatin1(QByteArray(48, '\x5a').toBase64())) << false << true;
        // "far" is only a marker: the test body swaps it for a real saved geometry, which takes a
        // window to produce.
        QTest::newRow("far off every screen") << QVariant(QStringLiteral("far")) << true << false;
    }
    void storedGeometryValues()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, keptAfter);
        QFETCH(bool, defaultSize);
        if (stored == QVariant(QStringLiteral("far"))) {
            MainHostWindow placed;
            placed.setGeometry(QRect(9000, 7000, 1000, 700));
            stored = QString::fromLatin1(placed.saveGeometry().toBase64());
            placed.setKeepsGeometry(false);
        }
        // The "none" row holds an invalid QVariant, so nothing is written and the key stays
        // absent. In the others the temporary QSettings is destroyed at the end of the statement,
        // which flushes the value to the file before the window below is built.
        if (stored.isValid())
            QSettings(MainHostWindow::settingsFile(), QSettings::IniFormat).setValue(MainHostWindow::kGeometryKey, stored);

        MainHostWindow window;
        window.setKeepsGeometry(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (defaultSize)
            QCOMPARE(window.size(), MainHostWindow::kDefaultSize);
        // One screen that overlaps the window, its frame included, is enough.
        bool onScreen = false;
        for (QScreen *screen : QGuiApplication::screens())
            onScreen = onScreen || screen->availableGeometry().intersects(window.frameGeometry());
        QVERIFY(onScreen);
        QCOMPARE(QSettings(MainHostWindow::settingsFile(), QSettings::IniFormat).contains(MainHostWindow::kGeometryKey),
                 keptAfter);
    }

    // The window is bounded by the screen's available area in device-independent pixels: at a
    // scale factor of 2 a 1920×1080 screen is 960×540 of them.
    void fitsTheScreen_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("fitted");
        QTest::newRow("default size, scale 2 on 1920x1080")
            << QRect(0, 0, 1280, 800) << false << QRect(0, 0, 960, 540) << QRect(0, 0, 960, 540);
        // The height is cut from 800 to 736 while the width of 1280 fits into 1366; the window
        // then starts at the area's corner, below the panel at y = 32.
        QTest::newRow("default size, panel at the top")
            << QRect(0, 0, 1280, 800) << false << QRect(0, 32, 1366, 736) << QRect(0, 32, 1280, 736);
        QTest::newRow("fits, never placed: left to the window manager")
            << QRect(0, 0, 1280, 800) << false << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1280, 800);
        // The size fits, so only the place moves: x becomes 1920 - 1280 = 640 and y becomes 1080 -
        // 800 = 280, the furthest right and down at which the whole window is visible.
        QTest::newRow("kept place partly off the screen")
            << QRect(1500, 700, 1280, 800) << true << QRect(0, 0, 1920, 1080) << QRect(640, 280, 1280, 800);
        // The width is cut from 1600 to 1280 and the height of 1000 fits into 1024. The left edge
        // moves to the second screen's 1920, and y comes up from 100 to 1024 - 1000 = 24.
        QTest::newRow("kept place and size larger than the screen")
            << QRect(200, 100, 1600, 1000) << true << QRect(1920, 0, 1280, 1024) << QRect(1920, 24, 1280, 1000);
    }
    void fitsTheScreen()
    {
        QFETCH(QRect, window);
        QFETCH(bool, placed);
        QFETCH(QRect, available);
        QFETCH(QRect, fitted);
        QCOMPARE(MainHostWindow::fittedGeometry(window, placed, available), fitted);
    }

    // A settings file that cannot be written is said once and never stops the window closing.
    void aFailedWriteIsLoggedOnceAndTheWindowCloses()
    {
        // A directory standing where the settings file belongs makes writing that file fail,
        // whatever rights the test runs with.
        QVERIFY(QDir().mkpath(MainHostWindow::settingsFile()));
        LogCapture log;
        {
            MainHostWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Asks for a store by hand before the window closes; the count of one at the end
            // covers both, so a repeated message would fail the test.
            window.keepGeometry();
            QVERIFY(window.close());
            QVERIFY(!window.isVisible());
        }
        QCOMPARE(log.count(QStringLiteral("could not be kept")), 1);
        QVERIFY(QDir(MainHostWindow::settingsFile()).removeRecursively());
    }

    // The app's view, however large its minimum, takes the window as it was placed.
    void aLargeViewLeavesThePlaceAndSize()
    {
        MainHostWindow window;
        window.setKeepsGeometry(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setGeometry(QRect(100, 80, 1000, 700));
        const QRect placed = window.geometry();
        auto *view = new QWidget;
        // Larger than the window in both directions: a plain QMainWindow would grow to fit such a
        // central widget.
        view->setMinimumSize(2000, 1500);
        window.setCentralWidget(view);
        // Layout changes arrive through posted events, so a resize caused by the new view would
        // only show after the event loop has turned.
        QTest::qWait(50);
        QCOMPARE(window.geometry(), placed);
    }

    // The window is declared outside the host's scope because it has to outlive the host, and
    // because its central widget is examined after the host is gone.
    void startsTheAppInTheGivenWindow()
    {
        QMainWindow window;
        {
            KestrovaHost host(&window);
            QCOMPARE(KestrovaHost::running(), &host);
            host.start();
            QVERIFY(window.isVisible());
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY(window.centralWidget() != nullptr);
        }
        // The app's view goes with the host, before the channels it may use.
        QCOMPARE(window.centralWidget(), nullptr);
        QCOMPARE(KestrovaHost::running(), nullptr);
    }

    // The warm-up may be started before the application object and must end before it goes,
    // whether or not the application ever became ready.
    void startupWarmupEndsWithOrWithoutTheApplication_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::newRow("application ready") << true;
        QTest::newRow("never ready") << false;
    }
    void startupWarmupEndsWithOrWithoutTheApplication()
    {
        QFETCH(bool, ready);
        QElapsedTimer elapsed;
        elapsed.start();
        {
            StartupWarmup warmup;
            warmup.start();
            if (ready)
                warmup.applicationReady();
            // Called twice, and then the destructor runs, so ending has to be repeatable. In the
            // "never ready" row this must return although applicationReady() was never called.
            warmup.finish();
            warmup.finish();
        }
        QVERIFY2(elapsed.elapsed() < 30000, "the warm-up thread did not end");
        QVERIFY(!QFontDatabase::families().isEmpty());
    }

    void unservedMethodsAnswerNotImplemented_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("method");
        QTest::newRow("updates other") << "kestrova/desktop-updates" << "Check";
        // The served method is "read" in lower case, so this row also shows that method names are
        // compared with their case.
        QTest::newRow("report other") << "kestrova/school-report" << "Read";
        QTest::newRow("calendar is not served") << "kestrova/calendar" << "addEvent";
    }
    void unservedMethodsAnswerNotImplemented()
    {
        QFETCH(QString, channel);
        QFETCH(QString, method);
        QMainWindow window;
        KestrovaHost host(&window);
        host.start();
        MethodChannel ch(channel, host.channels());
        try {
            // QFAIL is reached only if the call returns normally; the exception has to name both
            // the method and the channel.
            awaitTask(ch.invokeMethod(method, QVariantMap{{QStringLiteral("x"), 1}}));
            QFAIL("expected not implemented");
        } catch (const MissingPluginException &e) {
            QVERIFY(e.message().contains(method));
            QVERIFY(e.message().contains(channel));
        }
    }

    // The lambda throws while QTRY_COMPARE turns the event loop, where no test code is around it
    // to catch the error. The counter reaches 1 only if the error is caught during event delivery
    // and handed to the zone.
    void notifyGuardRoutesAnEventHandlerErrorToTheZone()
    {
        int handled = 0;
        ErrorZone::setHandler([&handled](std::exception_ptr) { ++handled; });
        QTimer::singleShot(0, qApp, [] { throw StateError(QStringLiteral("from a timer")); });
        QTRY_COMPARE(handled, 1);
    }
};

KESTROVA_WIDGET_TEST_MAIN(HostWindowTest)
#include "host_window_test.moc"
