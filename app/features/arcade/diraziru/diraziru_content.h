#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QMetaType>
#include <QVariantMap>

#include <optional>

// What the word mystery plays: its alphabet, the banded words with clues of an arcade launch, the
// plain word lists of the dashboard's word game, and the result of a finished word or stage.
namespace diraziru {

// The content version that names the banded words, the reward selection and the results.
inline const QString kContentVersion = QStringLiteral("arcade-diraziru-v1");
inline const QString kContentFile = QStringLiteral("assets/data/diraziru_arcade_v1.json");

// One lowercase letter of the game's alphabet: a–z, à–ö and ø–ÿ.
bool isContentLetter(QChar character);
// Exactly one letter of the alphabet, in either case.
bool isLetter(const QString &text);
// Non-empty and made of lowercase alphabet letters only.
bool isContentWord(const QString &text);

// A word list file: its lines split at "\n" or "\r\n", trimmed and lower-cased; a line without any
// letter of the alphabet is dropped, and so is a repeat (the first keeps its place).
QStringList readWordList(const QString &text);

} // namespace diraziru

// Words with their clues, in the order they were first given. Giving a word again replaces its
// clue and keeps its place.
class DiraziruClues
{
public:
    void insert(const QString &word, const QString &clue);
    bool contains(const QString &word) const { return m_clues.contains(word); }
    // The word's clue; none for a word not held.
    std::optional<QString> clue(const QString &word) const;
    const QStringList &words() const { return m_words; }
    qsizetype size() const { return m_words.size(); }
    bool isEmpty() const { return m_words.isEmpty(); }

private:
    QStringList m_words;
    QHash<QString, QString> m_clues;
};

// The content band an arcade launch plays: a language ("en" or "af") and a level (1 to 5),
// shown to the child as the practice step.
class ArcadeDiraziruSelection
{
public:
    static constexpr int kMinimumBandWords = 16;

    // Throws ArgumentError "Invalid Dir-aziru content selection" for any other language or level.
    ArcadeDiraziruSelection(QString language, int level);

    // The selection of an arcade launch that is not an assigned practice: the player's arcade
    // language ("en" or "af") at `level`. The student record has no say in it.
    static ArcadeDiraziruSelection forPlayer(const QString &profileLanguage, int level,
                                             const std::optional<QVariantMap> &student = std::nullopt);

    const QString &language() const { return m_language; }
    int level() const { return m_level; }
    // "arcade-diraziru-v1:<language>:<level>".
    QString key() const;
    // "English · Practice step 2", "Afrikaans · Practice step 4".
    QString label() const;

    // The words and clues of this band in the content file's text, in file order. Throws
    // FormatException "Content version", "Content band", "Invalid Arcade word" or "Insufficient
    // content" (FormatException "Unreadable content" for text that is no JSON), and TypeError for a
    // field of the wrong kind.
    DiraziruClues decode(const QString &text) const;

    bool operator==(const ArcadeDiraziruSelection &other) const = default;

private:
    QString m_language;
    int m_level = 1;
};

// The result of a finished word, round or stage of the word mystery.
struct ArcadeGameResult
{
    bool won = false;
    int wrongGuesses = 0;
    qint64 durationMs = 0;
    QVariantMap extra;

    // "won", "wrongGuesses", "durationMs" and "extra".
    QVariantMap toJson() const;
};

Q_DECLARE_METATYPE(ArcadeGameResult)
