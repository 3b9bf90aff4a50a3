// The centre dashboard's learner list of a large centre (2,000 learners): the Students tab's
// filtered list recomputed for one keystroke in the search box, through the dashboard's holders;
// and the main load's combine and merge of the backend's records with the rows stored on the device.
#include "screens/institution_dashboard/dashboard_students.h"
#include "screens/institution_dashboard/institution_dashboard_students_providers.h"

#include <benchmark/benchmark.h>

namespace {
constexpr int kLearners = 2000;

StudentRows makeLearnerRows()
{
    StudentRows rows;
    rows.reserve(kLearners);
    for (int i = 0; i < kLearners; ++i) {
        auto row = std::make_shared<QVariantMap>();
        row->insert(QStringLiteral("slug"), QStringLiteral("learner-%1").arg(i));
        row->insert(QStringLiteral("studentNumber"), QStringLiteral("S%1").arg(i));
        row->insert(QStringLiteral("name"), QStringLiteral("Learner Surname %1").arg(i));
        row->insert(QStringLiteral("school_grade"), QString::number(i % 12));
        row->insert(QStringLiteral("learning_language"), i % 2 ? QStringLiteral("Afrikaans") : QStringLiteral("English"));
        row->insert(QStringLiteral("online_story"), QStringLiteral("story-%1").arg(i % 40));
        rows.append(row);
    }
    return rows;
}

CatchupTargets makeTargets()
{
    CatchupTargets targets;
    for (int i = 0; i < kLearners; i += 7)
        targets.insert(QStringLiteral("learner-%1").arg(i), i % 2 ? QStringLiteral("home") : QStringLiteral("center"));
    return targets;
}

// `mode` 0: "all"; 1: "catchup_home".
void BM_FilterKeystroke(benchmark::State &state)
{
    InstitutionStudentsProviders providers;
    providers.institutionStudentsSourceProvider().setValue(makeLearnerRows());
    providers.institutionCatchupTargetsProvider().setValue(makeTargets());
    providers.institutionStudentFilterModeProvider().setValue(state.range(0) == 0 ? QStringLiteral("all")
                                                                                   : QStringLiteral("catchup_home"));
    // Typing one more letter, then deleting it: each set is one recompute.
    const QString texts[] = {QStringLiteral("surname 1"), QStringLiteral("surname 19")};
    int next = 0;
    for (auto _ : state) {
        providers.institutionStudentsSearchQueryProvider().setValue(texts[next]);
        next = 1 - next;
        benchmark::DoNotOptimize(providers.institutionFilteredStudentsProvider().value().size());
    }
}

// The backend's 2,000 records (blank stories, as the backend often sends them) against 2,000
// stored rows in another order.
void BM_CombineAndMerge(benchmark::State &state)
{
    QList<std::pair<QString, QVariantMap>> backend;
    QList<QVariantMap> stored;
    for (int i = 0; i < kLearners; ++i) {
        const QString slug = QStringLiteral("learner-%1").arg(i);
        QVariantMap record{{QStringLiteral("slug"), slug},
                           {QStringLiteral("student_slug"), slug},
                           {QStringLiteral("name"), QStringLiteral("Learner Surname %1").arg(i)},
                           {QStringLiteral("school_grade"), QString::number(i % 12)},
                           {QStringLiteral("online_story"), QStringLiteral("")},
                           {QStringLiteral("online_level"), QString::number(i % 9)}};
        backend.append({slug, record});
        const QString storedSlug = QStringLiteral("learner-%1").arg(kLearners - 1 - i);
        QVariantMap row{{QStringLiteral("slug"), storedSlug}, {QStringLiteral("name"), QStringLiteral("Stored")}};
        for (const char *key : {"online_story", "online_language", "online_reading_speed", "online_ticket_group",
                                "narration_enabled", "preferred_wpm", "avatar"})
            row.insert(QString::fromLatin1(key), QStringLiteral("value-%1").arg(i % 13));
        stored.append(row);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(DashboardStudents::combineStudentRows(backend, stored).size());
}
} // namespace

BENCHMARK(BM_CombineAndMerge)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK(BM_FilterKeystroke)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
