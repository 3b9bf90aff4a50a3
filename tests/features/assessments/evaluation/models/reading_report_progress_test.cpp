/*
 * Checks how raw result rows become a learner's reading progress and how that progress becomes
 * chart data. One half passes QVariantMap rows through ReadingReportProgress::fromResults and
 * flattens the outcome into a short text, so a table row can state lessons, order and values in
 * one string. The other half skips the rows: lessonsWith builds lessons straight from a list of
 * numbers, and ReadingReportChartData is asked for its ticks, scale and segments. Except for the
 * metric names, the tests are table driven, with a _data slot filling the columns that the slot of
 * the same name fetches.
 */
#include "test_environment.h"
#include "test_metatypes.h"

#include "features/assessments/evaluation/models/reading_report_info.h"

#include <QTest>

namespace {

using ProgressRows = QList<QVariantMap>;

// A missing value prints as "-", so an expected string can tell "no value" from a measured 0.
QString progressValueText(std::optional<qint64> value)
{
    return value ? QString::number(*value) : QStringLiteral("-");
}

// "speed/comprehension/level" of the latest values, then one "n:speed/comprehension/level" per lesson.
QString describeProgress(const ReadingReportProgress &progress)
{
    // This first part is there even without lessons, so an empty progress reads "-/-/-" and
    // nothing more.
    QStringList parts{progressValueText(progress.currentReadingSpeed) + QLatin1Char('/')
                      + progressValueText(progress.currentComprehension) + QLatin1Char('/')
                      + progressValueText(progress.currentLevel)};
    for (const ReadingReportLesson &lesson : progress.lessons) {
        parts.append(QString::number(lesson.lessonNumber) + QLatin1Char(':') + progressValueText(lesson.readingSpeed)
                     + QLatin1Char('/') + progressValueText(lesson.comprehension) + QLatin1Char('/')
                     + progressValueText(lesson.level));
    }
    return parts.join(QLatin1Char(' '));
}

// A null session or date leaves its key out of the row, which is how the tables express an undated
// row or one without a session. An empty but non-null string would still be inserted.
QVariantMap resultRow(const QString &type, const QString &session, const QString &date, QVariantMap values = {})
{
    values.insert(QStringLiteral("type"), type);
    if (!session.isNull())
        values.insert(QStringLiteral("session_id"), session);
    if (!date.isNull())
        values.insert(QStringLiteral("date_taken"), date);
    return values;
}

// Fills one metric and leaves the other two and the current values unset, so a chart test depends
// on nothing but the given list. An empty entry still makes a lesson, which is what produces gaps.
ReadingReportProgress lessonsWith(const QList<std::optional<qint64>> &values, ReadingReportMetric metric)
{
    ReadingReportProgress progress;
    for (int i = 0; i < values.size(); ++i) {
        ReadingReportLesson lesson;
        // Lesson numbers start at 1 and become the x values of the chart: values.at(2) is drawn at
        // x = 3.
        lesson.lessonNumber = i + 1;
        (metric == ReadingReportMetric::readingSpeed ? lesson.readingSpeed
         : metric == ReadingReportMetric::comprehension ? lesson.comprehension
                                                        : lesson.level) = values.at(i);
        progress.lessons.append(lesson);
    }
    // Keeps the same rule that fromResults is held to below: the count equals the length of the
    // lesson list.
    progress.completedLessons = int(progress.lessons.size());
    return progress;
}

} // namespace

// Lets addColumn and QFETCH carry the enum inside a QVariant. The macro specialises a Qt template,
// so it has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(ReadingReportMetric)

class ReadingReportProgressTest : public QObject
{
    Q_OBJECT

private slots:
    // Accepted are ASCII digits, optionally followed by a point and zeros, and optionally preceded
    // by "level" or "vlak" in either case with any blanks between. Anything else gives no level
    // instead of a best guess.
    void parseLevel_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<std::optional<qint64>>("expected");
        // Typed constants, because QTest checks that the streamed type matches the column: a bare
        // 3 or std::nullopt would not be a std::optional<qint64>.
        const std::optional<qint64> three = 3;
        const std::optional<qint64> none;
        QTest::newRow("digits") << QVariant("3") << three;
        QTest::newRow("point zero") << QVariant("3.0") << three;
        QTest::newRow("point zeros") << QVariant("3.00") << three;
        QTest::newRow("level word") << QVariant("level 3") << three;
        QTest::newRow("word without blank") << QVariant("Level3") << three;
        QTest::newRow("afrikaans upper case") << QVariant("VLAK 3") << three;
        QTest::newRow("padded") << QVariant("  vlak   12 ") << std::optional<qint64>(12);
        // Numeric variants are accepted as well as text, provided the number is whole; 3.5 is
        // refused further down in both forms.
        QTest::newRow("real number") << QVariant(3.0) << three;
        QTest::newRow("integer") << QVariant(4) << std::optional<qint64>(4);
        QTest::newRow("fraction") << QVariant("3.5") << none;
        QTest::newRow("real fraction") << QVariant(3.5) << none;
        QTest::newRow("point without zeros") << QVariant("3.") << none;
        QTest::newRow("short word") << QVariant("L3") << none;
        QTest::newRow("word only") << QVariant("level") << none;
        QTest::newRow("trailing text") << QVariant("3 levels") << none;
        QTest::newRow("negative") << QVariant("-3") << none;
        // U+0663 is a decimal digit in Unicode, so a check built on QChar::isDigit would let it
        // through. The row pins that just 0 to 9 count.
        QTest::newRow("non-ascii digits") << QVariant(QStringLiteral("\u0663")) << none;
        // Beyond the qint64 maximum of about 9.2e18, so the conversion has to report failure
        // rather than wrap or clamp.
        QTest::newRow("too large") << QVariant("99999999999999999999") << none;
        QTest::newRow("empty") << QVariant("") << none;
        // An invalid QVariant is what QVariantMap::value returns for a key the row does not have.
        QTest::newRow("absent") << QVariant() << none;
    }
    void parseLevel()
    {
        QFETCH(QVariant, value);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(ReadingReportProgress::parseLevel(value), expected);
    }

    // The expected text starts with the current values, taken from the newest usable rows, and
    // goes on with the lessons in order. "90/-/- 1:70/-/- 2:90/-/-" means a current speed of 90,
    // then two lessons read at 70 and 90.
    void fromResults_data()
    {
        QTest::addColumn<ProgressRows>("rows");
        QTest::addColumn<QString>("expected");

        // The rows are given newest first, yet lesson 1 is the one finished on 1 March. Numbering
        // follows the completion date, not the input order.
        QTest::newRow("lessons in completion order")
            << ProgressRows{resultRow("lesson_done", "march-3", "2025-03-03T10:00:00Z"),
                            resultRow("reading", "march-3", "2025-03-03T09:50:00Z", {{"reading_wpm", 90}}),
                            resultRow("lesson_done", "march-1", "2025-03-01T10:00:00Z"),
                            resultRow("reading", "march-1", "2025-03-01T09:50:00Z", {{"reading_wpm", 70}})}
            << "90/-/- 1:70/-/- 2:90/-/-";
        // Of the three lesson_done rows for "repeated", the one of 1 March counts, so the session
        // comes before "middle" (3 March) and has speed 40. Taking the 5 March row would swap the
        // lessons. The current speed stays "-" because a lesson_done row does not feed it.
        QTest::newRow("earliest dated lesson_done completes the session")
            << ProgressRows{resultRow("lesson_done", "repeated", "2025-03-05T10:00:00Z"),
                            resultRow("lesson_done", "repeated", "2025-03-01T10:00:00Z", {{"reading_wpm", 40}}),
                            resultRow("lesson_done", "repeated", QString()),
                            resultRow("lesson_done", "middle", "2025-03-03T10:00:00Z", {{"reading_wpm", 50}})}
            << "-/-/- 1:40/-/- 2:50/-/-";
        // The undated session is numbered before the dated one, so it becomes lesson 1 with speed
        // 30.
        QTest::newRow("an undated lesson_done still completes its session")
            << ProgressRows{resultRow("lesson_done", "dated", "2025-03-03T10:00:00Z", {{"reading_wpm", 50}}),
                            resultRow("lesson_done", "undated", QString(), {{"reading_wpm", 30}})}
            << "-/-/- 1:30/-/- 2:50/-/-";
        // With equal times the session id decides, which keeps the numbering stable whatever order
        // the rows arrive in. The speed is also read from the shorter key "wpm".
        QTest::newRow("equal completion dates by session text")
            << ProgressRows{resultRow("lesson_done", "b", "2025-03-03T10:00:00Z", {{"wpm", 2}}),
                            resultRow("lesson_done", "a", "2025-03-03T10:00:00Z", {{"wpm", 1}})}
            << "-/-/- 1:1/-/- 2:2/-/-";
        // s1 has no reading row and falls back to the 95 of its lesson_done row. In s2 the 95 is a
        // plain score, which on a lesson_done row is no speed. In s3 the reading row wins, and
        // there a score without questions does count as speed, hence 61.
        QTest::newRow("lesson_done speed only without a reading row")
            << ProgressRows{resultRow("lesson_done", "s1", "2025-03-01T10:00:00Z", {{"reading_wpm", 95}}),
                            resultRow("lesson_done", "s2", "2025-03-02T10:00:00Z", {{"score", 95}}),
                            resultRow("lesson_done", "s3", "2025-03-03T10:00:00Z", {{"reading_wpm", 95}}),
                            resultRow("reading", "s3", "2025-03-03T09:00:00Z", {{"score", 61}})}
            << "61/-/- 1:95/-/- 2:-/-/- 3:61/-/-";
        // The newer 140 is skipped rather than cut to 100, so the search goes on to the older row
        // and finds 70, here given as text.
        QTest::newRow("comprehension above 100 counts as none")
            << ProgressRows{resultRow("lesson_done", "s1", "2025-03-01T10:00:00Z"),
                            resultRow("comprehension", "s1", "2025-03-01T09:30:00Z", {{"score", 140}}),
                            resultRow("comp", "s1", "2025-03-01T09:00:00Z", {{"score", "70"}})}
            << "-/70/- 1:-/70/-";
        // The open session makes no lesson, but its rows still supply the current speed 88 and
        // comprehension 64. The current level 2 comes from the lesson_done row of the other
        // session.
        QTest::newRow("a session without lesson_done is no lesson")
            << ProgressRows{resultRow("reading", "open", "2025-03-04T10:00:00Z", {{"reading_wpm", 88}}),
                            resultRow("comp", "open", "2025-03-04T10:01:00Z", {{"score", 64}}),
                            resultRow("lesson_done", "done", "2025-03-01T10:00:00Z", {{"level", "Level 2"}})}
            << "88/64/2 1:-/-/2";
        // Both readings carry the same time, and the 70 further down the input is treated as the
        // newer one, for the lesson as well as for the current speed.
        QTest::newRow("equal dates keep the later input row first")
            << ProgressRows{resultRow("reading", "s1", "2025-03-01T09:00:00Z", {{"reading_wpm", 60}}),
                            resultRow("reading", "s1", "2025-03-01T09:00:00Z", {{"reading_wpm", 70}}),
                            resultRow("lesson_done", "s1", "2025-03-01T09:00:00Z")}
            << "70/-/- 1:70/-/-";
        // Without a date a row cannot claim to be the newest, so 50 beats 999. Neither row has a
        // session, so no lesson part follows.
        QTest::newRow("undated rows sort last")
            << ProgressRows{resultRow("reading", QString(), QString(), {{"reading_wpm", 999}}),
                            resultRow("reading", QString(), "2025-03-01T09:00:00Z", {{"reading_wpm", 50}})}
            << "50/-/-";
        // The slug is compared after trimming, so " kid-1 " belongs to the learner. An empty slug,
        // like a missing one in the other cases, does not exclude a row. The foreign lesson_done
        // must not create a lesson either.
        QTest::newRow("another learner's rows are ignored")
            << ProgressRows{resultRow("reading", QString(), "2025-03-09T09:00:00Z",
                                      {{"reading_wpm", 300}, {"student_slug", "someone-else"}}),
                            resultRow("lesson_done", "theirs", "2025-03-09T09:00:00Z",
                                      {{"student_slug", "someone-else"}}),
                            resultRow("reading", QString(), "2025-03-02T09:00:00Z",
                                      {{"reading_wpm", 80}, {"student_slug", " kid-1 "}}),
                            resultRow("comp", QString(), "2025-03-01T09:00:00Z", {{"score", 55}, {"student_slug", ""}})}
            << "80/55/-";
        // The newest level "9" sits on a spelling row, which is not consulted, and "L4" does not
        // parse, so the level falls through to "vlak 5". The speed is 77 although the lesson_done
        // row with 200 is newer, because reading rows are asked first.
        QTest::newRow("level from the five types only, reading rows before lesson_done for speed")
            << ProgressRows{resultRow("spelling", "s1", "2025-03-01T11:00:00Z", {{"level", "9"}}),
                            resultRow("lesson_done", "s1", "2025-03-01T10:00:00Z",
                                      {{"level", "L4"}, {"reading_wpm", 200}}),
                            resultRow("reading_test", "s1", "2025-03-01T09:00:00Z",
                                      {{"level", "vlak 5"}, {"tested_reading_speed", 77}})}
            << "77/-/5 1:77/-/5";
        // A score next to total_questions is a quiz result, so the newer 80 is passed over. The
        // older "45.5" is read as a speed and rounds up to 46.
        QTest::newRow("speed rows with questions give no speed")
            << ProgressRows{resultRow("reading", QString(), "2025-03-02T09:00:00Z",
                                      {{"score", 80}, {"total_questions", 5}}),
                            resultRow("reading", QString(), "2025-03-01T09:00:00Z", {{"score", "45.5"}})}
            << "46/-/-";
        QTest::newRow("no rows") << ProgressRows{} << "-/-/-";
    }
    void fromResults()
    {
        QFETCH(ProgressRows, rows);
        QFETCH(QString, expected);
        // The level 6 and the learner "kid-1" are the same for the whole table; the slugs in the
        // rows are chosen against this learner.
        const ReadingReportProgress progress = ReadingReportProgress::fromResults(rows, 6, QStringLiteral("kid-1"));
        QCOMPARE(describeProgress(progress), expected);
        QCOMPARE(progress.completedLessons, int(progress.lessons.size()));
        // The online level is the argument handed back unchanged. In the case whose rows say level
        // 5 it is still 6, so the two must not be mixed up.
        QCOMPARE(progress.onlineLevel, std::optional<qint64>(6));
    }

    // The axis shows at most six ticks and labels both the first and the last lesson. The expected
    // steps fit the lesson count divided by six, rounded up: 6 gives 1, 7 gives 2, 13 gives 3 and
    // 20 gives 4.
    void sessionTicks_data()
    {
        QTest::addColumn<int>("lessons");
        QTest::addColumn<QList<int>>("ticks");
        QTest::addColumn<double>("maxX");
        // Without lessons the axis ends where it would for one lesson, so its width stays 1 and
        // not 0.
        QTest::newRow("none") << 0 << QList<int>{} << 1.5;
        QTest::newRow("one") << 1 << QList<int>{1} << 1.5;
        QTest::newRow("six") << 6 << QList<int>{1, 2, 3, 4, 5, 6} << 6.5;
        QTest::newRow("seven") << 7 << QList<int>{1, 3, 5, 7} << 7.5;
        QTest::newRow("thirteen") << 13 << QList<int>{1, 4, 7, 10, 13} << 13.5;
        // A step of 4 gives 1, 5, 9, 13, 17 and would go on to 21, past the end; lesson 20 is
        // added as the closing tick although it is just 3 further.
        QTest::newRow("twenty") << 20 << QList<int>{1, 5, 9, 13, 17, 20} << 20.5;
    }
    void sessionTicks()
    {
        QFETCH(int, lessons);
        QFETCH(QList<int>, ticks);
        QFETCH(double, maxX);
        // The list holds the given number of empty values, which shows that the ticks depend on
        // how many lessons there are and not on whether they have a value.
        const ReadingReportChartData data(lessonsWith(QList<std::optional<qint64>>(lessons), ReadingReportMetric::level),
                                          ReadingReportMetric::level);
        QCOMPARE(data.sessionTicks(), ticks);
        // Half a unit of room on either side keeps the first and last points off the edges of the
        // plot.
        QCOMPARE(data.minX(), 0.5);
        QCOMPARE(data.maxX(), maxX);
    }

    // The top of the scale takes in the lesson values, the tested value and the aim. Speed and
    // comprehension are split into five equal steps; level uses whole steps and closes with the
    // top value even when that is no multiple of the step.
    void scale_data()
    {
        QTest::addColumn<ReadingReportMetric>("metric");
        QTest::addColumn<QList<std::optional<qint64>>>("values");
        QTest::addColumn<std::optional<qint64>>("tested");
        QTest::addColumn<std::optional<qint64>>("aim");
        QTest::addColumn<double>("maxY");
        QTest::addColumn<double>("interval");
        QTest::addColumn<QList<double>>("ticks");
        using Values = QList<std::optional<qint64>>;
        const std::optional<qint64> none;
        const auto speed = ReadingReportMetric::readingSpeed;
        const auto level = ReadingReportMetric::level;
        // The highest value 101 goes up to the next multiple of 50, which is 150, and a fifth of
        // that is 30. The empty entry is ignored.
        QTest::newRow("speed rounds up to fifty") << speed << Values{80, none, 101} << none << none << 150.0 << 30.0
                                                  << QList<double>{0, 30, 60, 90, 120, 150};
        // With nothing to show the top is 50, so the interval never becomes 0.
        QTest::newRow("speed without values") << speed << Values{none} << none << none << 50.0 << 10.0
                                              << QList<double>{0, 10, 20, 30, 40, 50};
        // A value already on a multiple stays there: 100 does not become 150.
        QTest::newRow("speed on a multiple") << speed << Values{100} << none << none << 100.0 << 20.0
                                             << QList<double>{0, 20, 40, 60, 80, 100};
        // The lessons alone would end at 100. The aim of 160 is the largest of the three sources
        // and lifts the top to 200.
        QTest::newRow("speed aim above the lessons") << speed << Values{90} << std::optional<qint64>(120)
                                                     << std::optional<qint64>(160) << 200.0 << 40.0
                                                     << QList<double>{0, 40, 80, 120, 160, 200};
        QTest::newRow("comprehension is always out of 100")
            << ReadingReportMetric::comprehension << Values{40} << std::optional<qint64>(45) << none << 100.0 << 20.0
            << QList<double>{0, 20, 40, 60, 80, 100};
        // For levels the top is the highest level itself, without rounding. A fifth of 7 rounds up
        // to a step of 2, giving 0, 2, 4, 6 and then the closing 7.
        QTest::newRow("level seven") << level << Values{3, 7} << none << none << 7.0 << 2.0
                                     << QList<double>{0, 2, 4, 6, 7};
        // A single level 1 would leave an axis of one step, so the top is held at 2 or more.
        QTest::newRow("level at least two") << level << Values{none, 1} << none << none << 2.0 << 1.0
                                            << QList<double>{0, 1, 2};
        // 13 divided by five rounds up to 3; the multiples end at 12 and 13 is added.
        QTest::newRow("level thirteen from the aim") << level << Values{4} << none << std::optional<qint64>(13) << 13.0
                                                     << 3.0 << QList<double>{0, 3, 6, 9, 12, 13};
    }
    void scale()
    {
        QFETCH(ReadingReportMetric, metric);
        QFETCH(QList<std::optional<qint64>>, values);
        QFETCH(std::optional<qint64>, tested);
        QFETCH(std::optional<qint64>, aim);
        QFETCH(double, maxY);
        QFETCH(double, interval);
        QFETCH(QList<double>, ticks);
        const ReadingReportChartData data(lessonsWith(values, metric), metric, tested, aim);
        QCOMPARE(data.maxY(), maxY);
        QCOMPARE(data.valueInterval(), interval);
        QCOMPARE(data.valueTicks(), ticks);
    }

    // A lesson without a value splits the line, so no stroke suggests a reading between its
    // neighbours. x is the lesson number and y the value.
    void segmentsAreRunsOfLessonsWithValues_data()
    {
        QTest::addColumn<QList<std::optional<qint64>>>("values");
        QTest::addColumn<QList<QList<QPointF>>>("segments");
        using Values = QList<std::optional<qint64>>;
        const std::optional<qint64> none;
        // Lesson 1 stands alone before the gap and still forms a segment of one point, so whatever
        // draws the segments has to cope with a single point.
        QTest::newRow("gap after the first") << Values{80, none, 90, 95}
                                             << QList<QList<QPointF>>{{{1, 80}}, {{3, 90}, {4, 95}}};
        // Empty lessons at the ends leave no empty segments behind, and the numbering is not
        // shifted: the first point is at x = 2.
        QTest::newRow("gaps at both ends") << Values{none, 10, 20, none}
                                           << QList<QList<QPointF>>{{{2, 10}, {3, 20}}};
        QTest::newRow("no values") << Values{none, none} << QList<QList<QPointF>>{};
        QTest::newRow("no lessons") << Values{} << QList<QList<QPointF>>{};
    }
    void segmentsAreRunsOfLessonsWithValues()
    {
        QFETCH(QList<std::optional<qint64>>, values);
        QFETCH(QList<QList<QPointF>>, segments);
        const ReadingReportChartData data(lessonsWith(values, ReadingReportMetric::readingSpeed),
                                          ReadingReportMetric::readingSpeed);
        QCOMPARE(data.segments(), segments);
    }

    // An empty progress is enough here, since title, unit and kind follow from the metric alone.
    void metricNames()
    {
        const ReadingReportProgress progress;
        const ReadingReportChartData speed(progress, ReadingReportMetric::readingSpeed);
        const ReadingReportChartData comprehension(progress, ReadingReportMetric::comprehension);
        const ReadingReportChartData level(progress, ReadingReportMetric::level);
        QCOMPARE(speed.title(), QStringLiteral("Reading speed (WPM)"));
        QCOMPARE(speed.unit(), QStringLiteral("WPM"));
        QVERIFY(!speed.isComprehension() && !speed.isLevel());
        QCOMPARE(comprehension.title(), QStringLiteral("Comprehension (%)"));
        QCOMPARE(comprehension.unit(), QStringLiteral("%"));
        QVERIFY(comprehension.isComprehension() && !comprehension.isLevel());
        QCOMPARE(level.title(), QStringLiteral("Reading level"));
        QCOMPARE(level.unit(), QStringLiteral("level"));
        QVERIFY(level.isLevel() && !level.isComprehension());
    }
};

// The Q_OBJECT class lives in a .cpp file, so the generated moc code has to be included after it;
// without that the meta object is undefined at link time.
KESTROVA_GUILESS_TEST_MAIN(ReadingReportProgressTest)
#include "reading_report_progress_test.moc"
