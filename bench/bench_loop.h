#pragma once

// Runs a task to its end inside a real event loop that sleeps until something happens, so a
// benchmark measures the code and not a waiting loop that spins beside it.

#include "core/async.h"

#include <QEventLoop>

#include <qcoro/qcorotask.h>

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

} // namespace bench_loop
