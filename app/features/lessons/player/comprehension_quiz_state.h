#pragma once

#include "features/records/stories/bgp_question.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <optional>

// One value of a comprehension round: its questions, the letter chosen per question (stored as
// given), the keyboard cursor per question (a place among the question's sorted option letters),
// the question on screen and whether this is the practice round.
struct ComprehensionUiState
{
    QList<BgpQuestion> questions;
    QHash<int, QString> selectedAnswers;
    QHash<int, int> highlightedOptionIndex;
    int index = 0;
    bool isRedo = false;

    // The questions and the practice flag always carry over.
    ComprehensionUiState copyWith(std::optional<QHash<int, QString>> selectedAnswers = std::nullopt,
                                  std::optional<QHash<int, int>> highlightedOptionIndex = std::nullopt,
                                  std::optional<int> index = std::nullopt) const;

    // A question's option letters, upper-cased and sorted; the cursor counts in this order.
    static QStringList optionLetters(const BgpQuestion &question);
    int count() const { return int(questions.size()); }
};

// Holds the value of the round being played; every operation publishes a whole new value and
// emits changed().
class ComprehensionUiController : public QObject
{
    Q_OBJECT

public:
    explicit ComprehensionUiController(QObject *parent = nullptr);

    const ComprehensionUiState &state() const { return m_state; }

    void setQuestions(const QList<BgpQuestion> &questions);
    // The practice round over `questions`: answers and cursors start empty again.
    void startRedo(const QList<BgpQuestion> &questions);
    void selectOption(int position, const QString &letter);
    // By ±1, kept within the questions; nothing without questions.
    void moveQuestion(int delta);
    // Any position, unclamped (a page the learner swiped to).
    void setQuestionIndex(int position);
    void ensureHighlightForQuestion(int position);
    QStringList currentOptionKeys() const;
    // By ±1, wrapping; nothing when the question has no options.
    void moveHighlight(int delta);
    std::optional<QString> currentHighlightedAnswer() const;

Q_SIGNALS:
    void changed();

private:
    void start(const QList<BgpQuestion> &questions, bool redo);
    void publish(ComprehensionUiState state);

    ComprehensionUiState m_state;
};
