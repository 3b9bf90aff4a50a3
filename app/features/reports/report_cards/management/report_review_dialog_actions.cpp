/*
 * Checks the review form, turns it into a ReportSubmission and either hands that to the queue
 * callback or runs it here, and opens the evaluation editor from within the dialog. runAction()
 * depends on load() having set m_confirmed, and reads the same m_fields, m_edited and m_changed
 * that the field and source code maintain. Both coroutines hold a QPointer to the dialog, since it
 * can be destroyed while they are suspended, and test it after each wait before touching members.
 * m_busy is set around the service calls so that a second action returns at once, and it is
 * cleared again if the dialog is still open.
 */
#include "features/reports/report_cards/management/report_review_dialog.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/reports/report_cards/evaluations/student_evaluation_editor.h"
#include "features/reports/report_cards/management/reading_report_editor.h"
#include "features/reports/report_cards/management/report_management_workspace.h"
#include "features/reports/report_cards/report_card_pdf_preview.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "features/reports/report_cards/services/report_management_service.h"
#include "platform/routing/navigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

// Shows or hides the message beside each heading input and returns whether the whole form may be
// submitted. Evaluation reports skip the title and year checks, so runAction() cannot assume that
// the year text is a number for them.
bool ReportReviewDialog::validate()
{
    bool valid = true;
    if (m_type != ManagedReportType::evaluation) {
        const bool titled = !m_title->text().trimmed().isEmpty();
        m_titleError->setText(titled ? QString() : QStringLiteral("Enter a title"));
        m_titleError->setVisible(!titled);
        bool whole = false;
        const qint64 year = m_year->text().trimmed().toLongLong(&whole);
        // The bounds are inclusive: 2000 and 3000 pass, while 1999, an empty box or "20x5" fail,
        // the last two because toLongLong() clears whole.
        const bool yearValid = whole && year >= 2000 && year <= 3000;
        m_yearError->setText(yearValid ? QString() : QStringLiteral("Enter a valid year"));
        m_yearError->setVisible(!yearValid);
        valid = titled && yearValid;
    }
    // The editor is called before valid is consulted, so its own messages appear even when the
    // title or year has already failed. Swapping the operands would hide them until the heading
    // was corrected.
    if (m_editor)
        valid = m_editor->validate() && valid;
    return valid;
}

QCoro::Task<> ReportReviewDialog::runAction(QString action)
{
    // 1.
    const std::optional<ReportSource> source = selectedSource();
    // validate() comes last because it changes the error labels; a busy or unconfirmed dialog
    // returns without touching them.
    if (m_busy || !m_confirmed || !source || !validate())
        co_return;
    const QPointer<ReportReviewDialog> self(this);
    // 2 and 3.
    const bool reading = m_type == ManagedReportType::reading;
    // A reading value that still follows the lessons is sent as an empty string and its key is
    // listed in lessonDriven. A value the user typed is in m_edited, so its trimmed text is sent
    // instead. load() uses the same key set to tell the two apart when a queued submission is
    // reopened.
    QMap<QString, QString> fields;
    QSet<QString> lessonDriven;
    for (const QString &key : fieldKeys()) {
        const bool follows = reading && ReadingReportEditor::kCurrentKeys.contains(key) && !m_edited.contains(key);
        fields.insert(key, follows ? QString() : fieldText(key).trimmed());
        if (follows)
            lessonDriven.insert(key);
    }
    // 4 and 5.
    bool whole = false;
    const qint64 year = m_year->text().trimmed().toLongLong(&whole);
    const QString term = m_term->text().trimmed();
    // An empty term and an unreadable year become nullopt rather than an empty string or 0. A
    // reading report counts as changed while lesson progress is still refreshing, because its
    // lesson-driven numbers may yet differ from the saved ones.
    ReportSubmission submission{m_student,
                                m_type,
                                *source,
                                action,
                                m_title->text().trimmed(),
                                term.isEmpty() ? std::nullopt : std::optional<QString>(term),
                                whole ? std::optional<qint64>(year) : std::nullopt,
                                m_report,
                                fields,
                                m_changed || (reading && m_refreshing),
                                lessonDriven};
    // 6.
    if (const std::optional<QString> problem = generationProblem(m_type, source)) {
        // The dialog stays open with the reason, and neither the queue nor the service has been
        // called yet.
        m_notice = *problem;
        redraw();
        co_return;
    }
    // 7. From the workspace the submission runs in the background.
    if (m_options.queue) {
        // accept() is reached after the callback has taken the submission; an exception from
        // check() or the callback keeps the dialog and its input open. Nothing is awaited in this
        // branch, so members can be used without the QPointer.
        try {
            check();
            m_options.queue(submission);
            accept();
        } catch (...) {
            if (current()) {
                m_notice = reportActionError(std::current_exception());
                redraw();
            }
        }
        co_return;
    }
    // 8.
    m_busy = true;
    m_notice.clear();
    redraw();
    ReportManagementService &service = m_service;
    // The local shared_ptr keeps the printer alive across the waits below, whatever happens to the
    // dialog's own m_printer.
    const std::shared_ptr<ReportPrinter> printer = m_printer ? m_printer : std::make_shared<SystemReportPrinter>();
    // Run after each wait and also passed to submit(). Throwing instead of returning a flag sends
    // a destroyed dialog or a failed check() straight to the catch block, past every later use of
    // a member.
    const auto guard = [self] {
        if (!self)
            throw SessionChangedError();
        self->check();
    };
    try {
        ReportCardRecord card = co_await service.submit(submission, guard);
        guard();
        // The saved card is reported before sharing or printing starts, so the listener has it
        // even if the later step throws. Sharing reports a second time because reviewAction()
        // returns a new card.
        if (m_options.onSaved)
            m_options.onSaved(card);
        if (action == ReportSubmission::kGenerateShare) {
            card = co_await service.repository().reviewAction(m_student.key, card, false);
            guard();
            if (m_options.onSaved)
                m_options.onSaved(card);
        } else if (action == ReportSubmission::kGeneratePrint) {
            const QByteArray bytes = co_await service.pdf(m_student, card, true);
            guard();
            co_await ReportPrinter::printBytes(printer, bytes, card.effectiveFileName(), this);
            guard();
        }
        m_busy = false;
        accept();
        co_return;
    } catch (...) {
        // The exception may be the one guard() threw for a destroyed dialog, so self is tested
        // before any member is used.
        if (self && self->current())
            self->m_notice = reportActionError(std::current_exception());
    }
    if (self && self->m_open) {
        self->m_busy = false;
        self->redraw();
    }
}

// Opens the editor for the selected evaluation, waits for its result, then lists the sources again
// and reselects the edited evaluation by its slug.
QCoro::Task<> ReportReviewDialog::editZentaro()
{
    const std::optional<ReportSource> source = selectedSource();
    if (m_busy || !source || !source->evaluation)
        co_return;
    // The evaluation's own grade wins over the assessment's. With no grade on the evaluation and 4
    // on the assessment, the editor opens with 4; with neither, it is not opened.
    const std::optional<int> grade = source->evaluation->grade
                                         ? source->evaluation->grade
                                         : (source->assessment ? std::optional<int>(source->assessment->grade) : std::nullopt);
    if (!grade) {
        m_notice = QStringLiteral("The student\u2019s recorded grade is needed to edit this evaluation.");
        redraw();
        co_return;
    }
    const QPointer<ReportReviewDialog> self(this);
    // The editor is a page; it runs on a navigator of its own inside a dialog.
    QPointer<QDialog> host = new QDialog(this);
    host->setObjectName(QStringLiteral("reviewZentaroEditor"));
    // Closing the host deletes it together with the navigator inside, which is why host is a
    // QPointer and is tested after the wait.
    host->setAttribute(Qt::WA_DeleteOnClose);
    host->setMaximumSize(900, 800);
    host->resize(900, 800);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new Navigator(RouteTable{}, QString(), host);
    layout->addWidget(navigator);
    // A blank page is pushed first, so the editor is the second page on this navigator rather than
    // its first.
    ErrorZone::launch(navigator->push(new QWidget));
    auto *editor = new StudentEvaluationEditor(m_service.zentaroClient(), m_student.key, m_student.name,
                                               QString::number(*grade), *grade, source->evaluation);
    host->open();
    const QVariant result = co_await navigator->push(editor);
    if (host)
        host->close();
    // Leaving the editor without a StudentEvaluation result ends here, with sources, selection and
    // preview as they were.
    if (!self || !result.canConvert<StudentEvaluation>() || !current())
        co_return;
    const QString slug = result.value<StudentEvaluation>().evaluationSlug;
    m_busy = true;
    redraw();
    try {
        QList<ReportSource> listed = co_await m_service.sources(m_student);
        if (!self)
            co_return;
        check();
        // m_sources holds just entries with an evaluation, which lets the loop below and the other
        // source code dereference candidate.evaluation without a test. The onSources callback
        // still gets the full list.
        m_sources.clear();
        for (const ReportSource &candidate : std::as_const(listed)) {
            if (candidate.evaluation)
                m_sources.append(candidate);
        }
        // If the slug is not in the new list the selection stays empty; no other evaluation takes
        // its place.
        m_selectedKey.reset();
        for (const ReportSource &candidate : std::as_const(m_sources)) {
            if (candidate.evaluation->evaluationSlug == slug)
                m_selectedKey = candidate.key();
        }
        // The edited evaluation no longer matches the saved PDF, so the form counts as changed and
        // the preview is closed.
        m_changed = true;
        dropPreview();
        if (m_options.onSources)
            m_options.onSources(listed);
        rebuildChooser();
        rebuildSourceArea();
    } catch (...) {
        if (self && self->current())
            self->m_notice = reportActionError(std::current_exception());
    }
    if (self && self->m_open) {
        self->m_busy = false;
        self->redraw();
    }
}
