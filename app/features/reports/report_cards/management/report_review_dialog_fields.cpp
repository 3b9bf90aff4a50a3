/*
 * Fills the report inputs and keeps the lesson-driven ones in step with reading progress. A value
 * comes from the saved report if it has that key, otherwise from the selected assessment, and
 * lesson progress then overwrites the current-result fields the user has not edited. m_edited is
 * the dividing line: fieldEdited() puts a key under the user's control and
 * useLatestLessonResults() gives it back to the lessons. Changes made by either side set m_changed
 * and drop the preview, so that an outdated PDF is not shown beside new values.
 */
#include "features/reports/report_cards/management/report_review_dialog.h"

#include "features/reports/report_cards/management/reading_report_editor.h"
#include "features/reports/report_cards/services/report_management_service.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <cmath>

namespace {

// An absent number becomes empty text, which keeps it distinct from a real 0.
QString rrdNumber(const std::optional<int> &value)
{
    return value ? QString::number(*value) : QString();
}

// The value a report field gets from the assessment when no saved report or queued submission
// supplies one.
QString rrdDefault(const QString &key, const std::optional<EvaluationSession> &assessment)
{
    if (!assessment)
        return QString();
    if (key == QLatin1String("feedback"))
        return assessment->infoFeedback;
    if (key == QLatin1String("current_wpm"))
        return rrdNumber(assessment->infoCurrentReadingSpeed);
    // The input takes whole numbers, so the fraction is rounded to the nearest one, halves away
    // from zero: 86.4 gives "86" and 86.5 gives "87".
    if (key == QLatin1String("current_comprehension"))
        return assessment->infoCurrentComprehension
                   ? QString::number(std::llround(*assessment->infoCurrentComprehension))
                   : QString();
    // The level actually used for the reading takes precedence over the recorded test level.
    if (key == QLatin1String("test_level"))
        return rrdNumber(assessment->readingLevelUsed ? assessment->readingLevelUsed : assessment->infoTestLevel);
    if (key == QLatin1String("current_level"))
        return rrdNumber(assessment->infoCurrentLevel);
    if (key == QLatin1String("classes"))
        return rrdNumber(assessment->infoNoClasses);
    return assessment->infoExtras.value(key);
}

} // namespace

// Can be called repeatedly: inputs are created on first use and reused afterwards, which keeps the
// pointers in m_fields and m_feedback valid across a change of source.
void ReportReviewDialog::fillFields()
{
    const std::optional<ReportSource> source = selectedSource();
    const std::optional<EvaluationSession> assessment = source ? source->assessment : std::nullopt;
    for (const QString &key : fieldKeys()) {
        const auto saved = m_report ? m_report->reviewFields.constFind(key) : QMap<QString, QString>::const_iterator();
        // A saved key wins even when its text is empty, so a field that was deliberately cleared
        // is not refilled from the assessment. Testing m_report first also keeps the default-made
        // iterator from being compared or dereferenced.
        const QString text = m_report && saved != m_report->reviewFields.cend() ? *saved : rrdDefault(key, assessment);
        if (key == QLatin1String("feedback")) {
            if (!m_feedback) {
                m_feedback = new QPlainTextEdit(m_fieldHolder);
                m_feedback->setPlaceholderText(QStringLiteral("Your feedback for the parent"));
                const int line = QFontMetrics(m_feedback->font()).lineSpacing();
                m_feedback->setMinimumHeight(line * 3 + 12);
                m_feedback->setMaximumHeight(line * 6 + 12);
                QPlainTextEdit *feedback = m_feedback;
                connect(feedback, &QPlainTextEdit::textChanged, this, [feedback] {
                    // At most 2000 characters.
                    if (feedback->toPlainText().size() > 2000) {
                        // setPlainText() emits textChanged again, but the text is then exactly
                        // 2000 long and the nested call does nothing. It also resets the cursor,
                        // hence the move to the end: pasting 2100 characters keeps the first 2000.
                        QString text = feedback->toPlainText().left(2000);
                        feedback->setPlainText(text);
                        feedback->moveCursor(QTextCursor::End);
                    }
                });
            }
            // Blocks textChanged while stored feedback is loaded, so the length handler above does
            // not run on it.
            const QSignalBlocker quiet(m_feedback);
            m_feedback->setPlainText(text);
            continue;
        }
        QLineEdit *edit = m_fields.value(key);
        if (!edit) {
            edit = new QLineEdit(m_fieldHolder);
            const bool number = ReadingReportEditor::kCurrentKeys.contains(key) || key == QLatin1String("classes");
            edit->setMaxLength(number ? 10 : 80);
            edit->setInputMethodHints(Qt::ImhDigitsOnly);
            m_fields.insert(key, edit);
        }
        edit->setText(text);
    }
    // Runs after every input exists and has its stored text, because it compares that text with
    // the lesson value. The source area follows, since its editor borrows these inputs.
    applyLessonProgress(false);
    rebuildSourceArea();
}

// Feeds both interim and final progress through one lambda. Interim sections leave m_refreshing
// set, which runAction() reads, and the awaited last section clears it.
QCoro::Task<> ReportReviewDialog::watchLessonProgress()
{
    const QPointer<ReportReviewDialog> self(this);
    m_refreshing = true;
    const auto take = [self](const ReadingProgressSection &section, bool refreshing) {
        // The callback can arrive after the dialog is gone; false reports that the section was not
        // taken.
        if (!self || !self->current())
            return false;
        self->m_progress = section.value;
        self->m_refreshing = refreshing;
        self->m_refreshFailed = section.refreshFailed || section.localFailed;
        self->applyLessonProgress(false);
        self->redraw();
        return true;
    };
    try {
        const ReadingProgressSection last = co_await m_service.readingProgress(
            m_student, [take](const ReadingProgressSection &section) { return take(section, true); });
        take(last, false);
    } catch (...) {
        if (self && self->current()) {
            // Progress received earlier stays in m_progress, so its values remain in the form
            // while the failure is flagged.
            self->m_refreshing = false;
            self->m_refreshFailed = true;
            self->redraw();
        }
    }
}

// With reset false, a lesson value that is missing leaves the input alone; with reset true it
// blanks the input. Keys in m_edited are skipped either way.
void ReportReviewDialog::applyLessonProgress(bool reset)
{
    if (m_type != ManagedReportType::reading || !m_progress)
        return;
    for (const QString &key : ReadingReportEditor::kCurrentKeys) {
        QLineEdit *edit = m_fields.value(key);
        if (!edit || m_edited.contains(key))
            continue;
        const std::optional<qint64> value = ReadingReportEditor::lessonValue(*m_progress, key);
        if (!value && !reset)
            continue;
        const QString text = value ? QString::number(*value) : QString();
        // Equal text is not a change: a saved "95" and a lesson value of 95 keep the preview,
        // while 102 rewrites the field, sets m_changed and drops it.
        if (text != edit->text()) {
            edit->setText(text);
            m_changed = true;
            dropPreview();
        }
    }
    QLineEdit *classes = m_fields.value(QStringLiteral("classes"));
    // The completed lesson count fills an empty box and does not replace a number already there; a
    // count of 0 leaves it empty.
    if (classes && classes->text().isEmpty() && m_progress->completedLessons > 0)
        classes->setText(QString::number(m_progress->completedLessons));
}

void ReportReviewDialog::useLatestLessonResults()
{
    // The keys must leave m_edited first, or applyLessonProgress() would skip them. Without any
    // progress yet the texts stay, but the keys follow the lessons from here on.
    for (const QString &key : ReadingReportEditor::kCurrentKeys)
        m_edited.remove(key);
    applyLessonProgress(true);
    redraw();
}

void ReportReviewDialog::fieldEdited(const QString &key)
{
    m_edited.insert(key);
    m_changed = true;
    dropPreview();
    redraw();
}
