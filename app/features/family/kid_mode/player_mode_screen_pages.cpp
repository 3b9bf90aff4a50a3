/*
 * Builds and pushes the child's sub-pages from the home record held in m_state. An open method
 * copies that record, reads capabilities and the child's name from the copy, and turns them into
 * cards whose callbacks lead to further pages, lessons or rounds. Missions, rewards, me and worlds
 * go through kidPage, which swaps the page body for a notice once the session revision moves.
 * Pages are launched without waiting, so work that must follow a closed page sits after the push
 * inside a small coroutine. Callbacks can run long after the copy was taken, so some of them check
 * again that the same child is shown.
 */
#include "features/family/kid_mode/player_mode_screen.h"

#include "core/error_zone.h"
#include "features/players/revez/revez_wallet.h"
#include "features/rewards/ledger/rewards/arcade_cloud_session.h"
#include "features/family/client/family_records.h"
#include "features/family/learning_plan/learning_assignment_controller.h"
#include "features/family/learning_plan/learning_assignments_panel.h"
#include "features/family/insights/learning_hub_screen.h"
#include "features/family/kid_mode/player_mode_page_helpers.h"
#include "features/family/kid_mode/player_mode_screen_state.h"
#include "features/family/hub/family_engagement_screen.h"
#include "features/family/lesson_launch/home_lesson_card.h"
#include "features/family/kid_space/learning_world_portal.h"
#include "features/family/kid_space/kid_stuff_screen.h"
#include "kit/family/family_look.h"
#include "kit/family/family_copy.h"
#include "kit/family/family_views.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_shell.h"
#include "kit/zori/zori_views.h"
#include "platform/routing/navigator.h"
#include "backend/session/session_scope_changes.h"

#include <QLabel>
#include <QPointer>

// Puts the children in one column inside a kid mode shell and waits for the push. openMissionsPage
// disposes its controller after this await, so the task has to last as long as the page is in use.
QCoro::Task<> PlayerModeScreen::kidPage(QString title, QList<QWidget *> children)
{
    // Read before the page is built, so that a later session change shows up as a different
    // number. With 4 here, a signal that finds 4 is ignored and one that finds 5 replaces the
    // body.
    const int revision = SessionScopeChanges::revision();
    ZoriShell::Options options;
    options.kidMode = true;
    auto *shell = new ZoriShell(title, pmColumn(children), options);
    shell->setObjectName(QStringLiteral("kidPage"));
    const QPointer<ZoriShell> page(shell);
    // The shell is the context object, so the connection goes away with the page and needs no
    // cleanup here.
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, shell, [page, revision] {
        // The title doubles as the mark that the swap has been done: a second revision change
        // finds it and leaves the notice in place. A page opened under this very title would
        // therefore never be swapped, so callers must pass a different one.
        if (!page || SessionScopeChanges::revision() == revision || page->title() == QStringLiteral("My Zoralune"))
            return;
        page->setTitle(QStringLiteral("My Zoralune"));
        auto *notice = new QLabel(QStringLiteral("Let’s connect again."));
        notice->setObjectName(QStringLiteral("kidPageChanged"));
        notice->setTextFormat(Qt::PlainText);
        notice->setAlignment(Qt::AlignCenter);
        // The old body may hold the widget whose handler is still on the stack, so it is deleted
        // from the event loop and not on the spot.
        if (QWidget *old = page->replaceBody(notice))
            old->deleteLater();
    });
    Navigator &navigator = Navigator::require(this);
    co_await navigator.push(shell);
}

// `home` is the copy captured when the card was built, which may be older than m_state. Its player
// id has to match the current one, otherwise the tap does nothing.
void PlayerModeScreen::openProgressPage(const QJsonObject &home)
{
    // Only for the child still shown.
    if (m_state->ended() || !m_state->home() || pmPlayerIdOf(home) != pmPlayerIdOf(*m_state->home()))
        return;
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    const std::optional<FamilyPlayer> child = pmChildOf(home);
    LearningHubScreen::Options galaxy;
    galaxy.client = m_state->api();
    galaxy.learningPath = QStringLiteral("/learning");
    galaxy.view = QStringLiteral("insights");
    galaxy.kidMode = true;
    galaxy.kidPlayerId = pmPlayerIdOf(home);
    // A home without a readable child still opens the page, with an empty name.
    galaxy.kidName = child ? child->displayName() : QString();
    // The learning page keeps this callback and may call it after the screen is gone, hence the
    // guarded pointer in place of `this`.
    const QPointer<PlayerModeScreen> self(this);
    // A plain function that returns a task, not a coroutine itself: the values are read from
    // `launch` before it returns. Missing keys become an empty string, or 0 for the difficulty.
    galaxy.onReplayRound = [self, home](QJsonObject launch) -> QCoro::Task<> {
        // The caller expects a task in either case, so a vanished screen answers with one that is
        // already finished.
        if (!self)
            return []() -> QCoro::Task<> { co_return; }();
        return self->playAtLevel(home, launch.value(QStringLiteral("gameId")).toString(), launch.value(QStringLiteral("difficulty")).toInt(),
                                 launch.value(QStringLiteral("language")).toString());
    };
    ErrorZone::launch(navigator->push(new LearningHubScreen(std::move(galaxy))), this);
}

// The page can hold a home lesson and centre assignments together, since the two are tested
// separately. A home with neither gets the empty notice, followed by the same two cards as the
// others. The cards come from one copy of the home, and later loads do not rebuild them.
void PlayerModeScreen::openMissionsPage()
{
    if (m_state->ended() || !m_state->home())
        return;
    const QJsonObject home = *m_state->home();
    QList<QWidget *> children;
    if (capability(home, QStringLiteral("homeLessons"))) {
        const QJsonValue lesson = home.value(QStringLiteral("homeLesson"));
        // Stays empty while the home is loading or busy, so the card is built without a start
        // action. The choice is made once, when the page opens.
        std::function<void()> start;
        if (!m_state->loading() && !m_state->busy())
            start = [this] { ErrorZone::launch(openLesson(), this); };
        // A lesson that is absent or not an object is passed as nullopt, which keeps "no lesson"
        // apart from a lesson with empty fields.
        children << new HomeLessonCard(lesson.isObject() ? std::optional<QVariantMap>(lesson.toObject().toVariantMap())
                                                         : std::nullopt,
                                       start, m_state->offline(), m_state->busy(),
                                       LearningProviderIdentity::fromPlayerHome(home.toVariantMap()));
    }
    const FamilyCopy copy = FamilyCopy::of(this);
    // Declared outside the branch because the launch at the end needs it too. It stays null
    // without centre learning, and each later use tests for that.
    QPointer<LearningAssignmentController> controller;
    if (learningFromCentre(home)) {
        // One controller serves both the panel and the reload after a round, so the reload acts on
        // the list the child is looking at.
        controller = new LearningAssignmentController(m_state->api(), QStringLiteral("/learning/assignments-v1"));
        const QPointer<PlayerModeScreen> self(this);
        LearningAssignmentsPanel::Options options;
        options.client = m_state->api();
        options.assignmentsPath = QStringLiteral("/learning/assignments-v1");
        options.kidMode = true;
        options.playerId = pmPlayerIdOf(home);
        options.controller = controller;
        // Plays the chosen assignment for the child the page was built for, then reloads the list
        // so that the round just played can show in it.
        options.onPlayAssignment = [self, home, controller](const QJsonObject &launch) {
                if (!self)
                    return;
                // All that is needed after the await is passed as parameters, which are copied
                // into the coroutine's frame. Captures would belong to the lambda object, and that
                // is gone once this statement ends.
                ErrorZone::launch([](QPointer<PlayerModeScreen> owner, QJsonObject shown, QJsonObject wanted,
                                     QPointer<LearningAssignmentController> assignments) -> QCoro::Task<> {
                    co_await owner->playAtLevel(shown, wanted.value(QStringLiteral("gameId")).toString(),
                                                wanted.value(QStringLiteral("difficulty")).toInt(),
                                                wanted.value(QStringLiteral("language")).toString(), true);
                    // A round can last long enough for the screen to close, the session to end or
                    // another child to be loaded. The list is reloaded only if the screen lives,
                    // the home has not ended and the player id is unchanged. `assignments` is null
                    // by then if the panel was destroyed.
                    if (owner && !owner->m_state->ended() && owner->m_state->home()
                        && pmPlayerIdOf(*owner->m_state->home()) == pmPlayerIdOf(shown) && assignments)
                        co_await assignments->load();
                }(self, home, launch, controller), self);
            };
        auto *panel = new LearningAssignmentsPanel(options);
        // The controller is created without a parent, so this is where it gets an owner. From here
        // it dies with the panel, and the guarded pointers to it turn null.
        controller->setParent(panel);
        children << panel;
    } else {
        children << new ZoriEmpty(copy.text(QStringLiteral("No centre missions yet")),
                                  copy.text(QStringLiteral("You can explore games while your grown-up connects a Vuvivovo Dered.")),
                                  zoriIcon(QStringLiteral("auto_awesome")));
    }
    auto *gap = new QWidget;
    gap->setFixedHeight(20);
    children << gap;
    // Without the arcade capability the card is still added, but with an empty action.
    std::function<void()> explore;
    if (capability(home, QStringLiteral("arcade")))
        explore = [this] { ErrorZone::launch(openArcade(QStringLiteral("games")), this); };
    children << pmDestination(QStringLiteral("kidPickedCard"), text("Picked for you", "Vir jou gekies"),
                              text("These are ideas to explore. You choose what to play.",
                                   "Hierdie is idees om te verken. Jy kies wat om te speel."),
                              QStringLiteral("compass"), explore);
    children << pmDestination(QStringLiteral("kidGalaxyCard"), copy.text(QStringLiteral("My learning galaxy")),
                              text("See what you practised and choose your next step.",
                                   "Sien wat jy geoefen het en kies jou volgende stap."),
                              QStringLiteral("insights"), [this, home] { openProgressPage(home); });
    // This method returns while the page is still open, so the cleanup lives in a coroutine of its
    // own. The controller is disposed when kidPage ends, whether normally or by an exception.
    ErrorZone::launch([](QPointer<PlayerModeScreen> owner, QString title, QList<QWidget *> content,
                         QPointer<LearningAssignmentController> assignments) -> QCoro::Task<> {
        try {
            co_await owner->kidPage(title, content);
        } catch (...) {
            // The panel may already have taken the controller with it, so the pointer is tested
            // here and again on the normal path.
            if (assignments)
                assignments->dispose();
            // Passed on so that ErrorZone still sees the failure after the cleanup.
            throw;
        }
        if (assignments)
            assignments->dispose();
    }(this, copy.text(QStringLiteral("My learning missions")), children, controller), this);
}

// Works out two ids from one field. With arcadeId "a1" and sourceKind "student" both are "a1".
// With another sourceKind, and isHomeRewardPlayer false for "a1", the page gets the arcade id but
// no reward player.
void PlayerModeScreen::openStuff()
{
    if (m_state->ended() || !m_state->home())
        return;
    const QJsonObject home = *m_state->home();
    const QJsonValue arcadeValue = home.value(QStringLiteral("arcadeId"));
    const std::optional<QString> arcadeId = arcadeValue.isString() ? std::optional<QString>(arcadeValue.toString()) : std::nullopt;
    std::optional<QString> rewardPlayer;
    // The same test of source and id that prepareAppearance in the state applies; change the two
    // together, or the look and the rewards will disagree about who is eligible.
    if (arcadeId && (home.value(QStringLiteral("sourceKind")) == QJsonValue(QStringLiteral("student")) || isHomeRewardPlayer(*arcadeId)))
        rewardPlayer = arcadeId;
    if (Navigator *navigator = Navigator::of(this))
        ErrorZone::launch(navigator->push(new KidStuffScreen(m_state->api(), arcadeId, rewardPlayer),
                                          RouteSettings{QStringLiteral("/family/my-stuff"), {}}),
                          this);
}

// Opens the messages page and, unlike the other pages, reloads the home once its push has
// finished.
void PlayerModeScreen::openFamily()
{
    if (m_state->ended() || !m_state->home())
        return;
    const QJsonObject home = *m_state->home();
    const std::optional<FamilyPlayer> child = pmChildOf(home);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    auto *messages = new FamilyEngagementScreen(home.value(QStringLiteral("familyId")).toString(), pmPlayerIdOf(home),
                                                child ? child->displayName() : QString(), true);
    ZoriShell::Options options;
    options.kidMode = true;
    auto *page = new ZoriShell(text("Family", "Familie"), messages, options);
    page->setObjectName(QStringLiteral("familyMessagesPage"));
    FamilyLook::applyTo(page);
    // Passed by value into the coroutine below, because the screen may be destroyed while the
    // messages are open.
    const QPointer<PlayerModeScreen> self(this);
    ErrorZone::launch([](QPointer<PlayerModeScreen> owner, Navigator *nav, QWidget *opened) -> QCoro::Task<> {
        co_await nav->push(opened);
        // Calls load directly and not refreshLesson, so the conditions about being idle and on top
        // do not hold it back. With the default argument the cached home is shown first.
        if (owner && !owner->m_state->ended())
            co_await owner->m_state->load();
    }(self, navigator, page), this);
}

// The balance is text fixed at opening. Without known units it reads "— Revez", so an unknown
// balance is not mistaken for zero, and while offline it reads "— Revez · last confirmed".
void PlayerModeScreen::openRewardsPage()
{
    if (!m_state->home())
        return;
    const QJsonObject home = *m_state->home();
    const std::optional<FamilyPlayer> child = pmChildOf(home);
    const bool arcade = capability(home, QStringLiteral("arcade"));
    const std::optional<qint64> units = child ? child->balanceUnits() : std::nullopt;
    QString balance = (units ? RevezWallet::formatUnits(*units) : QStringLiteral("—")) + QStringLiteral(" Revez");
    if (m_state->offline())
        balance += QStringLiteral(" · last confirmed");
    std::function<void()> store;
    if (arcade)
        store = [this] { ErrorZone::launch(openArcade(QStringLiteral("store")), this); };
    QList<QWidget *> children{
        pmDestination(QStringLiteral("kidRewardsCard"), QStringLiteral("Kestrova Rewards"), balance, QStringLiteral("wallet"), store),
        pmDestination(QStringLiteral("kidStuffCard"), text("My stuff", "My goed"),
                      text("Your discoveries and achievements", "Jou ontdekkings en prestasies"), QStringLiteral("backpack"),
                      [this] { openStuff(); })};
    ErrorZone::launch(kidPage(text("Rewards", "Belonings"), children), this);
}

// The identity and two cards are there for any home; the family card depends on a capability. The
// galaxy card captures `home` so that openProgressPage can compare it with the child shown when it
// is tapped.
void PlayerModeScreen::openMePage()
{
    if (!m_state->home())
        return;
    const QJsonObject home = *m_state->home();
    const std::optional<FamilyPlayer> child = pmChildOf(home);
    QList<QWidget *> children{new FamilyIdentity(child ? child->displayName() : QString(), {}, text("Your Zoralune", "Jou Zoralune")),
                              pmDestination(QStringLiteral("kidGalaxyCard"),
                                            FamilyCopy::of(this).text(QStringLiteral("My learning galaxy")),
                                            text("See what you practised and choose your next step.",
                                                 "Sien wat jy geoefen het en kies jou volgende stap."),
                                            QStringLiteral("insights"), [this, home] { openProgressPage(home); }),
                              pmDestination(QStringLiteral("kidStuffCard"), text("My stuff", "My goed"),
                                            text("My discoveries & achievements", "My ontdekkings en prestasies"),
                                            QStringLiteral("backpack"), [this] { openStuff(); })};
    if (capability(home, QStringLiteral("familyMessages")))
        children << pmDestination(QStringLiteral("kidFamilyCard"), text("From home", "Van die huis af"),
                                  text("A little encouragement", "’n Bietjie aanmoediging"), QStringLiteral("heart"),
                                  [this] { openFamily(); });
    ErrorZone::launch(kidPage(text("Me", "Ek"), children), this);
}

// Sets the connected status without checking it, so it is meant for homes that pass
// learningFromCentre, as openWorldsPage ensures.
LearningWorld PlayerModeScreen::centreWorld(const QJsonObject &home) const
{
    const std::optional<FamilyPlayer> child = pmChildOf(home);
    LearningWorld world;
    world.name = child ? child->displayName() : QString();
    world.status = KestrovaCopy::of(this).text(QStringLiteral("provider.connected"));
    world.provider = LearningProviderIdentity::fromPlayerHome(home.toVariantMap());
    return world;
}

// Picks exactly one body. Centre learning is tested first, so a home that also has home lessons
// gets the bubbles and not the lesson card, whereas openMissionsPage shows both.
void PlayerModeScreen::openWorldsPage()
{
    if (!m_state->home())
        return;
    const QJsonObject home = *m_state->home();
    QWidget *content = nullptr;
    if (learningFromCentre(home)) {
        content = new LearningWorldBubbles({centreWorld(home)});
    } else if (capability(home, QStringLiteral("homeLessons"))) {
        content = pmDestination(QStringLiteral("kidReadingLesson"), text("Your reading lesson", "Jou leesles"),
                                text("Ready to open", "Gereed om oop te maak"), QStringLiteral("globe"),
                                [this] { ErrorZone::launch(openLesson(), this); });
    } else {
        content = new ZoriEmpty(text("No Vuvivovo Dered connected", "Geen Vuvivovo Dered gekoppel nie"),
                                text("Your parent can connect your existing learning provider.",
                                     "Jou ouer kan jou bestaande leerverskaffer koppel."),
                                zoriIcon(QStringLiteral("auto_awesome")));
    }
    ErrorZone::launch(kidPage(QStringLiteral("Vuvivovo Dereds"), {content}), this);
}
