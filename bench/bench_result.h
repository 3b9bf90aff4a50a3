#pragma once

// One line per measured case with its goal, in the form bench/run-all.sh collects:
//   RESULT|<benchmark>|<case>|<median>|<unit>|<goal>|<met>|<processor ms>|<load>

#include "bench_stats.h"

#include <QString>

#include <cstdio>

namespace bench_result {

inline void line(const QString &benchmark, const QString &what, double value, const QString &unit, double goal, bool met,
                 double processorMs, const QString &load)
{
    std::printf("%-28s %-48s %9.1f %-3s goal <= %-7g %-4s cpu %8.1f ms  load %s\n", qPrintable(benchmark), qPrintable(what),
                value, qPrintable(unit), goal, met ? "met" : "MISS", processorMs, qPrintable(load));
    std::printf("RESULT|%s|%s|%.2f|%s|%g|%s|%.1f|%s\n", qPrintable(benchmark), qPrintable(what), value, qPrintable(unit), goal,
                met ? "met" : "missed", processorMs, qPrintable(load));
    std::fflush(stdout);
}

// The median wall time of the stretches against an upper goal in milliseconds.
inline void print(const QString &benchmark, const QString &what, const bench_stats::Stretches &stretches, double goalMs,
                  const QString &load)
{
    const double median = stretches.wallMedian();
    line(benchmark, what, median, QStringLiteral("ms"), goalMs, median <= goalMs, stretches.processorMedian(), load);
}

// A count against an upper goal.
inline void printCount(const QString &benchmark, const QString &what, double count, double goal, const QString &load)
{
    line(benchmark, what, count, QStringLiteral("n"), goal, count <= goal, 0, load);
}

} // namespace bench_result
