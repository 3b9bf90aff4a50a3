/*
 * Chooses the path of a spelling list, awaits its text and passes that to parseSplWords, whose
 * exceptions reach the awaiting caller.
 */
#include "features/records/spelling/utils/word_loader.h"

#include "features/records/stories/story_file_loader.h"

namespace {
// The name without one final ".SPL" in any ASCII case (QString's case-insensitive compare would
// also fold letters such as U+017F to "s").
QString withoutSplExtension(const QString &story)
{
    // The length test keeps at() in range; a name that is just ".SPL" becomes empty.
    if (story.size() < 4 || story.at(story.size() - 4) != u'.')
        return story;
    const QStringView ext = QStringView(story).right(3);
    // ASCII capitals lie 0x20 below their small letters: 's' is 0x73 and 'S' is 0x53.
    const auto is = [](QChar c, char16_t lower) { return c.unicode() == lower || c.unicode() == lower - 0x20; };
    if (is(ext.at(0), u's') && is(ext.at(1), u'p') && is(ext.at(2), u'l'))
        return story.left(story.size() - 4);
    return story;
}

QString builtInSplPath(const QString &language, const QString &story, const QString &level)
{
    const QString lang = language.toLower();
    const bool afrikaans = lang.startsWith(QLatin1String("vlak")) || lang.startsWith(QLatin1String("afr"));
    const QString folder = (afrikaans ? QStringLiteral("assets/VLAK") : QStringLiteral("assets/LEVEL")) + level;
    return folder + QLatin1Char('/') + withoutSplExtension(story).toUpper() + QStringLiteral(".SPL");
}
} // namespace

// The parameters are taken by value so that the coroutine owns them while it is suspended.
QCoro::Task<QStringList> loadWordsFromSplFile(QString language, QString story, QString splPath, QString level)
{
    const QString path = splPath.isEmpty() ? builtInSplPath(language, story, level) : splPath;
    const QString text = co_await StoryFileLoader::loadText(path);
    co_return parseSplWords(text);
}
