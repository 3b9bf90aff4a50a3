#pragma once

// Small helpers shared by the timed benchmarks: this machine is shared with other builds, so
// every figure is a median of several runs, printed beside the load at the time.

#include <QFile>
#include <QString>

#include <algorithm>
#include <vector>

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

} // namespace bench_stats
