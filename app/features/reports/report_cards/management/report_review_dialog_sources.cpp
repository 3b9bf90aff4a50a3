/*
 * Handles the choice of evaluation and rebuilds the widgets that depend on it. chooseSource()
 * switches the selected key, finds the matching saved report and refills the form, which in turn
 * rebuilds the source area. That area shows an edit button for evaluation reports, read-only
 * scores for the other types, and for reading reports with an assessment also an editor that
 * borrows the dialog's own inputs.
 */
#include "features/reports/report_cards/management/report_review_dialog.h"

#include "core/error_zone.h"
#include "features/reports/report_cards/management/reading_report_editor.h"
#include "features/reports/report_cards/models/report_sources.h"
#include "core/utils/json_read.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

// A key that is not in m_sources is ignored and leaves the form as it was.
void ReportReviewDialog::chooseSource(const QString &key)
{
    std::optional<ReportSource> chosen;
    for (const ReportSource &source : std::as_const(m_sources)) {
        if (source.key() == key)
            chosen = source;
    }
    if (!chosen)
        return;
    m_selectedKey = key;
    m_report = latestReport(m_student, m_type, m_saved, key, termFilter(), m_options.defaultYear);
    setHeading(m_report, reportTypeLabel(m_type) + QStringLiteral(" \u00b7 ") + chosen->evaluationName);
    // Without a saved report for this evaluation there is nothing the form could be unchanged
    // from, so it starts as changed.
    m_changed = !m_report.has_value();
    dropPreview();
    // Edits belong to the previous evaluation. They are cleared before fillFields(), or lesson
    // progress would skip those keys for the new one.
    m_edited.clear();
    fillFields();
    redraw();
}

void ReportReviewDialog::rebuildChooser()
{
    // Clearing and refilling the box would otherwise signal index changes as if the user had
    // chosen something.
    const QSignalBlocker quiet(m_chooser);
    m_chooser->clear();
    const QFontMetrics metrics(m_chooser->font());
    for (const ReportSource &source : std::as_const(m_sources)) {
        const QString label = QStringLiteral("Zentaro \u00b7 ") + source.evaluationName;
        m_chooser->addItem(metrics.elidedText(label, Qt::ElideRight, 600), source.key());
    }
    // findData() gives -1 for a key that is not listed, which shows no selection, just like having
    // no key.
    m_chooser->setCurrentIndex(m_selectedKey ? m_chooser->findData(*m_selectedKey) : -1);
}

void ReportReviewDialog::rebuildSourceArea()
{
    QLayout *layout = m_sourceArea->layout();
    // Deleting a layout item does not delete its widget, so both are deleted, the widget first
    // while the item can still name it.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_editor) {
        // The inputs must go back to m_fieldHolder before the editor is deleted. Any still
        // parented to it would be destroyed too, leaving m_fields and m_feedback with dangling
        // pointers.
        m_editor->releaseFields(m_fieldHolder);
        delete m_editor;
        m_editor = nullptr;
    }
    const std::optional<ReportSource> source = selectedSource();
    if (!source)
        return;
    if (m_type == ManagedReportType::evaluation) {
        layout->addWidget(new QLabel(QStringLiteral("Source: Zentaro"), m_sourceArea));
        auto *edit = new QPushButton(QStringLiteral("Edit evaluation in Zentaro"), m_sourceArea);
        edit->setObjectName(QStringLiteral("reviewEditZentaro"));
        edit->setEnabled(!m_busy);
        connect(edit, &QPushButton::clicked, this, [this] { ErrorZone::launch(editZentaro()); });
        layout->addWidget(edit);
    } else if (source->evaluation) {
        auto *toggle = new QToolButton(m_sourceArea);
        toggle->setText(QStringLiteral("Evaluation scores (read only)"));
        toggle->setCheckable(true);
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setArrowType(Qt::RightArrow);
        layout->addWidget(toggle);
        auto *scores = new QWidget(m_sourceArea);
        scores->setObjectName(QStringLiteral("reviewScores"));
        auto *form = new QFormLayout(scores);
        const QJsonObject &fields = source->evaluation->fields;
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            // Keys are made readable by turning underscores into spaces, so "word_count" is shown
            // as "word count". Plain text format shows markup in a name or value literally.
            auto *name = new QLabel(QString(it.key()).replace(QLatin1Char('_'), QLatin1Char(' ')), scores);
            name->setTextFormat(Qt::PlainText);
            auto *value = new QLabel(scores);
            value->setTextFormat(Qt::PlainText);
            value->setText(QFontMetrics(value->font()).elidedText(textOf(it.value().toVariant()), Qt::ElideRight, 260));
            form->addRow(name, value);
        }
        scores->hide();
        layout->addWidget(scores);
        // With scores as the context object the connection ends when that widget is deleted by the
        // next rebuild.
        connect(toggle, &QToolButton::toggled, scores, [toggle, scores](bool open) {
            toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
            scores->setVisible(open);
        });
    }
    if (m_type == ManagedReportType::reading && source->assessment) {
        ReadingReportEditor::Inputs inputs;
        inputs.assessment = *source->assessment;
        for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
            // The test level input is not lent to the editor and stays with m_fieldHolder.
            // Feedback is passed separately because it is not part of m_fields.
            if (it.key() != QLatin1String("test_level"))
                inputs.fields.insert(it.key(), it.value());
        }
        inputs.feedback = m_feedback;
        inputs.onFieldChanged = [this](const QString &key) { fieldEdited(key); };
        inputs.onUseLatest = [this] { useLatestLessonResults(); };
        m_editor = new ReadingReportEditor(std::move(inputs), m_editorBox);
        m_editorBox->layout()->addWidget(m_editor);
    }
}
