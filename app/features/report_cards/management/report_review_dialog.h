#pragma once

#include "features/report_cards/models/report_card_record.h"
#include "features/report_cards/models/report_generation.h"
#include "features/report_cards/services/report_submission.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ReportManagementService;

// What the opener gives a review dialog besides the learner, the type and the service.
struct ReportReviewOptions
{
    // The card under review.
    std::optional<ReportCardRecord> report;
    // Given only by the report workspace: the dialog hands its submission over and closes.
    std::function<void(const ReportSubmission &)> queue;
    // The submission already waiting for this learner and type.
    std::optional<ReportSubmission> queued;
    // Shown after the learner's name ("2 of 5").
    std::optional<QString> position;
    // The evaluation the opener already chose for the learner.
    std::optional<QString> selectedEvaluationSlug;
    QList<ReportCardRecord> savedCards;
    QString defaultTerm;
    std::optional<qint64> defaultYear;
    // Throws when the opener's account or centre changed.
    std::function<void()> checkScope;
    // Every card an action of the dialog saved.
    std::function<void(ReportCardRecord)> onSaved;
    // The learner's sources each time they are listed afresh.
    std::function<void(QList<ReportSource>)> onSources;
};

// The review of one learner's report of one managed type. For now it names the report and closes.
class ReportReviewDialog : public QDialog
{
    Q_OBJECT
public:
    ReportReviewDialog(ReportStudent student, ManagedReportType type, ReportManagementService &service,
                       ReportReviewOptions options, QWidget *parent = nullptr);

    const ReportStudent &student() const { return m_student; }
    ManagedReportType type() const { return m_type; }
    const std::optional<ReportCardRecord> &existing() const { return m_options.report; }
    const ReportReviewOptions &options() const { return m_options; }
    // The saved card once one was saved.
    const std::optional<ReportCardRecord> &result() const { return m_result; }

    // Tests: called with every dialog as it opens.
    static void setOpeningHookForTesting(std::function<void(ReportReviewDialog &)> hook);
    static void runOpeningHook(ReportReviewDialog &dialog);

private:
    ReportStudent m_student;
    ManagedReportType m_type;
    [[maybe_unused]] ReportManagementService &m_service; // the review steps of a later change use it
    ReportReviewOptions m_options;
    std::optional<ReportCardRecord> m_result;
};
