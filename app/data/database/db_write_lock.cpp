/*
 * Keeps the write lock as a chain of releases with one shared tail. Taking a slot reads the tail
 * as the release to wait for and puts a new one in its place, with no await in between, so callers
 * line up in call order. Each waiter then awaits just the holder before it, and an idle lock is a
 * tail that is already complete.
 */
#include "data/database/db_write_lock.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace {
SharedResult<> completedRelease()
{
    SharedResult<> done;
    done.complete();
    return done;
}

// The release of the most recent holder; idle when it is complete.
SharedResult<> &queueTail()
{
    static SharedResult<> s_tail = completedRelease();
    return s_tail;
}

std::chrono::milliseconds s_warnAfter{5000};

struct TimerDeleter
{
    void operator()(QTimer *timer) const { timer->deleteLater(); }
};
} // namespace

detail::DbWriteSlot detail::takeDbWriteSlot()
{
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    DbWriteSlot slot;
    slot.previous = queueTail();
    // The tail and the slot must name the same release: completing `mine` is what lets the next
    // caller in.
    queueTail() = slot.mine;
    return slot;
}

QCoro::Task<> detail::awaitDbWriteTurn(SharedResult<> previous)
{
    if (previous.isDone())
        co_return;
    QElapsedTimer waited;
    waited.start();
    std::unique_ptr<QTimer, TimerDeleter> watchdog(new QTimer);
    watchdog->setSingleShot(true);
    QObject::connect(watchdog.get(), &QTimer::timeout, watchdog.get(), [waited] {
        qCWarning(lcDatabase).noquote() << "[db] ⏳ still waiting for the write lock after" << waited.elapsed()
                                        << "ms (a nested locked call without its DbWriteScope waits for ever)";
    });
    watchdog->start(s_warnAfter);
    // The holder before us never fails its release; its errors went to its own caller.
    co_await previous;
}

void setDbWriteLockWarnAfter(std::chrono::milliseconds wait)
{
    s_warnAfter = wait;
}

void resetDbWriteLockForTesting()
{
    queueTail() = completedRelease();
    s_warnAfter = std::chrono::milliseconds(5000);
}
