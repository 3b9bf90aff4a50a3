#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>

// Runs `work` on a thread of the global pool and resumes the awaiting coroutine on its own thread
// with the result, or with the error `work` threw. `work` must touch nothing the GUI thread owns:
// give it copies.
template<typename T>
QCoro::Task<T> runOnPool(std::function<T()> work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    co_return co_await future;
}

// Lets go of `value` on a thread of the global pool, for a large structure whose freeing would hold
// up the GUI thread. What `value` holds must be plain data (Qt's containers and strings count their
// sharing atomically) that nothing reaches through it any more; copies still held elsewhere stay.
template<typename T>
void releaseOnPool(T value)
{
    QThreadPool::globalInstance()->start([held = std::make_shared<T>(std::move(value))]() mutable { held.reset(); });
}
