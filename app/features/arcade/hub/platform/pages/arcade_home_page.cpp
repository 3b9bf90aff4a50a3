/*
 * Composes the hub's first page from the screen state, its snapshot and the badge progress held by
 * the hub pages. build() adds the sections from top to bottom, taking larger panels from private
 * helpers and the game lists from static filters that need no page. Sections that depend on the
 * snapshot either disappear or fall back to zero and default values while there is none. Clicks go
 * back through the state to open a game or change page, with guarded pointers where a handler
 * keeps the state or the page. The support suggestion is the one result kept between builds.
 */
#include "features/arcade/hub/platform/pages/arcade_home_page.h"

#include "features/arcade/hub/platform/arcade_hub_theme.h"
#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/pages/arcade_hub_widgets.h"
#include "features/arcade/hub/platform/pages/arcade_profile_dialog.h"
#include "features/arcade/hub/platform/presentation/arcade_symbols.h"
#include "features/arcade/hub/platform/presentation/upcoming_learning_showcase.h"
#include "features/arcade/hub/platform/services/arcade_progression_service.h"
#include "features/arcade/hub/platform/services/arcade_referral_service.h"
#include "features/arcade/hub/platform/services/developmental_selector.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "features/arcade/hub/platform/views/arcade_hub_pages.h"
#include "features/rewards/ledger/store/store_asset_image.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "kit/shared/lesson/lesson_icons.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/wrap_layout.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/look_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// fromRgba() keeps the alpha byte of the colour value; the QColor constructor that takes a QRgb
// would ignore it and make the colour opaque.
const QColor kHomeMint = QColor::fromRgba(ArcadeColour::mint);
const QColor kHomeGold = QColor::fromRgba(ArcadeColour::gold);
const QColor kHomePurple = QColor::fromRgba(ArcadeColour::homeAccent);

} // namespace

ArcadeHomePage::ArcadeHomePage(ArcadePlatformScreenState &state, ArcadeHubPages &pages, QWidget *parent)
    : ArcadeStatePage(state, QStringLiteral("hub-home"), parent), m_pages(pages)
{
    // m_pages is bound in the initialiser list before this runs, which matters because build()
    // reads badge progress and tiles through it.
    start();
}

QList<ArcadeGameDefinition> ArcadeHomePage::recentGames(const QList<ArcadeGameSession> &rounds, int limit)
{
    QList<ArcadeGameDefinition> games;
    // Walks from the end because rounds are kept oldest first. The limit counts games found, not
    // rounds visited: for rounds a, b, x, b with x unknown and a limit of 3, the result is b, b,
    // a. The index is signed, so an empty list starts at -1 and the loop body never runs.
    for (qsizetype i = rounds.size() - 1; i >= 0 && games.size() < limit; --i) {
        if (const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(rounds.at(i).gameId()))
            games.append(*game);
    }
    return games;
}

QList<ArcadeGameDefinition> ArcadeHomePage::newGames(int limit)
{
    QList<ArcadeGameDefinition> games;
    for (const ArcadeGameDefinition &game : ArcadeGameRepository::playable()) {
        // The limit is part of the condition, so once it is reached the remaining games are passed
        // over and the catalogue order of those already taken is kept.
        if (game.isNew && games.size() < limit)
            games.append(game);
    }
    return games;
}

QList<ArcadeAchievementProgress> ArcadeHomePage::nextBadges(const QList<ArcadeAchievementProgress> &progress)
{
    QList<ArcadeAchievementProgress> next;
    for (const ArcadeAchievementProgress &badge : progress) {
        // A badge without a fraction has nothing to measure and is dropped, as are earned badges
        // and those still at zero. The sort below relies on this filter, since it dereferences
        // fraction() without testing it.
        const std::optional<double> fraction = badge.fraction();
        if (!badge.achieved && fraction && *fraction > 0)
            next.append(badge);
    }
    // Stable sorting keeps badges with equal progress in their incoming order, so ties do not swap
    // places between builds. Fractions of 0.2, 0.8, none, 0 and 0.8 become the first 0.8, the
    // second 0.8, then 0.2.
    std::stable_sort(next.begin(), next.end(), [](const ArcadeAchievementProgress &a, const ArcadeAchievementProgress &b) {
        return *a.fraction() > *b.fraction();
    });
    return next;
}

bool ArcadeHomePage::suggestsSupport()
{
    const std::optional<ArcadePlatformSnapshot> &snapshot = m_state.snapshot();
    if (!snapshot)
        return false;
    // The stored copy starts empty, so the first snapshot always differs and is evaluated. Later
    // builds with an equal snapshot reuse the answer. The copy and the answer must be changed
    // together, or the flag would describe another snapshot.
    if (m_supportSnapshot != snapshot) {
        m_supportSnapshot = snapshot;
        m_suggestSupport = ArcadeReferralService::shouldSuggestSupport(*snapshot);
    }
    return m_suggestSupport;
}

void ArcadeHomePage::build(QVBoxLayout *column)
{
    const ArcadeCopy copy = m_state.copy(this);
    // Handlers hold this guarded pointer rather than a plain reference, because it turns null once
    // the state is destroyed and can be tested at the click.
    QPointer<ArcadePlatformScreenState> owner(&m_state);
    column->addWidget(new UpcomingLearningShowcase(std::nullopt));
    if (suggestsSupport()) {
        column->addWidget(supportPanel());
        column->addSpacing(16);
    }
    column->addWidget(greeting());
    column->addWidget(hero());
    column->addWidget(dailyChallenge());

    ArcadeCardContext context;
    context.copy = copy;
    context.section = m_state.section();
    context.busy = m_state.busy();
    // Busy is checked again here, since context.busy was fixed when the cards were built and the
    // state may have changed since.
    context.open = [owner](const ArcadeGameDefinition &game) {
        if (owner && !owner->busy() && owner->openDetail)
            owner->openDetail(game);
    };
    const std::optional<ArcadePlatformSnapshot> &snapshot = m_state.snapshot();
    // A player without rounds gets neither the title nor the rail, while the picks and new games
    // below keep their titles even when their lists are empty.
    if (snapshot && !snapshot->sessions().isEmpty()) {
        column->addWidget(ArcadeHubWidgets::sectionTitle(QStringLiteral("Keep exploring")));
        QWidget *recent = ArcadeHubWidgets::rail(recentGames(snapshot->sessions()), context);
        recent->setObjectName(QStringLiteral("hub-home-recent"));
        column->addWidget(recent);
    }
    QPointer<ArcadeHomePage> self(this);
    column->addWidget(ArcadeHubWidgets::sectionTitle(copy.text(QStringLiteral("home.picked")), QStringLiteral("Your profile"),
                                                     [self] {
                                                          if (self)
                                                              ArcadeProfileDialog::edit(self->m_state, self->window());
                                                      }));
    QList<ArcadeGameDefinition> picks;
    QHash<QString, QString> reasons;
    // Recommendations need a profile, so without a snapshot the picks rail is built from an empty
    // list. Reasons are keyed by game id, which lets the rail match each text to its card.
    if (snapshot) {
        for (const ArcadeRecommendation &pick :
             DevelopmentalSelector::recommend(snapshot->profile(), m_state.developmentalProgress())) {
            picks.append(pick.game);
            reasons.insert(pick.game.id, copy.text(QStringLiteral("home.pickReason")));
        }
    }
    QWidget *picked = ArcadeHubWidgets::rail(picks, context, reasons);
    picked->setObjectName(QStringLiteral("hub-home-picks"));
    column->addWidget(picked);
    column->addWidget(ArcadeHubWidgets::sectionTitle(QStringLiteral("Explore your skills")));
    column->addWidget(categories());
    column->addWidget(ArcadeHubWidgets::sectionTitle(QStringLiteral("New in the Zoralune")));
    QWidget *fresh = ArcadeHubWidgets::rail(newGames(), context);
    fresh->setObjectName(QStringLiteral("hub-home-new"));
    column->addWidget(fresh);

    const QList<ArcadeAchievementProgress> next = nextBadges(m_pages.badgeProgress());
    if (!next.isEmpty()) {
        column->addWidget(ArcadeHubWidgets::sectionTitle(QStringLiteral("Your next discoveries"),
                                                         QStringLiteral("All badges"),
                                                         goTo(ArcadePlatformPage::achievements)));
        auto *badges = new QWidget;
        badges->setObjectName(QStringLiteral("hub-home-badges"));
        auto *row = new QHBoxLayout(badges);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        // mid() stops at the end of the list, so a single badge gives a single tile. Every tile
        // has stretch 1: two share the row's width, and one alone takes all of it.
        for (const ArcadeAchievementProgress &badge : next.mid(0, kNextBadges))
            row->addWidget(m_pages.badgeTile(badge, badges), 1);
        column->addWidget(badges);
    }
}

QWidget *ArcadeHomePage::supportPanel()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(arcadeLabel(QStringLiteral("Some reading skills are still proving difficult despite regular practice."),
                                  content, QStringLiteral("hub-home-support-text"), QStringLiteral("color: white;")));
    // The row has no parent widget yet. Its links become children of the content widget when
    // addLayout() attaches the row to the column, so that call is needed for their ownership as
    // well as their place.
    auto *actions = new QHBoxLayout;
    actions->addWidget(ArcadeHubWidgets::textLink(QStringLiteral("Continue practising"),
                                                  QStringLiteral("hub-home-continue"),
                                                  goTo(ArcadePlatformPage::skillPacks)));
    // In a restricted state only the practice link is offered; the step to professional support is
    // left out, as the suggestion itself still stands.
    if (!m_state.restricted()) {
        actions->addWidget(ArcadeHubWidgets::textLink(QStringLiteral("Get professional support"),
                                                      QStringLiteral("hub-home-professional"),
                                                      goTo(ArcadePlatformPage::support)));
    }
    actions->addStretch(1);
    column->addLayout(actions);
    auto *panel = new SpacePanel(content);
    panel->setObjectName(QStringLiteral("hub-home-support"));
    return panel;
}

QWidget *ArcadeHomePage::greeting()
{
    const ArcadeLevelProgress level = ArcadeProgressionService::levelForXp(m_state.arcadeXp());
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("hub-home-greeting"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new SpaceAvatar(m_state.wallet(), m_state.inputs().avatar, 52, block));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel *hello = arcadeLabel(QStringLiteral("Hi, ") + m_state.inputs().playerName + QStringLiteral("!"), block,
                                QStringLiteral("hub-home-hello"),
                                QStringLiteral("color: white; font-size: 22px; font-weight: 800;"), false);
    names->addWidget(hello);
    names->addWidget(arcadeLabel(
        QStringLiteral("Level ") + QString::number(level.level) + QStringLiteral(" · ") + level.name, block,
        QStringLiteral("hub-home-level"), lookSheet(QStringLiteral("color: %arcade.lavender%; font-size: 12px;"))));
    row->addLayout(names, 1);
    column->addLayout(row);

    auto *pills = new QWidget(block);
    pills->setObjectName(QStringLiteral("hub-home-pills"));
    auto *wrap = new WrapLayout(pills, 8);
    wrap->addWidget(ArcadeHubWidgets::pill(QString::number(m_state.arcadeXp()) + QStringLiteral(" Arcade XP"), kHomeMint));
    auto *revez = new QToolButton(pills);
    revez->setObjectName(QStringLiteral("hub-home-revez"));
    revez->setAutoRaise(true);
    revez->setCursor(Qt::PointingHandCursor);
    revez->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    auto *inside = new QHBoxLayout(revez);
    inside->setContentsMargins(0, 0, 0, 0);
    QLabel *balance = ArcadeHubWidgets::pill(m_state.wallet().formattedBalance() + QStringLiteral(" Revez"), kHomeGold);
    // The pill lies on top of the button and would otherwise receive the mouse itself. Letting
    // events pass through it makes the whole pill act as the button.
    balance->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(balance);
    // The button has no text or icon of its own. Its accessible name therefore comes from the
    // pill, and so does its minimum size, because QToolButton works out its size hint from its own
    // text and icon and not from a layout placed inside it.
    revez->setAccessibleName(balance->text());
    revez->setMinimumSize(balance->sizeHint());
    connect(revez, &QToolButton::clicked, revez, goTo(ArcadePlatformPage::revez));
    wrap->addWidget(revez);
    // Without a snapshot the streak reads 0, so the pill is present from the first build.
    const qint64 streak = m_state.snapshot() ? m_state.snapshot()->currentStreak() : 0;
    wrap->addWidget(ArcadeHubWidgets::pill(QString::number(streak) + QStringLiteral(" day streak"), kHomePurple));
    column->addWidget(pills);
    column->addWidget(arcadeBar(level.fraction(), kHomeMint, QColor::fromRgba(ArcadeColour::levelTrack), 6,
                                QStringLiteral("hub-home-level-bar")));
    // The remainder is counted from total XP to the next level's threshold. For example, level 3
    // with 420 XP and a threshold of 500 reads "80 XP to level 4".
    column->addWidget(arcadeLabel(QString::number(level.nextLevelXp - level.xp) + QStringLiteral(" XP to level ")
                                      + QString::number(level.level + 1),
                                  block, QStringLiteral("hub-home-level-left"),
                                  lookSheet(QStringLiteral("color: %arcade.lavender%; font-size: 11px;"))));
    return block;
}

QWidget *ArcadeHomePage::hero()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("hub-home-hero"));
    // The rule names the card's object name because QLabel is itself a QFrame: a plain QFrame
    // selector would draw the border and gradient on the labels too. The object name and the
    // selector have to change together, or the card loses its background.
    card->setStyleSheet(
        lookSheet(QStringLiteral("QFrame#hub-home-hero { border: 1px solid %arcade.heroBorder%; border-radius: 28px; "
                                 "background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 %arcade.heroStart%, "
                                 "stop: 1 %arcade.heroEnd%); }")));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(22, 18, 18, 18);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(
        arcadeLabel(QStringLiteral("YOUR NEXT GREAT MISSION"), card, QStringLiteral("hub-home-hero-kicker"),
                    lookSheet(QStringLiteral("color: %arcade.heroKicker%; font-size: 10px; font-weight: 800; "
                                             "letter-spacing: 1.4px; border: none; background: transparent;"))));
    texts->addWidget(arcadeLabel(QStringLiteral("Small missions.\nBig discoveries."), card,
                                 QStringLiteral("hub-home-hero-title"),
                                 QStringLiteral("color: white; font-size: 25px; font-weight: 800; border: none; "
                                                "background: transparent;")));
    texts->addWidget(
        arcadeLabel(QStringLiteral("Play, learn and explore with Yarla."), card, QStringLiteral("hub-home-hero-text"),
                    lookSheet(QStringLiteral(
                        "color: %arcade.heroText%; font-size: 12px; border: none; background: transparent;"))));
    auto *play = new SpaceButton(QStringLiteral("Let’s play"), LessonIcons::play(Qt::white), kHomeMint, 16,
                                 goTo(ArcadePlatformPage::play), card);
    play->setObjectName(QStringLiteral("hub-home-play"));
    texts->addWidget(play, 0, Qt::AlignLeft);
    // The texts take all the spare width, while the picture beside them keeps its fixed 94 by 144
    // and sits at the bottom of the row.
    row->addLayout(texts, 1);
    auto *yarla = new StoreAssetImage(QStringLiteral("assets/images/zoralune/yarla.png"), ArtworkFit::contain, 94, 144,
                                      nullptr, card);
    yarla->setObjectName(QStringLiteral("hub-home-yarla"));
    yarla->setFixedSize(94, 144);
    row->addWidget(yarla, 0, Qt::AlignBottom);
    return card;
}

QWidget *ArcadeHomePage::dailyChallenge()
{
    // A default state stands in while there is no snapshot, so the panel is still drawn and the
    // page keeps its shape.
    const ArcadeDailyChallengeState daily =
        m_state.snapshot() ? m_state.snapshot()->dailyChallenge() : ArcadeDailyChallengeState();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *row = new QHBoxLayout;
    auto *sparkle = new QLabel(content);
    sparkle->setPixmap(
        dashboardIcon(DashboardIcon::autoAwesome, QColor::fromRgba(ArcadeColour::butter)).pixmap(22, 22));
    row->addWidget(sparkle);
    // Stretch 1 lets the heading fill the row, which pushes the tick for a claimed reward to the
    // right edge.
    row->addWidget(arcadeLabel(QStringLiteral("Today’s mission"), content, QStringLiteral("hub-home-daily-heading"),
                               QStringLiteral("color: white; font-weight: 800;"), false),
                   1);
    if (daily.claimed) {
        auto *claimed = new QLabel(content);
        claimed->setObjectName(QStringLiteral("hub-home-daily-claimed"));
        claimed->setPixmap(LessonIcons::check(kHomeMint).pixmap(22, 22));
        row->addWidget(claimed);
    }
    column->addLayout(row);
    column->addWidget(arcadeLabel(daily.title, content, QStringLiteral("hub-home-daily-title"),
                                  QStringLiteral("color: white; font-size: 14px;")));
    column->addWidget(arcadeBar(daily.fraction(), QColor::fromRgba(ArcadeColour::butter),
                                QColor::fromRgba(ArcadeColour::dailyTrack), 8, QStringLiteral("hub-home-daily-bar")));
    // Progress, target and reward are joined into one line: progress 2, target 3 and reward 20
    // read "2/3 · +20 practice XP".
    column->addWidget(arcadeLabel(QString::number(daily.progress) + QStringLiteral("/") + QString::number(daily.target)
                                      + QStringLiteral(" · +") + QString::number(daily.reward)
                                      + QStringLiteral(" practice XP"),
                                  content, QStringLiteral("hub-home-daily-line"),
                                  lookSheet(QStringLiteral("color: %arcade.lavender%; font-size: 12px;"))));
    auto *panel = new SpacePanel(content);
    panel->setObjectName(QStringLiteral("hub-home-daily"));
    return panel;
}

QWidget *ArcadeHomePage::categories()
{
    const ArcadeCopy copy = m_state.copy(this);
    auto *chips = new QWidget;
    chips->setObjectName(QStringLiteral("hub-home-skills"));
    auto *wrap = new WrapLayout(chips, 8);
    QPointer<ArcadePlatformScreenState> owner(&m_state);
    for (DevelopmentalSection section : developmentalSections()) {
        auto *chip = new QToolButton(chips);
        chip->setObjectName(QStringLiteral("hub-home-skill"));
        // The chips share one object name, so this property is what tells them apart when they are
        // looked up.
        chip->setProperty("section", developmentalSectionName(section));
        // Qt reads a single ampersand in button text as a shortcut mark and does not draw it, so
        // section names go through literalAmpersands() first.
        chip->setText(literalAmpersands(copy.section(section)));
        chip->setIcon(arcadeSymbolIcon(ArcadeSymbol::grid, kHomeMint));
        chip->setIconSize(QSize(16, 16));
        chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(
            lookSheet(QStringLiteral("QToolButton { color: white; background: %arcade.tile%; border-radius: 14px; "
                                     "padding: 6px 12px; }")));
        connect(chip, &QToolButton::clicked, chip, [owner, section] {
            if (!owner)
                return;
            // The section is set before the page changes, so the play page is opened with the
            // choice already in place. Unlike the game cards, a chip does not test for busy.
            owner->setSection(section);
            owner->go(ArcadePlatformPage::play);
        });
        wrap->addWidget(chip);
    }
    return chips;
}
