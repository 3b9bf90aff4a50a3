/*
 * Connects the report screens to the repository, the evaluations client, the file service and the
 * result loader, and hands their answers on in the report's own types. Evaluations and saved
 * assessments both become ReportSource values, which generation and submission take as input.
 * Result rows are turned into reading progress by one conversion, used for interim and final
 * results alike. Operations that wait hold shared ownership of what they use, since the service
 * itself may be destroyed meanwhile.
 */
#include "features/reports/report_cards/services/report_management_service.h"

#include "core/app_exception.h"
#include "data/database/local_database.h"
#include "features/assessments/evaluation/services/evaluation_local_db.h"
#include "features/reports/report_cards/services/report_card_file_service.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "features/reports/report_cards/services/zentaro_report_service.h"
#include "features/assessments/zentaro_student/zentaro_student_api.h"

// The null pointers make the main constructor create each collaborator itself.
ReportManagementService::ReportManagementService()
    : ReportManagementService(nullptr, nullptr, nullptr)
{
}

// Each argument is tested before it is moved from, and a null one is replaced by a new object. The
// members are therefore never null, which the accessors that return references depend on.
ReportManagementService::ReportManagementService(std::shared_ptr<ReportCardRepository> repository,
                                                 std::shared_ptr<ZentaroStudentApi> zentaro,
                                                 std::shared_ptr<ReportCardFileService> files,
                                                 std::shared_ptr<ZentaroReportService> zentaroReports,
                                                 std::optional<ReportCardResultSources> resultSources)
    : m_repository(repository ? std::move(repository) : std::make_shared<ReportCardRepository>()),
      m_zentaro(zentaro ? std::move(zentaro) : std::make_shared<ZentaroStudentApi>()),
      m_files(files ? std::move(files) : std::make_shared<ReportCardFileService>()),
      m_zentaroReports(zentaroReports ? std::move(zentaroReports) : std::make_shared<ZentaroReportService>()),
      m_resultSources(resultSources ? std::move(*resultSources) : standardReportCardResultSources())
{
}

ReportManagementService::~ReportManagementService() = default;

// Builds a second service around the same shared objects. As none of the pointers is null, the
// constructor creates no new collaborators; only the result sources are copied.
std::shared_ptr<const ReportManagementService> ReportManagementService::keepAlive() const
{
    return std::make_shared<const ReportManagementService>(m_repository, m_zentaro, m_files, m_zentaroReports,
                                                           m_resultSources);
}

QCoro::Task<QList<ReportSource>> ReportManagementService::sources(ReportStudent student) const
{
    // The call keeps the client alive should the service go first.
    const std::shared_ptr<ZentaroStudentApi> zentaro = m_zentaro;
    const EvaluationIndex index = co_await zentaro->list(student.key);
    // When the index names no slug, the student's key stands in for it.
    const QString slug = index.slug.value_or(student.key);
    QList<ReportSource> sources;
    for (const StudentEvaluation &evaluation : index.items)
        sources.append(ReportSource::fromZentaro(evaluation, student, slug, index.grade));
    co_return sources;
}

// Reads only from the local database, so it needs no client. The order given by listForStudent is
// kept.
QCoro::Task<QList<ReportSource>> ReportManagementService::localSources(ReportStudent student) const
{
    const QList<EvaluationSession> saved = co_await EvaluationLocalDb(LocalDatabase::instance()).listForStudent(student.key);
    QList<ReportSource> sources;
    for (const EvaluationSession &assessment : saved) {
        const QString name =
            assessment.studentName.isEmpty() ? QStringLiteral("Saved Kestrova assessment") : assessment.studentName;
        ReportSource source;
        source.assessment = assessment;
        // The saved time is shown in the computer's time zone. Seconds are included, so two
        // assessments saved within one minute can still be told apart by name.
        source.evaluationName = name + QStringLiteral(" \u00b7 ")
                                + assessment.lastUpdated.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        sources.append(source);
    }
    co_return sources;
}

// Takes only the repository, not a whole service copy, as that is all it uses after the wait.
QCoro::Task<QByteArray> ReportManagementService::pdf(ReportStudent student, ReportCardRecord card, bool readyOnly) const
{
    const std::shared_ptr<ReportCardRepository> repository = m_repository;
    // Without a revision the request is not tied to one; with `readyOnly` it carries the content
    // revision of the card passed in.
    const std::optional<qint64> revision = readyOnly ? std::optional<qint64>(card.contentRevision) : std::nullopt;
    const ReportCardBinaryFile file = co_await repository->downloadPdf(card.id, student.key, revision);
    // Building the array from pointer and length copies the bytes, so the result does not share
    // memory with the downloaded file object.
    co_return QByteArray(file.bytes.constData(), file.bytes.size());
}

QCoro::Task<ReadingProgressSection> ReportManagementService::readingProgress(
    ReportStudent student, ReportCardEmit<ReadingProgressSection> publish) const
{
    // Captures the student by value because `forward` carries a copy of this lambda into the
    // loader. The cache and failure flags pass through unchanged; generate uses them to decide
    // whether the rows can be printed.
    const auto toProgress = [student](const ReportCardResults &section) {
        const std::optional<qint64> level =
            student.currentLevel ? std::optional<qint64>(*student.currentLevel) : std::nullopt;
        return ReadingProgressSection{ReadingReportProgress::fromResults(section.value, level, student.key),
                                      section.fromCache, section.refreshFailed, section.localFailed};
    };
    // Stays empty when no `publish` was given, as in generate, which needs only the final result.
    ReportCardEmit<ReportCardResults> forward;
    if (publish)
        forward = [publish, toProgress](const ReportCardResults &section) { return publish(toProgress(section)); };
    const ReportCardResults last = co_await loadReportCardResults(student.key, std::move(forward), m_resultSources);
    co_return toProgress(last);
}

QCoro::Task<SavedReportCardFile> ReportManagementService::saveOnComputer(ReportStudent student, ReportCardRecord card,
                                                                        ReportCheck check, QString term,
                                                                        qint64 year) const
{
    // Needed because both the download and the save below run after a wait.
    const std::shared_ptr<const ReportManagementService> self = keepAlive();
    check();
    // Refuses a card of another learner before anything is downloaded.
    if (!student.owns(card))
        throw StateError(kNotThisStudent);
    const QByteArray bytes = co_await self->pdf(student, card);
    // Asked between download and save, so a cancelled operation writes no file. The same check is
    // also handed to the file service.
    check();
    co_return co_await self->m_files->saveInTermFolder(bytes, card.centreId.value_or(QString()), student.centreName,
                                                       check, card.id, card.reportType, card.contentRevision,
                                                       student.name, card.tenantId.value_or(QString()), term, year);
}

// Holds the file service itself, so opening the folder does not depend on this object's life.
QCoro::Task<> ReportManagementService::openSavedFolder(QString path) const
{
    const std::shared_ptr<ReportCardFileService> files = m_files;
    co_await files->openDirectory(path);
}

ReportManagementService &reportGeneratorServiceProvider()
{
    // A function-local static is constructed on the first call, and the language makes that
    // construction happen once even if several threads call together.
    static ReportManagementService service;
    return service;
}
