/*
 * Wraps QTimer in handles that own their timer, and offers two factories over it: one in real
 * time, and one that divides delays and multiplies the clock by the same factor, so timers and
 * stopwatches of a sped-up lesson agree. lessonPacing() chooses between them on each call.
 */
#include "core/timer_factory.h"

#include "core/stopwatch.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

class PreciseQtTimer final : public ScheduledTimer
{
public:
    PreciseQtTimer(std::chrono::microseconds delay, bool repeat, std::function<void()> fire)
        : m_timer(new QTimer)
    {
        // Rounded up to whole milliseconds, so a timer never fires before its moment.
        const auto us = std::max<qint64>(0, delay.count());
        // 1 us gives (1 + 999) / 1000 = 1 ms, 1000 us also gives 1 ms, and 1001 us gives 2 ms.
        const qint64 ms = (us + 999) / 1000;
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setSingleShot(!repeat);
        // Longer delays are cut to the largest int of milliseconds, about 24.8 days.
        m_timer->setInterval(std::chrono::milliseconds(std::min<qint64>(ms, std::numeric_limits<int>::max())));
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [fire = std::move(fire)] { fire(); });
        m_timer->start();
    }
    ~PreciseQtTimer() override
    {
        // The callback may be the one destroying this handle: let the timer go after it returns.
        if (m_timer) {
            // Stopped first, because deleteLater() frees the timer only when the event loop gets
            // to it, and until then it could fire again.
            m_timer->stop();
            m_timer->deleteLater();
        }
    }
    void cancel() override
    {
        if (m_timer)
            m_timer->stop();
    }
    bool isActive() const override { return m_timer && m_timer->isActive(); }

private:
    QPointer<QTimer> m_timer;
};

class SystemTimerFactory final : public TimerFactory
{
public:
    TimerHandle singleShot(std::chrono::microseconds delay, std::function<void()> fire) override
    {
        return std::make_unique<PreciseQtTimer>(delay, false, std::move(fire));
    }
    TimerHandle periodic(std::chrono::microseconds interval, std::function<void()> fire) override
    {
        return std::make_unique<PreciseQtTimer>(interval, true, std::move(fire));
    }
    std::function<std::chrono::microseconds()> monotonicSource() const override
    {
        return Stopwatch::monotonicSource();
    }
};

// The system's timers and time, `factor` times faster.
class FasterTimerFactory final : public TimerFactory
{
public:
    TimerHandle singleShot(std::chrono::microseconds delay, std::function<void()> fire) override
    {
        // With factor 60 a delay of 60 s becomes 1 s, while the source below advances by 60 s in
        // that second.
        return std::make_unique<PreciseQtTimer>(delay / m_factor, false, std::move(fire));
    }
    TimerHandle periodic(std::chrono::microseconds interval, std::function<void()> fire) override
    {
        return std::make_unique<PreciseQtTimer>(interval / m_factor, true, std::move(fire));
    }
    std::function<std::chrono::microseconds()> monotonicSource() const override
    {
        // The factor is copied, so a source handed out earlier keeps its speed after a later
        // setFactor().
        return [source = Stopwatch::monotonicSource(), factor = m_factor] { return source() * factor; };
    }
    // Held at 1 or more, since delays are divided by it.
    void setFactor(int factor) { m_factor = std::max(1, factor); }
    int factor() const { return m_factor; }

private:
    int m_factor = 1;
};

FasterTimerFactory &lessonPacingFactory()
{
    static FasterTimerFactory factory;
    return factory;
}

} // namespace

TimerFactory &TimerFactory::system()
{
    static SystemTimerFactory factory;
    return factory;
}

TimerFactory &TimerFactory::lessonPacing()
{
    FasterTimerFactory &faster = lessonPacingFactory();
    return faster.factor() > 1 ? static_cast<TimerFactory &>(faster) : system();
}

void TimerFactory::setLessonPacingSpeedForTesting(int factor)
{
    lessonPacingFactory().setFactor(factor);
}
