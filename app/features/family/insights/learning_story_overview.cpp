/*
 * Shows one learner's practice as counts, a mix chart and up to two change cards, and opens pages
 * that explore a section or a game. rebuild() computes a new summary from the inputs and the
 * chosen period and replaces the whole body; new inputs, another period and a language change all
 * lead there. A tap on a slice, legend entry or card queues explore(), which pushes a page with
 * its own copy of the inputs and remembers the page's flag. Another learner, the start of a
 * refresh or the end of the overview clears those flags, and the pages fall back to a placeholder.
 * Practice chosen on a page returns through practiseFrom(), which checks that page, learner and
 * session still match before passing it on.
 */
#include "features/family/insights/learning_story_overview.h"

#include "core/clock.h"
#include "core/error_zone.h"
#include "features/family/insights/learning_progress_panel.h"
#include "features/family/insights/learning_progress_summary.h"
#include "features/family/insights/learning_progress_views.h"
#include "features/family/insights/practice_mix_chart.h"
#include "kit/family/family_copy.h"
#include "features/family/client/session_scoped_content.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_shell.h"
#include "kit/zori/zori_views.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"
#include "core/utils/json_read.h"
#include "kit/ui/language_reread.h"
#include "kit/zori/zori_colours.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace {

const QColor kMixAccent = QColor::fromRgba(ZoriColour::learning);
constexpr int kSideBySideWidth = 640;
constexpr int kChartSide = 230;

// Returns the English wording; the caller passes it through FamilyCopy::text() to get the reader's
// language.
QString sectionDescription(DevelopmentalSection section)
{
    switch (section) {
    case DevelopmentalSection::language:
        return QStringLiteral("Games in this area practise reading, words and language. Explore each game at its recorded "
                              "level and language.");
    case DevelopmentalSection::maths:
        return QStringLiteral("Games in this area practise numbers and mathematical thinking. Look at the same level "
                              "before comparing results.");
    case DevelopmentalSection::visual:
        return QStringLiteral("Games in this area practise noticing and matching visual details. Game results describe "
                              "these activities, not eyesight.");
    case DevelopmentalSection::auditory:
        return QStringLiteral("Games in this area practise listening and responding to sounds or spoken information.");
    case DevelopmentalSection::memory:
        return QStringLiteral("Games in this area practise remembering information and following an order.");
    case DevelopmentalSection::attention:
        return QStringLiteral("Games in this area practise following rules and choosing a response. These results are "
                              "not a diagnosis.");
    case DevelopmentalSection::reasoning:
        return QStringLiteral("Games in this area practise spotting patterns and working through a problem.");
    }
    // Reached for a value that none of the cases name. As the switch has no default, compilers can
    // warn when a section is added to the enum without a text here.
    return QString();
}

// A pressable card or row whose look comes from the labels laid out inside it.
class LearningPressable : public QAbstractButton
{
public:
    explicit LearningPressable(QWidget *parent) : QAbstractButton(parent) { setCursor(Qt::PointingHandCursor); }

    // The sizes come from the layout inside. Without one they are invalid sizes, which Qt takes as
    // no recommendation.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    // Passes on the layout's answer so that wrapped labels get more height when the card is
    // narrow; -1 is Qt's value for no dependence on width.
    int heightForWidth(int width) const override { return layout() ? layout()->totalHeightForWidth(width) : -1; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = ZoriLook::theme().card;
        // Keyboard focus lightens the card just as hovering does, and the accent border below then
        // tells the two apart.
        if (underMouse() || hasFocus())
            fill = fill.lighter(125);
        painter.setPen(hasFocus() ? QPen(ZoriLook::theme().accent, 2) : QPen(ZoriLook::theme().cardBorder, 1));
        painter.setBrush(fill);
        // The pen is centred on the outline, so a 2 wide focus border reaches 1 beyond it.
        // Insetting by 1 keeps the border inside the widget, where it is not clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
    }
};

// A dot of one colour.
class LearningLegendDot : public QWidget
{
public:
    LearningLegendDot(const QColor &colour, QWidget *parent) : QWidget(parent), m_colour(colour) { setFixedSize(12, 12); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(rect());
    }

private:
    QColor m_colour;
};

// The chart and its legend side by side from 640 wide, else the legend below.
class LearningMixArea : public QWidget
{
public:
    LearningMixArea(QWidget *chart, QWidget *legend, QWidget *parent)
        : QWidget(parent), m_box(new QBoxLayout(QBoxLayout::TopToBottom, this))
    {
        setObjectName(QStringLiteral("learning-mix-area"));
        m_box->setContentsMargins(0, 0, 0, 0);
        m_box->setSpacing(16);
        // Adding the two to the box also makes them children of this widget, whatever parent they
        // were created with. The chart has no stretch and keeps its size, while the legend takes
        // the remaining room.
        m_box->addWidget(chart, 0, Qt::AlignHCenter | Qt::AlignTop);
        m_box->addWidget(legend, 1);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The choice follows the width of this area, not of the window: 639 stacks the two, 640
        // puts them side by side. The area starts out stacked until its first resize.
        const auto direction = width() >= kSideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (m_box->direction() != direction)
            m_box->setDirection(direction);
    }

private:
    QBoxLayout *m_box;
};

QVBoxLayout *verticalIn(QWidget *widget, int margin = 0, int spacing = 8)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(spacing);
    return column;
}

} // namespace

// Works once per flag: the first call signals, later ones return early, so a page that is
// invalidated twice is redrawn for this a single time.
void LearningExploreFlag::invalidate()
{
    if (!m_valid)
        return;
    // Must be cleared before the signal, because the page's handler runs build() at once and
    // build() asks valid() which body to show.
    m_valid = false;
    Q_EMIT invalidated();
}

// The explore page of one section or game: the compact panel for the answer captured when it was
// opened, or, once its flag is cleared, only a placeholder.
class LearningExplorePage : public QWidget
{
public:
    // Inputs and period are copied from the overview, so setInputs() or another period there
    // leaves an open page as it is. What does reach the page is its flag, whose signal redraws it
    // through the same build().
    LearningExplorePage(LearningStoryOverview *overview, std::optional<DevelopmentalSection> section,
                        std::optional<QString> game, int revision)
        : m_overview(overview)
        , m_inputs(overview->inputs())
        , m_days(overview->days())
        , m_section(section)
        , m_game(std::move(game))
        , m_revision(revision)
        , m_flag(new LearningExploreFlag(this))
        , m_layout(verticalIn(this))
    {
        setObjectName(QStringLiteral("learning-explore-page"));
        connect(m_flag, &LearningExploreFlag::invalidated, this, [this] { build(); });
        build();
        LanguageReread::watch(this, [this] { followLanguage(); });
    }

    LearningExploreFlag *flag() const { return m_flag; }

private:
    void followLanguage()
    {
        // Rebuilding creates the progress panel anew from the captured period and section, so it
        // is done just when the language differs from the one last built.
        if (FamilyCopy::of(this).isAfrikaans() != m_builtAfrikaans)
            build();
    }

    void build()
    {
        // The shell may hold the widget whose event led here, so it is taken out now and deleted
        // later. On the first build it is still null.
        learning_views::retire(m_shell);
        const FamilyCopy copy = FamilyCopy::of(this);
        m_builtAfrikaans = copy.isAfrikaans();
        ZoriShell::Options options;
        options.maxWidth = 960;
        if (!m_flag->valid()) {
            auto *body = new QWidget;
            QVBoxLayout *column = verticalIn(body, 24);
            QLabel *text = learning_views::heading(copy.text(QStringLiteral("Choose the current child to explore their progress.")),
                                                   body, 14);
            text->setObjectName(QStringLiteral("learning-explore-stale"));
            text->setAlignment(Qt::AlignCenter);
            column->addStretch(1);
            column->addWidget(text);
            column->addStretch(1);
            m_shell = new ZoriShell(copy.text(QStringLiteral("Progress")), body, options, this);
        } else {
            auto *body = new QWidget;
            QVBoxLayout *column = verticalIn(body, 0, 14);
            if (!m_inputs.title.isEmpty())
                column->addWidget(learning_views::heading(m_inputs.title, body, 18));
            // With no section there is nothing to describe; this test is also what allows
            // *m_section below.
            if (m_section) {
                auto *panel = new ZoriPanel(nullptr, PracticeSlice::colourOf(m_section), 18, body);
                panel->setObjectName(QStringLiteral("learning-explore-section"));
                panel->column()->addWidget(learning_views::heading(copy.text(QStringLiteral("What these games practise")), panel, 14));
                panel->column()->addWidget(learning_views::note(copy.text(sectionDescription(*m_section)), panel));
                column->addWidget(panel);
            }
            column->addWidget(learning_views::heading(
                copy.learning(QStringLiteral("What changed · what it means · what to try"), m_inputs.childWording), body));
            LearningProgressPanel::Inputs panelInputs;
            panelInputs.response = m_inputs.response;
            panelInputs.learnerId = m_inputs.learnerId;
            panelInputs.childWording = m_inputs.childWording;
            panelInputs.refreshing = m_inputs.refreshing;
            panelInputs.compact = true;
            // Neither section nor game stands for the practice without a known section, as opened
            // from the slice that has none. A change card for a game without a section still
            // passes its game id, so its page shows that game and not all the other practice.
            panelInputs.otherOnly = !m_section && !m_game;
            panelInputs.initialDays = m_days;
            panelInputs.initialSection = m_section;
            panelInputs.gameId = m_game;
            // The panel gets a handler just when the overview has one, so an unset onPractice
            // stays unset in the panel's inputs.
            if (m_inputs.onPractice) {
                panelInputs.onPractice = [this](const QJsonObject &row) {
                    // Handled after the click: practice closes this page.
                    QPointer<LearningExplorePage> self(this);
                    // The page or the overview may be gone when this runs, so both are tested
                    // again then. The learner and the session revision from the opening of the
                    // page go along, for practiseFrom() to compare with the present ones.
                    QMetaObject::invokeMethod(this, [self, row] {
                        if (self && self->m_overview)
                            self->m_overview->practiseFrom(self->m_flag, self->m_inputs.learnerId, self->m_revision, row, self);
                    }, Qt::QueuedConnection);
                };
            }
            column->addWidget(new LearningProgressPanel(std::move(panelInputs), body));
            column->addWidget(learning_views::note(
                copy.learning(QStringLiteral("These are recorded game results. School marks and formal assessments have "
                                             "their own records."),
                              m_inputs.childWording),
                body));
            // Pages for other practice, and for a game without a section, carry the general title.
            const QString title = m_section ? learning_views::sectionLabel(m_section, copy)
                                            : copy.text(QStringLiteral("Explore your learning story"));
            auto *scroll = new QScrollArea;
            scroll->setObjectName(QStringLiteral("learning-explore-scroll"));
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            setSeeThroughPage(scroll, body);
            m_shell = new ZoriShell(title, scroll, options, this);
        }
        // Both branches have set m_shell by now, and retire() has already taken the previous shell
        // out of this layout.
        m_layout->addWidget(m_shell);
    }

    // Turns null when the overview is destroyed while this page is still open.
    QPointer<LearningStoryOverview> m_overview;
    LearningStoryOverview::Inputs m_inputs;
    std::optional<int> m_days;
    std::optional<DevelopmentalSection> m_section;
    std::optional<QString> m_game;
    // The session revision at the opening of the page; a practice click is dropped if the session
    // has moved on since.
    int m_revision;
    // A child of this page, so the overview's guarded pointer to it becomes null once the page is
    // deleted.
    LearningExploreFlag *m_flag;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_shell;
    // The language of the body on show, set by build() and compared in followLanguage().
    bool m_builtAfrikaans = false;
};

// The layout is made once and stays for the life of the overview; rebuild() just swaps the body
// inside it.
LearningStoryOverview::LearningStoryOverview(Inputs inputs, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_layout(verticalIn(this))
{
    setObjectName(QStringLiteral("learning-story-overview"));
    rebuild();
    LanguageReread::watch(this, [this] { followLanguage(); });
}

LearningStoryOverview::~LearningStoryOverview()
{
    // The overview may go while its host rebuilds: its pages redraw after that event.
    for (const QPointer<LearningExploreFlag> &flag : std::as_const(m_details)) {
        // The flag is the receiver of the queued call, not the overview. The call therefore still
        // arrives after the overview is gone, and Qt drops it if the page is destroyed first.
        if (flag)
            QMetaObject::invokeMethod(flag, &LearningExploreFlag::invalidate, Qt::QueuedConnection);
    }
}

void LearningStoryOverview::setInputs(Inputs inputs)
{
    // Both comparisons need the old inputs, so they come before the move overwrites them.
    const bool otherLearner = inputs.learnerId != m_inputs.learnerId;
    // Just the step from not refreshing to refreshing counts. Inputs that arrive during a refresh,
    // or that end it, leave the pages of the same learner open and valid.
    const bool refreshStarts = inputs.refreshing && !m_inputs.refreshing;
    m_inputs = std::move(inputs);
    // A period chosen for one learner is not carried over to the next, who starts at 30 days
    // again.
    if (otherLearner)
        m_days = 30;
    if (otherLearner || refreshStarts)
        invalidatePages();
    rebuild();
}

void LearningStoryOverview::invalidatePages()
{
    // The flags signal directly, so page code runs inside this loop. Going through a copy keeps
    // the iteration valid even if that code leads to a change of m_details.
    const QList<QPointer<LearningExploreFlag>> flags = m_details;
    for (const QPointer<LearningExploreFlag> &flag : flags) {
        if (flag)
            flag->invalidate();
    }
}

// A flag lives as long as its page, so pages that already show the placeholder are included; ask
// valid() to tell them apart.
QList<LearningExploreFlag *> LearningStoryOverview::openPages() const
{
    QList<LearningExploreFlag *> open;
    for (const QPointer<LearningExploreFlag> &flag : m_details) {
        if (flag)
            open.append(flag);
    }
    return open;
}

void LearningStoryOverview::followLanguage()
{
    if (FamilyCopy::of(this).isAfrikaans() != m_builtAfrikaans)
        rebuild();
}

void LearningStoryOverview::explore(std::optional<DevelopmentalSection> section, std::optional<QString> game)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    // Read once and given to both the page and its session wrapper, so that the two are tied to
    // the same session state.
    const int revision = SessionScopeChanges::revision();
    auto *page = new LearningExplorePage(this, section, std::move(game), revision);
    // Flags of deleted pages have turned null; dropping them here keeps the list from growing with
    // each page opened.
    m_details.removeAll(nullptr);
    m_details.append(page->flag());
    ErrorZone::launch(navigator->push(new SessionScopedContent(revision, page)), this);
}

void LearningStoryOverview::practiseFrom(const LearningExploreFlag *flag, const QString &learnerId, int revision,
                                         const QJsonObject &row, QWidget *page)
{
    // This runs some time after the click, so everything is checked afresh: the page is not
    // cleared, the overview is mounted, no refresh is running, the learner is the same, and the
    // session is steady and at the revision the page was opened with. If one of these fails, the
    // click has no effect. The test of onPractice matters too, since calling an empty
    // std::function throws.
    if (!flag || !flag->valid() || !Navigator::isMounted(this) || m_inputs.refreshing || m_inputs.learnerId != learnerId
        || !SessionScopeChanges::steady() || SessionScopeChanges::revision() != revision || !m_inputs.onPractice)
        return;
    // The page is closed before the row is handed over. In the other order, pop() could take away
    // a page that onPractice had just pushed.
    if (Navigator *navigator = Navigator::of(page); navigator && Navigator::isMounted(page))
        navigator->pop();
    m_inputs.onPractice(row);
}

void LearningStoryOverview::rebuild()
{
    // A rebuild can start from a widget inside the old body, so that body is detached here and
    // deleted later.
    learning_views::retire(m_body);
    const FamilyCopy copy = FamilyCopy::of(this);
    m_builtAfrikaans = copy.isAfrikaans();
    const bool child = m_inputs.childWording;
    // The summary depends on the current time as well as on response, learner and period, so it is
    // worked out again at each rebuild and not kept.
    const LearningProgressSummary summary =
        LearningProgressSummary::fromResponse(m_inputs.response, m_inputs.learnerId, m_days, Clock::now());
    auto *body = new QWidget(this);
    m_body = body;
    QVBoxLayout *column = verticalIn(body, 0, 16);
    column->addWidget(header(summary, copy, body));
    column->addWidget(mixPanel(summary, copy, body));

    column->addWidget(learning_views::heading(copy.learning(QStringLiteral("What’s changing?"), child), body, 17));
    // These point at groups of the local summary and must not outlive this function. changeCard()
    // copies what its click needs later.
    QList<const LearningProgressGroup *> candidates;
    for (const LearningProgressGroup &group : summary.groups()) {
        // Tests whether a trend exists, not whether it differs from zero: a group with a trend of
        // exactly 0 is kept and reads as similar.
        if (group.trend())
            candidates.append(&group);
    }
    // Sorts by the size of the change, whatever its direction: of +0.05, -0.20 and +0.10, the
    // cards show -0.20 and then +0.10. Groups with changes of equal size keep the order of the
    // summary.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto *a, const auto *b) { return std::abs(*a->trend()) > std::abs(*b->trend()); });
    // When no group has a trend yet, the first groups of the summary are shown with the neutral
    // wording. This does not fill up a short list: a single group with a trend gives a single
    // card.
    if (candidates.isEmpty()) {
        for (const LearningProgressGroup &group : summary.groups())
            candidates.append(&group);
    }
    // Still empty here means that the summary has no groups at all.
    if (candidates.isEmpty()) {
        column->addWidget(learning_views::note(
            copy.learning(QStringLiteral("A few comparable rounds will help show changes. There is no score to guess."), child),
            body));
    }
    // mid() copes with fewer than two candidates and then returns what there is.
    for (const LearningProgressGroup *group : candidates.mid(0, 2))
        column->addWidget(changeCard(*group, copy, body));

    if (m_inputs.onHistory) {
        auto *history = new QPushButton(literalAmpersands(copy.text(QStringLiteral("All results & device history"))), body);
        history->setObjectName(QStringLiteral("learning-history"));
        // The handler keeps its own copy, so the function being called stays alive even if the
        // call leads to setInputs() and replaces m_inputs.
        const std::function<void()> onHistory = m_inputs.onHistory;
        connect(history, &QPushButton::clicked, this, [onHistory] { onHistory(); });
        column->addWidget(history, 0, Qt::AlignLeft);
    }
    column->addStretch(1);
    m_layout->addWidget(body);
}

QWidget *LearningStoryOverview::header(const LearningProgressSummary &summary, const FamilyCopy &copy, QWidget *parent)
{
    const bool child = m_inputs.childWording;
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("learning-story-header"));
    box->setProperty("zoriCard", true);
    QVBoxLayout *column = verticalIn(box, 16, 8);
    column->addWidget(learning_views::heading(copy.learning(QStringLiteral("Small steps. A bigger picture."), child), box, 19));
    column->addWidget(learning_views::note(
        copy.learning(QStringLiteral("See what your child explored, notice changes and choose a useful next step."), child), box));
    column->addWidget(learning_views::periodChips(m_days, copy, this,
                                                  [this](std::optional<int> days) {
                                                      if (days == m_days)
                                                          return;
                                                      m_days = days;
                                                      rebuild();
                                                  },
                                                  box));
    auto *counts = new QWidget(box);
    counts->setObjectName(QStringLiteral("learning-story-counts"));
    auto *row = new QHBoxLayout(counts);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    const std::pair<qsizetype, QString> figures[] = {{summary.practice().size(), QStringLiteral("Practice rounds")},
                                                     {summary.activeDays(), QStringLiteral("Active days")},
                                                     {summary.games(), QStringLiteral("Games explored")}};
    for (const auto &[number, label] : figures) {
        auto *figure = new QWidget(counts);
        QVBoxLayout *figureColumn = verticalIn(figure, 0, 0);
        QLabel *value = learning_views::heading(QString::number(number), figure, 20);
        value->setObjectName(QStringLiteral("learning-count"));
        figureColumn->addWidget(value);
        figureColumn->addWidget(learning_views::note(copy.text(label), figure));
        row->addWidget(figure, 1);
    }
    column->addWidget(counts);
    // The figures above still come from the previous response during a refresh, and this line says
    // so.
    if (m_inputs.refreshing)
        column->addWidget(learning_views::note(copy.text(QStringLiteral("Showing your last received results while refreshing.")), box));
    return box;
}

QWidget *LearningStoryOverview::mixPanel(const LearningProgressSummary &summary, const FamilyCopy &copy, QWidget *parent)
{
    const bool child = m_inputs.childWording;
    auto *panel = new ZoriPanel(nullptr, kMixAccent, 18, parent);
    panel->setObjectName(QStringLiteral("learning-mix"));
    panel->column()->addWidget(learning_views::heading(copy.learning(QStringLiteral("Their practice mix"), child), panel, 16));
    panel->column()->addWidget(learning_views::note(
        copy.learning(QStringLiteral("Where recorded practice went. Tap a colour or skill to explore."), child), panel));
    const QList<PracticeSlice> slices = PracticeSlice::fromReport(summary);
    if (slices.isEmpty()) {
        panel->column()->addWidget(
            learning_views::heading(copy.learning(QStringLiteral("Every learning story starts somewhere."), child), panel, 14));
        panel->column()->addWidget(learning_views::note(
            copy.learning(QStringLiteral("No practice results in this view yet. Try another period or explore the game "
                                         "history."),
                          child),
            panel));
    } else {
        auto *chart = new PracticeMixChart(
            slices, [this](const PracticeSlice &slice) {
                // The section is copied out of the slice because explore() runs later, when a
                // rebuild may have replaced the chart and its slices. Running it later also keeps
                // the page from being pushed inside the chart's own callback.
                const std::optional<DevelopmentalSection> section = slice.section;
                QMetaObject::invokeMethod(this, [this, section] { explore(section); }, Qt::QueuedConnection);
            },
            copy.text(QStringLiteral("Practice rounds")), panel);
        chart->setFixedSize(kChartSide, kChartSide);
        auto *legend = new QWidget(panel);
        QVBoxLayout *legendColumn = verticalIn(legend, 0, 6);
        const int practice = int(summary.practice().size());
        for (const PracticeSlice &slice : slices) {
            const QString skill = learning_views::sectionLabel(slice.section, copy);
            auto *entry = new LearningPressable(legend);
            entry->setObjectName(QStringLiteral("insight-skill-")
                                 + (slice.section ? developmentalSectionName(*slice.section) : QStringLiteral("other")));
            // The entry has no button text of its own, as its wording sits in labels inside it, so
            // assistive tools need the name set here.
            entry->setAccessibleName(copy.format(QStringLiteral("{skill}: {count} rounds. Explore results."),
                                                 {{QStringLiteral("skill"), skill}, {QStringLiteral("count"), slice.count}}));
            auto *line = new QHBoxLayout(entry);
            line->setContentsMargins(12, 8, 12, 8);
            line->setSpacing(10);
            line->addWidget(new LearningLegendDot(slice.color, entry), 0, Qt::AlignVCenter);
            QLabel *label = plainLabel(skill, entry);
            setTextColour(label, ZoriLook::theme().text);
            line->addWidget(label, 1);
            // Half a percent rounds away from zero.
            const long share = std::lround(double(slice.count) / practice * 100);
            QLabel *amount = plainLabel(QString::number(slice.count) + QStringLiteral(" · ") + QString::number(share)
                                            + QLatin1Char('%'),
                                        entry);
            // The skill name beside it takes the stretch, while the count and share stay together
            // on one line.
            amount->setWordWrap(false);
            setTextColour(amount, slice.color);
            line->addWidget(amount);
            // Copied for the click handler, since the list of slices ends with this function.
            const std::optional<DevelopmentalSection> section = slice.section;
            connect(entry, &QAbstractButton::clicked, this, [this, section] {
                QMetaObject::invokeMethod(this, [this, section] { explore(section); }, Qt::QueuedConnection);
            });
            legendColumn->addWidget(entry);
        }
        legendColumn->addStretch(1);
        panel->column()->addWidget(new LearningMixArea(chart, legend, panel));
    }
    // The notes from here on follow the empty message as well as the chart, so a mix without
    // slices can still explain that records were left out or that earlier ones may be missing.
    panel->column()->addWidget(learning_views::note(
        copy.learning(QStringLiteral("The slices show practice counts, not strengths, weaknesses or school grades."), child),
        panel));
    if (summary.hasMore())
        panel->column()->addWidget(learning_views::note(
            copy.text(QStringLiteral("This view contains the latest 50 received records. Earlier activity may be missing.")),
            panel));
    if (summary.rejected() > 0)
        panel->column()->addWidget(learning_views::note(
            copy.text(QStringLiteral("Some records could not be compared safely and were left out of this summary.")), panel));
    return panel;
}

QWidget *LearningStoryOverview::changeCard(const LearningProgressGroup &group, const FamilyCopy &copy, QWidget *parent)
{
    const bool child = m_inputs.childWording;
    // May be empty: the card then has the neutral icon and status, and the line with the
    // percentage points is left out.
    const std::optional<double> trend = group.trend();
    auto *card = new LearningPressable(parent);
    card->setObjectName(QStringLiteral("insight-change-") + group.key());
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(12);
    // The direction follows the unrounded change: +0.004 reads "higher" with "+0".
    const std::optional<int> sign =
        trend ? std::optional<int>(*trend > 0 ? 1 : (*trend == 0 ? 0 : -1)) : std::nullopt;
    const auto [icon, status] =
        learning_views::trendWords(sign, copy.learning(QStringLiteral("Building a clearer picture"), child), copy);
    line->addWidget(learning_views::heading(icon, card, 20), 0, Qt::AlignTop);
    auto *texts = new QWidget(card);
    QVBoxLayout *column = verticalIn(texts, 0, 3);
    column->addWidget(learning_views::heading(group.title(), texts, 15));
    QLabel *statusLabel = learning_views::note(status, texts);
    statusLabel->setObjectName(QStringLiteral("insight-change-status"));
    setTextColour(statusLabel, ZoriLook::theme().text);
    column->addWidget(statusLabel);
    if (trend) {
        // The trend is a fraction, shown in whole points. Just the plus is added by hand, since
        // QString::number() writes the minus itself: 0.12 gives "+12" and -0.034 gives "-3". A
        // change of -0.004 gives "0" under the status for lower accuracy.
        const QString change = (*trend > 0 ? QStringLiteral("+") : QString()) + QString::number(std::lround(*trend * 100));
        QLabel *changeLabel = learning_views::note(
            copy.format(QStringLiteral("{change} percentage points across matching rounds"), {{QStringLiteral("change"), change}}),
            texts);
        changeLabel->setObjectName(QStringLiteral("insight-change-points"));
        column->addWidget(changeLabel);
    }
    // Level and language are read from the newest row alone, while the number of rounds counts all
    // rows of the group.
    const QJsonObject newest = group.newest();
    column->addWidget(learning_views::note(
        copy.text(QStringLiteral("Level")) + QLatin1Char(' ') + textOf(newest.value(QLatin1StringView("difficulty")))
            + QStringLiteral(" · ") + learning_views::languageName(newest, copy) + QStringLiteral(" · ")
            + QString::number(group.rows().size()) + QLatin1Char(' ') + copy.text(QStringLiteral("rounds")),
        texts));
    QLabel *more = learning_views::note(copy.text(QStringLiteral("Explore the results and next step")), texts);
    setTextColour(more, ZoriLook::theme().accent);
    column->addWidget(more);
    line->addWidget(texts, 1);
    // Copied for the click handler, because the group belongs to a summary that ends with
    // rebuild().
    const std::optional<DevelopmentalSection> section = group.section();
    const QString game = group.gameId();
    card->setAccessibleName(group.title() + QStringLiteral(". ") + status);
    // Passing both lets the page describe the section and still limit its results to this one
    // game.
    connect(card, &QAbstractButton::clicked, this, [this, section, game] {
        QMetaObject::invokeMethod(this, [this, section, game] { explore(section, game); }, Qt::QueuedConnection);
    });
    return card;
}
