/*
 * Converts the word tables to Qt strings and serves them by language and level from lists built
 * once.
 */
#include "features/arcade/hub/platform/data/arcade_word_content.h"

#include "features/arcade/hub/platform/data/arcade_content_groups.h"
#include "core/app_exception.h"

QList<QStringList> arcade_word_tables::items(const WordRow *rows, qsizetype count)
{
    QList<QStringList> items;
    items.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        QStringList item;
        // The table bytes are UTF-8; a null pointer becomes an empty text.
        for (const char *text : rows[i])
            item.append(QString::fromUtf8(text));
        items.append(item);
    }
    return items;
}

const QList<QStringList> &ArcadeWordContent::forDifficulty(const QString &language, int difficulty)
{
    // Both languages are built on the first call, even one that then throws.
    static const QList<QList<QStringList>> english = arcadeContentGroups(arcade_word_tables::englishItems(), 10);
    static const QList<QList<QStringList>> afrikaans = arcadeContentGroups(arcade_word_tables::afrikaansItems(), 10);

    if (difficulty < 1 || difficulty > 5
        || (language != QLatin1String("en") && language != QLatin1String("af")))
        throw ArgumentError(QStringLiteral("Unsupported vocabulary selection."));
    // Both operands are static lists, so the returned reference stays valid.
    return (language == QLatin1String("af") ? afrikaans : english).at(difficulty - 1);
}
