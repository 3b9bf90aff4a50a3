#include "core/timer_factory.h"

#include "core/stopwatch.h"

#include <QPointer>
#include <QTimer>

namespace {

class PreciseQtTimer final : public ScheduledTimer
{
public:
    PreciseQtTimer(std::chrono::microseconds delay, bool repeat, std::function<void()> fire)
        : m_timer(new QTimer)
    {
        // Rounded up to whole milliseconds, so a timer never fires before its moment.
        const auto us = std::max<qint64>(0, delay.count());
        const qint64 ms = (us + 999) / 1000;
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setSingleShot(!repeat);
        m_timer->setInterval(std::chrono::milliseconds(std::min<qint64>(ms, std::numeric_limits<int>::max())));
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [fire = std::move(fire)] { fire(); });
        m_timer->start();
    }
    ~PreciseQtTimer() override
    {
        // The callback may be the one destroying this handle: let the timer go after it returns.
        if (m_timer) {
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

} // namespace

TimerFactory &TimerFactory::system()
{
    static SystemTimerFactory factory;
    return factory;
}
