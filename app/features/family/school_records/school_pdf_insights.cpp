/*
 * Shows the marks found in a school report as grouped series with bars and, where terms can be
 * compared, the change between them. A draft passed in is shown directly; otherwise a coroutine
 * asks the reader for one and stores the outcome. Each new input raises a generation number, and a
 * read that finishes under an older number is dropped. Every change of state ends in rebuild(),
 * which replaces the whole body according to the current state.
 */
#include "features/family/school_records/school_pdf_insights.h"

#include "features/family/school_records/card_icon.h"
#include "core/error_zone.h"
#include "features/family/school_records/school_progress_overview.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_cards.h"
#include "kit/zori/zori_look.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/text_colour.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Lets setInputs() recognise the same content in another SchoolFile object by comparing 32 bytes.
QByteArray fileDigest(const SchoolFile &file)
{
    return QCryptographicHash::hash(file.bytes(), QCryptographicHash::Sha256);
}
} // namespace

// Puts a mark on the percentage scale: a percentage as it stands, and a score of 18 out of 24 as
// 75. Other kinds, such as symbols, have no value here and are not converted.
std::optional<double> SchoolPdfSeries::value(const SuggestedSchoolMark &mark)
{
    const QString kind = mark.measure.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("percentage"))
        return mark.measure.value(QStringLiteral("value")).toDouble();
    if (kind == QLatin1String("score")) {
        const double outOf = mark.measure.value(QStringLiteral("outOf")).toDouble();
        // A missing "outOf" reads as 0 and ends here too, which also keeps the division below from
        // dividing by zero.
        if (outOf <= 0)
            return std::nullopt;
        return mark.measure.value(QStringLiteral("earned")).toDouble() / outOf * 100;
    }
    return std::nullopt;
}

// Gives the last term's percentage minus the first term's, in percentage points. Marks of 72 for
// "Term 3", 60 for "Term 1" and 65 for "Term 2" are sorted by term and give 12; the middle one has
// no influence. A single mark without a value or a numbered period cancels the result, so no
// change is drawn from part of a series.
std::optional<double> SchoolPdfSeries::change() const
{
    if (marks.size() <= 1)
        return std::nullopt;
    QList<std::pair<int, double>> terms;
    for (const SuggestedSchoolMark &mark : marks) {
        const std::optional<double> percent = value(mark);
        if (!percent || !mark.period)
            return std::nullopt;
        bool isNumber = false;
        // The term is the last word of the period, so "Term 2" gives 2, while a period ending in a
        // word gives no change at all.
        const int term = mark.period->split(QLatin1Char(' ')).last().toInt(&isNumber);
        if (!isNumber)
            return std::nullopt;
        // Two marks for one term leave it open which of them starts or ends the series.
        if (std::any_of(terms.cbegin(), terms.cend(), [term](const auto &seen) { return seen.first == term; }))
            return std::nullopt;
        terms.append({term, *percent});
    }
    // Pairs sort by their first member, and the terms are distinct by now, so the percentage does
    // not affect the order.
    std::sort(terms.begin(), terms.end());
    return terms.last().second - terms.first().second;
}

// Groups marks that can be compared: same subject, same kind and same "outOf". Scores out of 50
// and out of 40 in one subject become two series. Series appear in the order of their first mark,
// and marks keep the draft's order within them.
QList<SchoolPdfSeries> schoolPdfSeries(const SchoolReportDraft &draft)
{
    QList<SchoolPdfSeries> series;
    QStringList keys;
    for (const SuggestedSchoolMark &mark : draft.marks()) {
        const QJsonValue outOf = mark.measure.value(QStringLiteral("outOf"));
        // An absent out-of is a value of its own, apart from every number.
        const QString key = mark.subject + QChar(0) + mark.measure.value(QStringLiteral("kind")).toString() + QChar(0)
                            + (outOf.isUndefined() ? QStringLiteral("none") : QString::number(outOf.toDouble(), 'g', 17));
        // keys and series grow together, so an index found in one is valid in the other.
        const qsizetype index = keys.indexOf(key);
        if (index < 0) {
            keys.append(key);
            series.append(SchoolPdfSeries{{mark}});
        } else {
            series[index].marks.append(mark);
        }
    }
    return series;
}

// The digest is taken from m_file because the parameter has already been moved from. Members are
// initialised in the order of their declaration, so m_file must stay declared before m_fileDigest.
SchoolPdfInsights::SchoolPdfInsights(SchoolFile file, std::optional<SchoolReportDraft> draft, SchoolReportReader *reader,
                                     bool afrikaans, QWidget *parent)
    : QWidget(parent), m_file(std::move(file)), m_draft(std::move(draft)), m_fileDigest(fileDigest(m_file)), m_reader(reader),
      m_afrikaans(afrikaans), m_generation(1)
{
    setObjectName(QStringLiteral("school-pdf-insights"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    if (m_draft) {
        m_result = m_draft;
        m_state = State::Ready;
    } else {
        ErrorZone::launch(read(m_generation, m_file), this);
    }
    rebuild();
}

void SchoolPdfInsights::setInputs(SchoolFile file, std::optional<SchoolReportDraft> draft)
{
    const QByteArray digest = fileDigest(file);
    // Two absent drafts count as equal, so passing the same file again without a draft does not
    // start another read.
    const bool sameDraft = (!draft && !m_draft) || (draft && m_draft && draft->sameAs(*m_draft));
    if (digest == m_fileDigest && sameDraft)
        return;
    // Raised even when a draft comes with the file, since a read for the previous input may still
    // be running and must not overwrite it.
    ++m_generation;
    m_file = std::move(file);
    m_fileDigest = digest;
    m_draft = std::move(draft);
    m_result.reset();
    if (m_draft) {
        m_result = m_draft;
        m_state = State::Ready;
    } else {
        // Set before the launch: without a reader the coroutine runs to its end at once and sets
        // Failed, which a later assignment would overwrite.
        m_state = State::Reading;
        ErrorZone::launch(read(m_generation, m_file), this);
    }
    rebuild();
}

// Takes the file by value, so the coroutine keeps its own copy when setInputs() replaces m_file
// during the wait.
QCoro::Task<> SchoolPdfInsights::read(quint64 generation, SchoolFile file)
{
    const QPointer<SchoolPdfInsights> self(this);
    std::optional<SchoolReportDraft> draft;
    try {
        if (m_reader)
            draft = co_await m_reader->read(std::move(file));
    } catch (const std::exception &) {
        // A reader that throws ends like one that returns no draft, in the Failed state with its
        // message.
        draft.reset();
    }
    // The widget may be gone after the wait, so members are reached through the guarded pointer.
    // If read 1 finishes after setInputs() has moved to generation 2, its result is dropped here.
    if (!self || self->m_generation != generation)
        co_return;
    self->m_result = draft;
    self->m_state = draft ? State::Ready : State::Failed;
    self->rebuild();
}

QString SchoolPdfInsights::tr2(const char *english, const char *afrikaans) const
{
    return QString::fromUtf8(m_afrikaans ? afrikaans : english);
}

void SchoolPdfInsights::rebuild()
{
    if (m_body) {
        // deleteLater() leaves the old body alive until the event loop runs again. Hiding it at
        // once stops both bodies from showing together, and a layout gives a hidden widget no
        // space.
        m_body->hide();
        m_body->deleteLater();
    }
    const ZoriTheme &theme = ZoriLook::theme();
    auto *body = new QWidget(this);
    m_body = body;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_column->addWidget(body);

    if (m_state == State::Reading) {
        auto *bar = new QProgressBar(body);
        bar->setObjectName(QStringLiteral("insights-reading"));
        // An empty range turns the bar into a busy indicator, as the reader reports no progress
        // here.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setAccessibleName(tr2("Reading the report", "Lees die verslag"));
        column->addWidget(bar);
        return;
    }
    if (m_state == State::Failed || !m_result) {
        column->addWidget(plainLabel(tr2("The report graph could not be read on this device. Saved marks remain available "
                                            "in School reports.",
                                            "Die verslaggrafiek kon nie op hierdie toestel gelees word nie. Gestoorde punte "
                                            "bly in Skoolverslae beskikbaar."),
                                        body, QStringLiteral("insights-failed")));
        return;
    }

    const QList<SchoolPdfSeries> series = schoolPdfSeries(*m_result);
    auto *title = plainLabel(tr2("Progress from this report", "Vordering uit hierdie verslag"), body,
                                QStringLiteral("insights-title"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    auto *line = plainLabel(tr2("Based on detected marks. Check against the original report. One period shows a starting "
                                   "point; improvement needs comparable periods. Symbols keep their original meaning.",
                                   "Gebaseer op gelese punte. Vergelyk met die oorspronklike verslag. Een tydperk wys ’n "
                                   "beginpunt; verbetering vereis vergelykbare tydperke. Simbole behou hul oorspronklike "
                                   "betekenis."),
                               body);
    keepTextColour(line, theme.mutedText);
    column->addWidget(line);
    // There is no return here: the overview and the card below are still added, with nothing in
    // them to list.
    if (series.isEmpty()) {
        column->addWidget(plainLabel(tr2("No clear subject results were detected. Enter and save the marks to build the "
                                            "graph.",
                                            "Geen duidelike vakresultate is gevind nie. Vul die punte in en stoor dit om die "
                                            "grafiek te bou."),
                                        body, QStringLiteral("insights-no-series")));
    }
    QList<SchoolProgressTimeline> timelines;
    if (!series.isEmpty())
        timelines.append(SchoolProgressTimeline::fromDraft(*m_result));
    column->addWidget(new SchoolProgressOverview(timelines, m_afrikaans, false, {}, body));

    auto *marks = new QWidget;
    auto *list = new QVBoxLayout(marks);
    list->setContentsMargins(0, 0, 0, 0);
    for (const SchoolPdfSeries &one : series) {
        auto *subject = plainLabel(one.subject(), marks, QStringLiteral("series-subject"));
        subject->setFont(bold);
        list->addWidget(subject);
        for (const SuggestedSchoolMark &mark : one.marks) {
            const QString period = mark.period.value_or(tr2("Reported result", "Verslagpunt"));
            list->addWidget(plainLabel(period + QStringLiteral(" · ") + schoolMeasureText(mark.measure), marks,
                                          QStringLiteral("series-mark")));
            // A mark without a percentage, such as a symbol, keeps its text line but gets no bar.
            if (const std::optional<double> value = SchoolPdfSeries::value(mark)) {
                auto *bar = new QProgressBar(marks);
                bar->setObjectName(QStringLiteral("series-bar"));
                bar->setRange(0, 1000);
                // The range of 1000 gives steps of a tenth of a percent, so 67.5 sets 675. A
                // result above 100 fills the bar and goes no further, while the text beside it
                // still comes from the measure itself.
                bar->setValue(qRound(std::clamp(*value / 100, 0.0, 1.0) * 1000));
                bar->setTextVisible(false);
                bar->setMaximumHeight(8);
                bar->setAccessibleName(one.subject() + QLatin1Char(' ') + schoolMeasureText(mark.measure));
                list->addWidget(bar);
            }
        }
        if (const std::optional<double> change = one.change()) {
            // A negative number brings its own minus sign, so just the plus is added: 12 becomes
            // "+12.0" and no change becomes "+0.0".
            const QString number = (*change >= 0 ? QStringLiteral("+") : QString()) + QString::number(*change, 'f', 1);
            auto *changeLine = plainLabel(
                number + (m_afrikaans ? QStringLiteral(" persentasiepunte van eerste tot laaste gemerkte kwartaal")
                                      : QStringLiteral(" percentage points from first to last labelled term")),
                marks, QStringLiteral("series-change"));
            keepTextColour(changeLine, theme.learning);
            list->addWidget(changeLine);
        }
    }
    auto *group = new ZoriCardGroup(body);
    column->addWidget(new ZoriExpandableCard(QStringLiteral("all-detected-marks"), tr2("All detected marks", "Alle gelese punte"),
                                             marks, group, cardWithIcon(QStringLiteral("check_circle")), body));
}
