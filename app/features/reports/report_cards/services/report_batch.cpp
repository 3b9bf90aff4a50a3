/*
 * Counts and words the outcome of a batch run, and turns an action's exception into a result line.
 * The counts are worked out from the entries at each call, so they follow later changes to the
 * list and need no upkeep. runReportBatch in the header calls failedEntry() when an action throws,
 * passing the identity it took after the action.
 */
#include "features/reports/report_cards/services/report_batch.h"

#include <QStringList>

#include <algorithm>

namespace {

int countOf(const QList<ReportBatchEntry> &entries, const std::function<bool(const ReportBatchEntry &)> &counted)
{
    return int(std::count_if(entries.cbegin(), entries.cend(), counted));
}

bool missesParent(const ReportBatchEntry &entry)
{
    return entry.code == ReportBatchResult::kNoLinkedParent;
}

} // namespace

QString ReportBatchIdentity::description() const
{
    QStringList parts;
    for (const QString &part : {studentName, sourceName, reportLabel}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

int ReportBatchResult::succeeded() const
{
    return countOf(entries, [](const ReportBatchEntry &e) { return e.status == ReportBatchStatus::succeeded; });
}

int ReportBatchResult::missingParent() const
{
    return countOf(entries, &missesParent);
}

// A failed entry with the missing-parent code is left to missingParent(), so one line never adds
// to both counts. Two failed entries, one of them with that code, give failed() 1 and
// missingParent() 1.
int ReportBatchResult::failed() const
{
    return countOf(entries,
                   [](const ReportBatchEntry &e) { return e.status == ReportBatchStatus::failed && !missesParent(e); });
}

int ReportBatchResult::skipped() const
{
    return countOf(entries, [](const ReportBatchEntry &e) { return e.status == ReportBatchStatus::skipped; });
}

int ReportBatchResult::cancelled() const
{
    return countOf(entries, [](const ReportBatchEntry &e) { return e.status == ReportBatchStatus::cancelled; });
}

QString ReportBatchResult::message() const
{
    QString text = QStringLiteral("%1 completed \u00b7 %2 no linked parent \u00b7 %3 failed \u00b7 %4 skipped")
                       .arg(succeeded())
                       .arg(missingParent())
                       .arg(failed())
                       .arg(skipped());
    if (const int stopped = cancelled(); stopped >= 1)
        text += QStringLiteral(" \u00b7 %1 cancelled").arg(stopped);
    return text;
}

// Reads the report as it stands now, so a call made after the action shows the term and year of
// the card it produced. Term "2" and year 2025 add " · Term 2 · 2025" to the type label; an absent
// or empty term adds nothing.
ReportBatchIdentity ReportBatchJob::identity(QVariant action) const
{
    QString label = reportTypeLabel(type);
    if (report && report->term && !report->term->isEmpty())
        label += QStringLiteral(" \u00b7 Term ") + *report->term;
    if (report && report->year)
        label += QStringLiteral(" \u00b7 ") + QString::number(*report->year);
    return ReportBatchIdentity{student.name, source ? source->evaluationName : sourceName, label, std::move(action)};
}

ReportBatchEntry report_batch_detail::failedEntry(ReportBatchIdentity identity, const std::exception_ptr &error)
{
    const ReportActionFailure failure = reportFailure(error);
    // Failed is the fallback, and cancelled is tested before skipped, so a failure that answers
    // yes to both is listed as cancelled.
    ReportBatchStatus status = ReportBatchStatus::failed;
    if (failure.cancelled())
        status = ReportBatchStatus::cancelled;
    else if (failure.skipped())
        status = ReportBatchStatus::skipped;
    return ReportBatchEntry{std::move(identity), status, failure.message(), failure.code()};
}
