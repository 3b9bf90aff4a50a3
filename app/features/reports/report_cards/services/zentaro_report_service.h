#pragma once

#include "features/assessments/evaluation/services/evaluation_remote_api.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

// Reports that the school-management service makes for a published evaluation.
class ZentaroReportService
{
public:
    // Over a new EvaluationRemoteApi when none is given.
    explicit ZentaroReportService(std::shared_ptr<EvaluationRemoteApi> api = nullptr);

    // The report of the type ("evaluation-report", ...) as a PDF, checked to be one.
    QCoro::Task<EvaluationReportBinaryResult> fetchEvaluationPdf(QString evaluationSlug, QString reportType) const;

private:
    std::shared_ptr<EvaluationRemoteApi> m_api;
};
