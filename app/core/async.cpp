#include "core/async.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

void detail::resumeLater(std::coroutine_handle<> handle)
{
    // The thread's own event dispatcher runs the resume; a plain QTimer would need an owner.
    QMetaObject::invokeMethod(
        QAbstractEventDispatcher::instance() ? static_cast<QObject *>(QAbstractEventDispatcher::instance())
                                             : static_cast<QObject *>(QCoreApplication::instance()),
        [handle] { handle.resume(); }, Qt::QueuedConnection);
}

std::shared_ptr<void> detail::armTimeLimit(std::function<bool(std::exception_ptr)> fail,
                                           std::chrono::milliseconds limit, const QString &label)
{
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [fail = std::move(fail), label] {
        fail(std::make_exception_ptr(TimeoutException(label)));
    });
    timer->start(std::max(limit, std::chrono::milliseconds(0)));
    QPointer<QTimer> guarded(timer);
    return std::shared_ptr<void>(nullptr, [guarded](void *) {
        if (guarded)
            guarded->deleteLater();
    });
}

QCoro::Task<> yieldToEventLoop()
{
    SharedResult<> next;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [next]() mutable { next.complete(); },
                              Qt::QueuedConnection);
    co_await next;
}
