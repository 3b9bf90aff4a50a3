// The charts library: Qt Charts behind App's ChartsBackend, loaded by App on first use.
#include "platform/charts/line_chart.h"

#include "platform/libraries/app_library.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QToolTip>
#include <QValueAxis>

#include <cmath>

namespace {

// Two points are enough for a level line: value 70 with minX 0 and maxX 10 gives (0, 70) and (10,
// 70). The series has no owner until the caller adds it to the chart.
QLineSeries *referenceLine(const LineChartSpec &spec, const LineChartSpec::Reference &reference)
{
    auto *series = new QLineSeries;
    series->setName(reference.name);
    series->append(spec.minX, reference.value);
    series->append(spec.maxX, reference.value);
    QPen pen(reference.color, 1);
    // Dash lengths count in pen widths, so the width of 1 makes them plain units.
    pen.setDashPattern(reference.dashes);
    series->setPen(pen);
    return series;
}

class QtChartsBackend : public ChartsBackend
{
public:
    // Builds the axes first, then the reference lines, then the data. The chart owns the axes and
    // series added to it, the view owns the chart, and the caller owns the returned view.
    QWidget *newLineChart(const LineChartSpec &spec) override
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
        labelFont.setPixelSize(spec.labelPixelSize);

        auto *values = new QValueAxis;
        values->setRange(0, spec.maxY);
        // Dynamic ticks start at the anchor and repeat at the interval: maxY 100 with interval 25
        // gives lines at 0, 25, 50, 75 and 100. The fixed type would divide the range by a tick
        // count instead.
        values->setTickType(QValueAxis::TicksDynamic);
        values->setTickAnchor(0);
        values->setTickInterval(spec.valueInterval);
        values->setLabelFormat(QStringLiteral("%.0f"));
        values->setLabelsFont(labelFont);
        values->setLabelsColor(spec.labelColor);
        values->setGridLinePen(QPen(spec.gridColor, 1));
        values->setMinorGridLineVisible(false);
        values->setLinePen(QPen(spec.borderColor, 1));
        chart->addAxis(values, Qt::AlignLeft);

        // Every whole place gets a spot on the axis; only the numbered ones carry a number.
        // Category labels must differ, so the blank ones are runs of zero-width spaces of different
        // lengths (real spaces would take room and make the axis hide neighbouring numbers).
        auto *places = new QCategoryAxis;
        // Puts each label at its category's end value, which is the place itself; by default it
        // would be centred between two places.
        places->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // The lower end of the first category, which then runs from minX to 1.
        places->setStartValue(spec.minX);
        places->setRange(spec.minX, spec.maxX);
        // With 3 places of which 1 and 3 are numbered, the labels are "1", two zero-width spaces
        // and "3". Places are added in rising order because each category begins where the one
        // before ends.
        for (int place = 1; place <= spec.places; ++place)
            places->append(spec.numberedPlaces.contains(place) ? QString::number(place) : QString(place, QChar(0x200B)),
                           place);
        places->setLabelsFont(labelFont);
        places->setLabelsColor(spec.labelColor);
        places->setGridLineVisible(false);
        places->setMinorGridLineVisible(false);
        places->setLinePen(QPen(spec.borderColor, 1));
        chart->addAxis(places, Qt::AlignBottom);

        // The order matters: a series can be attached only to axes of the chart it already belongs
        // to. Without the attachment its points would not follow the axis ranges.
        const auto attach = [chart, values, places](QLineSeries *series) {
            chart->addSeries(series);
            series->attachAxis(places);
            series->attachAxis(values);
        };
        // Added before the data so that the data line is drawn over them.
        for (const LineChartSpec::Reference &reference : spec.references)
            attach(referenceLine(spec, reference));

        auto *view = new QChartView(chart);
        // Separate series leave the gap between segments open; a single series would join the
        // points across it.
        for (const QList<QPointF> &segment : spec.segments) {
            auto *series = new QLineSeries;
            series->setName(spec.seriesName);
            series->append(segment);
            series->setPen(QPen(spec.color, spec.lineWidth));
            series->setBrush(spec.color);
            // Markers also keep a segment of one point visible, which has no line to draw.
            series->setPointsVisible(true);
            series->setMarkerSize(spec.markerSize);
            attach(series);
            // A hover lands anywhere on the line: the tooltip names the nearest point.
            QObject::connect(series, &QLineSeries::hovered, view,
                             [view, chart, series, text = spec.pointText](const QPointF &at, bool inside) {
                                 // Leaving the line hides the tooltip, and a spec without
                                 // `pointText` never shows one. The function was copied into the
                                 // handler because `spec` is not kept after this call.
                                 if (!inside || !text) {
                                     QToolTip::hideText();
                                     return;
                                 }
                                 const QList<QPointF> points = series->points();
                                 QPointF nearest = points.constFirst();
                                 for (const QPointF &point : points) {
                                     // Distance is measured along the horizontal axis alone: a
                                     // hover at 2.6 between places 2 and 3 picks 3. On a tie the
                                     // earlier point stays.
                                     if (std::abs(point.x() - at.x()) < std::abs(nearest.x() - at.x()))
                                         nearest = point;
                                 }
                                 // From axis values to chart coordinates, then to the scene and
                                 // the view; showText() needs the global position that the next
                                 // step makes. Anchoring at the point keeps the tooltip still
                                 // while the pointer moves near it.
                                 const QPoint inView =
                                     view->mapFromScene(chart->mapToScene(chart->mapToPosition(nearest, series)));
                                 QToolTip::showText(view->viewport()->mapToGlobal(inView), text(nearest), view);
                             });
        }

        view->setRenderHint(QPainter::Antialiasing);
        view->setFrameShape(QFrame::NoFrame);
        view->setBackgroundBrush(Qt::white);
        // Only the height is fixed; the width is left to the surrounding layout.
        view->setFixedHeight(spec.height);
        return view;
    }
};

} // namespace

// The name has to stay equal to kChartsLibraryEntry, by which ChartsBackend::instance() loads it.
// The result is cast there from void* straight to ChartsBackend*, so it must point at that base.
KESTROVA_LIBRARY_ENTRY void *kestrovaChartsBackend(int version)
{
    return app_library::libraryBackend<ChartsBackend, QtChartsBackend>(version);
}
