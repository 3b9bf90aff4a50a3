/*
 * Builds a white card that plots reading speed, comprehension and level against lesson number. The
 * constructor does all the assembly once: it wraps the progress in a ReadingReportChartData for
 * each metric and passes it to chart(), which stacks title, plot, caption and legend. chart()
 * calls plot() only when the data has segments, and plot() turns the data into a LineChartSpec for
 * the charts backend, or returns a text note when there is no backend. Nothing is kept in members,
 * so the child widgets are the only record of the values, and paintEvent() draws just the card
 * behind them.
 */
#include "features/reports/report_cards/management/reading_report_progress_charts.h"

#include "platform/charts/line_chart.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kChartsCardPadding = 18;
constexpr double kChartsCardRadius = 16;
// Shared by the real plot and the note that replaces it without a backend, so a chart block takes
// the same plot height either way.
constexpr int kChartPlotHeight = 180;
constexpr int kChartEmptyHeight = 90;
const QColor kChartsHeadingColor = QColor::fromRgba(DashboardColour::slate900);
const QColor kChartsBodyColor = QColor::fromRgba(DashboardColour::slate600);
const QColor kChartsCardBorderColor = QColor::fromRgba(DashboardColour::slate200);

// The label is created without a parent, so the caller must add it to a layout that ends up on a
// widget, which then owns it. Plain text format keeps characters such as "<" in a title or unit
// from being read as markup. Wrapping is on by default here; the legend in chart() turns it off
// again.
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

// Rounds to the nearest whole number, halves away from zero: 72.4 gives "72" and 72.5 gives "73".
QString wholeNumberText(double value)
{
    return QString::number(std::llround(value));
}

} // namespace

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
    // With no lessons the card ends after this message: no chart blocks are made, so tested values
    // and aims are not shown either, even when they were passed in.
    if (progress.lessons.isEmpty()) {
        layout->addWidget(chartsTextLabel(QStringLiteral("Graphs will appear after completed lesson sessions are recorded."),
                                    kChartsBodyColor, 13));
        return;
    }
    // The number comes from completedLessons, while the check above looks at the lessons list; the
    // two are read separately.
    layout->addWidget(chartsTextLabel(QString::number(progress.completedLessons)
                                    + QStringLiteral(" completed lesson sessions. Missing results leave gaps."),
                                kChartsBodyColor, 13));
    // The data object is a temporary that lives only until this statement ends, so chart() and
    // plot() must copy whatever the finished widgets need later. The object name tells the three
    // otherwise alike blocks apart for findChild() lookups.
    layout->addWidget(chart(ReadingReportChartData(progress, ReadingReportMetric::readingSpeed, testedSpeed, aimSpeed),
                            kSpeedColor, QStringLiteral("readingSpeedChart")));
    layout->addWidget(chart(ReadingReportChartData(progress, ReadingReportMetric::comprehension, testedComprehension,
                                                   aimComprehension),
                            kComprehensionColor, QStringLiteral("comprehensionChart")));
    layout->addWidget(chart(ReadingReportChartData(progress, ReadingReportMetric::level, testedLevel, aimLevel),
                            kLevelColor, QStringLiteral("levelChart")));
}

void ReadingReportProgressCharts::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // A 1 pixel pen is centred on its path, so half of it falls outside. Insetting the rectangle
    // by 0.5 on each side keeps the whole border inside the widget; without it the outer half
    // would be clipped.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kChartsCardRadius, kChartsCardRadius);
    painter.fillPath(card, Qt::white);
    painter.setPen(QPen(kChartsCardBorderColor, 1));
    painter.drawPath(card);
}

QWidget *ReadingReportProgressCharts::chart(const ReadingReportChartData &data, const QColor &color,
                                            const QString &name)
{
    auto *block = new QWidget;
    block->setObjectName(name);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(chartsTextLabel(data.title(), color, 14, true));
    // A metric can lack results although lessons exist, so this is decided per chart. The shorter
    // placeholder replaces only the plot: the caption and legend below are still added, which
    // keeps the tested value and aim readable.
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
    // Legend entries must stay on one line, as wrapping labels side by side could be squeezed into
    // narrow columns. The loop also meets the stretch item, whose widget() is null; the cast then
    // yields null and the item is skipped.
    for (int i = 0; i < legend->count(); ++i) {
        if (auto *label = qobject_cast<QLabel *>(legend->itemAt(i)->widget()))
            label->setWordWrap(false);
    }
    // Until this call the legend row has no parent; adding it to the block's layout makes the
    // block the parent of its labels.
    layout->addLayout(legend);
    return block;
}

QWidget *ReadingReportProgressCharts::plot(const ReadingReportChartData &data, const QColor &color)
{
    ChartsBackend *charts = ChartsBackend::instance();
    if (!charts) {
        QLabel *unavailable = chartsTextLabel(ChartsBackend::unavailableText(), kChartsBodyColor, 13);
        unavailable->setObjectName(QStringLiteral("chartUnavailable"));
        unavailable->setAlignment(Qt::AlignCenter);
        unavailable->setFixedHeight(kChartPlotHeight);
        return unavailable;
    }
    LineChartSpec spec;
    spec.minX = data.minX();
    spec.maxX = data.maxX();
    // Counts the lessons in the list, not the points drawn: with 8 lessons of which 5 have a
    // result for this metric, it is still 8.
    spec.places = int(data.progress().lessons.size());
    spec.numberedPlaces = data.sessionTicks();
    spec.maxY = data.maxY();
    spec.valueInterval = data.valueInterval();
    spec.labelColor = kTestedColor;
    spec.gridColor = kGridColor;
    spec.borderColor = kBorderColor;
    spec.height = kChartPlotHeight;
    // A reference line is added only for a value that is present, under the same test as its
    // legend entry in chart(), so line and legend appear together. The dash patterns differ, {4,
    // 4} against {6, 4}, so the lines can be told apart without relying on colour.
    if (data.tested())
        spec.references.append({double(*data.tested()), kTestedColor, {4, 4}, QStringLiteral("Tested")});
    if (data.aim())
        spec.references.append({double(*data.aim()), kAimColor, {6, 4}, QStringLiteral("Aim")});
    spec.segments = data.segments();
    spec.seriesName = QStringLiteral("Lesson result");
    spec.color = color;
    // The unit is captured by value because this function is kept in the spec and may run after
    // `data` is gone. Point (3, 41.6) with unit "u" reads "Lesson 3", then "42 u" on the next
    // line.
    spec.pointText = [unit = data.unit()](QPointF point) {
        return QStringLiteral("Lesson %1\n%2 %3").arg(wholeNumberText(point.x()), wholeNumberText(point.y()), unit);
    };
    return charts->newLineChart(spec);
}
