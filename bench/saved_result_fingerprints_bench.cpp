// The unchanged run of one learner with 1,000 saved result rows: fingerprints, set fingerprint and
// cache hit, the store never called. Every 30 s tick pays this on the UI thread for each learner.
// Target: under 16 ms a run.
#include "features/records/student_sync/saved_result_sync_cache.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Rows count down from id 1000 to 1. Score follows the correct answers, so row 13 has 2 of 10
// right and scores 20. Days stop at 28 so that each date exists in every month; row 13 is dated
// 2025-02-14. The null fields are part of each row too.
QList<QVariantMap> savedResultRows()
{
    QList<QVariantMap> rows;
    for (int i = 0; i < 1000; ++i)
        rows.append({{"id", 1000 - i},
                     {"student_slug", "kid"},
                     {"story", QStringLiteral("STORY%1").arg(i % 40)},
                     {"total_questions", 10},
                     {"correct_answers", i % 11},
                     {"score", (i % 11) * 10.0},
                     {"date_taken", QStringLiteral("2025-%1-%2T10:00:00").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
                     {"session_id", QStringLiteral("session-%1").arg(i)},
                     {"reading_wpm", 90.5},
                     {"wpm", 88.0},
                     {"lpm", QVariant()},
                     {"type", i % 3 ? "reading" : "spelling"},
                     {"level", "B"},
                     {"lesson_context", QVariant()},
                     {"lesson_completed_at", QVariant()},
                     {"lesson_status", QVariant()},
                     {"lesson_sections_json", QVariant()},
                     {"story_label", QStringLiteral("Story %1").arg(i % 40)},
                     {"xp_awarded", 5}});
    return rows;
}

// Stands in for the store during the timed runs. Any call ends the program, so a finished
// benchmark proves that no row was sent. The co_return after the abort is what makes this a
// coroutine.
QCoro::Task<bool> neverStored(QVariantMap)
{
    std::abort();
    co_return false;
}

QCoro::Task<> noStep()
{
    co_return;
}

QCoro::Task<bool> storedAtOnce(QVariantMap)
{
    co_return true;
}

// Runs the cache once with a store that accepts each row. It must use the same key and the same
// rows as runOnce(), or the timed runs would not find what was acknowledged here.
QCoro::Task<> prime(SavedResultSyncCache &cache, QList<QVariantMap> rows)
{
    co_await cache.reconcile(QStringLiteral("key"), std::move(rows), storedAtOnce, [] { return true; }, noStep);
}

// Writes the answer through a reference, so the caller's variable must outlive the task.
QCoro::Task<> runOnce(SavedResultSyncCache &cache, QList<QVariantMap> rows, bool &answer)
{
    answer = co_await cache.reconcile(QStringLiteral("key"), std::move(rows), neverStored, [] { return true; }, noStep);
}

void BM_UnchangedSavedResults(benchmark::State &state)
{
    const QList<QVariantMap> rows = savedResultRows();
    SavedResultSyncCache cache;
    bool answer = false;
    // The first run acknowledges every row.
    QCoro::Task<> first = prime(cache, rows);
    for (auto _ : state) {
        // A QCoro task starts running when it is called, and no event loop turns here. The run
        // therefore has to finish without suspending for its answer to be set.
        QCoro::Task<> run = runOnce(cache, rows, answer);
        benchmark::DoNotOptimize(answer);
    }
    // The answer starts as false, so this also reports the case where no run got as far as setting
    // it.
    if (!answer)
        state.SkipWithError("the unchanged run did not answer true");
}
BENCHMARK(BM_UnchangedSavedResults)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
