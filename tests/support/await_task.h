#pragma once

#include "core/async.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QString>

#include <stdexcept>

namespace detail {
// Spins the event loop until `done()` or the deadline; false on time-out.
bool spinUntil(const std::function<bool()> &done, int timeoutMs);
} // namespace detail

// Runs the event loop until `task` finishes (tests only) and returns its result or rethrows its
// error. A task still running after `timeoutMs` fails the test with std::runtime_error. The bound
// is generous: a task that does a lot of real work (a hundred uploads to the fake service) takes
// many times longer on a loaded machine, and a task that is really stuck fails all the same.
template<typename T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = 30000)
{
    SharedResult<T> result;
    feedSharedResult<T>(std::move(task), result);
    if (!detail::spinUntil([&] { return result.isDone(); }, timeoutMs))
        throw std::runtime_error("awaitTask: the task did not finish in time");
    return result.get();
}
