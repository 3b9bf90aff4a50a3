// A learner's lesson history: 5,000 result rows in 1,000 sessions grouped into sessions, and the
// printed history of 200 sessions built to bytes.
// Targets: grouping under 50 ms, the document under 500 ms.
#include "features/reports/report_cards/lesson_history/lesson_history_document.h"
#include "data/models/lesson_history_model.h"

#include "offscreen_bench_main.h"

#include <QApplication>
#include <QDateTime>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

namespace {

// Rows of one session share its id, times and context and differ in type and number of correct
// answers. Dates repeat after 400 days, but the hour moves on: session 0 is at 08:15 on 1 January
// 2024, and session 400 falls on that same day at 12:15, since 400 % 9 is 4. Sessions whose number
// divides by 3 are "class", the others "home".
QList<QVariantMap> lessonRows(int sessions, int perSession)
{
    static const QStringList types{"reading", "spelling", "comp", "perceptual_reading_lpm", "ticket"};
    QList<QVariantMap> rows;
    rows.reserve(sessions * perSession);
    for (int s = 0; s < sessions; ++s) {
        const QString at = QDateTime(QDate(2024, 1, 1).addDays(s % 400), QTime(8 + s % 9, 15)).toString(Qt::ISODate);
        for (int r = 0; r < perSession; ++r) {
            // With five rows per session each type occurs once, and `correct_answers` runs from 1
            // to 5, within the 8 questions. More than eight rows per session would exceed that
            // total.
            rows.append({{"student_slug", "kid-a"},
                         {"session_id", QStringLiteral("session-%1").arg(s)},
                         {"type", types.at(r % types.size())},
                         {"date_taken", at},
                         {"lesson_completed_at", at},
                         {"lesson_context", s % 3 ? "home" : "class"},
                         {"lesson_status", "completed"},
                         {"story_label", QStringLiteral("Story %1").arg(s % 40)},
                         {"total_questions", 8},
                         {"correct_answers", 1 + r},
                         {"reading_wpm", 60 + s % 50},
                         {"lpm", 100 + s % 70}});
        }
    }
    return rows;
}

void BM_BuildLessonHistory(benchmark::State &state)
{
    // 1000 sessions of 5 rows, built before the loop so that grouping alone is timed.
    const QList<QVariantMap> rows = lessonRows(1000, 5);
    for (auto _ : state) {
        const QList<LessonHistorySession> sessions = buildLessonHistory(rows, QStringLiteral("kid-a"));
        benchmark::DoNotOptimize(sessions.size());
    }
}
BENCHMARK(BM_BuildLessonHistory)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_LessonHistoryPdf(benchmark::State &state)
{
    // Grouping happens before the loop here, which leaves the document's build as the timed work.
    const QList<LessonHistorySession> sessions = buildLessonHistory(lessonRows(200, 5), QStringLiteral("kid-a"));
    // Declared outside the loop so that the size of the last document is still there for the
    // counter.
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = buildLessonHistoryPdf(QStringLiteral("Available recorded results"),
                                                     QStringLiteral("All contexts"), sessions, QStringLiteral("kid-a"),
                                                     QStringLiteral("Ann"));
        bytes = pdf.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_kb"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_LessonHistoryPdf)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runOffscreenBenchmarks(argc, argv);
}
