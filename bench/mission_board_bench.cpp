// One full repaint of a galaxy game screen at 1280 x 800: the galaxy backdrop with a mission board
// on it, once in a cargo preview of six items and once showing four answer options. Half a 60 Hz
// frame is 8 ms; the median must stay under it. The backdrop's picture and sky are laid out once
// per size, so a repaint only draws the kept layer and the board.
#include "service_bench_main.h"

#include "features/arcade/hub/zoralune/zoralune_galaxy_backdrop.h"
#include "features/arcade/hub/zoralune/zoralune_mission_board.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

ArcadeMissionTrial benchTrial(bool previewing)
{
    ArcadeMissionTrial trial;
    trial.prompt = QStringLiteral("Which crate held the star?");
    trial.options = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
    trial.answer = QStringLiteral("2");
    trial.clue = QStringLiteral("Count from the left.");
    if (previewing)
        trial.sequence = QString::fromUtf8("● ▲ ■ ◆ ★ ●").split(QLatin1Char(' '));
    return trial;
}

void BM_GalaxyBoardRepaint(benchmark::State &state)
{
    const bool previewing = state.range(0) == 1;
    const ZoraluneExpedition expedition = *ZoraluneExpedition::find(QStringLiteral("cargo_recall"));
    auto *board = new ZoraluneMissionBoard(expedition, benchTrial(previewing), 3, 8, QStringLiteral("en"), previewing,
                                           false, false, [](const QString &) {}, [] {});
    zoralune::ZoraluneBackdrop screen(board, expedition, false);
    screen.resize(1280, 800);
    screen.show();
    QCoreApplication::processEvents();
    QImage target(1280, 800, QImage::Format_ARGB32_Premultiplied);
    screen.render(&target); // the first paint lays out the kept layers
    for (auto _ : state) {
        screen.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    if (screen.layersMade() != 1)
        state.SkipWithError("the backdrop was laid out again");
    state.SetLabel(previewing ? "cargo preview of six" : "four options");
}
BENCHMARK(BM_GalaxyBoardRepaint)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runServiceBenchmarks<QApplication>("bench_mission_board", argc, argv, [] {});
}
