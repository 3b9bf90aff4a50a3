/*
 * Turns stored result rows, each a map from field name to variant, into what the report card
 * shows: sessions, filter matches, icons and texts. The unnamed helpers read single fields and
 * treat a missing field and a stored null alike. Grouping buckets rows by session key, then orders
 * sessions and their rows by date key. The text functions first reduce a field to an optional
 * number and then format it, so an unreadable value ends as "--" or as no line. Nothing is kept
 * between calls except constant tables, so the functions can be called in any order.
 */
#include "features/reports/report_cards/report_card_rows.h"

#include "data/models/student_result_metrics.h"
#include "core/utils/json_read.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Joins two parts of one text with a bullet and a space on either side, as in "85% • 17/20".
const QString kRowSeparator = QStringLiteral(" \u2022 ");

// QVariantMap::value() gives an invalid variant for a missing key, so this one test covers both a
// field that is not there and one stored as null.
bool isAbsentValue(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// The session a row belongs to, or an empty string for none, which the grouping takes as "leave
// this row out". A blank value does not end the search: with session_id "  " and sessionId "a1 "
// the result is "a1".
QString sessionKeyOf(const QVariantMap &row)
{
    static const QString keys[] = {QStringLiteral("session_id"), QStringLiteral("sessionId")};
    for (const QString &key : keys) {
        const auto found = row.constFind(key);
        if (found == row.constEnd())
            continue;
        QString text = textOf(*found).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString storedTypeOf(const QVariantMap &row)
{
    return textOf(row.value(QStringLiteral("type")));
}

// A blank "story" falls through to "story_label", and only when both are blank does the translated
// placeholder stand in, so the result lines have a name to show.
QString storyOf(const QVariantMap &row, const KestrovaCopy &copy)
{
    for (const char *key : {"story", "story_label"}) {
        const QString text = textOf(row.value(QLatin1String(key))).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return copy.text(QStringLiteral("reportCard.unknown"));
}

QString dateLineOf(const QVariantMap &row, const KestrovaCopy &copy)
{
    // "date" is read only when "date_taken" is missing or null. A "date_taken" that is present but
    // cannot be parsed leads to the "unavailable" text below, not to the second field.
    QVariant value = row.value(QStringLiteral("date_taken"));
    if (isAbsentValue(value))
        value = row.value(QStringLiteral("date"));
    const QDateTime moment = StudentResultMetrics::parseDateTime(textOf(value));
    if (!moment.isValid())
        return copy.text(QStringLiteral("reportCard.dateUnavailable"));
    // The moment is shown in the device's time zone. Month names come from the default QLocale,
    // while the "unavailable" text above comes from `copy`.
    return QLocale().toString(moment.toLocalTime(), QStringLiteral("d MMM yyyy, HH:mm"));
}

// Both arguments must hold a value, as they are dereferenced unchecked; resultDetailLines calls
// this only under hasCounts. The separator is included, so the text can be appended directly: 17
// and 20 give " • 17/20".
QString countsText(std::optional<qint64> correct, std::optional<qint64> total)
{
    return kRowSeparator + QString::number(*correct) + QLatin1Char('/') + QString::number(*total);
}

} // namespace

// A larger key means a newer row; the grouping below sorts on that.
qint64 dateSortKey(const QVariantMap &row)
{
    return StudentResultMetrics::dateKey(row);
}

// Rows dated A:10, B:30, A:20 form group A with newest 20 and group B with newest 30. The result
// is B first, then A with its rows in the order 20, 10.
QList<ReportCardSession> groupMergedReportCardResults(const QList<QVariantMap> &rows)
{
    // Each row's date is read once, and rows are copied only into the result: a learner may have
    // years of rows and the screen groups them on every build.
    struct DatedRow
    {
        qint64 date;
        // A position in `rows` when held by a group, and a position in `groups` when used in
        // `order` below.
        qsizetype index;
    };
    struct Group
    {
        QString key;
        // The highest date key in the group, never below 0, which places the whole session among
        // the others.
        qint64 newest = 0;
        std::vector<DatedRow> rows;
    };
    std::vector<Group> groups;
    // Maps a session key to a position in `groups`. A pointer would not do, because push_back may
    // move the groups to new memory.
    QHash<QString, qsizetype> indexOf;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariantMap &row = rows.at(i);
        QString key = sessionKeyOf(row);
        if (key.isEmpty())
            continue;
        auto found = indexOf.constFind(key);
        if (found == indexOf.constEnd()) {
            // The map entry is made before the group is added, so the current size is the position
            // the new group will get. The key must also be copied into the map here, before the
            // next line moves it away.
            found = indexOf.insert(key, qsizetype(groups.size()));
            groups.push_back(Group{std::move(key), 0, {}});
        }
        Group &group = groups[size_t(*found)];
        const qint64 date = dateSortKey(row);
        group.newest = std::max(group.newest, date);
        group.rows.push_back(DatedRow{date, i});
    }

    // The comparison is strict, as the sort requires. Equal dates count as ties, and stable_sort
    // leaves those in input order, so the same rows come out in the same order on each build.
    const auto newerFirst = [](const auto &a, const auto &b) { return a.date > b.date; };
    // Sorts small date and index pairs instead of the groups themselves, which carry their row
    // lists.
    std::vector<DatedRow> order;
    order.reserve(groups.size());
    for (size_t g = 0; g < groups.size(); ++g)
        order.push_back(DatedRow{groups[g].newest, qsizetype(g)});
    std::stable_sort(order.begin(), order.end(), newerFirst);

    QList<ReportCardSession> sessions;
    sessions.reserve(qsizetype(groups.size()));
    for (const DatedRow &entry : order) {
        Group &group = groups[size_t(entry.index)];
        std::stable_sort(group.rows.begin(), group.rows.end(), newerFirst);
        ReportCardSession session{group.key, {}};
        session.rows.reserve(qsizetype(group.rows.size()));
        // The only place where whole rows are copied; until here a group knows its rows by index.
        for (const DatedRow &dated : group.rows)
            session.rows.append(rows.at(dated.index));
        sessions.append(std::move(session));
    }
    return sessions;
}

// Built on the first call and alive until the program ends, so callers may keep the reference.
// Each key needs its own branch in matchesType: a filter added here alone would match no row.
const QList<ResultFilterKey> &resultFilterKeys()
{
    static const QList<ResultFilterKey> keys{
        {QStringLiteral("reading"), QStringLiteral("Reading"), QStringLiteral("reportCard.filterReading")},
        {QStringLiteral("comp"), QStringLiteral("Comprehension"), QStringLiteral("reportCard.filterComprehension")},
        {QStringLiteral("spelling"), QStringLiteral("Spelling"), QStringLiteral("reportCard.filterSpelling")},
        {QStringLiteral("percSpell"), QStringLiteral("Perc Spelling"), QStringLiteral("reportCard.filterPercSpelling")},
        {QStringLiteral("percRead"), QStringLiteral("Perc Reading"), QStringLiteral("reportCard.filterPercReading")},
        {QStringLiteral("eyeK"), QStringLiteral("EyeK"), QString()},
        {QStringLiteral("writeWords"), QStringLiteral("WriteWords"), QString()},
    };
    return keys;
}

bool matchesType(const QVariantMap &row, const QString &filterKey)
{
    // A row without a type belongs to no filter.
    const auto value = row.constFind(QStringLiteral("type"));
    if (value == row.constEnd() || isAbsentValue(*value))
        return false;
    const QString type = textOf(*value);
    // Compares the whole name with regard to case: "percSpell" accepts "perceptual_spelling_adv",
    // while "Spelling" fits no filter.
    const auto is = [&type](const char *name) { return type == QLatin1String(name); };
    if (filterKey == QLatin1String("reading"))
        return is("reading") || is("reading_test");
    if (filterKey == QLatin1String("comp"))
        return is("comprehension") || is("comp");
    if (filterKey == QLatin1String("spelling"))
        return is("spelling");
    if (filterKey == QLatin1String("percSpell"))
        return is("perceptual_spelling") || is("perceptual_spelling_adv");
    if (filterKey == QLatin1String("percRead"))
        return is("perceptual_reading") || is("perceptual_reading_lpm");
    if (filterKey == QLatin1String("eyeK"))
        return is("eye_kinetics_done");
    if (filterKey == QLatin1String("writeWords"))
        return is("write_words_done");
    // An unknown filter key matches nothing; it does not mean "all rows".
    return false;
}

// Only the four types listed get a name of their own. The rest are upper-cased as they stand,
// underscores included, so "reading_test" becomes "READING_TEST".
QString displayResultTypeLabel(const QString &type)
{
    if (type == QLatin1String("perceptual_reading_lpm"))
        return QStringLiteral("PERCEPTUAL READING ADVANCED");
    if (type == QLatin1String("perceptual_reading"))
        return QStringLiteral("PERCEPTUAL READING");
    if (type == QLatin1String("eye_kinetics_done"))
        return QStringLiteral("EYE KINETICS");
    if (type == QLatin1String("write_words_done"))
        return QStringLiteral("WRITE WORDS");
    return type.toUpper();
}

// The two exact names come first, then parts of names in a fixed order. A type holding two of the
// parts takes the earlier one: "reading_comp" would get the book, not the quiz icon.
ResultTypeIcon iconForType(const QString &type)
{
    if (type == QLatin1String("eye_kinetics_done"))
        return ResultTypeIcon::eye;
    if (type == QLatin1String("write_words_done"))
        return ResultTypeIcon::pen;
    if (type.contains(QLatin1String("reading")))
        return ResultTypeIcon::book;
    if (type.contains(QLatin1String("spell")))
        return ResultTypeIcon::spellCheck;
    if (type.contains(QLatin1String("comp")))
        return ResultTypeIcon::quiz;
    return ResultTypeIcon::school;
}

std::optional<qint64> resultAsInt(const QVariant &value)
{
    if (isAbsentValue(value))
        return std::nullopt;
    // Integers skip the route through double, which cannot hold every whole number above 2^53
    // exactly.
    if (isIntegerVariant(value))
        return value.toLongLong();
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        // Casting a double outside the range of qint64, or one that is not finite, is undefined
        // behaviour. The limit lies a little below 2^63, about 9.22e18, so the rounded number
        // still fits.
        if (!std::isfinite(number) || std::fabs(number) >= 9.0e18)
            return std::nullopt;
        // 2.5 becomes 3 and -2.5 becomes -3.
        return static_cast<qint64>(std::round(number));
    }
    bool ok = false;
    // Text must be a whole number in full: " 12 " gives 12, but "12.5" gives none, although the
    // double 12.5 would give 13.
    const qint64 parsed = textOf(value).trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return parsed;
}

// Widens the whole percentage to a double, the type formatPercentValue takes, and passes a missing
// one on as none.
std::optional<double> percentMetricValue(const QVariantMap &row)
{
    const std::optional<qint64> value = StudentResultMetrics::percent(row);
    if (!value)
        return std::nullopt;
    return static_cast<double>(*value);
}

QString formatPercentValue(std::optional<double> value)
{
    // A NaN or infinite value is shown like a missing one, since it could not be cast to an
    // integer below. 84.5 is shown as "85%".
    if (!value || !std::isfinite(*value))
        return QStringLiteral("--");
    return QString::number(static_cast<qint64>(std::round(*value))) + QLatin1Char('%');
}

QString formatNumericValue(std::optional<qint64> value, const QString &unit)
{
    // Zero is a real value and prints as "0 WPM"; only an empty optional prints the dashes, and
    // then without a unit.
    if (!value)
        return QStringLiteral("--");
    return QString::number(*value) + QLatin1Char(' ') + unit;
}

// The type picks the badge: a speed for the reading types, the "done" word for types ending in
// "done", and the stored score for the rest.
QString resultTrailingLabel(const QVariantMap &row, const KestrovaCopy &copy)
{
    const QString advanced = copy.text(QStringLiteral("reportCard.advanced"));
    const QString done = copy.text(QStringLiteral("reportCard.done"));
    const QString type = storedTypeOf(row);
    if (type == QLatin1String("perceptual_reading_lpm")) {
        const std::optional<qint64> lpm = StudentResultMetrics::perceptReadingLpm(row);
        // With 120 the badge reads "120 LPM • " and the word for advanced; without a speed that
        // word stands alone.
        return lpm ? QString::number(*lpm) + QStringLiteral(" LPM") + kRowSeparator + advanced : advanced;
    }
    if (type == QLatin1String("perceptual_reading")) {
        const std::optional<qint64> lpm = StudentResultMetrics::perceptReadingLpm(row);
        return lpm ? QString::number(*lpm) + QStringLiteral(" LPM") : done;
    }
    if (type == QLatin1String("reading") || type == QLatin1String("reading_test")) {
        const std::optional<qint64> wpm = StudentResultMetrics::readingWpm(row);
        // Unlike formatNumericValue, the unit stays when the speed is missing: "-- WPM".
        return (wpm ? QString::number(*wpm) : QStringLiteral("--")) + QStringLiteral(" WPM");
    }
    // Has to come before the score below, or "eye_kinetics_done" without a score would show "--%".
    if (type.endsWith(QLatin1String("done")))
        return done;
    const QVariant score = row.value(QStringLiteral("score"));
    // The score is printed as stored, without rounding: 84.5 shows as "84.5%", where the detail
    // lines show whole percentages.
    return (isAbsentValue(score) ? QStringLiteral("--") : textOf(score)) + QLatin1Char('%');
}

// Types with a learner-wide metric get the result line and a comparison line, then return. The
// others get a file or score line and, where points were awarded, an XP line.
QStringList resultDetailLines(const StudentResultMetrics &metrics, const QVariantMap &row, const KestrovaCopy &copy)
{
    // A function, so the story and the translated text are looked up only for the two types that
    // show them.
    const auto file = [&copy, &row] {
        return copy.text(QStringLiteral("reportCard.file"), {{QStringLiteral("name"), storyOf(row, copy)}});
    };
    const QString type = StudentResultMetrics::typeOf(row);
    const std::optional<qint64> correct = resultAsInt(row.value(QStringLiteral("correct_answers")));
    const std::optional<qint64> total = resultAsInt(row.value(QStringLiteral("total_questions")));
    const bool hasCounts = correct.has_value() && total.has_value();

    QStringList lines{dateLineOf(row, copy)};
    // Added before the metric part so that the file name stands between the date and the result.
    if (type == QLatin1String("perceptual_spelling"))
        lines << file();

    const bool reading = type == QLatin1String("reading") || type == QLatin1String("reading_test");
    const bool perceptReading = type == QLatin1String("perceptual_reading") || type == QLatin1String("perceptual_reading_lpm");
    // Stays null for a type without a learner-wide metric, which sends the row to the general part
    // at the end. It points into `metrics` and is used only during this call.
    const StudentMetric *metric = nullptr;
    if (reading)
        metric = &metrics.reading();
    else if (perceptReading)
        metric = &metrics.perceptReading();
    else if (type == QLatin1String("comp") || type == QLatin1String("comprehension"))
        metric = &metrics.comprehension();
    else if (type == QLatin1String("spelling"))
        metric = &metrics.spelling();
    else if (type == QLatin1String("perceptual_spelling"))
        metric = &metrics.perceptualSpelling();

    if (metric) {
        QString value;
        if (reading)
            value = formatNumericValue(StudentResultMetrics::readingWpm(row), QStringLiteral("WPM"));
        else if (perceptReading)
            value = formatNumericValue(StudentResultMetrics::perceptReadingLpm(row), QStringLiteral("LPM"));
        else
            value = formatPercentValue(percentMetricValue(row));
        // The counts are added only when there was at least one question: 8 of 10 gives "95 WPM •
        // 8/10", while a total of 0 leaves "95 WPM".
        if (hasCounts && *total >= 1)
            value += countsText(correct, total);
        lines << copy.text(QStringLiteral("reportCard.thisResult"), {{QStringLiteral("value"), value}});

        // Speeds carry a unit and a separate tested figure. The other metrics supply their own
        // display texts and have no tested column here.
        if (reading || perceptReading) {
            const QString unit = reading ? QStringLiteral("WPM") : QStringLiteral("LPM");
            lines << copy.text(QStringLiteral("reportCard.currentTestedPrevious"),
                               {{QStringLiteral("current"), formatNumericValue(metric->current, unit)},
                                {QStringLiteral("tested"), formatNumericValue(metric->tested, unit)},
                                {QStringLiteral("previous"), formatNumericValue(metric->previous, unit)}});
        } else {
            lines << copy.text(QStringLiteral("reportCard.currentPrevious"),
                               {{QStringLiteral("current"), metric->currentDisplay()},
                                {QStringLiteral("previous"), metric->previousDisplay()}});
        }
        return lines;
    }

    if (type == QLatin1String("perceptual_spelling_adv")) {
        lines << file();
        return lines;
    }
    // Types ending in "done" have no score to show, so "eye_kinetics_done" goes straight from the
    // date to its points.
    if (!type.endsWith(QLatin1String("done"))) {
        QString value = formatPercentValue(percentMetricValue(row));
        if (hasCounts)
            value += countsText(correct, total);
        lines << copy.text(QStringLiteral("reportCard.score"), {{QStringLiteral("value"), value}});
    }
    // Reached only by types without a metric. Missing, unreadable, zero or negative points add no
    // line.
    const std::optional<qint64> xp = resultAsInt(row.value(QStringLiteral("xp_awarded")));
    if (xp && *xp >= 1)
        lines << QStringLiteral("XP: ") + QString::number(*xp);
    return lines;
}
