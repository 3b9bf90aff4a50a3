/*
 * Draws a learner's synced results as cards: a header with counts, a week chart, skill chips, a
 * card per comparable group and a list of checks. The response is summarised afresh in rebuild for
 * the chosen period, and the section and game filters then pick which groups are drawn. The chosen
 * period and section live in the panel and outlast a rebuild, while the widgets do not. New
 * inputs, a chip or a language switch therefore end in rebuild, which retires the old body and
 * builds another. The count tiles arrange themselves separately, by their own width.
 */
#include "features/family/insights/learning_progress_panel.h"

#include "core/clock.h"
#include "features/family/insights/learning_progress_summary.h"
#include "features/family/insights/learning_progress_views.h"
#include "kit/family/family_copy.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_views.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/text_colour.h"
#include "kit/ui/wrap_layout.h"
#include "core/utils/json_read.h"
#include "kit/ui/language_reread.h"
#include "kit/zori/zori_colours.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor kWeekBar = QColor::fromRgba(ZoriColour::accent);
const QColor kAccuracyBar = QColor::fromRgba(ZoriColour::learning);
// Held in English and passed through copy.text during rebuild, so a language switch reaches it
// without touching the constant.
const QString kNoEvidence =
    QStringLiteral("No practice evidence for this selection yet. This is an invitation to explore, not a learning gap.");
const QString kRefreshingCompact = QStringLiteral("Showing your last received results while refreshing.");

QWidget *countTile(const QString &number, const QString &label, QWidget *parent)
{
    auto *tile = new QFrame(parent);
    tile->setProperty("zoriCard", true);
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(2);
    column->addWidget(learning_views::heading(number, tile, 20));
    column->addWidget(learning_views::note(label, tile));
    return tile;
}

// Gives the frame a QVBoxLayout, which columnOf relies on. An empty name leaves the object name
// unset.
QFrame *card(QWidget *parent, const QString &name = QString())
{
    auto *frame = new QFrame(parent);
    frame->setProperty("zoriCard", true);
    if (!name.isEmpty())
        frame->setObjectName(name);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    return frame;
}

// The cast is unchecked, so pass only widgets whose layout is a QVBoxLayout, such as those from
// card. Another layout type would be undefined behaviour.
QVBoxLayout *columnOf(QWidget *widget)
{
    return static_cast<QVBoxLayout *>(widget->layout());
}

// A stored accuracy wins; otherwise it is worked out from the counts, so 7 correct of 10 attempts
// gives 0.7. Missing or zero attempts give 0 and avoid the division. The result is not limited to
// 0–1 here; the chart clamps it.
double rowAccuracy(const QJsonObject &row)
{
    const QJsonValue accuracy = row.value(QLatin1StringView("accuracy"));
    if (accuracy.isDouble())
        return accuracy.toDouble();
    const double attempts = row.value(QLatin1StringView("attempts")).toDouble();
    return attempts > 0 ? row.value(QLatin1StringView("correct")).toDouble() / attempts : 0;
}

} // namespace

LearningCountTiles::LearningCountTiles(const QList<QWidget *> &tiles, QWidget *parent)
    : QWidget(parent), m_tiles(tiles), m_grid(new QGridLayout(this))
{
    setObjectName(QStringLiteral("learning-count-tiles"));
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(10);
    // The tiles were created under another parent; from here on this widget owns them and deletes
    // them with itself.
    for (QWidget *tile : m_tiles)
        tile->setParent(this);
    place(1);
}

// Two arrangements exist: one row with a column per tile from kRowWidth upwards, and a single
// stack below it.
void LearningCountTiles::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(width() >= kRowWidth ? int(m_tiles.size()) : 1);
}

// Moves the tiles to a grid of the given width. With three tiles, 3 columns put them at (0,0),
// (0,1), (0,2), and 1 column at (0,0), (1,0), (2,0). Without tiles a wide resize passes 0, which
// is harmless because neither division is reached.
void LearningCountTiles::place(int columns)
{
    // Resize events come in quick succession while a window is dragged; the grid is touched only
    // when the column count really changes.
    if (columns == m_columns)
        return;
    m_columns = columns;
    // removeWidget takes a tile out of the grid without deleting it, so the same tiles can be
    // placed again.
    for (QWidget *tile : m_tiles)
        m_grid->removeWidget(tile);
    for (int i = 0; i < m_tiles.size(); ++i)
        m_grid->addWidget(m_tiles.at(i), i / columns, i % columns);
    // Covers the columns no longer in use as well. Going from 3 to 1, columns 1 and 2 must fall
    // back to stretch 0, or they would go on claiming width while empty.
    for (int c = 0; c < m_tiles.size(); ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
}

// The starting period and section are read from m_inputs, since the parameter has been moved from
// by then. This needs m_inputs to be declared ahead of them in the class.
LearningProgressPanel::LearningProgressPanel(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_days(m_inputs.initialDays)
    , m_section(m_inputs.initialSection)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("learning-progress-panel"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    LanguageReread::watch(this, [this] { followLanguage(); });
}

// For the same learner the reader's chosen period and section stay, and new initial values are
// ignored. Another learner starts from the initial values of the new inputs.
void LearningProgressPanel::setInputs(Inputs inputs)
{
    // Compared before the move, which overwrites the old learner id.
    const bool otherLearner = inputs.learnerId != m_inputs.learnerId;
    m_inputs = std::move(inputs);
    if (otherLearner) {
        m_days = m_inputs.initialDays;
        m_section = m_inputs.initialSection;
    }
    rebuild();
}

// Compares with the language the body was last built in, so a notice that does not change it costs
// no rebuild and leaves opened evidence open.
void LearningProgressPanel::followLanguage()
{
    if (FamilyCopy::of(this).isAfrikaans() != m_builtAfrikaans)
        rebuild();
}

void LearningProgressPanel::choosePeriod(std::optional<int> days)
{
    m_days = days;
    rebuild();
}

void LearningProgressPanel::chooseSection(std::optional<DevelopmentalSection> section)
{
    m_section = section;
    rebuild();
}

// Replaces the whole body from m_inputs, m_days and m_section; set these first, then call it.
// State kept in the widgets, such as an opened evidence list, is lost each time.
void LearningProgressPanel::rebuild()
{
    learning_views::retire(m_body);
    const FamilyCopy copy = FamilyCopy::of(this);
    // Recorded with the body built from it, for followLanguage to compare against.
    m_builtAfrikaans = copy.isAfrikaans();
    const LearningProgressSummary summary =
        LearningProgressSummary::fromResponse(m_inputs.response, m_inputs.learnerId, m_days, Clock::now());
    auto *body = new QWidget(this);
    m_body = body;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // Pointers to groups of the local summary, so they must not outlive this call. Whatever a
    // click needs later has to be copied, as groupPanel does with the newest row.
    QList<const LearningProgressGroup *> visible;
    for (const LearningProgressGroup &group : summary.groups()) {
        // With otherOnly, just the groups without a section remain and the chosen section is
        // ignored. Otherwise no chosen section lets them all through, and a chosen one also hides
        // groups that have no section, because an empty optional differs from a filled one.
        if (m_inputs.otherOnly ? group.section().has_value() : (m_section && group.section() != m_section))
            continue;
        if (m_inputs.gameId && group.gameId() != *m_inputs.gameId)
            continue;
        visible.append(&group);
    }
    const auto addGroups = [&] {
        if (visible.isEmpty())
            column->addWidget(learning_views::note(copy.text(kNoEvidence), body));
        for (const LearningProgressGroup *group : visible)
            column->addWidget(groupPanel(*group, copy, body));
    };

    // The compact form has neither header nor chips, so it adds its own refreshing note, which the
    // full form shows in the header.
    if (m_inputs.compact) {
        if (m_inputs.refreshing)
            column->addWidget(learning_views::note(copy.text(kRefreshingCompact), body));
        addGroups();
    } else {
        column->addWidget(header(summary, copy, body));
        // Tests the summary's rows and not the visible groups. Rows that the section or game
        // filter hides entirely still get the full page, with the no-evidence note in place of the
        // cards.
        if (summary.rows().isEmpty()) {
            QFrame *fresh = card(body, QStringLiteral("learning-fresh-page"));
            columnOf(fresh)->addWidget(learning_views::heading(copy.text(QStringLiteral("A fresh page in the learning story")), fresh));
            columnOf(fresh)->addWidget(learning_views::note(
                copy.text(QStringLiteral("No synced activity in this period. Try Recent 50, or open device history. "
                                         "Missing records do not mean no learning happened.")),
                fresh));
            column->addWidget(fresh);
        } else {
            column->addWidget(weekPanel(summary, copy, body));
            column->addWidget(learning_views::heading(copy.text(QStringLiteral("Skills explored")), body));
            column->addWidget(learning_views::note(
                copy.text(QStringLiteral("Activity counts show what was practised, not how strong or weak a skill is.")), body));
            column->addWidget(skillChips(summary, copy, body));
            column->addWidget(learning_views::heading(copy.text(QStringLiteral("Progress you can explain")), body));
            column->addWidget(learning_views::note(
                copy.text(QStringLiteral("Each comparison keeps the same game, language, level, content, measurement and "
                                         "number of attempts. Adaptive rounds stay separate.")),
                body));
            addGroups();
            if (summary.checks() > 0)
                column->addWidget(checksPanel(summary, copy, body));
        }
    }
    // Takes up the spare height, so that a short page keeps its cards at the top instead of
    // spreading them.
    column->addStretch(1);
    m_layout->addWidget(body);
}

// The counts come from the summary of the chosen period, so they follow the period chips but not
// the skill chips. The notes below the tiles are added one by one, as more than one can apply at
// the same time.
QWidget *LearningProgressPanel::header(const LearningProgressSummary &summary, const FamilyCopy &copy, QWidget *parent)
{
    QFrame *box = card(parent, QStringLiteral("learning-progress-header"));
    QVBoxLayout *column = columnOf(box);
    column->addWidget(learning_views::heading(copy.text(QStringLiteral("Your learning picture")), box, 18));
    column->addWidget(learning_views::note(
        copy.text(QStringLiteral("Notice the effort. Understand the progress. Choose what comes next.")), box));
    column->addWidget(learning_views::periodChips(m_days, copy, this, [this](std::optional<int> days) { choosePeriod(days); }, box));
    column->addWidget(new LearningCountTiles(
        {countTile(QString::number(summary.practice().size()), copy.text(QStringLiteral("Practice rounds")), box),
         countTile(QString::number(summary.activeDays()), copy.text(QStringLiteral("Days with practice")), box),
         countTile(QString::number(summary.games()), copy.text(QStringLiteral("Games explored")), box)},
        box));
    column->addWidget(learning_views::note(
        copy.text(QStringLiteral("Synced Arcade activity only. This is not a school grade or a formal assessment.")), box));
    // Without a latest activity the line is left out rather than shown with an empty date.
    if (const std::optional<QDateTime> latest = summary.latest())
        column->addWidget(learning_views::note(
            copy.format(QStringLiteral("Latest activity: {date}"), {{QStringLiteral("date"), learning_views::longDate(*latest)}}),
            box));
    if (m_inputs.refreshing)
        column->addWidget(learning_views::note(
            copy.text(QStringLiteral("Showing previously received results while refresh is unavailable or in progress.")), box));
    if (summary.hasMore())
        column->addWidget(learning_views::note(
            copy.text(QStringLiteral("Only the latest 50 synced records are available here. Period totals may be incomplete.")),
            box));
    if (summary.rejected() > 0)
        column->addWidget(learning_views::note(
            copy.text(QStringLiteral("Some records could not be compared safely and were left out of this summary.")), box));
    return box;
}

QWidget *LearningProgressPanel::weekPanel(const LearningProgressSummary &summary, const FamilyCopy &copy, QWidget *parent)
{
    auto *panel = new ZoriPanel(nullptr, ZoriLook::theme().learning, 18, parent);
    panel->setObjectName(QStringLiteral("learning-week"));
    panel->column()->addWidget(learning_views::heading(copy.text(QStringLiteral("Small steps this week")), panel));
    panel->column()->addWidget(
        learning_views::note(copy.text(QStringLiteral("Recorded practice rounds per day · last 7 days")), panel));
    const QList<std::pair<QDate, int>> week = summary.week(Clock::now());
    // Starts at 1 so that a week without practice does not divide by zero; its bars simply get
    // height 0.
    int largest = 1;
    for (const auto &[date, count] : week)
        largest = std::max(largest, count);
    auto *chart = new QWidget(panel);
    auto *row = new QHBoxLayout(chart);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (const auto &[date, count] : week) {
        // Heights are relative to the busiest day: counts of 1, 2 and 4 become 12, 24 and 48
        // pixels. If the busiest day has a single round, that round fills the full height, so
        // compare days within a chart and not one chart with another.
        const int height = int(std::lround(double(count) / largest * 48));
        const QString accessible =
            copy.format(QStringLiteral("{date}: {count} practice rounds"),
                        {{QStringLiteral("date"), learning_views::longDate(date.startOfDay())}, {QStringLiteral("count"), count}});
        row->addWidget(learning_views::barColumn(QString::number(count), QSize(18, height), 48, kWeekBar,
                                                 learning_views::shortDate(date), accessible, chart),
                       1);
    }
    panel->column()->addWidget(chart);
    return panel;
}

// Draws one chip per section plus one for no filter. The numbers come from the whole summary, so
// choosing a section does not change them.
QWidget *LearningProgressPanel::skillChips(const LearningProgressSummary &summary, const FamilyCopy &copy, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("learning-skill-chips"));
    auto *wrap = new WrapLayout(row, 8);
    const QMap<DevelopmentalSection, int> coverage = summary.coverage();
    const auto add = [&](const QString &text, const QString &name, bool selected,
                         std::optional<DevelopmentalSection> choice) {
        QPushButton *button = learning_views::chip(text, name, selected, row);
        connect(button, &QPushButton::clicked, this, [this, choice] {
            // Queued because chooseSection rebuilds the body that holds the clicked button; the
            // click finishes first. The choice is compared with m_section when the queued call
            // runs, so a click on the selected section clears the filter.
            QMetaObject::invokeMethod(
                this, [this, choice] { chooseSection(choice == m_section ? std::nullopt : choice); },
                Qt::QueuedConnection);
        });
        wrap->addWidget(button);
    };
    add(copy.text(QStringLiteral("All skills")), QStringLiteral("skill-all"), !m_section, std::nullopt);
    for (DevelopmentalSection section : developmentalSections()) {
        // A section missing from the coverage map reads as 0, so its chip is still shown, ending
        // in "· 0".
        add(learning_views::sectionLabel(section, copy) + QStringLiteral(" · ") + QString::number(coverage.value(section)),
            QStringLiteral("skill-") + developmentalSectionName(section), m_section == section, section);
    }
    return row;
}

// Builds the card of one group: level and language, trend, accuracy chart, advice, practice button
// and a folded list of its rounds. The child flag selects the wording through copy.learning and
// does not change which parts appear.
QWidget *LearningProgressPanel::groupPanel(const LearningProgressGroup &group, const FamilyCopy &copy, QWidget *parent)
{
    const bool child = m_inputs.childWording;
    const QJsonObject newest = group.newest();
    QFrame *box = card(parent, QStringLiteral("learning-group"));
    box->setProperty("groupKey", group.key());
    QVBoxLayout *column = columnOf(box);
    column->addWidget(learning_views::heading(group.title(), box));
    column->addWidget(learning_views::note(
        copy.text(QStringLiteral("Level")) + QLatin1Char(' ') + textOf(newest.value(QLatin1StringView("difficulty")))
            + QStringLiteral(" · ") + learning_views::languageName(newest, copy) + QStringLiteral(" · ")
            + copy.format(QStringLiteral("{count} recorded rounds"), {{QStringLiteral("count"), group.rows().size()}}),
        box));

    const std::optional<double> trend = group.trend();
    // The trend is a fraction and is rounded to whole percentage points: 0.054 becomes 5, while
    // 0.004 and -0.004 both become 0. Status, change text and advice all work from this rounded
    // number, so they cannot contradict each other. No trend stays none, which is different from a
    // trend of 0.
    const std::optional<int> p = trend ? std::optional<int>(int(std::lround(*trend * 100))) : std::nullopt;
    const std::optional<int> sign = p ? std::optional<int>(*p >= 1 ? 1 : (*p == 0 ? 0 : -1)) : std::nullopt;
    const auto [icon, status] =
        learning_views::trendWords(sign, copy.learning(QStringLiteral("Building a picture"), child), copy);
    auto *statusRow = new QWidget(box);
    auto *statusLine = new QHBoxLayout(statusRow);
    statusLine->setContentsMargins(0, 0, 0, 0);
    QLabel *iconLabel = learning_views::heading(icon, statusRow);
    iconLabel->setAccessibleName(QString());
    statusLine->addWidget(iconLabel);
    QLabel *statusLabel = learning_views::heading(status, statusRow, 13);
    statusLabel->setObjectName(QStringLiteral("learning-group-status"));
    statusLine->addWidget(statusLabel, 1);
    // Independent of the trend: a group can show its accuracy, for instance 0.86 as 86%, while
    // there are still too few rounds for a comparison.
    if (const std::optional<ArcadeActivityEvidence> &evidence = group.evidence()) {
        QLabel *headline = learning_views::heading(QString::number(std::lround(evidence->accuracy * 100)) + QLatin1Char('%'),
                                                   statusRow, 18);
        headline->setObjectName(QStringLiteral("learning-group-accuracy"));
        statusLine->addWidget(headline);
    }
    column->addWidget(statusRow);
    column->addWidget(learning_views::note(
        copy.text(group.comparable() ? QStringLiteral("Accuracy across up to three latest matching rounds.")
                                     : QStringLiteral("Adaptive or unverified mode: no comparable trend.")),
        box));
    QLabel *change = learning_views::note(
        p ? copy.format(QStringLiteral("{change} percentage points: latest 3 rounds compared with the previous 3."),
                        {{QStringLiteral("change"), (*p >= 1 ? QStringLiteral("+") : QString()) + QString::number(*p)}})
          : copy.text(QStringLiteral("A trend needs six comparable fixed rounds. One great or difficult round is only one "
                                     "observation.")),
        box);
    change->setObjectName(QStringLiteral("learning-group-change"));
    column->addWidget(change);

    const QList<QJsonObject> chartRows = group.chartRows();
    if (!chartRows.isEmpty()) {
        column->addWidget(learning_views::note(copy.text(QStringLiteral("Matching rounds · oldest to newest · accuracy 0–100%")), box));
        auto *chart = new QWidget(box);
        chart->setObjectName(QStringLiteral("learning-accuracy-chart"));
        auto *row = new QHBoxLayout(chart);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        for (const QJsonObject &round : chartRows) {
            // Clamped because a stored accuracy or the raw counts could fall outside 0–1. A value
            // of 0.75 gives "75%" and a 45 pixel bar; 1.2 is drawn as 100% and 60 pixels, staying
            // within the column.
            const double a = std::clamp(rowAccuracy(round), 0.0, 1.0);
            const QString value = QString::number(std::lround(a * 100));
            // A round whose completion time cannot be read keeps its bar and goes without a date.
            const std::optional<QDateTime> when = learning_views::completedAt(round);
            const QString accessible =
                copy.format(QStringLiteral("{date}: {value}% accuracy"),
                            {{QStringLiteral("date"), when ? learning_views::longDate(*when) : QString()},
                             {QStringLiteral("value"), value}});
            row->addWidget(learning_views::barColumn(value + QLatin1Char('%'), QSize(20, int(std::lround(a * 60))), 60,
                                                     kAccuracyBar, when ? learning_views::shortDate(when->date()) : QString(),
                                                     accessible, chart));
        }
        row->addStretch(1);
        column->addWidget(chart);
    }

    column->addWidget(learning_views::heading(copy.learning(QStringLiteral("A useful next step"), child), box, 13));
    // This default serves both a group without a trend and one whose rounded change is 0. The
    // other two texts need a change of at least one whole point up or down.
    QString advice = QStringLiteral("Keep the next round at the same level and language to build a clearer comparison. "
                                    "Ask your child to explain one answer.");
    if (p && *p >= 1)
        advice = QStringLiteral("Celebrate the effort and ask your child to explain their strategy. Keep practising at "
                                "this level; a higher level remains a deliberate choice.");
    else if (p && *p <= -1)
        advice = QStringLiteral("Try the same level again when your child is rested. Ask which part felt tricky; discuss "
                                "repeated difficulty with your learning provider.");
    QLabel *adviceLabel = learning_views::note(copy.learning(advice, child), box);
    adviceLabel->setObjectName(QStringLiteral("learning-group-advice"));
    column->addWidget(adviceLabel);

    // The button needs a group that allows practice and a callback from the owner. During a
    // refresh it stays visible but disabled.
    if (group.canPractice() && m_inputs.onPractice) {
        auto *practise = new QPushButton(copy.text(QStringLiteral("Practise this level")), box);
        practise->setObjectName(QStringLiteral("learning-practise"));
        practise->setEnabled(!m_inputs.refreshing);
        // Copied into the handler with the newest row. The callback may lead to setInputs, which
        // replaces m_inputs while it is still running, and the summary is gone once rebuild
        // returns.
        const Practice onPractice = m_inputs.onPractice;
        connect(practise, &QPushButton::clicked, this, [onPractice, newest] { onPractice(QJsonObject(newest)); });
        column->addWidget(practise, 0, Qt::AlignLeft);
    }

    auto *toggle = new QPushButton(copy.learning(QStringLiteral("See the evidence"), child), box);
    toggle->setObjectName(QStringLiteral("learning-evidence-toggle"));
    toggle->setFlat(true);
    toggle->setCheckable(true);
    column->addWidget(toggle, 0, Qt::AlignLeft);
    auto *evidence = new QWidget(box);
    evidence->setObjectName(QStringLiteral("learning-evidence"));
    auto *evidenceColumn = new QVBoxLayout(evidence);
    evidenceColumn->setContentsMargins(0, 0, 0, 0);
    QLabel *versions = plainLabel(copy.text(QStringLiteral("Content")) + QStringLiteral(": ")
                                      + newest.value(QLatin1StringView("contentVersion")).toString() + QLatin1Char('\n')
                                      + copy.text(QStringLiteral("Measurement")) + QStringLiteral(": ")
                                      + newest.value(QLatin1StringView("protocol")).toString(),
                                  evidence);
    versions->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColour(versions, ZoriLook::theme().mutedText);
    evidenceColumn->addWidget(versions);
    // The entries are created at once, not when the list is opened, so the toggle merely shows and
    // hides them.
    for (const QJsonObject &row : group.rows())
        evidenceColumn->addWidget(learning_views::roundEntry(row, copy, evidence));
    evidenceColumn->addWidget(learning_views::note(
        copy.text(QStringLiteral("Individual answers and assistance are not recorded in this format. Repeated content may "
                                 "affect accuracy.")),
        evidence));
    // Hidden explicitly, since a child is otherwise shown along with its parent. This matches the
    // toggle, which starts unchecked, so the first click opens the list.
    evidence->setVisible(false);
    connect(toggle, &QPushButton::toggled, evidence, &QWidget::setVisible);
    column->addWidget(evidence);
    return box;
}

// Lists the summary's checks in the order of its rows. The section and game filters are not
// applied here, so the list stays the same whichever skill chip is chosen.
QWidget *LearningProgressPanel::checksPanel(const LearningProgressSummary &summary, const FamilyCopy &copy, QWidget *parent)
{
    QFrame *box = card(parent, QStringLiteral("learning-checks"));
    QVBoxLayout *column = columnOf(box);
    column->addWidget(learning_views::heading(
        copy.format(QStringLiteral("{count} recorded checks"), {{QStringLiteral("count"), summary.checks()}}), box));
    column->addWidget(learning_views::note(
        copy.text(QStringLiteral("Checks keep their own protocols. They are not mixed into practice trends or school marks.")),
        box));
    for (const QJsonObject &row : summary.rows()) {
        if (row.value(QLatin1StringView("kind")) == QLatin1StringView("check"))
            column->addWidget(learning_views::roundEntry(row, copy, box));
    }
    return box;
}
