#pragma once

#include "features/records/stories/centre_story_question.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// The story editor's dialog for one comprehension question. It edits its own copies of the
// fields; savedQuestion() holds the question only after "Save" succeeded.
class StoryEditorQuestionDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kOptionFields = 4;
    using Notice = std::function<void(const QString &)>;

    // `question` fills the fields; `editing` picks the title. `notice` shows a short message
    // (the refusal of an incomplete question) while the dialog stays open.
    StoryEditorQuestionDialog(const std::optional<CentreStoryQuestion> &question, bool editing, Notice notice,
                              QWidget *parent = nullptr);

    const std::optional<CentreStoryQuestion> &savedQuestion() const { return m_saved; }

    // The question the fields describe, or none when the prompt is blank or fewer than two options
    // are filled. The option marked correct keeps its text even when blank fields come before it.
    static std::optional<CentreStoryQuestion> questionFromFields(const QString &prompt,
                                                                 const std::array<QString, kOptionFields> &options,
                                                                 int correctPosition, const QString &explanation);

    static QString optionLetter(qsizetype index);

private:
    void save();

    Notice m_notice;
    bool m_afrikaans = false;
    QPlainTextEdit *m_prompt = nullptr;
    std::array<QLineEdit *, kOptionFields> m_options{};
    QComboBox *m_correct = nullptr;
    QLineEdit *m_explanation = nullptr;
    std::optional<CentreStoryQuestion> m_saved;
};
