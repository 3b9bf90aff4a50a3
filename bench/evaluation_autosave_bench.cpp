// A note field queues one whole-row write per keystroke: 1,000 edits queued at once through one
// assessment, timed until the save chain has drained. The chain must keep well ahead of typing.
// Like bench_database, commits skip waiting for the disk unless --durable is given.
#include "bench_loop.h"
#include "database_fixture.h"
#include "service_bench_main.h"

#include "data/database/local_database.h"
#include "features/assessments/evaluation/providers/evaluation_notifier.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"

#include <optional>
#include <string_view>

#include <benchmark/benchmark.h>

namespace {

// Closed before the application object goes: the database worker is a QThread.
std::optional<DatabaseFixture> gAutosaveDatabase;
bool gDurable = false;

QCoro::Task<> typeNote(EvaluationNotifier *notifier, int edits)
{
    QString note;
    for (int n = 0; n < edits; ++n) {
        note.append(QLatin1Char('a' + n % 26));
        // Queued without waiting, as keystrokes arrive.
        QCoro::Task<> write = notifier->updateEyeMovementNote(note);
        Q_UNUSED(write);
    }
    co_await notifier->saveToLocal();
}

void BM_AutosaveDrain(benchmark::State &state)
{
    if (!gAutosaveDatabase) {
        gAutosaveDatabase.emplace();
        SqliteDatabase db = bench_loop::run(LocalDatabase::instance().database());
        if (!gDurable)
            bench_loop::run(db.execute(QStringLiteral("PRAGMA synchronous = OFF")));
    }
    const int edits = int(state.range(0));
    for (auto _ : state) {
        EvaluationNotifier notifier(5, QStringLiteral("bench-learner"), EvaluationLocalDb(LocalDatabase::instance()), {}, nullptr);
        bench_loop::run(notifier.flushToLocal());
        const auto started = std::chrono::steady_clock::now();
        bench_loop::run(typeNote(&notifier, edits));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(seconds);
        state.counters["ms_per_write"] = seconds * 1000.0 / (edits + 1);
        state.counters["writes_per_s"] = (edits + 1) / seconds;
    }
}
BENCHMARK(BM_AutosaveDrain)->Arg(1000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Our own option goes before Google Benchmark reads the rest.
    int kept = 1;
    for (int n = 1; n < argc; ++n) {
        if (std::string_view(argv[n]) == "--durable")
            gDurable = true;
        else
            argv[kept++] = argv[n];
    }
    argc = kept;
    return bench_main::runServiceBenchmarks("bench_evaluation_autosave", argc, argv, [] { gAutosaveDatabase.reset(); });
}
