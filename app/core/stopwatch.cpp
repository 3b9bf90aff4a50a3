/*
 * Adds up the finished running spans and, while running, the span since the last start, so pauses
 * never count.
 */
#include "core/stopwatch.h"

#include <QElapsedTimer>

Stopwatch::Source Stopwatch::monotonicSource()
{
    return [] {
        // One origin for the whole process, fixed at the first reading, so values from separate
        // sources can be compared.
        static const QElapsedTimer origin = [] {
            QElapsedTimer timer;
            timer.start();
            return timer;
        }();
        return std::chrono::microseconds(origin.nsecsElapsed() / 1000);
    };
}

Stopwatch::Stopwatch(Source source)
    : m_source(std::move(source))
{
}

void Stopwatch::start()
{
    if (m_running)
        return;
    m_startedAt = m_source();
    m_running = true;
}

void Stopwatch::stop()
{
    if (!m_running)
        return;
    m_accumulated += m_source() - m_startedAt;
    m_running = false;
}

void Stopwatch::reset()
{
    m_accumulated = std::chrono::microseconds(0);
    // The running span must begin again too, or the time before the reset would still count.
    if (m_running)
        m_startedAt = m_source();
}

std::chrono::microseconds Stopwatch::elapsed() const
{
    return m_running ? m_accumulated + (m_source() - m_startedAt) : m_accumulated;
}
