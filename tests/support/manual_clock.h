#pragma once

#include "core/stopwatch.h"
#include "core/timer_factory.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

// Time that moves only when a test moves it. Its stopwatches and timers share one "now":
// advance() walks forward to each timer that falls due, in order of due time (then of creation),
// fires it, and runs the queued calls it caused before looking for the next one.
class ManualClock final : public TimerFactory
{
public:
    ManualClock() = default;
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;

    std::chrono::microseconds now() const { return m_now; }
    void advance(std::chrono::microseconds by);
    // Runs queued calls and the timers already due, without moving time.
    void settle() { advance(std::chrono::microseconds(0)); }
    // How many timers are pending.
    int pendingTimers() const;

    Stopwatch stopwatch() const { return Stopwatch(monotonicSource()); }

    TimerHandle singleShot(std::chrono::microseconds delay, std::function<void()> fire) override;
    TimerHandle periodic(std::chrono::microseconds interval, std::function<void()> fire) override;
    std::function<std::chrono::microseconds()> monotonicSource() const override;

    struct Entry
    {
        std::chrono::microseconds due{0};
        std::chrono::microseconds interval{0};
        bool repeat = false;
        bool active = true;
        std::uint64_t order = 0;
        std::function<void()> fire;
    };

private:
    TimerHandle add(std::chrono::microseconds delay, bool repeat, std::function<void()> fire);

    std::chrono::microseconds m_now{0};
    std::uint64_t m_nextOrder = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};
