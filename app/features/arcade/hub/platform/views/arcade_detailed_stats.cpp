/*
 * Turns a player's saved rounds into a page of charts and round cards, narrowed by a results
 * language and an optional activity. The choices and the round list live in the page widget; a
 * change to one of them ends in rebuild(), which filters and groups the rounds through
 * ArcadeStatsService and replaces the whole body below the two combo boxes. Each chart panel cuts
 * its rounds to the last twelve, converts them to plain numbers with a scale top, and hands those
 * to the chart widget, which only places and paints them. Round lists are read as oldest first
 * throughout, so "recent" means the tail of a list.
 */
#include "features/arcade/hub/platform/views/arcade_detailed_stats.h"

#include "features/arcade/hub/platform/arcade_hub_theme.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/services/arcade_challenge_service.h"
#include "features/arcade/hub/platform/services/arcade_stats_service.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/look_sheet.h"
#include "kit/ui/role_alpha.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor kLine = QColor::fromRgba(ArcadeColour::lit);
const QString kText = QStringLiteral("color: white;");
const QString kMutedText = lookSheet(QStringLiteral("color: %arcade.lavender%;"));
const QString kHeading = QStringLiteral("color: white; font-size: 20px; font-weight: 800;");
const QString kTitle = QStringLiteral("color: white; font-weight: 800;");

// Every code but "af" reads as English, which matches the language box entry rebuild() selects for
// such a code.
QString languageName(const QString &code)
{
    return code == QLatin1String("af") ? QStringLiteral("Afrikaans") : QStringLiteral("English");
}

// Accuracy is stored as a fraction and charted as a percentage, so 0.85 becomes 85. A round
// without a measured accuracy is plotted at 0 rather than left out, which keeps one value per
// round.
double chartValue(ArcadeStatsChartPanel::Measure measure, const ArcadeGameSession &round)
{
    return measure == ArcadeStatsChartPanel::Measure::accuracy ? round.measuredAccuracy().value_or(0.0) * 100.0
                                                               : double(round.difficulty());
}

// The style is bound to the object name, so the background and rounding stay on the frame and do
// not spread to the labels inside it. The name is filled in after lookSheet() has run, so %1 has
// to come through that call unchanged.
QFrame *card(QWidget *parent, const QString &objectName)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setStyleSheet(
        lookSheet(QStringLiteral("#%1 { background: %arcade.text/0.06%; border-radius: 14px; }")).arg(objectName));
    return frame;
}

} // namespace

ArcadeStatsChart::ArcadeStatsChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("stats-chart"));
    setFixedHeight(kHeight);
    // At this minimum of 9 pixels, the span between the two insets is still 1 pixel wide, so
    // points() does not run backwards.
    setMinimumWidth(2 * kInset + 1);
}

void ArcadeStatsChart::setValues(const QList<double> &values, double top)
{
    // Exact comparison is enough here, as it only has to recognise the same data being set again.
    // The counter counts accepted changes, not paints: Qt may merge several update() calls into
    // one paint event.
    if (values == m_values && top == m_top)
        return;
    m_values = values;
    m_top = top;
    ++m_repaintRequests;
    update();
}

QList<QPointF> ArcadeStatsChart::points(int width) const
{
    QList<QPointF> placed;
    const qsizetype n = m_values.size();
    const double height = kHeight;
    for (qsizetype i = 0; i < n; ++i) {
        // The single value is handled apart because n - 1 would be a division by zero. With three
        // values at width 108 the step is 100 / 2, giving x = 4, 54 and 104.
        const double x = n == 1 ? width / 2.0 : kInset + double(i) * (width - 2.0 * kInset) / double(n - 1);
        // Values outside the scale are clamped to its edges, and a top of zero or less puts
        // everything on the bottom instead of dividing by it.
        const double share = m_top > 0 ? std::clamp(m_values.at(i) / m_top, 0.0, 1.0) : 0.0;
        // y grows downwards, hence 1 - share. With a top of 100, the value 100 lands at 4, 50 at 4
        // + 0.5 × 102 = 55, and 0 at 106.
        placed.append(QPointF(x, kInset + (1.0 - share) * (height - 2.0 * kInset)));
    }
    return placed;
}

void ArcadeStatsChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(roleAt(ArcadeColour::veil, 40), 1));
    for (int line = 0; line <= 4; ++line) {
        // The lines fall at 0, 27.5, 55, 82.5 and 110; the last is pulled up to 109.5 because 110
        // is already outside the widget. The grid spans the full height, while points() keeps the
        // inset.
        const double y = std::min(double(kHeight) * line / 4.0, kHeight - 0.5);
        painter.drawLine(QPointF(0, y), QPointF(width(), y));
    }
    const QList<QPointF> placed = points(width());
    if (placed.isEmpty())
        return;
    painter.setPen(QPen(kLine, 2));
    // A polyline needs two points, so a lone round shows up through its dot alone.
    painter.drawPolyline(placed.constData(), int(placed.size()));
    // Without a pen the dots keep their exact radius of 3.5, which fits inside the inset of 4, so
    // the first and last dots are not cut off at the edges.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kLine);
    for (const QPointF &point : placed)
        painter.drawEllipse(point, kDotRadius, kDotRadius);
}

// Everything is built once here; a panel has no way to take new rounds and is replaced instead.
// The trend and personal best are shown as passed in, not derived from the rounds drawn, so they
// may reflect rounds older than the twelve on the chart.
ArcadeStatsChartPanel::ArcadeStatsChartPanel(Measure measure, const QString &title, const QString &subtitle,
                                             const QList<ArcadeGameSession> &rounds, std::optional<double> trend,
                                             std::optional<double> personalBest, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("stats-chart-panel"));
    setStyleSheet(
        lookSheet(QStringLiteral("#stats-chart-panel { background: %arcade.text/0.06%; border-radius: 14px; }")));
    // Keeps the tail of the list: of 15 rounds, those at index 3 to 14. The lower bound of 0
    // covers lists shorter than twelve.
    const QList<ArcadeGameSession> shown = rounds.mid(std::max<qsizetype>(0, rounds.size() - kShownRounds));
    QList<double> values;
    for (const ArcadeGameSession &round : shown)
        values.append(chartValue(measure, round));
    // Accuracy has a fixed scale, so its charts can be compared with each other. Difficulty scales
    // to the highest round shown: 2, 3 and 5 give a top of 5. The floor of 1 covers an empty list,
    // where max_element would have nothing to point at.
    double top = 100.0;
    if (measure == Measure::difficulty)
        top = std::max(1.0, values.isEmpty() ? 1.0 : *std::max_element(values.begin(), values.end()));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);
    column->addWidget(arcadeLabel(title, this, QStringLiteral("stats-chart-title"), kTitle));
    column->addWidget(arcadeLabel(subtitle, this, QStringLiteral("stats-chart-subtitle"), kMutedText));
    column->addWidget(arcadeLabel(measure == Measure::accuracy ? QStringLiteral("100%")
                                                               : QStringLiteral("Difficulty ") + QString::number(qRound(top)),
                                  this, QStringLiteral("stats-chart-top"), kMutedText));
    m_chart = new ArcadeStatsChart(this);
    m_chart->setValues(values, top);
    // Built from the same cut list as the drawing, so a screen reader hears the rounds that are on
    // the chart.
    m_chart->setAccessibleName(accessibleText(measure, shown));
    column->addWidget(m_chart);
    column->addWidget(arcadeLabel(QStringLiteral("0"), this, QStringLiteral("stats-chart-bottom"), kMutedText));
    // constFirst() and constLast() require a non-empty list, so an empty chart has no day line.
    if (!shown.isEmpty()) {
        column->addWidget(arcadeLabel(ArcadeChallengeService::dayKey(shown.constFirst().completedAt()) +
                                          QStringLiteral(" → ") +
                                          ArcadeChallengeService::dayKey(shown.constLast().completedAt()),
                                      this, QStringLiteral("stats-chart-days"), kMutedText));
    }
    // The test is for presence, not for a non-zero number, so a best of 0 still prints "0%". The
    // fraction is rounded to a whole percentage: 0.92 reads as 92%.
    if (personalBest) {
        column->addWidget(arcadeLabel(QStringLiteral("Personal best ") + QString::number(qRound(*personalBest * 100.0)) +
                                          QStringLiteral("% accuracy"),
                                      this, QStringLiteral("stats-chart-best"), kText));
    }
    if (trend)
        column->addWidget(arcadeLabel(trendText(*trend), this, QStringLiteral("stats-chart-trend"), kText));
}

// `trend` is a difference between fractions: -0.125 becomes "-12.5". A negative number brings its
// own sign, so only the plus is added, and zero reads "+0.0".
QString ArcadeStatsChartPanel::trendText(double trend)
{
    return (trend >= 0 ? QStringLiteral("+") : QString()) + QString::number(trend * 100.0, 'f', 1) +
           QStringLiteral(" percentage points · three recent rounds compared with three earlier rounds");
}

// Uses chartValue(), as the drawing does, so a round without measured accuracy is read as 0
// percent. Two rounds read like "Difficulty chart. <day>: difficulty 3; <day>: difficulty 4"; with
// no rounds only the opening words remain.
QString ArcadeStatsChartPanel::accessibleText(Measure measure, const QList<ArcadeGameSession> &rounds)
{
    QStringList parts;
    for (const ArcadeGameSession &round : rounds) {
        const QString value = QString::number(qRound(chartValue(measure, round)));
        parts.append(ArcadeChallengeService::dayKey(round.completedAt()) + QStringLiteral(": ") +
                     (measure == Measure::accuracy ? value + QStringLiteral(" percent accuracy")
                                                   : QStringLiteral("difficulty ") + value));
    }
    return (measure == Measure::accuracy ? QStringLiteral("Accuracy") : QStringLiteral("Difficulty")) +
           QStringLiteral(" chart. ") + parts.join(QStringLiteral("; "));
}

// The given language seeds both the remembered input and the displayed choice, which part ways
// once the user picks another one. The boxes and the column must exist before the two calls at the
// end, as fillActivities() and rebuild() use them unchecked.
ArcadeDetailedStats::ArcadeDetailedStats(QList<ArcadeGameSession> sessions, const QString &language, QWidget *parent)
    : QWidget(parent), m_sessions(std::move(sessions)), m_inputLanguage(language), m_resultsLanguage(language)
{
    setObjectName(QStringLiteral("arcade-detailed-stats"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    m_column->addWidget(arcadeLabel(QStringLiteral("Performance history"), this, QStringLiteral("stats-heading"), kHeading));
    m_column->addWidget(arcadeLabel(QStringLiteral("Saved on this device. Explore actual rounds, difficulty and accuracy. "
                                                   "These are game performance indicators, not a diagnosis."),
                                    this, QStringLiteral("stats-note"), kMutedText));
    auto *choices = new QHBoxLayout;
    choices->setSpacing(12);
    // Both fields are added with the same stretch, so they share the row's width evenly.
    const auto labelled = [this, choices](const QString &label, QComboBox *box, const QString &objectName) {
        box->setObjectName(objectName);
        box->setAccessibleName(label);
        auto *field = new QVBoxLayout;
        field->setSpacing(4);
        field->addWidget(arcadeLabel(label, this, objectName + QStringLiteral("-label"), kMutedText, false));
        field->addWidget(box);
        choices->addLayout(field, 1);
    };
    m_languageBox = new QComboBox(this);
    // The order matters: rebuild() selects by position, 0 for English and 1 for Afrikaans.
    m_languageBox->addItem(QStringLiteral("English"), QStringLiteral("en"));
    m_languageBox->addItem(QStringLiteral("Afrikaans"), QStringLiteral("af"));
    labelled(QStringLiteral("Results language"), m_languageBox, QStringLiteral("stats-language"));
    m_activityBox = new QComboBox(this);
    labelled(QStringLiteral("Activity"), m_activityBox, QStringLiteral("stats-activity"));
    m_column->addLayout(choices);
    // activated() fires on a user's pick and not on setCurrentIndex(), so the selection that
    // rebuild() and fillActivities() write back does not call these handlers again.
    connect(m_languageBox, &QComboBox::activated, this,
            [this](int index) { chooseLanguage(m_languageBox->itemData(index).toString()); });
    connect(m_activityBox, &QComboBox::activated, this, [this](int index) {
        // The "All activities" entry carries no data, so its QVariant is invalid and becomes "no
        // activity filter".
        const QVariant id = m_activityBox->itemData(index);
        chooseActivity(id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt);
    });
    fillActivities();
    rebuild();
}

void ArcadeDetailedStats::setInputs(QList<ArcadeGameSession> sessions, const QString &language)
{
    m_sessions = std::move(sessions);
    // Compared with the last input, not with the language on display. If the input was "en" and
    // the user picked Afrikaans, fresh rounds that arrive with "en" again leave that pick alone.
    if (language != m_inputLanguage) {
        m_inputLanguage = language;
        m_resultsLanguage = language;
    }
    // Checks the rounds of both languages, so an activity played only in the other language stays
    // selected and the body shows the empty message. This runs before fillActivities(), which
    // looks up the selection in the new entries.
    if (m_activity && std::none_of(m_sessions.cbegin(), m_sessions.cend(), [this](const ArcadeGameSession &round) {
            return round.gameId() == *m_activity;
        }))
        m_activity.reset();
    fillActivities();
    rebuild();
}

// The activity list needs no refill, because it is built from all rounds whatever their language.
// rebuild() also brings the box into line when the call comes from code.
void ArcadeDetailedStats::chooseLanguage(const QString &code)
{
    m_resultsLanguage = code;
    rebuild();
}

void ArcadeDetailedStats::chooseActivity(const std::optional<QString> &gameId)
{
    m_activity = gameId;
    fillActivities();
    rebuild();
}

QString ArcadeDetailedStats::activityName(const QString &gameId)
{
    const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(gameId);
    return game ? game->title : gameId;
}

QString ArcadeDetailedStats::countLine(qsizetype rounds, const QString &language)
{
    return QString::number(rounds) + QStringLiteral(" saved ") +
           (rounds == 1 ? QStringLiteral("round") : QStringLiteral("rounds")) + QStringLiteral(" in ") +
           languageName(language);
}

// The first four lines are present for every round, and rebuild() styles the first as the card's
// title, so the activity has to stay on top. The rest appear only if the round recorded that
// measure; a recorded 0 still gets its line. Active time is given to a tenth of a second: 12340 ms
// reads "12.3 seconds".
QStringList ArcadeDetailedStats::cardLines(const ArcadeGameSession &round)
{
    QStringList lines = {
        activityName(round.gameId()) + QStringLiteral(" · difficulty ") + QString::number(round.difficulty()),
        ArcadeChallengeService::dayKey(round.completedAt()),
        QString::number(round.correct()) + QStringLiteral(" correct · ") + QString::number(round.incorrect()) +
            QStringLiteral(" incorrect · ") + QString::number(round.attempts()) + QStringLiteral(" attempts"),
        QStringLiteral("Active time: ") + QString::number(double(round.durationMs()) / 1000.0, 'f', 1) +
            QStringLiteral(" seconds")};
    if (const std::optional<double> accuracy = round.measuredAccuracy())
        lines.append(QStringLiteral("Accuracy: ") + QString::number(qRound(*accuracy * 100.0)) + QStringLiteral("%"));
    if (round.omissionErrors())
        lines.append(QStringLiteral("Missed signals: ") + QString::number(*round.omissionErrors()));
    if (round.commissionErrors())
        lines.append(QStringLiteral("Distractor responses: ") + QString::number(*round.commissionErrors()));
    if (round.reactionTimeMedian())
        lines.append(QStringLiteral("Median response: ") + QString::number(qRound64(*round.reactionTimeMedian())) +
                     QStringLiteral(" ms"));
    if (round.reactionTimeVariability())
        lines.append(QStringLiteral("Response variability: ") +
                     QString::number(qRound64(*round.reactionTimeVariability())) + QStringLiteral(" ms"));
    return lines;
}

void ArcadeDetailedStats::fillActivities()
{
    QSet<QString> seen;
    // The name comes first in the pair so that sorting orders by title, with the id deciding
    // between equal titles.
    QList<std::pair<QString, QString>> activities;
    for (const ArcadeGameSession &round : m_sessions) {
        if (!seen.contains(round.gameId())) {
            seen.insert(round.gameId());
            activities.append({activityName(round.gameId()), round.gameId()});
        }
    }
    std::sort(activities.begin(), activities.end());
    // Clearing and refilling changes the current index several times; blocking keeps those passing
    // states from anyone listening to the box.
    const QSignalBlocker blocker(m_activityBox);
    m_activityBox->clear();
    m_activityBox->addItem(QStringLiteral("All activities"));
    for (const auto &[name, id] : activities)
        m_activityBox->addItem(name, id);
    // findData() returns -1 for an id that is not listed, and the lower bound turns that into
    // entry 0, "All activities".
    m_activityBox->setCurrentIndex(m_activity ? std::max(0, m_activityBox->findData(*m_activity)) : 0);
}

// Builds a new body from the current choices instead of updating the old one, so pointers to
// widgets inside the body do not outlive a call.
void ArcadeDetailedStats::rebuild()
{
    {
        const QSignalBlocker blocker(m_languageBox);
        m_languageBox->setCurrentIndex(m_resultsLanguage == QLatin1String("af") ? 1 : 0);
    }
    if (m_body) {
        // Deletion waits for the event loop, so the old body is hidden at once; otherwise it would
        // keep its place in the column beside the new one until then.
        m_body->hide();
        m_body->deleteLater();
    }
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("stats-body"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const QList<ArcadeGameSession> shown = ArcadeStatsService::filteredSessions(m_sessions, m_resultsLanguage, m_activity);
    // Groups come from the filtered rounds, so the accuracy charts follow the chosen language and
    // activity too.
    const QList<ArcadeComparisonGroup> groups = ArcadeStatsService::comparableGroups(shown, std::nullopt, std::nullopt);
    column->addWidget(arcadeLabel(countLine(shown.size(), m_resultsLanguage), body, QStringLiteral("stats-count"), kText));
    if (shown.isEmpty()) {
        column->addWidget(arcadeLabel(QStringLiteral("Complete an activity in this language to start your history."), body,
                                      QStringLiteral("stats-empty"), kMutedText));
    } else if (m_activity) {
        column->addWidget(new ArcadeStatsChartPanel(ArcadeStatsChartPanel::Measure::difficulty,
                                                    QStringLiteral("Difficulty played"),
                                                    QStringLiteral("Your actual difficulty in the last 12 saved rounds."),
                                                    shown, std::nullopt, std::nullopt, body));
    } else {
        column->addWidget(arcadeLabel(QStringLiteral("Choose an activity to see its difficulty history."), body,
                                      QStringLiteral("stats-choose"), kMutedText));
    }
    // Taking a slice copes with fewer than six groups, and with none the loop does not run.
    for (const ArcadeComparisonGroup &group : groups.mid(0, kAccuracyCharts)) {
        const ArcadeGameSession &latest = group.latest();
        // The heading is taken from the latest round to stand for the group. The subtitle counts
        // all of the group's rounds while the panel draws at most twelve, so 20 comparable rounds
        // give a count of 20 over a chart of 12.
        column->addWidget(new ArcadeStatsChartPanel(
            ArcadeStatsChartPanel::Measure::accuracy,
            activityName(latest.gameId()) + QStringLiteral(" · difficulty ") + QString::number(latest.difficulty()),
            QStringLiteral("Accuracy · ") + QString::number(group.rounds().size()) + QStringLiteral(" comparable rounds\n") +
                latest.contentVersion() + QStringLiteral(" · ") + latest.measurementVersion(),
            group.rounds(), group.accuracyTrend(), group.personalBest().measuredAccuracy(), body));
    }
    if (!groups.isEmpty()) {
        column->addWidget(arcadeLabel(QStringLiteral("Accuracy charts compare the same activity, difficulty, language, "
                                                     "content and measurement version. A trend needs six comparable rounds."),
                                      body, QStringLiteral("stats-comparable-note"), kMutedText));
    }
    if (!shown.isEmpty()) {
        column->addWidget(arcadeLabel(QStringLiteral("Recent rounds"), body, QStringLiteral("stats-recent"), kHeading));
        // Walks backwards to list the newest first: with 15 rounds, i runs from 14 down to 3. The
        // index must be signed, since with twelve rounds or fewer the loop ends by reaching -1.
        for (qsizetype i = shown.size() - 1; i >= std::max<qsizetype>(0, shown.size() - kRecentRounds); --i) {
            QFrame *roundCard = card(body, QStringLiteral("stats-round"));
            auto *lines = new QVBoxLayout(roundCard);
            lines->setContentsMargins(14, 10, 14, 10);
            lines->setSpacing(2);
            const QStringList texts = cardLines(shown.at(i));
            for (qsizetype line = 0; line < texts.size(); ++line) {
                lines->addWidget(arcadeLabel(texts.at(line), roundCard, QStringLiteral("stats-round-line"),
                                             line == 0 ? kTitle : kMutedText));
            }
            column->addWidget(roundCard);
        }
    }
    // The guarded pointer moves on to the new body only now; the old one is already queued for
    // deletion. A child created under a visible parent starts hidden, hence the explicit show().
    m_body = body;
    m_column->addWidget(body);
    body->show();
}
