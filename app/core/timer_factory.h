#pragma once

#include <chrono>
#include <functional>
#include <memory>

// A pending timer. Destroying the handle cancels it.
class ScheduledTimer
{
public:
    virtual ~ScheduledTimer() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

using TimerHandle = std::unique_ptr<ScheduledTimer>;

// Makes the one-shot and periodic timers of paced screens: precise QTimers in production, a
// manual clock in tests. Negative delays count as zero.
class TimerFactory
{
public:
    virtual ~TimerFactory() = default;

    virtual TimerHandle singleShot(std::chrono::microseconds delay, std::function<void()> fire) = 0;
    virtual TimerHandle periodic(std::chrono::microseconds interval, std::function<void()> fire) = 0;
    // The monotonic time the timers run on, for stopwatches that must agree with them.
    virtual std::function<std::chrono::microseconds()> monotonicSource() const = 0;

    static TimerFactory &system();
    // The timers of the paced lesson screens the program opens by route. They keep the system's
    // time unless a test that walks the whole program speeds them up `factor` times (1: real
    // time), before it opens such a screen: a minute of reading then passes in a few seconds.
    static TimerFactory &lessonPacing();
    static void setLessonPacingSpeedForTesting(int factor);
};
