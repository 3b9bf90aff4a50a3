#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One story question of story_detective: a short passage, a question about it and four answers.
struct ArcadeStoryItem
{
    // "<language>-t<tier>-<key>", for example "en-t1-hat".
    QString id;
    QString passage;
    QString question;
    QString answer;
    // Why the answer is right, shown after answering.
    QString explanation;
    // "comprehension", "vocabulary", "sequencing" or "inference".
    QString skill;
    // The answer first, then three wrong answers.
    QStringList options;

    bool operator==(const ArcadeStoryItem &) const = default;
};

// The built-in story questions: three tiers of eight for English and for Afrikaans, the two
// languages with the same keys and skills in the same order.
class ArcadeStoryContent
{
public:
    ArcadeStoryContent() = delete;

    // The eight items of a tier in table order: difficulties 1 and 2 give tier 1, 3 and 4 tier 2,
    // 5 tier 3. The language is lower-cased and cut at its first "-" or "_" ("en-ZA", "AF" and
    // "af_ZA" read) and must then be "en" or "af". Throws ArgumentError("Unsupported Radur
    // Avezereda language or difficulty.") otherwise. The list is shared and never changes.
    static const QList<ArcadeStoryItem> &forDifficulty(int difficulty, const QString &language);
};

// The per-language tables behind the content: each gives its 24 items, tier by tier.
namespace arcade_story_tables {
struct StoryRow
{
    const char *key;
    const char *skill;
    const char *passage;
    const char *question;
    // The answer, then three wrong answers.
    const char *options[4];
    const char *explanation;
};

QList<ArcadeStoryItem> englishItems();
QList<ArcadeStoryItem> afrikaansItems();
// The items of `rows` with ids "<language>-<key>".
QList<ArcadeStoryItem> items(const QString &language, const StoryRow *rows, qsizetype count);
} // namespace arcade_story_tables
