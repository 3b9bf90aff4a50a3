// The reading part of a lesson finish's scoring for a learner with a long history: the whole
// history is read at every finish to pick out the session's own rows.
#include "bench_loop.h"
#include "database_fixture.h"
#include "service_bench_main.h"

#include "data/database/local_database.h"
#include "features/lessons/player/lesson_completion_records.h"
#include "features/lessons/player/lesson_scoring.h"

#include <optional>

#include <benchmark/benchmark.h>

namespace {
const QString kBenchLearner = QStringLiteral("ana");
const QString kBenchSession = QStringLiteral("session-current");
const QStringList kBenchTypes = {QStringLiteral("reading"), QStringLiteral("comprehension"), QStringLiteral("spelling"),
                                 QStringLiteral("perceptual_reading"), QStringLiteral("lesson_done")};

// Closed before the application object goes: the database worker is a QThread.
std::optional<DatabaseFixture> gScoringDatabase;

// `earlier` rows over earlier sessions (five rows each), then the current session's sections.
QCoro::Task<> fillHistory(int earlier)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    co_await db.transaction([earlier](SqliteTransaction txn) -> QCoro::Task<> {
        const auto insert = [&txn](const QString &session, const QString &type, int n) {
            const bool questions = type == QLatin1String("comprehension") || type == QLatin1String("spelling");
            return txn.execute(
                QStringLiteral("INSERT INTO results (student_slug, story, session_id, type, total_questions, correct_answers, "
                               "score, wpm, lpm, date_taken) VALUES (?, 'ANT', ?, ?, ?, ?, ?, ?, ?, ?)"),
                {kBenchLearner, session, type, questions ? 10 : 0, questions ? n % 11 : 0, double(n % 101), 80 + n % 60,
                 10 + n % 20, QStringLiteral("2024-%1-%2 10:00:00").arg(1 + n % 12, 2, 10, QLatin1Char('0')).arg(1 + n % 28, 2, 10, QLatin1Char('0'))});
        };
        for (int n = 0; n < earlier; ++n)
            co_await insert(QStringLiteral("session-%1").arg(n / 5), kBenchTypes.at(n % 5), n);
        for (int n = 0; n < 4; ++n)
            co_await insert(kBenchSession, kBenchTypes.at(n), n + 7);
    });
}

void BM_ScoreSessionWithHistory(benchmark::State &state)
{
    if (!gScoringDatabase) {
        gScoringDatabase.emplace();
        bench_loop::run(fillHistory(int(state.range(0))));
    }
    for (auto _ : state) {
        LessonFinishFigures figures;
        const LessonScoring::SessionScores scores =
            bench_loop::run(LessonScoring::scoreSession(kBenchLearner, kBenchSession, figures));
        benchmark::DoNotOptimize(scores.sections.size());
        if (figures.sessionRows.size() != 4)
            state.SkipWithError("the session's rows were not all found");
    }
}
BENCHMARK(BM_ScoreSessionWithHistory)->Arg(5000)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    return bench_main::runServiceBenchmarks("bench_lesson_scoring", argc, argv, [] { gScoringDatabase.reset(); });
}
