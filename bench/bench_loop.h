#pragma once

// Runs a task to its end inside a real event loop that sleeps until something happens, so a
// benchmark measures the code and not a waiting loop that spins beside it.

#include "core/async.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>

namespace bench_loop {

namespace detail {
template<typename T>
QCoro::Task<> finishAndQuit(QCoro::Task<T> task, SharedResult<T> result, QEventLoop *loop)
{
    co_await feedSharedResult<T>(std::move(task), result);
    loop->quit();
}
} // namespace detail

// The task's result, or its error rethrown.
template<typename T>
T run(QCoro::Task<T> task)
{
    QEventLoop loop;
    SharedResult<T> result;
    QCoro::Task<> driver = detail::finishAndQuit<T>(std::move(task), result, &loop);
    if (!result.isDone())
        loop.exec();
    return result.get();
}

// Turns the event loop (sleeping between events, a 1 ms check) until `done` or the limit; answers
// `done()`.
inline bool spinUntil(const std::function<bool()> &done, int limitMs)
{
    QDeadlineTimer deadline(limitMs);
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    check.start(1);
    if (!done())
        loop.exec();
    return done();
}

} // namespace bench_loop
