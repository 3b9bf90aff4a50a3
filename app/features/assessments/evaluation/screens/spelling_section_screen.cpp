/*
 * Builds a scrolling page with two text fields and a yes/no choice, each in its own bordered card.
 * The widgets are created once in the constructor, and setValues then supplies labels in the
 * current language and the current values. User input leaves through gradeChanged, termChanged and
 * wilkinsChosen, and the owner returns the accepted values through setValues.
 */
#include "features/assessments/evaluation/screens/spelling_section_screen.h"

#include "features/assessments/evaluation/screens/evaluation_chart_page_widgets.h"
#include "kit/ui/look_sheet.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The font is changed on a copy, so it takes effect only when set back on the label.
QLabel *spellingLabel(const QString &objectName, bool bold, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    return label;
}

// Moves the heading and content into a new frame, which then owns them. The selector carries the
// object name, for example QFrame#gradeCard, because QLabel is itself a QFrame and a bare type
// selector would draw the border around the heading too.
QFrame *spellingCard(const QString &objectName, QLabel *heading, QWidget *content, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setStyleSheet(
        lookSheet(
            QStringLiteral("QFrame#%1 { background: white; border: 1px solid %dashboard.line%; border-radius: 14px; }"))
            .arg(objectName));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 12, 14, 12);
    heading->setParent(frame);
    content->setParent(frame);
    column->addWidget(heading);
    column->addWidget(content);
    return frame;
}

} // namespace

SpellingSectionScreen::SpellingSectionScreen(AppLanguage language, QString spellingGrade, QString spellingTerm,
                                             std::optional<bool> wilkinsTest, QWidget *parent)
    : QWidget(parent)
{
    QVBoxLayout *column = detail::scrollingPageColumn(this);
    // The page's widgets belong to the widget this column lays out, not to the screen itself.
    QWidget *content = column->parentWidget();

    m_title = spellingLabel(QStringLiteral("pageTitle"), true, content);
    detail::enlargePageTitle(m_title);
    column->addWidget(m_title);

    m_gradeLabel = spellingLabel(QStringLiteral("spellingGradeLabel"), true, content);
    m_termLabel = spellingLabel(QStringLiteral("spellingTermLabel"), true, content);
    m_wilkinsLabel = spellingLabel(QStringLiteral("wilkinsLabel"), true, content);
    m_grade = new QLineEdit(spellingGrade, content);
    m_grade->setObjectName(QStringLiteral("spellingGrade"));
    m_term = new QLineEdit(spellingTerm, content);
    m_term->setObjectName(QStringLiteral("spellingTerm"));
    // Each field is named by its label for screen readers.
    m_gradeLabel->setBuddy(m_grade);
    m_termLabel->setBuddy(m_term);
    // The order of the chips is fixed as yes, then no. The index test in the chosen handler, the
    // labels and the selection in setValues all depend on it.
    m_wilkins = new detail::ChoiceChipRow({QStringLiteral("wilkins_yes"), QStringLiteral("wilkins_no")}, content);
    column->addWidget(spellingCard(QStringLiteral("gradeCard"), m_gradeLabel, m_grade, content));
    column->addWidget(spellingCard(QStringLiteral("termCard"), m_termLabel, m_term, content));
    column->addWidget(spellingCard(QStringLiteral("wilkinsCard"), m_wilkinsLabel, m_wilkins, content));
    column->addStretch(1);

    // textEdited fires for typing but not for text set by code, so setValues does not send its own
    // values back out as edits.
    connect(m_grade, &QLineEdit::textEdited, this, &SpellingSectionScreen::gradeChanged);
    connect(m_term, &QLineEdit::textEdited, this, &SpellingSectionScreen::termChanged);
    connect(m_wilkins, &detail::ChoiceChipRow::chosen, this, [this](int index) { Q_EMIT wilkinsChosen(index == 0); });

    // The strings are moved only here because the two fields were created from them above.
    setValues(language, std::move(spellingGrade), std::move(spellingTerm), wilkinsTest);
}

void SpellingSectionScreen::setValues(AppLanguage language, QString spellingGrade, QString spellingTerm,
                                      std::optional<bool> wilkinsTest)
{
    // The literals are decoded as UTF-8, and the language is captured by value for the calls
    // below.
    const auto t = [language](const char *english, const char *afrikaans) {
        return detail::chartText(language, QString::fromUtf8(english), QString::fromUtf8(afrikaans));
    };
    m_title->setText(QStringLiteral("Spelling"));
    m_gradeLabel->setText(t("Spelling Grade", "Spelling Graad"));
    m_termLabel->setText(t("Spelling Term", "Spelling Kwartaal/Termyn"));
    m_wilkinsLabel->setText(t("Wilkins Test", "Wilkins toets"));
    m_wilkins->setLabels({t("Yes", "Ja"), t("No", "Nee")});
    // Maps the three states to a chip index: true is 0, false is 1, and an unanswered test is -1,
    // which matches neither chip.
    m_wilkins->setSelected(wilkinsTest ? (*wilkinsTest ? 0 : 1) : -1);
    // On the call from the constructor both fields already hold these texts; later calls bring in
    // the owner's values.
    detail::keepFieldText(m_grade, spellingGrade);
    detail::keepFieldText(m_term, spellingTerm);
}
