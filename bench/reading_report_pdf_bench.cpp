// The reading report PDF of a learner with 500 completed lessons and a 6,000-character therapist
// description, built in memory as the report card screen builds it. Target: a median under 200 ms.
#include "bench_loop.h"

#include "features/reports/report_cards/services/kestrova_reading_report_service.h"

#include "offscreen_bench_main.h"

#include <QApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

namespace {

// Fills one input with fixed values, so every run builds the report from the same data.
ReadingReportInput largeReport()
{
    ReadingReportInput input;
    input.centreName = QStringLiteral("Centurion Oos");
    input.assessment = EvaluationSession::initial(QStringLiteral("e-1"), QStringLiteral("anna-smit"), 4,
                                                  QStringLiteral("Anna Smit"));
    // This is a reference, so the assignments below change the assessment inside the input and not
    // a copy.
    EvaluationSession &assessment = input.assessment;
    assessment.gradedReadingSpeed = 87.5;
    assessment.comprehensionScore = 72;
    assessment.readingLevelUsed = 3;
    assessment.spacialRelationsTotal = 12;
    assessment.formPerceptionTotal = 9;
    assessment.sequenceTotal = 6;
    assessment.auditoryTotal = 7;
    assessment.infoExtras = {{QStringLiteral("aim_reading_speed"), QStringLiteral("120")},
                             {QStringLiteral("aim_comprehension"), QStringLiteral("85")},
                             {QStringLiteral("aim_level"), QStringLiteral("5")},
                             {QStringLiteral("position_1"), QStringLiteral("2")},
                             {QStringLiteral("perception_1"), QStringLiteral("3")}};
    QString description;
    // The sentence is 80 characters long with its trailing space, so 75 copies reach exactly
    // 6,000. The cut after the loop keeps that limit if the sentence is reworded.
    while (description.size() < 6000)
        description += QStringLiteral("Anna reads aloud with growing confidence and answers questions about the story. ");
    assessment.infoFeedback = description.left(6000);
    // Lessons are numbered from 1. Every seventh has no first value, which puts 71 gaps in the
    // data. For the rest, lesson 8 gets 88, 68 and 3, while lesson 500 gets 100, 70 and 7, because
    // the last term uses integer division. The explicit optional type is needed for the
    // conditional to accept both a missing value and a number.
    for (int i = 1; i <= 500; ++i) {
        input.progress.lessons.append({i, i % 7 == 0 ? std::nullopt : std::optional<qint64>(80 + i % 40),
                                       std::optional<qint64>(60 + i % 35), std::optional<qint64>(3 + i / 120)});
    }
    // This is set by hand and has to match the number of lessons appended above.
    input.progress.completedLessons = 500;
    input.birthDate = QStringLiteral("2015-03-07");
    input.studentId = QStringLiteral("anna-smit");
    input.studentName = QStringLiteral("Anna Smit");
    input.term = QStringLiteral("2");
    input.title = QStringLiteral("Kestrova Reading Report");
    input.year = 2025;
    return input;
}

void BM_ReadingReportPdf(benchmark::State &state)
{
    const KestrovaReadingReportService service;
    // The input is made once outside the loop, so the timing covers building the report and not
    // preparing its data.
    const ReadingReportInput input = largeReport();
    // Declared outside the loop so the size from the last iteration can be reported as a counter
    // afterwards.
    qsizetype bytes = 0;
    for (auto _ : state) {
        const GeneratedKestrovaReadingReport result = bench_loop::run(service.build(input));
        bytes = result.bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_kb"] = double(bytes) / 1024.0;
}
// Nine repetitions give an odd number of results, so the median is one of the measured values and
// not an average of two.
BENCHMARK(BM_ReadingReportPdf)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runOffscreenBenchmarks(argc, argv);
}
