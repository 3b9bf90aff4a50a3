#pragma once

// Shared by the two programs bench_startup starts: stops the process right after the first frame
// that shows the widget it waits for, and leaves the moment and the peak resident memory in a
// result file for the parent.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

namespace startup_bench {

// Environment variable that names the result file of a child run.
inline constexpr const char *kResultFileVariable = "KESTROVA_BENCH_RESULT";

inline qint64 monotonicNs()
{
    // steady_clock is CLOCK_MONOTONIC on Linux: one time base for the parent and its children.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Peak resident set size of this process so far, in KiB (VmHWM); 0 when unknown.
inline qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Processor time of this process so far, every thread, user and system, in microseconds.
inline qint64 processorTimeUs()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000 + usage.ru_utime.tv_usec
        + usage.ru_stime.tv_usec;
}

// Installed on the application object: watches every paint event. Once a widget that `target`
// accepts has been painted, the next turn of the event loop (after the frame was flushed) writes
// "<monotonic ns> <peak KiB> <processor µs>" to the result file and ends the process at once: tearing down is
// not part of start-up.
class FirstFrameStop : public QObject
{
public:
    explicit FirstFrameStop(std::function<bool(QWidget *)> target, QObject *parent = nullptr)
        : QObject(parent), m_target(std::move(target))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_stopping && watched->isWidgetType()
            && m_target(static_cast<QWidget *>(watched))) {
            m_stopping = true;
            QMetaObject::invokeMethod(this, [] { finish(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static void finish()
    {
        const qint64 painted = monotonicNs();
        const qint64 peak = peakResidentKb();
        const qint64 processor = processorTimeUs();
        const QByteArray path = qgetenv(kResultFileVariable);
        int status = 3;
        if (FILE *out = std::fopen(path.constData(), "w")) {
            std::fprintf(out, "%lld %lld %lld\n", static_cast<long long>(painted), static_cast<long long>(peak),
                         static_cast<long long>(processor));
            status = std::fclose(out) == 0 ? 0 : 3;
        }
        std::fflush(stderr);
        ::_exit(status);
    }

    std::function<bool(QWidget *)> m_target;
    bool m_stopping = false;
};

} // namespace startup_bench
