/*
 * Reduces one student's raw result rows to a current and a previous figure per skill, plus a count
 * of finished lessons. The constructor filters, deduplicates and sorts the rows into m_results,
 * newest first, and the later steps depend on that order: a metric is just the first two readable
 * values of its types. Values pass through number(), which turns unreadable, negative or oversized
 * input into no value, so an empty optional means "nothing usable" and differs from a real 0.
 * Dates are compared as milliseconds since the epoch, with 0 standing for undated.
 */
#include "models/student_result_metrics.h"

#include "utils/json_read.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numeric>

namespace {

const QString kLessonDoneType = QStringLiteral("lesson_done");

bool isAbsentValue(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// Tries the keys in the given order and takes the first one number() can read, so an unreadable
// "reading_wpm" falls through to "wpm". The score is considered only when no key gave a speed.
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
    // A question count of 0, or one that cannot be read, does not mark the row as a quiz, so its
    // score may still serve as a speed.
    if (questions && *questions != 0)
        return std::nullopt;
    if (textOf(row.value(QStringLiteral("source"))) == QLatin1String("remote_home_task"))
        return std::nullopt;
    return StudentResultMetrics::number(row.value(QStringLiteral("score")));
}

// Expects the rows newest first. Values 210 and 190 give current 210 and previous 190; a lone 210
// leaves previous unset; with no values and a tested 150, current becomes 150 and previous stays
// unset.
template<typename Read>
StudentMetric metricOf(const QList<QVariantMap> &results, const QSet<QString> &types, Read read,
                       std::optional<qint64> tested, const QString &unit)
{
    QList<qint64> values;
    for (const QVariantMap &row : results) {
        if (!types.contains(StudentResultMetrics::typeOf(row)))
            continue;
        // Rows without a readable value are passed over, so the previous figure can come from a
        // row further back than the second one of this type.
        if (auto value = read(row))
            values.append(*value);
        if (values.size() == 2)
            break;
    }
    StudentMetric metric;
    metric.tested = tested;
    metric.unit = unit;
    metric.current = values.isEmpty() ? tested : std::optional<qint64>(values.first());
    if (values.size() >= 2)
        metric.previous = values.at(1);
    return metric;
}

// Writes the instant in a form parseDateTime() reads back to the same millisecond; 0 becomes
// 1970-01-01T00:00:00.000Z.
QString utcIsoText(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace

QString StudentMetric::display(std::optional<qint64> value) const
{
    if (!value)
        return QStringLiteral("--");
    return QString::number(*value) + unit;
}

StudentResultMetrics::StudentResultMetrics(const QList<QVariantMap> &rows, const QString &studentSlug,
                                           const std::optional<QVariantMap> &student)
    : m_results(orderedResults(rows, studentSlug))
{
    std::optional<qint64> testedReading;
    if (student)
        testedReading = number(student->value(QStringLiteral("tested_reading_speed")));
    // The student's own tested speed wins, even when it is 0. Without it the newest reading test
    // that yields a speed stands in.
    if (!testedReading) {
        for (const QVariantMap &row : std::as_const(m_results)) {
            if (typeOf(row) != QLatin1String("reading_test"))
                continue;
            // Assigns and then asks whether a value is present, not whether it is nonzero, so a
            // test speed of 0 also ends the search.
            if ((testedReading = readingWpm(row, true)))
                break;
        }
    }
    // There is no fallback to the rows here: without a stored value the tested perceptual speed
    // stays unset.
    const std::optional<qint64> testedPercept =
        student ? number(student->value(QStringLiteral("tested_percep_reading_wpm"))) : std::nullopt;

    const auto readReading = [](const QVariantMap &row) { return readingWpm(row, true); };
    const auto readPercept = [](const QVariantMap &row) { return perceptReadingLpm(row); };
    const auto readPercent = [](const QVariantMap &row) { return percent(row); };
    const QString percentUnit = QStringLiteral("%");

    // Reading tests count as ordinary readings as well, so the newest test can be the current
    // figure. Speeds carry an empty unit and are shown as bare numbers.
    m_reading = metricOf(m_results, {QStringLiteral("reading"), QStringLiteral("reading_test")}, readReading,
                         testedReading, QString());
    m_perceptReading = metricOf(m_results, {QStringLiteral("perceptual_reading"), QStringLiteral("perceptual_reading_lpm")},
                                readPercept, testedPercept, QString());
    m_comprehension = metricOf(m_results, {QStringLiteral("comprehension"), QStringLiteral("comp")}, readPercent,
                               std::nullopt, percentUnit);
    m_spelling = metricOf(m_results, {QStringLiteral("spelling")}, readPercent, std::nullopt, percentUnit);
    m_perceptualSpelling = metricOf(m_results, {QStringLiteral("perceptual_spelling")}, readPercent,
                                    std::nullopt, percentUnit);
}

// Counts distinct session ids, so a lesson row without an id adds nothing.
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

// Trimmed and lowercased, so " Reading " equals "reading"; the type names it is compared with must
// therefore be lowercase.
QString StudentResultMetrics::typeOf(const QVariantMap &row)
{
    return textOf(row.value(QStringLiteral("type"))).trimmed().toLower();
}

// Reads a non-negative number and rounds it: "87.5" gives 88, "-3" and "n/a" give nothing. The
// limit is checked before rounding, so with a limit of 100 a value of 100.4 is refused, not
// rounded down to 100.
std::optional<qint64> StudentResultMetrics::number(const QVariant &value, std::optional<double> max)
{
    if (isAbsentValue(value))
        return std::nullopt;
    bool ok = false;
    const double parsed = textOf(value).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(parsed) || parsed < 0)
        return std::nullopt;
    if (max && parsed > *max)
        return std::nullopt;
    const double rounded = std::round(parsed);
    // Beyond the whole numbers a 64-bit integer holds there is no value to give.
    if (rounded >= 9223372036854775807.0)
        return std::nullopt;
    // The cast is in range: as a double the literal above is exactly 2^63, so the >= test turns
    // away that value too.
    return qint64(rounded);
}

// Returns a null QDateTime for text it cannot read. Text without an offset or Z is taken as local
// time.
QDateTime StudentResultMetrics::parseDateTime(const QString &text)
{
    QString normalized = text.trimmed();
    // A full yyyy-MM-dd date takes 10 characters, which also makes the access to index 10 below
    // depend only on the longer-than-10 check.
    if (normalized.size() < 10)
        return {};
    if (normalized.size() > 10 && normalized.at(10) == QLatin1Char(' '))
        normalized[10] = QLatin1Char('T');
    // QDateTime holds milliseconds: cut longer fractions (a floor of the instant) and pad shorter ones.
    static const QRegularExpression fraction(QStringLiteral("^(.{10}T\\d{2}:\\d{2}:\\d{2})\\.(\\d+)(.*)$"));
    const QRegularExpressionMatch match = fraction.match(normalized);
    if (match.hasMatch()) {
        // ".123987" becomes ".123" and ".5" becomes ".500"; whatever follows the digits, such as Z
        // or an offset, is put back unchanged.
        const QString digits = match.captured(2).left(3).leftJustified(3, QLatin1Char('0'));
        normalized = match.captured(1) + QLatin1Char('.') + digits + match.captured(3);
    }
    QDateTime parsed = QDateTime::fromString(normalized, Qt::ISODateWithMs);
    return parsed.isValid() ? parsed : QDateTime();
}

// The first key that parses decides, so an unreadable "date_taken" gives way to "last_date" and so
// on. With none readable the result is 0, which sorts behind rows dated after 1970.
qint64 StudentResultMetrics::dateKey(const QVariantMap &row)
{
    static const char *const keys[] = {"date_taken", "last_date", "date", "completed_at", "submitted_at", "created_at"};
    for (const char *key : keys) {
        const QDateTime parsed = parseDateTime(textOf(row.value(QLatin1String(key))));
        if (parsed.isValid())
            return parsed.toMSecsSinceEpoch();
    }
    return 0;
}

// Two rows with equal keys count as the same result. Within a session the type alone tells rows
// apart, so a second "reading" row of session s1 shares the key "s1|reading" even when its score
// differs. Without a session, the date and the measured values must all match.
QString StudentResultMetrics::resultKey(const QVariantMap &row)
{
    const QString session = textOf(row.value(QStringLiteral("session_id"))).trimmed();
    if (!session.isEmpty())
        return session + QLatin1Char('|') + typeOf(row);
    const auto raw = [&row](const char *key) {
        const QVariant value = row.value(QLatin1String(key));
        return isAbsentValue(value) ? QStringLiteral("null") : textOf(value);
    };
    return QStringList{typeOf(row), QString::number(dateKey(row)), raw("story"), raw("score"), raw("reading_wpm"),
                       raw("lpm")}
        .join(QLatin1Char('|'));
}

// Works in three passes: select and sort, drop repeats, then sort again because merging lesson
// rows can change a date.
QList<QVariantMap> StudentResultMetrics::orderedResults(const QList<QVariantMap> &rows, const QString &studentSlug)
{
    struct Entry
    {
        qsizetype index;
        qint64 key;
    };
    QList<Entry> kept;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString slug = textOf(rows.at(i).value(QStringLiteral("student_slug"))).trimmed();
        // A row that names no student is kept for whichever student is asked about.
        if (slug.isEmpty() || slug == studentSlug)
            kept.append({i, dateKey(rows.at(i))});
    }
    // Newest first; on equal dates the row later in the input comes first. The index settles ties,
    // so the result does not depend on std::sort being unstable.
    std::sort(kept.begin(), kept.end(), [](const Entry &a, const Entry &b) {
        return a.key != b.key ? a.key > b.key : a.index > b.index;
    });

    QList<QVariantMap> result;
    QList<qint64> resultKeys;
    QHash<QString, qsizetype> positionOfKey;
    for (const Entry &entry : std::as_const(kept)) {
        const QVariantMap &row = rows.at(entry.index);
        const QString key = resultKey(row);
        const auto found = positionOfKey.constFind(key);
        // The rows arrive newest first, so the first row seen for a key is the newest and is the
        // one that stays.
        if (found == positionOfKey.cend()) {
            positionOfKey.insert(key, result.size());
            result.append(row);
            resultKeys.append(entry.key);
            continue;
        }
        // A lesson recorded again keeps the time it was first finished.
        const qsizetype position = found.value();
        // With finishes at 500 and 300 for one session, the row from 500 stays but its date
        // becomes 300. Undated repeats have key 0 and must not replace a real date.
        if (typeOf(row) == kLessonDoneType && entry.key > 0 && entry.key < resultKeys.at(position)) {
            result[position].insert(QStringLiteral("date_taken"), utcIsoText(entry.key));
            // Read back from the changed row, so the sort key agrees with what dateKey() will
            // later say; this works because "date_taken" is the first key it tries.
            resultKeys[position] = dateKey(result.at(position));
        }
    }

    // Sorts positions rather than rows, since the dates live in the parallel list resultKeys. The
    // stable sort keeps the earlier order among equal dates.
    QList<qsizetype> order(result.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(),
                     [&resultKeys](qsizetype a, qsizetype b) { return resultKeys.at(a) > resultKeys.at(b); });
    QList<QVariantMap> ordered;
    ordered.reserve(result.size());
    for (qsizetype position : std::as_const(order))
        ordered.append(result.at(position));
    return ordered;
}

std::optional<qint64> StudentResultMetrics::readingWpm(const QVariantMap &row, bool allowScore)
{
    return speedOf(row, {"reading_wpm", "tested_reading_speed", "wpm"}, allowScore);
}

// Prefers "lpm" over the reading keys and always permits the score as a last resort, subject to
// the conditions in speedOf().
std::optional<qint64> StudentResultMetrics::perceptReadingLpm(const QVariantMap &row)
{
    return speedOf(row, {"lpm", "reading_wpm", "wpm"}, true);
}

// A score above 100 gives no value instead of being cut to 100, so metricOf() moves on to an older
// row.
std::optional<qint64> StudentResultMetrics::percent(const QVariantMap &row)
{
    return number(row.value(QStringLiteral("score")), 100.0);
}
