#include "await_task.h"

#include <QCoreApplication>
#include <QTimer>

bool detail::spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The loop sleeps until an event arrives instead of spinning (a spinning test takes a core
    // from the threads it waits for, and on a loaded machine from every other test). The wake-up
    // timer covers conditions that change without an event for this thread.
    QTimer wake;
    wake.start(5);
    bool waited = false;
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        waited = true;
    }
    // What the finished work posted on its way out (queued notices, follow-up steps) is delivered
    // before the caller looks.
    if (waited)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return true;
}
