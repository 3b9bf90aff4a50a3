/*
 * Tests the functions that turn raw result rows into what a report card shows: sessions grouped by
 * date, type filters, badges, icons and detail lines. Rows are plain maps with loosely typed
 * values, so much of the tables is about missing, null, textual or out-of-range input. The
 * functions are called directly on built rows, without a backend or session. The time zone is
 * fixed once before the first test, because the expected date lines are written in local time.
 */
#include "test_environment.h"

#include "features/reports/report_cards/report_card_rows.h"
#include "data/models/student_result_metrics.h"

#include <QTest>

#include <ctime>

namespace {

// Builds a row from key and value pairs. A key given with QVariant() is present but null, which is
// not the same input as a key left out, and the detail line tests use both.
QVariantMap resultRow(std::initializer_list<std::pair<QString, QVariant>> entries)
{
    QVariantMap row;
    for (const auto &entry : entries)
        row.insert(entry.first, entry.second);
    return row;
}

// Counts back from the real current day and writes local time without an offset. The grouping test
// depends only on the order of the dates, so it gives the same result on any day.
QString isoDaysAgo(int days, int hour = 9)
{
    return QDateTime(QDate::currentDate().addDays(-days), QTime(hour, 0)).toString(Qt::ISODate);
}

// Keeps the order of the sessions, so comparing the keys checks the sorting as well as the
// grouping.
QStringList sessionKeys(const QList<ReportCardSession> &sessions)
{
    QStringList keys;
    for (const ReportCardSession &session : sessions)
        keys << session.key;
    return keys;
}

} // namespace

class ReportResultRowsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Two hours ahead of UTC, without daylight saving.
        qputenv("TZ", "UTC-2");
        // Makes the C library take up the changed variable; without it the earlier zone could stay
        // in use.
        tzset();
    }

    void grouping()
    {
        // Three rows belong to session "42": one with a blank session_id that falls back to the
        // number 42 in sessionId, one with the text "42" in sessionId, and one with it in
        // session_id. The second row has no id at all and ends up in no session.
        const QList<QVariantMap> rows{
            resultRow({{"session_id", "  "}, {"sessionId", 42}, {"type", "reading"}, {"date_taken", isoDaysAgo(1, 8)}}),
            resultRow({{"type", "spelling"}, {"date_taken", isoDaysAgo(0)}}),
            resultRow({{"session_id", "old"}, {"type", "comp"}, {"date_taken", isoDaysAgo(7)}}),
            resultRow({{"session_id", "undated"}, {"type", "comp"}, {"date_taken", "not a date"}}),
            resultRow({{"session_id", "today"}, {"type", "spelling"}, {"date_taken", isoDaysAgo(0, 10)}}),
            resultRow({{"sessionId", "42"}, {"type", "comp"}, {"date_taken", isoDaysAgo(1, 11)}}),
            resultRow({{"session_id", "42"}, {"type", "spelling"}, {"date_taken", isoDaysAgo(8)}}),
        };
        const QList<QVariantMap> before = rows;
        const QList<ReportCardSession> sessions = groupMergedReportCardResults(rows);
        // Sessions are ordered by their newest row. "42" has a row eight days old, yet its row
        // from yesterday puts it before "old", which is seven days back. A session without a
        // readable date comes last but is not dropped.
        QCOMPARE(sessionKeys(sessions), (QStringList{"today", "42", "old", "undated"}));
        QCOMPARE(rows, before);

        // Inside a session the rows are newest first.
        const ReportCardSession &lesson = sessions.at(1);
        // The two rows from yesterday were given as 8:00 and then 11:00, so the later "comp" has
        // to move ahead of "reading". The row from eight days ago closes the session.
        QCOMPARE(lesson.rows.size(), 3);
        QCOMPARE(lesson.rows.at(0).value("type").toString(), QStringLiteral("comp"));
        QCOMPARE(lesson.rows.at(1).value("type").toString(), QStringLiteral("reading"));
        QCOMPARE(lesson.rows.at(2).value("type").toString(), QStringLiteral("spelling"));
        QCOMPARE(dateSortKey(lesson.rows.at(0)), StudentResultMetrics::dateKey(lesson.rows.at(0)));
        // An unreadable date gives the key 0, which is what sorts the session behind the dated
        // ones.
        QCOMPARE(dateSortKey(sessions.last().rows.first()), 0);
    }

    void filter_data()
    {
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("matches");
        // A filter key can cover several stored types: "reading_test" falls under "reading", and
        // both "comp" and "comprehension" under "comp".
        QTest::newRow("reading test") << QVariant("reading_test") << "reading" << true;
        QTest::newRow("comp") << QVariant("comp") << "comp" << true;
        QTest::newRow("comprehension") << QVariant("comprehension") << "comp" << true;
        QTest::newRow("spelling") << QVariant("spelling") << "spelling" << true;
        QTest::newRow("sight words") << QVariant("perceptual_spelling_adv") << "percSpell" << true;
        // The two spelling filters do not overlap: plain "spelling" must not appear under
        // "percSpell".
        QTest::newRow("spelling is no percSpell") << QVariant("spelling") << "percSpell" << false;
        QTest::newRow("lpm") << QVariant("perceptual_reading_lpm") << "percRead" << true;
        QTest::newRow("eye") << QVariant("eye_kinetics_done") << "eyeK" << true;
        QTest::newRow("write") << QVariant("write_words_done") << "writeWords" << true;
        // Types are compared exactly. Neither case nor surrounding spaces are evened out, so
        // "Reading" and " reading" match nothing here.
        QTest::newRow("capital type") << QVariant("Reading") << "reading" << false;
        QTest::newRow("padded type") << QVariant(" reading") << "reading" << false;
        // A key outside the known set, including a visible label such as "Reading", matches no row
        // rather than all of them.
        QTest::newRow("unknown key") << QVariant("reading") << "stories" << false;
        QTest::newRow("label as key") << QVariant("reading") << "Reading" << false;
        QTest::newRow("no type") << QVariant() << "reading" << false;
    }

    void filter()
    {
        QFETCH(QVariant, type);
        QFETCH(QString, key);
        QFETCH(bool, matches);
        QVariantMap row;
        // For the row without a type the key is left out of the map altogether, not stored as
        // null.
        if (type.isValid())
            row.insert("type", type);
        QCOMPARE(matchesType(row, key), matches);
    }

    void filterKeysAndLabels()
    {
        QStringList keys;
        QStringList labels;
        for (const ResultFilterKey &entry : resultFilterKeys()) {
            keys << entry.key;
            labels << entry.label;
        }
        // The order is checked along with the content. Keys and labels come from the same entries,
        // so position n in one list belongs to position n in the other.
        QCOMPARE(keys, (QStringList{"reading", "comp", "spelling", "percSpell", "percRead", "eyeK", "writeWords"}));
        QCOMPARE(labels, (QStringList{"Reading", "Comprehension", "Spelling", "Perc Spelling", "Perc Reading", "EyeK", "WriteWords"}));

        QCOMPARE(displayResultTypeLabel(QString()), QString());
        QCOMPARE(displayResultTypeLabel("spelling"), QStringLiteral("SPELLING"));
        // Types without a name of their own are simply put in capitals, underscores included. The
        // two below have fixed names instead.
        QCOMPARE(displayResultTypeLabel("reading_test"), QStringLiteral("READING_TEST"));
        QCOMPARE(displayResultTypeLabel("perceptual_reading_lpm"), QStringLiteral("PERCEPTUAL READING ADVANCED"));
        QCOMPARE(displayResultTypeLabel("eye_kinetics_done"), QStringLiteral("EYE KINETICS"));

        QCOMPARE(iconForType("eye_kinetics_done"), ResultTypeIcon::eye);
        QCOMPARE(iconForType("write_words_done"), ResultTypeIcon::pen);
        QCOMPARE(iconForType("perceptual_reading"), ResultTypeIcon::book);
        QCOMPARE(iconForType("perceptual_spelling_adv"), ResultTypeIcon::spellCheck);
        QCOMPARE(iconForType("comprehension"), ResultTypeIcon::quiz);
        QCOMPARE(iconForType("lesson_done"), ResultTypeIcon::school);
    }

    void badgeAndFirstMetricLine_data()
    {
        // The badge and the detail line are checked side by side because they treat the same value
        // differently.
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("metricLine"); // the line after the date; empty: not checked
        QTest::newRow("reading speed") << resultRow({{"type", "reading"}, {"reading_wpm", 112}}) << "112 WPM" << "This Result: 112 WPM";
        QTest::newRow("reading no speed") << resultRow({{"type", "reading"}}) << "-- WPM" << "This Result: --";
        QTest::newRow("lpm") << resultRow({{"type", "perceptual_reading_lpm"}, {"lpm", 42}}) << "42 LPM \u2022 Advanced"
                             << "This Result: 42 LPM";
        // Without a speed the badge drops the number and keeps "Advanced", while the detail line
        // still shows "--".
        QTest::newRow("lpm none") << resultRow({{"type", "perceptual_reading_lpm"}}) << "Advanced" << "This Result: --";
        QTest::newRow("perceptual none") << resultRow({{"type", "perceptual_reading"}}) << "Done" << "This Result: --";
        // The badge shows the score as stored, 87.5%, but the detail line rounds it to 88%.
        QTest::newRow("score as stored") << resultRow({{"type", "spelling"}, {"score", 87.5}}) << "87.5%" << "This Result: 88%";
        QTest::newRow("no score") << resultRow({{"type", "word_hunt"}}) << "--%" << "Score: --";
        // A finished exercise shows "Done" even with a score of 100 in the row.
        QTest::newRow("done") << resultRow({{"type", "eye_kinetics_done"}, {"score", 100}}) << "Done" << "";
    }

    void badgeAndFirstMetricLine()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, badge);
        QFETCH(QString, metricLine);
        QCOMPARE(resultTrailingLabel(row), badge);
        // The row is its own whole history here, so no earlier result can influence the lines.
        const QStringList lines = resultDetailLines(StudentResultMetrics({row}, QString()), row);
        if (!metricLine.isEmpty())
            QCOMPARE(lines.value(1), metricLine);
    }

    void detailLines_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QStringList>("lines");
        // The time is given in UTC and expected in the zone set by initTestCase(), two hours
        // later.
        const QString when = QStringLiteral("2025-03-05T12:07:00Z");
        const QString shown = QStringLiteral("5 Mar 2025, 14:07");
        // The score 66.6 is rounded to 67%. As the only result it is also the current one, and
        // "Previous" has nothing to show.
        QTest::newRow("comprehension counts")
            << resultRow({{"type", "comprehension"}, {"score", 66.6}, {"correct_answers", 2}, {"total_questions", 3}, {"date_taken", when}})
            << QStringList{shown, "This Result: 67% \u2022 2/3", "Current: 67% \u2022 Previous: --"};
        // For comprehension a total of 0 hides the counts, since "0/0" would say nothing beside a
        // score of 50%.
        QTest::newRow("comprehension total 0")
            << resultRow({{"type", "comprehension"}, {"score", 50}, {"correct_answers", 0}, {"total_questions", 0}, {"date_taken", when}})
            << QStringList{shown, "This Result: 50%", "Current: 50% \u2022 Previous: --"};
        QTest::newRow("reading comparison")
            << resultRow({{"type", "reading"}, {"reading_wpm", 112}, {"date", when}})
            << QStringList{shown, "This Result: 112 WPM", "Current: 112 WPM \u2022 Tested: -- \u2022 Previous: --"};
        QTest::newRow("perceptual spelling file")
            << resultRow({{"type", "perceptual_spelling"}, {"story_label", "Cats"}, {"score", 90}, {"date_taken", when}})
            << QStringList{shown, "File: Cats", "This Result: 90%", "Current: 90% \u2022 Previous: --"};
        QTest::newRow("lesson done with xp")
            << resultRow({{"type", "lesson_done"}, {"score", 100}, {"xp_awarded", 45}, {"date_taken", when}})
            << QStringList{shown, "XP: 45"};
        // An award of 0 leaves out the XP line instead of printing "XP: 0".
        QTest::newRow("lesson done without xp")
            << resultRow({{"type", "lesson_done"}, {"score", 100}, {"xp_awarded", 0}, {"date_taken", when}}) << QStringList{shown};
        // This type shows neither its score nor its XP, although the row has both. Without a story
        // label the file is "Unknown".
        QTest::newRow("sight words")
            << resultRow({{"type", "perceptual_spelling_adv"}, {"score", 80}, {"xp_awarded", 9}, {"date_taken", when}})
            << QStringList{shown, "File: Unknown"};
        // Other types do show "0/0", unlike comprehension. Numbers given as text are accepted, and
        // 7.6 XP is rounded to 8.
        QTest::newRow("generic counts without minimum")
            << resultRow({{"type", "word_hunt"}, {"score", "75"}, {"correct_answers", "0"}, {"total_questions", 0}, {"xp_awarded", 7.6}})
            << QStringList{"Date unavailable", "Score: 75% \u2022 0/0", "XP: 8"};
        // An unreadable date_taken does not fall back to "date". Only a missing or null one does,
        // as the next row and "reading comparison" show.
        QTest::newRow("unparseable date_taken")
            << resultRow({{"type", "lesson_done"}, {"date_taken", "soon"}, {"date", when}}) << QStringList{"Date unavailable"};
        QTest::newRow("null date_taken") << resultRow({{"type", "lesson_done"}, {"date_taken", QVariant()}, {"date", when}})
                                         << QStringList{shown};
    }

    void detailLines()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QStringList, lines);
        QCOMPARE(resultDetailLines(StudentResultMetrics({row}, QString()), row), lines);
    }

    void values_data()
    {
        // An invalid "expected" stands for no result, which keeps "none" distinct from the number
        // 0.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected"); // invalid: none
        QTest::newRow("int") << QVariant(7) << QVariant(qint64(7));
        QTest::newRow("half up") << QVariant(7.5) << QVariant(qint64(8));
        // Halves are rounded away from zero, so 7.5 becomes 8 and -2.5 becomes -3, not -2.
        QTest::newRow("half away") << QVariant(-2.5) << QVariant(qint64(-3));
        QTest::newRow("text") << QVariant("7") << QVariant(qint64(7));
        // Text must be a whole number: "7" is read, but "7.5" is refused although the number 7.5
        // would be rounded.
        QTest::newRow("decimal text") << QVariant("7.5") << QVariant();
        QTest::newRow("word") << QVariant("seven") << QVariant();
        QTest::newRow("null") << QVariant() << QVariant();
        // Infinity has no integer value, so it gives no result instead of a meaningless large
        // number.
        QTest::newRow("infinite") << QVariant(qInf()) << QVariant();
    }

    void values()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        const std::optional<qint64> got = resultAsInt(value);
        // Presence is compared first, so an unexpected or missing result fails here and the value
        // below is read only when there is one.
        QCOMPARE(got.has_value(), expected.isValid());
        if (got)
            QCOMPARE(*got, expected.toLongLong());
    }

    void formatting()
    {
        QCOMPARE(formatPercentValue(std::nullopt), QStringLiteral("--"));
        QCOMPARE(formatPercentValue(87.4), QStringLiteral("87%"));
        QCOMPARE(formatNumericValue(std::nullopt, "WPM"), QStringLiteral("--"));
        QCOMPARE(formatNumericValue(112, "WPM"), QStringLiteral("112 WPM"));
        // A score of 150 lies outside the percent range and is treated as missing, not cut down to
        // 100.
        QCOMPARE(percentMetricValue(resultRow({{"score", 150}})), std::nullopt);
        // Text is read as a number and the result is already rounded, so 66.6 comes back as 67.
        QCOMPARE(percentMetricValue(resultRow({{"score", "66.6"}})), std::optional<double>(67));
    }
};

KESTROVA_GUILESS_TEST_MAIN(ReportResultRowsTest)

#include "report_result_rows_test.moc"
