/*
 * Lists the draft's questions as cards and sends add, edit and delete requests to the editor
 * state, changing no question itself. render() runs on the state's `changed` signal and compares
 * the state's list with the copy last drawn; after the first drawing, only a difference or a
 * change of language throws the cards away and builds new ones. Cards carry their position in the
 * list, so they are valid just as long as that copy matches.
 */
#include "screens/story_builder/story_editor_questions_panel.h"
#include "kit/family/family_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/program_icon.h"

#include "core/error_zone.h"
#include "screens/story_builder/story_editor_question_dialog.h"
#include "screens/story_builder/story_editor_screen_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

StoryEditorQuestionsPanel::StoryEditorQuestionsPanel(StoryEditorScreenState *state, QWidget *parent)
    : QFrame(parent), m_state(state)
{
    setObjectName(QStringLiteral("questionsPanel"));
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);

    auto *header = new QHBoxLayout;
    auto *heading = new QLabel;
    LanguageReread::text(heading, [heading] { return FamilyCopy::of(heading).text(QStringLiteral("Comprehension Questions")); });
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    heading->setFont(font);
    auto *add = new QPushButton(programIcon(QStringLiteral("list-add")), QString());
    add->setObjectName(QStringLiteral("addQuestionButton"));
    // Without an icon the text carries the plus sign itself. The choice is made once, and the
    // label is then read again in the new language after a change.
    const QString addText = add->icon().isNull() ? QStringLiteral("+ Add Question") : QStringLiteral("Add Question");
    LanguageReread::text(add, [add, addText] { return FamilyCopy::of(add).text(addText); });
    header->addWidget(heading, 1);
    header->addWidget(add);
    layout->addLayout(header);

    m_cards = new QVBoxLayout;
    layout->addLayout(m_cards);

    connect(add, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_state->editQuestion(), m_state); });
    connect(m_state, &StoryEditorScreenState::changed, this, &StoryEditorQuestionsPanel::render);
    // The cards are written again on a change of the language.
    LanguageReread::watch(this, [this] {
        // The questions stay the same when only the language changes, so without this reset
        // render() would return early and keep the old wording.
        m_rendered = false;
        render();
    });
    render();
}

void StoryEditorQuestionsPanel::render()
{
    // The flag matters for an empty draft: its list equals the empty m_shown, and comparing lists
    // alone would skip the first drawing, leaving out "No questions yet."
    if (m_rendered && m_shown == m_state->questions())
        return;
    m_rendered = true;
    m_shown = m_state->questions();
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        // A card's own button may be the one being clicked: it goes later, out of sight now.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() hands over the layout item, and deleting that does not delete the widget it
        // held, so the two are disposed of separately.
        delete item;
    }
    if (m_shown.isEmpty()) {
        auto *empty = new QLabel(FamilyCopy::of(this).text(QStringLiteral("No questions yet.")));
        empty->setObjectName(QStringLiteral("noQuestionsLabel"));
        m_cards->addWidget(empty);
        return;
    }
    for (qsizetype i = 0; i < m_shown.size(); ++i)
        m_cards->addWidget(makeCard(m_shown.at(i), i));
}

QWidget *StoryEditorQuestionsPanel::makeCard(const CentreStoryQuestion &question, qsizetype index)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("questionCard"));
    card->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(card);

    auto *text = new QVBoxLayout;
    auto *prompt = new QLabel(question.prompt);
    prompt->setObjectName(QStringLiteral("questionPrompt"));
    prompt->setTextFormat(Qt::PlainText);
    prompt->setWordWrap(true);
    QFont bold = prompt->font();
    bold.setBold(true);
    prompt->setFont(bold);
    const FamilyCopy copy = FamilyCopy::of(this);
    // The letter counts the stored options, from which blank fields were dropped: a question saved
    // with A blank and B marked correct has index 0 and shows A here.
    auto *correct = new QLabel(copy.format(QStringLiteral("Correct: {option}"),
                                           {{QStringLiteral("option"), StoryEditorQuestionDialog::optionLetter(question.correctIndex)}}));
    correct->setObjectName(QStringLiteral("questionCorrect"));
    correct->setTextFormat(Qt::PlainText);
    text->addWidget(prompt);
    text->addWidget(correct);
    row->addLayout(text, 1);

    auto *edit = new QToolButton;
    edit->setObjectName(QStringLiteral("editQuestionButton"));
    edit->setIcon(programIcon(QStringLiteral("document-edit")));
    // A pencil character stands in when no icon is found, so the button is not blank.
    if (edit->icon().isNull())
        edit->setText(QStringLiteral("\u270E"));
    edit->setToolTip(copy.text(QStringLiteral("Edit")));
    auto *remove = new QToolButton;
    remove->setObjectName(QStringLiteral("deleteQuestionButton"));
    remove->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    remove->setToolTip(copy.text(QStringLiteral("Delete")));
    row->addWidget(edit);
    row->addWidget(remove);

    // The index is fixed when the card is made. After card 0 of three is deleted the list differs,
    // so the cards are rebuilt and the former card 1 now acts on 0.
    connect(edit, &QToolButton::clicked, this,
            [this, index] { ErrorZone::launch(m_state->editQuestion(index), m_state); });
    connect(remove, &QToolButton::clicked, this, [this, index] { m_state->deleteQuestion(index); });
    return card;
}

#include "moc_story_editor_questions_panel.cpp"
