#include "await_task.h"
#include "test_environment.h"

#include "host_main.h"
#include "startup_warmup.h"

#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/method_channel.h"

#include <QApplication>
#include <QMainWindow>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QTest>
#include <QTimer>

class HostWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { ErrorZone::resetHandler(); }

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
        QTest::newRow("report read") << "kestrova/school-report" << "read";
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
            awaitTask(ch.invokeMethod(method, QVariantMap{{QStringLiteral("x"), 1}}));
            QFAIL("expected not implemented");
        } catch (const MissingPluginException &e) {
            QVERIFY(e.message().contains(method));
            QVERIFY(e.message().contains(channel));
        }
    }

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
