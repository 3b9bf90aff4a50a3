/*
 * Keeps the answers, cursors and current position of a quiz round as one value that is replaced on
 * each change. Operations copy the parts they alter, build the next value with copyWith() and pass
 * it to publish(), which stores it and signals listeners. Moving to a question also runs
 * ensureHighlightForQuestion(), so a single user action can emit changed() twice.
 */
#include "features/lessons/player/comprehension_quiz_state.h"

#include <algorithm>

// An absent argument keeps the current value, while a present but empty hash replaces it and so
// clears those entries.
ComprehensionUiState ComprehensionUiState::copyWith(std::optional<QHash<int, QString>> selected,
                                                    std::optional<QHash<int, int>> highlighted,
                                                    std::optional<int> newIndex) const
{
    ComprehensionUiState next;
    next.questions = questions;
    next.isRedo = isRedo;
    next.selectedAnswers = selected ? std::move(*selected) : selectedAnswers;
    next.highlightedOptionIndex = highlighted ? std::move(*highlighted) : highlightedOptionIndex;
    next.index = newIndex ? *newIndex : index;
    return next;
}

// Sorted order can differ from the order on the page: options listed as B, A give [A, B], so
// cursor place 0 means the row shown second.
QStringList ComprehensionUiState::optionLetters(const BgpQuestion &question)
{
    QStringList letters;
    letters.reserve(question.options.size());
    for (const BgpOption &option : question.options)
        letters << option.letter.toUpper();
    std::sort(letters.begin(), letters.end());
    return letters;
}

ComprehensionUiController::ComprehensionUiController(QObject *parent) : QObject(parent) {}

// The new value is stored before the signal, so slots reading state() see it. A reference obtained
// earlier from state() also shows the new value.
void ComprehensionUiController::publish(ComprehensionUiState state)
{
    m_state = std::move(state);
    Q_EMIT changed();
}

void ComprehensionUiController::start(const QList<BgpQuestion> &questions, bool redo)
{
    ComprehensionUiState fresh;
    fresh.questions = questions;
    fresh.isRedo = redo;
    publish(std::move(fresh));
    // Reads the questions from m_state, so it must follow the publish above.
    ensureHighlightForQuestion(0);
}

void ComprehensionUiController::setQuestions(const QList<BgpQuestion> &questions)
{
    start(questions, false);
}

void ComprehensionUiController::startRedo(const QList<BgpQuestion> &questions)
{
    start(questions, true);
}

// The answer is stored even when the letter names no option; only a match moves the cursor. With
// options A, B and C, "c" is stored as "c" and puts the cursor on place 2.
void ComprehensionUiController::selectOption(int position, const QString &letter)
{
    QHash<int, QString> selected = m_state.selectedAnswers;
    QHash<int, int> highlighted = m_state.highlightedOptionIndex;
    selected.insert(position, letter);
    if (position >= 0 && position < m_state.count()) {
        const qsizetype place = ComprehensionUiState::optionLetters(m_state.questions.at(position)).indexOf(letter.toUpper());
        if (place >= 0)
            highlighted.insert(position, int(place));
    }
    publish(m_state.copyWith(std::move(selected), std::move(highlighted)));
}

void ComprehensionUiController::moveQuestion(int delta)
{
    // Without this check the upper bound below would be -1, under the lower bound, which
    // std::clamp does not allow.
    if (m_state.questions.isEmpty())
        return;
    const int next = std::clamp(m_state.index + delta, 0, m_state.count() - 1);
    publish(m_state.copyWith(std::nullopt, std::nullopt, next));
    ensureHighlightForQuestion(next);
}

void ComprehensionUiController::setQuestionIndex(int position)
{
    publish(m_state.copyWith(std::nullopt, std::nullopt, position));
    ensureHighlightForQuestion(position);
}

// A chosen answer decides the cursor's place; otherwise an existing cursor stays, and a question
// without one starts at place 0.
void ComprehensionUiController::ensureHighlightForQuestion(int position)
{
    if (position < 0 || position >= m_state.count())
        return;
    const QStringList letters = ComprehensionUiState::optionLetters(m_state.questions.at(position));
    if (letters.isEmpty())
        return;
    QHash<int, int> highlighted = m_state.highlightedOptionIndex;
    const auto chosen = m_state.selectedAnswers.constFind(position);
    const qsizetype place = chosen != m_state.selectedAnswers.cend() ? letters.indexOf(chosen->toUpper()) : -1;
    if (place >= 0)
        highlighted.insert(position, int(place));
    else if (!highlighted.contains(position))
        highlighted.insert(position, 0);
    publish(m_state.copyWith(std::nullopt, std::move(highlighted)));
}

QStringList ComprehensionUiController::currentOptionKeys() const
{
    if (m_state.index < 0 || m_state.index >= m_state.count())
        return {};
    return ComprehensionUiState::optionLetters(m_state.questions.at(m_state.index));
}

void ComprehensionUiController::moveHighlight(int delta)
{
    const QStringList letters = currentOptionKeys();
    if (letters.isEmpty())
        return;
    const int size = int(letters.size());
    const int current = m_state.highlightedOptionIndex.value(m_state.index, 0);
    // The remainder of a negative number is negative in C++, hence the added size: with 4 options,
    // place 0 and delta -1 give -1, then 3. Place 3 and delta +1 give 0.
    const int next = ((current + delta) % size + size) % size;
    QHash<int, int> highlighted = m_state.highlightedOptionIndex;
    highlighted.insert(m_state.index, next);
    publish(m_state.copyWith(std::nullopt, std::move(highlighted)));
}

// Gives the upper-cased letter under the cursor, or nothing when the question is out of range or
// has no options. A missing cursor counts as place 0.
std::optional<QString> ComprehensionUiController::currentHighlightedAnswer() const
{
    const QStringList letters = currentOptionKeys();
    if (letters.isEmpty())
        return std::nullopt;
    const int place = std::clamp(m_state.highlightedOptionIndex.value(m_state.index, 0), 0, int(letters.size()) - 1);
    return letters.at(place);
}

#include "moc_comprehension_quiz_state.cpp"
