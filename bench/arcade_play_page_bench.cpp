// One keystroke on the hub's play page at 1100 wide over the built-in catalogue: the search moves
// between "rocket" (one card) and "maths" (a section of cards), and the page redraws its sections
// and lays them out. One 60 Hz frame is 16 ms; the median must stay under it.
#include "service_bench_main.h"

#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/pages/arcade_play_page.h"

#include <QApplication>
#include <QLayout>

#include <benchmark/benchmark.h>

namespace {

void BM_PlayPageKeystroke(benchmark::State &state)
{
    ArcadePlatformInputs inputs;
    inputs.walletLoader = []() -> QCoro::Task<RevezWallet> { co_return RevezWallet(); };
    ArcadePlatformScreenState hub(inputs);
    ArcadePlayPage page(hub);
    page.resize(1100, 2400);
    page.show();
    QCoreApplication::processEvents();
    bool rocket = false;
    for (auto _ : state) {
        rocket = !rocket;
        hub.setQuery(rocket ? QStringLiteral("rocket") : QStringLiteral("maths"));
        page.layout()->activate();
        QCoreApplication::processEvents();
    }
    state.SetLabel("search keystroke at 1100 wide");
}
BENCHMARK(BM_PlayPageKeystroke)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runServiceBenchmarks<QApplication>("bench_arcade_play_page", argc, argv, [] {});
}
