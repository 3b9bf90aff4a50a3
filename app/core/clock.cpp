#include "core/clock.h"

namespace {
std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> s_source;
    return s_source;
}
QDateTime s_fixed;
} // namespace

QDateTime Clock::now()
{
    if (auto &fn = source())
        return fn().toLocalTime();
    return QDateTime::currentDateTime();
}

QDateTime Clock::nowUtc()
{
    if (auto &fn = source())
        return fn().toUTC();
    return QDateTime::currentDateTimeUtc();
}

qint64 Clock::nowMs()
{
    if (auto &fn = source())
        return fn().toMSecsSinceEpoch();
    return QDateTime::currentMSecsSinceEpoch();
}

QString Clock::localTimestamp()
{
    const QDateTime local = now().toLocalTime();
    return local.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T')
        + local.time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

void Clock::setNow(const QDateTime &fixed)
{
    s_fixed = fixed;
    source() = [] { return s_fixed; };
}

void Clock::setSource(std::function<QDateTime()> fn)
{
    source() = std::move(fn);
}

void Clock::advance(qint64 ms)
{
    setNow(now().addMSecs(ms));
}

void Clock::reset()
{
    source() = nullptr;
}
