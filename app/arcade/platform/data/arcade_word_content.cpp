/*
 * Serves the vocabulary items of one language and difficulty, cut from flat word tables into five
 * levels of ten.
 */
#include "arcade/platform/data/arcade_word_content.h"

#include "core/app_exception.h"

#include <array>

namespace {
constexpr int kWordLevels = 5;
constexpr qsizetype kWordItemsPerLevel = 10;

using WordLevels = std::array<QList<QStringList>, kWordLevels>;

WordLevels wordLevels(const QList<QStringList> &items)
{
    WordLevels levels;
    // Level index 2 takes items 20 to 29. mid() stops at the end of the list, so a short table
    // gives short or empty levels, not an error.
    for (int level = 0; level < kWordLevels; ++level)
        levels[level] = items.mid(level * kWordItemsPerLevel, kWordItemsPerLevel);
    return levels;
}
} // namespace

QList<QStringList> arcade_word_tables::items(const WordRow *rows, qsizetype count)
{
    QList<QStringList> items;
    items.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        QStringList item;
        for (const char *text : rows[i])
            item.append(QString::fromUtf8(text));
        items.append(item);
    }
    return items;
}

const QList<QStringList> &ArcadeWordContent::forDifficulty(const QString &language, int difficulty)
{
    // Both languages are cut once, on the first call, and live until the program ends, so the
    // returned reference stays valid.
    static const WordLevels english = wordLevels(arcade_word_tables::englishItems());
    static const WordLevels afrikaans = wordLevels(arcade_word_tables::afrikaansItems());

    // Checked before indexing, because std::array's operator[] does not check its range.
    if (difficulty < 1 || difficulty > kWordLevels
        || (language != QLatin1String("en") && language != QLatin1String("af")))
        throw ArgumentError(QStringLiteral("Unsupported vocabulary selection."));
    return language == QLatin1String("af") ? afrikaans[difficulty - 1] : english[difficulty - 1];
}
