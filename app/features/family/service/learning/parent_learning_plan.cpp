/*
 * Shows a parent one child's learning plan in three switchable sections: progress, suggested
 * practice and, for students, work from their centre. The constructor builds the fixed widgets,
 * and refresh() then loads the player, the game results and the suggestions into members. Widgets
 * are not changed as answers arrive: scheduleRebuild() queues one rebuild(), which copies the
 * members into the page and lets each section decide what to make again. A generation counter
 * drops answers that belong to an earlier child or load, and a session revision taken at
 * construction ties the page to the account that opened it. Taps on games end in play(), while the
 * results, packs and school screens are pushed on the Navigator.
 */
#include "features/family/service/learning/parent_learning_plan.h"

#include "features/arcade/hub/platform/arcade_profile.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/presentation/upcoming_learning_showcase.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "features/arcade/hub/platform/services/developmental_progress_store.h"
#include "features/arcade/hub/revez/revez_wallet.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "features/family/service/learning/learning_assignments_panel.h"
#include "features/family/service/learning/learning_hub_screen.h"
#include "features/family/service/learning/learning_story_overview.h"
#include "features/family/service/learning/parent_arcade_insights.h"
#include "features/family/service/learning/school_progress_screen.h"
#include "features/family/service/learning/school_records.h"
#include "kit/family/family_pull_refresh.h"
#include "kit/family/family_v3_copy.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_shell.h"
#include "kit/zori/zori_views.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These sentences are stored in English and go through FamilyV3Copy::text() when shown, so a
// stored m_planError or m_suggestionsNote can appear in another language after a rebuild.
const QString plCouldNotRefresh = QStringLiteral("Could not refresh this learning plan. Reconnect and try again.");
const QString plOpenArcade = QStringLiteral("Open Ruvura Vovavu to see your latest suggestions.");
const QString plResultsFailed =
    QStringLiteral("Your game results could not refresh. Your other learning tools are still available.");
const QString plAccountChanged = QStringLiteral("Your account changed. Reopen this player.");
// Stands in for an XP or Revez amount that the loaded player does not carry, so that a missing
// value is not shown as zero.
const QString plDash = QStringLiteral("—");

// The theme colour is applied here as the label is made. A caller that wants another colour sets
// it afterwards, as the error label in the constructor does.
QLabel *plLine(const QString &text, QWidget *parent, const QString &name = {}, bool muted = false)
{
    QLabel *label = plainLabel(text, parent, name);
    label->setWordWrap(true);
    keepTextColour(label, muted ? ZoriLook::theme().mutedText : ZoriLook::theme().text);
    return label;
}

// Starts from the label's own font and changes only size and weight, so the font family stays the
// one that plLine() gave.
QLabel *plHeading(const QString &text, QWidget *parent, int pixels, const QString &name = {})
{
    QLabel *label = plLine(text, parent, name);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The results of a refresh: a failure only marks them missing.
QCoro::Task<std::optional<QJsonObject>> plReadResults(FamilyRepository api, QString path)
{
    // Both parameters are taken by value, so the coroutine frame owns them while the request is in
    // flight. Any exception ends here as nullopt, which refresh() turns into m_resultsFailed
    // instead of a failed plan.
    try {
        co_return co_await api.request(path);
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

// Shown by centreRows() in place of the centre button when no onCentreWork callback was given. It
// is translated there, not here.
const QString ParentLearningPlan::kNoCentreWork =
    QStringLiteral("Open your Vuvivovo Dered from your child’s profile for centre lessons, reports and lesson times.");

// Lays out everything that lives as long as the page, then starts the first load. m_revision
// records the session at this moment and is never updated, because current() has to compare later
// sessions with the one that opened the page.
ParentLearningPlan::ParentLearningPlan(FamilySummary family, FamilyPlayer player, PlayAction onPlay,
                                       std::function<void()> onCentreWork, FamilyRepository client, bool openResultsFirst,
                                       QWidget *parent)
    : QWidget(parent)
    , m_family(std::move(family))
    , m_player(std::move(player))
    , m_onPlay(std::move(onPlay))
    , m_onCentreWork(std::move(onCentreWork))
    , m_api(std::move(client))
    , m_resultsFirstPending(openResultsFirst)
    , m_revision(SessionScopeChanges::revision())
{
    setObjectName(QStringLiteral("ParentLearningPlan"));
    const ZoriTheme &theme = ZoriLook::theme();

    m_scroll = new FamilyPullRefresh([this] { ErrorZone::launch(refresh(), this); });
    m_scroll->setObjectName(QStringLiteral("learning-plan-list"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("learning-plan-page"));
    auto *column = new QVBoxLayout(m_page);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(12);

    auto *banner = new QWidget;
    auto *bannerColumn = new QVBoxLayout(banner);
    bannerColumn->setContentsMargins(0, 0, 0, 0);
    bannerColumn->setSpacing(4);
    m_bannerName = plHeading(m_player.displayName(), banner, 26, QStringLiteral("learning-plan-name"));
    m_bannerTitle = plLine(QString(), banner, QStringLiteral("learning-plan-banner-title"), true);
    bannerColumn->addWidget(m_bannerName);
    bannerColumn->addWidget(m_bannerTitle);
    column->addWidget(new ZoriPanel(banner, theme.learning, 18, m_page));

    m_showcase = new UpcomingLearningShowcase(m_player.displayName(), m_page);
    column->addWidget(m_showcase);

    m_busy = new QProgressBar(m_page);
    m_busy->setObjectName(QStringLiteral("learning-plan-busy"));
    // A range of 0 to 0 makes Qt draw a moving busy bar with no percentage, which fits a load
    // whose length is unknown.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedHeight(4);
    m_busy->setAccessibleName(QStringLiteral("Loading"));
    column->addWidget(m_busy);

    m_errorBox = new QWidget(m_page);
    auto *errorRow = new QHBoxLayout(m_errorBox);
    errorRow->setContentsMargins(0, 0, 0, 0);
    m_errorText = plLine(QString(), m_errorBox, QStringLiteral("learning-plan-error"));
    // plLine() has already set the ordinary text colour, so the error colour must come after it.
    keepTextColour(m_errorText, theme.error);
    errorRow->addWidget(m_errorText, 1);
    m_retry = new QPushButton(m_errorBox);
    m_retry->setObjectName(QStringLiteral("learning-plan-retry"));
    connect(m_retry, &QPushButton::clicked, this, [this] { ErrorZone::launch(refresh(), this); });
    errorRow->addWidget(m_retry);
    column->addWidget(m_errorBox);

    m_walletRow = new QWidget(m_page);
    auto *walletRow = new QHBoxLayout(m_walletRow);
    walletRow->setContentsMargins(0, 0, 0, 0);
    walletRow->setSpacing(8);
    m_xpChip = plLine(QString(), m_walletRow, QStringLiteral("learning-plan-xp"));
    // plLine() turns wrapping on; the chip needs its amount on one line.
    m_xpChip->setWordWrap(false);
    m_xpChip->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 16px; padding: 4px 12px; color: %2;")
                                .arg(theme.chipOutline.name(QColor::HexArgb), theme.text.name()));
    walletRow->addWidget(m_xpChip);
    m_revezChip = new QPushButton(m_walletRow);
    m_revezChip->setObjectName(QStringLiteral("learning-plan-revez"));
    m_revezChip->setProperty("zoriChip", true);
    connect(m_revezChip, &QPushButton::clicked, this, [this] {
        // Only the destination is set, because opening the store needs no game, level or language.
        ChildLearningIntent store;
        store.destination = ChildLearningDestination::store;
        play(store);
    });
    walletRow->addWidget(m_revezChip);
    walletRow->addStretch(1);
    column->addWidget(m_walletRow);

    auto *chips = new QWidget(m_page);
    chips->setObjectName(QStringLiteral("learning-plan-sections"));
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    // Chips, bodies and the labels in rebuild() share one index: 0 is progress, 1 is practice, 2
    // is centre. The third chip is made for every child and hidden by rebuild() unless the source
    // kind is student, so m_sectionChips can be indexed up to 2 for any child.
    for (int index = 0; index < 3; ++index) {
        auto *chip = new QPushButton(chips);
        chip->setObjectName(QStringLiteral("learning-section-%1").arg(index));
        chip->setProperty("zoriChip", true);
        chip->setCheckable(true);
        // A click on a checkable button flips its own state, even on the section already chosen.
        // The rebuild that showSection() queues sets the checked state again from m_section, so
        // the chip cannot stay unchecked while its body is visible.
        connect(chip, &QPushButton::clicked, this, [this, index] { showSection(index); });
        chipRow->addWidget(chip);
        m_sectionChips.append(chip);
    }
    chipRow->addStretch(1);
    column->addWidget(chips);

    // The bodies are added in index order, and the column pointers kept here are where the rebuild
    // methods later insert their rows.
    for (int index = 0; index < 3; ++index) {
        auto *body = new QWidget(m_page);
        body->setObjectName(QStringLiteral("learning-section-body-%1").arg(index));
        auto *bodyColumn = new QVBoxLayout(body);
        bodyColumn->setContentsMargins(0, 0, 0, 0);
        bodyColumn->setSpacing(10);
        column->addWidget(body);
        m_sectionBodies.append(body);
        if (index == 0)
            m_progressColumn = bodyColumn;
        else if (index == 1)
            m_practiceColumn = bodyColumn;
        else
            m_centreColumn = bodyColumn;
    }
    column->addStretch(1);
    setSeeThroughPage(m_scroll, m_page);

    m_refresh = new QToolButton;
    m_refresh->setObjectName(QStringLiteral("learning-plan-refresh"));
    // The icon is drawn for the theme colour and pixel ratio in force when the page is built;
    // rebuild() changes only the button's state and wording.
    m_refresh->setIcon(QIcon(zoriTintedPixmap(zoriIcon(QStringLiteral("refresh")), 24, theme.text, devicePixelRatioF())));
    m_refresh->setIconSize(QSize(24, 24));
    m_refresh->setMinimumSize(48, 48);
    m_refresh->setAutoRaise(true);
    connect(m_refresh, &QToolButton::clicked, this, [this] { ErrorZone::launch(refresh(), this); });
    ZoriShell::Options frame;
    frame.actions = {m_refresh};
    frame.maxWidth = 1080;
    m_shell = new ZoriShell(QString(), m_scroll, frame, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_shell);

    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, &ParentLearningPlan::sessionChanged);
    // Runs directly instead of queued, so titles, chips and hidden parts are right before the
    // first load begins. The refresh then queues its own rebuild to show the busy bar.
    rebuild();
    ErrorZone::launch(refresh(), this);
}

ParentLearningPlan::~ParentLearningPlan() = default;

// refresh() appends /results and rebuildCentre() appends /assignments-v1, while openPacks() uses
// the path as it is. Each of them calls this inside a try block: refresh() turns an exception into
// a failed plan, and the other two give up quietly.
QString ParentLearningPlan::learnerPath() const
{
    return FamilyRepository::path({m_family.id, QStringLiteral("players"), m_player.playerId(), QStringLiteral("learning")});
}

// Tells whether the page still belongs to the session that opened it. m_accountChanged is set once
// and not cleared, so after sessionChanged() has run the answer stays false. Loads, game launches
// and pushed screens all test this first.
bool ParentLearningPlan::current() const
{
    return !m_accountChanged && SessionScopeChanges::steady() && SessionScopeChanges::revision() == m_revision;
}

// Reduces the player's language to one of two codes. "AF" and "Afrikaans" are lowered and give
// "af"; every other value, including an empty one, gives "en".
QString ParentLearningPlan::languageOf(const FamilyPlayer &player)
{
    const QString language = player.language().toLower();
    return language == QLatin1String("af") || language == QLatin1String("afrikaans") ? QStringLiteral("af")
                                                                                      : QStringLiteral("en");
}

// Prefers the player that the last successful load returned, and falls back to the one passed in
// by the owner until there is one.
QString ParentLearningPlan::language() const
{
    return languageOf(m_loadedPlayer.value_or(m_player));
}

// Takes new inputs from the owner without making a new page. With the same family, player and
// client state, only the stored details change: the section, loaded data and any running load are
// kept. Otherwise the page is reset for another child and loaded again.
void ParentLearningPlan::setInputs(FamilySummary family, FamilyPlayer player, FamilyRepository client)
{
    const bool sameClient = client.sharesStateWith(m_api);
    if (family.id == m_family.id && player.playerId() == m_player.playerId() && sameClient) {
        m_family = std::move(family);
        m_player = std::move(player);
        return;
    }
    // Makes still() false in any refresh that is waiting for the former child, so its answer
    // cannot be written over the new child's data.
    ++m_generation;
    m_section = 0;
    m_centreOpened = false;
    if (!sameClient)
        m_api = std::move(client);
    m_family = std::move(family);
    if (player.displayName() != m_player.displayName()) {
        auto *column = static_cast<QVBoxLayout *>(m_page->layout());
        // The position is read before the delete, because deleting a widget takes it out of its
        // layout. The new showcase then goes back into the same place, between the banner and the
        // busy bar.
        const int at = column->indexOf(m_showcase);
        delete m_showcase;
        m_showcase = new UpcomingLearningShowcase(player.displayName(), m_page);
        column->insertWidget(at, m_showcase);
    }
    m_player = std::move(player);
    m_loadedPlayer.reset();
    m_results.reset();
    m_suggestions.clear();
    // A refresh overtaken by the generation change returns without clearing this flag. If it
    // stayed true here, the refresh() at the end of this method would return at once and the new
    // child would never be loaded.
    m_loading = false;
    m_resultsFailed = false;
    // Another child's views start from nothing.
    delete m_story;
    delete m_assignments;
    delete m_centreRows;
    m_assignmentsGeneration = -1;
    m_scrollToTop = true;
    scheduleRebuild();
    ErrorZone::launch(refresh(), this);
}

// Reacts to a change of session by dropping the child's data and closing the page for good.
// rebuild() then finds current() false and replaces the plan with a message.
void ParentLearningPlan::sessionChanged()
{
    // Counted before the early return, so that each change of session, not just the first, stops a
    // load in flight from writing its answer.
    ++m_generation;
    if (m_accountChanged)
        return;
    m_accountChanged = true;
    m_loadedPlayer.reset();
    m_results.reset();
    m_suggestions.clear();
    m_planError = plAccountChanged;
    scheduleRebuild();
}

// Loads the player and the results together, shows them, and then works out suggestions. A failed
// player read fails the plan, while failed results or suggestions cost only their own part. A call
// made during a load does nothing, so repeated taps on Refresh or Retry start one load.
QCoro::Task<> ParentLearningPlan::refresh()
{
    if (!current() || m_loading)
        co_return;
    // The widget may be destroyed while this coroutine waits. After each wait, still() must be
    // asked before any member is touched, and it tests this pointer first.
    const QPointer<ParentLearningPlan> self(this);
    // The last player and results are left in place, so the page goes on showing them under the
    // busy bar until the new answer or a failure arrives.
    m_loading = true;
    m_planError.reset();
    m_suggestionsNote.reset();
    m_resultsFailed = false;
    // This load keeps its own number. If the counter goes from 4 to 5 here and setInputs() then
    // makes it 6, the returning answer compares 5 with 6 and is thrown away.
    const int generation = ++m_generation;
    scheduleRebuild();
    const auto still = [self, generation] { return self && self->current() && self->m_generation == generation; };
    // Copies are kept in the coroutine frame because setInputs() may replace the members during
    // the wait, and the answer must be checked against the player that was asked for.
    const FamilyRepository api = m_api;
    const QString familyId = m_family.id;
    const QString playerId = m_player.playerId();

    std::exception_ptr failure;
    std::optional<FamilyPlayer> answered;
    std::optional<QJsonObject> results;
    // The outer block also catches an exception from learnerPath(), before either request has been
    // sent.
    try {
        // Both reads at once; the results never fail the plan.
        QCoro::Task<std::optional<QJsonObject>> reading = plReadResults(api, learnerPath() + QStringLiteral("/results"));
        // The exception is stored instead of leaving the block, so the results read that is
        // already running is still awaited. QCoro tasks start as soon as they are called, which is
        // why both reads overlap although they are awaited one after the other.
        try {
            answered = co_await api.progress(familyId, playerId);
        } catch (...) {
            failure = std::current_exception();
        }
        results = co_await reading;
    } catch (...) {
        failure = std::current_exception();
    }
    // Whoever moved the generation on now owns m_loading and the other members, so an overtaken
    // load leaves without changing any of them.
    if (!still())
        co_return;
    // With no failure stored, the player read has filled answered, so it can be read here. An
    // answer for a different player id is handled like a failed request and is not shown.
    if (!failure && answered->playerId() != playerId)
        failure = std::make_exception_ptr(FormatException(QStringLiteral("Another player answered")));
    if (failure) {
        m_loadedPlayer.reset();
        m_results.reset();
        m_suggestions.clear();
        m_planError = plCouldNotRefresh;
    } else {
        // Counts successful player loads. rebuildCentre() compares this number with the one its
        // assignments panel was made for.
        ++m_resultsGeneration;
        m_loadedPlayer = answered;
        m_results = results;
        // No results and failed results are the same case here: the plan stays up and only the
        // results panel asks for another try.
        m_resultsFailed = !results.has_value();
        // Shows the player and results before the suggestions are ready. m_loading is still true,
        // so the busy bar stays and Refresh remains disabled.
        scheduleRebuild();
        // An unset value means the suggestions could not be worked out, which brings up the note
        // about opening the arcade. An empty list is a valid answer and shows no note.
        std::optional<QList<ArcadeRecommendation>> suggested;
        try {
            suggested = co_await loadSuggestions(*answered);
        } catch (...) {
        }
        // The second wait is as long as it needs to be, so the page, child or session may have
        // changed again since the first check.
        if (!still())
            co_return;
        if (suggested) {
            m_suggestions = *suggested;
        } else {
            m_suggestions.clear();
            m_suggestionsNote = plOpenArcade;
        }
    }
    m_loading = false;
    scheduleRebuild();
}

// Reads the child's stored developmental progress and lets DevelopmentalSelector choose from it.
// The player is taken by value so that it survives both waits. Exceptions are left to refresh(),
// which shows a note in place of the suggestions.
QCoro::Task<QList<ArcadeRecommendation>> ParentLearningPlan::loadSuggestions(FamilyPlayer player)
{
    // Students are keyed by their slug and other players by a prefixed id, so player 42 becomes
    // "family_player:42". A student without a slug gives an empty key, which is refused below
    // before any store is opened.
    const QString key = player.sourceKind() == QLatin1String("student") ? player.studentSlug().value_or(QString())
                                                                        : QStringLiteral("family_player:") + player.playerId();
    if (key.isEmpty())
        throw StateError(QStringLiteral("No arcade identity for this player"));
    const ArcadePlatformStore store = co_await ArcadePlatformStore::forPlayer(key);
    const DevelopmentalProgressStore progress(store.checkOwner(), store.scope(), key);
    const QList<DevelopmentalProgress> rows = co_await progress.load();
    const ArcadeProfile profile(std::nullopt, std::nullopt, languageOf(player), 1);
    co_return DevelopmentalSelector::recommend(profile, rows, kSuggestionLimit);
}

// The intent carries the level as text, so step 3 is stored as "3".
ChildLearningIntent ParentLearningPlan::gameIntent(const QString &gameId, int step, const QString &language)
{
    ChildLearningIntent intent;
    intent.destination = ChildLearningDestination::game;
    intent.gameId = gameId;
    intent.difficulty = QString::number(step);
    intent.language = language;
    return intent;
}

// Turns a JSON row from results or assignments into something playable. Without a text gameId
// there is no intent, and playRow() then does nothing.
std::optional<ChildLearningIntent> ParentLearningPlan::rowIntent(const QJsonObject &row)
{
    const QString gameId = row.value(QStringLiteral("gameId")).toString();
    if (gameId.isEmpty())
        return std::nullopt;
    const QJsonValue difficulty = row.value(QStringLiteral("difficulty"));
    // The level may come as a number or as text: 3 and "3" both give 3. A missing value, a
    // fraction such as 2.5 or text such as "hard" gives 0.
    const int step = difficulty.isDouble() ? difficulty.toInt() : difficulty.toString().toInt();
    return gameIntent(gameId, step, row.value(QStringLiteral("language")).toString());
}

// The session is checked at the moment of the tap, because a button or a pushed screen can still
// be there after the account has changed. Without a callback the tap has no effect.
void ParentLearningPlan::play(const ChildLearningIntent &intent) const
{
    if (current() && m_onPlay)
        m_onPlay(intent);
}

void ParentLearningPlan::playRow(const QJsonObject &row) const
{
    if (const std::optional<ChildLearningIntent> intent = rowIntent(row))
        play(*intent);
}

// Searches the whole suggestion list, including entries beyond those shown as rows. A game
// suggested at step 3 gives 3, and one that is not suggested starts at 1.
int ParentLearningPlan::stepFor(const QString &gameId) const
{
    for (const ArcadeRecommendation &suggestion : m_suggestions)
        if (suggestion.game.id == gameId)
            return suggestion.step;
    return 1;
}

// Pushes the results as a page of their own. Its callbacks come back to this plan, so games
// started there go through the same session check as games started here.
void ParentLearningPlan::openResults()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !current())
        return;
    // The results page belongs to the navigator and may still be open when this widget is gone, so
    // each callback tests the pointer before using it.
    const QPointer<ParentLearningPlan> self(this);
    ParentArcadeInsights::Options options;
    options.client = m_api;
    options.familyId = m_family.id;
    options.playerId = m_player.playerId();
    // The level and language are looked up when the game is tapped, so a refresh that finishes
    // while the results are open is taken into account.
    options.onPlayGame = [self](const ArcadeGameDefinition &game) {
        if (self)
            self->play(gameIntent(game.id, self->stepFor(game.id), self->language()));
    };
    // A practice row carries its own level and language, so it does not use stepFor().
    options.onPracticeRow = [self](const QJsonObject &row) {
        if (self)
            self->playRow(row);
    };
    options.onOpenPacks = [self] {
        if (self)
            self->openPacks(QStringLiteral("packs"));
    };
    options.onOpenChecks = [self] {
        if (self)
            self->openPacks(QStringLiteral("checks"));
    };
    auto *insights = new ParentArcadeInsights(std::move(options));
    // These widgets are made without a parent. The layout gives the insights to the body, and the
    // body and its shell are passed on with the page.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 16);
    column->addWidget(insights, 1);
    auto *page = new ZoriShell(FamilyV3Copy::of(this).text(QStringLiteral("Recent results")), body);
    page->setObjectName(QStringLiteral("learning-plan-results"));
    ErrorZone::launch(navigator->push(page), this);
}

// Opens the learning hub on the named view, "packs" or "checks". The path is built before the
// screen, so if that fails nothing is pushed.
void ParentLearningPlan::openPacks(const QString &view)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !current())
        return;
    LearningHubScreen::Options options;
    options.client = m_api;
    try {
        options.learningPath = learnerPath();
    } catch (const AppException &) {
        return;
    }
    options.view = view;
    options.manageMode = true;
    ErrorZone::launch(navigator->push(new LearningHubScreen(std::move(options))), this);
}

void ParentLearningPlan::showSection(int index)
{
    // Refuses numbers outside 0 to 2, and also the centre section for a child who is not a
    // student, whose chip is hidden.
    if (index < 0 || index > 2 || (index == 2 && m_player.sourceKind() != QLatin1String("student")))
        return;
    m_section = index;
    // Stays true until setInputs() switches to another child. Until the first visit
    // rebuildCentre() makes nothing, so assignments are not requested for parents who never look;
    // afterwards the section is kept up to date even while another one is visible.
    if (index == 2)
        m_centreOpened = true;
    m_scrollToTop = true;
    scheduleRebuild();
}

void ParentLearningPlan::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_resultsFirstPending)
        return;
    // Qt sends a show event each time the page reappears, so the flag is cleared first and the
    // results open by themselves only once.
    m_resultsFirstPending = false;
    // After the first frame, so the plan stays under the results.
    QTimer::singleShot(0, this, [this] {
        if (current())
            openResults();
    });
}

void ParentLearningPlan::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A language or locale change alters only wording, so a rebuild is enough and nothing is
    // loaded again.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        scheduleRebuild();
}

// Joins several changes into one rebuild: setInputs() and the refresh() it starts both call this,
// yet one rebuild runs. It is queued because the call can come from a row that the rebuild may
// delete, and that row's handler has to return first. As this widget is the context object, Qt
// drops the call if the widget is destroyed.
void ParentLearningPlan::scheduleRebuild()
{
    Q_EMIT changed();
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

// Translates the title and subtitle itself, so callers pass the English text. The name becomes the
// object name and is not translated.
QWidget *ParentLearningPlan::action(const QString &title, const QString &subtitle, const QString &icon,
                                    std::function<void()> onTap, const QString &name, QWidget *parent)
{
    const FamilyV3Copy copy = FamilyV3Copy::of(this);
    auto *row = new ZoriDestination(copy.text(title), copy.text(subtitle), zoriIcon(icon), ZoriLook::theme().learning,
                                    std::move(onTap), parent);
    row->setObjectName(name);
    return row;
}

void ParentLearningPlan::rebuild()
{
    // Cleared before the work starts, so a change reported during the rebuild can queue another
    // one.
    m_rebuildQueued = false;
    const FamilyV3Copy copy = FamilyV3Copy::of(this);
    // No child data is drawn past this point once the session has changed. m_accountText guards
    // the swap, so later rebuilds do not replace the message again.
    if (!current()) {
        m_shell->setTitle(copy.text(QStringLiteral("Learning plan")));
        m_refresh->setEnabled(false);
        if (!m_accountText) {
            QLabel *text = plLine(copy.text(plAccountChanged), nullptr, QStringLiteral("learning-plan-account-changed"));
            text->setAlignment(Qt::AlignCenter);
            m_accountText = text;
            // The plan's list stays with the page, out of sight.
            QWidget *list = m_shell->replaceBody(text);
            if (list) {
                // The list becomes a hidden child of this widget because members such as m_scroll
                // and m_page still point into it. It is then destroyed together with the plan.
                list->hide();
                list->setParent(this);
            }
        }
        return;
    }
    const FamilyPlayer &player = m_player;
    const bool student = player.sourceKind() == QLatin1String("student");
    m_shell->setTitle(player.displayName().isEmpty()
                          ? copy.text(QStringLiteral("Learning plan"))
                          : player.displayName() + QStringLiteral(" · ") + copy.text(QStringLiteral("Learning plan")));
    m_refresh->setEnabled(!m_loading);
    m_refresh->setToolTip(copy.text(QStringLiteral("Refresh")));
    m_refresh->setAccessibleName(copy.text(QStringLiteral("Refresh")));
    // The pull indicator is ended here, not in refresh(), so it goes away in the same pass that
    // shows the outcome of the load.
    if (!m_loading)
        m_scroll->setRefreshing(false);
    m_bannerName->setText(player.displayName());
    m_bannerTitle->setText(copy.text(QStringLiteral("Learning plan")));
    m_busy->setVisible(m_loading);
    m_errorBox->setVisible(m_planError.has_value());
    m_errorText->setText(m_planError ? copy.text(*m_planError) : QString());
    m_retry->setText(copy.text(QStringLiteral("Retry")));
    m_retry->setEnabled(!m_loading);

    // The chips need the player returned by the server, so the row is hidden before the first load
    // and after a failed one. An XP of 120 reads "120 XP", and a missing one reads "— XP".
    m_walletRow->setVisible(m_loadedPlayer.has_value());
    if (m_loadedPlayer) {
        const std::optional<qint64> xp = m_loadedPlayer->xp();
        const std::optional<qint64> units = m_loadedPlayer->balanceUnits();
        m_xpChip->setText((xp ? QString::number(*xp) : plDash) + QStringLiteral(" XP"));
        m_revezChip->setText((units ? RevezWallet::formatUnits(*units) : plDash) + QStringLiteral(" Revez"));
    }

    static const char *const labels[] = {"Progress", "Practice next", "From your centre"};
    for (int index = 0; index < 3; ++index) {
        QPushButton *chip = m_sectionChips.at(index);
        chip->setText(copy.text(QLatin1String(labels[index])));
        chip->setVisible(index < 2 || student);
        chip->setChecked(index == m_section);
        m_sectionBodies.at(index)->setVisible(index == m_section);
    }
    // Each section compares what it was built from with the present state and keeps its widgets
    // when nothing relevant has changed, so calling all three on every rebuild is cheap and does
    // not disturb hidden sections.
    rebuildProgress();
    rebuildPractice();
    rebuildCentre();
    // Set when the section or the child changes. An ordinary refresh leaves it false, so the
    // parent keeps their place on the page.
    if (m_scrollToTop) {
        m_scrollToTop = false;
        m_scroll->verticalScrollBar()->setValue(0);
    }
}

// Keeps three parts in a fixed order in the column: the results failure panel first, then the
// story overview, then the action rows.
void ParentLearningPlan::rebuildProgress()
{
    QWidget *body = m_sectionBodies.at(0);
    const FamilyV3Copy copy = FamilyV3Copy::of(this);
    // Made once and then only shown or hidden. The later lines find its label and button by object
    // name and use them without a null test, so the names set here and looked up below must stay
    // the same.
    if (!m_resultsFailedPanel) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(plLine(QString(), content, QStringLiteral("learning-plan-results-failed")));
        auto *retry = new QPushButton(content);
        retry->setObjectName(QStringLiteral("learning-plan-retry-results"));
        connect(retry, &QPushButton::clicked, this, [this] { ErrorZone::launch(refresh(), this); });
        column->addWidget(retry, 0, Qt::AlignLeft);
        m_resultsFailedPanel = new ZoriPanel(content, ZoriLook::theme().error, 18, body);
        m_progressColumn->addWidget(m_resultsFailedPanel);
    }
    m_resultsFailedPanel->setVisible(m_resultsFailed);
    m_resultsFailedPanel->findChild<QLabel *>(QStringLiteral("learning-plan-results-failed"))->setText(copy.text(plResultsFailed));
    auto *retryResults = m_resultsFailedPanel->findChild<QPushButton *>(QStringLiteral("learning-plan-retry-results"));
    retryResults->setText(copy.text(QStringLiteral("Retry results")));
    retryResults->setEnabled(!m_loading);

    // The overview keeps its chosen period and open pages while the same child's results change.
    const QString key = QStringLiteral("story-") + m_family.id + QLatin1Char('-') + m_player.playerId();
    // The story needs both a player and results. When either is missing it is removed, and the
    // period chosen in it goes with it.
    if (m_results && m_loadedPlayer) {
        LearningStoryOverview::Inputs inputs;
        inputs.response = *m_results;
        const QJsonValue learner = m_results->value(QStringLiteral("learnerId"));
        // The id in the response is used when it is text with something other than spaces in it; a
        // missing, blank or non-text value falls back to the player's id.
        inputs.learnerId = learner.isString() && !learner.toString().trimmed().isEmpty() ? learner.toString() : m_player.playerId();
        inputs.title = m_player.displayName();
        const QPointer<ParentLearningPlan> self(this);
        inputs.onPractice = [self](const QJsonObject &row) {
            if (self)
                self->playRow(row);
        };
        inputs.onHistory = [self] {
            if (self)
                self->openResults();
        };
        inputs.refreshing = m_loading || m_resultsFailed;
        inputs.childWording = false;
        // Results for the same child are fed into the existing overview, and a different key
        // forces a new one. The test that follows relies on m_story reading as null after the
        // delete, as a QPointer does.
        if (m_story && m_storyKey != key)
            delete m_story;
        if (m_story) {
            m_story->setInputs(std::move(inputs));
        } else {
            m_story = new LearningStoryOverview(std::move(inputs), body);
            m_story->setObjectName(key);
            m_storyKey = key;
            // Index 1 is just below the failure panel, which was placed at 0. Appending would put
            // the story under the action rows when those already exist.
            m_progressColumn->insertWidget(1, m_story);
        }
    } else {
        delete m_story;
    }

    // The actions are made again only when their wording or the child's kind changes, so a row
    // being pressed is never replaced under the pointer.
    const QString builtFor = QString::number(copy.isAfrikaans()) + m_player.sourceKind();
    // The key joins the language flag and the source kind, for example "1student" for an Afrikaans
    // student. This return skips the rest of the method, so anything that must run on every
    // rebuild belongs above it.
    if (m_progressActions && m_progressBuiltFor == builtFor)
        return;
    m_progressBuiltFor = builtFor;
    delete m_progressActions;
    m_progressActions = new QWidget(body);
    auto *column = new QVBoxLayout(m_progressActions);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(action(QStringLiteral("School / preschool progress"),
                             QStringLiteral("Reports, marks, symbols and observations — alongside their game progress."),
                             QStringLiteral("school"),
                             [this] {
                                 // These rows outlive refreshes and even a switch to another child
                                 // of the same kind. The family, player and language are therefore
                                 // read from the members at the tap, not captured when the row was
                                 // made.
                                 Navigator *navigator = Navigator::of(this);
                                 if (!navigator || !current())
                                     return;
                                 QString records;
                                 try {
                                     records = schoolParentPath(m_family.id, m_player.playerId());
                                 } catch (const AppException &) {
                                     return;
                                 }
                                 const QString childLanguage = m_loadedPlayer.value_or(m_player).language();
                                 ErrorZone::launch(navigator->push(new SchoolProgressScreen(m_player.displayName(), records,
                                                                                            childLanguage, true)),
                                                   this);
                             },
                             QStringLiteral("learning-plan-school"), m_progressActions));
    column->addWidget(action(QStringLiteral("Choose the next adventure"),
                             QStringLiteral("Explore suggested practice or choose a favourite game."), QStringLiteral("compass"),
                             [this] { showSection(1); }, QStringLiteral("learning-plan-next"), m_progressActions));
    // This row depends on the source kind, which is why the kind is part of the key above.
    if (m_player.sourceKind() == QLatin1String("student"))
        column->addWidget(action(QStringLiteral("From your Vuvivovo Dered"),
                                 QStringLiteral("Centre lessons and games deliberately assigned by your teacher or therapist."),
                                 QStringLiteral("task"), [this] { showSection(2); }, QStringLiteral("learning-plan-centre"),
                                 m_progressActions));
    m_progressColumn->addWidget(m_progressActions);
}

// Builds the practice section as one widget that is replaced whole when its signature changes and
// left alone otherwise.
void ParentLearningPlan::rebuildPractice()
{
    const FamilyV3Copy copy = FamilyV3Copy::of(this);
    // The signature gathers the wording language, the child's language, the note, each suggestion
    // as "game:step" and the saved choices. Rows capture their language and level, so a change in
    // either must change the signature or a tap would start the old one.
    QStringList builtFor{QString::number(copy.isAfrikaans()), language(), m_suggestionsNote.value_or(QString())};
    for (const ArcadeRecommendation &suggestion : m_suggestions)
        builtFor << suggestion.game.id + QLatin1Char(':') + QString::number(suggestion.step);
    // The compact JSON text changes when any field of a saved choice changes or their order does,
    // so the fields need not be compared one by one.
    if (m_results)
        builtFor << QString::fromUtf8(QJsonDocument(m_results->value(QStringLiteral("focusPlan")).toArray()).toJson(QJsonDocument::Compact));
    const QString signature = builtFor.join(QLatin1Char('\n'));
    if (m_practiceRows && m_practiceBuiltFor == signature)
        return;
    m_practiceBuiltFor = signature;
    delete m_practiceRows;
    auto *rows = new QWidget(m_sectionBodies.at(1));
    m_practiceRows = rows;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(plHeading(copy.text(QStringLiteral("A little practice, a new discovery.")), rows, 20));
    column->addWidget(plLine(copy.text(QStringLiteral("These are optional suggestions based on recorded play on this device. "
                                                      "You choose what fits today.")),
                             rows, QString(), true));
    if (m_suggestionsNote)
        column->addWidget(plLine(copy.text(*m_suggestionsNote), rows, QStringLiteral("learning-plan-suggestions-note")));
    const auto languageName = [&copy](const QString &language) {
        return copy.text(language == QLatin1String("af") ? QStringLiteral("Afrikaans") : QStringLiteral("English"));
    };
    const QString language = this->language();
    // Stops at the end of the list or at kShownSuggestions, whichever comes first. Suggestions
    // left out here still give their level through stepFor().
    for (qsizetype index = 0; index < m_suggestions.size() && index < kShownSuggestions; ++index) {
        const ArcadeRecommendation &suggestion = m_suggestions.at(index);
        // The id and step are copied for the handler, because m_suggestions may be replaced while
        // this row is still on the page.
        const QString gameId = suggestion.game.id;
        const int step = suggestion.step;
        const QString subtitle = copy.text(suggestion.reason) + QStringLiteral(" · ") + copy.text(QStringLiteral("Level"))
                                 + QLatin1Char(' ') + QString::number(step) + QStringLiteral(" · ") + languageName(language);
        auto *row = new ZoriDestination(suggestion.game.title, subtitle, zoriIcon(QStringLiteral("play")),
                                        ZoriLook::theme().learning,
                                        [this, gameId, step, language] { play(gameIntent(gameId, step, language)); }, rows);
        row->setObjectName(QStringLiteral("learning-plan-suggestion-") + gameId);
        column->addWidget(row);
    }
    column->addWidget(action(QStringLiteral("Explore games"), QStringLiteral("Choose freely in Ruvura Vovavu."),
                             QStringLiteral("game_controller"), [this] { play(ChildLearningIntent::arcade()); },
                             QStringLiteral("learning-plan-explore-games"), rows));
    // Missing results, or a focusPlan that is not an array, give an empty array, and the heading
    // for saved choices is then left out.
    const QJsonArray plan = m_results ? m_results->value(QStringLiteral("focusPlan")).toArray() : QJsonArray();
    if (!plan.isEmpty()) {
        column->addWidget(plHeading(copy.text(QStringLiteral("Your saved practice choices")), rows, 18,
                                    QStringLiteral("learning-plan-saved-choices")));
        for (const QJsonValue &entry : plan) {
            if (!entry.isObject())
                continue;
            const QJsonObject choice = entry.toObject();
            const QString gameId = choice.value(QStringLiteral("gameId")).toString();
            const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(gameId);
            // An entry is skipped unless its gameId is text and the repository knows the game,
            // since the row needs the game's title.
            if (!choice.value(QStringLiteral("gameId")).isString() || !game)
                continue;
            // The saved band is used as the level: band 2 reads "Level 2" and starts the game with
            // difficulty "2". A band that is not a whole number becomes 0.
            const int band = choice.value(QStringLiteral("band")).toInt();
            const QString choiceLanguage = choice.value(QStringLiteral("language")).toString();
            const QString subtitle = copy.text(QStringLiteral("Level")) + QLatin1Char(' ') + QString::number(band)
                                     + QStringLiteral(" · ") + choiceLanguage;
            auto *row = new ZoriDestination(game->title, subtitle, zoriIcon(QStringLiteral("star")), ZoriLook::theme().learning,
                                            [this, gameId, band, choiceLanguage] { play(gameIntent(gameId, band, choiceLanguage)); },
                                            rows);
            row->setObjectName(QStringLiteral("learning-plan-choice-") + gameId);
            column->addWidget(row);
        }
    }
    column->addWidget(action(QStringLiteral("Skill Packs"), QStringLiteral("Choose existing practice packs for your child."),
                             QStringLiteral("book"), [this] { openPacks(QStringLiteral("packs")); },
                             QStringLiteral("learning-plan-packs"), rows));
    column->addWidget(action(QStringLiteral("Revez & XP"), QStringLiteral("Your Revez store, achievements and discoveries."),
                             QStringLiteral("stars"),
                             [this] {
                                 ChildLearningIntent store;
                                 store.destination = ChildLearningDestination::store;
                                 play(store);
                             },
                             QStringLiteral("learning-plan-store"), rows));
    m_practiceColumn->addWidget(rows);
}

// Makes the fixed rows of the centre section but does not place them; rebuildCentre() inserts
// them. With an onCentreWork callback they end in a button, and without one in a line that says
// where to find centre work.
QWidget *ParentLearningPlan::centreRows(const FamilyV3Copy &copy, QWidget *body)
{
    auto *rows = new QWidget(body);
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(plHeading(copy.text(QStringLiteral("From your Vuvivovo Dered")), rows, 20));
    column->addWidget(plLine(copy.text(QStringLiteral("This is work a teacher or therapist has sent. Playing a game on your own "
                                                      "does not create an assignment.")),
                             rows, QString(), true));
    if (m_onCentreWork) {
        auto *centre = action(QStringLiteral("Centre lessons, reports & schedule"),
                              QStringLiteral("Open the work and updates shared by your linked Vuvivovo Dered."),
                              QStringLiteral("school"), m_onCentreWork, QStringLiteral("learning-plan-centre-work"), rows);
        column->addWidget(centre);
    } else {
        column->addWidget(plLine(copy.text(kNoCentreWork), rows, QStringLiteral("learning-plan-no-centre-work")));
    }
    return rows;
}

// Holds two parts that change for different reasons: the fixed rows follow the wording language,
// and the assignments panel follows successful loads.
void ParentLearningPlan::rebuildCentre()
{
    if (!m_centreOpened || m_player.sourceKind() != QLatin1String("student"))
        return;
    const FamilyV3Copy copy = FamilyV3Copy::of(this);
    QWidget *body = m_sectionBodies.at(2);
    const QString builtFor = QString::number(copy.isAfrikaans());
    if (!m_centreRows || m_centreBuiltFor != builtFor) {
        m_centreBuiltFor = builtFor;
        delete m_centreRows;
        m_centreRows = centreRows(copy, body);
        // The assignments panel may already be in the column, so new rows go in at the front to
        // stay above it.
        m_centreColumn->insertWidget(0, m_centreRows);
    }
    // After a failed load there is no player to show work for, so the panel is removed until a
    // load succeeds.
    if (!m_loadedPlayer) {
        delete m_assignments;
        return;
    }
    // Every successful refresh makes a new panel, which reads the assignments again.
    if (m_assignments && m_assignmentsGeneration == m_resultsGeneration)
        return;
    delete m_assignments;
    QString path;
    try {
        path = learnerPath() + QStringLiteral("/assignments-v1");
    } catch (const AppException &) {
        return;
    }
    LearningAssignmentsPanel::Options options;
    options.client = m_api;
    options.assignmentsPath = path;
    options.assignMode = false;
    options.kidMode = false;
    options.ownsController = true;
    options.playerId = m_player.playerId();
    const QPointer<ParentLearningPlan> self(this);
    // An assignment is read like any other row, by its gameId, difficulty and language, so one
    // without a gameId starts nothing.
    options.onPlayAssignment = [self](const QJsonObject &assignment) {
        if (self)
            self->playRow(assignment);
    };
    m_assignments = new LearningAssignmentsPanel(std::move(options), body);
    m_assignments->setObjectName(QStringLiteral("assignments-%1").arg(m_resultsGeneration));
    // Recorded only once the panel exists. Rebuilds caused by a section change or the end of the
    // same load then find equal numbers and keep the panel, with no second read.
    m_assignmentsGeneration = m_resultsGeneration;
    m_centreColumn->addWidget(m_assignments);
}

#include "moc_parent_learning_plan.cpp"
