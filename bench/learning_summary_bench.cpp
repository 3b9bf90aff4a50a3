// A learning-results answer as the progress views draw it on every rebuild: 50 valid rows in 8
// comparable series, checked and grouped, then the practice mix and every figure of every group.
#include "../tests/support/learning_rows.h"
#include "service_bench_main.h"

#include "features/family/insights/learning_progress_summary.h"

#include <benchmark/benchmark.h>

namespace {

// The rows walk back from `now` in steps of 30 minutes: row 0 is half an hour old, row 49 is 25
// hours old. The 8 games take turns, so the first two get 7 rows and the other six get 6.
QJsonObject fiftyRows(const QDateTime &now)
{
    const QStringList games{QStringLiteral("word_rocket"),  QStringLiteral("meteor_maths"),
                            QStringLiteral("space_radar"),  QStringLiteral("cargo_recall"),
                            QStringLiteral("alien_riddles"), QStringLiteral("mission_supplies"),
                            QStringLiteral("spelling_bee"), QStringLiteral("moon_maze")};
    QJsonArray items;
    for (int i = 0; i < 50; ++i) {
        const QString game = games.at(i % games.size());
        // The version follows from the game and the difficulty is fixed, so rows of one game agree
        // in all three fields. The check for 8 groups in the benchmark depends on this.
        const QJsonObject overrides{{"gameId", game},
                                    {"contentVersion", game + QStringLiteral("-v1")},
                                    {"difficulty", 1}};
        items.append(learning_rows::practice(QStringLiteral("round-%1").arg(i), now.addSecs(-1800 * (i + 1)),
                                             0.4 + 0.01 * (i % 50), overrides));
    }
    return learning_rows::answer(items);
}

void BM_LearningSummaryDraw(benchmark::State &state)
{
    // A fixed time gives the rows the same ages and calendar days in each run, whatever the day
    // the benchmark is started.
    const QDateTime now(QDate(2025, 6, 10), QTime(12, 0));
    const QJsonObject answer = fiftyRows(now);
    for (auto _ : state) {
        const LearningProgressSummary summary =
            LearningProgressSummary::fromResponse(answer, learning_rows::kLearner, std::nullopt, now);
        const QList<PracticeSlice> slices = PracticeSlice::fromReport(summary);
        // The sum means nothing in itself. It uses the result of each call, so that the compiler
        // cannot drop the work being timed.
        int figures = int(slices.size()) + summary.activeDays() + summary.games() + summary.checks();
        figures += int(summary.week(now).size());
        for (const LearningProgressGroup &group : summary.groups()) {
            figures += int(group.title().size()) + (group.section() ? 1 : 0) + (group.comparable() ? 1 : 0);
            figures += (group.trend() ? 1 : 0) + int(group.chartRows().size()) + (group.canPractice() ? 1 : 0);
        }
        benchmark::DoNotOptimize(figures);
        // An answer that loses rows or splits its groups differently would be timed on other work,
        // so it is reported as an error.
        if (summary.rows().size() != 50 || summary.groups().size() != 8)
            state.SkipWithError("the answer was not read whole");
    }
}
BENCHMARK(BM_LearningSummaryDraw)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runServiceBenchmarks("bench_learning_summary", argc, argv, [] {});
}
