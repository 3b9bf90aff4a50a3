#pragma once

#include "core/app_exception.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>
#include <functional>

namespace detail {
// Resumes a suspended coroutine from the event loop of the calling thread, never inline, so a
// completer never runs its waiters inside its own call stack.
void resumeLater(std::coroutine_handle<> handle);
} // namespace detail

// A result that is set once and that any number of coroutines can await (a completer and its
// future in one). Copies share the same state; awaiting a finished result does not suspend.
template<typename T = void>
class SharedResult
{
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State
    {
        bool done = false;
        std::optional<Stored> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

public:
    SharedResult() : m_state(std::make_shared<State>()) {}

    bool isDone() const { return m_state->done; }

    template<typename U = T>
        requires(!std::is_void_v<U>)
    bool complete(U value)
    {
        if (m_state->done)
            return false;
        m_state->value.emplace(std::move(value));
        finish();
        return true;
    }

    template<typename U = T>
        requires std::is_void_v<U>
    bool complete()
    {
        if (m_state->done)
            return false;
        m_state->value.emplace();
        finish();
        return true;
    }

    bool fail(std::exception_ptr error)
    {
        if (m_state->done)
            return false;
        m_state->error = std::move(error);
        finish();
        return true;
    }

    // The outcome of a finished result: its value, or its error rethrown.
    T get() const { return Awaiter{m_state}.await_resume(); }

    // The awaiter holds the state by shared pointer: it stays valid whatever QCoro copies.
    struct Awaiter
    {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
        T await_resume() const
        {
            if (state->error)
                std::rethrow_exception(state->error);
            if constexpr (!std::is_void_v<T>)
                return *state->value;
        }
    };

    Awaiter operator co_await() const { return Awaiter{m_state}; }

    // The same result (copies of one another).
    bool operator==(const SharedResult &other) const { return m_state == other.m_state; }

private:
    void finish()
    {
        m_state->done = true;
        auto waiters = std::move(m_state->waiters);
        m_state->waiters.clear();
        for (auto handle : waiters)
            detail::resumeLater(handle);
    }

    std::shared_ptr<State> m_state;
};

// Runs `task` and completes `result` with its outcome.
template<typename T>
QCoro::Task<> feedSharedResult(QCoro::Task<T> task, SharedResult<T> result)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            result.complete();
        } else {
            result.complete(co_await std::move(task));
        }
    } catch (...) {
        result.fail(std::current_exception());
    }
}

// Single flight: while one run is under way, every further caller awaits that same run; a caller
// arriving after it finished starts a new one.
template<typename T>
class SingleFlight
{
    struct Inner
    {
        std::optional<SharedResult<T>> current;
        quint64 generation = 0;
    };

public:
    bool inFlight() const { return m_inner->current.has_value(); }

    // `start` is called only when nothing is in flight; it returns the task to share.
    template<typename Start>
    QCoro::Task<T> run(Start start)
    {
        SharedResult<T> shared;
        if (m_inner->current) {
            shared = *m_inner->current;
        } else {
            // A run that ends at once clears `current` before feed() returns: keep our own copy.
            m_inner->current = shared;
            const quint64 generation = ++m_inner->generation;
            feed(m_inner, generation, shared, start());
        }
        co_return co_await shared;
    }

    // Forgets the run under way; its waiters still get its result.
    void reset()
    {
        m_inner->current.reset();
        ++m_inner->generation;
    }

private:
    static QCoro::Task<> feed(std::shared_ptr<Inner> inner, quint64 generation, SharedResult<T> shared,
                              QCoro::Task<T> task)
    {
        co_await feedSharedResult<T>(std::move(task), shared);
        if (inner->generation == generation)
            inner->current.reset();
    }

    std::shared_ptr<Inner> m_inner = std::make_shared<Inner>();
};

namespace detail {
// Fails the awaited result with TimeoutException(label) after `limit`, unless it finished first.
// Returns a guard that stops the timer when the awaiting frame ends.
std::shared_ptr<void> armTimeLimit(std::function<bool(std::exception_ptr)> fail,
                                   std::chrono::milliseconds limit, const QString &label);
} // namespace detail

// Awaits `task` for at most `limit`; past it fails with TimeoutException ("Timed out during:
// <label>"). The task keeps running; its late result or error is dropped. `onAbandon` runs at the
// moment the limit passes (before the waiter resumes), so it can cancel what the task started, for
// example through an HttpCancelToken, and make its late answer count for nothing.
template<typename T>
QCoro::Task<T> withTimeLimit(QCoro::Task<T> task, std::chrono::milliseconds limit, QString label,
                             std::function<void()> onAbandon = {})
{
    SharedResult<T> result;
    const auto timerGuard = detail::armTimeLimit(
        [result, onAbandon](std::exception_ptr e) mutable {
            if (!result.fail(std::move(e)))
                return false;
            if (onAbandon)
                onAbandon();
            return true;
        },
        limit, label);
    feedSharedResult<T>(std::move(task), result);
    co_return co_await result;
}

// Lets the event loop run once before continuing ("after the next frame").
QCoro::Task<> yieldToEventLoop();
