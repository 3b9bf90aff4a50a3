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
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}
