// One frame of the Kid Mode rocket at 1280 x 800 in full flight: the night sky, the 44 stars as
// streaks, the sparks and the rocket with its longest flame. A 60 Hz frame has 16.7 ms; the
// median must stay under 4 ms.
#include "service_bench_main.h"

#include "features/family/lesson_launch/kid_launch_overlay.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

void BM_KidRocketFrame(benchmark::State &state)
{
    QImage target(1280, 800, QImage::Format_ARGB32_Premultiplied);
    KidRocketFrame frame;
    frame.flight = 0.5;
    int step = 0;
    for (auto _ : state) {
        frame.burn = (step++ % 60) / 60.0;
        QPainter painter(&target);
        kid_rocket::paint(painter, target.size(), frame);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_KidRocketFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runServiceBenchmarks<QApplication>("bench_kid_rocket_paint", argc, argv, [] {});
}
