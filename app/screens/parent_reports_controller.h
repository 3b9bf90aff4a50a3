#pragma once

#include "features/reports/report_cards/models/report_card_record.h"
#include "features/reports/report_cards/services/report_card_file_service.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "data/models/report_card_binary_file.h"
#include "screens/parent_document_controller.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What the parent reports screen knows and does: the shown report cards of one child, whether a
// load runs or failed, the card being opened.
class ParentReportsController : public ParentDocumentController
{
    Q_OBJECT
public:
    // Shows the downloaded report and completes when the parent closes it.
    using Presenter = std::function<QCoro::Task<>(QString title, ReportCardBinaryFile file, ReportCardFileService files,
                                                  ViewedStep viewed)>;

    static inline const QString kNoLongerShared = QStringLiteral("This report is no longer shared.");
    static inline const QString kOpenFailed =
        QStringLiteral("We couldn’t open this report. Check your connection and try again.");

    ParentReportsController(QString studentId, QString studentName, std::optional<QString> focusReportId,
                            QObject *parent = nullptr);

    // Starts listening to the session and runs the first load. `mounted` answers whether the
    // screen is still shown (none: always).
    void start(std::function<bool()> mounted, Presenter present, Message message);
    // The repository the next requests use, in place of one over its own node API client.
    void setRepository(ReportCardRepository repository) { m_repository.emplace(std::move(repository)); }

    // Only what parents may read (visible, published, with a file); new shares first; newest
    // shared, else created, first within each group.
    static QList<ReportCardRecord> sorted(const QList<ReportCardRecord> &records);
    // Term, year and the shared (or report) date, joined by " · ".
    static QString details(const ReportCardRecord &record);
    // The child's name for the title.
    QString name() const;

    QCoro::Task<> load(bool forceRefresh = true) override;
    QCoro::Task<> open(ReportCardRecord record);

    const QString &studentId() const { return m_studentId; }
    const QString &studentName() const { return m_studentName; }
    const std::optional<QString> &focusReportId() const { return m_focus; }
    const QList<ReportCardRecord> &records() const { return m_records; }
    bool firstLoad() const { return m_firstLoad; }
    bool refreshing() const { return m_refreshing; }
    bool failed() const { return m_failed; }
    const std::optional<QString> &openingId() const { return m_openingId; }
    int newCount() const;

private:
    QCoro::Task<> markViewed(ReportCardRecord record, int generation, std::optional<QString> scope);
    void sessionChanged() override;
    ReportCardRepository &repository();
    ReportCardFileService &files();

    QString m_studentId;
    QString m_studentName;
    std::optional<QString> m_focus;
    QList<ReportCardRecord> m_records;
    bool m_firstLoad = true;
    bool m_refreshing = false;
    bool m_failed = false;
    bool m_focusHandled = false;
    std::optional<QString> m_openingId;
    std::optional<ReportCardRepository> m_repository;
    std::optional<ReportCardFileService> m_files;
    Presenter m_present;
};
