/*
 * Fetches an evaluation's report as a PDF by passing the slug and report type on to a shared
 * EvaluationRemoteApi.
 */
#include "features/reports/report_cards/services/zentaro_report_service.h"

ZentaroReportService::ZentaroReportService(std::shared_ptr<EvaluationRemoteApi> api)
    : m_api(api ? std::move(api) : std::make_shared<EvaluationRemoteApi>())
{
}

// The parameters are taken by value so that they live in the coroutine across the wait.
QCoro::Task<EvaluationReportBinaryResult> ZentaroReportService::fetchEvaluationPdf(QString evaluationSlug,
                                                                                   QString reportType) const
{
    // The call keeps the client alive should the service go first.
    const std::shared_ptr<EvaluationRemoteApi> api = m_api;
    co_return co_await api->downloadEvaluationReportBytes(evaluationSlug, reportType, QStringLiteral("pdf"));
}
