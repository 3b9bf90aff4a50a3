// The reading-skills test PDF of a full assessment with the logo and an avatar, built in memory
// as the report card screen builds it. Targets: a median under 150 ms and a file under 200 KB.
#include "bench_loop.h"

#include "features/assessments/evaluation/models/evaluation_session.h"
#include "features/reports/report_cards/services/kestrova_reading_skills_test_service.h"

#include "offscreen_bench_main.h"

#include <QApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

namespace {

// Starts from the initial session and sets the scores, notes and dominance fields on top. Fields
// not assigned here keep their initial values.
EvaluationSession fullAssessment()
{
    EvaluationSession session = EvaluationSession::initial(QStringLiteral("e-1"), QStringLiteral("anna-smit"), 4,
                                                           QStringLiteral("Anna Smit"));
    session.spacialRelationsTotal = 12;
    session.formPerceptionTotal = 9;
    session.sequenceTotal = 6;
    session.auditoryTotal = 7;
    session.eyeMovementNote = QStringLiteral("Jerky on return sweeps");
    session.wilkinsTest = true;
    session.dominantEye = QStringLiteral("R");
    session.dominantHand = QStringLiteral("L");
    session.dominantEar = QStringLiteral("R");
    // Set by hand to agree with the values above, where the hand is L but the eye and ear are R.
    // Change them together.
    session.crossDominance = true;
    session.spellingGrade = QStringLiteral("3");
    session.spellingTerm = QStringLiteral("2");
    return session;
}

void BM_ReadingSkillsTestPdf(benchmark::State &state)
{
    const KestrovaReadingSkillsTestService service;
    // The service and session are created once and reused, so their setup is not timed.
    const EvaluationSession session = fullAssessment();
    qsizetype bytes = 0;
    for (auto _ : state) {
        // The result is complete when this call returns, so each iteration times a whole build.
        // The title, name, term and year are passed beside the session, and their strings are made
        // inside the timed loop.
        const GeneratedKestrovaReadingSkillsTest result = bench_loop::run(
            service.build(QStringLiteral("Centurion Oos"), {}, session, std::nullopt, QStringLiteral("Anna Smit"),
                          QStringLiteral("2"), QStringLiteral("Kestrova Reading Skills Test"), 2025));
        bytes = result.bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    // Bytes are divided by 1,024, so a file of 102,400 bytes is reported as 100. The value comes
    // from the last iteration.
    state.counters["file_kb"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_ReadingSkillsTestPdf)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runOffscreenBenchmarks(argc, argv);
}
