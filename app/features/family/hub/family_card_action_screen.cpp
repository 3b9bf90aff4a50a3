/*
 * Takes a tap on one of a child's tiles through to the tool behind it. FamilyCardActions::open()
 * checks that a screen may open, and openScreen() packs the flow's inputs and pushes a
 * FamilyCardActionScreen. That screen owns the flow and listens to two signals: `changed` draws
 * the content again through rebuild(), and `navigate` runs opened(), which prepares a page to show
 * in place or swaps the screen for another page. Kid Mode and the replacement pages come from the
 * shared FamilyCardActionHooks, so those must be filled in before such an action can succeed.
 */
#include "features/family/hub/family_card_action_screen.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/family/insights/learning_hub_screen.h"
#include "features/family/learning_plan/parent_learning_plan.h"
#include "features/family/school_records/school_progress_screen.h"
#include "features/family/school_records/school_records.h"
#include "kit/family/family_grid_layout.h"
#include "kit/family/family_layout_reset.h"
#include "kit/family/family_copy.h"
#include "kit/family/family_views.h"
#include "kit/family/player_sections.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_shell.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/text_scale.h"
#include "kit/family/family_colours.h"
#include "kit/ui/language_reread.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <iterator>

namespace {
// One row per tile. `action` becomes the flow's destination and part of the tile's object name,
// while `title` and `line` are the English texts that retranslate() looks up in FamilyCopy.
struct CardActionTile
{
    const char *action;
    const char *title;
    const char *line;
    const char *icon;
};
// The row order is also the order of m_tiles: retranslate() pairs tile i with row i. The texts are
// read through QLatin1String, so keep them to plain ASCII; a curly quote or an ellipsis character
// stored as UTF-8 would show as several wrong characters.
const CardActionTile kCardActionTiles[] = {
    {"school", "School / preschool progress", "Reports, marks, symbols and observations", "school"},
    {"learning-plan", "Explore progress", "Their practice mix, changes and next steps", "ring_chart"},
    {"login", "Connect device", "A code for their own adventure", "qr_code"},
    {"devices", "Devices", "Manage where they play", "devices"},
};

// fromRgba() keeps the alpha byte of the value, which the plain QColor(QRgb) constructor ignores.
const QColor kCardTileColour = QColor::fromRgba(FamilyColour::primary);

// `content` centred, at most `maxWidth` wide, `inset` from every edge.
QWidget *centredColumn(QWidget *content, int maxWidth, int inset)
{
    auto *frame = new QWidget;
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(inset, inset, inset, inset);
    content->setMaximumWidth(maxWidth);
    row->addStretch(1);
    // The weights 1:100:1 give the content nearly all the width until its maximum stops it, and
    // the side stretches share what is left. With maxWidth 600 and inset 24 in a frame 1000 wide,
    // 952 remain inside, the content takes 600 and each side gets 176.
    row->addWidget(content, 100);
    row->addStretch(1);
    return frame;
}

QLabel *centredTextLine(const QString &text, QWidget *parent, const QString &name = QString())
{
    QLabel *label = plainLabel(text, parent, name);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}
} // namespace

const QString FamilyCardActionScreen::kReplacementRoute = QStringLiteral("/family/home");

FamilyCardActionHooks &FamilyCardActionHooks::instance()
{
    // Built on first use and shared by the whole program. Both hooks start empty, so the callers
    // here test them: startKidMode() throws without its hook, and opened() ends in a refusal.
    static FamilyCardActionHooks s_hooks;
    return s_hooks;
}

FamilyCardActionScreen::FamilyCardActionScreen(FamilyCardActionFlow::Inputs inputs, std::function<void()> onCentreWork,
                                               QWidget *parent)
    : QWidget(parent)
    , m_onCentreWork(std::move(onCentreWork))
    , m_root(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("FamilyCardActionScreen"));
    m_root->setContentsMargins(0, 0, 0, 0);
    // Replaces whatever the caller put in this input, and has to be set before `inputs` is moved
    // into the flow. The flow thereby starts Kid Mode through this screen, which serves as the
    // widget context of the start.
    inputs.startKidMode = [this](const FamilySummary &family, const QString &playerId,
                                 const std::optional<ChildLearningIntent> &intent) {
        return startKidMode(family.id, playerId, intent);
    };
    m_flow = new FamilyCardActionFlow(std::move(inputs), this);
    // Both signals are connected before load() is launched, so the first change and an immediate
    // `navigate` are not missed.
    connect(m_flow, &FamilyCardActionFlow::changed, this, &FamilyCardActionScreen::rebuild);
    connect(m_flow, &FamilyCardActionFlow::navigate, this,
            [this](const FamilySummary &family, const QString &playerId) { opened(family, playerId); });
    // Draws the flow's starting state now, since load() waits for the event loop. With `this` as
    // the timer's context, the call is dropped if the screen is deleted first.
    rebuild();
    // Once the screen stands on its navigator: a remembered target opens its page at once.
    QTimer::singleShot(0, this, [this] { ErrorZone::launch(m_flow->load(), this); });
}

FamilyCardActionScreen::~FamilyCardActionScreen()
{
    // Cut the signals before close(): a `changed` emitted from there would run rebuild() on a
    // screen that is being destroyed. The flow is a child object, so it is still alive here and is
    // deleted later by the QObject destructor.
    disconnect(m_flow, nullptr, this, nullptr);
    m_flow->close();
}

// The arguments are taken by value because this is a coroutine: references to the caller's strings
// could dangle once it suspends. A throw in here is kept in the task and comes out where the task
// is awaited.
QCoro::Task<> FamilyCardActionScreen::startKidMode(QString familyId, QString playerId, std::optional<ChildLearningIntent> intent)
{
    const auto &start = FamilyCardActionHooks::instance().startSharedPhone;
    if (!start)
        throw StateError(QStringLiteral("Kid Mode cannot start from here."));
    co_await start(this, std::move(familyId), std::move(playerId), std::move(intent), m_flow->name());
}

// Runs when the flow has settled on a family and player. A Kid Mode destination needs nothing
// more, an inline one gets its page built and kept hidden, and any other is replaced by a page of
// its own.
void FamilyCardActionScreen::opened(const FamilySummary &family, const QString &playerId)
{
    const QString &destination = m_flow->destination();
    if (m_flow->kidModeDestination())
        return;
    const FamilyRepository client = m_flow->client();
    if (m_flow->inlineDestination())
    {
        // Precondition: for an inline destination the flow holds its player by the time it emits
        // `navigate`.
        const FamilyPlayer &player = *m_flow->player();
        if (destination == QLatin1String("school"))
        {
            m_inline = new SchoolProgressScreen(m_flow->name(), schoolParentPath(family.id, playerId), player.language(), true, this);
        }
        else
        {
            // The plan keeps `play` and may call it much later, so the callback holds a QPointer
            // and its own copies of the ids instead of the references passed to this call. If the
            // screen is gone or its flow is no longer current, the call does nothing.
            const QPointer<FamilyCardActionScreen> self(this);
            const QString familyId = family.id;
            auto play = [self, familyId, playerId](const ChildLearningIntent &intent) {
                if (self && self->m_flow->isCurrent())
                    ErrorZone::launch(self->startKidMode(familyId, playerId, intent), self);
            };
            // Each inline destination other than "school" lands here; "insights" differs from the
            // rest just by the flag it sets.
            m_inline = new ParentLearningPlan(family, player, std::move(play), m_onCentreWork, client,
                                              destination == QLatin1String("insights"), this);
        }
        // The page already has this screen as its parent but no place in the layout yet. It stays
        // hidden until the next rebuild() adds it to m_root and shows it.
        m_inline->hide();
        return;
    }
    // Stays null when no replacementPage hook is set or the hook has no page for this action;
    // replaceWith() turns that into an error on the screen.
    QWidget *page = nullptr;
    if (destination == QLatin1String("packs")) {
        LearningHubScreen::Options options;
        options.client = client;
        options.learningPath = FamilyRepository::path({family.id, QStringLiteral("players"), playerId, QStringLiteral("learning")});
        options.view = QStringLiteral("packs");
        options.manageMode = true;
        page = new LearningHubScreen(std::move(options));
    } else if (const auto &build = FamilyCardActionHooks::instance().replacementPage)
        page = build(FamilyCardPageRequest{destination, family, playerId, m_flow->name(), client,
                                           m_flow->source().value_or(QJsonObject()), m_flow->inputs().studentSlug,
                                           m_flow->inputs().cloudId, m_flow->inputs().missionGame});
    replaceWith(page);
}

// Takes ownership of `page`: it either goes to the navigator or is deleted here. On refusal the
// screen stays where it is and the flow reports the generic failure.
void FamilyCardActionScreen::replaceWith(QWidget *page)
{
    Navigator *navigator = Navigator::of(this);
    QWidget *mine = nullptr;
    if (navigator)
    {
        // The navigator's entry may be this screen itself or a widget that wraps it, so ancestors
        // count too. Removal needs the entry, not the inner screen.
        for (QWidget *entry : navigator->pages())
            if (entry == this || entry->isAncestorOf(this))
                mine = entry;
    }
    if (!page || !mine)
    {
        delete page;
        m_flow->refuse(FamilyCardActionFlow::kGeneric);
        return;
    }
    // The page takes the client over; it is closed with the page at the latest.
    m_flow->handOver();
    const FamilyRepository client = m_flow->client();
    // The close is tied to the life of the new page and not to this screen, which leaves the
    // navigator just below while the page goes on using the client.
    connect(page, &QObject::destroyed, page, [client] { client.close(); });
    // The new page is pushed before the old entry is removed, so it already lies on top when this
    // screen goes.
    ErrorZone::launch(navigator->push(page, RouteSettings{kReplacementRoute, QVariant()}));
    // Keep this last: the screen may not outlive its removal, so no member should be touched
    // afterwards.
    navigator->remove(mine);
}

// Draws from the flow's state alone and can run any number of times. Apart from an inline page
// that is already in place, the old content is cleared and built anew.
void FamilyCardActionScreen::rebuild()
{
    // An inline page belongs to the session it was opened in. Once the flow is no longer current
    // the pointer is dropped, and the code below draws the gate with the flow's message instead.
    if (m_inline && !m_flow->isCurrent())
        m_inline = nullptr; // deleted with the layout below, or with this screen
    if (m_inline)
    {
        // Already on show: leave it alone, or every later `changed` would clear the layout under a
        // page the parent is using.
        if (m_root->indexOf(m_inline) >= 0)
            return;
        resetFamilyLayout(m_root);
        m_root->addWidget(m_inline);
        m_inline->show();
        return;
    }
    resetFamilyLayout(m_root);
    // Inline destinations get the gate until opened() has built their page; the others use the
    // action page throughout.
    QWidget *page = m_flow->inlineDestination() ? planGate() : actionPage();
    m_root->addWidget(page);
    page->show();
}

// Shows one state at a time, tested in this order: busy, error, then the family chooser. An error
// left from before is therefore hidden while a new attempt runs.
QWidget *FamilyCardActionScreen::planGate()
{
    const FamilyCopy copy = FamilyCopy::of(this);
    const FamilyCardActionFlow &flow = *m_flow;
    const bool school = flow.destination() == QLatin1String("school");
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setSpacing(14);
    column->addStretch(1);
    if (flow.busy())
    {
        auto *progress = new QProgressBar(body);
        // A range of 0 to 0 makes the bar a moving busy indicator without a percentage. It shows
        // no text, so the accessible name is what a screen reader has to go by.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setAccessibleName(QStringLiteral("Loading"));
        column->addWidget(progress);
        column->addWidget(centredTextLine(school ? QStringLiteral("Opening school records…") : copy.text(QStringLiteral("Opening learning plan…")),
                                      body, QStringLiteral("card-action-progress")));
    }
    else if (flow.error())
    {
        column->addWidget(centredTextLine(*flow.error(), body, QStringLiteral("card-action-error")));
        // Trying again makes sense only in the session the flow was made for; after that the
        // message stands alone.
        if (flow.isCurrent())
        {
            auto *retry = new QPushButton(copy.text(QStringLiteral("Try again")), body);
            retry->setFlat(true);
            connect(retry, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_flow->load(), this); });
            column->addWidget(retry, 0, Qt::AlignHCenter);
        }
    }
    else
    {
        column->addWidget(centredTextLine(copy.text(QStringLiteral("Choose the family for this learning plan")), body));
        // Each entry captures its own copy of the family, because the tap comes long after this
        // loop and its reference are gone.
        for (const FamilySummary &family : flow.families())
            column->addWidget(new FamilyDestination(
                family.name, QString(), zoriIcon(QStringLiteral("home")),
                [this, family] { ErrorZone::launch(m_flow->open(family), this); }, kCardTileColour, body));
    }
    column->addStretch(1);
    const QString title = flow.name() + QStringLiteral(" · ")
                          + copy.text(school ? QStringLiteral("School / preschool progress") : QStringLiteral("Learning plan"));
    ZoriShell::Options options;
    options.maxWidth = 980;
    return new ZoriShell(title, centredColumn(body, 600, 24), options);
}

// Below the header one state is drawn, in this order: busy, error, play tile, family chooser. With
// none of them the header stands alone.
QWidget *FamilyCardActionScreen::actionPage()
{
    const FamilyCardActionFlow &flow = *m_flow;
    const bool current = flow.isCurrent();
    const bool kid = flow.kidModeDestination();
    const bool device = flow.deviceDestination();
    const QString &name = flow.name();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // `current` is tested first, so a flow whose session has passed shows "My Family" here and in
    // the shell title below, and not the child's name.
    const QString heading = !current ? QStringLiteral("My Family")
                            : kid    ? QStringLiteral("Kid Mode on this phone")
                            : device ? QStringLiteral("Connect ") + name + QStringLiteral("’s device")
                                     : name;
    const QString line = kid      ? QStringLiteral("No code needed. Choose a parent PIN or one-tap return.")
                         : device ? QStringLiteral("On the child’s device, choose Login as student and use your code or QR.")
                                  : QStringLiteral("Opening your selected activity.");
    column->addWidget(new FamilySparkHeader(QStringLiteral("MAKE A LITTLE MAGIC"), heading, line, zoriIcon(QStringLiteral("sparkle")), body));
    if (flow.busy())
    {
        column->addWidget(new FamilyLoadingPanel(kid      ? QStringLiteral("Opening safe child session…")
                                                 : device ? QStringLiteral("Opening child-device setup…")
                                                          : QStringLiteral("Opening your child’s space…"),
                                                 body));
    }
    else if (flow.error())
    {
        column->addSpacing(20);
        column->addWidget(new FamilyEmpty(QStringLiteral("Let’s try that again"), *flow.error(), zoriIcon(QStringLiteral("cloud_off")), body));
        if (current)
        {
            auto *retry = new QPushButton(zoriIcon(QStringLiteral("refresh")), QStringLiteral("Try again"), body);
            retry->setObjectName(QStringLiteral("card-action-retry"));
            connect(retry, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_flow->load(), this); });
            column->addWidget(retry);
        }
    }
    else if (flow.resumeTarget())
    {
        // Reached when a target is held for another try. "kid" gives "Play as" with the name,
        // "lesson" gives "Play from home", and any other destination reads "Arcade". The tap calls
        // resume(), not load().
        const QString &destination = flow.destination();
        const QString title = destination == QLatin1String("kid")      ? QStringLiteral("Play as ") + name
                              : destination == QLatin1String("lesson") ? QStringLiteral("Play from home")
                                                                       : QStringLiteral("Arcade");
        auto *tile = new FamilyPlayTile(title, QStringLiteral("Enter Kid Mode when you are ready. No code needed."),
                                        zoriIcon(QStringLiteral("play")), [this] { ErrorZone::launch(m_flow->resume(), this); },
                                        kCardTileColour, false, body);
        tile->setObjectName(QStringLiteral("card-action-play"));
        column->addWidget(tile);
    }
    else if (!flow.families().isEmpty())
    {
        column->addWidget(new FamilySection(QStringLiteral("Which family is this activity for?"), QString(), body));
        for (const FamilySummary &family : flow.families())
            column->addWidget(new FamilyPlayTile(family.name, QStringLiteral("Open this family"), zoriIcon(QStringLiteral("home")),
                                                 [this, family] { ErrorZone::launch(m_flow->open(family), this); }, kCardTileColour,
                                                 false, body));
    }
    column->addStretch(1);
    return new ZoriShell(current ? name : QStringLiteral("My Family"), centredColumn(body, 680, 20));
}

FamilyCardActions::FamilyCardActions(QString name, FamilyCardActionFlow::SourceLoader loadSource,
                                     std::function<void()> centreWork, QWidget *parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_loadSource(std::move(loadSource))
    , m_centreWork(std::move(centreWork))
{
    setObjectName(QStringLiteral("family-card-actions"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *tiles = new QWidget(this);
    // The column count is a function of width and text scale, so it can be worked out again when
    // either changes. `tiles` owns the grid, which makes the captured pointer good for as long as
    // the grid lives.
    auto *grid = new FamilyGridLayout(tiles, [tiles](int width) { return columnsFor(width, textScaleFactor(tiles)); }, 12, 12);
    for (const CardActionTile &entry : kCardActionTiles)
    {
        const QString action = QLatin1String(entry.action);
        auto *tile = new FamilyPlayTile(QLatin1String(entry.title), QLatin1String(entry.line), zoriIcon(QLatin1String(entry.icon)),
                                        [this, action] { open(action); }, kCardTileColour, true, tiles);
        tile->setObjectName(QStringLiteral("player-team-") + action);
        grid->addWidget(tile);
        m_tiles.append(tile);
    }
    column->addWidget(tiles);
    m_openingLabel = plainLabel(QStringLiteral("Opening…"), this, QStringLiteral("family-card-opening"));
    m_openingLabel->hide();
    column->addWidget(m_openingLabel);
    retranslate();
    // A change of language, of parent or a first showing under another language: the texts are read again.
    LanguageReread::watch(this, [this] { retranslate(); });
    // A target found under one session revision does not match in the next, so it is dropped here
    // and the following tap starts without one.
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, [this] { m_target.reset(); });
}

void FamilyCardActions::retranslate()
{
    const FamilyCopy copy = FamilyCopy::of(this);
    for (qsizetype i = 0; i < m_tiles.size() && i < qsizetype(std::size(kCardActionTiles)); ++i)
    {
        const CardActionTile &entry = kCardActionTiles[i];
        // The cast holds because the constructor alone fills m_tiles, and with FamilyPlayTile
        // objects only. Keep it so if tiles of another kind are added.
        static_cast<FamilyPlayTile *>(m_tiles.at(i))->setTexts(copy.text(QLatin1String(entry.title)), copy.text(QLatin1String(entry.line)));
    }
    m_openingLabel->setText(copy.isAfrikaans() ? QStringLiteral("Maak tans oop…") : QStringLiteral("Opening…"));
}

// Both limits are inclusive: 600 wide at scale 1.3 gives two columns, 599 at 1.0 gives one, and
// 800 at 1.5 gives one as well, since large text needs the full width.
int FamilyCardActions::columnsFor(int width, double textScale)
{
    return width >= 600 && textScale <= 1.3 ? 2 : 1;
}

void FamilyCardActions::setOpening(bool opening)
{
    m_opening = opening;
    for (QWidget *tile : std::as_const(m_tiles))
        tile->setEnabled(!opening);
    m_openingLabel->setVisible(opening);
}

void FamilyCardActions::open(const QString &action)
{
    // The tiles are disabled while a screen is open, but open() is public and can be called
    // without a tap, hence the test of m_opening.
    if (m_opening || !SessionScopeChanges::steady())
        return;
    Navigator *navigator = Navigator::of(this);
    // Leave before setOpening(true): with no screen pushed, nothing would enable the tiles again.
    if (!navigator)
        return;
    setOpening(true);
    ErrorZone::launch(openScreen(action), this);
}

QCoro::Task<> FamilyCardActions::openScreen(QString action)
{
    // The card can be destroyed while the pushed screen is open. Code that runs after the await,
    // or from the flow's callback, has to go through this pointer.
    const QPointer<FamilyCardActions> self(this);
    FamilyCardActionFlow::Inputs inputs;
    inputs.name = m_name;
    inputs.destination = action;
    inputs.loadSource = m_loadSource;
    inputs.target = m_target;
    // The flow has remembered the target in FamilyCardTargets already.
    inputs.onTarget = [self](const FamilyCardTarget &target) {
        if (self)
            self->m_target = target;
    };
    Navigator *navigator = Navigator::of(this);
    // Suspends until the push has finished, and only then are the tiles enabled again. `action` is
    // taken by value so that it outlasts the caller's string.
    co_await navigator->push(new FamilyCardActionScreen(std::move(inputs), m_centreWork));
    if (self)
        self->setOpening(false);
}

#include "moc_family_card_action_screen.cpp"
