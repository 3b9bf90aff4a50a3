#pragma once

#include "core/async.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

// Proof that the caller runs inside a locked action. The action receives it and passes it on to
// nested locked calls, which then run at once. Copies share one flag, which drops when the action
// ends: work the action started but did not await queues like any other caller afterwards.
class DbWriteScope
{
public:
    DbWriteScope() = default;
    bool isHeld() const { return m_held && *m_held; }

private:
    friend struct DbWriteLockHold;

    std::shared_ptr<bool> m_held;
};

namespace detail {
// Takes the next place in the lock queue: `previous` is the release of the holder before us.
struct DbWriteSlot
{
    SharedResult<> previous;
    SharedResult<> mine;
};
DbWriteSlot takeDbWriteSlot();
// Waits for `previous`, logging a diagnostic when the wait runs long (a nested call that forgot
// to pass its scope waits for ever).
QCoro::Task<> awaitDbWriteTurn(SharedResult<> previous);
} // namespace detail

// Holds the lock for one action: marks the scope held, and on every exit (value, error, or the
// frame destroyed) drops the mark and lets the next waiter in.
struct DbWriteLockHold
{
    explicit DbWriteLockHold(SharedResult<> release) : m_release(std::move(release)) { m_scope.m_held = std::make_shared<bool>(true); }
    ~DbWriteLockHold()
    {
        *m_scope.m_held = false;
        m_release.complete();
    }
    DbWriteLockHold(const DbWriteLockHold &) = delete;
    DbWriteLockHold &operator=(const DbWriteLockHold &) = delete;
    const DbWriteScope &scope() const { return m_scope; }

private:
    SharedResult<> m_release;
    DbWriteScope m_scope;
};

// The process-wide write lock for multi-step writes. `action` is called with a DbWriteScope and
// returns a QCoro::Task<T>; its result and its exception (the same object) reach the caller.
// Holders run one at a time in call order: the queue place is taken when this is called, before
// anything is awaited. With a held `scope` the action runs at once. No time-out. GUI thread only.
template<typename Action>
auto withDbWriteLock(Action action, DbWriteScope scope = {})
{
    using TaskType = std::invoke_result_t<Action &, DbWriteScope>;
    return [](Action action, DbWriteScope scope) -> TaskType {
        if (scope.isHeld())
            co_return co_await action(scope);
        detail::DbWriteSlot slot = detail::takeDbWriteSlot();
        DbWriteLockHold hold(slot.mine);
        co_await detail::awaitDbWriteTurn(std::move(slot.previous));
        co_return co_await action(hold.scope());
    }(std::move(action), std::move(scope));
}

// Tests: how long a waiter waits before the diagnostic (default 5 s), and a fresh, idle lock.
void setDbWriteLockWarnAfter(std::chrono::milliseconds wait);
void resetDbWriteLockForTesting();
