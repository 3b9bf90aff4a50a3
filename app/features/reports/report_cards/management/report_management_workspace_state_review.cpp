/*
 * Runs the one-by-one review of the selected learners and the submissions that come out of it.
 * reviewSelected opens one dialog after another through open, which gives each dialog callbacks
 * bound to the workspace. The queue callback leads to enqueue, which marks the submission as
 * pending and launches finish without awaiting it. finish submits, then shares or prints if asked,
 * and adds one entry to the last batch result. The workspace can go away while a coroutine is
 * suspended, so each one reaches it through a QPointer after resuming.
 */
#include "features/reports/report_cards/management/report_management_workspace_state.h"

#include "features/reports/report_cards/management/report_workspace_checks.h"

#include "core/async.h"
#include "core/error_zone.h"
#include "features/reports/report_cards/management/report_review_dialog.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "features/reports/report_cards/services/report_management_service.h"

#include <exception>

namespace {

using report_workspace_state_detail::rmwsCheckOf;

} // namespace

QCoro::Task<> ReportManagementWorkspaceState::reviewSelected()
{
    if (m_busy || m_reviewing)
        co_return;
    const QPointer<ReportManagementWorkspaceState> self(this);
    // The learners are copied in the order of shown() before the first dialog opens, so a later
    // change of selection or list does not alter this round. Selected learners who are not shown
    // are left out.
    QList<ReportStudent> learners;
    for (const ReportStudent &learner : shown()) {
        if (m_selected.contains(learner.key))
            learners.append(learner);
    }
    const ManagedReportType type = m_type;
    m_reviewing = true;
    Q_EMIT changed();
    // The exception is parked so that m_reviewing is cleared and announced before it is rethrown.
    // Without this, one failure would leave the flag set and the test at the top would refuse
    // further rounds.
    std::exception_ptr error;
    try {
        for (qsizetype i = 0; i < learners.size(); ++i) {
            if (!self || !self->current())
                break;
            // i counts from zero: for i = 1 and five learners the text is "2 of 5".
            const QString position = QString::number(i + 1) + QStringLiteral(" of ") + QString::number(learners.size());
            // False means the dialog was not accepted or the learner could not be opened. Either
            // ends the round, and the remaining learners are not shown.
            if (!co_await self->open(learners.at(i), type, position))
                break;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (self) {
        self->m_reviewing = false;
        Q_EMIT self->changed();
    }
    if (error)
        std::rethrow_exception(error);
}

// Resolves to true only when the dialog is accepted. The arguments are taken by value because the
// coroutine stays suspended for as long as the dialog is open.
QCoro::Task<bool> ReportManagementWorkspaceState::open(ReportStudent learner, ManagedReportType type,
                                                       std::optional<QString> position)
{
    if (!canOpen(learner.key))
        co_return false;
    const QPointer<ReportManagementWorkspaceState> self(this);
    const std::optional<ReportCardRecord> selected = selection(learner);
    ReportReviewOptions options;
    options.report = report(learner, type);
    // Throws when the workspace is gone rather than returning quietly, so the dialog cannot take a
    // lost submission for a queued one. The two later callbacks only report news and simply do
    // nothing in that case.
    options.queue = [self](const ReportSubmission &submission) {
        if (!self)
            throw SessionChangedError();
        self->enqueue(submission);
    };
    options.queued = storedSubmission(learner.key, type);
    options.position = std::move(position);
    if (selected)
        options.selectedEvaluationSlug = selected->sourceEvaluationSlug;
    options.savedCards = m_reports;
    options.defaultTerm = m_term;
    options.defaultYear = m_year;
    options.checkScope = rmwsCheckOf(self);
    options.onSaved = [self](ReportCardRecord card) {
        if (self && self->current()) {
            self->replace(card);
            Q_EMIT self->changed();
        }
    };
    const QString key = learner.key;
    options.onSources = [self, key](QList<ReportSource> listed) {
        if (self && self->current()) {
            self->m_sources.insert(key, std::move(listed));
            Q_EMIT self->changed();
        }
    };
    // Owned by the workspace: the dialog uses the workspace's service and goes with it.
    auto *dialog = new ReportReviewDialog(learner, type, service(), std::move(options), m_host.data());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Completed from two sides: finished brings the verdict, and destroyed covers a dialog deleted
    // without finishing, for example along with its parent. Without the second, the co_await below
    // would never resume and the review would stay open.
    SharedResult<bool> closed;
    connect(dialog, &QDialog::finished, dialog, [closed](int result) mutable { closed.complete(result == QDialog::Accepted); });
    connect(dialog, &QObject::destroyed, this, [closed]() mutable { closed.complete(false); });
    // QDialog::open returns at once, so the result has to be awaited through closed.
    dialog->open();
    ReportReviewDialog::runOpeningHook(*dialog);
    co_return co_await closed;
}

void ReportManagementWorkspaceState::enqueue(const ReportSubmission &submission)
{
    check();
    // One submission per learner and type may be pending; a second one is dropped without a
    // message.
    if (isPending(submission.student.key, submission.type))
        return;
    // Both records are made before finish is launched, because finish removes them. Launched
    // first, it could end before the pending mark existed and leave that mark behind.
    m_pending[submission.student.key].insert(static_cast<int>(submission.type));
    m_submissions.insert_or_assign(pendingKey(submission.student.key, submission.type), submission);
    m_message = submission.student.name + QStringLiteral(" \u00b7 ") + reportTypeLabel(submission.type)
                + QStringLiteral(": preparing\u2026");
    Q_EMIT changed();
    ErrorZone::launch(finish(submission));
}

// Takes its own copy of the submission, since the reference given to enqueue need not outlive the
// first suspension. keep likewise holds the service alive if the workspace is destroyed meanwhile.
QCoro::Task<> ReportManagementWorkspaceState::finish(ReportSubmission submission)
{
    const QPointer<ReportManagementWorkspaceState> self(this);
    const std::shared_ptr<ReportManagementService> keep = sharedService();
    const std::shared_ptr<ReportPrinter> printer = m_printer ? m_printer : ReportPrinter::standard();
    const ReportCheck guard = rmwsCheckOf(self);
    ReportBatchEntry entry;
    entry.identity = submission.identity();
    try {
        ReportCardRecord card = co_await keep->submit(submission, guard);
        // The code after each guard() uses self without a null test, so it depends on guard()
        // throwing once the workspace can no longer be used. Keep one after every co_await here.
        guard();
        self->replace(card);
        QString outcome = submission.type == ManagedReportType::evaluation
                              ? QStringLiteral("Evaluation Ready \u00b7 ") + submission.source.evaluationName
                                    + QStringLiteral(" selected for Reading Report and Reading Skills Test.")
                              : QStringLiteral("Submitted \u00b7 Ready");
        // The submitted card is already in the workspace at this point, so a failed share or print
        // yields a failed entry but does not take the card back.
        if (submission.action == ReportSubmission::kGenerateShare) {
            card = co_await keep->repository().reviewAction(submission.student.key, card, false);
            guard();
            self->replace(card);
            outcome = QStringLiteral("Ready \u00b7 Shared to linked parents in Kestrova.");
        } else if (submission.action == ReportSubmission::kGeneratePrint) {
            const QByteArray bytes = co_await keep->pdf(submission.student, card, true);
            guard();
            QWidget *window = self->m_host ? self->m_host->window() : nullptr;
            const bool printed = co_await ReportPrinter::printBytes(printer, bytes, card.effectiveFileName(), window);
            guard();
            // Thrown so that a cancelled print takes the same path as other failures: the catch
            // below turns it into the entry, and the stored submission is kept.
            if (!printed)
                throw ReportActionFailure(QStringLiteral("PRINT_CANCELLED"),
                                          QStringLiteral("Ready \u00b7 Printing was cancelled."), false, true);
            outcome = QStringLiteral("Ready \u00b7 The device reported printing completed.");
        }
        entry.status = ReportBatchStatus::succeeded;
        entry.message = outcome;
        // Erased only on success. After a failure the submission stays stored, and a later enqueue
        // for the same learner and type replaces it.
        self->m_submissions.erase(pendingKey(submission.student.key, submission.type));
    } catch (...) {
        const ReportActionFailure failure = reportFailure(std::current_exception());
        entry.status = failure.cancelled() ? ReportBatchStatus::cancelled : ReportBatchStatus::failed;
        entry.message = failure.message();
        entry.code = failure.code();
    }
    if (!self || !self->current())
        co_return;
    // Removes this type only. With two types pending for a learner, the first finish leaves one in
    // the set and the second removes the learner's entry as well.
    auto pending = self->m_pending.find(submission.student.key);
    if (pending != self->m_pending.end()) {
        pending->remove(static_cast<int>(submission.type));
        if (pending->isEmpty())
            self->m_pending.erase(pending);
    }
    if (!self->m_lastResult)
        self->m_lastResult = ReportBatchResult{};
    self->m_lastResult->entries.append(entry);
    self->m_message = submission.student.name + QStringLiteral(" \u00b7 ") + reportTypeLabel(submission.type)
                      + QStringLiteral(": ") + entry.message;
    Q_EMIT self->changed();
}
