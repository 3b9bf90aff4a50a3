#pragma once

#include "features/report_cards/models/report_card_record.h"
#include "features/report_cards/models/report_generation.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ReportManagementService;

// Where a report of a batch stands: the queue, the earlier submission, the position and the
// evaluation chosen for it.
struct ReportReviewBatchOptions
{
    QStringList queue;
    std::optional<ReportCardRecord> earlierSubmission;
    int position = 0;
    std::optional<QString> chosenEvaluation;
};

// The review of one learner's report of one managed type. For now it names the report and closes.
class ReportReviewDialog : public QDialog
{
    Q_OBJECT
public:
    ReportReviewDialog(ReportStudent student, ManagedReportType type, ReportManagementService &service,
                       std::optional<ReportCardRecord> existing, std::function<void()> checkScope,
                       std::function<void(ReportCardRecord)> onSaved,
                       std::function<void(QList<ReportSource>)> onSourcesLoaded, QList<ReportCardRecord> otherCards,
                       QString defaultTerm = QString(), std::optional<qint64> defaultYear = std::nullopt,
                       std::optional<ReportReviewBatchOptions> batch = std::nullopt, QWidget *parent = nullptr);

    const ReportStudent &student() const { return m_student; }
    ManagedReportType type() const { return m_type; }
    const std::optional<ReportCardRecord> &existing() const { return m_existing; }
    // The saved card once one was saved.
    const std::optional<ReportCardRecord> &result() const { return m_result; }

    // Tests: called with every dialog as it opens.
    static void setOpeningHookForTesting(std::function<void(ReportReviewDialog &)> hook);
    static void runOpeningHook(ReportReviewDialog &dialog);

private:
    ReportStudent m_student;
    ManagedReportType m_type;
    [[maybe_unused]] ReportManagementService &m_service; // the review steps of a later change use it
    std::optional<ReportCardRecord> m_existing;
    std::function<void()> m_checkScope;
    std::function<void(ReportCardRecord)> m_onSaved;
    std::function<void(QList<ReportSource>)> m_onSourcesLoaded;
    QList<ReportCardRecord> m_otherCards;
    QString m_defaultTerm;
    std::optional<qint64> m_defaultYear;
    std::optional<ReportReviewBatchOptions> m_batch;
    std::optional<ReportCardRecord> m_result;
};
