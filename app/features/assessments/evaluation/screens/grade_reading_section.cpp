/*
 * Shows the start row and three result lines for the graded reading test. The constructor creates
 * every widget once and ends in setValues, which writes all changing content from the session and
 * can be called again at any time. A click only emits startRequested; the button and spinner
 * change when the owner calls setValues with the new running state.
 */
#include "features/assessments/evaluation/screens/grade_reading_section.h"

#include "kit/shared/lesson/lesson_icons.h"
#include "kit/ui/look_sheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Plain text format makes the label show its text literally; by default QLabel would guess and
// could render markup-like content as rich text.
QLabel *readingLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A dash marks a value that has not been measured, so a real zero still reads 0.0. For example
// 92.46 becomes 92.5. QString::number ignores the locale, so the decimal separator is a point in
// both languages.
QString oneDecimal(const std::optional<double> &value)
{
    return value ? QString::number(*value, 'f', 1) : QStringLiteral("-");
}

} // namespace

// The session is read only during the call and no reference to it is kept, so later changes to it
// show up only through another setValues.
GradeReadingSection::GradeReadingSection(const EvaluationSession &session, bool running, const QString &startLabel,
                                         const QString &basicSkillsNote, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("gradeReadingSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    m_title = readingLabel(QStringLiteral("readingTitle"), this);
    QFont font = m_title->font();
    font.setBold(true);
    // The title scales with the inherited font: a 10 point font gives a 14 point title.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    m_title->setFont(font);
    m_title->setWordWrap(true);
    m_note = readingLabel(QStringLiteral("basicSkillsNote"), this);
    m_note->setWordWrap(true);
    m_note->setStyleSheet(
        lookSheet(QStringLiteral("background: %dashboard.gradeNote%; color: %dashboard.gradeNoteText%; border: 1px "
                                 "solid %dashboard.gradeNoteBorder%; border-radius: 10px; padding: 8px;")));

    auto *startRow = new QHBoxLayout();
    m_start = new QPushButton(LessonIcons::play(QColor(Qt::white)), QString(), this);
    m_start->setObjectName(QStringLiteral("startReadingTest"));
    m_start->setStyleSheet(lookSheet(QStringLiteral(
        "QPushButton { background: %dashboard.startButton%; color: white; border-radius: 12px; padding: 8px 18px; }"
        " QPushButton:disabled { background: %dashboard.startButtonDisabled%; }")));
    m_spinner = new QProgressBar(this);
    m_spinner->setObjectName(QStringLiteral("readingSpinner"));
    // An empty range from 0 to 0 puts QProgressBar into its busy state, moving without showing a
    // percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setFixedWidth(48);
    m_spinner->setTextVisible(false);
    // The spinner comes before the button in the row. A hidden widget takes no room in a layout,
    // so the button moves to the left edge when the spinner is hidden.
    startRow->addWidget(m_spinner);
    startRow->addWidget(m_start);
    startRow->addStretch(1);
    // A disabled button emits no clicked, so a user cannot ask for a second start while setValues
    // has the running state on.
    connect(m_start, &QPushButton::clicked, this, &GradeReadingSection::startRequested);

    auto *metrics = new QGridLayout();
    // Adds one row and returns only its value label, which setValues rewrites later. The caption
    // gets the same object name with Label appended, such as metricWpmLabel. The cast holds
    // because the cell was filled with a QLabel on the line before.
    const auto addMetric = [this, metrics](int row, const QString &label, const QString &objectName) {
        metrics->addWidget(readingLabel(objectName + QStringLiteral("Label"), this), row, 0);
        static_cast<QLabel *>(metrics->itemAtPosition(row, 0)->widget())->setText(label);
        QLabel *value = readingLabel(objectName, this);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        metrics->addWidget(value, row, 1);
        return value;
    };
    m_wpm = addMetric(0, QStringLiteral("WPM"), QStringLiteral("metricWpm"));
    m_comprehension = addMetric(1, QStringLiteral("Comprehension %"), QStringLiteral("metricComprehension"));
    m_level = addMetric(2, QStringLiteral("Reading Level Used"), QStringLiteral("metricLevel"));

    // The order of these calls is the order on the page. startRow and metrics were created without
    // a parent, and addLayout makes the column their owner.
    column->addWidget(m_title);
    column->addWidget(m_note);
    column->addLayout(startRow);
    column->addLayout(metrics);
    column->addStretch(1);
    setValues(session, running, startLabel, basicSkillsNote);
}

void GradeReadingSection::setValues(const EvaluationSession &session, bool running, const QString &startLabel,
                                    const QString &basicSkillsNote)
{
    m_title->setText(session.language == AppLanguage::af ? QStringLiteral("Graad Lees + Begrip Toets")
                                                          : QStringLiteral("Grade Reading + Comprehension Test"));
    m_note->setText(basicSkillsNote);
    // The note's text is always kept current, but it is visible only on the basic skills path.
    m_note->setVisible(session.path == EvaluationPath::basicSkills);
    m_start->setText(startLabel);
    m_start->setEnabled(!running);
    // The play icon gives way to the spinner during a run and comes back afterwards.
    m_start->setIcon(running ? QIcon() : LessonIcons::play(QColor(Qt::white)));
    m_spinner->setVisible(running);
    m_wpm->setText(oneDecimal(session.gradedReadingSpeed));
    m_comprehension->setText(oneDecimal(session.comprehensionScore));
    // The conversion to double selects the number overload that takes a format and precision; the
    // integer overloads take a base instead. A level of 4 therefore reads 4.0.
    m_level->setText(session.readingLevelUsed ? QString::number(double(*session.readingLevelUsed), 'f', 1)
                                              : QStringLiteral("-"));
}
