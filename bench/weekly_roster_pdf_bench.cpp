// The weekly roster PDF of a full week (5 days × 13 slots × 10 learners, 2 special sessions a
// day) with the centre badge, built to bytes as the generator's "Download PDF" builds it.
// Targets: a median of at most 1.5 s and a file under 3 MB.
#include "features/centre/dashboard/roster/weekly_roster_pdf.h"

#include "offscreen_bench_main.h"

#include <QApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

namespace {

// Uses fixed dates, including the export time, so each run lays out the same content: 5 × 13 × 10
// = 650 learner entries and 10 special sessions. Day 3 + d runs from Monday 3 to Friday 7 March
// 2025.
WeeklyRosterPdf::Input fullWeek()
{
    WeeklyRosterPdf::Input input;
    input.accent = QColor(0x67, 0x3A, 0xB7);
    input.spaceName = QStringLiteral("Room 1");
    input.centreName = QStringLiteral("Centurion Oos");
    input.exportedAt = QDateTime(QDate(2025, 3, 5), QTime(11, 0));
    input.badge = WeeklyRosterPdf::loadLogo();
    const QStringList colours{"#1E88E5", "#43A047", "#F4511E", "#8E24AA"};
    for (int d = 0; d < 5; ++d) {
        WeeklyRosterDayPreview day;
        day.day = QDateTime(QDate(2025, 3, 3 + d), QTime(0, 0));
        for (int s = 0; s < 13; ++s) {
            WeeklyRosterSlotPreview slot;
            slot.slot = QTime(7, 30).addSecs(s * 45 * 60).toString(QStringLiteral("HH:mm"));
            ClassSessionSummary session;
            // Four sessions rotate through the slots, with slug, name and colour tied to the same
            // s % 4: slot 5 gets session-1, Reading Group 2 and the second colour.
            session.slug = QStringLiteral("session-%1").arg(s % 4);
            session.name = QStringLiteral("Reading Group %1").arg(s % 4 + 1);
            session.colour = colours.at(s % 4);
            slot.session = session;
            for (int l = 0; l < 10; ++l) {
                const QString name = QStringLiteral("Learner %1-%2").arg(s).arg(l);
                slot.students.append(QVariantMap{{"slug", name.toLower()}, {"name", name}});
            }
            day.slotPreviews.append(slot);
        }
        for (int k = 0; k < 2; ++k) {
            TimetableSpecialSession special;
            special.title = k == 0 ? QStringLiteral("Break") : QStringLiteral("Lunch");
            // k = 0 gives a 15-minute Break at 10:00, k = 1 a 30-minute Lunch at 12:00.
            special.durationMinutes = 15 + 15 * k;
            day.specials.append({special, QDateTime(day.day.date(), QTime(10 + 2 * k, 0))});
        }
        input.days.append(day);
    }
    return input;
}

void BM_WeeklyRosterPdf(benchmark::State &state)
{
    // Made once outside the loop, so loading the badge and filling the week are not part of the
    // measured time.
    const WeeklyRosterPdf::Input input = fullWeek();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = WeeklyRosterPdf::build(input);
        bytes = pdf.size();
        benchmark::DoNotOptimize(bytes);
    }
    // Holds the size from the last pass, in units of 1024 bytes: a file of 2,097,152 bytes shows
    // as 2048.
    state.counters["file_kb"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_WeeklyRosterPdf)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return bench_main::runOffscreenBenchmarks(argc, argv);
}
