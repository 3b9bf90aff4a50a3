// One frame of the largest memory board: a level-13 picture board of 8 x 8 cards, every card face
// up, a pair's burst running, updated and painted on a 1280 x 800 offscreen surface. A 60 Hz
// frame has 16.7 ms; the median must stay under 4 ms. The picture sheet's build is timed beside it.
#include "bench_loop.h"
#include "manual_clock.h"
#include "service_bench_main.h"

#include "features/arcade/memory/burst_particles.h"
#include "features/arcade/memory/memory_card.h"
#include "features/arcade/memory/memory_game.h"
#include "features/arcade/memory/zoralune_memory_atlas.h"
#include "features/services/game_kit/engine/game_loop_widget.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_MemoryBoardFrame(benchmark::State &state)
{
    ManualClock clock;
    MemoryGame::Options options;
    options.config = MemoryLevelConfig::forLevel(13);
    options.cardMode = MemoryCardMode::pictures;
    options.seed = 1234;
    options.timers = &clock;
    auto made = std::make_unique<MemoryGame>(std::move(options));
    MemoryGame *game = made.get();
    GameLoopWidget surface(std::move(made), clock);
    surface.resize(1280, 800);
    surface.show();
    clock.settle();
    if (!surface.isLoaded() || game->cards().size() != 64) {
        state.SkipWithError("the board did not load");
        return;
    }
    surface.pause(); // the benchmark runs the frames itself
    QImage target(1280, 800, QImage::Format_ARGB32_Premultiplied);
    ParticleSystemComponent *burst = nullptr;
    for (auto _ : state) {
        if (!burst || burst->isRemoving() || burst->age() > 0.4)
            burst = static_cast<ParticleSystemComponent *>(game->add(buildBurstParticles(QPointF(640, 400))));
        for (MemoryCard *card : game->cards())
            card->flipUp(true);
        game->runFrame(1.0 / 60);
        QPainter painter(&target);
        painter.fillRect(target.rect(), Qt::black);
        game->renderTree(painter);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_MemoryBoardFrame)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_MemoryAtlasBuild(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bench_loop::run(ZoraluneMemoryAtlas::build()).constBits());
}
BENCHMARK(BM_MemoryAtlasBuild)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runServiceBenchmarks<QApplication>("bench_memory_board", argc, argv, [] {});
}
