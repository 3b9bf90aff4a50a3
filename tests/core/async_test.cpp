/*
 * Tests the coroutine helpers on a running event loop: time limits, detached tasks whose errors go
 * to ErrorZone, results shared by many waiters, single-flight runs and the settable clock. Small
 * coroutines at the top supply tasks that are slow, that throw or that finish at once. Most tests
 * start one or more of them, let the loop run and compare the outcome. The error handler and the
 * clock are shared by the whole process, so cleanup() resets both.
 */
#include "await_task.h"
#include "log_capture.h"
#include "test_environment.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/error_zone.h"

#include <QTest>
#include <QTimeZone>

#include <qcoro/qcorotimer.h>

using namespace std::chrono_literals;

namespace {
QCoro::Task<int> valueAfter(std::chrono::milliseconds delay, int value)
{
    co_await QCoro::sleepFor(delay);
    co_return value;
}

// The message is taken by value so that it lives in the coroutine and outlasts the delay.
QCoro::Task<> throwAfter(std::chrono::milliseconds delay, QString message)
{
    co_await QCoro::sleepFor(delay);
    throw StateError(message);
}

// The parameter is a copy, yet it shares its state with the caller's object, so completing the
// original wakes this task.
QCoro::Task<int> awaitShared(SharedResult<int> shared)
{
    co_return co_await shared;
}

QCoro::Task<int> countedRun(int *runs, std::chrono::milliseconds delay)
{
    ++*runs;
    co_await QCoro::sleepFor(delay);
    // The counter is read again after the delay. One shared run gives 10, and a later second run
    // gives 20; two overlapping runs would both give 20.
    co_return *runs * 10;
}

// Has no suspension point, so it is already finished when the caller receives the task.
QCoro::Task<int> finishedRun(int value)
{
    co_return value;
}
} // namespace

class AsyncTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        // Handlers set by the tests refer to local variables of those tests, so they must not stay
        // in place after the test returns.
        ErrorZone::resetHandler();
        Clock::reset();
    }

    void timeLimitPassesAFastResult()
    {
        QCOMPARE(awaitTask(withTimeLimit(valueAfter(5ms, 42), 1000ms, QStringLiteral("fast"))), 42);
    }

    void timeLimitFailsWithItsLabelAndIgnoresALateResult()
    {
        int late = 0;
        // The slow task waits for a gate the test opens only after the limit has passed, so a
        // loaded machine cannot let it finish first.
        SharedResult<void> gate;
        // The gate and the pointer are passed as parameters and not captured, because parameters
        // are kept in the coroutine itself while captures belong to the lambda object.
        auto slow = [](SharedResult<void> gate, int *late) -> QCoro::Task<int> {
            co_await gate;
            *late = 1;
            co_return 7;
        };
        try {
            awaitTask(withTimeLimit(slow(gate, &late), 20ms, QStringLiteral("restore session")));
            QFAIL("expected a time-out");
        } catch (const TimeoutException &e) {
            QCOMPARE(e.message(), QStringLiteral("Timed out during: restore session"));
            QCOMPARE(e.label(), QStringLiteral("restore session"));
        }
        // Still 0, since the time limit only stops the waiting and the slow task is held by the
        // gate.
        QCOMPARE(late, 0);
        gate.complete();
        // The slow task still finishes on its own; its result goes nowhere.
        QTRY_COMPARE_WITH_TIMEOUT(late, 1, 2000);
    }

    void timeLimitPassesTheTasksOwnError()
    {
        // The task throws after 5 ms, far inside its limit of 1000 ms, so its own error type must
        // come through and not a TimeoutException.
        QVERIFY_THROWS_EXCEPTION(StateError,
                                 awaitTask(withTimeLimit(throwAfter(5ms, QStringLiteral("x")), 1000ms, QStringLiteral("l"))));
    }

    void launchSendsAThrownTaskToTheHandler()
    {
        QStringList seen;
        ErrorZone::setHandler([&seen](std::exception_ptr e) { seen << describeError(e); });
        ErrorZone::launch(throwAfter(5ms, QStringLiteral("detached failure")));
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen.first(), QStringLiteral("Bad state: detached failure"));
    }

    void defaultHandlerLogsUnhandledError()
    {
        LogCapture log;
        ErrorZone::launch(throwAfter(1ms, QStringLiteral("nobody caught me")));
        QTRY_VERIFY(log.contains(QStringLiteral("Unhandled error: Bad state: nobody caught me")));
    }

    void launchDropsTheOutcomeOfAGoneContext()
    {
        int handled = 0;
        ErrorZone::setHandler([&handled](std::exception_ptr) { ++handled; });
        auto *owner = new QObject;
        ErrorZone::launch(throwAfter(20ms, QStringLiteral("late")), owner);
        // The owner is deleted well before the throw at 20 ms. The wait of 60 ms runs past that
        // moment, so a wrongly delivered error would be counted.
        delete owner;
        QTest::qWait(60);
        QCOMPARE(handled, 0);
    }

    void guardedCatchesADirectCall()
    {
        int handled = 0;
        ErrorZone::setHandler([&handled](std::exception_ptr) { ++handled; });
        // The wrapper sends an exception from a plain call to the handler instead of the caller:
        // fn(0) returns normally and fn(1) throws, which leaves the count at 1.
        auto fn = ErrorZone::guarded([](int v) {
            if (v > 0)
                throw StateError(QStringLiteral("direct"));
        });
        fn(0);
        fn(1);
        QCOMPARE(handled, 1);
    }

    void sharedResultWakesEveryWaiterAfterTheCall()
    {
        SharedResult<int> shared;
        SharedResult<int> first, second;
        feedSharedResult<int>(awaitShared(shared), first);
        feedSharedResult<int>(awaitShared(shared), second);
        QVERIFY(shared.complete(5));
        // Waiters resume from the event loop, never inside complete().
        QVERIFY(!first.isDone());
        // The first value stays. A second completion returns false, and both waiters still receive
        // 5 and not 6.
        QVERIFY(!shared.complete(6));
        QTRY_VERIFY(first.isDone() && second.isDone());
        QCOMPARE(first.get(), 5);
        QCOMPARE(second.get(), 5);
        // Awaiting a finished result does not suspend.
        QCOMPARE(awaitTask(awaitShared(shared)), 5);
    }

    void sharedResultCarriesTheErrorToEveryWaiter()
    {
        SharedResult<int> shared;
        SharedResult<int> waiter;
        feedSharedResult<int>(awaitShared(shared), waiter);
        shared.fail(std::make_exception_ptr(StateError(QStringLiteral("gone"))));
        QTRY_VERIFY(waiter.isDone());
        QVERIFY_THROWS_EXCEPTION(StateError, waiter.get());
    }

    void singleFlightSharesOneRun()
    {
        SingleFlight<int> flight;
        int runs = 0;
        SharedResult<int> a, b;
        feedSharedResult<int>(flight.run([&] { return countedRun(&runs, 30ms); }), a);
        // Comes while the first run is still in its 30 ms delay, so it joins that run and its own
        // function is not called.
        feedSharedResult<int>(flight.run([&] { return countedRun(&runs, 30ms); }), b);
        QVERIFY(flight.inFlight());
        QTRY_VERIFY(a.isDone() && b.isDone());
        QCOMPARE(runs, 1);
        QCOMPARE(a.get(), 10);
        QCOMPARE(b.get(), 10);
        QVERIFY(!flight.inFlight());
        // A caller after the end starts a new run.
        QCOMPARE(awaitTask(flight.run([&] { return countedRun(&runs, 1ms); })), 20);
    }

    void singleFlightRunThatFinishesAtOnce()
    {
        // The run can end before run() looks at the flight again (a cached or failed open).
        SingleFlight<int> flight;
        QCOMPARE(awaitTask(flight.run([] { return finishedRun(7); })), 7);
        QVERIFY(!flight.inFlight());
    }

    void clockCanBeSetAndAdvanced()
    {
        const QDateTime fixed(QDate(2026, 3, 1), QTime(8, 30), Qt::UTC);
        Clock::setNow(fixed);
        QCOMPARE(Clock::nowUtc(), fixed);
        QCOMPARE(Clock::nowMs(), fixed.toMSecsSinceEpoch());
        // The step is in milliseconds. A set clock moves only through such calls, so the
        // difference can be compared exactly.
        Clock::advance(1500);
        QCOMPARE(Clock::nowMs(), fixed.toMSecsSinceEpoch() + 1500);
        Clock::reset();
        // After the reset the real time is back; a second of tolerance covers the gap between the
        // two readings.
        QVERIFY(qAbs(Clock::nowMs() - QDateTime::currentMSecsSinceEpoch()) < 1000);
    }
};

KESTROVA_GUILESS_TEST_MAIN(AsyncTest)
#include "async_test.moc"
