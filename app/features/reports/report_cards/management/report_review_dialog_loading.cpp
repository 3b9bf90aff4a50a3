/*
 * Loads what the dialog needs and decides which report and evaluation it opens with. load()
 * gathers saved cards, remote evaluations and local assessments, picks a source, and then fills
 * the form in a fixed order: heading, queued heading, fields, queued fields. A failed fetch
 * becomes a message in m_error instead of ending the load, but without confirmed saved reports
 * m_confirmed is not set and runAction() declines to submit. The saved PDF is fetched last, and
 * just when the form still matches the saved report.
 */
#include "features/reports/report_cards/management/report_review_dialog.h"

#include "core/clock.h"
#include "features/reports/report_cards/management/reading_report_editor.h"
#include "features/reports/report_cards/management/report_management_workspace.h"
#include "features/reports/report_cards/models/report_sources.h"
#include "features/reports/report_cards/services/report_card_repository.h"
#include "features/reports/report_cards/services/report_management_service.h"
#include "platform/documents/pdf_backend.h"

#include <QBuffer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

namespace {

// Without a year the current local one is used, so the box starts with a valid number.
QString rrdYearText(const std::optional<qint64> &year)
{
    return QString::number(year ? *year : qint64(Clock::now().toLocalTime().date().year()));
}

} // namespace

// Each part falls back separately: a card with a title but no term keeps its title and takes the
// default term.
void ReportReviewDialog::setHeading(const std::optional<ReportCardRecord> &card, const QString &fallbackTitle)
{
    m_title->setText(card && !card->title.isEmpty() ? card->title : fallbackTitle);
    m_term->setText(card && card->term ? *card->term : m_options.defaultTerm);
    m_year->setText(rrdYearText(card && card->year ? card->year : m_options.defaultYear));
}

QCoro::Task<> ReportReviewDialog::load()
{
    const QPointer<ReportReviewDialog> self(this);
    ReportManagementService &service = m_service;
    // A copy, so that the requests below do not read the student from a dialog that may have been
    // destroyed while they were pending.
    const ReportStudent student = m_student;
    // 1. The saved cards are fetched while the evaluations are listed.
    auto savedTask = [](ReportCardRepository &repository, QString key) -> QCoro::Task<std::optional<ReportCardListResult>> {
        // The repository and key are parameters rather than captures because the closure is a
        // temporary that dies at the end of this statement, while parameters live in the coroutine
        // frame. Failures become nullopt so that awaiting the task later does not throw.
        try {
            co_return co_await repository.listForStudent(key);
        } catch (...) {
            co_return std::nullopt;
        }
    }(service.repository(), student.key);
    // 2. The learner's evaluations.
    QList<ReportSource> remote;
    QString error;
    try {
        remote = co_await service.sources(student);
        if (!self)
            co_return;
        check();
        if (m_options.onSources)
            m_options.onSources(remote);
    } catch (...) {
        // This may run after the dialog is gone, so it writes just the local error; self is tested
        // right afterwards.
        error = QStringLiteral("Zentaro evaluations could not be refreshed. ") + reportActionError(std::current_exception());
    }
    if (!self)
        co_return;
    // 3. Saved local assessments complete the reading documents' evaluations.
    QList<ReportSource> local;
    if (m_type != ManagedReportType::evaluation) {
        try {
            local = co_await service.localSources(student);
        } catch (...) {
            error = QStringLiteral("Some evaluation sources could not be loaded. Retry when connected.");
        }
        if (!self)
            co_return;
    }
    // 4.
    const std::optional<ReportCardListResult> saved = co_await std::move(savedTask);
    if (!self || !current())
        co_return;
    // 5.
    if (!saved || !saved->canManage) {
        // Replaces any earlier message, since being unable to submit matters more than a partly
        // loaded source list.
        error = QStringLiteral("Saved reports could not be confirmed. Close and retry before submitting.");
    } else {
        m_confirmed = true;
        m_saved = saved->items;
        if (m_options.report) {
            // The requested report is looked up again by id to get its fresh copy. If the list no
            // longer contains it, m_report stays empty rather than keeping the older one.
            m_report.reset();
            for (const ReportCardRecord &card : std::as_const(m_saved)) {
                if (card.id == m_options.report->id)
                    m_report = card;
            }
        } else {
            m_report = latestReport(m_student, m_type, m_saved, std::nullopt, termFilter(), m_options.defaultYear);
        }
        if (m_report)
            setHeading(m_report, reportTypeLabel(m_type));
    }
    // 6. Only sources with an evaluation in the service.
    m_sources.clear();
    for (const ReportSource &source : mergeReportSources(remote, local)) {
        if (source.evaluation)
            m_sources.append(source);
    }
    // 7.
    std::optional<QString> wanted;
    // The order sets the priority: a queued submission, then the slug the caller asked for, then
    // the evaluation of the report already selected for this student.
    if (m_options.queued && m_options.queued->source.evaluation)
        wanted = m_options.queued->source.evaluation->evaluationSlug;
    else if (m_options.selectedEvaluationSlug)
        wanted = m_options.selectedEvaluationSlug;
    else if (const std::optional<ReportCardRecord> chosen = selectedEvaluationReport(m_student, m_saved))
        wanted = chosen->sourceEvaluationSlug;
    // 8.
    m_selectedKey.reset();
    for (const ReportSource &source : std::as_const(m_sources)) {
        const QString slug = source.evaluation->evaluationSlug;
        // A queued submission is matched by its full source key, the others by slug. With neither
        // a queued nor a wanted evaluation, the source of the saved report is chosen.
        const bool matches = m_options.queued ? source.key() == m_options.queued->source.key()
                             : wanted         ? slug == *wanted
                             : m_report       ? std::optional<QString>(slug) == m_report->sourceEvaluationSlug
                                              : false;
        if (matches) {
            m_selectedKey = source.key();
            break;
        }
    }
    // The first source is a default for the case where nothing pointed to an evaluation. If
    // something did and it was not found, the selection stays empty.
    if (!m_selectedKey && !wanted && !m_report && !m_sources.isEmpty())
        m_selectedKey = m_sources.first().key();
    // 9.
    if (wanted && m_selectedKey && (!m_report || reportSourceKey(*m_report) != m_selectedKey)) {
        // The report found earlier may belong to another evaluation, so it is replaced by the
        // latest one for the selected source. If there is none, the heading falls back to the type
        // label and the default term and year.
        m_report = latestReport(m_student, m_type, m_saved, m_selectedKey, termFilter(), m_options.defaultYear);
        setHeading(m_report, reportTypeLabel(m_type));
    }
    // 10. Never a substitute for the chosen evaluation.
    if (wanted && !m_selectedKey && !m_sources.isEmpty())
        error = QStringLiteral("The selected evaluation is unavailable. Choose a synced evaluation; another was not "
                               "selected automatically.");
    m_error = error;
    // 11.
    if (m_options.queued) {
        // A reopened submission has not been saved as a report, so its heading replaces the saved
        // one and the form counts as changed.
        const ReportSubmission &queued = *m_options.queued;
        m_title->setText(queued.title);
        m_term->setText(queued.term.value_or(QString()));
        m_year->setText(rrdYearText(queued.year));
        m_changed = true;
        for (const QString &key : ReadingReportEditor::kCurrentKeys) {
            // Values that were typed are marked as edited before fillFields(), which otherwise
            // would let lesson progress overwrite them.
            if (!queued.lessonDrivenKeys.contains(key))
                m_edited.insert(key);
        }
    }
    // 12.
    fillFields();
    // 13.
    if (m_options.queued) {
        // Applied after fillFields() because that call sets every input. Lesson-driven keys are
        // skipped: they were queued as empty strings and would blank the current lesson values.
        for (auto it = m_options.queued->fields.cbegin(); it != m_options.queued->fields.cend(); ++it) {
            if (m_options.queued->lessonDrivenKeys.contains(it.key()))
                continue;
            if (it.key() == QLatin1String("feedback")) {
                if (m_feedback)
                    m_feedback->setPlainText(it.value());
            } else if (QLineEdit *edit = m_fields.value(it.key())) {
                edit->setText(it.value());
            }
        }
    }
    // 14.
    m_loading = false;
    rebuildChooser();
    rebuildSourceArea();
    redraw();
    // 15.
    if (m_report && m_report->hasFile() && !m_changed)
        co_await loadPreview();
}
// Forgets the PDF bytes as well as closing the viewer, for use whenever the form stops matching
// the saved report.
void ReportReviewDialog::dropPreview()
{
    m_preview.reset();
    // Loading nothing closes the shown document.
    if (m_pdf)
        m_pdf->load(m_previewDocument, new QBuffer(m_previewDocument));
}

// Fetches the PDF of m_report and shows it if there is a viewer. A failure leaves a notice and
// does not stop the form from being used.
QCoro::Task<> ReportReviewDialog::loadPreview()
{
    const QPointer<ReportReviewDialog> self(this);
    if (!m_report)
        co_return;
    try {
        const QByteArray bytes = co_await m_service.pdf(m_student, *m_report);
        if (!self)
            co_return;
        check();
        m_preview = bytes;
        if (m_pdf) {
            // The buffer is a child of m_previewDocument, so it lives as long as the document
            // reading from it. The data goes in before open(), because an open QBuffer ignores
            // setData().
            auto *buffer = new QBuffer(m_previewDocument);
            buffer->setData(bytes);
            buffer->open(QIODevice::ReadOnly);
            m_pdf->load(m_previewDocument, buffer);
        }
    } catch (...) {
        if (self && self->current())
            self->m_notice = QStringLiteral("The saved PDF could not be opened. Retry when connected.");
    }
    if (self)
        self->redraw();
}
