/*
 * Builds the reading part of a report card as a form around line edits and a feedback box supplied
 * by the caller, and sets beside them figures worked out from the assessment and the lesson
 * results. The constructor places the fields by key and wires them so that a text change leads to
 * redraw(), while typing is also reported through onFieldChanged. setState() brings in new lesson
 * progress and flags and ends in the same redraw(). Error texts follow a separate path and change
 * when validate() runs. Call releaseFields() before destroying the editor if the fields must live
 * on.
 */
#include "features/report_cards/management/reading_report_editor.h"

#include "evaluation/engine/final_point_score_engine.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Shown where a figure is missing or can't be worked out, so that it isn't taken for a 0.
const QString kDash = QStringLiteral("\u2014");

// One row of the reading table. current and aim are keys into the caller's field map; current is
// also compared by name in tested(), progressText() and lessonValue(), so a renamed key has to
// change there too.
struct RreRow
{
    const char *name;
    const char *current;
    const char *aim;
};

const RreRow kRreRows[] = {{"Reading Speed", "current_wpm", "aim_reading_speed"},
                           {"Comprehension", "current_comprehension", "aim_comprehension"},
                           {"Level", "current_level", "aim_level"}};

// key is the prefix of four field keys, one per term: "position" gives "position_1" to
// "position_4". skillText() compares against the same words.
struct RreSkill
{
    const char *name;
    const char *key;
};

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
    // toLongLong() clears ok for empty text, for "12.5" and for numbers beyond 64 bits, so these
    // give none, as does "-1"; " 42 " gives 42.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok && value >= 0 ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// Entries in the field map must be valid pointers, since redraw() and releaseFields() use them
// unchecked. A key that is absent from the map is fine: its cell stays empty.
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
    // The editor fills no field itself here. It hands the click on, and any text that the caller
    // then sets comes back through textChanged.
    connect(m_useLatest, &QPushButton::clicked, this, [this] {
        if (m_inputs.onUseLatest)
            m_inputs.onUseLatest();
    });
    column->addWidget(m_useLatest, 0, Qt::AlignLeft);

    // Moves one supplied field into a grid cell with a hidden error label under it. The label is
    // filed under the field's key, which is how validate() later matches message and field.
    const auto place = [this](QGridLayout *grid, const QString &key, int row, int col) {
        QLineEdit *edit = m_inputs.fields.value(key);
        if (!edit)
            return;
        edit->setParent(this);
        edit->setObjectName(QStringLiteral("report-") + key);
        auto *cell = new QVBoxLayout();
        cell->addWidget(edit);
        auto *error = new QLabel(this);
        error->setObjectName(QStringLiteral("report-error-") + key);
        error->setStyleSheet(QStringLiteral("color: #B3261E;"));
        error->hide();
        cell->addWidget(error);
        m_errors.insert(key, error);
        grid->addLayout(cell, row, col);
        // setParent() hides a widget, so the field has to be shown again in its new place.
        edit->show();
    };

    column->addWidget(rreHeading(QStringLiteral("Basic Reading Skills"), this));
    auto *reading = new QGridLayout();
    int at = 0;
    // The counter is raised before use, so the headers take columns 1 to 4 and column 0 stays
    // blank above the row names.
    for (const QString &header : {QStringLiteral("Tested"), QStringLiteral("Current"), QStringLiteral("Progress"),
                                  QStringLiteral("Aim")})
        reading->addWidget(new QLabel(header, this), 0, ++at);
    int row = 1;
    for (const RreRow &spec : kRreRows) {
        const QString key = QLatin1String(spec.current);
        auto *nameBox = new QVBoxLayout();
        nameBox->addWidget(new QLabel(QLatin1String(spec.name), this));
        // Left without text here; the redraw() that ends the constructor fills it, as it does the
        // progress label below.
        auto *provenance = new QLabel(this);
        provenance->setObjectName(QStringLiteral("provenance-") + key);
        nameBox->addWidget(provenance);
        m_provenanceLabels.insert(key, provenance);
        reading->addLayout(nameBox, row, 0);
        // Written once, because redraw() leaves the tested column alone: typing and new lesson
        // results don't alter the assessment.
        auto *testedLabel = new QLabel(testedText(key), this);
        testedLabel->setObjectName(QStringLiteral("tested-") + key);
        reading->addWidget(testedLabel, row, 1);
        place(reading, key, row, 2);
        auto *progress = new QLabel(this);
        progress->setObjectName(QStringLiteral("progress-") + key);
        m_progressLabels.insert(key, progress);
        reading->addWidget(progress, row, 3);
        place(reading, QLatin1String(spec.aim), row, 4);
        ++row;
    }
    reading->setColumnStretch(0, 2);
    for (int col = 1; col <= 4; ++col)
        reading->setColumnStretch(col, 1);
    column->addLayout(reading);
    auto *note = new QLabel(QStringLiteral("Progress = Current \u2212 Tested. Comprehension change is in percentage points (pp)."),
                            this);
    note->setWordWrap(true);
    column->addWidget(note);

    column->addWidget(rreHeading(QStringLiteral("Test / Term progress"), this));
    auto *skills = new QGridLayout();
    at = 0;
    for (const QString &header : {QStringLiteral("Tested"), QStringLiteral("Term 1"), QStringLiteral("Term 2"),
                                  QStringLiteral("Term 3"), QStringLiteral("Term 4")})
        skills->addWidget(new QLabel(header, this), 0, ++at);
    row = 1;
    for (const RreSkill &skill : kRreSkills) {
        skills->addWidget(new QLabel(QLatin1String(skill.name), this), row, 0);
        auto *points = new QLabel(skillText(QLatin1String(skill.key)), this);
        points->setObjectName(QStringLiteral("tested-") + QLatin1String(skill.key));
        skills->addWidget(points, row, 1);
        // Column 1 holds the tested points, so term 1 goes into column 2 and term 4 into column 5.
        for (int term = 1; term <= 4; ++term)
            place(skills, QLatin1String(skill.key) + QLatin1Char('_') + QString::number(term), row, term + 1);
        ++row;
    }
    skills->setColumnStretch(0, 2);
    for (int col = 1; col <= 5; ++col)
        skills->setColumnStretch(col, 1);
    column->addLayout(skills);

    column->addWidget(rreHeading(QStringLiteral("Number of Classes Attended"), this));
    auto *classes = new QGridLayout();
    classes->addWidget(new QLabel(QStringLiteral("Classes completed"), this), 0, 0);
    place(classes, QStringLiteral("classes"), 0, 1);
    column->addLayout(classes);

    column->addWidget(rreHeading(QStringLiteral("Therapist feedback"), this));
    if (m_inputs.feedback) {
        m_inputs.feedback->setParent(this);
        m_inputs.feedback->setObjectName(QStringLiteral("report-feedback"));
        column->addWidget(m_inputs.feedback);
        m_inputs.feedback->show();
        connect(m_inputs.feedback, &QPlainTextEdit::textChanged, this, &ReadingReportEditor::redraw);
    }

    // textChanged fires for typed and programmatic changes alike, so the labels follow both.
    // textEdited fires for user edits but not for setText(), so filling a field from code isn't
    // reported as an edit.
    for (auto it = m_inputs.fields.cbegin(); it != m_inputs.fields.cend(); ++it) {
        const QString key = it.key();
        QLineEdit *edit = it.value();
        connect(edit, &QLineEdit::textChanged, this, &ReadingReportEditor::redraw);
        connect(edit, &QLineEdit::textEdited, this, [this, key] {
            if (m_inputs.onFieldChanged)
                m_inputs.onFieldChanged(key);
        });
    }
    // QPlainTextEdit has no textEdited signal, so keyboard focus serves as the sign that the user
    // is the one changing the text.
    if (m_inputs.feedback) {
        QPlainTextEdit *feedback = m_inputs.feedback;
        connect(feedback, &QPlainTextEdit::textChanged, this, [this, feedback] {
            // Programmatic fills are not edits.
            if (feedback->hasFocus() && m_inputs.onFieldChanged)
                m_inputs.onFieldChanged(QStringLiteral("feedback"));
        });
    }
    // Has to come last: it writes to the status line, the button and the labels created above.
    redraw();
}

// The placed fields are children by now, so Qt deletes them together with the editor unless
// releaseFields() has moved them out.
ReadingReportEditor::~ReadingReportEditor() = default;

// Hands the fields and the feedback box back by making them children of holder. m_inputs keeps its
// pointers, so a later setState() still reaches these widgets and they must exist then.
void ReadingReportEditor::releaseFields(QWidget *holder)
{
    for (QLineEdit *edit : std::as_const(m_inputs.fields)) {
        // Cuts every connection from this field to the editor, the lambdas included since they use
        // the editor as context. Later text changes then no longer reach redraw() or
        // onFieldChanged.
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

// Replaces the whole state at once, so the caller passes every value each time. An empty progress
// disables the "Use latest lesson results" button and leaves no lesson figure to compare with.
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

std::optional<qint64> ReadingReportEditor::lessonValue(const ReadingReportProgress &progress, const QString &key)
{
    if (key == QLatin1String("current_wpm"))
        return progress.currentReadingSpeed;
    if (key == QLatin1String("current_comprehension"))
        return progress.currentComprehension;
    // The online level wins when there is one: online 5 and current 4 give 5, while no online
    // level gives 4.
    if (key == QLatin1String("current_level"))
        return progress.onlineLevel ? progress.onlineLevel : progress.currentLevel;
    return std::nullopt;
}

// The assessment's figure for a row, as a whole number. Any key other than the speed and
// comprehension ones is treated as the level.
std::optional<int> ReadingReportEditor::tested(const QString &currentKey) const
{
    const EvaluationSession &assessment = m_inputs.assessment;
    // lround() takes halves away from zero, so a graded speed of 142.5 counts as 143 both in the
    // tested column and in the progress sum.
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

// Reads the current value straight from the field, so progress follows unsaved typing. With 150 in
// the field and 120 tested, the change passed on for formatting is 30.
QString ReadingReportEditor::progressText(const QString &currentKey) const
{
    QLineEdit *edit = m_inputs.fields.value(currentKey);
    const std::optional<qint64> current = edit ? rreWhole(edit->text()) : std::nullopt;
    const std::optional<int> base = tested(currentKey);
    // With both values between 0 and the largest int, the subtraction below can't overflow;
    // anything outside that range shows the dash.
    if (!current || !base || *base < 0 || *current > std::numeric_limits<int>::max())
        return kDash;
    const int change = int(*current) - *base;
    if (currentKey == QLatin1String("current_level"))
        return ReadingReportInfo::formatLevelProgress(change);
    return ReadingReportInfo::formatProgress(
        change, currentKey == QLatin1String("current_wpm") ? QStringLiteral(" WPM") : QStringLiteral(" pp"));
}

// Tells where the value in a field comes from. The order matters: an edited key keeps its label
// even if the typed number happens to equal the lesson result.
QString ReadingReportEditor::provenance(const QString &currentKey) const
{
    if (m_edited.contains(currentKey))
        return QStringLiteral("Edited for this report");
    QLineEdit *edit = m_inputs.fields.value(currentKey);
    const QString text = edit ? edit->text() : QString();
    const std::optional<qint64> lesson = m_progress ? lessonValue(*m_progress, currentKey) : std::nullopt;
    // Compared as text: with a lesson result of 95, "95" is the latest lesson result, while "90"
    // falls through to the saved value.
    if (lesson && text == QString::number(*lesson))
        return QStringLiteral("Latest lesson result");
    if (!text.isEmpty())
        return QStringLiteral("Saved report value");
    return QStringLiteral("No recorded lesson result");
}

// Points come from the scoring engine, but the assessment's own total for the skill decides
// whether they are shown or replaced by the dash.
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

QString ReadingReportEditor::fieldError(const QString &key) const
{
    // Aim and term fields leave here without a check, so their error labels stay empty.
    if (!kCurrentKeys.contains(key) && key != QLatin1String("classes"))
        return QString();
    QLineEdit *edit = m_inputs.fields.value(key);
    const QString text = edit ? edit->text().trimmed() : QString();
    // An empty field is valid; the number is optional.
    if (text.isEmpty())
        return QString();
    const std::optional<qint64> value = rreWhole(text);
    if (!value)
        return QStringLiteral("Enter zero or more");
    // A percentage has an upper bound that the other rows lack: 100 passes, 101 gets the message.
    if (key == QLatin1String("current_comprehension") && *value > 100)
        return QStringLiteral("Enter 0\u2013100");
    return QString();
}

// Goes through all the fields rather than stopping at the first error, so that every message shows
// at once and old ones are cleared. Messages stay as they are until the next call, even while the
// user types.
bool ReadingReportEditor::validate()
{
    bool valid = true;
    for (auto it = m_errors.cbegin(); it != m_errors.cend(); ++it) {
        const QString message = fieldError(it.key());
        it.value()->setText(message);
        it.value()->setVisible(!message.isEmpty());
        valid = valid && message.isEmpty();
    }
    return valid;
}

// Brings the derived labels and the enabled states in line with the stored state. It changes no
// field text, so it can be run from textChanged without setting itself off again.
void ReadingReportEditor::redraw()
{
    // A running refresh takes precedence over an earlier failure, and with neither the line is
    // hidden and takes no room.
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
    for (QLineEdit *edit : std::as_const(m_inputs.fields))
        edit->setEnabled(m_enabled);
    if (m_inputs.feedback)
        m_inputs.feedback->setEnabled(m_enabled);
}

#include "moc_reading_report_editor.cpp"
