/*
 * Draws a white rounded card with up to three line charts of a learner's lesson results: reading
 * speed, comprehension and level. The constructor turns the progress into one
 * ReadingReportChartData per metric and passes it to chart(), which adds title, caption and legend
 * and calls plot() when there are points to draw. Everything is built once from the constructor's
 * arguments, so new results need a new widget. The chart data lives just for the call, which is
 * why the hover code keeps its own copies.
 */
#include "features/report_cards/management/reading_report_progress_charts.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kChartsCardPadding = 18;
constexpr double kChartsCardRadius = 16;
constexpr int kChartPlotHeight = 180;
constexpr int kChartEmptyHeight = 90;
const QColor kChartsHeadingColor(0x0F, 0x17, 0x2A);
const QColor kChartsBodyColor(0x47, 0x55, 0x69);
const QColor kChartsCardBorderColor(0xE2, 0xE8, 0xF0);

// Returned without a parent; the layout it is added to gives it one. Plain text keeps characters
// such as "<" from being read as markup.
QLabel *chartsTextLabel(const QString &text, const QColor &color, int pixelSize, bool bold = false)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Axis values are doubles, while lessons and results are whole numbers: 12.0 becomes "12".
QString wholeNumberText(double value)
{
    return QString::number(std::llround(value));
}

// A level line across the full width of the plot, made from two points with the same value at the
// two ends of the lesson axis.
QLineSeries *chartReferenceLine(const ReadingReportChartData &data, qint64 value, const QColor &color,
                           const QList<qreal> &dashes, const QString &name)
{
    auto *series = new QLineSeries;
    series->setName(name);
    series->append(data.minX(), double(value));
    series->append(data.maxX(), double(value));
    QPen pen(color, 1);
    // Dash lengths are in units of the pen width, here 1, so {4, 4} means four pixels drawn and
    // four left blank.
    pen.setDashPattern(dashes);
    series->setPen(pen);
    return series;
}

} // namespace

// The tested and aim values are optional one by one; a missing one drops its reference line and
// its legend entry from that chart.
ReadingReportProgressCharts::ReadingReportProgressCharts(const ReadingReportProgress &progress,
                                                         std::optional<qint64> testedSpeed,
                                                         std::optional<qint64> testedComprehension,
                                                         std::optional<qint64> aimSpeed,
                                                         std::optional<qint64> aimComprehension,
                                                         std::optional<qint64> testedLevel,
                                                         std::optional<qint64> aimLevel, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kChartsCardPadding, kChartsCardPadding, kChartsCardPadding, kChartsCardPadding);
    layout->setSpacing(10);
    layout->addWidget(chartsTextLabel(QStringLiteral("Progress by lesson session"), kChartsHeadingColor, 17, true));
    // With no lessons there is no range for the lesson axis, so a short notice takes the place of
    // all three charts.
    if (progress.lessons.isEmpty()) {
        layout->addWidget(chartsTextLabel(QStringLiteral("Graphs will appear after completed lesson sessions are recorded."),
                                    kChartsBodyColor, 13));
        return;
    }
    layout->addWidget(chartsTextLabel(QString::number(progress.completedLessons)
                                    + QStringLiteral(" completed lesson sessions. Missing results leave gaps."),
                                kChartsBodyColor, 13));
    layout->addWidget(chart(ReadingReportChartData(progress, ReadingReportMetric::readingSpeed, testedSpeed, aimSpeed),
                            kSpeedColor, QStringLiteral("readingSpeedChart")));
    layout->addWidget(chart(ReadingReportChartData(progress, ReadingReportMetric::comprehension, testedComprehension,
                                                   aimComprehension),
                            kComprehensionColor, QStringLiteral("comprehensionChart")));
    layout->addWidget(chart(ReadingReportChartData(progress, ReadingReportMetric::level, testedLevel, aimLevel),
                            kLevelColor, QStringLiteral("levelChart")));
}

// Paints the card behind the child widgets, filling first so that the border lies on top of the
// white.
void ReadingReportProgressCharts::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // A pen 1 wide is centred on its path. Moving the path in by half a pixel puts the stroke on
    // whole pixels and keeps it from being cut off at the widget's edge.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kChartsCardRadius, kChartsCardRadius);
    painter.fillPath(card, Qt::white);
    painter.setPen(QPen(kChartsCardBorderColor, 1));
    painter.drawPath(card);
}

// Builds the block for one metric. The name becomes the object name, and the colour is shared by
// the title, the result line and the legend entry, which ties them together.
QWidget *ReadingReportProgressCharts::chart(const ReadingReportChartData &data, const QColor &color,
                                            const QString &name)
{
    auto *block = new QWidget;
    block->setObjectName(name);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(chartsTextLabel(data.title(), color, 14, true));
    // Lessons may exist without a result for this metric. The block then keeps its title, caption
    // and legend, with a notice in place of the plot.
    if (data.segments().isEmpty()) {
        QLabel *empty = chartsTextLabel(QStringLiteral("No results recorded for these completed lessons."), kChartsBodyColor, 13);
        empty->setAlignment(Qt::AlignCenter);
        empty->setFixedHeight(kChartEmptyHeight);
        layout->addWidget(empty);
    } else {
        layout->addWidget(plot(data, color));
    }
    QLabel *caption = chartsTextLabel(QStringLiteral("Completed lesson number"), kChartsBodyColor, 11);
    caption->setAlignment(Qt::AlignHCenter);
    layout->addWidget(caption);

    auto *legend = new QHBoxLayout;
    legend->setSpacing(14);
    legend->addWidget(chartsTextLabel(QStringLiteral("● Lesson result"), color, 12));
    if (data.tested())
        legend->addWidget(chartsTextLabel(QStringLiteral("Tested: %1 %2").arg(*data.tested()).arg(data.unit()), kTestedColor, 12));
    if (data.aim())
        legend->addWidget(chartsTextLabel(QStringLiteral("Aim: %1 %2").arg(*data.aim()).arg(data.unit()), kAimColor, 12));
    legend->addStretch();
    // chartsTextLabel() turns wrapping on, which would let legend entries break over several
    // lines. The stretch at the end has no widget, and the cast gives null for it.
    for (int i = 0; i < legend->count(); ++i) {
        if (auto *label = qobject_cast<QLabel *>(legend->itemAt(i)->widget()))
            label->setWordWrap(false);
    }
    layout->addLayout(legend);
    return block;
}

// The order counts: axes join the chart first, then each series, because a series can be attached
// only to axes that its chart already has. The returned view owns the chart, and the chart owns
// its axes and series.
QChartView *ReadingReportProgressCharts::plot(const ReadingReportChartData &data, const QColor &color)
{
    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundPen(Qt::NoPen);
    chart->setBackgroundRoundness(0);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 6, 8, 0));

    QFont labelFont;
    labelFont.setPixelSize(11);

    auto *values = new QValueAxis;
    values->setRange(0, data.maxY());
    // Ticks are counted from the anchor in steps of the interval: an interval of 20 and a top of
    // 100 give 0, 20, 40, 60, 80 and 100.
    values->setTickType(QValueAxis::TicksDynamic);
    values->setTickAnchor(0);
    values->setTickInterval(data.valueInterval());
    values->setLabelFormat(QStringLiteral("%.0f"));
    values->setLabelsFont(labelFont);
    values->setLabelsColor(kTestedColor);
    values->setGridLinePen(QPen(kGridColor, 1));
    values->setMinorGridLineVisible(false);
    values->setLinePen(QPen(kBorderColor, 1));
    chart->addAxis(values, Qt::AlignLeft);

    // Every whole lesson gets a place on the axis; only the ticks carry a number. Category
    // labels must differ, so the blank ones are runs of zero-width spaces of different lengths
    // (real spaces would take room and make the axis hide neighbouring numbers).
    auto *lessons = new QCategoryAxis;
    // Puts each label at the lesson's own value, under its point, rather than in the middle of the
    // stretch before it.
    lessons->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    lessons->setStartValue(data.minX());
    lessons->setRange(data.minX(), data.maxX());
    const QList<int> ticks = data.sessionTicks();
    // Runs upwards because a category's end value must be greater than the one before. If lessons
    // 3 and 4 are not ticks, they get three and four zero-width spaces, so their labels differ.
    for (int lesson = 1; lesson <= data.progress().lessons.size(); ++lesson)
        lessons->append(ticks.contains(lesson) ? QString::number(lesson) : QString(lesson, QChar(0x200B)), lesson);
    lessons->setLabelsFont(labelFont);
    lessons->setLabelsColor(kTestedColor);
    lessons->setGridLineVisible(false);
    lessons->setMinorGridLineVisible(false);
    lessons->setLinePen(QPen(kBorderColor, 1));
    chart->addAxis(lessons, Qt::AlignBottom);

    // Without both axes a series would not be scaled to the ranges set above, so every line goes
    // through this helper.
    const auto attach = [chart, values, lessons](QLineSeries *series) {
        chart->addSeries(series);
        series->attachAxis(lessons);
        series->attachAxis(values);
    };
    if (data.tested())
        attach(chartReferenceLine(data, *data.tested(), kTestedColor, {4, 4}, QStringLiteral("Tested")));
    if (data.aim())
        attach(chartReferenceLine(data, *data.aim(), kAimColor, {6, 4}, QStringLiteral("Aim")));

    auto *view = new QChartView(chart);
    // Copied because the hover handler runs long after data is gone.
    const QString unit = data.unit();
    // One series per segment: nothing joins the end of one to the start of the next, and that is
    // the gap for a missing result.
    for (const QList<QPointF> &segment : data.segments()) {
        auto *series = new QLineSeries;
        series->setName(QStringLiteral("Lesson result"));
        series->append(segment);
        series->setPen(QPen(color, 2.5));
        series->setBrush(color);
        // A segment with a single point has no line to draw, so the marker is what makes it
        // visible.
        series->setPointsVisible(true);
        series->setMarkerSize(6);
        attach(series);
        // A hover lands anywhere on the line: the tooltip names the nearest lesson point.
        connect(series, &QLineSeries::hovered, view, [view, chart, series, unit](const QPointF &at, bool inside) {
            if (!inside) {
                QToolTip::hideText();
                return;
            }
            // Compares distance along the lesson axis alone. A tie keeps the earlier point:
            // hovering at 2.5 between lessons 2 and 3 names lesson 2.
            const QList<QPointF> points = series->points();
            QPointF nearest = points.constFirst();
            for (const QPointF &point : points) {
                if (std::abs(point.x() - at.x()) < std::abs(nearest.x() - at.x()))
                    nearest = point;
            }
            // Goes from axis values to chart, scene and view coordinates, and then to the screen,
            // so the tooltip sits at the lesson point and not at the mouse.
            const QPoint inView = view->mapFromScene(chart->mapToScene(chart->mapToPosition(nearest, series)));
            QToolTip::showText(view->viewport()->mapToGlobal(inView),
                               QStringLiteral("Lesson %1\n%2 %3").arg(wholeNumberText(nearest.x()), wholeNumberText(nearest.y()), unit),
                               view);
        });
    }

    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setBackgroundBrush(Qt::white);
    view->setFixedHeight(kChartPlotHeight);
    return view;
}
