/*
 * Turns raw story rows into items and serves them by difficulty and language. Each language's 24
 * items are built and cut into three tiers once, on the first request. After that a request only
 * normalises the language, checks its input and picks a tier.
 */
#include "features/arcade/hub/platform/data/arcade_story_content.h"

#include "features/arcade/hub/platform/data/arcade_content_groups.h"
#include "core/app_exception.h"

// `rows` must hold at least `count` entries. Key "t1-hat" with language "af" becomes the id
// "af-t1-hat".
QList<ArcadeStoryItem> arcade_story_tables::items(const QString &language, const StoryRow *rows, qsizetype count)
{
    QList<ArcadeStoryItem> items;
    items.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const StoryRow &row = rows[i];
        QStringList options;
        for (const char *option : row.options)
            options.append(QString::fromUtf8(option));
        // The fields are filled by position, in the order of ArcadeStoryItem and not of StoryRow.
        // The answer is simply the first option, so a row that lists a wrong answer first would
        // mark that one as right.
        items.append(ArcadeStoryItem{language + QLatin1Char('-') + QString::fromUtf8(row.key),
                                     QString::fromUtf8(row.passage), QString::fromUtf8(row.question), options.first(),
                                     QString::fromUtf8(row.explanation), QString::fromUtf8(row.skill), options});
    }
    return items;
}

const QList<ArcadeStoryItem> &ArcadeStoryContent::forDifficulty(int difficulty, const QString &language)
{
    // Tiers come from position alone: items 0 to 7, 8 to 15 and 16 to 23. A row added to or
    // removed from tier 1 would shift all later ones across the borders.
    static const QList<QList<ArcadeStoryItem>> english = arcadeContentGroups(arcade_story_tables::englishItems(), 8);
    static const QList<QList<ArcadeStoryItem>> afrikaans =
        arcadeContentGroups(arcade_story_tables::afrikaansItems(), 8);

    // "af_ZA" becomes "af_za" and is cut at index 2 to "af"; an empty name stays empty and is
    // rejected below.
    QString code = language.toLower();
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (code.at(i) == QLatin1Char('-') || code.at(i) == QLatin1Char('_')) {
            code.truncate(i);
            break;
        }
    }
    if (difficulty < 1 || difficulty > 5 || (code != QLatin1String("en") && code != QLatin1String("af")))
        throw ArgumentError(QStringLiteral("Unsupported Radur Avezereda language or difficulty."));
    // Zero-based: 1 and 2 give 0, 3 and 4 give 1, 5 gives 2.
    const int tier = difficulty <= 2 ? 0 : difficulty <= 4 ? 1 : 2;
    return (code == QLatin1String("af") ? afrikaans : english).at(tier);
}
