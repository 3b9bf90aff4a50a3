/*
 * Steps a simulated time through the timers that fall due, running each callback on the calling
 * thread and delivering posted events after it. The clock's list owns the entries, while a handle
 * holds a weak reference and cancels by clearing a flag. The loop in advance drops the cleared
 * entries before it picks the next timer.
 */
#include "manual_clock.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

class ManualTimerHandle final : public ScheduledTimer
{
public:
    explicit ManualTimerHandle(std::weak_ptr<ManualClock::Entry> entry)
        : m_entry(std::move(entry))
    {
    }
    // Dropping the handle cancels the timer, so the caller has to keep it for as long as the timer
    // should fire.
    ~ManualTimerHandle() override { cancel(); }
    void cancel() override
    {
        if (auto entry = m_entry.lock())
            entry->active = false;
    }
    bool isActive() const override
    {
        auto entry = m_entry.lock();
        return entry && entry->active;
    }

private:
    std::weak_ptr<ManualClock::Entry> m_entry;
};

void runManualClockQueuedCalls()
{
    QCoreApplication::sendPostedEvents();
}

} // namespace

TimerHandle ManualClock::add(std::chrono::microseconds delay, bool repeat, std::function<void()> fire)
{
    auto entry = std::make_shared<Entry>();
    const auto clamped = std::max(delay, std::chrono::microseconds(0));
    entry->due = m_now + clamped;
    entry->interval = clamped;
    entry->repeat = repeat;
    entry->order = m_nextOrder++;
    entry->fire = std::move(fire);
    m_entries.push_back(entry);
    return std::make_unique<ManualTimerHandle>(entry);
}

TimerHandle ManualClock::singleShot(std::chrono::microseconds delay, std::function<void()> fire)
{
    return add(delay, false, std::move(fire));
}

TimerHandle ManualClock::periodic(std::chrono::microseconds interval, std::function<void()> fire)
{
    return add(interval, true, std::move(fire));
}

std::function<std::chrono::microseconds()> ManualClock::monotonicSource() const
{
    // The returned function reads this clock through its pointer, so it must not outlive the
    // clock.
    return [this] { return m_now; };
}

int ManualClock::pendingTimers() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(), [](const auto &entry) { return entry->active; }));
}

void ManualClock::advance(std::chrono::microseconds by)
{
    const auto target = m_now + std::max(by, std::chrono::microseconds(0));
    runManualClockQueuedCalls();
    for (;;) {
        // The list is cleaned and searched again on each round, because a callback or queued call
        // may have added or cancelled timers.
        std::erase_if(m_entries, [](const auto &entry) { return !entry->active; });
        std::shared_ptr<Entry> next;
        for (const auto &entry : m_entries) {
            if (entry->due > target)
                continue;
            if (!next || entry->due < next->due || (entry->due == next->due && entry->order < next->order))
                next = entry;
        }
        if (!next)
            break;
        m_now = std::max(m_now, next->due);
        // Rescheduling comes before the callback, so the callback can still cancel the timer. With
        // an interval of 10 ms, advancing 25 ms from 0 fires at 10 and 20, then leaves the time at
        // 25 and the next due time at 30.
        if (next->repeat) {
            // A periodic timer of interval 0 would never let time move on.
            next->due += std::max(next->interval, std::chrono::microseconds(1));
            next->order = m_nextOrder++;
        } else {
            next->active = false;
        }
        auto fire = next->fire;
        fire();
        runManualClockQueuedCalls();
    }
    m_now = target;
}
