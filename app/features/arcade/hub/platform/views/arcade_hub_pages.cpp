/*
 * Builds the arcade hub's header row, its skills, achievements, wallet and support pages, and the
 * sheet that opens before a game starts. Everything reads from one shared
 * ArcadePlatformScreenState: content() records what a page was built from, and stale() later
 * compares that record with the present state. Picking a game runs detail(), which checks the
 * state, chooses a step and hands over to openSheet(), whose start button calls the launch
 * callback. Work that waits for a user or an answer captures a generation or identity revision
 * first and compares it again before acting.
 */
#include "features/arcade/hub/platform/views/arcade_hub_pages.h"

#include "features/arcade/hub/platform/arcade_hub_theme.h"
#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/arcade_scope_guard.h"
#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "features/arcade/hub/platform/launch/arcade_launch_games.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "features/arcade/hub/platform/services/arcade_referral_service.h"
#include "features/arcade/hub/platform/services/arcade_skill_insights_service.h"
#include "features/arcade/hub/platform/services/arcade_stats_service.h"
#include "features/arcade/hub/platform/services/developmental_selector.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "features/arcade/hub/platform/views/arcade_detailed_stats.h"
#include "features/arcade/hub/platform/views/arcade_game_detail.h"
#include "features/arcade/hub/platform/views/arcade_skill_insights.h"
#include "core/error_zone.h"
#include "features/rewards/ledger/store/store_asset_image.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "features/help/support/support_chat_button.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "kit/ui/app_nav.h"
#include "kit/ui/kestrova_header.h"
#include "kit/ui/kestrova_language_picker.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/see_through_page.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/look_sheet.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {


// The selector names the frame because QLabel derives from QFrame: a bare QFrame rule would paint
// the background and corners on the labels inside too. The name is filled in after lookSheet has
// handled the colour token, so %1 has to survive that call.
QFrame *panel(QWidget *parent, const QString &name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(
        lookSheet(QStringLiteral("QFrame#%1 { background: %arcade.control/220%; border-radius: 16px; }")).arg(name));
    return frame;
}

QPushButton *pageButton(const QString &text, QWidget *parent, const QString &name)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

QIcon storeIcon()
{
    // A rounded box with a handle above it. Qt counts arc angles in sixteenths of a degree, so 180
    // * 16 is half a turn. The arc's rectangle spans y 4 to 13, which puts the ends of the upper
    // half at 8.5, just above the box top at 9.
    return LessonIcons::drawn(Qt::white, [](QPainter &painter) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(5, 9, 14, 11), 2, 2);
        painter.drawArc(QRectF(8.5, 4, 7, 9), 0, 180 * 16);
    });
}

} // namespace

// The host is also the QObject parent, so this object is deleted along with it. The state is kept
// as a bare pointer and dereferenced by later calls and button handlers, so it has to be valid for
// as long as those can run.
ArcadeHubPages::ArcadeHubPages(ArcadePlatformScreenState *state, QWidget *host)
    : QObject(host), m_state(state), m_host(host)
{
}

// Has to run before refreshHeader() can do anything, since it creates the slot, store button and
// menu entry that the refresh works on. Calling it again makes a fresh row and points the members
// at the new widgets.
QWidget *ArcadeHubPages::header(QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("hub-header"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *leave = new SpaceIconButton(LessonIcons::arrowBack(Qt::white), QStringLiteral("Leave Arcade"),
                                      [this] {
                                          // Tested again at the click, because the enabled state
                                          // below is set once while building and the inputs may
                                          // have changed since.
                                          if (m_state->inputs().onExit)
                                              m_state->inputs().onExit();
                                      },
                                      row);
    leave->setObjectName(QStringLiteral("hub-leave"));
    leave->setEnabled(bool(m_state->inputs().onExit));
    layout->addWidget(leave);
    // An empty holder with the stretch, so refreshHeader() can replace the title widget without
    // disturbing the buttons on either side.
    m_headerSlot = new QWidget(row);
    auto *slot = new QHBoxLayout(m_headerSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_headerSlot, 1);
    auto *picker = new KestrovaLanguagePicker(row);
    picker->setObjectName(QStringLiteral("hub-app-language"));
    layout->addWidget(picker);
    m_store = new SpaceIconButton(storeIcon(), QStringLiteral("Store"),
                                  [this] { m_state->go(ArcadePlatformPage::store); }, row);
    m_store->setObjectName(QStringLiteral("hub-store"));
    layout->addWidget(m_store);
    m_menu = new SpaceIconButton(LessonIcons::moreDots(Qt::white), QStringLiteral("More Arcade options"), {}, row);
    m_menu->setObjectName(QStringLiteral("hub-menu"));
    // The button has no click action of its own; with InstantPopup a press opens the menu
    // directly.
    m_menu->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_menu);
    menu->setObjectName(QStringLiteral("hub-menu-entries"));
    const QList<std::pair<QString, ArcadePlatformPage>> entries = {
        {QStringLiteral("Ready for School"), ArcadePlatformPage::readyForSchool},
        {QStringLiteral("Adventures"), ArcadePlatformPage::adventures},
        {QStringLiteral("My Skills"), ArcadePlatformPage::skills},
        {QStringLiteral("Achievements"), ArcadePlatformPage::achievements},
        {QStringLiteral("My Revez"), ArcadePlatformPage::revez},
        {QStringLiteral("For parents"), ArcadePlatformPage::support}};
    for (const auto &[text, page] : entries) {
        QAction *action = menu->addAction(text);
        // A plain copy, because C++17 does not allow a lambda to capture a structured binding such
        // as page.
        const ArcadePlatformPage target = page;
        connect(action, &QAction::triggered, this, [this, target] { m_state->go(target); });
        // The parents' entry is remembered so that refreshHeader() can hide it while the state is
        // restricted; the other entries stay visible.
        if (page == ArcadePlatformPage::support)
            m_parentsEntry = action;
    }
    m_menu->setMenu(menu);
    layout->addWidget(m_menu);
    // Drops the link to a header from an earlier row, which belongs to that row's slot. With
    // m_header null, the refresh below is forced to build one in the new slot.
    m_header = nullptr;
    m_headerSubtitle.reset();
    refreshHeader();
    return row;
}

// Brings the header in line with the current state and may be called repeatedly. The title widget
// is replaced when its text or subtitle differs, while the visibility of the store button and
// parents' entry is set on each full run. Before header() has made the slot it returns without
// effect.
void ArcadeHubPages::refreshHeader()
{
    if (!m_headerSlot)
        return;
    const ArcadePlatformInputs &inputs = m_state->inputs();
    const ArcadeCopy copy = ArcadeCopy::of(m_headerSlot);
    // An empty optional means no subtitle. The parent label needs both the parent view and an
    // unrestricted state, the same pair that parentActions() tests.
    std::optional<QString> subtitle;
    if (inputs.parentView && !m_state->restricted())
        subtitle = copy.text(QStringLiteral("parentView"));
    const QString title = copy.text(QStringLiteral("arcade"));
    if (!m_header || m_header->title()->text() != title || m_headerSubtitle != subtitle) {
        // Deleting the old widget also takes it out of the slot's layout, so the new one does not
        // end up beside it. On the first run the pointer is null and the delete does nothing.
        delete m_header;
        m_header = new KestrovaHeader(title, subtitle, {}, m_headerSlot);
        m_header->setObjectName(QStringLiteral("hub-kestrova-header"));
        m_headerSlot->layout()->addWidget(m_header);
        m_headerSubtitle = subtitle;
    }
    m_store->setVisible(!m_state->restricted());
    m_parentsEntry->setVisible(!m_state->restricted());
}

QWidget *ArcadeHubPages::title(const QString &title, const QString &subtitle, QWidget *parent)
{
    auto *block = new QWidget(parent);
    block->setObjectName(QStringLiteral("hub-title-block"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 18);
    column->setSpacing(4);
    column->addWidget(arcadeLabel(title, block, QStringLiteral("hub-page-title"),
                                QStringLiteral("color: white; font-size: 26px; font-weight: 800;")));
    column->addWidget(arcadeLabel(subtitle, block, QStringLiteral("hub-page-subtitle"),
                                  lookSheet(QStringLiteral("color: %arcade.dusk%; font-size: 13px;"))));
    return block;
}

// Must list the same pages as the switch in content(): a page named here but not handled there
// would come back as a null widget.
bool ArcadeHubPages::builds(ArcadePlatformPage page)
{
    return page == ArcadePlatformPage::skills || page == ArcadePlatformPage::achievements ||
           page == ArcadePlatformPage::revez || page == ArcadePlatformPage::support;
}

// Gathers the values that decide what a built page displays, in the order of the fields of Shown.
// A page that starts to depend on another value needs it added here, or stale() will not notice
// when that value changes.
ArcadeHubPages::Shown ArcadeHubPages::shown() const
{
    const RevezWallet &wallet = m_state->wallet();
    return {m_state->language(),
            m_state->restricted(),
            m_state->locked(),
            m_state->busy(),
            m_state->snapshot(),
            {wallet.formattedBalance(), wallet.formattedEarned(), wallet.formattedSpent(),
             QString::number(wallet.rewardAccount), QString::number(wallet.unavailable)}};
}

// Compares by value with the record from the last content() call. If the wallet's spent text
// changes after building, for example, the result is true even when the snapshot is the same.
bool ArcadeHubPages::stale() const
{
    return m_built != shown();
}

// Returns a widget without a parent, so the caller has to place or delete it. A page outside the
// four handled ones gives null.
QWidget *ArcadeHubPages::content(ArcadePlatformPage page)
{
    // Recorded before the early return below, so the guardian notice is tracked too and becomes
    // stale once the restriction is lifted.
    m_built = shown();
    // support() does not test the restriction itself, so this branch is what keeps the summary,
    // chat and statistics off a restricted player's page. The body keeps the usual object name.
    if (page == ArcadePlatformPage::support && m_state->restricted()) {
        auto *body = new QWidget;
        body->setObjectName(QStringLiteral("hub-page-support"));
        auto *column = new QVBoxLayout(body);
        column->addWidget(arcadeLabel(kAskGuardian, body, QStringLiteral("hub-ask-guardian"),
                                    QStringLiteral("color: white; font-size: 16px;")));
        column->addStretch(1);
        return body;
    }
    switch (page) {
    case ArcadePlatformPage::support:
        return support();
    case ArcadePlatformPage::revez:
        return revez();
    case ArcadePlatformPage::achievements:
        return achievements();
    case ArcadePlatformPage::skills:
        return skills();
    default:
        return nullptr;
    }
}

// Works without a snapshot: the suggestion and the detailed statistics are then left out, while
// the summary button, chat and guidance remain.
QWidget *ArcadeHubPages::support()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("hub-page-support"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 24);
    column->setSpacing(12);
    column->addWidget(title(QStringLiteral("For parents"), QStringLiteral("Support the next small step."), body));
    const ArcadeCopy copy = ArcadeCopy::of(m_host);
    // The snapshot is tested first because the service takes a reference to it; the order of the
    // two conditions matters.
    if (m_state->snapshot() && ArcadeReferralService::shouldSuggestSupport(*m_state->snapshot())) {
        QFrame *suggestion = panel(body, QStringLiteral("hub-support-suggestion"));
        auto *inner = new QVBoxLayout(suggestion);
        inner->addWidget(arcadeLabel(QStringLiteral("Some reading skills are still proving difficult despite regular "
                                                  "practice. A professional reading assessment may help us understand "
                                                  "where additional support is needed."),
                                   suggestion, QStringLiteral("hub-support-suggestion-text"),
                                   QStringLiteral("color: white;")));
        QPushButton *practise = pageButton(QStringLiteral("Continue practising"), suggestion,
                                           QStringLiteral("hub-continue-practising"));
        connect(practise, &QPushButton::clicked, this, [this] { m_state->go(ArcadePlatformPage::skillPacks); });
        inner->addWidget(practise, 0, Qt::AlignLeft);
        column->addWidget(suggestion);
    }
    QPushButton *summary = pageButton(QStringLiteral("Prepare performance summary"), body,
                                      QStringLiteral("hub-prepare-summary"));
    connect(summary, &QPushButton::clicked, this, &ArcadeHubPages::prepareSummary);
    column->addWidget(summary, 0, Qt::AlignLeft);
    auto *chat = new SupportChatButton(body);
    chat->setObjectName(QStringLiteral("hub-support-chat"));
    column->addWidget(chat, 0, Qt::AlignLeft);
    column->addWidget(
        arcadeLabel(QStringLiteral("Look at several comparable rounds together. A single game cannot tell "
                                   "you whether a child has a reading difficulty or attention condition."),
                    body, QStringLiteral("hub-support-note"), lookSheet(QStringLiteral("color: %arcade.cloud%;"))));
    if (m_state->snapshot()) {
        // The view moves from the page built before (deleted later) and takes the new rounds.
        if (m_detailedStats) {
            m_detailedStats->setParent(body);
            m_detailedStats->setInputs(m_state->snapshot()->performanceSessions(), m_state->language());
            // setParent hides a widget even when it was visible before, so the moved view has to
            // be shown explicitly.
            m_detailedStats->show();
        } else {
            m_detailedStats = new ArcadeDetailedStats(m_state->snapshot()->performanceSessions(), m_state->language(), body);
        }
        column->addWidget(m_detailedStats);
    }
    QFrame *guidance = panel(body, QStringLiteral("hub-guidance"));
    auto *inner = new QVBoxLayout(guidance);
    inner->addWidget(arcadeLabel(QStringLiteral("Need a little more guidance?"), guidance, QStringLiteral("hub-guidance-title"),
                               QStringLiteral("color: white; font-weight: 800;")));
    inner->addWidget(arcadeLabel(copy.text(QStringLiteral("providerSupport")), guidance,
                                 QStringLiteral("hub-guidance-text"),
                                 lookSheet(QStringLiteral("color: %arcade.cloud%;"))));
    QPushButton *professional = pageButton(copy.text(QStringLiteral("getProfessionalSupport")), guidance,
                                           QStringLiteral("hub-professional-support"));
    connect(professional, &QPushButton::clicked, this, &ArcadeHubPages::requestProfessionalSupport);
    inner->addWidget(professional, 0, Qt::AlignLeft);
    column->addWidget(guidance);
    column->addStretch(1);
    return body;
}

// The amounts are written into labels once and do not follow the wallet. shown() includes the same
// three formatted amounts, so a change in them makes stale() true and the page can be rebuilt.
QWidget *ArcadeHubPages::revez()
{
    const RevezWallet &wallet = m_state->wallet();
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("hub-page-revez"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 24);
    column->setSpacing(12);
    column->addWidget(title(QStringLiteral("My Revez"), QStringLiteral("Your collection. Your choices."), body));
    QFrame *card = panel(body, QStringLiteral("hub-revez-panel"));
    auto *inner = new QVBoxLayout(card);
    inner->setSpacing(8);
    auto *coin = new StoreAssetImage(QStringLiteral("assets/images/arcade/revez_coin.png"), ArtworkFit::contain, 72,
                                     72, nullptr, card);
    coin->setObjectName(QStringLiteral("hub-revez-coin"));
    coin->setFixedSize(72, 72);
    inner->addWidget(coin, 0, Qt::AlignHCenter);
    QLabel *balance =
        arcadeLabel(wallet.formattedBalance(), card, QStringLiteral("hub-revez-balance"),
                    lookSheet(QStringLiteral("color: %arcade.butter%; font-size: 40px; font-weight: 800;")));
    balance->setAlignment(Qt::AlignHCenter);
    inner->addWidget(balance);
    QLabel *available = arcadeLabel(QStringLiteral("Available Revez"), card, QStringLiteral("hub-revez-available"),
                                  QStringLiteral("color: white;"));
    available->setAlignment(Qt::AlignHCenter);
    inner->addWidget(available);
    QLabel *totals = arcadeLabel(
        wallet.formattedEarned() + QStringLiteral(" earned · ") + wallet.formattedSpent() + QStringLiteral(" spent"),
        card, QStringLiteral("hub-revez-totals"), lookSheet(QStringLiteral("color: %arcade.cloud%;")));
    totals->setAlignment(Qt::AlignHCenter);
    inner->addWidget(totals);
    QPushButton *explore = pageButton(QStringLiteral("Explore the store"), card, QStringLiteral("hub-revez-store"));
    connect(explore, &QPushButton::clicked, this, [this] { m_state->go(ArcadePlatformPage::store); });
    inner->addWidget(explore, 0, Qt::AlignHCenter);
    column->addWidget(card);
    column->addWidget(
        arcadeLabel(QStringLiteral("Revez comes from confirmed Kestrova rewards. XP records progress and is "
                                   "never spent. Shopping uses your existing wallet and collection."),
                    body, QStringLiteral("hub-revez-note"), lookSheet(QStringLiteral("color: %arcade.cloud%;"))));
    column->addStretch(1);
    return body;
}

// Keeps unknown apart from zero: without a reward account, or with the wallet marked unavailable,
// the result is empty, whereas a confirmed wallet with nothing earned gives 0. It counts earned
// units and not the balance, so spending does not undo progress towards the badge.
std::optional<qint64> ArcadeHubPages::confirmedRevezUnits() const
{
    const RevezWallet &wallet = m_state->wallet();
    if (!wallet.rewardAccount || wallet.unavailable)
        return std::nullopt;
    return wallet.earnedUnits();
}

// Works on a copy of the snapshot's badges and adds the Revez badge when confirmed earnings reach
// the threshold, with equality counting. As the result is a set, a badge that is already recorded
// is not counted twice: three badges including this one stay three, and three without it become
// four.
QSet<QString> ArcadeHubPages::earnedAchievements() const
{
    QSet<QString> earned = m_state->snapshot() ? m_state->snapshot()->achievements() : QSet<QString>();
    const std::optional<qint64> confirmed = confirmedRevezUnits();
    if (confirmed && *confirmed >= kRevezBadgeUnits)
        earned.insert(arcade_achievement::revez1000);
    return earned;
}

// Passes the same confirmed units and earned set that the badge rule uses, so progress and badge
// count rest on one source. Without a snapshot there are no sessions to measure and the list is
// empty.
QList<ArcadeAchievementProgress> ArcadeHubPages::badgeProgress() const
{
    if (!m_state->snapshot())
        return {};
    const ArcadePlatformSnapshot &snapshot = *m_state->snapshot();
    return ArcadeStatsService::achievementProgress(snapshot.sessions(), snapshot.bestStreak(), confirmedRevezUnits(),
                                                   earnedAchievements());
}

QWidget *ArcadeHubPages::achievements()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("hub-page-achievements"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 24);
    column->setSpacing(10);
    // The heading counts earnedAchievements(), not the tiles below, since the tiles also cover
    // badges still in progress. Without a snapshot no tiles follow, but a badge from confirmed
    // earnings is still counted.
    column->addWidget(title(QStringLiteral("Your discoveries"),
                            QString::number(earnedAchievements().size()) + QStringLiteral(" badges earned through play"),
                            body));
    for (const ArcadeAchievementProgress &progress : badgeProgress())
        column->addWidget(badgeTile(progress, body));
    column->addStretch(1);
    return body;
}

QWidget *ArcadeHubPages::badgeTile(const ArcadeAchievementProgress &progress, QWidget *parent) const
{
    QFrame *tile = panel(parent, QStringLiteral("hub-badge"));
    // Tiles share one object name, so the achievement id is kept as a property to tell them apart.
    tile->setProperty("achievementId", progress.achievement.id);
    auto *row = new QHBoxLayout(tile);
    auto *icon = new QLabel(tile);
    icon->setObjectName(QStringLiteral("hub-badge-icon"));
    const QColor colour =
        progress.achieved ? QColor::fromRgba(ArcadeColour::butter) : QColor::fromRgba(ArcadeColour::categoryLilac);
    icon->setPixmap(dashboardIcon(progress.achieved ? DashboardIcon::trophy : DashboardIcon::autoAwesome, colour)
                        .pixmap(32, 32));
    icon->setProperty("iconColour", colour.name());
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->addWidget(arcadeLabel(progress.achievement.title, tile, QStringLiteral("hub-badge-name"),
                               QStringLiteral("color: white; font-weight: 800;")));
    texts->addWidget(arcadeLabel(progress.achievement.description, tile, QStringLiteral("hub-badge-description"),
                                 lookSheet(QStringLiteral("color: %arcade.cloud%; font-size: 12px;"))));
    // Three cases in order: an earned badge hides its numbers, a missing count is reported as
    // unknown, and otherwise the count is set against the target. A count of 0 is a known value,
    // so with a target of 10 it reads "0 / 10".
    QString status;
    if (progress.achieved)
        status = QStringLiteral("Badge earned");
    else if (!progress.count)
        status = kUnknownRevez;
    else
        status = QString::number(*progress.count) + QStringLiteral(" / ") + QString::number(progress.target);
    texts->addWidget(arcadeLabel(status, tile, QStringLiteral("hub-badge-status"), QStringLiteral("color: white;")));
    // No bar is added when there is no fraction to draw.
    if (const std::optional<double> fraction = progress.fraction()) {
        auto *bar = new QProgressBar(tile);
        bar->setObjectName(QStringLiteral("hub-badge-bar"));
        bar->setRange(0, 1000);
        // The bar runs in thousandths, and adding 0.5 before the cut to int rounds to the nearest
        // one: a fraction of 0.6667 gives 667.2 and so 667, where a plain cut would give 666.
        bar->setValue(int(*fraction * 1000 + 0.5));
        bar->setTextVisible(false);
        bar->setMaximumHeight(6);
        texts->addWidget(bar);
    }
    row->addLayout(texts, 1);
    return tile;
}

// Caches the report and builds it again once the state holds a different snapshot. The returned
// reference points into m_insights, so it should not be held across a later call that may replace
// the report.
const ArcadeSkillInsightsReport &ArcadeHubPages::insights()
{
    if (!m_insights || m_insightsSnapshot != m_state->snapshot()) {
        const ArcadePlatformStore *store = m_state->store().get();
        // Both are needed: the store supplies the scope and player key, the snapshot the data. If
        // either is absent an empty report is stored, so callers still get a valid reference.
        if (m_state->snapshot() && store)
            m_insights = ArcadeSkillInsightsService::report(ArcadeInsightScope(store->scope(), store->playerKey()),
                                                            *m_state->snapshot());
        else
            m_insights = ArcadeSkillInsightsReport({}, 0);
        // Stored after the report so the two match; without it each call would compute the report
        // again.
        m_insightsSnapshot = m_state->snapshot();
    }
    return *m_insights;
}

bool ArcadeHubPages::parentActions() const
{
    return m_state->inputs().parentView && !m_state->restricted();
}

// The view receives its abilities as callbacks, and those meant for adults are filled in only when
// parentActions() allows it.
QWidget *ArcadeHubPages::skills()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("hub-page-skills"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 24);
    column->addWidget(title(QStringLiteral("My Skills"), QStringLiteral("Growing through practice."), body));
    ArcadeSkillInsights::Actions actions;
    // detail() is a coroutine, so it is started through ErrorZone::launch instead of being called
    // as a plain function. Games and checks share this route; detail() itself tells them apart.
    const auto open = [this](const ArcadeGameDefinition &game) { ErrorZone::launch(detail(game), this); };
    actions.onPlayGame = open;
    actions.onOpenCheck = open;
    // openPack is looked up at the moment of use, so it may be set after the page was built, and
    // an unset one makes the action do nothing.
    actions.onOpenPack = [this](const SkillPackDefinition &pack) {
        if (openPack)
            openPack(pack);
    };
    if (parentActions()) {
        actions.adultView = true;
        actions.onAddMission = m_state->inputs().onCreateMission;
        actions.onProfessionalSupport = [this] { requestProfessionalSupport(); };
    }
    auto *view = new ArcadeSkillInsights(insights(), actions, body);
    view->setObjectName(QStringLiteral("hub-skill-insights"));
    column->addWidget(view);
    column->addStretch(1);
    return body;
}

// A parent view that supplies its own assessment handler is sent there directly. Other permitted
// callers get a dialog that explains the step and can lead on to parentHandoff().
void ArcadeHubPages::requestProfessionalSupport()
{
    const ArcadePlatformInputs &inputs = m_state->inputs();
    if (m_state->locked() || m_state->restricted() || !m_host)
        return;
    if (inputs.parentView && inputs.onRequestProfessionalAssessment) {
        inputs.onRequestProfessionalAssessment();
        return;
    }
    const ArcadeCopy copy = ArcadeCopy::of(m_host);
    auto *dialog = new QDialog(m_host);
    dialog->setObjectName(QStringLiteral("hub-professional-dialog"));
    // Closing also deletes the dialog, so nothing may keep using the pointer afterwards.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(copy.text(QStringLiteral("professionalAssessment")));
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(arcadeLabel(copy.text(QStringLiteral("professionalAssessment")), dialog,
                                QStringLiteral("hub-professional-title"), QStringLiteral("font-weight: 800;")));
    column->addWidget(arcadeLabel(copy.text(QStringLiteral("professionalGuide")), dialog,
                                QStringLiteral("hub-professional-guide"), QString()));
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *enrol = buttons->addButton(copy.text(QStringLiteral("openParentEnrolment")), QDialogButtonBox::AcceptRole);
    enrol->setObjectName(QStringLiteral("hub-open-parent-enrolment"));
    QPushButton *close = buttons->addButton(copy.text(QStringLiteral("close")), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("hub-professional-close"));
    // The dialog is closed before the handoff, so it does not stay open over the page that
    // navigation brings up.
    connect(enrol, &QPushButton::clicked, this, [this, dialog] {
        dialog->close();
        parentHandoff();
    });
    connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    column->addWidget(buttons);
    // open() shows the dialog and returns at once, so the rest of the program keeps running and
    // the state can change before a button is pressed.
    dialog->open();
}

// Repeats the restriction and lock tests made before the dialog opened, because either may have
// changed while it was on screen.
void ArcadeHubPages::parentHandoff()
{
    if (m_state->restricted() || m_state->locked() || !m_host)
        return;
    const SessionManager *manager = SessionRuntime::manager();
    // Without a session manager, or when signed out, the role is not considered and the person
    // goes to the login page. Someone signed in under a role other than the two parent ones goes
    // there as well.
    const bool parent = manager && manager->session().signedIn &&
                        (manager->session().role == UserRole::parent ||
                         manager->session().role == UserRole::affiliatedParent);
    if (parent) {
        ParentDashboardMove move;
        move.replace = false;
        AppNav::toParentDashboard(m_host, true, move);
    } else {
        AppNav::toPublicLogin(m_host, false);
    }
}

// Builds a dialog in which the summary appears and can be copied after the consent box is ticked.
// The player's identity revision is noted at opening, so a later copy can be tied to the same
// player.
void ArcadeHubPages::prepareSummary()
{
    if (!m_host || !m_state->snapshot())
        return;
    IntNotifier *revision = m_state->identityRevision();
    // A plain number taken now, to be compared with the live notifier later; reading the notifier
    // at both ends would not reveal a change.
    const int captured = revision->value();
    auto *dialog = new QDialog(m_host);
    dialog->setObjectName(QStringLiteral("hub-summary-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("For a parent or responsible adult"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->addWidget(arcadeLabel(QStringLiteral("For a parent or responsible adult"), content,
                                QStringLiteral("hub-summary-title"), QStringLiteral("font-weight: 800;")));
    column->addWidget(arcadeLabel(QStringLiteral("Prepare a Kestrova performance summary on this device. Nothing is sent "
                                               "automatically. Only share it with a professional you choose."),
                                content, QStringLiteral("hub-summary-intro"), QString()));
    auto *consent = new QCheckBox(kConsent, content);
    consent->setObjectName(QStringLiteral("hub-summary-consent"));
    column->addWidget(consent);
    QLabel *text = arcadeLabel(QString(), content, QStringLiteral("hub-summary-text"), QString());
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setVisible(false);
    column->addWidget(text);
    auto *buttons = new QDialogButtonBox(content);
    QPushButton *close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("hub-summary-close"));
    QPushButton *copy = buttons->addButton(QStringLiteral("Copy summary"), QDialogButtonBox::AcceptRole);
    copy->setObjectName(QStringLiteral("hub-summary-copy"));
    // Starts disabled to match the unticked box; the toggle handler below switches both the button
    // and the text.
    copy->setEnabled(false);
    column->addWidget(buttons);
    const QString playerName = m_state->inputs().playerName;
    // The summary is made when the box is ticked and not when the dialog opens, so it reflects the
    // snapshot of that moment. Unticking hides the text and disables copying again. The player
    // name is the one captured at opening.
    connect(consent, &QCheckBox::toggled, dialog, [this, text, copy, playerName](bool checked) {
        copy->setEnabled(checked);
        text->setVisible(checked);
        if (checked && m_state->snapshot())
            text->setText(ArcadeReferralService::summary(*m_state->snapshot(), playerName));
    });
    connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    QPointer<QDialog> open(dialog);
    // The conditions are checked again at the click, since the state can move on after consent was
    // given. With a revision of 7 at opening and 8 now, the handler returns before it touches the
    // clipboard.
    connect(copy, &QPushButton::clicked, dialog, [this, open, consent, revision, captured, playerName] {
        // A new player since opening: nothing of theirs leaves the device.
        if (revision->value() != captured || !consent->isChecked() || !m_state->snapshot())
            return;
        // The text is generated anew from the current snapshot instead of being read from the
        // label, so rounds that arrived since the box was ticked are included.
        QGuiApplication::clipboard()->setText(ArcadeReferralService::summary(*m_state->snapshot(), playerName));
        if (open)
            open->close();
    });
    // Gets the same notifier and captured number that the copy handler compares, so both judge a
    // change of player by one revision.
    auto *guard = new ArcadeScopeGuard(revision, captured, content, dialog);
    guard->setObjectName(QStringLiteral("hub-summary-guard"));
    auto *outer = new QVBoxLayout(dialog);
    outer->addWidget(guard);
    dialog->open();
}

// Takes the game by value because the coroutine may be suspended: a reference to the caller's
// object could be dead by the time it resumes. It gives up silently when there is no snapshot or
// the state is busy.
QCoro::Task<> ArcadeHubPages::detail(ArcadeGameDefinition game)
{
    if (!m_state->snapshot() || m_state->busy())
        co_return;
    // Games with a level ladder are handed to openLevels and get no sheet from here, whether or
    // not that callback is set.
    if (arcade_launch_games::isLaunchGame(game.id)) {
        if (openLevels)
            openLevels(game);
        co_return;
    }
    // Taken before the wait below, so that a change during the wait shows up as a different number
    // afterwards.
    const int generation = m_state->generation();
    QPointer<ArcadeHubPages> self(this);
    // The question is asked only for a check opened from the child's home, and only when the
    // inputs offer a way to ask. Other games go on without suspending.
    if (m_state->inputs().childHome && game.isCheck && m_state->inputs().isLearningActive) {
        const std::optional<bool> active = co_await m_state->inputs().isLearningActive(game.id);
        // self is tested first, as this object may have been destroyed during the wait and its
        // members must not be touched then. An empty answer differs from true just as false does,
        // so the check opens only on a clear yes.
        if (!self || active != true)
            co_return;
    }
    // The opening tests no longer count after a suspension, so host, snapshot and generation are
    // checked again before the state is read.
    if (!m_host || !m_state->snapshot() || m_state->generation() != generation || m_state->disposed())
        co_return;
    const DevelopmentalActivity &activity = DevelopmentalCatalogue::byId(game.id);
    // A launchable game gets a step chosen from the player's profile and progress; another one
    // gets the first step, which requires its step list not to be empty.
    const int step = game.isLaunchable()
                         ? DevelopmentalSelector::step(activity, m_state->snapshot()->profile(),
                                                       m_state->developmentalProgress())
                         : activity.steps.first();
    openSheet(game, step, generation);
}

// Expects a loaded snapshot, which detail() has checked just before calling, and the generation
// detail() started with. That number, not a newly read one, is what the start handler compares.
void ArcadeHubPages::openSheet(const ArcadeGameDefinition &game, int step, int generation)
{
    // An unset section callback counts as no section, and the sheet then uses the game's general
    // title.
    const std::optional<DevelopmentalSection> chosen = section ? section() : std::nullopt;
    auto *detailView = new ArcadeGameDetail(game, m_state->snapshot()->profile().language(), step,
                                            m_state->inputs().localPractice, chosen, ArcadeCopy::of(m_host));
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("hub-detail-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setSeeThroughPage(scroll, detailView);
    applyArcadeTheme(scroll);
    OverlaySheet *sheet = OverlaySheet::showBottomSheet(m_host, scroll, detailView->title());
    applyArcadeTheme(sheet->panel());
    // The sheet can be dismissed and deleted on its own, so the handler holds a pointer that turns
    // null when that happens.
    QPointer<OverlaySheet> open(sheet);
    // The game is captured by copy: the parameter refers to the coroutine's own object, which is
    // gone long before the button is pressed. The step comes from the signal, because the player
    // may have changed it in the sheet: opened at step 2 and switched to 4, the launch gets 4.
    connect(detailView, &ArcadeGameDetail::startRequested, this, [this, open, game, generation](int chosenStep) {
        if (open)
            open->dismiss();
        // A reload or another player since opening: the sheet only closes.
        if (m_state->generation() != generation || m_state->disposed() || !m_state->snapshot())
            return;
        // Reached with the sheet already dismissed and the state unchanged in generation; with no
        // launch callback set, the press just closes the sheet.
        if (launch)
            launch(game, chosenStep);
    });
}
