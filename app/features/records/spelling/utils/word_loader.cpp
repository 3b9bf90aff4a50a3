/*
 * Cleans a spelling list in one pass and picks the lesson's words from the result in a second. The
 * whole text is cleaned before the limit of ten applies, so a forbidden character after the tenth
 * word still fails the list.
 */
#include "features/records/spelling/utils/word_loader.h"

#include "core/app_exception.h"
#include "features/records/stories/story_text.h"

#include <QSet>

QStringList parseLegacySplWords(const QString &text)
{
    const QString body = story_text::withoutEndOfFileTail(text);
    QStringList lines;
    for (QStringView line : QStringView(body).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        QString word = story_text::trim(line);
        if (word.isEmpty())
            continue;
        if (story_text::hasForbiddenCharacter(word))
            throw FormatException(QStringLiteral("Invalid spelling file content."));
        lines.append(std::move(word));
    }
    // Older files repeat their last word on an extra final line; only that one copy goes.
    const qsizetype n = lines.size();
    // Only the last pair is compared, once: "cat, dog, Dog" becomes "cat, dog", while "dog, dog,
    // dog" keeps two.
    if (n >= 2 && lines.at(n - 1).toLower() == lines.at(n - 2).toLower())
        lines.removeLast();
    return lines;
}

QStringList parseSplWords(const QString &text)
{
    constexpr qsizetype kMaxLessonWords = 10;
    QStringList words;
    QSet<QString> taken;
    for (const QString &line : parseLegacySplWords(text)) {
        if (words.size() == kMaxLessonWords)
            break;
        // The lower-case key serves the comparison only; the list gets the line as written.
        const QString key = line.toLower();
        if (taken.contains(key))
            continue;
        taken.insert(key);
        words.append(line);
    }
    return words;
}
