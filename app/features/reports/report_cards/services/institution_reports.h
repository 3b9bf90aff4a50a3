#pragma once

#include "features/reports/report_cards/models/report_card_record.h"
#include "features/reports/report_cards/services/report_card_cache.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

// The section of a centre's report card cache that holds its list of every learner's cards.
inline const QString kInstitutionReportsSection = QStringLiteral("institution-reports");

using InstitutionReportList = std::function<QCoro::Task<ReportCardListResult>()>;

// The centre's report cards: the stored list first (to `publish`, never manageable), then the
// list function's answer, which replaces the stored list; a failing answer gives the stored list
// again with `refreshFailed`. Never fails.
QCoro::Task<ReportCardSection<ReportCardListResult>>
loadInstitutionReports(ReportCardCache cache, InstitutionReportList list,
                       ReportCardEmit<ReportCardSection<ReportCardListResult>> publish = {},
                       std::chrono::milliseconds limit = kReportCardLoadLimit);

// Keeps the stored list in step with a change made here: the card's row (same id and learner)
// is replaced by the card at the end of the list, or removed when `deleted`.
QCoro::Task<> rememberInstitutionReportChange(ReportCardCache cache, ReportCardRecord card, bool deleted = false);
