/*
 * Draws the learner's statistics panel and rebuilds its whole content when the dashboard model or
 * the game summary changes. Changes from both sources are folded into one queued refresh, which
 * shows a spinner, an error or newly built cards. Result rows also take a second path: once the
 * panel has first been shown, new rows are turned into an adjustments request that runs from a
 * zero timer. Because each rebuild throws the old widgets away, whatever must survive it, such as
 * the open sections, the cached metrics and the last rows seen, is kept in members of the panel.
 */
#include "features/student/dashboard/student_stats.h"

#include "core/error_zone.h"
#include "features/rewards/ledger/overall_rank.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "features/student/dashboard/zoralune_journey_widgets.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/surface_look.h"
#include "kit/ui/text_colour.h"
#include "core/utils/json_read.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <initializer_list>

namespace {

// MetricCardGroup takes these four in turn, so the fifth card of a group starts again with the
// first colour.
const QList<QColor> kCardAccents{
    QColor::fromRgba(DashboardColour::shopAccent), QColor::fromRgba(DashboardColour::tealBright),
    QColor::fromRgba(DashboardColour::warningAmber), QColor::fromRgba(DashboardColour::statsAccent)};

QLabel *statsPanelLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Error texts and file names may contain characters such as <; plain text keeps QLabel from
    // guessing that they are rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A missing field becomes empty text, which statsFirstNonEmpty skips, so a record lookup can stand
// anywhere in a chain of fallbacks.
QString statsRecordText(const QVariantMap &record, const char *key)
{
    return dashboard_values::textOf(record, QString::fromLatin1(key)).value_or(QString());
}

// The order is the priority. Callers end their list with a literal such as "N/A", "--" or "1", so
// they do not get the empty result.
QString statsFirstNonEmpty(std::initializer_list<QString> candidates)
{
    for (const QString &candidate : candidates)
        if (!candidate.isEmpty())
            return candidate;
    return {};
}

} // namespace

MetricCardGroup::MetricCardGroup(const QList<MetricCardData> &cards, QWidget *parent) : QWidget(parent)
{
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const MetricCardData &card = cards.at(i);
        const auto [title, detail] = StudentStats::splitCaption(card.caption);
        auto *tile = new ZoraluneMetricTile(card.value, title, detail, card.icon, kCardAccents.at(i % kCardAccents.size()), this);
        // The anchor doubles as the object name. The shared name "metricCard" marks a card without
        // one, and buildContent leaves such cards out of m_anchors.
        tile->setObjectName(card.anchor.isEmpty() ? QStringLiteral("metricCard") : card.anchor);
        m_cards.append(tile);
    }
    // Layouts ask a widget for a height that depends on its width only when its size policy says
    // so.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The summary has to be watched before the first refresh, because building the content reads it.
// That refresh is called directly, not queued, so the panel has content as soon as it is
// constructed.
StudentStats::StudentStats(StudentDashboardArgs args, std::function<void()> startLesson, QWidget *parent)
    : QWidget(parent), m_args(std::move(args)), m_startLesson(std::move(startLesson))
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(16);
    m_layout->addWidget(new JourneySectionHeader([this] {
        if (m_startLesson)
            m_startLesson();
    }, this));

    m_controller = studentDashboardControllerProvider().watch(m_args);
    // The provider's entry may come to hold a controller for the first time or a different one, so
    // the panel connects to it before it handles the model.
    connect(m_controller.get(), &AutoDisposeEntryBase::changed, this, [this] {
        connectController();
        modelChanged();
    });
    connectController();
    m_summary = studentGameSummaryProvider().watch(m_args.slug);
    connect(m_summary.get(), &AutoDisposeEntryBase::changed, this, [this] { scheduleRefresh(); });
    refresh();
}

StudentStats::~StudentStats() = default;

// Null as long as the provider's entry holds no value; refresh shows that as loading, and the
// other callers do nothing.
StudentDashboardController *StudentStats::controller() const
{
    if (const auto *value = m_controller->value().valueOrNull())
        return value->get();
    return nullptr;
}

// Each refresh empties the names, so nothing is found while the spinner or an error is shown. Ask
// again after a refresh instead of keeping the pointer, since the card it led to has been deleted.
QWidget *StudentStats::guideAnchor(const QString &name) const
{
    return m_anchors.value(name).data();
}

// Rows that arrive before the panel is first shown are passed over by modelChanged, so the first
// show picks up the current ones. From then on modelChanged handles them, even if there was no
// controller yet at that moment.
void StudentStats::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_handledFirst)
        return;
    m_handledFirst = true;
    if (StudentDashboardController *c = controller())
        handleResultsUpdate(c->state().results.valueOrNull());
}

void StudentStats::connectController()
{
    StudentDashboardController *c = controller();
    // Without the identity check, each change of the entry would add another connection, and one
    // model change would run modelChanged several times.
    if (!c || m_connected == c)
        return;
    m_connected = c;
    connect(c, &StudentDashboardController::changed, this, [this] { modelChanged(); });
}

void StudentStats::modelChanged()
{
    StudentDashboardController *c = controller();
    if (!c)
        return;
    if (m_handledFirst) {
        const QList<QVariantMap> *rows = c->state().results.valueOrNull();
        // Compares the shared storage, not the contents, so the cost does not grow with the number
        // of rows. m_lastRows holds its own share, so that storage cannot be freed and reused by a
        // different list. An equal list built separately counts as new here.
        const bool same = rows && m_lastRows && rows->isSharedWith(*m_lastRows);
        if (!same)
            handleResultsUpdate(rows);
    }
    scheduleRefresh();
}

// Null means there are no rows at hand. Forgetting the last ones then makes the next list count as
// new.
void StudentStats::handleResultsUpdate(const QList<QVariantMap> *rows)
{
    if (rows)
        m_lastRows = *rows;
    else
        m_lastRows.reset();
    if (!rows)
        return;
    if (const auto input = StudentDashboardController::createAdjustmentsInput(*rows))
        scheduleEnsureAdjustments(*input);
}

void StudentStats::scheduleEnsureAdjustments(const AdjustmentsInput &input)
{
    // Compared by value, so rows that arrive in a new list but lead to the same input do not start
    // the work a second time.
    if (m_lastScheduled == input)
        return;
    m_lastScheduled = input;
    // After the frame that shows the new results, and only while the panel is still shown.
    QTimer::singleShot(0, this, [this, input] {
        // Looked up again because the entry may have changed before the timer fires. With the
        // panel as the timer's context, the call is dropped if the panel is destroyed first.
        StudentDashboardController *c = controller();
        if (c && isVisible())
            ErrorZone::launch(c->ensureAdjustments(input));
    });
}

void StudentStats::scheduleRefresh()
{
    // Several changes before the event loop runs again share one rebuild.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    // Queued: the retry button that asks for a reload must not be deleted inside its own click.
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

void StudentStats::refresh()
{
    // Cleared first, so a change signalled during the rebuild queues another refresh instead of
    // being lost.
    m_refreshQueued = false;
    StudentDashboardController *c = controller();
    QWidget *next = nullptr;
    // Must happen before buildContent, which fills the names in again for the new cards.
    m_anchors.clear();
    if (!c || c->state().results.isLoading()) {
        auto *spinner = new QProgressBar(this);
        // A range of 0 to 0 makes the bar a busy indicator without a percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setObjectName(QStringLiteral("statsLoading"));
        next = spinner;
    } else if (c->state().results.hasError()) {
        QLabel *error = statsPanelLabel(QStringLiteral("Failed to load student stats: ") + c->state().results.errorText(), this);
        error->setObjectName(QStringLiteral("statsError"));
        next = error;
    } else {
        next = buildContent(c->state());
    }
    // Null on the first call. Later, the old content is removed only once its replacement has been
    // built, and before that replacement joins the layout.
    if (m_content) {
        m_layout->removeWidget(m_content);
        delete m_content;
    }
    m_content = next;
    m_layout->addWidget(m_content);
}

// Recomputes only when the rows or the record have new storage, so a refresh caused by the game
// summary alone reuses the earlier result. The kept copies hold on to that storage, which keeps
// the comparison reliable. The returned reference is valid until a later call replaces the object.
const StudentResultMetrics &StudentStats::metrics(const QList<QVariantMap> &rows, const QVariantMap &record)
{
    const bool sameRows = m_metricsRows && m_metricsRows->isSharedWith(rows);
    if (!m_metrics || !sameRows || !m_metricsRecord.isSharedWith(record)) {
        m_metrics = std::make_unique<StudentResultMetrics>(rows, m_args.slug, record);
        m_metricsRows = rows;
        m_metricsRecord = record;
    }
    return *m_metrics;
}

// The flag behind open must outlive the section: the toggle writes to it, and the next refresh
// reads it to rebuild the section as the learner left it.
QWidget *StudentStats::buildSection(const QString &title, bool *open, QWidget *body)
{
    auto *section = new QWidget(this);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    // A button takes a single & as a shortcut marker, so a title such as "Stories & practice" has
    // to be escaped to show it.
    auto *header = new QPushButton(literalAmpersands(title), section);
    header->setObjectName(QStringLiteral("sectionHeader"));
    setTextColour(header, DashboardViewScope::paletteOf(this).text);
    header->setFlat(true);
    header->setCheckable(true);
    header->setChecked(*open);
    // Pressed or checked, a flat button fills with the palette's button colour: the page's look
    // gives it one its words read on.
    giveControlItsPageLook(header);
    // Changing the parent hides a widget, so the visibility has to be set after it.
    body->setParent(section);
    body->setVisible(*open);
    layout->addWidget(header);
    layout->addWidget(body);
    connect(header, &QPushButton::toggled, body, [open, body](bool checked) {
        *open = checked;
        body->setVisible(checked);
    });
    return section;
}

// Needs loaded results: the rows are dereferenced without a test, and refresh calls this only
// after ruling out loading and failure.
QWidget *StudentStats::buildContent(const StudentDashboardState &state)
{
    const QList<QVariantMap> &rows = *state.results.valueOrNull();
    const QVariantMap &record = state.student;
    const StudentResultMetrics &m = metrics(rows, record);
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("statsContent"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    // The selected level goes before the record's. With nothing selected and "3" in the record,
    // the card reads "Level 3"; text that is not a whole number, such as "A", reads "Level 1".
    const QString levelText = statsFirstNonEmpty({state.selectedLevel, statsRecordText(record, "online_level"), QStringLiteral("1")});
    bool levelOk = false;
    const int level = levelText.trimmed().toInt(&levelOk);
    const QString story = statsFirstNonEmpty(
        {state.selectedStory.value_or(QString()), statsRecordText(record, "online_story"), QStringLiteral("N/A")});
    // A selected label, even an empty one, keeps the record's label from being read. If the
    // outcome is empty, the story itself is shown, which is at least "N/A".
    QString storyLabel = state.selectedStoryLabel ? *state.selectedStoryLabel
                                                  : dashboard_values::textOf(record, QStringLiteral("online_story_label")).value_or(story);
    if (storyLabel.isEmpty())
        storyLabel = story;
    const QString perceptSpellingFile = statsFirstNonEmpty({state.selectedPerceptSpellingStory.value_or(QString()),
                                                       statsRecordText(record, "online_percep_spelling"), QStringLiteral("N/A")});
    // A file found in the results goes before the record's settings, and there the advanced
    // setting goes before the plain one.
    const auto [newestSight, previousSight] = sightWordFiles(m.results());
    const QString sightFile = statsFirstNonEmpty({newestSight.value_or(QString()), statsRecordText(record, "online_percep_spelling_adv"),
                                             statsRecordText(record, "online_percep_spelling"), QStringLiteral("N/A")});
    const QString sightTime = statsFirstNonEmpty({statsRecordText(record, "online_percep_spelling_adv_speed"),
                                             statsRecordText(record, "online_percep_spelling_speed"), QStringLiteral("--")});

    const AsyncValue<StudentGameSummary> &summaryValue = m_summary->value();
    const StudentGameSummary *summary = summaryValue.valueOrNull();
    // Without a summary, or with the account unavailable, a dash is shown, so an unknown total is
    // not mistaken for 0 XP.
    const bool xpShown = summary && !summary->accountUnavailable;
    const QString dash = QStringLiteral("—");
    const QString totalXp = xpShown ? QString::number(summary->totalXp) : dash;

    // The hint is added above the cards, which are still built for an empty list.
    if (rows.isEmpty()) {
        QLabel *first = statsPanelLabel(QStringLiteral("Your first adventure starts here. Complete a lesson to see your results."), content);
        first->setObjectName(QStringLiteral("firstAdventure"));
        layout->addWidget(first);
    }

    const QList<MetricCardData> group1{
        {QString::number(m.completedSessions()), QStringLiteral("Missions completed"), QStringLiteral("🚀"), QStringLiteral("missions")},
        {totalXp, QStringLiteral("Total XP"), QStringLiteral("⭐"), QStringLiteral("xp")},
        {m.reading().currentDisplay(),
         QStringLiteral("Reading (WPM) • T:%1 • P:%2").arg(m.reading().testedDisplay(), m.reading().previousDisplay()),
         QStringLiteral("📖"), QStringLiteral("reading")},
        {m.comprehension().currentDisplay(), QStringLiteral("Comprehension • P:") + m.comprehension().previousDisplay(),
         QStringLiteral("🧠"), QStringLiteral("comp")},
    };
    const QList<MetricCardData> group2{
        {m.spelling().currentDisplay(), QStringLiteral("Spelling • P:") + m.spelling().previousDisplay(), QStringLiteral("✏️"),
         QStringLiteral("spelling")},
        {m.perceptReading().currentDisplay(),
         QStringLiteral("Perceptual reading (LPM) • T:%1 • P:%2")
             .arg(m.perceptReading().testedDisplay(), m.perceptReading().previousDisplay()),
         QStringLiteral("👀"), QStringLiteral("perceptReading")},
        {m.perceptualSpelling().currentDisplay(),
         QStringLiteral("Perceptual spelling • P:") + m.perceptualSpelling().previousDisplay(), QStringLiteral("🔤"),
         QStringLiteral("perceptSpelling")},
    };
    for (const QList<MetricCardData> *group : {&group1, &group2}) {
        auto *cards = new MetricCardGroup(*group, content);
        // Makes the seven cards of these two groups, from "missions" to "perceptSpelling",
        // available to guideAnchor. The story and reward cards have no anchor and cannot be looked
        // up.
        for (QWidget *card : cards->cards())
            if (card->objectName() != QLatin1String("metricCard"))
                m_anchors.insert(card->objectName(), card);
        layout->addWidget(cards);
    }
    layout->addWidget(new ZoraluneReadingTrail(readingTrail(m.results()), content));

    const QList<MetricCardData> stories{
        {storyLabel, QStringLiteral("Level ") + QString::number(levelOk ? level : 1), QStringLiteral("📚"), {}},
        {getPreviousStory(story, m.results(), state.centreStoryLabels), QStringLiteral("Previous Story"), QStringLiteral("⏮"), {}},
        {storyLabel, QStringLiteral("Spelling Story"), QStringLiteral("✏️"), {}},
        {state.selectedPerceptReadingStory, QStringLiteral("Perc Read File"), QStringLiteral("👀"), {}},
        {perceptSpellingFile, QStringLiteral("Perc Spell File"), QStringLiteral("🔤"), {}},
        {sightFile, QStringLiteral("Sight Words File"), QStringLiteral("👁"), {}},
        {previousSight.value_or(QStringLiteral("N/A")), QStringLiteral("Prev Sight File"), QStringLiteral("↩"), {}},
    };
    layout->addWidget(buildSection(QStringLiteral("Stories & practice"), &m_storiesOpen, new MetricCardGroup(stories, content)));
    layout->addWidget(buildSection(QStringLiteral("Rewards & activity"), &m_rewardsOpen, buildRewards(state, m)));
    return content;
}

// Returns a loading note, a retry button or the cards, depending on the summary. The panel is only
// a temporary parent: buildSection moves the widget into its section, so it is deleted with the
// rest of the content.
QWidget *StudentStats::buildRewards(const StudentDashboardState &state, const StudentResultMetrics &m)
{
    const AsyncValue<StudentGameSummary> &value = m_summary->value();
    if (value.isLoading() || value.isRefreshing()) {
        QLabel *loading = statsPanelLabel(QStringLiteral("Loading rewards…"), this);
        loading->setObjectName(QStringLiteral("rewardsLoading"));
        return loading;
    }
    if (value.hasError()) {
        auto *retry = new QPushButton(QStringLiteral("Rewards unavailable. Tap to retry."), this);
        retry->setObjectName(QStringLiteral("rewardsRetry"));
        giveControlItsPageLook(retry);
        const QString slug = m_args.slug;
        connect(retry, &QPushButton::clicked, this, [slug] { studentGameSummaryProvider().invalidate(slug); });
        return retry;
    }
    const StudentGameSummary *summary = value.valueOrNull();
    // An unavailable account turns only the rank and XP cards into dashes; games played, memory
    // level and win streak still come from the summary.
    const bool xpShown = summary && !summary->accountUnavailable;
    const QString dash = QStringLiteral("—");
    // The rank for 0 XP is only a filler when there is no summary: xpShown is false then, and the
    // card shows dashes.
    const OverallRank rank = summary ? summary->overallRank() : OverallRank::fromXp(0);
    const QList<MetricCardData> cards{
        {xpShown ? OverallRank::nameFor(rank.rank()) : dash,
         QStringLiteral("Overall Rank ") + (xpShown ? QString::number(rank.rank()) : dash), QStringLiteral("🏅"), {}},
        {summary ? QString::number(summary->gamesPlayed) : dash, QStringLiteral("Games Played"), QStringLiteral("🎮"), {}},
        {summary ? QString::number(summary->memoryLevel) + QStringLiteral("/20") : dash, QStringLiteral("Memory Level"),
         QStringLiteral("🧩"), {}},
        {summary ? QString::number(summary->gameStreak) : dash, QStringLiteral("Game Win Streak"), QStringLiteral("🔥"), {}},
        {getLastDate(m.results()), QStringLiteral("Last Active"), QStringLiteral("📅"), {}},
        {QString::number(state.spellingFlashSpeedMs), QStringLiteral("Flash ms"), QStringLiteral("⚡"), {}},
        {statsFirstNonEmpty({statsRecordText(state.student, "online_percep_spelling_adv_speed"),
                        statsRecordText(state.student, "online_percep_spelling_speed"), QStringLiteral("--")}),
         QStringLiteral("Sight Words ms"), QStringLiteral("⏱"), {}},
        {xpShown ? QString::number(summary->lessonXp) : dash, QStringLiteral("Lesson XP"), QStringLiteral("📘"), {}},
        {xpShown ? QString::number(summary->gameXp) : dash, QStringLiteral("Game XP"), QStringLiteral("🕹"), {}},
    };
    return new MetricCardGroup(cards, this);
}
