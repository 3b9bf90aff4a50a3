/*
 * Loads a centre's report card list through the cache and keeps the cached copy current. Loading
 * hands two steps to the shared section loader: one reads the stored rows, the other asks the list
 * function and overwrites those rows with its answer. A local change skips the list function and
 * edits the same cache section directly, so both paths must write rows in the form `toJson` gives.
 */
#include "features/reports/report_cards/services/institution_reports.h"

#include "core/async.h"
#include "core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

QCoro::Task<ReportCardListResult> readStoredInstitutionReports(ReportCardCache cache)
{
    ReportCardListResult stored;
    for (const QVariantMap &row : cache.rows(kInstitutionReportsSection))
        stored.items.append(ReportCardRecord::fromJson(QJsonObject::fromVariantMap(row)));
    co_return stored;
}

QCoro::Task<ReportCardListResult> fetchInstitutionReports(ReportCardCache cache, InstitutionReportList list,
                                                          std::chrono::milliseconds limit)
{
    ReportCardListResult fresh = co_await withTimeLimit(list(), limit, QStringLiteral("centre report card list"));
    // If this wait throws, the write below is not reached and the previously stored list stays as
    // it was.
    QJsonArray stored;
    for (const ReportCardRecord &record : fresh.items)
        stored.append(record.toJson());
    cache.write(kInstitutionReportsSection, stored);
    co_return fresh;
}

} // namespace

QCoro::Task<ReportCardSection<ReportCardListResult>>
loadInstitutionReports(ReportCardCache cache, InstitutionReportList list,
                       ReportCardEmit<ReportCardSection<ReportCardListResult>> publish, std::chrono::milliseconds limit)
{
    // The lambdas only start the tasks and pass their captures by value, so a running task keeps
    // its own copies and does not depend on the lambda staying alive.
    co_return co_await loadReportCardSection<ReportCardListResult>(
        ReportCardListResult::empty(), [cache] { return readStoredInstitutionReports(cache); },
        [cache, list, limit] { return fetchInstitutionReports(cache, list, limit); }, std::move(publish), limit);
}

QCoro::Task<> rememberInstitutionReportChange(ReportCardCache cache, ReportCardRecord card, bool deleted)
{
    QJsonArray rows;
    for (const QVariantMap &row : cache.rows(kInstitutionReportsSection)) {
        // Both id and learner must match, so a row with the same id under another learner is kept.
        const bool sameCard = textOf(row.value(QStringLiteral("id"))) == card.id
                              && textOf(row.value(QStringLiteral("studentSlug"))) == card.studentSlug;
        if (!sameCard)
            rows.append(QJsonObject::fromVariantMap(row));
    }
    // A card without a stored row is simply added; deleting such a card writes the same rows back.
    if (!deleted)
        rows.append(card.toJson());
    cache.write(kInstitutionReportsSection, rows);
    co_return;
}
