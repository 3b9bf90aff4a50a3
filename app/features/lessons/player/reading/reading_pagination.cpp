/*
 * Breaks a story into pages by laying out ever longer runs of lines until one no longer fits the
 * height. Each run is turned into paragraph text and measured by a text layout that serves only to
 * count wrapped lines. Finished page lists go into a process-wide cache without a lock, so calls
 * have to stay on one thread.
 */
#include "features/lessons/player/reading/reading_pagination.h"

#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_look.h"
#include "core/utils/reading_timing.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>

namespace {

struct PaginationKey
{
    QString text;
    double textScale = 1.0;
    double areaHeight = 0;
    double width = 0;

    bool operator==(const PaginationKey &other) const = default;
};

// Has to cover the same fields as the equality above, or equal keys could miss each other in the
// cache.
size_t qHash(const PaginationKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.textScale, key.areaHeight, key.width);
}

// A handful of recent layouts: enough for a resize back and forth, small enough to forget old stories.
constexpr int kPaginationCacheLimit = 16;

QHash<PaginationKey, QList<StoryPage>> &paginationCache()
{
    static QHash<PaginationKey, QList<StoryPage>> cache;
    return cache;
}

// Zero, negative, infinite and NaN scales all count as 1.
double effectiveScale(double textScale)
{
    return std::isfinite(textScale) && textScale > 0 ? textScale : 1.0;
}

} // namespace

QFont ReadingPagination::storyFont(double textScale)
{
    LessonFonts::ensureRegistered();
    QFont font(LessonLook::textFamily());
    // Rounds to whole pixels: 18 × 1.25 = 22.5 becomes 23. lineHeight works from the unrounded
    // size and gives 27 at that scale.
    font.setPixelSize(std::max(1, int(std::lround(kFontPixelSize * effectiveScale(textScale)))));
    font.setWeight(QFont::Normal);
    return font;
}

double ReadingPagination::lineHeight(double textScale)
{
    return kFontPixelSize * effectiveScale(textScale) * kLineHeightFactor;
}

QStringList ReadingPagination::splitSentences(const QString &line)
{
    // The look-behind leaves the end mark with its sentence, and "3.5" stays whole because no
    // white space follows the dot.
    static const QRegularExpression boundary(QStringLiteral("(?<=[.!?])\\s+"));
    QStringList sentences;
    for (const QString &part : line.split(boundary)) {
        const QString sentence = part.trimmed();
        if (!sentence.isEmpty())
            sentences << sentence;
    }
    return sentences;
}

// "A.", a blank line and "B." give "A.", three breaks and "B.": one break ends the first line and
// two stand for the blank one.
QString ReadingPagination::paragraphText(const QString &pageText)
{
    const QStringList lines = pageText.split(QLatin1Char('\n'));
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.trimmed().isEmpty()) {
            out += QStringLiteral("\n\n");
            continue;
        }
        out += splitSentences(line).join(QLatin1Char(' '));
        if (i + 1 < lines.size())
            out += QLatin1Char('\n');
    }
    return out;
}

// A line without an end mark still counts as one sentence, so only a page of blank lines gives
// false.
bool ReadingPagination::holdsSentence(const QString &pageText)
{
    for (const QString &line : pageText.split(QLatin1Char('\n'))) {
        if (!splitSentences(line).isEmpty())
            return true;
    }
    return false;
}

double ReadingPagination::measureHeight(const QString &paragraphs, double textScale, double width)
{
    if (!(width > 0))
        return -1;
    QString text = paragraphs;
    // QTextLayout breaks lines at the line separator character, not at a line feed.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, storyFont(textScale));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    // Uses the fixed line height instead of the font's own metrics: three wrapped lines at scale 1
    // give 3 × 21.6 = 64.8. Empty text counts as one line.
    return std::max(1, lines) * lineHeight(textScale);
}

QList<StoryPage> ReadingPagination::paginateVisibleLines(const QStringList &lines, double textScale,
                                                         double areaHeight, double width)
{
    QList<StoryPage> pages;
    if (lines.isEmpty())
        return pages;
    const double usableWidth = width > 0 ? width : 1.0;
    double usableHeight = areaHeight - (kTopMargin + kBottomMargin);
    // Less than two lines at scale 1, so each page then holds a single line.
    if (!(usableHeight > 0))
        usableHeight = 18.0;

    const int count = int(lines.size());
    int first = 0;
    while (first < count) {
        int last = first; // the page always holds its first line
        for (int next = first + 1; next < count; ++next) {
            // Measures the whole run again for each added line. At scale 1 an area 200 high leaves
            // 164, which takes seven unwrapped lines (151.2) but not eight (172.8).
            const QString run = lines.mid(first, next - first + 1).join(QLatin1Char('\n'));
            const double height = measureHeight(paragraphText(run), textScale, usableWidth);
            if (height < 0 || height > usableHeight)
                break;
            last = next;
        }
        StoryPage page;
        page.text = lines.mid(first, last - first + 1).join(QLatin1Char('\n'));
        page.firstLine = first;
        page.wordCount = ReadingTiming::countWords(page.text);
        pages << page;
        // Pages follow each other without gaps or overlap, which the page lookups by line and by
        // word depend on.
        first = last + 1;
    }
    return pages;
}

QList<StoryPage> ReadingPagination::paginate(const QString &storyText, double textScale, double areaHeight,
                                             double width)
{
    // Holds the corrected scale, so unusable scales share the entry of scale 1.
    PaginationKey key{storyText, effectiveScale(textScale), areaHeight, width};
    auto &cache = paginationCache();
    if (auto found = cache.constFind(key); found != cache.constEnd())
        return found.value();
    QList<StoryPage> pages = paginateVisibleLines(storyText.split(QLatin1Char('\n')), key.textScale, areaHeight, width);
    // Drops all entries at once when full, before the new one goes in.
    if (cache.size() >= kPaginationCacheLimit)
        cache.clear();
    cache.insert(key, pages);
    return pages;
}

// The key does not include the font family, so a change of font needs this call to take effect.
void ReadingPagination::clearCache()
{
    paginationCache().clear();
}
