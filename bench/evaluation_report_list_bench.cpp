// A large centre opens its assessment list: 2,000 saved assessments over 300 learners, loaded
// centre-wide for one centre (each learner's record read for its centre), and the first screen of
// rows built, laid out and shown inside a scroll area.
#include "database_fixture.h"

#include "bench_loop.h"
#include "core/clock.h"
#include "data/database/local_database.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/reports/report_cards/evaluations/evaluation_report_list.h"
#include "test_environment.h"

#include <QApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

// 2,000 over 300 gives learners 0 to 199 seven assessments each and learners 200 to 299 six.
constexpr int kAssessments = 2000;
constexpr int kLearners = 300;

// Filled on the first run of the benchmark and emptied in main while the application object still
// exists.
std::optional<DatabaseFixture> gListDatabase;

void seedListBench()
{
    gListDatabase.emplace();
    // Waits until the app has opened the database, before a second connection writes to it.
    bench_loop::run(LocalDatabase::instance().database());
    {
        SideConnection side(gListDatabase->databasePath());
        for (int n = 0; n < kLearners; ++n) {
            // Every tenth learner belongs to c2, so 30 learners and their 200 assessments lie
            // outside the centre the list asks for, which leaves 1,800 in c1.
            side.exec(QStringLiteral("INSERT INTO students (name, school_grade, slug, studentNumber, learning_language, "
                                     "franchise_id) VALUES (?, '3', ?, ?, 'en', ?)"),
                      {QStringLiteral("Learner %1").arg(n), QStringLiteral("kid-%1").arg(n), QString::number(5000 + n),
                       n % 10 == 0 ? QStringLiteral("c2") : QStringLiteral("c1")});
        }
    }
    QList<EvaluationSession> sessions;
    const QDateTime start(QDate(2025, 1, 6), QTime(8, 0));
    for (int n = 0; n < kAssessments; ++n) {
        // Ids are unique, while the learner repeats every 300 sessions. Times lie one hour apart,
        // so no two sessions tie on lastUpdated. 667 are synced and 1,333 pending.
        sessions.append(EvaluationSession::initial(QStringLiteral("as-%1").arg(n), QStringLiteral("kid-%1").arg(n % kLearners),
                                                   1 + n % 7, QStringLiteral("Learner %1").arg(n % kLearners))
                            .copyWith({.oneMinuteReadingScore = 20 + n % 50,
                                       .formPerceptionTotal = n % 12,
                                       .syncStatus = n % 3 == 0 ? QStringLiteral("synced") : QStringLiteral("pending"),
                                       .lastUpdated = start.addSecs(qint64(n) * 3600)}));
    }
    EvaluationLocalDb store(LocalDatabase::instance());
    bench_loop::run(store.saveSessions(sessions));
}

void BM_CentreListOpens(benchmark::State &state)
{
    // Seeding comes before the state loop, where timing starts, so it is not measured.
    if (!gListDatabase)
        seedListBench();
    for (auto _ : state) {
        // Without this, a later iteration could start from what the one before left in the cache.
        EvaluationReportListCache::resetForTesting();
        auto area = std::make_unique<QScrollArea>();
        area->setWidgetResizable(true);
        area->resize(1100, 900);
        area->show();
        auto *list = new EvaluationReportList(std::nullopt, QStringLiteral("c1"), true, false, false);
        // The scroll area takes ownership of the list, so resetting the area deletes both.
        area->setWidget(list);
        QEventLoop loop;
        QObject::connect(list->controller(), &EvaluationReportListController::changed, &loop, [&loop, list] {
            if (!list->controller()->isFirstLoad())
                loop.quit();
        });
        // Checked before waiting: had the first load already ended, the signal that quits the loop
        // might not come again.
        if (list->controller()->isFirstLoad())
            loop.exec();
        // Delivers pending layout requests, then lets the window paint, so both count in the
        // measured time.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        state.counters["rows_built"] = double(list->rows().size());
        state.counters["rows_listed"] = double(list->shownSessions().size());
        state.PauseTiming();
        area.reset();
        // processEvents does not carry out deferred deletes, so they are forced here, while the
        // clock is paused, and cannot fall into the next iteration.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CentreListOpens)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment("bench_evaluation_report_list");
    QApplication app(argc, argv);
    environment.afterApplication();
    QLoggingCategory::setFilterRules(QStringLiteral("kestrova.*.debug=false\nkestrova.*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Left to static destruction, the fixture would outlive the application object, which goes
    // when main returns.
    gListDatabase.reset();
    return 0;
}
