#pragma once

#include "features/services/game_kit/common/guessing_game_engine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One ten-word stage of an arcade stage launch, played word by word and saved after every change
// so that it resumes after the app closes. Every word before `index` is finished, every word after
// it untouched; the word at `index` is in play or finished.
class DiraziruStageRound
{
public:
    static constexpr int kWordCount = 10;
    static constexpr int kMostGuesses = 86;
    static constexpr qint64 kLongestWordMs = 86'400'000;

    // Throws FormatException "A Diraziru stage needs ten distinct words." unless the words are ten,
    // distinct and none empty.
    explicit DiraziruStageRound(const QStringList &words);

    const QStringList &words() const { return m_words; }

    // The word in play, 0..9.
    int index = 0;
    // Per word, the letters guessed, in order.
    QList<QStringList> guesses;
    // Per word, its playing time in milliseconds.
    QList<qint64> elapsed;

    // An engine for word `i` with its marks shown and its guesses replayed.
    GuessingGameEngine engineAt(int i) const;
    // The words won.
    int solved() const;
    // The tenth word is in play and over.
    bool complete() const;
    // Guesses over all ten words: the journal position of the next move.
    int evidenceLength() const;
    qint64 durationMs() const;

    // "version" 1, "words", "index", "guesses", "elapsed".
    QVariantMap toJson() const;
    // Rebuilds and checks a saved stage. Throws FormatException with the constructor's message,
    // "Invalid stage checkpoint", "Invalid stage word", "Guesses after completion" or "Skipped
    // stage word".
    static DiraziruStageRound fromJson(const QVariantMap &document);

private:
    QStringList m_words;
};
