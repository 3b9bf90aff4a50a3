/*
 * Filters, orders and merges a learner's result rows, then derives from them the newest and second
 * newest value of each metric. The constructor orders the rows first, and the metrics rely on that
 * newest-first order when they take the first two readable values. Dates become milliseconds since
 * 1970, with 0 for a row without a readable date. They are read in two ways, by a caching reader
 * for many rows and by a plain parser for one, and both must give the same instant because that
 * number can be part of a row's identity.
 */
#include "data/models/student_result_metrics.h"

#include "core/utils/json_read.h"

#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numeric>

namespace {

const QString kLessonDoneType = QStringLiteral("lesson_done");

bool isAbsentValue(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// The keys are tried in order and the first readable one wins: an empty "reading_wpm" falls
// through to "wpm", but a 0 counts as found and is returned. The score is the last resort.
std::optional<qint64> speedOf(const QVariantMap &row, std::initializer_list<const char *> keys, bool allowScore)
{
    for (const char *key : keys) {
        if (auto value = StudentResultMetrics::number(row.value(QLatin1String(key))))
            return value;
    }
    if (!allowScore)
        return std::nullopt;
    // A row with questions has a percentage score, not a speed.
    const auto questions = StudentResultMetrics::number(row.value(QStringLiteral("total_questions")));
    // A count of 0, or one that does not read, does not stop the score from being used.
    if (questions && *questions != 0)
        return std::nullopt;
    if (textOf(row.value(QStringLiteral("source"))) == QLatin1String("remote_home_task"))
        return std::nullopt;
    return StudentResultMetrics::number(row.value(QStringLiteral("score")));
}

template<typename Read>
StudentMetric metricOf(const QList<QVariantMap> &results, const QSet<QString> &types, Read read,
                       std::optional<qint64> tested, const QString &unit)
{
    // Holds at most two values, newest first. Rows without a readable value are passed over, so
    // none, 95, 90 gives a current value of 95 and a previous one of 90.
    QList<qint64> values;
    for (const QVariantMap &row : results) {
        if (!types.contains(StudentResultMetrics::typeOf(row)))
            continue;
        if (auto value = read(row))
            values.append(*value);
        if (values.size() == 2)
            break;
    }
    StudentMetric metric;
    metric.tested = tested;
    metric.unit = unit;
    // Without a single readable row the tested value stands in as current, and previous stays
    // empty.
    metric.current = values.isEmpty() ? tested : std::optional<qint64>(values.first());
    if (values.size() >= 2)
        metric.previous = values.at(1);
    return metric;
}

QString utcIsoText(qint64 msecs)
{
    // The text ends in "Z", so it reads back as the same instant whatever the local zone; 0 gives
    // "1970-01-01T00:00:00.000Z".
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(Qt::ISODateWithMs);
}

constexpr qint64 kMsPerDay = 86400000;
constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01

// The value of `count` ASCII digits from `at`, or -1.
int asciiDigits(QStringView text, qsizetype at, qsizetype count)
{
    // There is no bounds check here: callers must know that `at + count` lies within the text.
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        // Only the ASCII digits pass, as digits of other scripts would give wrong values in the
        // arithmetic below.
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + int(c - u'0');
    }
    return value;
}

// The date keys of many rows. Each local-time conversion has the C library check the zone file
// again, which made ordering a few thousand rows slow; here the usual ISO-8601 forms are read
// directly and a local time is placed with its calendar day's offset, taken once per day and only
// for days without a clock change. Any other text, or a day with a change, is read exactly as
// dateKey() reads it.
// The fields a result's date is read from, first found first.
const QString (&dateFieldNames())[6]
{
    static const QString names[] = {QStringLiteral("date_taken"),   QStringLiteral("last_date"),    QStringLiteral("date"),
                                    QStringLiteral("completed_at"), QStringLiteral("submitted_at"), QStringLiteral("created_at")};
    return names;
}

// Reads dates through three steps: the text's parts, the local offset of its day, and a check of
// the zone's changes. Each step remembers its answers, so one reader should serve a whole list.
// The caches are filled without locking, so a reader belongs to one thread, and they hold for one
// local zone, so it should not outlive the call that made it.
class DateKeyReader
{
public:
    qint64 keyOf(const QVariantMap &row)
    {
        for (const QString &key : dateFieldNames()) {
            const auto found = row.constFind(key);
            if (found == row.constEnd())
                continue;
            // A field that is there but does not read is passed over, so a bad "date_taken" still
            // lets "last_date" count.
            if (const std::optional<qint64> msecs = msecsOf(textOf(*found)))
                return *msecs;
        }
        return 0;
    }

private:
    std::optional<qint64> msecsOf(const QString &text)
    {
        const QString trimmed = text.trimmed();
        const QStringView s(trimmed);
        if (s.size() < 10)
            return std::nullopt;
        // The slow route, taken whenever the text is not in a form handled below. It gets the
        // untrimmed text because parseDateTime trims for itself.
        const auto exact = [&text]() -> std::optional<qint64> {
            const QDateTime parsed = StudentResultMetrics::parseDateTime(text);
            return parsed.isValid() ? std::optional<qint64>(parsed.toMSecsSinceEpoch()) : std::nullopt;
        };
        const int year = asciiDigits(s, 0, 4);
        const int month = asciiDigits(s, 5, 2);
        const int day = asciiDigits(s, 8, 2);
        if (year < 0 || month < 0 || day < 0 || s[4] != u'-' || s[7] != u'-')
            return exact();
        const QDate date(year, month, day);
        if (!date.isValid())
            return exact();
        // Midnight of that date as if the zone were UTC: 1970-01-02 is one day after the epoch and
        // gives 86400000.
        const qint64 dayStart = (date.toJulianDay() - kEpochJulianDay) * kMsPerDay;
        if (s.size() == 10) {
            const std::optional<qint64> offset = localOffsetMsecs(date);
            // Local time is UTC plus the offset, so the offset is subtracted. With two hours ahead
            // of UTC, 1970-01-02 becomes 86400000 - 7200000 = 79200000.
            return offset ? std::optional<qint64>(dayStart - *offset) : exact();
        }
        // 19 characters reach the end of the seconds, which makes the fixed positions read below
        // valid.
        if (s.size() < 19 || (s[10] != u'T' && s[10] != u' ') || s[13] != u':' || s[16] != u':')
            return exact();
        const int hour = asciiDigits(s, 11, 2);
        const int minute = asciiDigits(s, 14, 2);
        const int second = asciiDigits(s, 17, 2);
        // Values past the plain clock range, such as an hour of 24, are left to the parser to
        // accept or refuse.
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
            return exact();
        qsizetype at = 19;
        int millis = 0;
        if (at < s.size() && s[at] == u'.') {
            qsizetype end = at + 1;
            while (end < s.size() && asciiDigits(s, end, 1) >= 0)
                ++end;
            if (end == at + 1)
                return exact();
            // As parseDateTime: the first three digits, padded.
            for (qsizetype i = at + 1; i < at + 4; ++i)
                millis = millis * 10 + (i < end ? asciiDigits(s, i, 1) : 0);
            // Moves past all the fraction's digits, also those beyond the third, so that only the
            // zone text is left.
            at = end;
        }
        // The clock time as if it were UTC; 1970-01-02T01:00:00.5 gives 86400000 + 3600000 + 500 =
        // 90000500. The branches below take off the offset.
        const qint64 wall = dayStart + ((hour * 60 + minute) * 60 + second) * qint64(1000) + millis;
        const QStringView zone = s.sliced(at);
        if (zone.isEmpty()) {
            const std::optional<qint64> offset = localOffsetMsecs(date);
            return offset ? std::optional<qint64>(wall - *offset) : exact();
        }
        if (zone == u"Z")
            return wall;
        // Only the form "+02:00" is read here; "+0200" goes to the parser.
        if (zone.size() == 6 && (zone[0] == u'+' || zone[0] == u'-') && zone[3] == u':') {
            const int offsetHours = asciiDigits(zone, 1, 2);
            const int offsetMinutes = asciiDigits(zone, 4, 2);
            if (offsetHours >= 0 && offsetHours <= 23 && offsetMinutes >= 0 && offsetMinutes <= 59) {
                const qint64 offset = (offsetHours * 60 + offsetMinutes) * qint64(60000);
                // A zone ahead of UTC reaches a clock time earlier, so 10:00+02:00 is 08:00 UTC
                // and a minus sign adds instead.
                return zone[0] == u'+' ? wall - offset : wall + offset;
            }
        }
        return exact();
    }

    // The local offset of every time of `date`; none when the clocks change that day.
    std::optional<qint64> localOffsetMsecs(const QDate &date)
    {
        // Far from the years the C library's zone data covers, conversions take other paths.
        if (date.year() < 1902 || date.year() > 2999)
            return std::nullopt;
        const qint64 day = date.toJulianDay();
        const auto found = m_dayOffsets.constFind(day);
        // The stored value may itself be empty: days with a clock change are remembered too and
        // not worked out again.
        if (found != m_dayOffsets.cend())
            return *found;
        std::optional<qint64> offset;
        // A day's end is the next day's start: each midnight is worked out once, as every
        // local-time conversion costs the C library a zone check.
        const std::optional<qint64> startMsecs = plainMidnightMsecs(date);
        const std::optional<qint64> endMsecs = startMsecs ? plainMidnightMsecs(date.addDays(1)) : std::nullopt;
        // Both midnights plain and a whole day apart: both have the same offset.
        if (startMsecs && endMsecs && *endMsecs - *startMsecs == kMsPerDay) {
            // The UTC midnight less the instant of the local midnight. Two hours ahead of UTC the
            // local one comes 7200000 ms earlier, which gives +7200000.
            const qint64 startOffset = (day - kEpochJulianDay) * kMsPerDay - *startMsecs;
            if (!zoneChangesWithin(*startMsecs, *endMsecs, startOffset))
                offset = startOffset;
        }
        m_dayOffsets.insert(day, offset);
        return offset;
    }

    // The instant of the date's midnight; none when that midnight is skipped, or when it comes
    // twice (clocks going back at one in the morning), which shows as a start of day other than
    // the plain midnight.
    std::optional<qint64> plainMidnightMsecs(const QDate &date)
    {
        const qint64 day = date.toJulianDay();
        const auto found = m_midnights.constFind(day);
        if (found != m_midnights.cend())
            return *found;
        std::optional<qint64> msecs;
        const QDateTime midnight(date, QTime(0, 0));
        // A midnight skipped by a clock change can show up as an invalid time or as one moved to
        // another hour, so both are tested.
        if (midnight.isValid() && midnight.time() == QTime(0, 0)) {
            const qint64 at = midnight.toMSecsSinceEpoch();
            if (date.startOfDay().toMSecsSinceEpoch() == at)
                msecs = at;
        }
        m_midnights.insert(day, msecs);
        return msecs;
    }

    // Equal offsets at both midnights could hide two changes in one day: the zone's own list of
    // changes rules that out. A zone that disagrees with the local time counts as a change.
    bool zoneChangesWithin(qint64 from, qint64 to, qint64 offsetMsecs)
    {
        // Fetched on first need and then kept for the reader's life, since creating it for each
        // day would be costly.
        if (!m_zone)
            m_zone = QTimeZone::systemTimeZone();
        if (!m_zone->isValid())
            return false;
        // The zone gives its offset in seconds, the caller in milliseconds.
        if (m_zone->offsetFromUtc(QDateTime::fromMSecsSinceEpoch(from, Qt::UTC)) * qint64(1000) != offsetMsecs)
            return true;
        if (!m_zone->hasTransitions())
            return false;
        // The strict upper bound matches the test below, where a change exactly at `to` counts as
        // inside the day. At first both bounds are 0, which no day can satisfy, so the first call
        // always looks the change up.
        if (from >= m_calmFrom && to < m_calmUntil)
            return false;
        // nextTransition looks strictly after the given instant; starting one millisecond earlier
        // also finds a change exactly at `from`.
        const QTimeZone::OffsetData next = m_zone->nextTransition(QDateTime::fromMSecsSinceEpoch(from - 1, Qt::UTC));
        if (next.atUtc.isValid() && next.atUtc.toMSecsSinceEpoch() <= to)
            return true;
        m_calmFrom = from;
        // When the zone lists no further change, every later day is answered from this range.
        m_calmUntil = next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
        return false;
    }

    // Both caches are keyed by Julian day, and an empty value means that the day or midnight needs
    // the slow route.
    QHash<qint64, std::optional<qint64>> m_dayOffsets;
    QHash<qint64, std::optional<qint64>> m_midnights;
    std::optional<QTimeZone> m_zone;
    // No change of the zone falls in [m_calmFrom, m_calmUntil).
    qint64 m_calmFrom = 0;
    qint64 m_calmUntil = 0;
};

// Two rows with the same key are the same result. With a session id the key is the session and
// type, such as "s1|reading", so the date plays no part; otherwise it is made of the type, date
// and values. `dateKey` must be the row's own date key, passed in to save reading it twice.
QString resultKeyOf(const QVariantMap &row, qint64 dateKey)
{
    const auto session = row.constFind(QStringLiteral("session_id"));
    if (session != row.constEnd()) {
        const QString text = textOf(*session).trimmed();
        if (!text.isEmpty())
            return text + QLatin1Char('|') + StudentResultMetrics::typeOf(row);
    }
    const auto raw = [&row](const QString &key) {
        const auto found = row.constFind(key);
        // A missing field and a null one both write "null", so these two forms of no value do not
        // make rows differ.
        return found == row.constEnd() || isAbsentValue(*found) ? QStringLiteral("null") : textOf(*found);
    };
    return QStringList{StudentResultMetrics::typeOf(row), QString::number(dateKey), raw(QStringLiteral("story")),
                       raw(QStringLiteral("score")), raw(QStringLiteral("reading_wpm")), raw(QStringLiteral("lpm"))}
        .join(QLatin1Char('|'));
}

} // namespace

QString StudentMetric::display(std::optional<qint64> value) const
{
    if (!value)
        return QStringLiteral("--");
    // The unit follows without a blank: 85 with "%" gives "85%".
    return QString::number(*value) + unit;
}

// The tested reading speed comes from the learner record if it reads there, else from the newest
// "reading_test" row that yields one. It must be settled before the metrics are built, since it is
// their fallback.
StudentResultMetrics::StudentResultMetrics(const QList<QVariantMap> &rows, const QString &studentSlug,
                                           const std::optional<QVariantMap> &student)
    : m_results(orderedResults(rows, studentSlug))
{
    std::optional<qint64> testedReading;
    if (student)
        testedReading = number(student->value(QStringLiteral("tested_reading_speed")));
    if (!testedReading) {
        for (const QVariantMap &row : std::as_const(m_results)) {
            if (typeOf(row) != QLatin1String("reading_test"))
                continue;
            // Assigns and tests at once: the loop goes on to older tests until one has a value,
            // and leaves the speed empty if none has.
            if ((testedReading = readingWpm(row, true)))
                break;
        }
    }
    // Unlike the reading speed, this one has no fallback to the rows.
    const std::optional<qint64> testedPercept =
        student ? number(student->value(QStringLiteral("tested_percep_reading_wpm"))) : std::nullopt;

    const auto readReading = [](const QVariantMap &row) { return readingWpm(row, true); };
    const auto readPercept = [](const QVariantMap &row) { return perceptReadingLpm(row); };
    const auto readPercent = [](const QVariantMap &row) { return percent(row); };
    const QString percentUnit = QStringLiteral("%");

    // Test rows count among the readings, so one result can be both the tested and the current
    // value.
    m_reading = metricOf(m_results, {QStringLiteral("reading"), QStringLiteral("reading_test")}, readReading,
                         testedReading, QString());
    // Both type names feed one metric, and the newest two values may come from either.
    m_perceptReading = metricOf(m_results, {QStringLiteral("perceptual_reading"), QStringLiteral("perceptual_reading_lpm")},
                                readPercept, testedPercept, QString());
    m_comprehension = metricOf(m_results, {QStringLiteral("comprehension"), QStringLiteral("comp")}, readPercent,
                               std::nullopt, percentUnit);
    m_spelling = metricOf(m_results, {QStringLiteral("spelling")}, readPercent, std::nullopt, percentUnit);
    m_perceptualSpelling = metricOf(m_results, {QStringLiteral("perceptual_spelling")}, readPercent,
                                    std::nullopt, percentUnit);
}

// Counts distinct session ids, so a finished lesson without an id adds nothing.
int StudentResultMetrics::completedSessions() const
{
    QSet<QString> sessions;
    for (const QVariantMap &row : m_results) {
        if (typeOf(row) != kLessonDoneType)
            continue;
        const QString session = textOf(row.value(QStringLiteral("session_id"))).trimmed();
        if (!session.isEmpty())
            sessions.insert(session);
    }
    return int(sessions.size());
}

// Trimmed and in lower case, so " Comp" matches "comp"; a row without a type gives an empty text.
QString StudentResultMetrics::typeOf(const QVariantMap &row)
{
    const auto found = row.constFind(QStringLiteral("type"));
    return found == row.constEnd() ? QString() : textOf(*found).trimmed().toLower();
}

std::optional<qint64> StudentResultMetrics::number(const QVariant &value, std::optional<double> max)
{
    if (isAbsentValue(value))
        return std::nullopt;
    bool ok = false;
    const double parsed = textOf(value).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(parsed) || parsed < 0)
        return std::nullopt;
    // Checked before rounding: with a maximum of 100, the value 100.4 is refused although it would
    // round to 100.
    if (max && parsed > *max)
        return std::nullopt;
    // Halves go up, so 92.5 gives 93. The limit below becomes 2^63 as a double, the first value
    // that no longer fits, hence the test for equal as well as greater.
    const double rounded = std::round(parsed);
    // Beyond the whole numbers a 64-bit integer holds there is no value to give.
    if (rounded >= 9223372036854775807.0)
        return std::nullopt;
    return qint64(rounded);
}

// A text without a zone is taken as local time, so its instant depends on the machine's zone. An
// invalid QDateTime means that the text did not read.
QDateTime StudentResultMetrics::parseDateTime(const QString &text)
{
    QString normalized = text.trimmed();
    if (normalized.size() < 10)
        return {};
    // The pattern below expects the "T", so the blank has to be replaced before it is applied.
    if (normalized.size() > 10 && normalized.at(10) == QLatin1Char(' '))
        normalized[10] = QLatin1Char('T');
    // QDateTime holds milliseconds: cut longer fractions (a floor of the instant) and pad shorter ones.
    static const QRegularExpression fraction(QStringLiteral("^(.{10}T\\d{2}:\\d{2}:\\d{2})\\.(\\d+)(.*)$"));
    const QRegularExpressionMatch match = fraction.match(normalized);
    if (match.hasMatch()) {
        // ".5" becomes "500" and ".1234567" becomes "123"; whatever follows the digits, such as a
        // zone, is put back unchanged.
        const QString digits = match.captured(2).left(3).leftJustified(3, QLatin1Char('0'));
        normalized = match.captured(1) + QLatin1Char('.') + digits + match.captured(3);
    }
    QDateTime parsed = QDateTime::fromString(normalized, Qt::ISODateWithMs);
    return parsed.isValid() ? parsed : QDateTime();
}

// The plain version for a single row, without caches. It must agree with DateKeyReader: resultKey
// builds on this one and orderedResults on the reader, and their keys for one row have to match.
qint64 StudentResultMetrics::dateKey(const QVariantMap &row)
{
    for (const QString &key : dateFieldNames()) {
        const auto found = row.constFind(key);
        if (found == row.constEnd())
            continue;
        const QDateTime parsed = parseDateTime(textOf(*found));
        if (parsed.isValid())
            return parsed.toMSecsSinceEpoch();
    }
    return 0;
}

QString StudentResultMetrics::resultKey(const QVariantMap &row)
{
    return resultKeyOf(row, dateKey(row));
}

// One key per row in the order given, 0 for an undated one, so the two lists can be walked side by
// side. The shared reader works out each calendar day once.
QList<qint64> StudentResultMetrics::dateKeys(const QList<QVariantMap> &rows)
{
    DateKeyReader reader;
    QList<qint64> keys;
    keys.reserve(rows.size());
    for (const QVariantMap &row : rows)
        keys.append(reader.keyOf(row));
    return keys;
}

// Works in four steps: keep the learner's rows, sort them newest first, merge rows with the same
// key, and sort again because merging can change a lesson's date.
QList<QVariantMap> StudentResultMetrics::orderedResults(const QList<QVariantMap> &rows, const QString &studentSlug)
{
    struct Entry
    {
        qsizetype index;
        qint64 key;
    };
    DateKeyReader reader;
    QList<Entry> kept;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto owner = rows.at(i).constFind(QStringLiteral("student_slug"));
        const QString slug = owner == rows.at(i).constEnd() ? QString() : textOf(*owner).trimmed();
        // A row that names no owner is taken as the learner's.
        if (slug.isEmpty() || slug == studentSlug)
            kept.append({i, reader.keyOf(rows.at(i))});
    }
    // Equal dates are settled by index, the later row first. No two entries compare as equal, so
    // the unstable sort still gives a fixed order.
    std::sort(kept.begin(), kept.end(), [](const Entry &a, const Entry &b) {
        return a.key != b.key ? a.key > b.key : a.index > b.index;
    });

    QList<QVariantMap> result;
    QList<qint64> resultKeys;
    // Positions point into `result`, which only grows during the loop, so they stay valid until
    // the final ordering.
    QHash<QString, qsizetype> positionOfKey;
    for (const Entry &entry : std::as_const(kept)) {
        const QVariantMap &row = rows.at(entry.index);
        const QString key = resultKeyOf(row, entry.key);
        const auto found = positionOfKey.constFind(key);
        if (found == positionOfKey.cend()) {
            // The first row met is the newest one with this key, and it is the one whose fields
            // are kept.
            positionOfKey.insert(key, result.size());
            result.append(row);
            resultKeys.append(entry.key);
            continue;
        }
        // A lesson recorded again keeps the time it was first finished.
        const qsizetype position = found.value();
        // The test for more than 0 keeps an undated repeat from passing as the earliest. Finishes
        // at 2000 and 1000 leave the row of 2000 with the date 1000. This happens only to rows
        // with a session id, since otherwise the date is in the key and equal keys mean equal
        // dates.
        if (typeOf(row) == kLessonDoneType && entry.key > 0 && entry.key < resultKeys.at(position)) {
            // Changes the copy in `result`, not the caller's row. "date_taken" is the first date
            // field looked at, so the new date takes precedence over the others.
            result[position].insert(QStringLiteral("date_taken"), utcIsoText(entry.key));
            // Read back from the row, so that the sort key is the date the row now carries.
            resultKeys[position] = reader.keyOf(result.at(position));
        }
    }

    // Positions are sorted instead of the rows, because the dates sit in a separate list that must
    // stay in step with `result`.
    QList<qsizetype> order(result.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Stable, so rows with the same date keep the order that the first sort gave them.
    std::stable_sort(order.begin(), order.end(),
                     [&resultKeys](qsizetype a, qsizetype b) { return resultKeys.at(a) > resultKeys.at(b); });
    QList<QVariantMap> ordered;
    ordered.reserve(result.size());
    for (qsizetype position : std::as_const(order))
        ordered.append(result.at(position));
    return ordered;
}

// With `allowScore` false, only the three speed fields count.
std::optional<qint64> StudentResultMetrics::readingWpm(const QVariantMap &row, bool allowScore)
{
    return speedOf(row, {"reading_wpm", "tested_reading_speed", "wpm"}, allowScore);
}

// "lpm" comes before the reading fields, so a row that has both gives its letters value.
std::optional<qint64> StudentResultMetrics::perceptReadingLpm(const QVariantMap &row)
{
    return speedOf(row, {"lpm", "reading_wpm", "wpm"}, true);
}

std::optional<qint64> StudentResultMetrics::percent(const QVariantMap &row)
{
    // A score above 100 cannot be a percentage and gives no value: 120 is left out, not cut to
    // 100.
    return number(row.value(QStringLiteral("score")), 100.0);
}
