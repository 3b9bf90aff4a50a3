#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

class QRegularExpression;
class QVariant;

// One word found in a text. `start` counts UTF-16 code units from the start of the text.
struct ReadingWord
{
    QString text;
    qsizetype start = 0;

    bool operator==(const ReadingWord &other) const = default;
};

// The reading arithmetic every timed activity shares: text into words, words into time, time
// into speed. Durations are whole microseconds, speeds whole words per minute, and every rounding
// to the nearest integer goes half away from zero, so a pacer and a measured speed come out the
// same wherever they are computed.
class ReadingTiming
{
public:
    ReadingTiming() = delete;

    // The one word pattern: runs of ASCII letters, digits and Latin-1 letters, joined by an
    // apostrophe, a right single quotation mark or a hyphen.
    static const QRegularExpression &wordPattern();

    static int countWords(const QString &text);
    static QStringList wordsIn(const QString &text);
    static QList<ReadingWord> wordSpansIn(const QString &text);

    // A speed setting read tolerantly: an integer as it is, a floating number rounded, any other
    // value from its trimmed text as a decimal number, rounded. Absent, empty, unreadable,
    // non-finite or outside the range of int gives the fallback.
    static int parseWpm(const QVariant &value, int fallback);

    // How long `words` take at `wpm`; zero when either is below 1.
    static std::chrono::microseconds durationForWords(int words, int wpm);
    // How long from now until `words` fall due; never negative.
    static std::chrono::microseconds delayUntilWordDeadline(int words, std::chrono::microseconds elapsed, int wpm);
    // The index of the word due after `elapsed`, within 0 .. wordCount - 1 (0 without words or speed).
    static int wordIndexAtElapsed(std::chrono::microseconds elapsed, int wordCount, int wpm);
    // The speed at which `words` were read in `elapsed`; 0 without words or time. Saturates at
    // the largest int.
    static int measuredWpm(std::chrono::microseconds elapsed, int words);
    // Whole seconds to show for what remains: the ceiling, 0 when nothing remains.
    static qint64 displaySecondsRemaining(std::chrono::microseconds remaining);
};
