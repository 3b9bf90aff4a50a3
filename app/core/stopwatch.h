#pragma once

#include <chrono>
#include <functional>

// A pausable stopwatch over a monotonic time source: QElapsedTimer in production, a manual clock
// in tests. start() resumes from where stop() left it; reset() goes back to zero and keeps
// running when it ran.
class Stopwatch
{
public:
    using Source = std::function<std::chrono::microseconds()>;

    // The process's monotonic clock.
    static Source monotonicSource();

    explicit Stopwatch(Source source = monotonicSource());

    void start();
    void stop();
    void reset();
    bool isRunning() const { return m_running; }
    std::chrono::microseconds elapsed() const;

private:
    Source m_source;
    std::chrono::microseconds m_accumulated{0};
    std::chrono::microseconds m_startedAt{0};
    bool m_running = false;
};
