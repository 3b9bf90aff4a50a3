// How exactly a spelling word stays on screen: 20 flash cycles of 500 ms on the spelling session
// controller with the app's precise timers, timed from the word showing to the word hiding.
// Target: the 95th percentile within 3 ms of the flash time on an idle loop (a coarse timer
// misses by up to 25 ms).
#include "bench_stats.h"
#include "core/timer_factory.h"
#include "features/lessons/player/activities/spelling_session_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr qint64 kBenchFlashMs = 500;
// 20 flashes of 500 ms keep words on screen for about 10 s per run, besides the gaps between them.
constexpr int kBenchCycles = 20;

// Driven by the controller's state signal: a word showing stores the time, its hiding records the
// miss and starts the next cycle, until the last one quits the loop.
void BM_FlashTiming(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.spl"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the word list");
        return;
    }
    file.write("lantern\n");
    // Closing flushes the word to disk before the controller is given the path.
    file.close();

    std::vector<double> misses;
    for (auto _ : state) {
        SpellingSessionArgs args;
        args.story = QStringLiteral("bench");
        args.splPath = path;
        args.practice = true;
        args.flashMs = kBenchFlashMs;
        SpellingSessionController controller(args, TimerFactory::system(), std::chrono::milliseconds(20));
        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        // -1 means no start time is held, so a hide without a recorded show is ignored.
        qint64 shownAt = -1;
        int cycles = 0;
        QObject::connect(&controller, &SpellingSessionController::stateChanged, &loop,
                         [&](const SpellingSessionState &previous, const SpellingSessionState &current) {
                             // Only a change of showWord counts; other state changes during a
                             // flash leave its start time alone.
                             if (!previous.showWord && current.showWord)
                                 shownAt = clock.nsecsElapsed();
                             if (previous.showWord && !current.showWord && shownAt >= 0) {
                                 const double shownMs = double(clock.nsecsElapsed() - shownAt) / 1e6;
                                 // Early and late both count: 498 ms and 502 ms are each a miss of
                                 // 2 ms.
                                 misses.push_back(std::abs(shownMs - double(kBenchFlashMs)));
                                 shownAt = -1;
                                 // Resuming waits for the next turn of the event loop, so the
                                 // controller is not called back from inside its own signal.
                                 if (++cycles == kBenchCycles)
                                     loop.quit();
                                 else
                                     QTimer::singleShot(0, &controller, [&controller] { controller.resumeAfterResultVideo(); });
                             }
                         });
        // Ends the wait after 60 s if the cycles stall; the figures then cover the flashes
        // recorded so far.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    std::sort(misses.begin(), misses.end());
    if (!misses.empty()) {
        // Needs the sorted list. With 20 misses, ceil(19) - 1 gives index 18, the second largest.
        // The empty check above matters because size() - 1 would wrap around.
        const size_t p95 = std::min(misses.size() - 1, size_t(std::ceil(0.95 * double(misses.size()))) - 1);
        state.counters["p95_miss_ms"] = misses[p95];
        state.counters["max_miss_ms"] = misses.back();
        state.counters["median_miss_ms"] = bench_stats::median(misses);
        state.counters["cycles"] = double(misses.size());
    }
    state.SetLabel(("load " + bench_stats::loadAverage()).toStdString());
}

} // namespace

// Wall time is used because the run mostly waits on timers and spends little processor time. The
// result lies in the counters, not in the duration.
BENCHMARK(BM_FlashTiming)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("kestrova.*=false"));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
