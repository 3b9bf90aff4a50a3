// The Team shop's first paint of 30 reward cards at 900 logical pixels wide (three columns): the
// cards are built, laid out and drawn into an image, each built-in picture decoded at 600 pixels
// wide on the way. Ten of the cards carry built-in pictures, the rest family pictures.
#include "service_bench_main.h"

#include "kit/family/family_grid_layout.h"
#include "features/family/team_shop/team_reward_art.h"
#include "features/family/team_shop/team_reward_grid.h"
#include "features/family/team_shop/team_reward_tile.h"

#include <QApplication>
#include <QPushButton>

#include <benchmark/benchmark.h>

namespace {

QList<QWidget *> benchTiles()
{
    QList<QWidget *> tiles;
    const QStringList names = TeamRewardArt::names();
    for (int index = 0; index < 30; ++index) {
        TeamRewardTile::Options options;
        options.title = QStringLiteral("Reward %1").arg(index);
        options.description = QStringLiteral("Something the whole Team can look forward to.");
        options.priceLine = QStringLiteral("%1 Reduz").arg(5 + index);
        options.visualId = index % 3 == 0 ? QStringLiteral("reward_team_") + names.at(index / 3) : QStringLiteral("reward_ice_cream");
        options.badge = QStringLiteral("For your Team");
        options.mainButton = new QPushButton(QStringLiteral("Buy for %1 Reduz").arg(5 + index));
        tiles.append(new TeamRewardTile(options));
    }
    return tiles;
}

void BM_TeamRewardGridFirstPaint(benchmark::State &state)
{
    QImage target(900, 4200, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QWidget page;
        auto *grid = new TeamRewardGrid(benchTiles(), &page);
        grid->setGeometry(0, 0, 900, grid->grid()->heightForWidth(900));
        page.resize(900, grid->height());
        page.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_TeamRewardGridFirstPaint)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runServiceBenchmarks<QApplication>("bench_team_reward_grid", argc, argv, [] {});
}
