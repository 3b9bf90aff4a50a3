// A learner's dashboard opened over a long history (5,000 result rows): from the first watch of
// the learner's controller until its model holds the merged local rows.
#include "bench_loop.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "service_bench_main.h"

#include "core/app_config.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "data/database/local_database.h"
#include "features/student/dashboard/state/student_dashboard_controller.h"
#include "features/services/repositories/settings_repository.h"

#include <QEventLoop>

#include <optional>

#include <benchmark/benchmark.h>

namespace {

// Times how long a learner's stored results take to reach the dashboard controller's state. The
// first call of the benchmark creates the database, redirects the cloud origin, replaces the
// settings timing and stores the rows; later calls reuse all of it. Each turn watches the
// controller, runs an event loop until results are there, then checks and releases everything with
// the clock stopped. The callback in main puts the settings back and closes the database.
const QString kLoadBenchLearner = QStringLiteral("ana");

// Closed before the application object goes: the database worker is a QThread.
std::optional<DatabaseFixture> gLoadDatabase;

QCoro::Task<> fillLearner(int rows)
{
    SqliteDatabase db = co_await LocalDatabase::instance().database();
    // One transaction for all rows, since SQLite would otherwise commit each of the thousands of
    // inserts on its own.
    co_await db.transaction([rows](SqliteTransaction txn) -> QCoro::Task<> {
        co_await txn.execute(QStringLiteral("INSERT INTO students (name, slug, school_grade, learning_language, franchise_id) "
                                            "VALUES ('Ana', ?, '3', 'English', 1)"),
                             {kLoadBenchLearner});
        static const QStringList types{QStringLiteral("reading"), QStringLiteral("comprehension"), QStringLiteral("spelling"),
                                       QStringLiteral("perceptual_reading"), QStringLiteral("lesson_done")};
        for (int n = 0; n < rows; ++n) {
            // Five rows make a session, one of each type. Row 7 is the spelling row of session-1,
            // with score 7, 87 wpm, 17 lpm and the date 2024-08-08. Days stop at 28, so every
            // month has them.
            co_await txn.execute(
                QStringLiteral("INSERT INTO results (student_slug, story, session_id, type, total_questions, correct_answers, "
                               "score, wpm, lpm, date_taken) VALUES (?, 'ANT', ?, ?, 10, 8, ?, ?, ?, ?)"),
                {kLoadBenchLearner, QStringLiteral("session-%1").arg(n / 5), types.at(n % 5), double(n % 101), 80 + n % 60,
                 10 + n % 20,
                 QStringLiteral("2024-%1-%2 10:00:00").arg(1 + n % 12, 2, 10, QLatin1Char('0')).arg(1 + n % 28, 2, 10, QLatin1Char('0'))});
        }
    });
}

// Gives the event loop turns until no zone is running, so that work left over from one turn does
// not run into the next.
QCoro::Task<> untilIdle()
{
    while (ErrorZone::running() > 0)
        co_await yieldToEventLoop();
}

void BM_DashboardLocalResults(benchmark::State &state)
{
    // The benchmark function is entered again for each repetition, and the rows must be stored
    // only once. They follow the argument of the first call, so a second argument size would fail
    // the count check below.
    if (!gLoadDatabase) {
        gLoadDatabase.emplace();
        // Nothing leaves the machine: the cloud and node origins refuse at once.
        AppConfig::Values values = AppConfig::values();
        values.cloudApiOrigin = FakeBackend::refusedUrl().toString();
        AppConfig::setForTesting(values);
        SettingsRepository::resetForTesting({std::chrono::hours(1), [] { return yieldToEventLoop(); },
                                             [] { return yieldToEventLoop(); }});
        bench_loop::run(fillLearner(int(state.range(0))));
    }
    const StudentDashboardArgs args{kLoadBenchLearner, {{QStringLiteral("slug"), kLoadBenchLearner}}};
    for (auto _ : state) {
        auto handle = studentDashboardControllerProvider().watch(args);
        StudentDashboardController *controller = handle->value().value().get();
        // Asked before waiting: if the results are already there, no further change may come and
        // the loop would never end.
        if (!controller->state().results.hasValue()) {
            QEventLoop loop;
            // With the loop as context the connection ends together with it, so the captured
            // references are not used after this block.
            QObject::connect(controller, &StudentDashboardController::changed, &loop, [&loop, controller] {
                if (controller->state().results.hasValue())
                    loop.quit();
            });
            loop.exec();
        }
        state.PauseTiming();
        if (controller->state().results.value().size() != state.range(0))
            state.SkipWithError("the local rows were not all shown");
        // The controller pointer must not be used after this line.
        handle.reset();
        bench_loop::run(untilIdle());
        state.ResumeTiming();
    }
}

BENCHMARK(BM_DashboardLocalResults)->Arg(5000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runServiceBenchmarks("bench_student_dashboard_load", argc, argv, [] {
        SettingsRepository::resetForTesting();
        gLoadDatabase.reset();
    });
}
