#pragma once

// The main() of a Google Benchmark program that draws widgets: offscreen unless a platform is
// named, with the app's debug and info lines off.

#include <QApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

namespace bench_main {

inline int runOffscreenBenchmarks(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kestrova.*.debug=false\nkestrova.*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench_main
