// The family's fridge poster of a full week: four children (two sheets), each with a lesson every
// day, bundled avatars and no logo, built to PDF bytes as the schedule screen builds it.
// Target: a median under 500 ms.
#include "screens/parent_schedule/parent_fridge_roster.h"

#include "bench_loop.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

namespace {

void BM_FridgeRoster(benchmark::State &state)
{
    const QDate monday(2025, 3, 3);
    QList<ParentScheduleStudent> students;
    QHash<QString, QList<ParentCentreLesson>> lessons;
    for (int c = 0; c < 4; ++c) {
        const QString id = QStringLiteral("learner-%1").arg(c);
        students.append(ParentScheduleStudent{id, QStringLiteral("Child %1").arg(c + 1), QStringLiteral("avatar_%1").arg(c + 1), {}, {}});
        for (int d = 0; d < 7; ++d) {
            for (int s = 0; s < 2; ++s) {
                ParentCentreLesson lesson;
                lesson.studentSlug = id;
                lesson.centreId = QStringLiteral("centre");
                lesson.day = monday.addDays(d);
                lesson.slot = QTime(9 + 5 * s + c, 0).toString(QStringLiteral("H:mm"));
                lesson.teachingSpaceName = QStringLiteral("Room %1").arg(s + 1);
                lesson.teachingSpaceSlug = QStringLiteral("room-%1").arg(s + 1);
                lesson.classSessionSlug = QStringLiteral("reading");
                lessons[id].append(lesson);
            }
        }
    }
    ParentScheduleBranding branding{QStringLiteral("Bright Minds"), {}, QStringLiteral("012 345 6789"),
                                    QStringLiteral("hello@example.org"), QStringLiteral("1 Main Road, Pretoria"),
                                    QStringLiteral("example.org")};
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = bench_loop::run(buildParentFridgeRoster(branding, QStringLiteral("Sunrise Centre"), lessons, students, monday));
        bytes = pdf.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_kb"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_FridgeRoster)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The achievement reads open the app's database: keep it out of the person's own folders.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("kestrova.*.debug=false\nkestrova.*.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
