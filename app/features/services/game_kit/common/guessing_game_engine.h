#pragma once

#include <QString>
#include <QStringList>

// The state of guessing one word letter by letter: the word, every distinct guess so far and the
// wrong ones among them, with six wrong guesses allowed. It decides win and loss and nothing else.
// Callers that want spaces, hyphens and the like shown from the start guess them themselves
// right after constructing or resetting the engine.
class GuessingGameEngine
{
public:
    static constexpr int maxWrong = 6;

    // The word is kept lower-cased, not trimmed.
    explicit GuessingGameEngine(const QString &word = {});

    const QString &word() const { return m_word; }
    // Every distinct guess accepted, lower-cased, in the order they came.
    const QStringList &guessedLetters() const { return m_guessed; }
    int wrongGuesses() const { return m_wrong; }

    // Every character of a non-empty word, spaces and marks included, has been guessed.
    bool isWin() const;
    bool isLose() const { return !m_word.isEmpty() && m_wrong >= maxWrong; }

    // Ignored once won or lost, and for an empty or repeated guess. A guess found anywhere in the
    // word (a longer one as a substring) is right; any other costs one of the six.
    void guessLetter(const QString &letter);
    void reset(const QString &word);

private:
    QString m_word;
    QStringList m_guessed;
    int m_wrong = 0;
};
