/*
 * Holds a stage as its words, the letters guessed for each and the time spent, and works out the
 * rest by replay: engineAt rebuilds an engine from the stored guesses, and solved and complete ask
 * such engines instead of keeping flags. toJson writes these fields out; fromJson checks them and
 * replays the guesses, so that a document with skipped words or guesses past a word's end is
 * refused.
 */
#include "features/arcade/diraziru/diraziru_stage_round.h"

#include "core/app_exception.h"
#include "features/arcade/diraziru/diraziru_content.h"
#include "core/utils/json_read.h"

#include <QSet>
#include <QVariantList>

#include <numeric>

namespace {
const QString kNeedsTenWords = QStringLiteral("A Diraziru stage needs ten distinct words.");

// A fresh engine for `word` with every character that is not a lowercase letter already guessed.
GuessingGameEngine preparedEngine(const QString &word)
{
    GuessingGameEngine engine(word);
    // Guess lists hold content letters only, as fromJson demands, so a mark such as the hyphen in
    // "tic-tac" has to be opened here and not by a player's guess.
    for (const QChar character : word) {
        if (!diraziru::isContentLetter(character))
            engine.guessLetter(QString(character));
    }
    return engine;
}

void require(bool condition, const QString &message)
{
    if (!condition)
        throw FormatException(message);
}

std::optional<qint64> integerOf(const QVariant &value)
{
    if (!isIntegerVariant(value))
        return std::nullopt;
    return value.toLongLong();
}
} // namespace

DiraziruStageRound::DiraziruStageRound(const QStringList &words) : m_words(words)
{
    // The set is smaller than the list when a word repeats, so ten words with one duplicate fail
    // on the set's size, and eleven distinct words on the list's.
    const QSet<QString> distinct(words.cbegin(), words.cend());
    require(words.size() == kWordCount && distinct.size() == kWordCount && !distinct.contains(QString()), kNeedsTenWords);
    for (int i = 0; i < kWordCount; ++i) {
        guesses.append(QStringList());
        elapsed.append(0);
    }
}

GuessingGameEngine DiraziruStageRound::engineAt(int i) const
{
    // Built anew on each call, so a change to `guesses` shows at the next call, and guesses made
    // on the returned engine do not reach the stage.
    GuessingGameEngine engine = preparedEngine(m_words.at(i));
    for (const QString &letter : guesses.at(i))
        engine.guessLetter(letter);
    return engine;
}

int DiraziruStageRound::solved() const
{
    int count = 0;
    for (int i = 0; i < kWordCount; ++i)
        count += engineAt(i).isWin() ? 1 : 0;
    return count;
}

bool DiraziruStageRound::complete() const
{
    if (index != kWordCount - 1)
        return false;
    // Relies on the words before `index` being finished, so only the tenth is replayed. A lost
    // last word completes the stage as well as a won one.
    const GuessingGameEngine last = engineAt(index);
    return last.isWin() || last.isLose();
}

int DiraziruStageRound::evidenceLength() const
{
    return std::accumulate(guesses.cbegin(), guesses.cend(), 0,
                           [](int total, const QStringList &list) { return total + static_cast<int>(list.size()); });
}

qint64 DiraziruStageRound::durationMs() const
{
    // The sum takes the type of the start value; a plain 0 would add up in int.
    return std::accumulate(elapsed.cbegin(), elapsed.cend(), qint64(0));
}

QVariantMap DiraziruStageRound::toJson() const
{
    QVariantList guessLists;
    // Converted to a QVariantList because fromJson tests for exactly that type; a variant holding
    // a QStringList would be refused there.
    for (const QStringList &list : guesses)
        guessLists.append(QVariant(QVariant(list).toList()));
    QVariantList times;
    for (qint64 ms : elapsed)
        times.append(ms);
    return {{QStringLiteral("version"), 1},
            {QStringLiteral("words"), QVariant(m_words).toList()},
            {QStringLiteral("index"), index},
            {QStringLiteral("guesses"), guessLists},
            {QStringLiteral("elapsed"), times}};
}

DiraziruStageRound DiraziruStageRound::fromJson(const QVariantMap &document)
{
    const QVariant wordsValue = document.value(QStringLiteral("words"));
    require(wordsValue.typeId() == QMetaType::QVariantList, kNeedsTenWords);
    QStringList words;
    for (const QVariant &word : wordsValue.toList()) {
        require(word.typeId() == QMetaType::QString, kNeedsTenWords);
        words.append(word.toString());
    }
    // Throws unless there are ten distinct, non-empty words, and sizes both lists to ten, so the
    // loop below can assign by position.
    DiraziruStageRound stage(words);

    const QVariant guessesValue = document.value(QStringLiteral("guesses"));
    const QVariant elapsedValue = document.value(QStringLiteral("elapsed"));
    const bool lists = guessesValue.typeId() == QMetaType::QVariantList && elapsedValue.typeId() == QMetaType::QVariantList;
    const std::optional<qint64> version = integerOf(document.value(QStringLiteral("version")));
    const std::optional<qint64> index = integerOf(document.value(QStringLiteral("index")));
    // An absent or non-integer version or index is an empty optional and fails here, before
    // `*index` is used further. The highest index is 9, also for a finished stage.
    require(lists && version == 1 && index && *index >= 0 && *index < kWordCount
                && guessesValue.toList().size() == kWordCount && elapsedValue.toList().size() == kWordCount,
            QStringLiteral("Invalid stage checkpoint"));
    stage.index = static_cast<int>(*index);

    const QVariantList guessLists = guessesValue.toList();
    const QVariantList times = elapsedValue.toList();
    const QString invalidWord = QStringLiteral("Invalid stage word");
    for (int i = 0; i < kWordCount; ++i) {
        require(guessLists.at(i).typeId() == QMetaType::QVariantList, invalidWord);
        const QVariantList list = guessLists.at(i).toList();
        // Words after the current one must have no guesses: at index 3, the lists at 4 to 9 have
        // to be empty.
        require(list.size() <= kMostGuesses && (i <= stage.index || list.isEmpty()), invalidWord);
        QStringList letters;
        for (const QVariant &entry : list) {
            const QString letter = entry.toString();
            // The size is tested before front(), which needs a non-empty string. A letter may
            // appear once per word.
            require(entry.typeId() == QMetaType::QString && letter.size() == 1 && diraziru::isContentLetter(letter.front())
                        && !letters.contains(letter),
                    invalidWord);
            letters.append(letter);
        }
        const std::optional<qint64> ms = integerOf(times.at(i));
        require(ms && *ms >= 0 && *ms <= kLongestWordMs, invalidWord);

        GuessingGameEngine engine = preparedEngine(stage.m_words.at(i));
        for (const QString &letter : std::as_const(letters)) {
            // Tested before each guess, so the guess that ends the word passes and a further one
            // throws.
            require(!engine.isWin() && !engine.isLose(), QStringLiteral("Guesses after completion"));
            engine.guessLetter(letter);
        }
        // At index 3, words 0 to 2 must be won or lost after their replay, while word 3 may still
        // be open.
        require(i >= stage.index || engine.isWin() || engine.isLose(), QStringLiteral("Skipped stage word"));
        stage.guesses[i] = letters;
        stage.elapsed[i] = *ms;
    }
    return stage;
}
