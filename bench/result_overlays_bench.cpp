// The result overlays of the arcade's games, each built over a 1280 × 800 window and painted once:
// the memory game's results panel, the stage result over a timed memory stage and the word
// mystery's result card. Then one frame of each panel's grow-in. One 60 Hz frame is 16 ms; the
// median of each must stay under it.
#include "service_bench_main.h"

#include "features/arcade/hub/platform/launch/arcade_stage_result.h"
#include "features/arcade/diraziru/diraziru_board.h"
#include "features/arcade/memory/memory_results_overlay.h"
#include "kit/ui/reduced_motion.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVariantAnimation>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

constexpr QSize kWindow(1280, 800);

// The window the overlays open over, shown once; each overlay is laid over all of it.
QWidget &resultWindow()
{
    static QWidget *window = [] {
        auto *made = new QWidget;
        made->resize(kWindow);
        made->show();
        QCoreApplication::processEvents();
        return made;
    }();
    return *window;
}

// Builds the overlay, shows it over the window and paints the window once.
void buildAndPaint(const std::function<QWidget *(QWidget *parent)> &build, QImage &frame)
{
    QWidget &window = resultWindow();
    std::unique_ptr<QWidget> overlay(build(&window));
    overlay->setGeometry(window.rect());
    overlay->show();
    frame.fill(Qt::transparent);
    window.render(&frame);
    benchmark::DoNotOptimize(frame.constBits());
}

QWidget *memoryResults(QWidget *parent)
{
    auto *overlay = new MemoryResultsOverlay(std::nullopt, MemoryResult::calculate(4, 8, 11, 42), std::nullopt, std::nullopt,
                                             MemoryProgressUpdate{120, 4}, true, [] {}, [] {}, parent);
    return overlay;
}

QWidget *stageResult(QWidget *parent)
{
    ArcadeStageCompletion completion;
    completion.id = QStringLiteral("scope:arcade_player:7:round-1");
    completion.stars = 3;
    completion.nextNewlyUnlocked = true;
    completion.nextReady = true;
    completion.accuracy = 0.9;
    completion.timeTargetMs = 60000;
    completion.timeUsedMs = 42000;
    return new ArcadeStageResult(ArcadeStage(2, 1), completion, [](std::optional<ArcadeStage>) {}, QStringLiteral("en"), parent);
}

QWidget *wordMysteryCard(QWidget *parent)
{
    WordMysteryResultCardInputs inputs;
    inputs.result.won = true;
    inputs.result.wrongGuesses = 2;
    inputs.result.durationMs = 31000;
    inputs.result.extra = {{"word", "comet"}};
    inputs.xp = 30;
    inputs.onNext = [] {};
    inputs.onFinish = [] {};
    return new WordMysteryResultCard(inputs, parent);
}

void runBuildAndPaint(benchmark::State &state, QWidget *(*build)(QWidget *), const char *label)
{
    ReducedMotion::setForTesting(false);
    QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        buildAndPaint(build, frame);
    state.SetLabel(label);
}

// One frame of the panel growing in: the animation moves on and the window is painted.
void runGrowFrame(benchmark::State &state, QWidget *(*build)(QWidget *), const char *label)
{
    ReducedMotion::setForTesting(false);
    QWidget &window = resultWindow();
    QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
    std::unique_ptr<QWidget> overlay(build(&window));
    overlay->setGeometry(window.rect());
    overlay->show();
    window.render(&frame);
    QVariantAnimation *grow = overlay->findChild<QVariantAnimation *>();
    if (!grow) {
        state.SkipWithError("no grow animation");
        return;
    }
    grow->stop();
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 20;
        grow->setCurrentTime(grow->duration() * step / 20);
        frame.fill(Qt::transparent);
        window.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetLabel(label);
}

void BM_MemoryResultsOverlay(benchmark::State &state) { runBuildAndPaint(state, &memoryResults, "memory results, built and painted"); }
BENCHMARK(BM_MemoryResultsOverlay)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_StageResult(benchmark::State &state) { runBuildAndPaint(state, &stageResult, "stage result, built and painted"); }
BENCHMARK(BM_StageResult)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_WordMysteryResultCard(benchmark::State &state)
{
    runBuildAndPaint(state, &wordMysteryCard, "word mystery result card, built and painted");
}
BENCHMARK(BM_WordMysteryResultCard)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_MemoryResultsGrowFrame(benchmark::State &state) { runGrowFrame(state, &memoryResults, "memory results, one grow frame"); }
BENCHMARK(BM_MemoryResultsGrowFrame)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_WordMysteryCardGrowFrame(benchmark::State &state)
{
    runGrowFrame(state, &wordMysteryCard, "word mystery result card, one grow frame");
}
BENCHMARK(BM_WordMysteryCardGrowFrame)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runServiceBenchmarks<QApplication>("bench_result_overlays", argc, argv, [] {
        delete &resultWindow();
        ReducedMotion::setForTesting(std::nullopt);
    });
}
