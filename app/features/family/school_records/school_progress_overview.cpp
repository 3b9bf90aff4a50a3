#include "features/family/school_records/school_progress_overview.h"

#include "features/family/school_records/long_words.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_views.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/screen_reader_hidden.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"
#include "kit/ui/wrap_layout.h"
#include "kit/zori/zori_colours.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPlotMargin = 36;
constexpr int kChipTextWidth = 320;

// A chip's text, shortened at its end when a name is longer than a chip may be; chips wrap, so only
// a name that could never fit one line is shortened.
QString chipText(const QString &text, const QWidget *widget)
{
    return widget->fontMetrics().elidedText(text, Qt::ElideRight, kChipTextWidth);
}
constexpr int kPlotHeight = 240;
constexpr int kShownByDefault = 5;

// The chart's area: the chart is at least as wide as the area and 100 a date more.
class ProgressPlotArea : public QScrollArea
{
public:
    ProgressPlotArea(SchoolProgressPlot *plot, qsizetype dates, QWidget *parent)
        : QScrollArea(parent), m_plot(plot), m_dates(dates)
    {
        setObjectName(QStringLiteral("school-progress-plot-area"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSeeThroughPage(this, plot, SeeThroughSize::ownSize);
        fit();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        fit();
    }

private:
    void fit()
    {
        const int wide = std::max(viewport()->width(), int(100 * m_dates + 72));
        m_plot->setFixedSize(wide, kPlotHeight);
        setMinimumHeight(kPlotHeight + horizontalScrollBar()->sizeHint().height());
    }

    SchoolProgressPlot *m_plot;
    qsizetype m_dates;
};

void emphasise(QLabel *label, double scale, bool bold = true)
{
    QFont font = label->font();
    font.setBold(bold);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
}

QString pointsText(double change, bool afrikaans)
{
    return (change > 0 ? QStringLiteral("+") : QString()) + QString::number(change, 'f', 1)
           + (afrikaans ? QStringLiteral(" persentasiepunte") : QStringLiteral(" percentage points"));
}
} // namespace

SchoolProgressPlot::SchoolProgressPlot(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("school-progress-plot"));
    hideFromScreenReaders(this);
    setCursor(Qt::PointingHandCursor);
}

void SchoolProgressPlot::setInputs(const SchoolProgressTimeline &timeline, QList<Line> lines, qsizetype dateIndex,
                                   QString fontFamily, QStringList labels, QColor background)
{
    m_timeline = timeline;
    m_lines = std::move(lines);
    m_dateIndex = dateIndex;
    m_fontFamily = std::move(fontFamily);
    m_labels = std::move(labels);
    m_background = background;
    update();
}

qsizetype SchoolProgressPlot::indexAt(double x, double width, qsizetype count)
{
    if (count <= 0)
        return 0;
    const double plot = std::max(1.0, width - 2 * kPlotMargin);
    const auto index = qsizetype(std::lround((x - kPlotMargin) / plot * double(std::max<qsizetype>(1, count - 1))));
    return std::clamp<qsizetype>(index, 0, count - 1);
}

double SchoolProgressPlot::xAt(qsizetype index, double width, qsizetype count)
{
    const double plot = width - 2 * kPlotMargin;
    if (count <= 1)
        return plot / 2 + kPlotMargin;
    return double(index) * plot / double(count - 1) + kPlotMargin;
}

double SchoolProgressPlot::yAt(double percent, double height)
{
    return (1 - percent / 100) * (height - 48) + 20;
}

void SchoolProgressPlot::paintEvent(QPaintEvent *)
{
    if (!m_timeline)
        return;
    const ZoriTheme &theme = ZoriLook::theme();
    const double w = width();
    const double h = height();
    const double plot = w - 2 * kPlotMargin;
    const double q = h - 48;
    const qsizetype count = m_timeline->dates().size();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QFont small(m_fontFamily);
    small.setPixelSize(11);
    painter.setFont(small);
    for (int step : {0, 25, 50, 75, 100}) {
        const double y = yAt(step, h);
        painter.setPen(QPen(theme.mutedText, 1));
        painter.drawLine(QPointF(kPlotMargin, y), QPointF(plot + kPlotMargin, y));
        painter.drawText(QRectF(0, y - 8, kPlotMargin - 4, 16), Qt::AlignLeft | Qt::AlignVCenter, QString::number(step));
    }

    const double chosenX = xAt(m_dateIndex, w, count);
    painter.setPen(QPen(QColor::fromRgba(ZoriColour::progressTrack), 2));
    painter.drawLine(QPointF(chosenX, 20), QPointF(chosenX, q + 20));

    QFont tiny(m_fontFamily);
    tiny.setPixelSize(10);
    painter.setFont(tiny);
    painter.setPen(theme.mutedText);
    const QFontMetricsF metrics(tiny);
    for (qsizetype k = 0; k < count && k < m_labels.size(); ++k) {
        const QString label = metrics.elidedText(m_labels.at(k), Qt::ElideRight, 90);
        const double labelWidth = std::min(90.0, metrics.horizontalAdvance(label));
        const double left = std::clamp(xAt(k, w, count) - labelWidth / 2, 0.0, std::max(0.0, w - labelWidth));
        painter.drawText(QRectF(left, q + 32, labelWidth + 1, metrics.height()), Qt::AlignLeft | Qt::AlignTop, label);
    }

    for (const Line &line : std::as_const(m_lines)) {
        if (line.subject < 0 || line.subject >= m_timeline->subjects().size())
            continue;
        const SchoolProgressSubject &subject = m_timeline->subjects().at(line.subject);
        QList<std::optional<QPointF>> points;
        for (qsizetype k = 0; k < count; ++k) {
            const std::optional<SchoolProgressPoint> point = subject.at(k);
            const std::optional<double> percent = point ? point->percent() : std::nullopt;
            points.append(percent ? std::optional<QPointF>(QPointF(xAt(k, w, count), yAt(*percent, h))) : std::nullopt);
        }
        QPen pen(line.colour, 2.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        for (qsizetype k = 1; k < points.size(); ++k) {
            if (points.at(k) && points.at(k - 1) && !(k == 1 && subject.leadingUnlabelled))
                painter.drawLine(*points.at(k - 1), *points.at(k));
        }
        painter.setPen(Qt::NoPen);
        for (qsizetype k = 0; k < points.size(); ++k) {
            if (!points.at(k))
                continue;
            painter.setBrush(line.colour);
            const double radius = k == m_dateIndex ? 6 : 4;
            painter.drawEllipse(*points.at(k), radius, radius);
            painter.setBrush(m_background);
            painter.drawEllipse(*points.at(k), 2, 2);
        }
    }
}

void SchoolProgressPlot::mousePressEvent(QMouseEvent *event)
{
    if (!m_timeline || m_timeline->dates().isEmpty())
        return;
    Q_EMIT dateChosen(indexAt(event->position().x(), width(), m_timeline->dates().size()));
}

const QList<QColor> &SchoolProgressOverview::subjectPalette()
{
    static const QList<QColor> palette{
        QColor::fromRgba(ZoriColour::subjectFirst), QColor::fromRgba(ZoriColour::subjectSecond),
        QColor::fromRgba(ZoriColour::subjectThird), QColor::fromRgba(ZoriColour::subjectFourth),
        QColor::fromRgba(ZoriColour::subjectFifth), QColor::fromRgba(ZoriColour::subjectSixth)};
    return palette;
}

QColor SchoolProgressOverview::warningColour()
{
    return QColor::fromRgba(ZoriColour::progressWarning);
}

SchoolProgressOverview::SchoolProgressOverview(QList<SchoolProgressTimeline> timelines, bool afrikaans, bool partial,
                                               OpenFile onFile, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("school-progress-overview"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    setInputs(std::move(timelines), afrikaans, partial, std::move(onFile));
}

void SchoolProgressOverview::setInputs(QList<SchoolProgressTimeline> timelines, bool afrikaans, bool partial, OpenFile onFile)
{
    m_timelines = std::move(timelines);
    m_afrikaans = afrikaans;
    m_partial = partial;
    m_onFile = std::move(onFile);
    rebuild();
}

QString SchoolProgressOverview::tr2(const char *english, const char *afrikaans) const
{
    return QString::fromUtf8(m_afrikaans ? afrikaans : english);
}

QString SchoolProgressOverview::periodLabel(const SchoolProgressTimeline &timeline, qsizetype index, bool afrikaans)
{
    const QString date = timeline.dates().value(index);
    if (!timeline.draft())
        return date;
    if (date.isEmpty())
        return afrikaans ? QStringLiteral("Verslagpunt") : QStringLiteral("Reported result");
    return (afrikaans ? QStringLiteral("Kwartaal ") : QStringLiteral("Term ")) + date;
}

QString SchoolProgressOverview::contextLabel(const SchoolProgressTimeline &timeline, bool afrikaans)
{
    const QJsonObject context = timeline.context();
    if (context.isEmpty())
        return timeline.label();
    const auto value = [&context](const char *key) { return context.value(QLatin1String(key)).toString(); };
    QStringList parts;
    if (!value("school").isEmpty())
        parts << value("school");
    if (!value("grade").isEmpty()) {
        const bool preschool = value("stage") == QLatin1String("preschool");
        const QString word = preschool ? (afrikaans ? QStringLiteral("Voorskoolgroep") : QStringLiteral("Preschool group"))
                                       : (afrikaans ? QStringLiteral("Graad") : QStringLiteral("Grade"));
        parts << word + QLatin1Char(' ') + value("grade");
    }
    parts << (value("language") == QLatin1String("af") ? QStringLiteral("Afrikaans")
                                                       : (afrikaans ? QStringLiteral("Engels") : QStringLiteral("English")));
    if (!value("curriculum").isEmpty())
        parts << value("curriculum");
    if (timeline.key().startsWith(QLatin1String("incomplete:")) && !timeline.dates().isEmpty())
        parts << timeline.dates().last();
    return parts.join(QStringLiteral(" · "));
}

QColor SchoolProgressOverview::subjectColour(const SchoolProgressTimeline &timeline, const QString &subjectKey)
{
    const QList<SchoolProgressSubject> &subjects = timeline.subjects();
    for (qsizetype i = 0; i < subjects.size(); ++i) {
        if (subjects.at(i).key == subjectKey)
            return subjectPalette().at(i % subjectPalette().size());
    }
    return subjectPalette().last();
}

void SchoolProgressOverview::chooseContext(const QString &key)
{
    m_state.selectedKey = key;
    m_state.selectedDate.reset();
    m_state.shown.reset();
    rebuild();
}

void SchoolProgressOverview::chooseDate(const QString &date)
{
    m_state.selectedDate = date;
    rebuild();
}

void SchoolProgressOverview::showSubject(const QString &key, bool shown, const QStringList &current)
{
    QStringList next = current;
    next.removeAll(key);
    if (shown)
        next.append(key);
    m_state.shown = next;
    rebuild();
}

void SchoolProgressOverview::rebuild()
{
    if (m_body) {
        // The old body may be the sender of the click that asked for this.
        m_body->hide();
        m_body->deleteLater();
    }
    const ZoriTheme &theme = ZoriLook::theme();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *panel = new ZoriPanel(content, theme.learning, 18, this);
    m_body = panel;
    m_column->addWidget(panel);

    if (m_timelines.isEmpty()) {
        auto *heading = plainLabel(tr2("A picture of their progress", "’n Prentjie van hul vordering"), content,
                                      QStringLiteral("overview-heading"));
        emphasise(heading, 1.3);
        column->addWidget(heading);
        column->addWidget(plainLabel(tr2("Add a school report to start. Review the scanned subjects and marks, then save. "
                                            "The next comparable report will show what changed.",
                                            "Voeg ’n skoolverslag by. Gaan die gelese vakke en punte na en stoor dit. Die "
                                            "volgende vergelykbare verslag sal wys wat verander het."),
                                        content));
        return;
    }
    auto found = std::find_if(m_timelines.cbegin(), m_timelines.cend(), [this](const SchoolProgressTimeline &timeline) {
        return m_state.selectedKey && timeline.key() == *m_state.selectedKey;
    });
    buildTimeline(column, found != m_timelines.cend() ? *found : m_timelines.first());
    wrapLongWords(content);
}

void SchoolProgressOverview::buildTimeline(QVBoxLayout *column, const SchoolProgressTimeline &timeline)
{
    const ZoriTheme &theme = ZoriLook::theme();
    QWidget *content = column->parentWidget();
    const bool incomplete = timeline.key().startsWith(QLatin1String("incomplete:"));
    const qsizetype dateCount = timeline.dates().size();
    qsizetype dateIndex = dateCount - 1;
    if (m_state.selectedDate && timeline.dates().contains(*m_state.selectedDate))
        dateIndex = timeline.dates().indexOf(*m_state.selectedDate);
    QStringList numericKeys;
    for (const SchoolProgressSubject &subject : timeline.subjects()) {
        if (subject.numeric())
            numericKeys << subject.key;
    }
    const QStringList shown = m_state.shown.value_or(numericKeys.mid(0, kShownByDefault));

    auto *kicker = plainLabel(timeline.draft() ? tr2("SCAN PREVIEW", "SKANDERINGVOORSKOU")
                                                  : tr2("THE LEARNING JOURNEY", "DIE LEERREIS"),
                                 content, QStringLiteral("overview-kicker"));
    emphasise(kicker, 0.85);
    keepTextColour(kicker, theme.learning);
    column->addWidget(kicker);
    auto *heading = plainLabel(tr2("Every subject. A clearer story.", "Elke vak. ’n Duideliker prentjie."), content,
                                  QStringLiteral("overview-heading"));
    emphasise(heading, 1.4);
    column->addWidget(heading);
    column->addWidget(plainLabel(
        timeline.draft() ? tr2("Detected marks only. Check the original and select the correct marks before saving.",
                               "Slegs gelese punte. Gaan die oorspronklike na en kies die korrekte punte voordat jy stoor.")
                         : tr2("See where marks rose, held steady or fell. Select a date to explore the results.",
                               "Sien waar punte gestyg, dieselfde gebly of gedaal het. Kies ’n datum om die resultate te "
                               "verken."),
        content));
    if (incomplete) {
        auto *note = plainLabel(tr2("This report is a starting point. Its school, grade/group and curriculum must be "
                                       "filled in before comparing it with other reports.",
                                       "Hierdie verslag is ’n beginpunt. Vul die skool, graad/groep en kurrikulum in voordat "
                                       "dit met ander verslae vergelyk kan word."),
                                   content, QStringLiteral("overview-incomplete"));
        keepTextColour(note, warningColour());
        column->addWidget(note);
    }
    if (timeline.subjects().isEmpty()) {
        column->addWidget(plainLabel(tr2("The report is saved. Its marks need to be reviewed and saved before they appear "
                                            "on this graph.",
                                            "Die verslag is gestoor. Die punte moet nagegaan en gestoor word voordat dit op "
                                            "hierdie grafiek verskyn."),
                                        content, QStringLiteral("overview-no-subjects")));
    }
    if (m_partial) {
        auto *note = plainLabel(tr2("Showing loaded reports only. Load more records below for the full picture.",
                                       "Slegs gelaaide verslae word gewys. Laai meer rekords hieronder vir die volle "
                                       "prentjie."),
                                   content, QStringLiteral("overview-partial"));
        keepTextColour(note, warningColour());
        column->addWidget(note);
    }
    if (!timeline.draft()) {
        column->addWidget(plainLabel(tr2("School & grade", "Skool en graad"), content));
        auto *contexts = new QComboBox(content);
        contexts->setObjectName(QStringLiteral("overview-context"));
        contexts->setAccessibleName(tr2("School & grade", "Skool en graad"));
        const QFontMetrics metrics(contexts->font());
        for (const SchoolProgressTimeline &other : std::as_const(m_timelines)) {
            if (other.draft())
                continue;
            const QString label = contextLabel(other, m_afrikaans);
            contexts->addItem(metrics.elidedText(label.simplified(), Qt::ElideRight, 420), other.key());
            contexts->setItemData(contexts->count() - 1, label, Qt::ToolTipRole);
        }
        contexts->setCurrentIndex(std::max(0, contexts->findData(timeline.key())));
        connect(contexts, &QComboBox::activated, this, [this, contexts](int index) {
            chooseContext(contexts->itemData(index).toString());
        });
        column->addWidget(contexts);
    }

    int higher = 0;
    int steady = 0;
    int lower = 0;
    for (const SchoolProgressSubject &subject : timeline.subjects()) {
        if (const std::optional<double> change = subject.changeAt(dateIndex))
            (*change > 0 ? higher : *change < 0 ? lower : steady) += 1;
    }
    auto *tileRow = new QWidget(content);
    auto *tiles = new WrapLayout(tileRow, 12);
    const auto tile = [&](int count, const QString &icon, const QString &word, const QString &name) {
        auto *label = plainLabel(icon + QLatin1Char(' ') + QString::number(count) + QLatin1Char(' ') + word, content, name);
        label->setAccessibleName(QString::number(count) + QLatin1Char(' ') + word);
        emphasise(label, 1.0);
        tiles->addWidget(label);
    };
    tile(higher, QStringLiteral("\u2197"), tr2("Higher", "Hoër"), QStringLiteral("tile-higher"));
    tile(steady, QStringLiteral("\u2192"), tr2("Steady", "Dieselfde"), QStringLiteral("tile-steady"));
    tile(lower, QStringLiteral("\u2198"), tr2("Lower", "Laer"), QStringLiteral("tile-lower"));
    column->addWidget(tileRow);
    auto *compared = plainLabel(tr2("Compared with the preceding date or term. Missing marks are never zero.",
                                       "Vergelyk met die vorige datum of kwartaal. Ontbrekende punte is nooit nul nie."),
                                   content);
    keepTextColour(compared, theme.mutedText);
    column->addWidget(compared);

    QStringList labels;
    for (qsizetype k = 0; k < dateCount; ++k)
        labels << periodLabel(timeline, k, m_afrikaans);

    if (!numericKeys.isEmpty()) {
        column->addWidget(new ZoriSection(tr2("Subjects on the graph", "Vakke op die grafiek"), QString(), {}, content));
        auto *chipRow = new QWidget(content);
        chipRow->setObjectName(QStringLiteral("subject-chips"));
        auto *chips = new WrapLayout(chipRow, 8);
        QList<SchoolProgressPlot::Line> lines;
        for (qsizetype i = 0; i < timeline.subjects().size(); ++i) {
            const SchoolProgressSubject &subject = timeline.subjects().at(i);
            if (!subject.numeric())
                continue;
            const QColor colour = subjectColour(timeline, subject.key);
            const bool on = shown.contains(subject.key);
            if (on)
                lines.append({i, colour});
            auto *chip = new QPushButton(literalAmpersands(chipText(subject.subject, chipRow)), chipRow);
            chip->setObjectName(QStringLiteral("subject-chip"));
            chip->setToolTip(subject.subject);
            chip->setAccessibleName(subject.subject);
            chip->setProperty("zoriChip", true);
            chip->setCheckable(true);
            chip->setChecked(on);
            keepTextColour(chip, colour);
            const QString key = subject.key;
            connect(chip, &QPushButton::toggled, this, [this, key, shown](bool checked) { showSubject(key, checked, shown); });
            chips->addWidget(chip);
        }
        column->addWidget(chipRow);
        auto *asPercent = plainLabel(tr2("Marks shown as % · original scores below",
                                            "Punte as % gewys · oorspronklike punte hieronder"),
                                        content);
        keepTextColour(asPercent, theme.mutedText);
        column->addWidget(asPercent);
        auto *plot = new SchoolProgressPlot;
        plot->setInputs(timeline, lines, dateIndex, theme.fontFamily, labels, theme.card);
        const QStringList dates = timeline.dates();
        connect(plot, &SchoolProgressPlot::dateChosen, this, [this, dates](qsizetype index) { chooseDate(dates.value(index)); });
        auto *area = new ProgressPlotArea(plot, dateCount, content);
        hideFromScreenReaders(area);
        column->addWidget(area);
    }

    auto *dateRow = new QWidget(content);
    dateRow->setObjectName(QStringLiteral("date-chips"));
    auto *dateChips = new WrapLayout(dateRow, 8);
    for (qsizetype k = 0; k < dateCount; ++k) {
        auto *chip = new QPushButton(literalAmpersands(chipText(labels.at(k), dateRow)), dateRow);
        chip->setToolTip(labels.at(k));
        chip->setObjectName(QStringLiteral("date-chip"));
        chip->setProperty("zoriChip", true);
        chip->setCheckable(true);
        chip->setChecked(k == dateIndex);
        const QString date = timeline.dates().at(k);
        connect(chip, &QPushButton::clicked, this, [this, date] { chooseDate(date); });
        dateChips->addWidget(chip);
    }
    column->addWidget(dateRow);

    column->addWidget(new ZoriSection(tr2("Results", "Resultate") + QStringLiteral(" · ") + labels.value(dateIndex),
                                      QString(), {}, content));
    for (const SchoolProgressSubject &subject : timeline.subjects())
        column->addWidget(resultCard(timeline, subject, dateIndex));

    auto *closing = plainLabel(tr2("Compare the same school, grade, subject and marking scale. Symbols stay as symbols. "
                                      "A lower mark is a reason to talk with the teacher about support, not a verdict on "
                                      "ability.",
                                      "Vergelyk dieselfde skool, graad, vak en puntskaal. Simbole bly simbole. ’n Laer punt is "
                                      "’n rede om ondersteuning met die onderwyser te bespreek, nie ’n oordeel oor vermoë "
                                      "nie."),
                                  content);
    keepTextColour(closing, theme.mutedText);
    column->addWidget(closing);
}

QWidget *SchoolProgressOverview::resultCard(const SchoolProgressTimeline &timeline, const SchoolProgressSubject &subject,
                                            qsizetype dateIndex)
{
    const ZoriTheme &theme = ZoriLook::theme();
    const QColor colour = subjectColour(timeline, subject.key);
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    auto *card = new ZoriPanel(inner, colour, 14);
    card->setObjectName(QStringLiteral("school-result-card"));

    auto *name = plainLabel(subject.subject, inner, QStringLiteral("result-subject"));
    emphasise(name, 1.05);
    column->addWidget(name);
    const std::optional<SchoolProgressPoint> point = subject.at(dateIndex);
    if (point) {
        auto *mark = plainLabel(schoolMeasureText(point->measure), inner, QStringLiteral("result-mark"));
        emphasise(mark, 1.2);
        keepTextColour(mark, colour);
        column->addWidget(mark);
    }
    const QString scale = subject.measure.value(QStringLiteral("scale")).toString();
    if (!scale.isEmpty())
        column->addWidget(plainLabel(scale, inner, QStringLiteral("result-scale")));

    const std::optional<double> change = subject.changeAt(dateIndex);
    QString status;
    bool falling = false;
    if (subject.series.value(dateIndex).size() >= 2)
        status = tr2("More than one result — check the records", "Meer as een resultaat — gaan die rekords na");
    else if (!point)
        status = tr2("No mark for this period", "Geen punt vir hierdie tydperk");
    else if (!change)
        status = tr2("No comparable previous mark", "Geen vergelykbare vorige punt");
    else if (*change != 0) {
        status = pointsText(*change, m_afrikaans);
        falling = *change < 0;
    } else
        status = tr2("Unchanged", "Onveranderd");
    auto *statusLabel = plainLabel(status, inner, QStringLiteral("result-status"));
    keepTextColour(statusLabel, falling ? warningColour() : theme.mutedText);
    column->addWidget(statusLabel);

    if (point && point->record) {
        const SchoolRecord record = *point->record;
        const QJsonObject data = record.data();
        column->addWidget(plainLabel(data.value(QStringLiteral("title")).toString() + QStringLiteral(" · ")
                                            + data.value(QStringLiteral("period")).toString(),
                                        inner, QStringLiteral("result-record")));
        if (m_onFile && data.value(QStringLiteral("hasFile")).toBool()) {
            auto *view = new QPushButton(tr2("View source report", "Bekyk oorspronklike verslag"), inner);
            view->setObjectName(QStringLiteral("view-source-report"));
            const OpenFile onFile = m_onFile;
            connect(view, &QPushButton::clicked, this, [onFile, record] { onFile(record); });
            column->addWidget(view, 0, Qt::AlignLeft);
        }
    }
    if (point && point->page) {
        column->addWidget(plainLabel(tr2("Source page", "Bronbladsy") + QLatin1Char(' ') + QString::number(*point->page),
                                        inner, QStringLiteral("result-page")));
    }
    return card;
}
