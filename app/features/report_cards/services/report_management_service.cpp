/*
 * Lists the reports a learner can start from, through coroutines. `sources` asks the evaluations
 * client and `localSources` reads the local database; both turn their answers into `ReportSource`
 * entries in the order received, so a report can be built from either.
 * `reportGeneratorServiceProvider` hands out one shared service.
 */
#include "features/report_cards/services/report_management_service.h"

#include "database/db_helper.h"
#include "evaluation/services/evaluation_local_db.h"
#include "features/report_cards/services/report_card_file_service.h"
#include "features/report_cards/services/report_card_repository.h"
#include "features/zentaro_student/zentaro_student_api.h"

ReportManagementService::ReportManagementService()
    : m_repository(std::make_shared<ReportCardRepository>()), m_zentaro(std::make_shared<ZentaroStudentApi>()),
      m_files(std::make_shared<ReportCardFileService>())
{
}

ReportManagementService::~ReportManagementService() = default;

QCoro::Task<QList<ReportSource>> ReportManagementService::sources(ReportStudent student) const
{
    // The call keeps the client alive should the service go first.
    const std::shared_ptr<ZentaroStudentApi> zentaro = m_zentaro;
    const EvaluationIndex index = co_await zentaro->list(student.key);
    // Only a missing slug falls back to `student.key`; an empty slug in the answer is kept as it
    // is.
    const QString slug = index.slug.value_or(student.key);
    QList<ReportSource> sources;
    for (const StudentEvaluation &evaluation : index.items)
        sources.append(ReportSource::fromZentaro(evaluation, student, slug, index.grade));
    co_return sources;
}

QCoro::Task<QList<ReportSource>> ReportManagementService::localSources(ReportStudent student) const
{
    // The temporary `EvaluationLocalDb` lives until the end of this full expression, so it
    // outlasts the wait.
    const QList<EvaluationSession> saved = co_await EvaluationLocalDb(DBHelper::instance()).listForStudent(student.key);
    QList<ReportSource> sources;
    for (const EvaluationSession &assessment : saved) {
        const QString name =
            assessment.studentName.isEmpty() ? QStringLiteral("Saved Kestrova assessment") : assessment.studentName;
        ReportSource source;
        source.assessment = assessment;
        // The time is turned to local before formatting. A learner "Ann" saved at 14:20 local time
        // on 3 May 2024 reads "Ann · 2024-05-03 14:20:00".
        source.evaluationName = name + QStringLiteral(" \u00b7 ")
                                + assessment.lastUpdated.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        sources.append(source);
    }
    co_return sources;
}

ReportManagementService &reportGeneratorServiceProvider()
{
    static ReportManagementService service;
    return service;
}
