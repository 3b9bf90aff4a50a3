// The centre's report library at every build: filtering 5,000 reports by a query, sorting them by
// learner name, the three counts over the whole list and the slice of the shown page.
#include "features/reports/report_cards/management/institution_report_cards_panel.h"

#include <benchmark/benchmark.h>

namespace {
// Derives each field from the index, so each run sorts and filters the same list. Slug and name
// both repeat every 700 records, so records 1 and 701 are both learner-1, "Learner 37".
QList<ReportCardRecord> makeReports(int count)
{
    static const char *const types[] = {"reading-report", "reading_skills_test", "evaluation-report", "progress_note"};
    static const char *const statuses[] = {"draft", "published", "archived", "approved"};
    const QDateTime start(QDate(2022, 1, 3), QTime(8, 0), Qt::UTC);
    QList<ReportCardRecord> reports;
    reports.reserve(count);
    for (int i = 0; i < count; ++i) {
        ReportCardRecord report;
        report.id = QStringLiteral("r-%1").arg(i);
        report.studentSlug = QStringLiteral("learner-%1").arg(i % 700);
        // Stepping by 37 hands the names over out of order (0, 37, 74 and so on, with record 19
        // back at 3), which gives a sort by name real work.
        report.studentName = QStringLiteral("Learner %1").arg((i * 37) % 700);
        report.title = QStringLiteral("Term %1 report").arg(i % 4 + 1);
        report.reportType = QString::fromLatin1(types[i % 4]);
        // Type and status share i % 4, so they come in fixed pairs: a "reading-report" is always a
        // draft and a "reading_skills_test" always published.
        report.status = QString::fromLatin1(statuses[i % 4]);
        report.updatedAt = start.addSecs(qint64(i) * 3600);
        reports.append(report);
    }
    return reports;
}

void BM_ReportLibraryBuild(benchmark::State &state)
{
    const QList<ReportCardRecord> reports = makeReports(int(state.range(0)));
    InstitutionReportCardsPanel::Filters filters;
    // Apart from case, 111 of the 700 names contain this text: 1, 10 to 19 and 100 to 199.
    filters.query = QStringLiteral("learner 1");
    for (auto _ : state) {
        const QList<ReportCardRecord> shown = InstitutionReportCardsPanel::filtered(reports, filters);
        qsizetype published = 0;
        qsizetype drafts = 0;
        // Counts over the full list, not over shown, so the query does not change them.
        for (const ReportCardRecord &report : reports) {
            published += report.isPublished() ? 1 : 0;
            drafts += report.isDraft() ? 1 : 0;
        }
        // mid() stops at the end of the list, so a short result gives a short page, and labels are
        // built for that page alone.
        const QList<ReportCardRecord> page = shown.mid(0, InstitutionReportCardsPanel::kPageSize);
        QStringList labels;
        for (const ReportCardRecord &report : page)
            labels.append(InstitutionReportCardsPanel::typeLabel(report.reportType)
                          + InstitutionReportCardsPanel::statusLabel(report));
        benchmark::DoNotOptimize(published);
        benchmark::DoNotOptimize(drafts);
        benchmark::DoNotOptimize(labels);
    }
}
BENCHMARK(BM_ReportLibraryBuild)->Arg(5000)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
