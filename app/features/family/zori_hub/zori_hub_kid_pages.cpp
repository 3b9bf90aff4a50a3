// The child's pages of the family hub: home, "Do", "Me" and "Rewards", and the child's learning
// assignments they share.
#include "features/family/zori_hub/zori_hub.h"

#include "features/players/identity/player_portrait.h"
#include "core/error_zone.h"
#include "features/family/learning_plan/kid_learning_shelf.h"
#include "features/family/learning_plan/learning_assignment_controller.h"
#include "features/family/learning_plan/learning_assignments_panel.h"
#include "features/family/insights/learning_hub_screen.h"
#include "features/family/lesson_launch/home_lesson_card.h"
#include "features/family/kid_space/kid_home.h"
#include "kit/family/family_copy.h"
#include "kit/family/family_views.h"
#include "features/family/zori_hub/zori_controller.h"
#include "features/family/zori_hub/zori_hub_views.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_views.h"
#include "platform/routing/navigator.h"
#include "kit/zori/zori_colours.h"

#include <QJsonObject>
#include <QVBoxLayout>

namespace {

// These name ZoriColour roles for the cards the four pages build, so a change in the palette
// reaches them all. The tint goes with the card and not with its subject: "My stuff" is blue on
// "Me" and lime on "Rewards".
constexpr QRgb kZkpBlue = ZoriColour::sky;
constexpr QRgb kZkpPeach = ZoriColour::rewards;
constexpr QRgb kZkpPurple = ZoriColour::accent;
constexpr QRgb kZkpLime = ZoriColour::child;

// The presentation's "player"."avatar" when it is text, else "".
QString zkpAvatar(const ZoriController *c)
{
    // Each missing step ends in the empty string: no presentation returns here, and a missing
    // "player" gives an empty map whose "avatar" is an invalid variant.
    if (!c->presentation)
        return {};
    const QVariant avatar = c->presentation->value(QStringLiteral("player")).toMap().value(QStringLiteral("avatar"));
    // The type is tested first because QVariant::toString would also turn a number into text: an
    // avatar of 7 gives "" here and not "7".
    return avatar.typeId() == QMetaType::QString ? avatar.toString() : QString();
}

// Runs `work` on the hub's state while it lives.
FamilyAction zkpRun(ZoriHubState *s, std::function<void(ZoriHubState &)> work)
{
    // The action is kept by a widget and runs on a later tap, so it holds a QPointer, which turns
    // null when the state is destroyed. A captured raw pointer would dangle then.
    return [state = QPointer<ZoriHubState>(s), work = std::move(work)] {
        if (state)
            work(*state);
    };
}

// Launches a flow of the hub's state while it lives.
FamilyAction zkpLaunch(ZoriHubState *s, std::function<QCoro::Task<>(ZoriHubState &)> flow)
{
    // Same guard as zkpRun, for work that is a coroutine. The check covers the moment of the tap
    // only; a flow that goes on after a wait has to look after its own state.
    return [state = QPointer<ZoriHubState>(s), flow = std::move(flow)] {
        if (state)
            ErrorZone::launch(flow(*state), state);
    };
}

// The centre lesson card the home and "Do" share: opened only while unlocked and no launch runs,
// busy while it prepares or a launch runs.
QWidget *zkpLessonCard(ZoriHubState *s, QWidget *parent)
{
    const ZoriHubInputs &in = s->inputs();
    FamilyAction open;
    // An empty action stands for "cannot open now". While a launch runs the card gets both an
    // empty action and the busy flag; when only `locked` is set it gets the empty action, and busy
    // then depends on homeLessonPreparing alone.
    if (!s->c->locked && !s->launching)
        open = zkpLaunch(s, [](ZoriHubState &hub) { return hub._openCurrentLesson(); });
    auto *card = new HomeLessonCard(in.homeLesson, open, in.homeLessonCached, in.homeLessonPreparing || s->launching,
                                    in.learningWorld ? in.learningWorld->provider : std::nullopt, parent);
    return card;
}

// Builds the home page from top to bottom. zoriHubColumn returns the page and fills `column` with
// its layout, so it must run before any card is added. The lesson card, the shelf and the
// leaderboard depend on the host's callbacks; the KidHome block and the galaxy card are always
// added.
QWidget *zkpHome(ZoriHubState *s, const FamilyCopy &copy, QWidget *parent)
{
    const ZoriHubInputs &in = s->inputs();
    const ZoriController *c = s->c;
    QVBoxLayout *column = nullptr;
    QWidget *page = zoriHubColumn(parent, QStringLiteral("hub-page-Home"), column);
    // 1.
    if (in.onOpenLesson)
        column->addWidget(zkpLessonCard(s, page));
    // 2. The schedule way always shows: the calendar action is always given.
    KidHomeInputs home;
    home.name = s->_childName();
    home.avatar = zkpAvatar(c);
    // `confirmed` drives two fields that must agree: unconfirmed data shows "See what’s ready for
    // you" and sets `saved` below, confirmed data shows "Ready for your next adventure" and clears
    // it.
    home.status = copy.text(c->confirmed ? QStringLiteral("Ready for your next adventure") : QStringLiteral("See what’s ready for you"));
    home.grade = in.schoolGrade;
    home.wallet = in.wallet;
    home.xp = in.xp;
    home.revez = s->_revez();
    home.saved = !c->confirmed;
    // The words passed to _go here and in the next two actions are the ones kidPageContent
    // compares the tab with, case included. Rename a page in both places.
    home.onMissions = zkpRun(s, [](ZoriHubState &hub) { hub._go(QStringLiteral("Do")); });
    home.onRewards = zkpRun(s, [](ZoriHubState &hub) { hub._go(QStringLiteral("Rewards")); });
    home.onHero = zkpRun(s, [](ZoriHubState &hub) { hub._go(QStringLiteral("Me")); });
    home.onPlay = zkpLaunch(s, [](ZoriHubState &hub) { return hub._openLearning(); });
    home.onCalendar = zkpRun(s, [](ZoriHubState &hub) { hub._openCalendar(); });
    column->addWidget(new KidHome(home, page));
    // 3.
    column->addWidget(zoriHubCard(QStringLiteral("kid-learning-galaxy"), copy.text(QStringLiteral("My learning galaxy")),
                              copy.text(QStringLiteral("Tap a colour. Explore your games, rounds and discoveries.")), QStringLiteral("ring_chart"),
                              kZkpBlue, c->locked ? FamilyAction() : zkpRun(s, [](ZoriHubState &hub) { hub._progressDetails(); }),
                              page));
    // 4.
    if (in.onPacks || in.onChecks) {
        // The shelf starts from the host's learning data and prefers the presentation's own. Only
        // a real map replaces it: an empty "learning" map still wins over the host's data, while a
        // missing key or a list leaves the host's data in place.
        std::optional<QVariantMap> learning = in.learning;
        if (c->presentation) {
            const QVariant own = c->presentation->value(QStringLiteral("learning"));
            if (own.typeId() == QMetaType::QVariantMap)
                learning = own.toMap();
        }
        // `onOpenItem` and `onPlayPick` stay unset when the host gives no matching callback. The
        // host's callback is copied into the closure because `in` is a local reference that ends
        // with this function, long before the tap.
        KidLearningShelf::Actions actions;
        actions.onSeeAllPacks = in.onPacks;
        actions.onSeeAllChecks = in.onChecks;
        if (in.onOpenArcadeItem)
            actions.onOpenItem = [state = QPointer<ZoriHubState>(s), open = in.onOpenArcadeItem](const QString &kind, const QString &id) {
                if (state)
                    ErrorZone::launch(open(kind, id), state);
            };
        if (in.onSavedPractice)
            actions.onPlayPick = [state = QPointer<ZoriHubState>(s)](const QString &game, int band, const QString &language) {
                // The last argument is false for a game the child picked, as for a replayed round
                // in _kidProgress; the assignments panel on "Do" passes true for assigned work.
                if (state)
                    ErrorZone::launch(state->_playKidGame(game, band, language, false), state);
            };
        column->addWidget(new KidLearningShelf(learning, actions, page));
    }
    // 5.
    if (in.onLeaderboard)
        column->addWidget(zoriHubCard(QStringLiteral("kid-leaderboard"), copy.text(QStringLiteral("Leaderboard")),
                                  copy.text(QStringLiteral("Your learning journey")),
                                  QStringLiteral("trophy"), kZkpLime, in.onLeaderboard, page));
    column->addStretch(1);
    return page;
}

// Builds the "Do" page: the lesson with its heading, then either the assignments panel or an empty
// notice, then the child's free choices. The notice appears only when the host gives neither
// centreLearning nor learningWorld, so the middle section is never blank.
QWidget *zkpDo(ZoriHubState *s, const FamilyCopy &copy, QWidget *parent)
{
    const ZoriHubInputs &in = s->inputs();
    QVBoxLayout *column = nullptr;
    QWidget *page = zoriHubColumn(parent, QStringLiteral("hub-page-Do"), column);
    // 1.
    if (in.onOpenLesson) {
        column->addWidget(new ZoriSection(copy.text(s->_learningFromCentre() ? QStringLiteral("Your centre lesson")
                                                                             : QStringLiteral("Your reading lesson")),
                                          QString(), {}, page));
        column->addWidget(zkpLessonCard(s, page));
    }
    // 2.
    if (in.centreLearning || in.learningWorld) {
        // The panel carries the section's heading.
        LearningAssignmentsPanel::Play play;
        if (in.onAssignedPractice)
            play = [state = QPointer<ZoriHubState>(s)](const QJsonObject &item) {
                // The fields are read leniently, as QJsonValue does: a missing "gameId" or
                // "language" becomes "", and a "difficulty" that is absent, a string such as "3"
                // or a fraction such as 2.5 becomes 0.
                if (state)
                    ErrorZone::launch(state->_playKidGame(item.value(QStringLiteral("gameId")).toString(),
                                                          item.value(QStringLiteral("difficulty")).toInt(),
                                                          item.value(QStringLiteral("language")).toString(), true),
                                      state);
            };
        LearningAssignmentsPanel::Options options;
        options.client = s->c->repository;
        // The same path is written in ZoriHubState::assignments(), which creates the controller
        // handed over below. Change both together, or the panel and its controller would name
        // different sources.
        options.assignmentsPath = QStringLiteral("/learning/assignments-v1");
        options.kidMode = true;
        options.playerId = s->c->playerId;
        options.onPlayAssignment = play;
        // The controller belongs to the state and not to this page. The page is built anew on each
        // redraw, and taking the shared controller keeps a redraw from creating another one and
        // launching its load again.
        options.controller = s->assignments();
        auto *panel = new LearningAssignmentsPanel(options, page);
        column->addWidget(panel);
    } else {
        auto *empty = new ZoriEmpty(copy.text(QStringLiteral("No centre missions yet")),
                                    copy.text(QStringLiteral("You can explore games while your grown-up connects a Vuvivovo Dered.")),
                                    zoriIcon(QStringLiteral("sparkle")), page);
        empty->setObjectName(QStringLiteral("hub-kid-no-missions"));
        column->addWidget(empty);
    }
    // 3.
    column->addSpacing(20);
    column->addWidget(new ZoriSection(copy.text(QStringLiteral("Choose your own adventure")), QString(), {}, page));
    // 4.
    column->addWidget(zoriHubCard(QStringLiteral("kid-picked"), copy.text(QStringLiteral("Picked for you")),
                              copy.text(QStringLiteral("These are ideas to explore. You choose what to play.")), QStringLiteral("compass"),
                              kZkpBlue,
                              in.onOpenLearning ? zkpLaunch(s, [](ZoriHubState &hub) { return hub._openLearning(); }) : FamilyAction(),
                              page));
    // 5.
    column->addWidget(zoriHubCard(QStringLiteral("kid-do-galaxy"), copy.text(QStringLiteral("My learning galaxy")),
                              copy.text(QStringLiteral("See what you practised and choose your next step.")), QStringLiteral("insights"), kZkpBlue,
                              zkpRun(s, [](ZoriHubState &hub) { hub._progressDetails(); }), page));
    column->addStretch(1);
    return page;
}

// Builds the "Me" page. The identity and the progress card are always there; "My stuff" and "From
// home" appear only when the host gives their callbacks.
QWidget *zkpMe(ZoriHubState *s, const FamilyCopy &copy, QWidget *parent)
{
    const ZoriHubInputs &in = s->inputs();
    QVBoxLayout *column = nullptr;
    QWidget *page = zoriHubColumn(parent, QStringLiteral("hub-page-Me"), column);
    // 1.
    const QString name = s->_childName();
    const QString avatar = zkpAvatar(s->c);
    // A child without a wallet gets a default one, so the portrait can always be built. Wallet,
    // avatar and name are captured by value below, since FamilyIdentity receives a callable and
    // supplies the portrait's owner itself when it calls it.
    const RevezWallet wallet = in.wallet.value_or(RevezWallet());
    column->addWidget(new FamilyIdentity(name,
                                         [wallet, avatar, name](QWidget *owner) -> QWidget * {
                                             return new PlayerPortrait(wallet, avatar, name, FamilyIdentity::kPortraitSize,
                                                                       QColor::fromRgba(FamilyIdentity::kRing), owner);
                                         },
                                         copy.text(QStringLiteral("Your Zoralune")), page));
    // 2.
    column->addWidget(zoriHubCard(QStringLiteral("kid-progress"), copy.text(QStringLiteral("My progress")),
                                  copy.text(QStringLiteral("See how far you’ve come")),
                              QStringLiteral("trophy"), kZkpPeach, zkpRun(s, [](ZoriHubState &hub) { hub._progressDetails(); }), page));
    // 3.
    if (in.onMyStuff)
        column->addWidget(zoriHubCard(QStringLiteral("kid-my-stuff"), copy.text(QStringLiteral("My stuff")),
                                      copy.text(QStringLiteral("My discoveries & favourite things")),
                                  QStringLiteral("backpack"), kZkpBlue, in.onMyStuff, page));
    // 4. Shown for the host's messages action, but it opens the hub's own encouragement page.
    if (in.onFamilyMessages)
        column->addWidget(zoriHubCard(QStringLiteral("kid-from-home"), copy.text(QStringLiteral("From home")),
                                      copy.text(QStringLiteral("A little encouragement")),
                                  QStringLiteral("heart"), kZkpPurple, zkpRun(s, [](ZoriHubState &hub) { hub._messages(); }), page));
    column->addStretch(1);
    return page;
}

QWidget *zkpRewards(ZoriHubState *s, const FamilyCopy &copy, QWidget *parent)
{
    const ZoriHubInputs &in = s->inputs();
    QVBoxLayout *column = nullptr;
    QWidget *page = zoriHubColumn(parent, QStringLiteral("hub-page-Rewards"), column);
    // 1.
    KidWallet::Options wallet;
    // XP, Revez and the saved mark come from the same sources as on the home page, so both pages
    // show the same balances for one state.
    wallet.xp = in.xp;
    wallet.revez = s->_revez();
    wallet.saved = !s->c->confirmed;
    column->addWidget(new KidWallet(wallet, page));
    // 2.
    FamilyAction store;
    // The candyshop card is always shown; without the host's callback, or while locked, it gets an
    // empty action. The Team shop card below follows the lock alone, as it opens a flow of the
    // hub.
    if (in.onOpenStore && !s->c->locked)
        store = [state = QPointer<ZoriHubState>(s), open = in.onOpenStore] {
            if (state)
                ErrorZone::launch(open(), state);
        };
    column->addWidget(zoriHubCard(QStringLiteral("kid-candyshop"), copy.text(QStringLiteral("Zoralune candyshop")),
                              copy.text(QStringLiteral("Revez looks and XP discoveries. Come explore!")), QStringLiteral("shop"), kZkpPurple, store,
                              page));
    // The family's Team shop: rewards from the parent bought with earned Reduz, beside the looks.
    column->addWidget(zoriHubCard(QStringLiteral("kid-team-shop"), copy.text(QStringLiteral("My Team’s shop")),
                                  copy.text(QStringLiteral("Spend your Reduz on rewards from your parent.")), QStringLiteral("gift"),
                                  kZkpPeach, s->c->locked ? FamilyAction() : zkpLaunch(s, [](ZoriHubState &hub) { return hub._teamShop(); }),
                                  page));
    // 3.
    if (in.onMyStuff)
        column->addWidget(zoriHubCard(QStringLiteral("kid-rewards-stuff"), copy.text(QStringLiteral("My stuff")),
                                  copy.text(QStringLiteral("Your discoveries and achievements")), QStringLiteral("backpack"), kZkpLime, in.onMyStuff,
                                  page));
    column->addStretch(1);
    return page;
}

} // namespace

LearningAssignmentController *ZoriHubState::assignments()
{
    // Created on first use, then returned to each later caller. The member is set before the load
    // is launched, so a call that arrives during the load finds this controller and makes no
    // second one. The load is launched only here, and not for a closed state.
    if (!_assignments) {
        _assignments = new LearningAssignmentController(c->repository, QStringLiteral("/learning/assignments-v1"), this);
        if (!closed())
            ErrorZone::launch(_assignments->load(), this);
    }
    return _assignments;
}

QCoro::Task<> ZoriHubState::_kidProgress()
{
    Navigator *navigator = m_host ? Navigator::of(m_host) : nullptr;
    // The controller and the host's inputs can name different children for a while. If the
    // controller still holds player "a" and the inputs already say "b", nothing opens, so one
    // child's insights are not shown under the other's hub.
    if (!navigator || m_closed || c->locked || c->playerId != m_inputs.playerId)
        co_return;
    // The child is fixed by value when the page opens; the replay action compares against this
    // copy later.
    const QString player = c->playerId;
    LearningHubScreen::Options options;
    options.client = c->repository;
    options.learningPath = QStringLiteral("/learning");
    options.view = QStringLiteral("insights");
    options.kidMode = true;
    options.kidPlayerId = player;
    options.kidName = _childName();
    if (m_inputs.onSavedPractice)
        options.onReplayRound = [self = QPointer<ZoriHubState>(this), player](QJsonObject pick) -> QCoro::Task<> {
            // The page can outlive the conditions it was opened under, so they are tested again at
            // each replay. Both ids must still equal the child the page was opened for: opened for
            // "a", a replay does nothing once either says "b".
            if (!self || self->m_closed || self->c->locked || self->c->playerId != player || self->m_inputs.playerId != player)
                return []() -> QCoro::Task<> { co_return; }();
            // This lambda has no co_await or co_return of its own; it passes on the task of
            // _playKidGame. Its captures are therefore not needed after it returns, which would
            // change if it were made a coroutine.
            return self->_playKidGame(pick.value(QStringLiteral("gameId")).toString(), pick.value(QStringLiteral("difficulty")).toInt(),
                                      pick.value(QStringLiteral("language")).toString(), false);
        };
    auto *page = new LearningHubScreen(std::move(options));
    // Recorded before the push, because the code after co_await runs only once the push has
    // finished. Nothing of the state is touched after that wait.
    m_lastPage = page;
    co_await navigator->push(page, RouteSettings{QStringLiteral("/family/learning"), QVariant()});
}

// Each call builds a new page from the current state, so the pages keep no data of their own
// between redraws.
QWidget *ZoriHub::kidPageContent(QWidget *parent)
{
    const QString &tab = m_state->_tab;
    // The page is not in the hub yet: its texts follow the hub's language.
    const FamilyCopy copy = FamilyCopy::of(this);
    if (tab == QLatin1String("Home"))
        return zkpHome(m_state, copy, parent);
    if (tab == QLatin1String("Do"))
        return zkpDo(m_state, copy, parent);
    if (tab == QLatin1String("Me"))
        return zkpMe(m_state, copy, parent);
    if (tab == QLatin1String("Rewards"))
        return zkpRewards(m_state, copy, parent);
    // A tab outside these four words yields no widget, so the caller has to accept null.
    return nullptr;
}
