// The report card's result rows of one learner with years of results: ordering, grouping into
// lesson sessions, one activity filter and the detail lines of the first rows, as every build of
// the screen runs them.
#include "features/reports/report_cards/report_card_rows.h"
#include "data/models/student_result_metrics.h"

#include <QDateTime>
#include <QVariantMap>

#include <benchmark/benchmark.h>

namespace {
// Makes lessons of eight consecutive rows, one of each type, a day apart and with 90 s between
// rows. Row 17 is in lesson 2 with type "comprehension", taken on 2021-01-06 at 08:01:30 UTC.
// 10,000 rows make 1,250 lessons.
QList<QVariantMap> makeRows(int count)
{
    static const char *const types[] = {"reading", "comprehension", "spelling", "perceptual_spelling",
                                        "perceptual_reading_lpm", "eye_kinetics_done", "lesson_done", "write_words_done"};
    const QDateTime start(QDate(2021, 1, 4), QTime(8, 0), Qt::UTC);
    QList<QVariantMap> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int lesson = i / 8;
        QVariantMap row;
        row.insert(QStringLiteral("student_slug"), QStringLiteral("ana-1"));
        row.insert(QStringLiteral("session_id"), QStringLiteral("s-%1").arg(lesson));
        row.insert(QStringLiteral("type"), QString::fromLatin1(types[i % 8]));
        // Dates rise with the index, so the rows start out oldest first.
        row.insert(QStringLiteral("date_taken"), start.addDays(lesson).addSecs((i % 8) * 90).toString(Qt::ISODate));
        row.insert(QStringLiteral("story"), QStringLiteral("Story %1").arg(lesson % 40));
        // Scores run from 50 to 99; row 8 gives 56 % 50 = 6, so 56.
        row.insert(QStringLiteral("score"), 50 + (i * 7) % 50);
        row.insert(QStringLiteral("reading_wpm"), 80 + i % 60);
        row.insert(QStringLiteral("lpm"), 30 + i % 20);
        row.insert(QStringLiteral("correct_answers"), i % 5);
        row.insert(QStringLiteral("total_questions"), 5);
        // Index 6 of the types is "lesson_done", so one row in each lesson carries XP and the
        // other seven carry 0.
        row.insert(QStringLiteral("xp_awarded"), i % 8 == 6 ? 45 : 0);
        rows.append(row);
    }
    return rows;
}

// Times the steps in the order they depend on each other: the ordered list feeds the grouping, the
// filter and the detail lines. The rows and the metrics object are made before the loop, so their
// cost is not in the figure.
void BM_ReportRows(benchmark::State &state)
{
    const QList<QVariantMap> rows = makeRows(int(state.range(0)));
    const StudentResultMetrics metrics(rows, QStringLiteral("ana-1"));
    for (auto _ : state) {
        const QList<QVariantMap> ordered = StudentResultMetrics::orderedResults(rows, QStringLiteral("ana-1"));
        const QList<ReportCardSession> sessions = groupMergedReportCardResults(ordered);
        qsizetype shown = 0;
        for (const QVariantMap &row : ordered) {
            if (matchesType(row, QStringLiteral("comp")))
                ++shown;
        }
        QStringList lines;
        // Stops early when fewer than six rows exist. The explicit qsizetype is needed because the
        // literal 6 is an int and std::min takes two values of one type.
        for (qsizetype i = 0; i < std::min<qsizetype>(6, ordered.size()); ++i)
            lines += resultDetailLines(metrics, ordered.at(i));
        benchmark::DoNotOptimize(sessions);
        benchmark::DoNotOptimize(shown);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_ReportRows)->Arg(10000)->Unit(benchmark::kMillisecond);

// The parts alone, to see where the time goes.
void BM_ReportRowsOrderOnly(benchmark::State &state)
{
    // The rows are left unordered here, since ordering them is the work being timed.
    const QList<QVariantMap> rows = makeRows(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(StudentResultMetrics::orderedResults(rows, QStringLiteral("ana-1")));
}
BENCHMARK(BM_ReportRowsOrderOnly)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReportRowsGroupOnly(benchmark::State &state)
{
    // Ordering happens once, before the loop. The grouping thus gets the same kind of input as in
    // BM_ReportRows, while only its own time is counted.
    const QList<QVariantMap> rows = StudentResultMetrics::orderedResults(makeRows(int(state.range(0))), QStringLiteral("ana-1"));
    for (auto _ : state)
        benchmark::DoNotOptimize(groupMergedReportCardResults(rows));
}
BENCHMARK(BM_ReportRowsGroupOnly)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
