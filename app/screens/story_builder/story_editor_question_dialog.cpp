/*
 * Lets the user fill in one comprehension question and turns the fields into a
 * CentreStoryQuestion. The constructor lays out the form, copies a given question into it and
 * connects the buttons. Saving runs the field texts through questionFromFields(), a static
 * function that touches no widgets: a result is stored and the dialog accepted, while a refusal
 * raises the notice and leaves the form open with its contents. Whoever opened the dialog reads
 * savedQuestion() once it has finished.
 */
#include "screens/story_builder/story_editor_question_dialog.h"
#include "kit/family/family_copy.h"
#include "kit/ui/see_through_page.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kQuestionDialogWidth = 460;
constexpr int kQuestionPromptLines = 3;

QLabel *questionDialogCaption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Counts on from 'A': 0 gives A and 3 gives D. The index is not checked here, so it has to lie
// within the alphabet.
QString StoryEditorQuestionDialog::optionLetter(qsizetype index)
{
    return QString(QChar(u'A' + char16_t(index)));
}

// Blank options are dropped, so the position of the correct field has to become an index into the
// shorter list: the number of filled fields before it. With A blank, B "cat", C blank and D "dog"
// marked correct (position 3), one filled field comes before D, the options are cat and dog, and
// correctIndex is 1.
std::optional<CentreStoryQuestion> StoryEditorQuestionDialog::questionFromFields(
    const QString &prompt, const std::array<QString, kOptionFields> &options, int correctPosition,
    const QString &explanation)
{
    CentreStoryQuestion question;
    question.prompt = prompt.trimmed();
    int filledBeforeCorrect = 0;
    for (int i = 0; i < kOptionFields; ++i) {
        const QString option = options[size_t(i)].trimmed();
        if (option.isEmpty())
            continue;
        if (i < correctPosition)
            ++filledBeforeCorrect;
        question.options.append(option);
    }
    // This return also protects the clamp below, whose upper bound would be -1 for an empty list,
    // under its lower bound of 0.
    if (question.prompt.isEmpty() || question.options.size() < 2)
        return std::nullopt;

    const bool correctFilled = correctPosition >= 0 && correctPosition < kOptionFields
                               && !options[size_t(correctPosition)].trimmed().isEmpty();
    // When the marked field is blank, the position is only pulled into range: with A and B filled
    // and D marked, 3 becomes 1, the second option.
    question.correctIndex = correctFilled ? filledBeforeCorrect
                                          : std::clamp<qint64>(correctPosition, 0, question.options.size() - 1);
    const QString note = explanation.trimmed();
    if (!note.isEmpty())
        question.explanation = note;
    return question;
}

StoryEditorQuestionDialog::StoryEditorQuestionDialog(const std::optional<CentreStoryQuestion> &question, bool editing,
                                                     Notice notice, QWidget *parent)
    : QDialog(parent), m_notice(std::move(notice))
{
    setObjectName(QStringLiteral("questionDialog"));
    // Opened over the editor, the dialog is worded in the editor's language.
    const FamilyCopy copy = FamilyCopy::of(parent);
    // Kept for save(), which words its notice after this constructor's `copy` is gone.
    m_afrikaans = copy.isAfrikaans();
    const QString title = copy.text(editing ? QStringLiteral("Edit Question") : QStringLiteral("Add Question"));
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);

    auto *column = new QWidget;
    auto *form = new QVBoxLayout(column);

    form->addWidget(questionDialogCaption(copy.text(QStringLiteral("Question prompt"))));
    m_prompt = new QPlainTextEdit;
    m_prompt->setObjectName(QStringLiteral("questionPromptField"));
    m_prompt->setTabChangesFocus(true);
    const int line = QFontMetrics(m_prompt->font()).lineSpacing();
    // At most three lines plus the frame on both sides and 8 spare pixels: a line spacing of 16
    // and a frame of 1 give 48 + 2 + 8 = 58.
    m_prompt->setMaximumHeight(kQuestionPromptLines * line + 2 * m_prompt->frameWidth() + 8);
    form->addWidget(m_prompt);

    m_correct = new QComboBox;
    m_correct->setObjectName(QStringLiteral("correctOptionBox"));
    for (int i = 0; i < kOptionFields; ++i) {
        const QString label = copy.format(QStringLiteral("Option {letter}"), {{QStringLiteral("letter"), optionLetter(i)}});
        form->addWidget(questionDialogCaption(label));
        auto *field = new QLineEdit;
        field->setObjectName(QStringLiteral("optionField") + optionLetter(i));
        m_options[size_t(i)] = field;
        form->addWidget(field);
        // The field's number travels as item data, and save() reads it back as the correct
        // position.
        m_correct->addItem(label, i);
    }
    form->addWidget(questionDialogCaption(copy.text(QStringLiteral("Correct option"))));
    form->addWidget(m_correct);
    form->addWidget(questionDialogCaption(copy.text(QStringLiteral("Explanation (optional)"))));
    m_explanation = new QLineEdit;
    m_explanation->setObjectName(QStringLiteral("explanationField"));
    form->addWidget(m_explanation);
    form->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setSeeThroughPage(scroll, column);
    scroll->setMinimumWidth(kQuestionDialogWidth);

    auto *cancel = new QPushButton(copy.text(QStringLiteral("Cancel")));
    cancel->setObjectName(QStringLiteral("questionCancelButton"));
    cancel->setAutoDefault(false);
    auto *saveButton = new QPushButton(copy.text(QStringLiteral("Save")));
    saveButton->setObjectName(QStringLiteral("questionSaveButton"));
    // With auto-default off on both buttons, Enter in an option field neither saves nor cancels.
    saveButton->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton);

    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);

    if (question) {
        m_prompt->setPlainText(question->prompt);
        m_explanation->setText(question->explanation.value_or(QString()));
        for (int i = 0; i < kOptionFields && i < question->options.size(); ++i)
            m_options[size_t(i)]->setText(question->options.at(i));
        // An index outside 0 to 3 is pulled to the nearest row, so the box is not left without a
        // choice.
        m_correct->setCurrentIndex(int(std::clamp<qint64>(question->correctIndex, 0, kOptionFields - 1)));
    }

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &StoryEditorQuestionDialog::save);
}

void StoryEditorQuestionDialog::save()
{
    std::array<QString, kOptionFields> options;
    for (int i = 0; i < kOptionFields; ++i)
        options[size_t(i)] = m_options[size_t(i)]->text();
    std::optional<CentreStoryQuestion> question =
        questionFromFields(m_prompt->toPlainText(), options, m_correct->currentData().toInt(), m_explanation->text());
    if (!question) {
        if (m_notice)
            m_notice(FamilyCopy(m_afrikaans).text(QStringLiteral("Please add a prompt and at least 2 options")));
        return;
    }
    // Stored before accept(), because accept() emits `finished` and the handler in
    // WidgetStoryEditorDialogs::editQuestion() reads it there.
    m_saved = std::move(question);
    accept();
}

#include "moc_story_editor_question_dialog.cpp"
