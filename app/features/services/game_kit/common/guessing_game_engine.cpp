#include "features/services/game_kit/common/guessing_game_engine.h"

#include <algorithm>

GuessingGameEngine::GuessingGameEngine(const QString &word) : m_word(word.toLower())
{
}

bool GuessingGameEngine::isWin() const
{
    if (m_word.isEmpty())
        return false;
    return std::all_of(m_word.cbegin(), m_word.cend(), [this](QChar character) { return m_guessed.contains(QString(character)); });
}

void GuessingGameEngine::guessLetter(const QString &letter)
{
    if (isWin() || isLose())
        return;
    const QString guess = letter.toLower();
    if (guess.isEmpty() || m_guessed.contains(guess))
        return;
    m_guessed.append(guess);
    if (m_word.contains(guess))
        return;
    m_wrong = std::min(m_wrong + 1, maxWrong);
}

void GuessingGameEngine::reset(const QString &word)
{
    m_word = word.toLower();
    m_guessed.clear();
    m_wrong = 0;
}
