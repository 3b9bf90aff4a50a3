/*
 * Turns one learner's assessment and lesson progress into a bilingual reading report PDF with a
 * file name. The build works from top to bottom on a single document whose cursor the helpers
 * share: each block either goes through the document's own text, table and panel calls, or draws
 * at fixed positions and then advances the cursor itself. Scores and progress come from one info
 * object, so the tables and the charts show the same tested values. Small text helpers turn
 * missing values into a dash, which keeps blank data from leaving empty cells.
 */
#include "features/reports/report_cards/services/kestrova_reading_report_service.h"

#include "core/clock.h"
#include "features/players/identity/player_portrait.h"
#include "core/utils/file_name_segment.h"
#include "core/utils/json_read.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/shared/print/print_colours.h"

#include <QRegularExpression>

#include <cmath>

namespace {

const QString kReportDash = QStringLiteral("--");
// `fromRgba` keeps the alpha part of the constant, unlike the QColor constructor that takes a
// QRgb, so a palette value without alpha would draw nothing.
const QColor kSectionTitle = QColor::fromRgba(DashboardColour::slate900);
const QColor kRule = QColor::fromRgba(PrintColour::readingRule);
const QColor kChartGrid = QColor::fromRgba(PrintColour::readingGrid);
const QColor kChartAxis = QColor::fromRgba(PrintColour::readingAxis);
const QColor kTestedLine = QColor::fromRgba(PrintColour::readingTested);
const QColor kAimLine = QColor::fromRgba(PrintColour::readingAim);

// Covers the plot and its axis numbers only; the chart's title, caption and legend add their own
// height.
constexpr double kChartHeight = 125;
constexpr double kDetailsLabelWidth = 130;

// An empty optional becomes an invalid QVariant, which `valueOrDash` prints as a dash. A stored 0
// stays a valid value and prints as 0.
QVariant variantOf(const std::optional<int> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// The chart data takes its reference values as 64-bit optionals, and an optional int has to be
// widened without losing its empty state.
std::optional<qint64> wideOf(const std::optional<int> &value)
{
    return value ? std::optional<qint64>(*value) : std::nullopt;
}

QString extraOf(const EvaluationSession &assessment, const QString &key)
{
    return assessment.infoExtras.value(key);
}

void sectionTitle(ReportPdfDocument &document, const QString &title)
{
    // The same item is measured and then drawn, so the room asked for matches the real title. A
    // title 20 high asks for 68.
    const ReportPdfText item{title, document.fonts().boldFont(14), kSectionTitle};
    // A title stays with the start of its block.
    document.keepRoom(document.layoutText(item, document.contentWidth()).height() + 48);
    document.text(item);
    document.space(6);
}

// Works in two passes: the rows are laid out and measured first, because the rounded box behind
// them needs the total height and must be drawn before the text that lies on it.
void detailsTable(ReportPdfDocument &document, const QList<QPair<QString, QString>> &rows)
{
    constexpr double padding = 10;
    constexpr double rowPadding = 4;
    // With a content width of 500 the values wrap at 500 - 20 - 130 = 350.
    const double valueWidth = document.contentWidth() - 2 * padding - kDetailsLabelWidth;
    struct Row
    {
        ReportPdfTextBlock label;
        ReportPdfTextBlock value;
        double height = 0;
    };
    std::vector<Row> laid;
    double total = 2 * padding;
    // Labels wrap 8 short of their column, which leaves a gap before the value.
    for (const auto &[label, value] : rows) {
        Row row{document.layoutText(ReportPdfText{label, document.fonts().body(10), report_pdf_colors::kGrey},
                                     kDetailsLabelWidth - 8),
                document.layoutText(ReportPdfText{value, document.fonts().body(10)}, valueWidth)};
        // The taller side sets the row height: a label of 12 beside a value of 36 gives 36 + 8 =
        // 44.
        row.height = std::max(row.label.height(), row.value.height()) + 2 * rowPadding;
        total += row.height;
        laid.push_back(std::move(row));
    }
    // Ask for the room before reading the cursor: a page change here would make an earlier
    // position stale.
    document.keepRoom(total);
    const double left = document.left();
    double y = document.cursor();
    document.drawBox(QRectF(left, y, document.contentWidth(), total), report_pdf_colors::kLightPanel,
                     report_pdf_colors::kLine, 16);
    y += padding;
    QPainter &painter = document.painter();
    for (size_t i = 0; i < laid.size(); ++i) {
        laid[i].label.draw(painter, QPointF(left + padding, y + rowPadding));
        laid[i].value.draw(painter, QPointF(left + padding + kDetailsLabelWidth, y + rowPadding));
        y += laid[i].height;
        // Rules separate neighbouring rows, so the last row gets none and the box edge closes the
        // table.
        if (i + 1 < laid.size()) {
            painter.save();
            painter.setPen(QPen(kRule, 0.75));
            painter.drawLine(QPointF(left + padding, y), QPointF(left + document.contentWidth() - padding, y));
            painter.restore();
        }
    }
    // The box and rows were placed by coordinates, so the cursor is moved past them by hand.
    // Without this the next block would be drawn over the table.
    document.advance(total);
}

// The level colour is the final return, which also covers a value outside the enum.
QColor metricColor(ReadingReportMetric metric)
{
    switch (metric) {
    case ReadingReportMetric::readingSpeed:
        return {0x25, 0x63, 0xEB};
    case ReadingReportMetric::comprehension:
        return {0x0F, 0x76, 0x6E};
    case ReadingReportMetric::level:
        break;
    }
    return {0x7C, 0x3A, 0xED};
}

// Draws one metric as a title, a plot of fixed height, a caption and a legend, from the cursor
// down. The plot is painted by coordinates inside `area`, and the cursor moves past it only once
// the painter state is restored.
void progressChart(ReportPdfDocument &document, const ReadingReportChartData &data)
{
    const ReportPdfFonts &fonts = document.fonts();
    const QColor color = metricColor(data.metric());
    document.text({data.title(), fonts.boldFont(12), color});
    document.space(6);
    const QRectF area(document.left(), document.cursor(), document.contentWidth(), kChartHeight);
    QPainter &painter = document.painter();

    // Without a result to plot, a box of the same height takes the plot's place, so the next chart
    // starts from a known position. The caption and legend are skipped as well.
    if (data.segments().isEmpty()) {
        document.drawBox(area, report_pdf_colors::kLightPanel, report_pdf_colors::kLine, 12);
        painter.save();
        painter.setFont(fonts.body(10));
        painter.setPen(report_pdf_colors::kGrey);
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("No results recorded for these completed lessons."));
        painter.restore();
        document.advance(kChartHeight);
        return;
    }

    const QFont axisFont = fonts.body(8);
    constexpr double axisLabelWidth = 28;
    constexpr double xLabelHeight = 12;
    // The plot is 125 - 10 - 12 = 103 high and starts 5 below the top, which leaves 17 underneath.
    // The lesson numbers need 13 of that: a 3 gap and a 10 high box.
    const QRectF plot(area.left() + axisLabelWidth, area.top() + 5, area.width() - axisLabelWidth - 6,
                      kChartHeight - 10 - xLabelHeight);
    // The tiny lower bounds keep the divisions below defined when the x range has no width or the
    // highest value is 0.
    const double spanX = std::max(data.maxX() - data.minX(), 1e-9);
    const double maxY = std::max(data.maxY(), 1e-9);
    const auto px = [&](double x) { return plot.left() + (x - data.minX()) / spanX * plot.width(); };
    // Values are measured up from zero at the bottom edge, while painter y grows downwards, hence
    // the subtraction. With `maxY` 100, a value of 25 sits a quarter of the plot height above the
    // bottom.
    const auto py = [&](double v) { return plot.bottom() - v / maxY * plot.height(); };

    painter.save();
    for (const double tick : data.valueTicks()) {
        painter.setPen(QPen(kChartGrid, 0.5));
        painter.drawLine(QPointF(plot.left(), py(tick)), QPointF(plot.right(), py(tick)));
        painter.setFont(axisFont);
        painter.setPen(report_pdf_colors::kGrey);
        painter.drawText(QRectF(area.left(), py(tick) - 6, axisLabelWidth - 4, 12), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(std::lround(tick)));
    }
    painter.setPen(QPen(kChartAxis, 0.5));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    // Both ends of the x range get a tick mark besides the session ticks.
    QList<double> xTicks{data.minX()};
    for (const int tick : data.sessionTicks())
        xTicks.append(tick);
    xTicks.append(data.maxX());
    for (const double tick : xTicks) {
        painter.setPen(QPen(kChartAxis, 0.5));
        painter.drawLine(QPointF(px(tick), plot.bottom()), QPointF(px(tick), plot.bottom() + 3));
        // Only whole positions get a number: an end at 0.5 keeps its mark but no label, since the
        // cast to int would print it as 0.
        if (tick == std::floor(tick)) {
            painter.setFont(axisFont);
            painter.setPen(report_pdf_colors::kGrey);
            painter.drawText(QRectF(px(tick) - 15, plot.bottom() + 3, 30, xLabelHeight - 2), Qt::AlignCenter,
                             QString::number(int(tick)));
        }
    }
    // A reference line spans the whole x range at one height, and a missing value draws nothing.
    // The lines are painted before the results so that the results stay on top.
    const auto referenceLine = [&](std::optional<qint64> value, const QColor &lineColor) {
        if (!value)
            return;
        painter.setPen(QPen(lineColor, 0.8));
        painter.drawLine(QPointF(px(data.minX()), py(double(*value))), QPointF(px(data.maxX()), py(double(*value))));
    };
    referenceLine(data.tested(), kTestedLine);
    referenceLine(data.aim(), kAimLine);
    // Each segment is its own polyline, so nothing joins one segment to the next and the gap
    // between them stays visible.
    for (const QList<QPointF> &segment : data.segments()) {
        QPolygonF line;
        for (const QPointF &point : segment)
            line.append(QPointF(px(point.x()), py(point.y())));
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // The dots also make a segment of a single point visible, since a polyline needs two
        // points to show a line.
        for (const QPointF &point : line)
            painter.drawEllipse(point, 1.5, 1.5);
    }
    painter.restore();
    document.advance(kChartHeight);

    document.text({QStringLiteral("Completed lesson number"), fonts.body(9), report_pdf_colors::kText, 2, 0,
                   Qt::AlignHCenter});
    document.space(4);
    const QFont legendFont = fonts.body(9);
    // The tested and aim entries appear under the same condition as their lines, so the legend
    // never names a line that was not drawn.
    QList<QPair<QString, QColor>> legend{{QStringLiteral("Lesson result"), color}};
    if (data.tested())
        legend.append({QStringLiteral("Tested: %1 %2").arg(*data.tested()).arg(data.unit()), report_pdf_colors::kGrey});
    if (data.aim())
        legend.append({QStringLiteral("Aim: %1 %2").arg(*data.aim()).arg(data.unit()), kAimLine});
    double x = document.left();
    // Entries run from left to right on one line, each starting 18 after the end of the one
    // before; they do not wrap.
    for (const auto &[text, itemColor] : legend) {
        document.drawTextAt(QPointF(x, document.cursor()), text, legendFont, itemColor);
        x += document.textWidth(text, legendFont) + 18;
    }
    // The entries were drawn at fixed points, so the line's height is added once, after the last
    // of them.
    document.advance(QFontMetricsF(legendFont).height());
}

} // namespace

// Only the font files and the logo's asset name are kept here; both are loaded anew in each build.
KestrovaReadingReportService::KestrovaReadingReportService(ReportPdfFontFiles fonts, QString logoAsset)
    : m_fonts(std::move(fonts)), m_logoAsset(std::move(logoAsset))
{
}

QString KestrovaReadingReportService::dateText(const QDate &date) const
{
    return m_locale.toString(date, m_dateFormat);
}

// `input` is taken by value, so the coroutine owns it and the references to its parts below stay
// valid. The blocks appear on paper in the order of the calls, as they share the document's
// cursor. `useTestedWhenCurrentMissing` is used only to set up the info object, from which the
// table takes its current and progress values.
QCoro::Task<GeneratedKestrovaReadingReport> KestrovaReadingReportService::build(ReadingReportInput input,
                                                                                bool useTestedWhenCurrentMissing) const
{
    using namespace report_pdf_colors;
    const ReportPdfFonts fonts = ReportPdfFonts::load(m_fonts);
    const std::optional<QImage> logo = report_pdf::loadAssetImage(m_logoAsset);
    const std::optional<QImage> avatar = report_pdf::loadAssetImage(resolveStudentAvatarAsset(input.avatar));

    const EvaluationSession &assessment = input.assessment;
    const ReadingReportInfo info(assessment, std::nullopt, useTestedWhenCurrentMissing);
    // Formatted once and used in both the header and the details table, so the two agree even if
    // midnight passes during the build.
    const QString generated = dateText(Clock::now().date());
    const QString heading = reportHeading(input.title, input.term, input.year);

    ReportPdfDocument document(fonts, heading);
    document.header({logo, avatar, normalizedCentreName(input.centreName), heading,
                     report_pdf::metaLine(input.term, input.year, generated), input.studentName,
                     initials(input.studentName)});
    document.space(14);

    sectionTitle(document, QStringLiteral("Basiese Leesvaardighede / Basic Reading Skills"));
    const QString wpm = QStringLiteral(" w.p.m");
    // The five width ratios match the five cells of each row, so a new column needs a ratio and a
    // cell in all four rows. Units are added only to values that exist: 120 prints as "120 w.p.m",
    // a missing one as "--" alone. The aims are stored texts and are printed as they stand, apart
    // from trimming.
    ReportPdfTable overview{{2.8, 1.15, 1.15, 1.15, 1.15},
                            {{QStringLiteral("Beskrywing / Description"), QStringLiteral("Toets / Test"),
                              QStringLiteral("Huidiglik / Current"), QStringLiteral("Verbetering / Progress"),
                              QStringLiteral("Mikpunt / Aim")},
                             {QStringLiteral("Leesspoed / Reading Speed"), valueOrDash(variantOf(info.testedReadingSpeed()), wpm),
                              valueOrDash(variantOf(info.currentReadingSpeed()), wpm),
                              stringOrDash(ReadingReportInfo::formatProgress(info.progressReadingSpeed(), wpm)),
                              stringOrDash(extraOf(assessment, QStringLiteral("aim_reading_speed")), wpm)},
                             {QStringLiteral("Begrip / Comprehension"),
                              valueOrDash(variantOf(info.testedComprehension()), QStringLiteral("%")),
                              valueOrDash(variantOf(info.currentComprehension()), QStringLiteral("%")),
                              stringOrDash(ReadingReportInfo::formatProgress(info.progressComprehension(),
                                                                             QStringLiteral(" pp"))),
                              stringOrDash(extraOf(assessment, QStringLiteral("aim_comprehension")), QStringLiteral("%"))},
                             {QStringLiteral("Vlak / Level"), valueOrDash(variantOf(info.testedLevel())),
                              valueOrDash(variantOf(info.currentLevel())), stringOrDash(info.levelProgressLabel()),
                              stringOrDash(extraOf(assessment, QStringLiteral("aim_level")))}},
                            10,
                            10,
                            8,
                            1};
    document.table(overview);
    document.space(6);
    document.text({QStringLiteral("Progress = Current - Tested, including levels moved up. Comprehension change is in "
                                  "percentage points (pp)."),
                   fonts.body(9), kGrey});
    document.space(12);

    sectionTitle(document, QStringLiteral("Toets / Test"));
    const FinalPointScores &points = info.points();
    // The stored total only decides whether there is a result, while the number printed is the
    // point from `info`. A point of 0 with a total therefore prints 0, and without a total a dash.
    // The prefix and the term make the key, so "position_" reads "position_1" to "position_4".
    const auto bandRow = [&](const QString &label, const std::optional<int> &total, int point, const QString &prefix) {
        QStringList row{label, valueOrDash(total ? QVariant(point) : QVariant())};
        for (int term = 1; term <= 4; ++term)
            row << skillBand(assessment.infoExtras.value(prefix + QString::number(term)));
        return row;
    };
    // Six ratios for six cells: the label, the test point and the four terms that `bandRow`
    // appends.
    document.table({{2.8, 1.0, 0.8, 0.8, 0.8, 0.8},
                    {{QStringLiteral("Beskrywing / Description"), QStringLiteral("Toets / Test"), QStringLiteral("1"),
                      QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")},
                     bandRow(QStringLiteral("Ruimtelike Oriëntasie / Position in Space"), assessment.spacialRelationsTotal,
                             points.spacialRelations, QStringLiteral("position_")),
                     bandRow(QStringLiteral("Vormwaarneming / Form Perception"), assessment.formPerceptionTotal,
                             points.formPerception, QStringLiteral("perception_")),
                     bandRow(QStringLiteral("Opeenvolging / Sequence"), assessment.sequenceTotal, points.sequence,
                             QStringLiteral("sequence_")),
                     bandRow(QStringLiteral("Ouditief / Auditory"), assessment.auditoryTotal, points.auditory,
                             QStringLiteral("auditory_"))},
                    10,
                    10,
                    8,
                    1});
    document.space(12);

    sectionTitle(document, QStringLiteral("Interpretasie / Interpretation"));
    ReportPdfPanel legend;
    legend.padding = 10;
    legend.items.append({QStringLiteral("Kode / Code • Beskrywing van Assessering / Description of Assessment"),
                         fonts.boldFont(11), kText, 0, 0, Qt::AlignLeft, 4});
    for (const QString &line : report_pdf::legendLines())
        legend.items.append({line, fonts.body(10.5), kText, 3});
    document.panel(legend);
    document.space(12);

    sectionTitle(document, QStringLiteral("Aantal Klasse Bygewoon / Number of Classes Attended"));
    ReportPdfPanel classes;
    classes.padding = 8;
    // A class count stored on the assessment wins over the counted lessons, even when it is 0.
    classes.items.append({valueOrDash(assessment.infoNoClasses ? QVariant(*assessment.infoNoClasses)
                                                               : QVariant(input.progress.completedLessons)),
                          fonts.boldFont(18)});
    document.panel(classes);
    document.space(12);

    sectionTitle(document, QStringLiteral("Ons beleef u kind by die Leessentrum as volg:"));
    document.text({QStringLiteral("At the reading centre, we experience your child as follows:"), fonts.body(10.5), kGrey});
    document.space(6);
    // Feedback of only spaces counts as none and gives the placeholder sentence, so the panel is
    // not left blank.
    const QString description = assessment.infoFeedback.trimmed();
    ReportPdfPanel feedback;
    feedback.padding = 10;
    feedback.items.append({description.isEmpty() ? QStringLiteral("No therapist description added yet.") : description,
                           fonts.body(11), kText, 0, 3});
    document.panel(feedback, true);
    document.space(12);

    sectionTitle(document, QStringLiteral("Evaluation Details"));
    // Trimming first makes a blank label count as missing, so the fallbacks in the table apply.
    // The last update falls back to the assessment's own date and then to a dash; the learning
    // path falls back to a name chosen from the assessment's path. That date is converted to local
    // time before the time of day is dropped: 23:30 UTC is already the next day at UTC+2.
    const QString lastUpdateLabel = input.lastUpdateLabel.value_or(QString()).trimmed();
    const QString learningPathLabel = input.learningPathLabel.value_or(QString()).trimmed();
    detailsTable(document,
                 {{QStringLiteral("Student"), input.studentName},
                  {QStringLiteral("Student ID"), input.studentId},
                  {QStringLiteral("Grade"), gradeLabel(input.grade, assessment.grade)},
                  {QStringLiteral("Age"), ageLabel(input.birthDate)},
                  {QStringLiteral("Language"), AppLanguageX::name(assessment.language)},
                  {QStringLiteral("Last Evaluation Update"),
                   !lastUpdateLabel.isEmpty()           ? lastUpdateLabel
                   : assessment.lastUpdated.isValid() ? dateText(assessment.lastUpdated.toLocalTime().date())
                                                        : kReportDash},
                  {QStringLiteral("Generated"), generated},
                  {QStringLiteral("Learning Path"),
                   !learningPathLabel.isEmpty() ? learningPathLabel
                   : assessment.path == EvaluationPath::basicSkills ? QStringLiteral("Basic Skills")
                                                                    : QStringLiteral("Scientific")}});

    // The charts always stand alone on the last page.
    document.newPage();
    // The page and this title appear even without lessons; a sentence then stands in for the
    // charts.
    sectionTitle(document, QStringLiteral("Vordering per Les / Progress by Lesson Session"));
    document.text({input.studentName, fonts.boldFont(12)});
    document.space(4);
    const ReadingReportProgress &progress = input.progress;
    document.text({QStringLiteral("%1 completed lesson sessions. Each session is counted once, in completion order.")
                       .arg(progress.completedLessons),
                   fonts.body(10), kGrey});
    document.space(14);
    if (progress.lessons.isEmpty()) {
        document.text({QStringLiteral("Graphs will appear after completed lesson sessions are recorded."), fonts.body(10),
                       kText});
    } else {
        // The aims are kept as text and are parsed here for the chart. When parsing gives no
        // value, the chart has no aim line or legend entry, though the table on the earlier page
        // still prints the text. The comprehension aim is parsed with 100 as an extra argument.
        progressChart(document, ReadingReportChartData(progress, ReadingReportMetric::readingSpeed,
                                                       wideOf(info.testedReadingSpeed()),
                                                       wideOf(ReadingReportInfo::parseCurrent(
                                                           extraOf(assessment, QStringLiteral("aim_reading_speed"))))));
        document.space(28);
        progressChart(document, ReadingReportChartData(progress, ReadingReportMetric::comprehension,
                                                       wideOf(info.testedComprehension()),
                                                       wideOf(ReadingReportInfo::parseCurrent(
                                                           extraOf(assessment, QStringLiteral("aim_comprehension")), 100))));
        document.space(18);
        progressChart(document,
                      ReadingReportChartData(progress, ReadingReportMetric::level, wideOf(info.testedLevel()),
                                             ReadingReportProgress::parseLevel(extraOf(assessment, QStringLiteral("aim_level")))));
        document.space(10);
        document.text({QStringLiteral("Missing results leave gaps. Level history shows the level used for each lesson; "
                                      "Current includes subsequent level-ups."),
                       fonts.body(9), kGrey});
    }

    // Braced initialisers run from left to right, so `finish()` comes last. Drawing calls belong
    // above this line.
    GeneratedKestrovaReadingReport result{fileName(input.studentName, input.term, input.year), document.finish()};
    co_return result;
}

QString KestrovaReadingReportService::sanitizeSegment(const QString &text)
{
    return fileNameSegment(text);
}

// A missing name becomes an empty string, not a dash.
QString KestrovaReadingReportService::normalizedCentreName(const std::optional<QString> &name)
{
    return name.value_or(QString()).trimmed();
}

QString KestrovaReadingReportService::reportHeading(const QString &title, const std::optional<QString> &term,
                                                    std::optional<int> year)
{
    return report_pdf::heading(title, term, year, QStringLiteral("Reading Report"));
}

QString KestrovaReadingReportService::fileName(const QString &studentName, const std::optional<QString> &term,
                                               std::optional<int> year)
{
    return report_pdf::fileName(studentName, term, year, QStringLiteral("kestrova-reading-report"));
}

QString KestrovaReadingReportService::initials(const QString &name)
{
    return report_pdf::initials(name);
}

// Tries an ISO date, then an ISO date with time, and last three numbers separated by dots, slashes
// or hyphens. "5/3/2015" fails the first two, splits into 5, 3 and 2015 and becomes 2015-03-05.
// Text that fits none of these gives no date.
std::optional<QDate> KestrovaReadingReportService::parseBirthDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (const QDate date = QDate::fromString(trimmed, Qt::ISODate); date.isValid())
        return date;
    if (const QDateTime moment = QDateTime::fromString(trimmed, Qt::ISODate); moment.isValid())
        return moment.date();
    QString unified = trimmed;
    unified.replace(QLatin1Char('.'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
    QStringList parts = unified.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return std::nullopt;
    static const QRegularExpression whole(QStringLiteral("^\\d+$"));
    for (QString &part : parts) {
        part = part.trimmed();
        // The pattern needs at least one digit, so an empty part, as in "5//2015", ends the parse,
        // as does a month written as a word.
        if (!whole.match(part).hasMatch())
            return std::nullopt;
    }
    QString year;
    QString month = parts.at(1);
    QString day;
    // Four digits in front mean year, month, day; otherwise the day comes first. The month is in
    // the middle either way, so "4/12/2015" is 4 December.
    if (parts.at(0).size() == 4) {
        year = parts.at(0);
        day = parts.at(2);
    } else {
        day = parts.at(0);
        // A short year is padded, not moved into a century: "15" becomes the year 0015, and
        // `ageLabel` then shows a dash because the age is above 120.
        year = parts.at(2).rightJustified(4, QLatin1Char('0'));
    }
    // ISO parsing needs two digits for month and day, hence the padding. It also rejects days that
    // do not exist, such as 31 February, which then give no date.
    const QString iso = year + QLatin1Char('-') + month.rightJustified(2, QLatin1Char('0')) + QLatin1Char('-')
                        + day.rightJustified(2, QLatin1Char('0'));
    const QDate date = QDate::fromString(iso, Qt::ISODate);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// Takes the difference in years and subtracts one while this year's birthday is still ahead. Born
// on 2015-08-20 and seen on 2025-03-10, that is 10 - 1 = 9. A birth date that is missing or cannot
// be parsed gives a dash.
QString KestrovaReadingReportService::ageLabel(const std::optional<QString> &birthDate)
{
    const QString text = birthDate.value_or(QString()).trimmed();
    const std::optional<QDate> born = text.isEmpty() ? std::nullopt : parseBirthDate(text);
    if (!born)
        return kReportDash;
    const QDate today = Clock::now().date();
    int age = today.year() - born->year();
    // A 29 February birthday falls on 1 March in other years.
    const QDate birthday = QDate(today.year(), born->month(), 1).addDays(born->day() - 1);
    if (today < birthday)
        --age;
    // A birth date in the future gives a negative age, and a mistyped year can give a huge one;
    // both print as a dash. The limits 0 and 120 themselves are still shown.
    if (age < 0 || age > 120)
        return kReportDash;
    return QString::number(age);
}

// The grade text from the input is shown as it stands, without "Grade " in front; only the
// assessment's number gets that prefix, so 3 becomes "Grade 3".
QString KestrovaReadingReportService::gradeLabel(const std::optional<QString> &grade, int assessmentGrade)
{
    const QString trimmed = grade.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Grade ") + QString::number(assessmentGrade) : trimmed;
}

// The suffix is added only after the checks for a missing value, so a dash never carries a unit.
// The literal text "null" counts as missing too, while 0 is a value: with "%" it prints "0%".
QString KestrovaReadingReportService::valueOrDash(const QVariant &value, const QString &suffix)
{
    const QString text = value.isValid() && !value.isNull() ? textOf(value).trimmed() : QString();
    if (text.isEmpty() || text == QLatin1String("null"))
        return kReportDash;
    return text + suffix;
}

// Trims before adding the suffix, so " 80 " with "%" gives "80%" and a text of only spaces gives a
// dash.
QString KestrovaReadingReportService::stringOrDash(const std::optional<QString> &text, const QString &suffix)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? kReportDash : trimmed + suffix;
}

// A band is free text and is printed as entered, apart from trimming; an empty one shows as a dash
// in its term's column.
QString KestrovaReadingReportService::skillBand(const std::optional<QString> &text)
{
    return stringOrDash(text);
}
