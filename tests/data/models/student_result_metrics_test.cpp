/*
 * Checks how loosely typed result rows become numbers, date keys, session keys and finished
 * display texts. The helpers flatten a computed object into one line of text, so a table row can
 * state its whole expected outcome and a failure shows the full actual state. The tests build up
 * from single values to single rows, then to dates, and end with whole lists filtered for one
 * learner. A _data slot fills columns that its partner fetches by name, so the two must change
 * together. One test changes the time zone of the process and puts it back when it ends.
 */
#include "test_environment.h"

#include "data/models/student_result_metrics.h"

#include <QScopeGuard>
#include <QTest>
#include <QTimeZone>

namespace {

QList<QVariantMap> mapsOf(const QVariantList &list)
{
    QList<QVariantMap> rows;
    for (const QVariant &item : list)
        rows.append(item.toMap());
    return rows;
}

// A missing value becomes "-", which keeps it apart from a real zero, shown as "0".
QString valueText(std::optional<qint64> value)
{
    return value ? QString::number(*value) : QStringLiteral("-");
}

// current/previous/tested of every metric and the completed sessions, in one line.
QString metricsSummary(const StudentResultMetrics &metrics)
{
    const auto all = [](const StudentMetric &m) {
        return m.currentDisplay() + QLatin1Char('/') + m.previousDisplay() + QLatin1Char('/') + m.testedDisplay();
    };
    // The five texts go in through one arg call, which replaces %1 to %5 in a single pass. Metric
    // texts can hold percent signs, as in 70%/60%/--, but no digit follows those, so the second
    // call finds just %6.
    return QStringLiteral("R %1 P %2 C %3 S %4 PS %5 n%6")
        .arg(all(metrics.reading()), all(metrics.perceptReading()), all(metrics.comprehension()),
             all(metrics.spelling()), all(metrics.perceptualSpelling()))
        .arg(metrics.completedSessions());
}

// The results as "id@date_taken", newest first.
QStringList resultsSummary(const QList<QVariantMap> &results)
{
    QStringList out;
    for (const QVariantMap &row : results)
        out.append(row.value(QStringLiteral("id")).toString() + QLatin1Char('@') +
                   row.value(QStringLiteral("date_taken")).toString());
    return out;
}

QVariantMap resultRow(const QString &id, const QString &type, const QString &date, const QVariantMap &extra = {})
{
    QVariantMap row = extra;
    row.insert(QStringLiteral("id"), id);
    row.insert(QStringLiteral("type"), type);
    // An empty date leaves the key out altogether, which is how a table row gets an undated result
    // or one dated by created_at alone.
    if (!date.isEmpty())
        row.insert(QStringLiteral("date_taken"), date);
    return row;
}

qint64 utcMs(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc()).toMSecsSinceEpoch();
}

// Built without a zone, so Qt reads the fields in the machine's local zone. Date texts that carry
// no offset must land on this same instant.
qint64 localMs(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toMSecsSinceEpoch();
}

} // namespace

class StudentResultMetricsTest : public QObject
{
    Q_OBJECT

private slots:
    void number_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("max");
        QTest::addColumn<QString>("expected");
        // A negative maximum marks a row without an upper bound; number() turns it into an empty
        // optional.
        const double none = -1;
        QTest::newRow("absent") << QVariant() << none << "-";
        QTest::newRow("null") << QVariant::fromValue(nullptr) << none << "-";
        QTest::newRow("empty text") << QVariant(QString()) << none << "-";
        QTest::newRow("word") << QVariant("fast") << none << "-";
        QTest::newRow("nan text") << QVariant("nan") << none << "-";
        QTest::newRow("infinite") << QVariant(qInf()) << none << "-";
        QTest::newRow("negative") << QVariant(-3) << none << "-";
        // QVariant would convert true to 1, so the type has to matter as well as the converted
        // value.
        QTest::newRow("boolean") << QVariant(true) << none << "-";
        QTest::newRow("half rounds up") << QVariant(85.5) << none << "86";
        QTest::newRow("rounds down") << QVariant(119.4) << none << "119";
        QTest::newRow("padded text") << QVariant(" 42.5 ") << none << "43";
        QTest::newRow("above bound") << QVariant(105) << 100.0 << "-";
        // The bound applies to the value as given: 99.5 is under 100 and then rounds to 100,
        // whereas 100.2 is refused although it would round to 100 as well.
        QTest::newRow("rounds onto bound") << QVariant(99.5) << 100.0 << "100";
        QTest::newRow("bound before rounding") << QVariant(100.2) << 100.0 << "-";
        // No qint64 can hold this value, and casting such a double is undefined behaviour in C++,
        // so it has to be ruled out before the conversion.
        QTest::newRow("beyond 64 bits") << QVariant(1e300) << none << "-";
    }
    void number()
    {
        QFETCH(QVariant, value);
        QFETCH(double, max);
        QFETCH(QString, expected);
        const auto bound = max < 0 ? std::nullopt : std::optional<double>(max);
        QCOMPARE(valueText(StudentResultMetrics::number(value, bound)), expected);
    }

    // Reading speed, perceptual reading speed and percentage of one row.
    void rowReadings_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("expected");
        // An empty reading_wpm does not end the search: wpm is tried next, and 87.6 rounds to 88.
        // It also serves the perceptual speed here, as the row has no lpm.
        QTest::newRow("empty wpm falls to wpm") << QVariantMap{{"reading_wpm", ""}, {"wpm", 87.6}} << "88 88 -";
        QTest::newRow("tested speed key") << QVariantMap{{"tested_reading_speed", "120"}} << "120 - -";
        QTest::newRow("lpm first") << QVariantMap{{"lpm", 31}, {"reading_wpm", 90}} << "90 31 -";
        // With zero questions a score can be a speed as well as a percentage, so 74 appears in all
        // three places. Ten questions, or a remote home task as the source, leave it as a
        // percentage alone.
        QTest::newRow("score as speed") << QVariantMap{{"total_questions", 0}, {"score", 74}} << "74 74 74";
        QTest::newRow("score with questions")
            << QVariantMap{{"total_questions", 10}, {"score", 74}} << "- - 74";
        QTest::newRow("score of a home task")
            << QVariantMap{{"source", "remote_home_task"}, {"score", 74}} << "- - 74";
        QTest::newRow("negative score") << QVariantMap{{"score", -3}} << "- - -";
        QTest::newRow("score above 100") << QVariantMap{{"score", 105}} << "105 105 -";
    }
    void rowReadings()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, expected);
        const QString actual = valueText(StudentResultMetrics::readingWpm(row)) + QLatin1Char(' ') +
                               valueText(StudentResultMetrics::perceptReadingLpm(row)) + QLatin1Char(' ') +
                               valueText(StudentResultMetrics::percent(row));
        QCOMPARE(actual, expected);
    }

    void scoreFallbackCanBeRefused()
    {
        const QVariantMap row{{"score", 74}};
        QCOMPARE(StudentResultMetrics::readingWpm(row, true), std::optional<qint64>(74));
        QCOMPARE(StudentResultMetrics::readingWpm(row, false), std::nullopt);
    }

    void dateKey_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("utc") << QVariantMap{{"date_taken", "2025-03-01T08:15:00Z"}} << utcMs(2025, 3, 1, 8, 15);
        QTest::newRow("offset") << QVariantMap{{"date_taken", "2025-03-01T10:15:00+02:00"}}
                                << utcMs(2025, 3, 1, 8, 15);
        // Digits past the third are cut and not rounded: .1239 gives 123 ms, not 124. A shorter
        // fraction is scaled, so .5 means 500 ms and not 5.
        QTest::newRow("long fraction floors")
            << QVariantMap{{"date_taken", "2025-03-01T08:15:00.1239Z"}} << utcMs(2025, 3, 1, 8, 15, 0, 123);
        QTest::newRow("short fraction") << QVariantMap{{"date_taken", "2025-03-01T08:15:00.5Z"}}
                                        << utcMs(2025, 3, 1, 8, 15, 0, 500);
        QTest::newRow("blank separator, local")
            << QVariantMap{{"date_taken", "2025-03-01 08:15:00"}} << localMs(2025, 3, 1, 8, 15);
        QTest::newRow("plain date, local") << QVariantMap{{"date", "2025-03-01"}} << localMs(2025, 3, 1);
        QTest::newRow("unreadable first key skipped")
            << QVariantMap{{"date_taken", "soon"}, {"last_date", "2025-03-01T08:15:00Z"}} << utcMs(2025, 3, 1, 8, 15);
        QTest::newRow("created_at only") << QVariantMap{{"created_at", "2024-12-31T23:00:00Z"}}
                                         << utcMs(2024, 12, 31, 23, 0);
        // A number is not taken as an instant, so this row gets 0, the key of an undated one.
        QTest::newRow("epoch number") << QVariantMap{{"date_taken", 1700000000000LL}} << qint64(0);
        QTest::newRow("undated") << QVariantMap{{"score", 5}} << qint64(0);
    }
    void dateKey()
    {
        QFETCH(QVariantMap, row);
        QFETCH(qint64, expected);
        QCOMPARE(StudentResultMetrics::dateKey(row), expected);
    }

    // The one-pass reading gives dateKey's values, also for local times on days the clocks change.
    void dateKeysMatchDateKeyAcrossClockChanges()
    {
        const QByteArray savedZone = qgetenv("TZ");
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        // QCOMPARE and QFAIL return from the function at once, so a guard is needed to restore the
        // zone on those paths too. Otherwise later tests would run in a foreign zone.
        const auto restoreZone = qScopeGuard([&] {
            if (hadZone)
                qputenv("TZ", savedZone);
            else
                qunsetenv("TZ");
        });
        // Each zone comes with days around which local time can behave oddly. Sao Paulo skips
        // midnight itself, Lord Howe moves by half an hour, Apia left out 30 December 2011
        // entirely and Kathmandu moved by 15 minutes in 1986. UTC is the plain case.
        const struct
        {
            const char *zone;
            QList<QDate> days;
        } zones[] = {
            {"Europe/London", {QDate(2025, 3, 30), QDate(2025, 10, 26)}},
            {"America/Sao_Paulo", {QDate(2018, 11, 4), QDate(2019, 2, 17)}},
            {"America/Havana", {QDate(2025, 3, 9), QDate(2025, 11, 2)}},
            {"Australia/Lord_Howe", {QDate(2025, 4, 6), QDate(2025, 10, 5)}},
            {"Pacific/Apia", {QDate(2011, 12, 30)}},
            {"Asia/Kathmandu", {QDate(1986, 1, 1)}},
            {"UTC", {QDate(2025, 3, 1)}},
        };
        for (const auto &zone : zones) {
            qputenv("TZ", zone.zone);
            QList<QVariantMap> rows;
            for (const QDate &around : zone.days) {
                // The neighbouring days are covered too. Each day gives one plain date and 96
                // quarter-hour times in three spellings, so 289 rows, or 867 for the three days.
                for (QDate day = around.addDays(-1); day <= around.addDays(1); day = day.addDays(1)) {
                    const QString date = day.toString(Qt::ISODate);
                    rows.append({{"date", date}});
                    for (int minute = 0; minute < 24 * 60; minute += 15) {
                        const QString time = QStringLiteral("%1:%2:07").arg(minute / 60, 2, 10, QLatin1Char('0'))
                                                 .arg(minute % 60, 2, 10, QLatin1Char('0'));
                        rows.append({{"date_taken", date + QLatin1Char('T') + time}});
                        rows.append({{"created_at", date + QLatin1Char(' ') + time + QStringLiteral(".25")}});
                        rows.append({{"date_taken", date + QLatin1Char('T') + time + QStringLiteral(".123456-03:30")}});
                    }
                }
            }
            // Spellings at the edge of the format, such as hour 24, 30 February, a lower-case t or
            // a non-ASCII digit. Each row also holds a second date, so both functions must agree
            // on whether to fall through to it.
            for (const char *odd : {"2025-03-01T24:00:00", "2025-02-30T08:00:00", "2025-03-01t08:15:00",
                                    "2025-03-01T08:15:00z", "2025-03-01T08:15:00+2", "2025-03-01T08:15:00+0200",
                                    "2025-03-01T08:15:00+24:00", "2025-03-01T08:15:60", "2025-03-01T08:15",
                                    "2025-03-01T08:15:00.", "2025-03-01T08:15:00.5Zx", " 2025-03-01 ", "0000-01-01",
                                    "1850-06-01T12:00:00", "3100-06-01T12:00:00", "\u0662025-03-01T08:15:00Z"})
                rows.append({{"date_taken", QString::fromUtf8(odd)}, {"date", "2025-03-02T00:00:00Z"}});
            rows.append({{"date_taken", 1700000000000LL}});

            const QList<qint64> keys = StudentResultMetrics::dateKeys(rows);
            QCOMPARE(keys.size(), rows.size());
            // A local time the clocks pass twice may be placed at either instant (the C library
            // picks one from the conversions before it): any instant showing that local time counts.
            const auto showsLocalTime = [](const QVariantMap &row, qint64 key) {
                // Rows with two keys get no leeway, since their date could come from either key;
                // they must match dateKey exactly.
                if (row.size() != 1)
                    return false;
                const QDateTime parsed = StudentResultMetrics::parseDateTime(row.first().toString());
                const QDateTime placed = QDateTime::fromMSecsSinceEpoch(key);
                return parsed.timeSpec() == Qt::LocalTime && placed.date() == parsed.date()
                    && placed.time() == parsed.time();
            };
            for (qsizetype i = 0; i < rows.size(); ++i) {
                const qint64 expected = StudentResultMetrics::dateKey(rows.at(i));
                // Both keys must show the written time, not just the one from dateKeys. In London
                // on 26 October 2025, 01:15 occurs twice, one hour apart, and two keys that differ
                // by that hour are accepted.
                if (keys.at(i) == expected
                    || (showsLocalTime(rows.at(i), keys.at(i)) && showsLocalTime(rows.at(i), expected)))
                    continue;
                QStringList texts;
                for (const QVariant &value : rows.at(i))
                    texts.append(value.toString());
                QFAIL(qPrintable(QStringLiteral("%1: %2 gives %3, not %4")
                                     .arg(QString::fromLatin1(zone.zone), texts.join(QStringLiteral(" / ")))
                                     .arg(keys.at(i))
                                     .arg(expected)));
            }
        }
    }

    // A session id and type are enough for a key. Both are trimmed and the type is lower-cased, so
    // " Reading " and "reading" of one session meet. Without a session id, the row's own values
    // make up the key.
    void resultKey()
    {
        QCOMPARE(StudentResultMetrics::resultKey({{"session_id", " s1 "}, {"type", " Reading "}}),
                 QStringLiteral("s1|reading"));
        QCOMPARE(StudentResultMetrics::resultKey(
                     {{"type", "spelling"}, {"date_taken", "2025-03-01T08:15:00Z"}, {"score", 80}, {"story", ""}}),
                 QStringLiteral("spelling|%1||80|null|null").arg(utcMs(2025, 3, 1, 8, 15)));
    }

    void metrics_data()
    {
        QTest::addColumn<QVariantList>("rows");
        QTest::addColumn<QVariantMap>("student");
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QString>("summary");

        const QString mon = QStringLiteral("2025-03-03T08:15:00Z");
        const QString tue = QStringLiteral("2025-03-04T09:00:00+02:00");
        const QString wed = QStringLiteral("2025-03-05T09:00:00Z");
        const QString allEmpty = QStringLiteral("R --/--/-- P --/--/-- C --/--/-- S --/--/-- PS --/--/-- n0");

        QTest::newRow("nothing") << QVariantList{} << QVariantMap{} << QStringList{} << allEmpty;
        // With no rows at all, the record's tested speeds fill both the current and the tested
        // place, while previous stays empty.
        QTest::newRow("tested speeds from the record")
            << QVariantList{} << QVariantMap{{"tested_reading_speed", 95}, {"tested_percep_reading_wpm", "30"}}
            << QStringList{} << "R 95/--/95 P 30/--/30 C --/--/-- S --/--/-- PS --/--/-- n0";
        // Both rows share session and type and so count as one result. Tuesday's row stays
        // although it comes first in the input, and the dropped 80 does not become a previous
        // value.
        QTest::newRow("newer row of a session wins")
            << QVariantList{resultRow("a", "reading", tue, {{"session_id", "s1"}, {"reading_wpm", 90}}),
                            resultRow("b", "reading", mon, {{"session_id", "s1"}, {"reading_wpm", 80}})}
            << QVariantMap{} << QStringList{"a@" + tue} << "R 90/--/-- P --/--/-- C --/--/-- S --/--/-- PS --/--/-- n0";
        // The capital and the trailing blank in the type do not split the session. At equal times
        // the row later in the input replaces the earlier one, so 80 stays.
        QTest::newRow("equal times: later input wins")
            << QVariantList{resultRow("a", "reading", mon, {{"session_id", "s1"}, {"reading_wpm", 90}}),
                            resultRow("b", "Reading ", mon, {{"session_id", "s1"}, {"reading_wpm", 80}})}
            << QVariantMap{} << QStringList{"b@" + mon} << "R 80/--/-- P --/--/-- C --/--/-- S --/--/-- PS --/--/-- n0";
        // The newer row "tue" stays but takes over Monday's time, rewritten in UTC with
        // milliseconds. Sessions s1 and s2 remain, hence n2 from three rows.
        QTest::newRow("lesson recorded twice keeps the first time")
            << QVariantList{resultRow("mon", "lesson_done", mon, {{"session_id", "s1"}}),
                            resultRow("tue", "lesson_done", tue, {{"session_id", "s1"}}),
                            resultRow("wed", "lesson_done", wed, {{"session_id", "s2"}})}
            << QVariantMap{} << QStringList{"wed@" + wed, "tue@2025-03-03T08:15:00.000Z"}
            << "R --/--/-- P --/--/-- C --/--/-- S --/--/-- PS --/--/-- n2";
        // The learner is amy. A slug is trimmed but its case matters, so " amy " counts and Amy
        // does not; a blank or missing slug counts as hers. Of 70, 60 and 50, the newest two
        // become current and previous.
        QTest::newRow("only this learner's rows")
            << QVariantList{resultRow("other", "spelling", wed, {{"student_slug", "ben"}, {"score", 10}}),
                            resultRow("case", "spelling", wed, {{"student_slug", "Amy"}, {"score", 20}}),
                            resultRow("mine", "spelling", tue, {{"student_slug", " amy "}, {"score", 70}}),
                            resultRow("blank", "spelling", mon, {{"student_slug", ""}, {"score", 60}}),
                            resultRow("none", "spelling", "2025-03-02T08:00:00Z", {{"score", 50}})}
            << QVariantMap{} << QStringList{"mine@" + tue, "blank@" + mon, "none@2025-03-02T08:00:00Z"}
            << "R --/--/-- P --/--/-- C --/--/-- S 70%/60%/-- PS --/--/-- n0";
        // The input order 70, 90, 80 is sorted by date into 90, 80, 70. The reading test counts as
        // an ordinary reading and also supplies the tested value, so 80 appears twice.
        QTest::newRow("previous is the second newest")
            << QVariantList{resultRow("1", "reading", mon, {{"wpm", 70}}), resultRow("3", "reading", wed, {{"wpm", 90}}),
                            resultRow("2", "reading_test", tue, {{"wpm", 80}})}
            << QVariantMap{} << QStringList{"3@" + wed, "2@" + tue, "1@" + mon}
            << "R 90/80/80 P --/--/-- C --/--/-- S --/--/-- PS --/--/-- n0";
        QTest::newRow("record's tested speed wins over a reading test")
            << QVariantList{resultRow("t", "reading_test", tue, {{"wpm", 80}})}
            << QVariantMap{{"tested_reading_speed", 95}} << QStringList{"t@" + tue}
            << "R 80/--/95 P --/--/-- C --/--/-- S --/--/-- PS --/--/-- n0";
        // created_at places a row in the order but is not copied into date_taken, so its summary
        // stays "created@". The undated row sorts behind both dated ones.
        QTest::newRow("created_at orders; undated last")
            << QVariantList{resultRow("undated", "comp", QString(), {{"score", 40}}),
                            resultRow("created", "comprehension", QString(),
                                      {{"created_at", "2025-03-06T08:00:00Z"}, {"score", 90}}),
                            resultRow("dated", "comprehension", mon, {{"score", 70}})}
            << QVariantMap{} << QStringList{"created@", "dated@" + mon, "undated@"}
            << "R --/--/-- P --/--/-- C 90%/70%/-- S --/--/-- PS --/--/-- n0";
        // The _adv row stays in the results but feeds none of the five metrics. The two Monday
        // rows tie, and the one later in the input is listed first.
        QTest::newRow("sight words are not perceptual spelling")
            << QVariantList{resultRow("adv", "perceptual_spelling_adv", wed, {{"score", 90}}),
                            resultRow("ps", "perceptual_spelling", mon, {{"score", 99.5}}),
                            resultRow("pr", "perceptual_reading_lpm", mon, {{"lpm", 33}})}
            << QVariantMap{} << QStringList{"adv@" + wed, "pr@" + mon, "ps@" + mon}
            << "R --/--/-- P 33/--/-- C --/--/-- S --/--/-- PS 100%/--/-- n0";
    }
    void metrics()
    {
        QFETCH(QVariantList, rows);
        QFETCH(QVariantMap, student);
        QFETCH(QStringList, results);
        QFETCH(QString, summary);
        const QList<QVariantMap> input = mapsOf(rows);
        // Compared at the end to show that the input rows stay as they were, even where a repeated
        // lesson gets another date in the results.
        const QList<QVariantMap> before = input;
        const StudentResultMetrics metrics(input, QStringLiteral("amy"),
                                           student.isEmpty() ? std::nullopt : std::optional<QVariantMap>(student));
        QCOMPARE(resultsSummary(metrics.results()), results);
        QCOMPARE(metricsSummary(metrics), summary);
        QCOMPARE(input, before);
    }
};

KESTROVA_GUILESS_TEST_MAIN(StudentResultMetricsTest)
#include "student_result_metrics_test.moc"
