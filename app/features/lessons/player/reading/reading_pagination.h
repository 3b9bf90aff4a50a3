#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

// One page of a story: its lines joined by line feeds, the index of its first line and its words.
struct StoryPage
{
    QString text;
    int firstLine = 0;
    int wordCount = 0;

    bool operator==(const StoryPage &other) const = default;
};

// Cuts a story into pages that fit the reading area, measured with the story font.
class ReadingPagination
{
public:
    ReadingPagination() = delete;

    static constexpr double kFontPixelSize = 18.0;
    static constexpr double kLineHeightFactor = 1.2;
    static constexpr int kTopMargin = 8;
    static constexpr int kBottomMargin = 28;
    static constexpr int kMaxPageWidth = 900;

    // The story font at a text scale, and the height of one of its lines.
    static QFont storyFont(double textScale);
    static double lineHeight(double textScale);

    // A line's sentences: split at white space after ".", "!" or "?", trimmed, empty ones dropped.
    static QStringList splitSentences(const QString &line);
    // Page text drawn as paragraphs: a blank line becomes two line breaks, any other line its
    // sentences joined by single spaces, followed by a break unless it is the last line.
    static QString paragraphText(const QString &pageText);
    // Whether the page holds at least one sentence (else it is drawn as plain text).
    static bool holdsSentence(const QString &pageText);

    // The laid-out height of `paragraphs` (line feeds as breaks) at `width`; negative when it
    // cannot be measured.
    static double measureHeight(const QString &paragraphs, double textScale, double width);

    // Grows each page line by line until the next run no longer fits `areaHeight` (less the
    // margins); a page always holds at least its first line.
    static QList<StoryPage> paginateVisibleLines(const QStringList &lines, double textScale, double areaHeight,
                                                 double width);

    // paginateVisibleLines over the story's lines, remembered for equal inputs.
    static QList<StoryPage> paginate(const QString &storyText, double textScale, double areaHeight, double width);
    static void clearCache();
};
