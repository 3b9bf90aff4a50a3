#pragma once

#include "features/assessments/evaluation/models/reading_report_info.h"
#include "features/reports/report_cards/models/report_card_record.h"
#include "features/reports/report_cards/models/report_generation.h"
#include "features/reports/report_cards/services/report_card_cache.h"
#include "features/reports/report_cards/services/report_card_file_service.h"
#include "features/reports/report_cards/services/report_card_providers.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ReportCardRepository;
class ZentaroReportService;
class ZentaroStudentApi;
struct ReportSubmission;

using ReadingProgressSection = ReportCardSection<ReadingReportProgress>;

// The report management service of the report card screen and the centre's report workspace:
// report sources, generating and filing report PDFs, submitting them for review, downloading them
// and saving them into the centre's term folders. Keeps no state beyond its collaborators; any
// number may exist.
class ReportManagementService
{
public:
    // A report card repository over a new node client, a new evaluations client and a new file
    // service, in this order.
    ReportManagementService();
    // Any collaborator left out is made as above; the result rows come from the device, the cloud
    // and the home lessons unless other sources are given.
    ReportManagementService(std::shared_ptr<ReportCardRepository> repository, std::shared_ptr<ZentaroStudentApi> zentaro,
                            std::shared_ptr<ReportCardFileService> files,
                            std::shared_ptr<ZentaroReportService> zentaroReports = nullptr,
                            std::optional<ReportCardResultSources> resultSources = std::nullopt);
    ~ReportManagementService();

    static inline const QString kStageGenerate = QStringLiteral("Generate PDF");
    static inline const QString kStageSave = QStringLiteral("Save report changes");
    static inline const QString kStageCreate = QStringLiteral("Create draft report");
    static inline const QString kStageUpload = QStringLiteral("Upload PDF");
    static inline const QString kNotThisStudent = QStringLiteral("This report does not belong to the selected student.");

    ReportCardRepository &repository() const { return *m_repository; }
    ZentaroStudentApi &zentaroApi() const { return *m_zentaro; }
    std::shared_ptr<ZentaroStudentApi> zentaroClient() const { return m_zentaro; }
    ReportCardFileService &files() const { return *m_files; }

    // The learner's evaluations in the school-management service, in its order. A failure of the
    // list passes on unchanged.
    QCoro::Task<QList<ReportSource>> sources(ReportStudent student) const;
    // The learner's assessments saved on this device, newest first, named by learner and time.
    QCoro::Task<QList<ReportSource>> localSources(ReportStudent student) const;

    // Builds the type's PDF from the source and files it: the matching card is updated, else a
    // draft is created; then the PDF is uploaded and the uploaded card returned. Failures after
    // the first check are ReportActionFailures led by their stage; a draft created before a failed
    // upload stays.
    QCoro::Task<ReportCardRecord> generate(ReportCheck check, std::optional<ReportCardRecord> existing,
                                           QMap<QString, QString> fields, std::optional<ReportSource> source,
                                           ReportStudent student, std::optional<QString> term, QString title,
                                           ManagedReportType type, std::optional<qint64> year) const;
    // Evaluation reports record the chosen evaluation on their card; the two documents made here
    // are generated again when outdated and approved at their current revision.
    QCoro::Task<ReportCardRecord> submit(ReportSubmission submission, ReportCheck check) const;
    // The card's PDF; with `readyOnly` only the approved revision the card names.
    QCoro::Task<QByteArray> pdf(ReportStudent student, ReportCardRecord card, bool readyOnly = false) const;
    // The learner's reading progress from the result rows: the stored and local rows through
    // `publish`, then the refreshed ones returned, each with the loader's flags.
    QCoro::Task<ReadingProgressSection> readingProgress(ReportStudent student,
                                                        ReportCardEmit<ReadingProgressSection> publish = {}) const;

    // The card's PDF saved into the centre's term folders on this computer.
    QCoro::Task<SavedReportCardFile> saveOnComputer(ReportStudent student, ReportCardRecord card, ReportCheck check,
                                                    QString term, qint64 year) const;
    // Opens a folder a report was saved into.
    QCoro::Task<> openSavedFolder(QString path) const;

private:
    // A copy over the same collaborators that an operation holds across its waits, so the service
    // may go while the operation runs.
    std::shared_ptr<const ReportManagementService> keepAlive() const;

    std::shared_ptr<ReportCardRepository> m_repository;
    std::shared_ptr<ZentaroStudentApi> m_zentaro;
    std::shared_ptr<ReportCardFileService> m_files;
    std::shared_ptr<ZentaroReportService> m_zentaroReports;
    ReportCardResultSources m_resultSources;
};

// The one service of the running app, made on first use and never rebuilt.
ReportManagementService &reportGeneratorServiceProvider();
