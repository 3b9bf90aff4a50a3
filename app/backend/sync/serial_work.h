#pragma once

#include "core/async.h"

#include <qcoro/qcorotask.h>

#include <type_traits>
#include <utility>

// A chain of asynchronous tasks: each starts only after every earlier one finished, whatever
// its outcome, and its result or error reaches only its own caller.
class SerialWork
{
public:
    SerialWork() { m_tail.complete(); }

    // `start` is called once the tail has finished and returns the task to run. The place in the
    // chain is taken at the call, before anything is awaited.
    template<typename Start>
    auto run(Start start) -> std::invoke_result_t<Start &>
    {
        SharedResult<> previous = m_tail;
        SharedResult<> mine;
        m_tail = mine;
        return runAfter(std::move(previous), std::move(mine), std::move(start));
    }

private:
    // Lets the next task in on every exit of the frame.
    struct Release
    {
        SharedResult<> done;
        ~Release() { done.complete(); }
    };

    template<typename Start>
    static auto runAfter(SharedResult<> previous, SharedResult<> mine, Start start) -> std::invoke_result_t<Start &>
    {
        Release release{std::move(mine)};
        co_await previous;
        co_return co_await start();
    }

    SharedResult<> m_tail;
};
