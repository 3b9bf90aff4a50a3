#include "await_task.h"
#include "log_capture.h"
#include "test_environment.h"

#include <QStandardPaths>
#include <QTest>

#include <qcoro/qcorotimer.h>

class TestSupportTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void environmentIsPrivate()
    {
        QVERIFY(!TestEnvironment::homePath().isEmpty());
        QCOMPARE(qEnvironmentVariable("HOME"), TestEnvironment::homePath());
        QVERIFY(QStandardPaths::isTestModeEnabled());
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).startsWith(TestEnvironment::homePath()));
    }

    void awaitTaskReturnsValueAndRethrows()
    {
        auto delayed = [](int value) -> QCoro::Task<int> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            co_return value;
        };
        QCOMPARE(awaitTask(delayed(7)), 7);

        auto failing = []() -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            throw StateError(QStringLiteral("boom"));
        };
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(failing()));
    }

    void awaitTaskGivesUpOnAHungTask()
    {
        SharedResult<int> never;
        auto hung = [](SharedResult<int> r) -> QCoro::Task<int> { co_return co_await r; };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(hung(never), 50));
    }

    void logCaptureRecordsLines()
    {
        LogCapture capture;
        qWarning("[test] hello %d", 1);
        QCOMPARE(capture.count(QStringLiteral("[test] hello 1")), 1);
        capture.clear();
        QVERIFY(!capture.contains(QStringLiteral("hello")));
    }
};

KESTROVA_GUILESS_TEST_MAIN(TestSupportTest)
#include "test_support_test.moc"
