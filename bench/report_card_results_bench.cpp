// The report card screen's merge of a learner's result rows, which runs on the GUI thread at every
// emission: 3,000 rows of this device, 3,000 cloud rows (most of them copies of the device's) and
// 500 completed home lessons, with the device mark.
#include "features/reports/report_cards/services/report_card_providers.h"
#include "data/models/student_result_metrics.h"

#include <QDateTime>
#include <QVariantMap>

#include <benchmark/benchmark.h>

namespace {

const QString kSlug = QStringLiteral("kid-a");

QVariantMap resultRow(int id, int session, const QString &type, const QDateTime &taken)
{
    return QVariantMap{
        {QStringLiteral("id"), id},
        {QStringLiteral("student_slug"), kSlug},
        {QStringLiteral("session_id"), QStringLiteral("session-%1").arg(session)},
        {QStringLiteral("type"), type},
        {QStringLiteral("date_taken"), taken.toString(Qt::ISODate)},
        {QStringLiteral("story"), QStringLiteral("Story %1").arg(session % 40)},
        {QStringLiteral("score"), session % 100},
        {QStringLiteral("reading_wpm"), 60 + session % 90},
    };
}

struct Rows
{
    QList<QVariantMap> local, cloud, home;
};

Rows makeRows()
{
    static const QString types[] = {QStringLiteral("reading"), QStringLiteral("comprehension"),
                                    QStringLiteral("spelling"), QStringLiteral("lesson_done")};
    const QDateTime start(QDate(2022, 1, 10), QTime(15, 0));
    Rows rows;
    for (int i = 0; i < 3000; ++i)
        rows.local.append(resultRow(i + 1, i / 4, types[i % 4], start.addSecs(qint64(i) * 3600)));
    // Most cloud rows are copies of this device's rows; the rest come from other devices.
    for (int i = 0; i < 3000; ++i) {
        QVariantMap row = i % 5 == 0 ? resultRow(100000 + i, 2000 + i / 4, types[i % 4], start.addSecs(qint64(i) * 3700))
                                     : rows.local[i];
        row.insert(QStringLiteral("is_remote"), true);
        rows.cloud.append(row);
    }
    for (int i = 0; i < 500; ++i) {
        QVariantMap row = resultRow(200000 + i, i * 2, QStringLiteral("lesson_done"), start.addSecs(qint64(i) * 7200));
        row.insert(QStringLiteral("remote_assignment_id"), QStringLiteral("a-%1").arg(i));
        row.insert(QStringLiteral("lesson_status"), QStringLiteral("completed"));
        rows.home.append(row);
    }
    return rows;
}

void BM_MergeReportCardResults(benchmark::State &state)
{
    const Rows rows = makeRows();
    for (auto _ : state) {
        const QList<QVariantMap> merged = mergeReportCardResults(rows.local, rows.cloud, rows.home, kSlug);
        benchmark::DoNotOptimize(merged.size());
    }
}
BENCHMARK(BM_MergeReportCardResults)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The shared ordering alone, for comparison: it reads every row's local time.
void BM_OrderedOnly(benchmark::State &state)
{
    const Rows rows = makeRows();
    QList<QVariantMap> all = rows.local;
    all << rows.cloud << rows.home;
    for (auto _ : state)
        benchmark::DoNotOptimize(StudentResultMetrics::orderedResults(all, kSlug).size());
}
BENCHMARK(BM_OrderedOnly)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
