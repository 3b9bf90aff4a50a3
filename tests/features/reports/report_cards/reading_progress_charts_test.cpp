/*
 * Builds ReadingReportProgressCharts from short lists of lesson results and inspects the finished
 * widget from outside, through its labels, chart blocks, series and axes. The helpers form a
 * chain: chartProgress() makes the input, chartBlock() finds one chart's block by object name,
 * chartIn() takes the chart from it, and seriesNamed() and the axis helpers read what is plotted.
 * Finders for a single item give null when it is missing, so a test can check that before going
 * on. The hover and picture tests also show the widget, because they depend on real positions and
 * pixels.
 */
#include "test_environment.h"
#include "test_metatypes.h"

#include "core/kestrova_application.h"
#include "features/reports/report_cards/management/reading_report_progress_charts.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineSeries>
#include <QTest>
#include <QToolTip>
#include <QValueAxis>

namespace {

// One lesson's results in the order the tests list them; an empty optional is a result that was
// not recorded. {{}, 60, {}} is a lesson with comprehension alone.
struct ChartLesson
{
    std::optional<qint64> speed;
    std::optional<qint64> comprehension;
    std::optional<qint64> level;
};

// Numbers the lessons from 1, as the size is read before each append: three entries become lessons
// 1, 2 and 3. A lesson with missing results still counts as completed.
ReadingReportProgress chartProgress(const QList<ChartLesson> &lessons)
{
    ReadingReportProgress progress;
    for (const ChartLesson &values : lessons)
        progress.lessons.append({int(progress.lessons.size()) + 1, values.speed, values.comprehension, values.level});
    progress.completedLessons = int(progress.lessons.size());
    return progress;
}

// Covers labels at any depth, in the order findChildren() meets them. Tests compare whole lists,
// so a change in the order in which the widget creates its labels shows up here.
QStringList labelTexts(const QWidget *parent)
{
    QStringList texts;
    for (const QLabel *label : parent->findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

// Needs the exact text and returns the first match, so a text used in several blocks has to be
// looked up within its own block.
QLabel *labelWithText(const QWidget *parent, const QString &text)
{
    for (QLabel *label : parent->findChildren<QLabel *>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

QWidget *chartBlock(const QWidget &charts, const char *name)
{
    return charts.findChild<QWidget *>(QLatin1String(name));
}

// Takes a null block, so a missing block gives a null chart for the caller's check instead of a
// crash. Null also means that the block is there but holds no chart view, as happens when it has
// no values to draw.
QChart *chartIn(const QWidget *block)
{
    const auto *view = block ? block->findChild<QChartView *>() : nullptr;
    return view ? view->chart() : nullptr;
}

// Returns a list because the name is not unique: a result line broken by gaps is several series
// that are all called "Lesson result".
QList<QLineSeries *> seriesNamed(QChart *chart, const QString &name)
{
    QList<QLineSeries *> found;
    for (QAbstractSeries *series : chart->series()) {
        if (series->name() == name)
            found.append(qobject_cast<QLineSeries *>(series));
    }
    return found;
}

// Null unless there is exactly one horizontal axis, so a test that checks the result also rules
// out a second one. valueAxis() does the same for the vertical side.
QCategoryAxis *lessonAxis(QChart *chart)
{
    const QList<QAbstractAxis *> axes = chart->axes(Qt::Horizontal);
    return axes.size() == 1 ? qobject_cast<QCategoryAxis *>(axes.first()) : nullptr;
}

QValueAxis *valueAxis(QChart *chart)
{
    const QList<QAbstractAxis *> axes = chart->axes(Qt::Vertical);
    return axes.size() == 1 ? qobject_cast<QValueAxis *>(axes.first()) : nullptr;
}

// Adds up the differences of the three channels and accepts a sum below 40, so slightly blended
// edge pixels count. For 0x2563EB (37, 99, 235), a pixel of (45, 109, 240) differs by 8 + 10 + 5 =
// 23 and counts; white differs by 394 and does not.
int pixelsNear(const QImage &image, const QColor &color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - color.red()) + qAbs(pixel.green() - color.green())
                    + qAbs(pixel.blue() - color.blue()) < 40)
                ++count;
        }
    }
    return count;
}

} // namespace

class ReadingProgressChartsTest : public QObject
{
    Q_OBJECT

private slots:
    void withoutLessonsOnlyTheSentence()
    {
        // Reference values are passed for all charts, yet without lessons they must not bring up a
        // chart or a caption.
        ReadingReportProgressCharts charts(ReadingReportProgress{}, 60, 70, 80, 90, 2, 3);
        QCOMPARE(labelTexts(&charts), (QStringList{QStringLiteral("Progress by lesson session"),
                                                   QStringLiteral("Graphs will appear after completed lesson "
                                                                  "sessions are recorded.")}));
        QVERIFY(charts.findChildren<QChartView *>().isEmpty());
    }

    void threeChartsWithTitlesInTheirColours()
    {
        ReadingReportProgressCharts charts(chartProgress({{80, 60, 2}, {90, 70, 3}}));
        QVERIFY(labelWithText(&charts, QStringLiteral("2 completed lesson sessions. Missing results leave gaps.")));
        // QColor takes these numbers as opaque colours, since this constructor ignores the alpha
        // byte. The title, the legend entry and the line of a chart must all share its colour.
        const struct
        {
            const char *block;
            QString title;
            QColor color;
        } expected[] = {{"readingSpeedChart", QStringLiteral("Reading speed (WPM)"), QColor(0x2563EB)},
                        {"comprehensionChart", QStringLiteral("Comprehension (%)"), QColor(0x0F766E)},
                        {"levelChart", QStringLiteral("Reading level"), QColor(0x7C3AED)}};
        for (const auto &chart : expected) {
            QWidget *block = chartBlock(charts, chart.block);
            QVERIFY2(block, chart.block);
            const QLabel *title = labelWithText(block, chart.title);
            QVERIFY2(title, qPrintable(chart.title));
            QCOMPARE(title->palette().color(QPalette::WindowText), chart.color);
            QCOMPARE(labelWithText(block, QStringLiteral("● Lesson result"))->palette().color(QPalette::WindowText),
                     chart.color);
            QVERIFY(labelWithText(block, QStringLiteral("Completed lesson number")));
            QChart *plot = chartIn(block);
            QVERIFY(plot);
            QCOMPARE(plot->animationOptions(), QChart::NoAnimation);
            QCOMPARE(block->findChild<QChartView *>()->height(), 180);
            for (QLineSeries *series : seriesNamed(plot, QStringLiteral("Lesson result"))) {
                QCOMPARE(series->pen().color(), chart.color);
                QCOMPARE(series->pen().widthF(), 2.5);
                // A lesson with gaps on both sides is a line of one point, which has no segment to
                // draw; the point marker is what makes it visible.
                QVERIFY(series->pointsVisible());
            }
        }
    }

    // Lesson 3 has no speed, so the line stops at 2 and a new one starts at 4. The x values stay
    // the lesson numbers: the gap is left open and not closed up.
    void missingResultsSplitTheLine()
    {
        ReadingReportProgressCharts charts(
            chartProgress({{80, 50, {}}, {85, 55, {}}, {{}, 60, {}}, {95, 65, {}}, {101, 70, {}}}));
        QChart *plot = chartIn(chartBlock(charts, "readingSpeedChart"));
        QVERIFY(plot);
        const QList<QLineSeries *> lines = seriesNamed(plot, QStringLiteral("Lesson result"));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0)->points(), (QList<QPointF>{{1, 80}, {2, 85}}));
        QCOMPARE(lines.at(1)->points(), (QList<QPointF>{{4, 95}, {5, 101}}));
        // The two pieces are all there is, as no reference values were given.
        QCOMPARE(plot->series().size(), 2);

        QValueAxis *values = valueAxis(plot);
        QVERIFY(values);
        QCOMPARE(values->min(), 0.0);
        // The highest speed is 101. Ticks start at the anchor 0 and step by 30, so five steps end
        // exactly on the top of the axis at 150.
        QCOMPARE(values->max(), 150.0);
        QCOMPARE(values->tickType(), QValueAxis::TicksDynamic);
        QCOMPARE(values->tickAnchor(), 0.0);
        QCOMPARE(values->tickInterval(), 30.0);
        QCOMPARE(values->labelFormat(), QStringLiteral("%.0f"));
        QCOMPARE(values->gridLinePen().color(), QColor(0xE5E7EB));
        QCOMPARE(values->linePen().color(), QColor(0xCBD5E1));
        QCategoryAxis *lessons = lessonAxis(plot);
        QVERIFY(lessons);
        QVERIFY(!lessons->isGridLineVisible());
        QCOMPARE(lessons->linePen().color(), QColor(0xCBD5E1));
        // Half a lesson of room on either side keeps the first and last points off the edges: five
        // lessons run from 0.5 to 5.5.
        QCOMPARE(lessons->min(), 0.5);
        QCOMPARE(lessons->max(), 5.5);
        QVERIFY(!plot->isPlotAreaBackgroundVisible());
        QVERIFY(!plot->legend()->isVisible());

        // One continuous comprehension line.
        QCOMPARE(seriesNamed(chartIn(chartBlock(charts, "comprehensionChart")), QStringLiteral("Lesson result")).size(), 1);
    }

    void aChartWithoutValuesSaysSo()
    {
        // The 45 is the tested comprehension. Its caption must stay even though the chart it would
        // be drawn on is replaced by a sentence.
        ReadingReportProgressCharts charts(chartProgress({{80, {}, 2}, {90, {}, 3}}), {}, 45);
        QWidget *comprehension = chartBlock(charts, "comprehensionChart");
        QVERIFY(!chartIn(comprehension));
        QLabel *empty = labelWithText(comprehension, QStringLiteral("No results recorded for these completed lessons."));
        QVERIFY(empty);
        // Half the height of a drawn chart, which is 180.
        QCOMPARE(empty->height(), 90);
        QVERIFY(labelWithText(comprehension, QStringLiteral("Completed lesson number")));
        QVERIFY(labelWithText(comprehension, QStringLiteral("Tested: 45 %")));
        QVERIFY(chartIn(chartBlock(charts, "readingSpeedChart")));
        QVERIFY(chartIn(chartBlock(charts, "levelChart")));
    }

    void lessonLabels_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("maxX");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("one lesson") << 1 << 1.5 << QStringList{"1"};
        // Every fourth lesson from 1 is labelled, giving 1, 5, 9, 13 and 17, and the last lesson
        // is labelled as well although 20 is not on that step.
        QTest::newRow("twenty lessons") << 20 << 20.5
                                        << QStringList{"1", "", "", "", "5", "", "", "", "9", "", "", "", "13", "",
                                                       "", "", "17", "", "", "20"};
    }
    void lessonLabels()
    {
        QFETCH(int, count);
        QFETCH(double, maxX);
        QFETCH(QStringList, shown);
        // All lessons are alike, since this test is about their number and not their results.
        ReadingReportProgressCharts charts(chartProgress(QList<ChartLesson>(count, ChartLesson{50, 50, 1})));
        QChart *plot = chartIn(chartBlock(charts, "levelChart"));
        QVERIFY(plot);
        QCategoryAxis *lessons = lessonAxis(plot);
        QVERIFY(lessons);
        QCOMPARE(lessons->min(), 0.5);
        QCOMPARE(lessons->max(), maxX);
        QCOMPARE(lessons->labelsPosition(), QCategoryAxis::AxisLabelsPositionOnValue);
        QStringList texts;
        const QStringList labels = lessons->categoriesLabels();
        // A category axis finds its categories by label, so labels must differ from each other.
        // The blank ones are told apart by zero-width spaces, which are stripped for the
        // comparison after the unstripped label has been used to look up its position. Label i
        // must sit at x = i + 1.
        for (int i = 0; i < labels.size(); ++i) {
            QCOMPARE(lessons->endValue(labels.at(i)), double(i + 1));
            texts.append(QString(labels.at(i)).remove(QChar(0x200B)));
        }
        QCOMPARE(texts, shown);
        QCOMPARE(seriesNamed(plot, QStringLiteral("Lesson result")).first()->points().first(), QPointF(1, 1));
    }

    void referenceLinesAndLegend_data()
    {
        QTest::addColumn<std::optional<qint64>>("tested");
        QTest::addColumn<std::optional<qint64>>("aim");
        QTest::addColumn<QStringList>("legend");
        QTest::newRow("neither") << std::optional<qint64>() << std::optional<qint64>()
                                 << QStringList{"● Lesson result"};
        QTest::newRow("tested only") << std::optional<qint64>(45) << std::optional<qint64>()
                                     << QStringList{"● Lesson result", "Tested: 45 %"};
        QTest::newRow("both") << std::optional<qint64>(45) << std::optional<qint64>(80)
                              << QStringList{"● Lesson result", "Tested: 45 %", "Aim: 80 %"};
    }
    void referenceLinesAndLegend()
    {
        QFETCH(std::optional<qint64>, tested);
        QFETCH(std::optional<qint64>, aim);
        QFETCH(QStringList, legend);
        ReadingReportProgressCharts charts(chartProgress({{80, 40, 2}, {90, 50, 3}, {95, 60, 3}}), {}, tested, {}, aim);
        QWidget *block = chartBlock(charts, "comprehensionChart");
        const QStringList texts = labelTexts(block);
        // The legend is the tail of the block's labels, so comparing from the result entry to the
        // end also catches an extra entry.
        QCOMPARE(texts.mid(texts.indexOf(QStringLiteral("● Lesson result"))), legend);
        if (tested)
            QCOMPARE(labelWithText(block, legend.at(1))->palette().color(QPalette::WindowText), QColor(0x64748B));
        // Index 2 holds because the row with an aim has a tested value too; an aim on its own
        // would be the second entry.
        if (aim)
            QCOMPARE(labelWithText(block, legend.at(2))->palette().color(QPalette::WindowText), QColor(0xD97706));

        QChart *plot = chartIn(block);
        // The highest result is 60 and the highest aim 80, but a percentage axis still runs to
        // 100.
        QCOMPARE(valueAxis(plot)->max(), 100.0);
        const struct
        {
            QString name;
            std::optional<qint64> value;
            QColor color;
            QList<qreal> dashes;
        } references[] = {{QStringLiteral("Tested"), tested, QColor(0x64748B), {4, 4}},
                          {QStringLiteral("Aim"), aim, QColor(0xD97706), {6, 4}}};
        for (const auto &reference : references) {
            const QList<QLineSeries *> lines = seriesNamed(plot, reference.name);
            QCOMPARE(lines.size(), reference.value ? 1 : 0);
            if (!reference.value)
                continue;
            const QLineSeries *line = lines.first();
            // A reference line spans the whole axis and not just the lessons: with three lessons
            // and 45 tested it runs from (0.5, 45) to (3.5, 45).
            QCOMPARE(line->points(), (QList<QPointF>{{0.5, double(*reference.value)}, {3.5, double(*reference.value)}}));
            QCOMPARE(line->pen().color(), reference.color);
            QCOMPARE(line->pen().widthF(), 1.0);
            // Dash lengths are in units of the pen width. At width 1 the pattern 4, 4 is four
            // pixels drawn and four left out.
            QCOMPARE(line->pen().dashPattern(), reference.dashes);
            // Without point markers the ends of the line cannot be taken for lesson results.
            QVERIFY(!line->pointsVisible());
        }
        // Neither of the other charts draws a reference line it was not given.
        QCOMPARE(chartIn(chartBlock(charts, "readingSpeedChart"))->series().size(), 1);
    }

    void hoveringAPointNamesItsLesson()
    {
        ReadingReportProgressCharts charts(chartProgress({{80, 40, 2}, {85, 50, 3}, {95, 60, 3}}));
        charts.resize(640, 900);
        charts.show();
        // Points can be turned into window positions once the chart has been laid out, so the
        // widget is sized and shown first.
        QVERIFY(QTest::qWaitForWindowExposed(&charts));
        QChart *plot = chartIn(chartBlock(charts, "readingSpeedChart"));
        QLineSeries *line = seriesNamed(plot, QStringLiteral("Lesson result")).first();
        auto *view = chartBlock(charts, "readingSpeedChart")->findChild<QChartView *>();
        // Goes from lesson and value to chart, then scene, then view coordinates. The mouse event
        // is sent to the viewport, as that is the widget that receives it in a graphics view.
        const QPoint onPoint = view->mapFromScene(plot->mapToScene(plot->mapToPosition(QPointF(2, 85), line)));
        QTest::mouseMove(view->viewport(), onPoint);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Lesson 2\n85 WPM"));
        // A corner of the view away from the line, where the tool tip has to go away again.
        QTest::mouseMove(view->viewport(), QPoint(2, 2));
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void drawsWhatAPersonSees()
    {
        // The gaps differ between charts: comprehension lacks lesson 2 and speed lacks lesson 3.
        // Tested and aim values are given for all three, so both reference colours are drawn.
        ReadingReportProgressCharts charts(chartProgress({{80, 40, 2}, {90, {}, 3}, {{}, 60, 3}, {95, 70, 4}}), 70,
                                           45, 120, 80, 2, 5);
        charts.resize(640, 1000);
        charts.show();
        QVERIFY(QTest::qWaitForWindowExposed(&charts));
        const QImage picture = charts.grab().toImage();
        QVERIFY(!picture.isNull());
        // The variable names a folder for keeping the picture to look at; when it is not set,
        // nothing is written and the checks below still run.
        if (qEnvironmentVariableIsSet("KESTROVA_TEST_PICTURES"))
            picture.save(qEnvironmentVariable("KESTROVA_TEST_PICTURES") + QStringLiteral("/reading_progress_charts.png"));
        // The three line colours and both reference colours are on the picture, on a white card.
        QCOMPARE(picture.pixelColor(picture.width() / 2, 4), QColor(Qt::white));
        for (const QColor &color : {QColor(0x2563EB), QColor(0x0F766E), QColor(0x7C3AED), QColor(0x64748B),
                                    QColor(0xD97706)})
            QVERIFY2(pixelsNear(picture, color) > 100, qPrintable(color.name()));
    }
};

KESTROVA_WIDGET_TEST_MAIN(ReadingProgressChartsTest)
#include "reading_progress_charts_test.moc"
