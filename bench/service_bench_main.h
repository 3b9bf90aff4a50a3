#pragma once

// The main() of a Google Benchmark program over the app's services and database.

#include "test_environment.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <functional>

#include <benchmark/benchmark.h>

namespace bench_main {

// Runs the program's benchmarks in a private test environment `name` (its own folders and keychain
// service), with the application object made and the app's debug and info lines off. `teardown`
// runs after the last benchmark, while the application object still exists. Benchmarks that show
// widgets pass QApplication as `Application`.
template<typename Application = QCoreApplication>
int runServiceBenchmarks(const char *name, int argc, char **argv, const std::function<void()> &teardown)
{
    TestEnvironment environment(name);
    Application app(argc, argv);
    environment.afterApplication();
    QLoggingCategory::setFilterRules(QStringLiteral("kestrova.*.debug=false\nkestrova.*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    teardown();
    return 0;
}

} // namespace bench_main
