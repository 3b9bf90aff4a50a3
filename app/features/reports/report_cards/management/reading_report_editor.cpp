/*
 * Lays out a reading report form around text fields that belong to the dialog and keeps its
 * derived labels up to date. relayout() builds the wide table or the narrow stack and moves the
 * borrowed fields into it; resizeEvent() calls it when the width crosses a limit. Text changes and
 * setState() lead to redraw(), which works out progress and provenance from the field text, the
 * assessment and the latest lesson progress. validate() fills the error labels made by
 * fieldCell(). For the fields to outlive the editor, releaseFields() has to be called before it is
 * destroyed.
 */
#include "features/reports/report_cards/management/reading_report_editor.h"

#include "features/assessments/evaluation/engine/final_point_score_engine.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "kit/ui/text_scale.h"
#include "kit/ui/look_sheet.h"

#include <cmath>

namespace {

const QString kDash = QStringLiteral("\u2014");

// Ties a row's label to the keys of its current and aim fields in m_inputs.fields.
struct RreRow
{
    const char *name;
    const char *current;
    const char *aim;
};

// The current key also names the row's labels and picks the case in tested(), lessonValue() and
// progressText(). A new row therefore needs a case there and an entry in kCurrentKeys, which
// redraw() walks to fill the labels.
const RreRow kRreRows[] = {{"Reading Speed", "current_wpm", "aim_reading_speed"},
                           {"Comprehension", "current_comprehension", "aim_comprehension"},
                           {"Level", "current_level", "aim_level"}};

struct RreSkill
{
    const char *name;
    const char *key;
};

// A term field's key is the skill key plus a term number, from "position_1" to "position_4" for
// the first row.
const RreSkill kRreSkills[] = {{"Position in Space", "position"},
                               {"Form Perception", "perception"},
                               {"Sequence", "sequence"},
                               {"Auditory", "auditory"}};

QLabel *rreHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// A trimmed whole number of 0 or more, else none.
std::optional<qint64> rreWhole(const QString &text)
{
    // " 12 " gives 12. Blank text and "4.5" fail in toLongLong(), and "-3" fails the sign test, so
    // they give none.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok && value >= 0 ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

ReadingReportEditor::ReadingReportEditor(Inputs inputs, QWidget *parent) : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("reading-report-editor"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(rreHeading(QStringLiteral("Reading Report"), this));
    auto *intro = new QLabel(QStringLiteral("Current comes from recorded lesson results. Edit only when needed."), this);
    intro->setWordWrap(true);
    column->addWidget(intro);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("reading-editor-status"));
    column->addWidget(m_status);
    m_useLatest = new QPushButton(QStringLiteral("Use latest lesson results"), this);
    m_useLatest->setObjectName(QStringLiteral("use-latest-lesson-results"));
    connect(m_useLatest, &QPushButton::clicked, this, [this] {
        if (m_inputs.onUseLatest)
            m_inputs.onUseLatest();
    });
    column->addWidget(m_useLatest, 0, Qt::AlignLeft);

    // relayout() adds its content to m_column and ends in redraw(), which uses m_status and
    // m_useLatest, so these three must be set first.
    m_column = column;
    relayout(isWide(width()));

    for (auto it = m_inputs.fields.cbegin(); it != m_inputs.fields.cend(); ++it) {
        const QString key = it.key();
        QLineEdit *edit = it.value();
        // textChanged comes for typing and for setText() alike, so the derived labels follow both.
        // textEdited comes just for the user's typing, so filling a field from code does not
        // report it as edited.
        connect(edit, &QLineEdit::textChanged, this, &ReadingReportEditor::redraw);
        connect(edit, &QLineEdit::textEdited, this, [this, key] {
            if (m_inputs.onFieldChanged)
                m_inputs.onFieldChanged(key);
        });
    }
    if (m_inputs.feedback) {
        connect(m_inputs.feedback, &QPlainTextEdit::textChanged, this, &ReadingReportEditor::redraw);
        QPlainTextEdit *feedback = m_inputs.feedback;
        // QPlainTextEdit has no textEdited signal, so keyboard focus stands in for it.
        connect(feedback, &QPlainTextEdit::textChanged, this, [this, feedback] {
            // Programmatic fills are not edits.
            if (feedback->hasFocus() && m_inputs.onFieldChanged)
                m_inputs.onFieldChanged(QStringLiteral("feedback"));
        });
    }
    redraw();
}

ReadingReportEditor::~ReadingReportEditor() = default;

// Enlarged text needs more room, so from a scale of 1.4 the narrow layout is used at any width.
bool ReadingReportEditor::isWide(int width) const
{
    return width >= kWideFrom && textScaleFactor(this) < 1.4;
}

void ReadingReportEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = isWide(event->size().width());
    // The same test as in relayout(); if the two differed, resizes could rebuild the form again
    // and again. The narrow layout alone uses m_halves, so a change of it while wide is ignored.
    const bool halves = event->size().width() >= 300 && textScaleFactor(this) < 1.7;
    if (wide != m_wide || (!wide && halves != m_halves))
        relayout(wide);
}

// Puts a borrowed field and a hidden error label into a new cell and registers the label for
// validate(). A key with no field gives an empty cell and no error label, so validate() passes
// over it. The returned layout has no owner until the caller adds it to another.
QVBoxLayout *ReadingReportEditor::fieldCell(const QString &key, QWidget *parent)
{
    auto *cell = new QVBoxLayout();
    QLineEdit *edit = m_inputs.fields.value(key);
    if (!edit)
        return cell;
    edit->setParent(parent);
    edit->setObjectName(QStringLiteral("report-") + key);
    cell->addWidget(edit);
    auto *error = new QLabel(parent);
    error->setObjectName(QStringLiteral("report-error-") + key);
    error->setStyleSheet(lookSheet(QStringLiteral("color: %dashboard.error%;")));
    error->hide();
    cell->addWidget(error);
    m_errors.insert(key, error);
    // setParent() hides a widget, so the field has to be shown again.
    edit->show();
    return cell;
}

// Builds the content anew instead of rearranging it. What was typed survives because the field
// widgets themselves are moved, while the labels are recreated and then filled by redraw().
void ReadingReportEditor::relayout(bool wide)
{
    m_wide = wide;
    m_halves = width() >= 300 && textScaleFactor(this) < 1.7;
    // The fields are the dialog's: they move to the new content before the old one goes.
    for (QLineEdit *edit : std::as_const(m_inputs.fields))
        edit->setParent(this);
    if (m_inputs.feedback)
        m_inputs.feedback->setParent(this);
    // This destroys the old labels along with their parent, so the three maps must be emptied too;
    // redraw() and validate() would otherwise write to deleted labels.
    delete m_content;
    m_progressLabels.clear();
    m_provenanceLabels.clear();
    m_errors.clear();
    m_content = new QWidget(this);
    m_content->setObjectName(wide ? QStringLiteral("reading-editor-wide") : QStringLiteral("reading-editor-narrow"));
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget *box = m_content;
    const int valueColumns = m_halves ? 2 : 1;
    // Narrow: a labelled value in a wrap of one or two columns.
    const auto labelled = [box](QGridLayout *wrap, int index, int columns, const QString &label, QLayout *value) {
        auto *cell = new QVBoxLayout();
        cell->addWidget(new QLabel(label, box));
        cell->addLayout(value);
        // With two columns, indexes 0 to 3 land at (0,0), (0,1), (1,0) and (1,1); with one, they
        // run down column 0.
        wrap->addLayout(cell, index / columns, index % columns);
    };
    const auto single = [](QWidget *widget) {
        auto *layout = new QVBoxLayout();
        layout->addWidget(widget);
        return layout;
    };

    column->addWidget(rreHeading(QStringLiteral("Basic Reading Skills"), box));
    auto *reading = new QGridLayout();
    if (wide) {
        // ++at counts before use, so the headers fill columns 1 to 4 and column 0 stays free for
        // the row names.
        int at = 0;
        for (const QString &header : {QStringLiteral("Tested"), QStringLiteral("Current"), QStringLiteral("Progress"),
                                      QStringLiteral("Aim")})
            reading->addWidget(new QLabel(header, box), 0, ++at);
    }
    int row = wide ? 1 : 0;
    for (const RreRow &spec : kRreRows) {
        const QString key = QLatin1String(spec.current);
        auto *nameBox = new QVBoxLayout();
        nameBox->addWidget(new QLabel(QLatin1String(spec.name), box));
        auto *provenance = new QLabel(box);
        provenance->setObjectName(QStringLiteral("provenance-") + key);
        nameBox->addWidget(provenance);
        m_provenanceLabels.insert(key, provenance);
        auto *testedLabel = new QLabel(testedText(key), box);
        testedLabel->setObjectName(QStringLiteral("tested-") + key);
        auto *progress = new QLabel(box);
        progress->setObjectName(QStringLiteral("progress-") + key);
        m_progressLabels.insert(key, progress);
        if (wide) {
            reading->addLayout(nameBox, row, 0);
            reading->addWidget(testedLabel, row, 1);
            reading->addLayout(fieldCell(key, box), row, 2);
            reading->addWidget(progress, row, 3);
            reading->addLayout(fieldCell(QLatin1String(spec.aim), box), row, 4);
        } else {
            // A narrow entry takes two grid rows, the name and then the values: Reading Speed uses
            // 0 and 1, Comprehension 2 and 3.
            reading->addLayout(nameBox, row++, 0);
            auto *wrap = new QGridLayout();
            labelled(wrap, 0, valueColumns, QStringLiteral("Tested"), single(testedLabel));
            labelled(wrap, 1, valueColumns, QStringLiteral("Current"), fieldCell(key, box));
            labelled(wrap, 2, valueColumns, QStringLiteral("Progress"), single(progress));
            labelled(wrap, 3, valueColumns, QStringLiteral("Aim"), fieldCell(QLatin1String(spec.aim), box));
            reading->addLayout(wrap, row, 0);
        }
        ++row;
    }
    if (wide) {
        reading->setColumnStretch(0, 2);
        for (int col = 1; col <= 4; ++col)
            reading->setColumnStretch(col, 1);
    }
    column->addLayout(reading);
    auto *note = new QLabel(QStringLiteral("Progress = Current \u2212 Tested. Comprehension change is in percentage points (pp)."),
                            box);
    note->setWordWrap(true);
    column->addWidget(note);

    column->addWidget(rreHeading(QStringLiteral("Test / Term progress"), box));
    auto *skills = new QGridLayout();
    if (wide) {
        int at = 0;
        for (const QString &header : {QStringLiteral("Tested"), QStringLiteral("Term 1"), QStringLiteral("Term 2"),
                                      QStringLiteral("Term 3"), QStringLiteral("Term 4")})
            skills->addWidget(new QLabel(header, box), 0, ++at);
    }
    row = wide ? 1 : 0;
    for (const RreSkill &skill : kRreSkills) {
        const QString points = skillText(QLatin1String(skill.key));
        if (wide) {
            skills->addWidget(new QLabel(QLatin1String(skill.name), box), row, 0);
            auto *tested = new QLabel(points, box);
            tested->setObjectName(QStringLiteral("tested-") + QLatin1String(skill.key));
            skills->addWidget(tested, row, 1);
            // Terms 1 to 4 go into columns 2 to 5, after the name and the tested score.
            for (int term = 1; term <= 4; ++term)
                skills->addLayout(fieldCell(QLatin1String(skill.key) + QLatin1Char('_') + QString::number(term), box), row,
                                  term + 1);
        } else {
            // The narrow layout has no header row, so the tested score joins the name in one
            // label, under the object name that the wide layout gives to the score.
            auto *name = new QLabel(QLatin1String(skill.name) + QStringLiteral(" \u00b7 Tested: ") + points, box);
            name->setObjectName(QStringLiteral("tested-") + QLatin1String(skill.key));
            skills->addWidget(name, row++, 0);
            auto *wrap = new QGridLayout();
            for (int term = 1; term <= 4; ++term)
                labelled(wrap, term - 1, valueColumns, QStringLiteral("Term ") + QString::number(term),
                         fieldCell(QLatin1String(skill.key) + QLatin1Char('_') + QString::number(term), box));
            skills->addLayout(wrap, row, 0);
        }
        ++row;
    }
    if (wide) {
        skills->setColumnStretch(0, 2);
        for (int col = 1; col <= 5; ++col)
            skills->setColumnStretch(col, 1);
    }
    column->addLayout(skills);

    column->addWidget(rreHeading(QStringLiteral("Number of Classes Attended"), box));
    auto *classes = new QGridLayout();
    if (wide) {
        classes->addWidget(new QLabel(QStringLiteral("Classes completed"), box), 0, 0);
        classes->addLayout(fieldCell(QStringLiteral("classes"), box), 0, 1);
    } else {
        labelled(classes, 0, 1, QStringLiteral("Classes completed"), fieldCell(QStringLiteral("classes"), box));
    }
    column->addLayout(classes);

    column->addWidget(rreHeading(QStringLiteral("Therapist feedback"), box));
    if (m_inputs.feedback) {
        m_inputs.feedback->setParent(box);
        m_inputs.feedback->setObjectName(QStringLiteral("report-feedback"));
        column->addWidget(m_inputs.feedback);
        m_inputs.feedback->show();
    }
    m_column->addWidget(m_content);
    m_content->show();
    redraw();
}

// Gives the borrowed widgets to holder, hidden. As children of the content they would be deleted
// with the editor. The connections go first, so that a later change of text no longer reaches this
// editor; connections to other receivers stay.
void ReadingReportEditor::releaseFields(QWidget *holder)
{
    for (QLineEdit *edit : std::as_const(m_inputs.fields)) {
        disconnect(edit, nullptr, this, nullptr);
        edit->hide();
        edit->setParent(holder);
    }
    if (m_inputs.feedback) {
        disconnect(m_inputs.feedback, nullptr, this, nullptr);
        m_inputs.feedback->hide();
        m_inputs.feedback->setParent(holder);
    }
}

// Replaces the whole state in one go and redraws once. The text in the fields is left alone.
void ReadingReportEditor::setState(std::optional<ReadingReportProgress> progress, bool refreshing, bool refreshFailed,
                                   QSet<QString> edited, bool enabled)
{
    m_progress = std::move(progress);
    m_refreshing = refreshing;
    m_refreshFailed = refreshFailed;
    m_edited = std::move(edited);
    m_enabled = enabled;
    redraw();
}

// An online level wins over the current level when there is one. Keys other than these three have
// no lesson value.
std::optional<qint64> ReadingReportEditor::lessonValue(const ReadingReportProgress &progress, const QString &key)
{
    if (key == QLatin1String("current_wpm"))
        return progress.currentReadingSpeed;
    if (key == QLatin1String("current_comprehension"))
        return progress.currentComprehension;
    if (key == QLatin1String("current_level"))
        return progress.onlineLevel ? progress.onlineLevel : progress.currentLevel;
    return std::nullopt;
}

// Scores are rounded to whole numbers, 87.5 to 88, so that progress is a difference of whole
// numbers. A key other than the two scores is taken as the level, where the level used in the
// assessment comes before the info test level.
std::optional<int> ReadingReportEditor::tested(const QString &currentKey) const
{
    const EvaluationSession &assessment = m_inputs.assessment;
    if (currentKey == QLatin1String("current_wpm"))
        return assessment.gradedReadingSpeed ? std::optional<int>(int(std::lround(*assessment.gradedReadingSpeed)))
                                             : std::nullopt;
    if (currentKey == QLatin1String("current_comprehension"))
        return assessment.comprehensionScore ? std::optional<int>(int(std::lround(*assessment.comprehensionScore)))
                                             : std::nullopt;
    return assessment.readingLevelUsed ? assessment.readingLevelUsed : assessment.infoTestLevel;
}

QString ReadingReportEditor::testedText(const QString &currentKey) const
{
    const std::optional<int> value = tested(currentKey);
    if (!value)
        return kDash;
    if (currentKey == QLatin1String("current_wpm"))
        return QString::number(*value) + QStringLiteral(" WPM");
    if (currentKey == QLatin1String("current_comprehension"))
        return QString::number(*value) + QStringLiteral("%");
    return QString::number(*value);
}

// Current minus tested, with current read from the field as it stands: 150 against a tested 120
// gives a change of 30, formatted with " WPM". Comprehension uses points, since it is a difference
// of two percentages.
QString ReadingReportEditor::progressText(const QString &currentKey) const
{
    QLineEdit *edit = m_inputs.fields.value(currentKey);
    const std::optional<qint64> current = edit ? rreWhole(edit->text()) : std::nullopt;
    const std::optional<int> base = tested(currentKey);
    // Past this check both operands lie between 0 and the int maximum, so the subtraction cannot
    // overflow. A blank or unreadable field shows the dash.
    if (!current || !base || *base < 0 || *current > std::numeric_limits<int>::max())
        return kDash;
    const int change = int(*current) - *base;
    if (currentKey == QLatin1String("current_level"))
        return ReadingReportInfo::formatLevelProgress(change);
    return ReadingReportInfo::formatProgress(
        change, currentKey == QLatin1String("current_wpm") ? QStringLiteral(" WPM") : QStringLiteral(" pp"));
}

// The order of the checks matters: an edit by the user counts even if the text equals the lesson
// result, then comes a match with the lesson value, then any text at all.
QString ReadingReportEditor::provenance(const QString &currentKey) const
{
    if (m_edited.contains(currentKey))
        return QStringLiteral("Edited for this report");
    QLineEdit *edit = m_inputs.fields.value(currentKey);
    const QString text = edit ? edit->text() : QString();
    const std::optional<qint64> lesson = m_progress ? lessonValue(*m_progress, currentKey) : std::nullopt;
    if (lesson && text == QString::number(*lesson))
        return QStringLiteral("Latest lesson result");
    if (!text.isEmpty())
        return QStringLiteral("Saved report value");
    return QStringLiteral("No recorded lesson result");
}

// The points come from the score engine, but whether they are shown depends on the session's own
// total for that skill; without one the dash appears. A key other than the first three is treated
// as auditory.
QString ReadingReportEditor::skillText(const QString &skill) const
{
    const EvaluationSession &assessment = m_inputs.assessment;
    const FinalPointScores points = FinalPointScoreEngine::fromSession(assessment);
    if (skill == QLatin1String("position"))
        return assessment.spacialRelationsTotal ? QString::number(points.spacialRelations) : kDash;
    if (skill == QLatin1String("perception"))
        return assessment.formPerceptionTotal ? QString::number(points.formPerception) : kDash;
    if (skill == QLatin1String("sequence"))
        return assessment.sequenceTotal ? QString::number(points.sequence) : kDash;
    return assessment.auditoryTotal ? QString::number(points.auditory) : kDash;
}

// An empty result means no error. Blank fields pass, and so do aim and term fields, which are not
// checked. For comprehension, "-1" gives "Enter zero or more", "101" gives "Enter 0–100" and "100"
// passes.
QString ReadingReportEditor::fieldError(const QString &key) const
{
    if (!kCurrentKeys.contains(key) && key != QLatin1String("classes"))
        return QString();
    QLineEdit *edit = m_inputs.fields.value(key);
    const QString text = edit ? edit->text().trimmed() : QString();
    if (text.isEmpty())
        return QString();
    const std::optional<qint64> value = rreWhole(text);
    if (!value)
        return QStringLiteral("Enter zero or more");
    if (key == QLatin1String("current_comprehension") && *value > 100)
        return QStringLiteral("Enter 0\u2013100");
    return QString();
}

bool ReadingReportEditor::validate()
{
    bool valid = true;
    for (auto it = m_errors.cbegin(); it != m_errors.cend(); ++it) {
        const QString message = fieldError(it.key());
        it.value()->setText(message);
        it.value()->setVisible(!message.isEmpty());
        // fieldError() has already run by this point, so one bad field does not keep the others
        // from getting their message or having an old one cleared.
        valid = valid && message.isEmpty();
    }
    return valid;
}

void ReadingReportEditor::redraw()
{
    m_status->setText(m_refreshing       ? QStringLiteral("Refreshing lesson results\u2026")
                      : m_refreshFailed ? QStringLiteral("Latest results could not be refreshed. Saved results remain available.")
                                        : QString());
    m_status->setVisible(m_refreshing || m_refreshFailed);
    m_useLatest->setEnabled(m_enabled && m_progress.has_value());
    for (const QString &key : kCurrentKeys) {
        if (QLabel *label = m_progressLabels.value(key))
            label->setText(progressText(key));
        if (QLabel *label = m_provenanceLabels.value(key))
            label->setText(provenance(key));
    }
    // Nothing here may set text in the fields: their textChanged signal is connected to redraw()
    // and would call it again.
    for (QLineEdit *edit : std::as_const(m_inputs.fields))
        edit->setEnabled(m_enabled);
    if (m_inputs.feedback)
        m_inputs.feedback->setEnabled(m_enabled);
}

#include "moc_reading_report_editor.cpp"
