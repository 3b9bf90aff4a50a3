/*
 * Splits text into words with one shared pattern and converts between word counts, elapsed
 * microseconds and words per minute. Counting, listing and locating words run the same matches, so
 * their results agree on what a word is. A stored speed of varying type is reduced to an int or
 * the caller's fallback, and that number then feeds the deadline, position and countdown
 * arithmetic. The functions keep no state between calls apart from the compiled patterns.
 */
#include "core/utils/reading_timing.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QVariant>

#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr qint64 kMicrosPerMinute = 60'000'000;
constexpr qint64 kMicrosPerSecond = 1'000'000;

// Half away from zero; none when the result would not fit an int.
std::optional<int> roundedToInt(double value)
{
    // NaN compares false with both limits below, so it has to be turned away before the range
    // test.
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::round(value);
    // The range is tested while the value is still a double, because converting an out-of-range
    // double to int is undefined behaviour.
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(rounded);
}

std::optional<int> wpmFromText(const QString &raw)
{
    // Accepts "250", "250.", ".5" and "2.5e2" but not "nan", "inf" or "250 wpm". \A and \z tie the
    // pattern to the whole text.
    static const QRegularExpression s_decimal(
        QStringLiteral("\\A[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?\\z"));
    const QString text = raw.trimmed();
    if (text.isEmpty() || !s_decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return roundedToInt(number);
}

} // namespace

const QRegularExpression &ReadingTiming::wordPattern()
{
    // A joiner counts only between two runs: "well-known" is one word, while "well-" yields "well"
    // and a lone hyphen yields nothing.
    static const QRegularExpression s_pattern(
        QStringLiteral("[A-Za-zÀ-ÖØ-öø-ÿ0-9]+(?:['’\\-][A-Za-zÀ-ÖØ-öø-ÿ0-9]+)*"));
    return s_pattern;
}

int ReadingTiming::countWords(const QString &text)
{
    int count = 0;
    auto matches = wordPattern().globalMatch(text);
    while (matches.hasNext()) {
        matches.next();
        ++count;
    }
    return count;
}

QStringList ReadingTiming::wordsIn(const QString &text)
{
    QStringList words;
    auto matches = wordPattern().globalMatch(text);
    while (matches.hasNext())
        words.append(matches.next().captured(0));
    return words;
}

QList<ReadingWord> ReadingTiming::wordSpansIn(const QString &text)
{
    QList<ReadingWord> words;
    auto matches = wordPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        words.append(ReadingWord{match.captured(0), match.capturedStart(0)});
    }
    return words;
}

int ReadingTiming::parseWpm(const QVariant &value, int fallback)
{
    if (value.typeId() == QMetaType::QJsonValue) {
        const QJsonValue json = value.toJsonValue();
        // Absent JSON values leave here; anything else is unwrapped to a plain variant and goes
        // through the same type rules once more.
        if (json.isUndefined() || json.isNull())
            return fallback;
        return parseWpm(json.toVariant(), fallback);
    }
    if (!value.isValid() || value.isNull())
        return fallback;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return value.toInt();
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        // The check comes before the narrowing cast, so 5000000000 gives the fallback instead of a
        // wrapped number.
        if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            return fallback;
        return static_cast<int>(number);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return roundedToInt(value.toDouble()).value_or(fallback);
    case QMetaType::QString:
        return wpmFromText(value.toString()).value_or(fallback);
    case QMetaType::QByteArray:
        return wpmFromText(QString::fromUtf8(value.toByteArray())).value_or(fallback);
    default:
        // Remaining types get a chance through their text. A bool becomes "true" or "false", fails
        // the decimal pattern and ends as the fallback.
        if (value.canConvert<QString>())
            return wpmFromText(value.toString()).value_or(fallback);
        return fallback;
    }
}

std::chrono::microseconds ReadingTiming::durationForWords(int words, int wpm)
{
    if (words < 1 || wpm < 1)
        return std::chrono::microseconds::zero();
    // Widened before multiplying: the largest int times 60,000,000 is about 1.3e17, which fits
    // qint64 but not int. 100 words at 300 wpm give 6,000,000,000 / 300 = 20,000,000 microseconds,
    // or 20 seconds.
    const qint64 product = static_cast<qint64>(words) * kMicrosPerMinute;
    return std::chrono::microseconds(std::llround(static_cast<double>(product) / wpm));
}

std::chrono::microseconds ReadingTiming::delayUntilWordDeadline(int words, std::chrono::microseconds elapsed, int wpm)
{
    const qint64 deadline = durationForWords(words, wpm).count();
    qint64 remaining = 0;
    // The deadline is zero or more, so the subtraction can overflow only upwards, with a hugely
    // negative elapsed time. The largest value is therefore the right limit.
    if (__builtin_sub_overflow(deadline, elapsed.count(), &remaining))
        remaining = std::numeric_limits<qint64>::max();
    return std::chrono::microseconds(remaining > 0 ? remaining : 0);
}

int ReadingTiming::wordIndexAtElapsed(std::chrono::microseconds elapsed, int wordCount, int wpm)
{
    if (wordCount < 1 || wpm < 1 || elapsed.count() <= 0)
        return 0;
    const int last = wordCount - 1;
    // Past this the product would overflow, and the time is long past the last word anyway.
    if (elapsed.count() > std::numeric_limits<qint64>::max() / wpm)
        return last;
    const qint64 product = elapsed.count() * wpm;
    // One second at 250 wpm gives 250,000,000 / 60,000,000 = 4.17, so index 4: four words are over
    // and the fifth is due.
    const double index = std::floor(static_cast<double>(product) / static_cast<double>(kMicrosPerMinute));
    // Compared as a double first, so an index beyond int is replaced by the last word before the
    // cast.
    return index >= last ? last : static_cast<int>(index);
}

int ReadingTiming::measuredWpm(std::chrono::microseconds elapsed, int words)
{
    if (words <= 0 || elapsed.count() <= 0)
        return 0;
    const qint64 product = static_cast<qint64>(words) * kMicrosPerMinute;
    const qint64 speed = std::llround(static_cast<double>(product) / static_cast<double>(elapsed.count()));
    // 50 words in 12 seconds give 250. Very short times can exceed int: 36 words in one
    // microsecond would be 2,160,000,000, which is capped.
    return speed > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(speed);
}

qint64 ReadingTiming::displaySecondsRemaining(std::chrono::microseconds remaining)
{
    const qint64 micros = remaining.count();
    if (micros <= 0)
        return 0;
    // 1,500,000 microseconds show as 2 and 2,000,000 also as 2. Testing the remainder avoids
    // adding to a value that may already be the largest qint64.
    return micros / kMicrosPerSecond + (micros % kMicrosPerSecond != 0 ? 1 : 0);
}
