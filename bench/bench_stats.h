#pragma once

// Small helpers shared by the timed benchmarks: this machine is shared with other builds, so
// every figure is a median of several runs, printed beside the load at the time.

#include <QFile>
#include <QString>

#include <algorithm>
#include <vector>

#include <time.h>

namespace bench_stats {

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The 1, 5 and 15 minute load averages, as the kernel reports them.
inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Processor time of every thread of this process so far, in milliseconds.
inline double processorMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The wall and processor time of each timed stretch, for their medians.
class Stretches
{
public:
    void start()
    {
        m_wallStart = wallMs();
        m_processorStart = processorMs();
    }
    void stop()
    {
        m_wall.push_back(wallMs() - m_wallStart);
        m_processor.push_back(processorMs() - m_processorStart);
    }
    double wallMedian() const { return median(m_wall); }
    double processorMedian() const { return median(m_processor); }
    double wallMax() const { return m_wall.empty() ? 0 : *std::max_element(m_wall.begin(), m_wall.end()); }

private:
    static double wallMs()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    std::vector<double> m_wall;
    std::vector<double> m_processor;
    double m_wallStart = 0;
    double m_processorStart = 0;
};

} // namespace bench_stats
