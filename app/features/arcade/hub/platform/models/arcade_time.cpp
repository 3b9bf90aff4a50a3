/*
 * Converts arcade moments to and from ISO-8601 text and derives local dates and millisecond spans
 * from them. Parsing walks the text once, left to right, through a scanner that moves forward only
 * over what it accepts. The fields are read first, then range-checked, then shifted to UTC by the
 * zone, and the result must also lie within the supported years. Writing always gives UTC, so a
 * text read with an offset comes back with "Z".
 */
#include "features/arcade/hub/platform/models/arcade_time.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

// A cursor over UTF-16 units. A failed `take` or `takeAny` leaves the position alone, so the
// caller can try another alternative; a failed `digits` may already have passed some digits, so
// `parse` gives up then.
class ArcadeTimeScanner
{
public:
    explicit ArcadeTimeScanner(const QString &text) : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }

    bool take(char16_t unit)
    {
        if (atEnd() || m_text.at(m_pos).unicode() != unit)
            return false;
        ++m_pos;
        return true;
    }

    bool takeAny(std::u16string_view units)
    {
        if (atEnd() || units.find(m_text.at(m_pos).unicode()) == std::u16string_view::npos)
            return false;
        ++m_pos;
        return true;
    }

    // Compares against ASCII digits because `QChar::isDigit` would also accept digits of other
    // scripts, which the arithmetic on `u'0'` would turn into wrong values.
    bool isDigitNext() const
    {
        return !atEnd() && m_text.at(m_pos).unicode() >= u'0' && m_text.at(m_pos).unicode() <= u'9';
    }

    // Exactly `count` ASCII digits.
    std::optional<int> digits(int count)
    {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (!isDigitNext())
                return std::nullopt;
            value = value * 10 + (m_text.at(m_pos).unicode() - u'0');
            ++m_pos;
        }
        return value;
    }

    // One or more digits as microseconds: the first six count, the rest are dropped.
    std::optional<int> fraction()
    {
        if (!isDigitNext())
            return std::nullopt;
        int micros = 0;
        int used = 0;
        while (isDigitNext()) {
            if (used < 6) {
                micros = micros * 10 + (m_text.at(m_pos).unicode() - u'0');
                ++used;
            }
            ++m_pos;
        }
        // Scales short fractions up to six digits: "5" is read as 5 and multiplied by ten five
        // times, giving 500000 microseconds. "1234567" stops counting at 123456.
        for (; used < 6; ++used)
            micros *= 10;
        return micros;
    }

private:
    // A reference, so the scanned string must outlive the scanner.
    const QString &m_text;
    qsizetype m_pos = 0;
};

constexpr ArcadeTime earliestArcadeTime()
{
    return ArcadeTime(std::chrono::sys_days(std::chrono::year(0) / 1 / 1));
}

constexpr ArcadeTime latestArcadeTime()
{
    // One microsecond before year 10000, which makes the upper bound inclusive.
    return ArcadeTime(std::chrono::sys_days(std::chrono::year(10000) / 1 / 1)) - std::chrono::microseconds(1);
}

} // namespace

std::optional<ArcadeTime> ArcadeTimeText::parse(const QString &text)
{
    using namespace std::chrono;
    ArcadeTimeScanner scan(text);
    const std::optional<int> yearValue = scan.digits(4);
    if (!yearValue || !scan.take(u'-'))
        return std::nullopt;
    const std::optional<int> monthValue = scan.digits(2);
    if (!monthValue || !scan.take(u'-'))
        return std::nullopt;
    const std::optional<int> dayValue = scan.digits(2);
    if (!dayValue || !scan.takeAny(u"Tt "))
        return std::nullopt;
    const std::optional<int> hourValue = scan.digits(2);
    if (!hourValue || !scan.take(u':'))
        return std::nullopt;
    const std::optional<int> minuteValue = scan.digits(2);
    if (!minuteValue)
        return std::nullopt;
    int secondValue = 0;
    int micros = 0;
    // Seconds are optional, and a fraction is looked for only after them, so "10:20.5" is
    // rejected.
    if (scan.take(u':')) {
        const std::optional<int> seconds = scan.digits(2);
        if (!seconds)
            return std::nullopt;
        secondValue = *seconds;
        if (scan.takeAny(u".,")) {
            const std::optional<int> fraction = scan.fraction();
            if (!fraction)
                return std::nullopt;
            micros = *fraction;
        }
    }

    const year_month_day date(year(*yearValue), month(static_cast<unsigned>(*monthValue)),
                              day(static_cast<unsigned>(*dayValue)));
    // `date.ok()` knows month lengths and leap years. A leap second written as 60 is refused.
    if (!date.ok() || *hourValue > 23 || *minuteValue > 59 || secondValue > 59)
        return std::nullopt;
    const microseconds timeOfDay =
        hours(*hourValue) + minutes(*minuteValue) + seconds(secondValue) + microseconds(micros);

    std::optional<ArcadeTime> moment;
    if (scan.takeAny(u"Zz")) {
        moment = ArcadeTime(sys_days(date)) + timeOfDay;
    } else if (!scan.atEnd()) {
        const bool ahead = scan.take(u'+');
        if (!ahead && !scan.take(u'-'))
            return std::nullopt;
        const std::optional<int> offsetHours = scan.digits(2);
        if (!offsetHours)
            return std::nullopt;
        int offsetMinutes = 0;
        if (!scan.atEnd()) {
            // The result is ignored because the colon is optional: "+0530" and "+05:30" read
            // alike, while "+05:" fails at the digits that must follow.
            scan.take(u':');
            const std::optional<int> value = scan.digits(2);
            if (!value)
                return std::nullopt;
            offsetMinutes = *value;
        }
        if (*offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        const minutes offset = hours(*offsetHours) + minutes(offsetMinutes);
        // An offset says how far local time is ahead of UTC, so it is taken away: 10:00+02:00
        // becomes 08:00Z, and 10:00-05:30 becomes 15:30Z.
        moment = ArcadeTime(sys_days(date)) + timeOfDay - (ahead ? offset : -offset);
    } else {
        // A text without a zone names the local time of this device, as ISO-8601 reads it.
        const QDateTime local(QDate(*yearValue, *monthValue, *dayValue), QTime(*hourValue, *minuteValue, secondValue),
                              Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        // The `QTime` above holds whole seconds only, so the fraction is added here at full
        // precision.
        moment = ArcadeTime(milliseconds(local.toMSecsSinceEpoch())) + microseconds(micros);
    }
    // Rejects trailing text such as "Zx". The year limits are tested after the zone shift:
    // 9999-12-31T23:30-01:00 falls in year 10000 in UTC and gives none.
    if (!scan.atEnd() || *moment < earliestArcadeTime() || *moment > latestArcadeTime())
        return std::nullopt;
    return moment;
}

QString ArcadeTimeText::write(ArcadeTime time)
{
    using namespace std::chrono;
    // Rounds down, not toward zero, so the time of day is never negative before 1970: one
    // microsecond before the epoch is 23:59:59.999999 on 1969-12-31.
    const sys_days day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss<microseconds> clock(time - day);
    const auto micros = static_cast<int>(clock.subseconds().count());
    QString text = QString::asprintf("%04d-%02u-%02uT%02d:%02d:%02d.%03d", static_cast<int>(date.year()),
                                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                     static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                                     static_cast<int>(clock.seconds().count()), micros / 1000);
    // Zero-padded to keep the place value: 123004 microseconds gives ".123" and then "004", while
    // 123000 ends at ".123".
    if (micros % 1000 != 0)
        text += QString::asprintf("%03d", micros % 1000);
    text += QLatin1Char('Z');
    return text;
}

qint64 ArcadeTimeText::wholeMilliseconds(ArcadeTime from, ArcadeTime to)
{
    // 1999 microseconds count as 1, and -1999 as -1.
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

QDate ArcadeTimeText::localDate(ArcadeTime time)
{
    // Flooring keeps a moment just before local midnight on its own day; truncation would push
    // times before 1970 up to the next millisecond.
    const qint64 ms = std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
}
