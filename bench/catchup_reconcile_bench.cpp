// One merge of a large centre's catch-up workflow: 2,000 device, 2,000 saved and 2,000 remote
// rows of 200 learners. Target: under 250 ms per merge.
#include "features/centre/dashboard/services/catchup_workflow.h"

#include <benchmark/benchmark.h>

namespace {

// Month and day step together, so i = 13 gives "2025-02-14" and the pairs repeat after 84 rows.
// Days stop at 28, which keeps each date valid in February too.
QString dayOf(int i)
{
    return QStringLiteral("2025-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'));
}

// Each of the 200 learners gets ten rows. Only odd rows carry the id of their remote row, such as
// "r1" for i = 1; the other 1,000 hold a null, so the merge sees linked and unlinked rows.
QList<QVariantMap> deviceRows()
{
    QList<QVariantMap> rows;
    for (int i = 0; i < 2000; ++i)
        rows.append({{"id", i + 1},
                     {"franchise_id", "c1"},
                     {"student_slug", QStringLiteral("learner-%1").arg(i % 200)},
                     {"day", dayOf(i)},
                     {"slot", QStringLiteral("%1:00").arg(8 + i % 10)},
                     {"target", i % 3 == 0 ? "home" : "center"},
                     {"status", "assigned"},
                     {"assigned_at", QStringLiteral("%1T07:00:00").arg(dayOf(i))},
                     {"remote_assignment_id", i % 2 ? QVariant(QStringLiteral("r%1").arg(i)) : QVariant()}});
    return rows;
}

// Row i repeats learner, day, slot and target of device row i under other key names. The 500
// completed rows have an i divisible by four, so all of them belong to device rows without a
// remote id.
QList<QVariantMap> remoteRows()
{
    QList<QVariantMap> rows;
    for (int i = 0; i < 2000; ++i)
        rows.append({{"id", QStringLiteral("r%1").arg(i)},
                     {"studentSlug", QStringLiteral("learner-%1").arg(i % 200)},
                     {"day", dayOf(i)},
                     {"slot", QStringLiteral("%1:00").arg(8 + i % 10)},
                     {"target", i % 3 == 0 ? "home" : "center"},
                     {"status", i % 4 == 0 ? "completed" : "assigned"},
                     {"payload", QStringLiteral("{\"title\":\"Lesson %1\"}").arg(i)}});
    return rows;
}

void BM_CatchupReconcile(benchmark::State &state)
{
    // The inputs are built before the loop, so only the merge is timed.
    const QList<QVariantMap> device = deviceRows();
    const QList<QVariantMap> remote = remoteRows();
    // The saved list is the previous merge.
    const QList<QVariantMap> cached = reconcileCatchupWorkflow(device, {}, remote);
    for (auto _ : state) {
        QList<QVariantMap> merged = reconcileCatchupWorkflow(device, cached, remote);
        benchmark::DoNotOptimize(merged);
    }
}
BENCHMARK(BM_CatchupReconcile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
