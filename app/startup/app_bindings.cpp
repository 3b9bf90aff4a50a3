/*
 * Connects feature modules that call each other through hooks. installAppBindings() fills
 * process-wide slots for the database, the sync, the navigation, the family kit and the family
 * hub; the functions above it are what those slots run. Control later flows the other way: a
 * feature calls its hook, and the code here builds a page or forwards to a repository. Pages
 * receive loosely typed argument maps or input structs, and callbacks that may outlive a screen or
 * hub hold it by QPointer. The bindings have to be in place before the features use them.
 */
#include "startup/app_bindings.h"

#include "startup/app_routes.h"
#include "startup/arcade_game_screen_makers.h"
#include "features/rewards/ledger/rewards/arcade_cloud_database.h"
#include "backend/session/sync_scope.h"
#include "data/database/database_hooks.h"
#include "features/centre/dashboard/roster/data/weekly_roster_cache.h"
#include "features/centre/dashboard/services/catchup_storage.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/players/identity/player_portrait.h"
#include "core/error_zone.h"
#include "features/family/lesson_launch/child_lesson_launch.h"
#include "features/family/devices/player_reconnect_screen.h"
#include "features/family/calendar/shared_calendar_screen.h"
#include "features/family/calendar/shared_calendar_store.h"
#include "features/family/kid_mode/kid_mode_actions.h"
#include "features/family/practice/player_practice_workspace.h"
#include "features/family/devices/player_devices_screen.h"
#include "features/family/kid_mode/player_mode_screen.h"
#include "features/family/kid_mode/player_mode_screen_state.h"
#include "features/family/hub/family_card_action_screen.h"
#include "features/family/hub/family_hub_screen.h"
#include "features/family/team_shop/kid_appearance_controller.h"
#include "features/family/team_shop/team_shop_screen.h"
#include "features/family/zori_hub/zori_controller.h"
#include "features/family/zori_hub/zori_hub.h"
#include "features/family/zori_hub/zori_mission_copy.h"
#include "kit/zori/zori_presentation_cache.h"
#include "kit/family/family_picture.h"
#include "kit/family/family_views.h"
#include "kit/family/parent_feedback.h"
#include "features/services/app_services/arcade_audio_service.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "features/rewards/ledger/rewards/arcade_cloud_store.h"
#include "features/rewards/ledger/rewards/arcade_progress_changes.h"
#include "features/rewards/ledger/rewards/lesson_reward_coordinator.h"
#include "features/rewards/ledger/rewards/lesson_reward_journal.h"
#include "features/rewards/ledger/rewards/reward_account_store.h"
#include "features/rewards/ledger/rewards/reward_command_store.h"
#include "features/rewards/ledger/rewards/word_reward_journal.h"
#include "features/records/schedule/parent_centre_schedule_repository.h"
#include "features/records/student_sync/centre_roster_repository.h"
#include "features/records/student_sync/student_report_card_sync_repository.h"
#include "features/records/student_sync/student_results_cloud_repository.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "screens/parent_dashboard/accepted_parent_dashboard_screen.h"
#include "screens/registration/registration_return_actions.h"
#include "backend/sync/node_sync_hooks.h"
#include "kit/ui/app_nav.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace {
// Queues the difference between two progress snapshots for the cloud. It writes through the
// caller's transaction, so the queued entry is committed or rolled back with the progress itself.
// Equal snapshots that give no changes queue nothing.
QCoro::Task<> queueArcadeProgress(SqliteTransaction txn, QString studentSlug, QString gameId, QVariantMap before,
                                  QVariantMap after)
{
    const QVariantList changes = arcadeProgressChanges(before, after);
    if (!changes.isEmpty())
        co_await ArcadeCloudDatabase::queueArcadeCloud(txn, studentSlug, ArcadeCloudOperation::progress(gameId, changes));
}

// Unlike plain progress, a round is queued even when the change list is empty, because its event
// id, XP and metrics must still be sent.
QCoro::Task<> queueArcadeRound(SqliteTransaction txn, QString studentSlug, QString gameId, QString eventId, int xp,
                               QVariantMap metrics, QVariantMap before, QVariantMap after)
{
    co_await ArcadeCloudDatabase::queueArcadeCloud(
        txn, studentSlug, ArcadeCloudOperation::round(gameId, eventId, xp, metrics, arcadeProgressChanges(before, after)));
}

QCoro::Task<> recoverLessonRewards()
{
    // The coordinator lives in the coroutine's frame and so lasts until the recovery it runs has
    // finished.
    LessonRewardCoordinator coordinator;
    co_await coordinator.recoverPending();
}

QCoro::Task<> markRewardsUpgradeRequired(QString learner, std::optional<QString> syncScope)
{
    // A sync scope that gives no account key leaves nothing to mark, and the call ends quietly.
    if (const std::optional<QString> key = RewardAccountStore::scopeKeyFromSyncScope(syncScope))
        co_await RewardAccountStore::instance().markUpgradeRequired(learner, *key);
}

// The family kit's interface cue and the views it draws from the arcade: one game sound service
// kept for the process, the catalogue's pictures and the empty-wallet portrait.
void bindFamilyKit()
{
    // The inner static delays creating the service until the first cue, so binding alone starts no
    // audio. Both hooks below get the same service, which lets the stop hook reach the sound the
    // press hook started.
    static const auto familyAudio = [] {
        static const std::shared_ptr<ArcadeAudioService> s_service = ArcadeAudioService::forGame();
        return s_service;
    };
    ParentFeedback::setCueHooks([] { ErrorZone::launch(familyAudio()->playFactoryCue(QStringLiteral("press"), 18)); },
                                [] { ErrorZone::launch(familyAudio()->stopFactoryAudio()); });
    FamilyPictureHooks::instance().game = [](const QString &gameId) -> std::optional<FamilyGameArt> {
        const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(gameId);
        // An id the catalogue does not know gives no art at all, as opposed to art with an empty
        // image.
        if (!game)
            return std::nullopt;
        QString image = game->image;
        // Catalogue images may lack the resource prefix: "images/a.png" becomes ":/images/a.png",
        // while a path that already starts with ":" and an empty one stay as they are.
        if (!image.isEmpty() && !image.startsWith(QLatin1Char(':')))
            image.prepend(QStringLiteral(":/"));
        return FamilyGameArt{game->title, image};
    };
    FamilyViewHooks::instance().emptyPortrait = [](const QString &name, int size, const QColor &ring, QWidget *parent) -> QWidget * {
        return new PlayerPortrait(RevezWallet(), std::nullopt, name, size, ring, parent);
    };
}

// The family hub for a parent: one family's child, the family's own link capability.
ZoriHubInputs parentHubInputs(const FamilySummary &family, const QString &playerId, const QString &name)
{
    ZoriHubInputs inputs;
    inputs.familyId = family.id;
    inputs.playerId = playerId;
    inputs.playerName = name;
    inputs.initialTab = QStringLiteral("Home");
    // One family flag decides both things: whoever may link players is also offered Kid Mode.
    inputs.canLinkPlayers = family.linkPlayers;
    inputs.offerKidMode = family.linkPlayers;
    return inputs;
}

// A family card action's page: the devices page ("login" opens it on a new code), the Team shop,
// the practice workspace sending a mission for the card's game ("challenge"), else the family hub
// opened on the action.
QWidget *familyCardPage(const FamilyCardPageRequest &request)
{
    // Both actions open the same page; the last argument is true for "login" alone.
    if (request.action == QLatin1String("login") || request.action == QLatin1String("devices"))
        return new PlayerDevicesScreen(request.family.id, request.playerId, request.name, request.client,
                                       request.action == QLatin1String("login"));
    if (request.action == QLatin1String("team-shop") || request.action == QLatin1String("rewards")) {
        // No hub stands behind this page, so the shop is told to close the client it is given.
        // teamShopPage() below lends a hub's client and leaves that flag alone.
        TeamShopInputs shop;
        shop.client = request.client;
        shop.shopPath = FamilyRepository::path({request.family.id, QStringLiteral("team-shop")});
        shop.manageMode = true;
        shop.closesClient = true;
        return new TeamShopScreen(std::move(shop));
    }
    // The workspace takes over the request's client here, whereas the "/family/practice-workspace"
    // route lends the hub's client and does not set ownsClient.
    if (request.action == QLatin1String("challenge"))
        return new PlayerPracticeWorkspace(PracticeWorkspaceInputs{.client = request.client,
                                                                   .familyId = request.family.id,
                                                                   .playerId = request.playerId,
                                                                   .childName = request.name,
                                                                   .ownsClient = true,
                                                                   .missionMode = true,
                                                                   .initialTab = 1,
                                                                   .initialGame = request.missionGame,
                                                                   .learnerSlug = request.studentSlug,
                                                                   .cloudId = request.cloudId});
    // Every action not handled above ends here and is passed on as the hub's initial action, so a
    // new action needs no branch unless it has a page of its own.
    ZoriHubInputs inputs = parentHubInputs(request.family, request.playerId, request.name);
    inputs.repository = request.client;
    inputs.centreLearning = request.source.value(QStringLiteral("kind")) == QLatin1String("student");
    inputs.initialAction = request.action;
    return new ZoriHub(std::move(inputs));
}

// "Family missions" on the family members page: the hub on the child shown last for the family,
// else the first member.
QWidget *familyMissionsHub(const FamilySummary &family, const QList<FamilyPlayer> &players)
{
    // Without a child there is nothing to open, and the null result tells the caller so.
    if (players.isEmpty())
        return nullptr;
    // The first member is the fallback and a match replaces it. With members p1, p2 and p3, a
    // remembered p2 opens p2, while a remembered p9 that is no longer in the family opens p1.
    const FamilyPlayer *chosen = &players.first();
    if (const std::optional<QString> last = ZoriFamilySelection::last(family.id))
        for (const FamilyPlayer &player : players)
            if (player.playerId() == *last)
                chosen = &player;
    ZoriHubInputs inputs = parentHubInputs(family, chosen->playerId(), chosen->displayName());
    // The hub gets its own shared copy of the list, because `players` is just borrowed for this
    // call.
    inputs.children = std::make_shared<const QList<FamilyPlayer>>(players);
    return new ZoriHub(std::move(inputs));
}

// Runs `run` on the child's home screen while it stands (`run` is kept in the coroutine's frame).
template<typename Run>
QCoro::Task<> onKidScreen(QPointer<PlayerModeScreen> page, Run run)
{
    // A screen that is already gone turns the launch into a task that completes without doing
    // anything.
    if (page)
        co_await run(*page);
}

// The child's home as the family hub in kid mode: the home's figures and every launch of the
// child's home screen.
ZoriHubInputs kidHubInputs(PlayerModeScreen &screen)
{
    const PlayerModeScreenState &state = screen.state();
    // Before the home has loaded this is an empty object, so the lookups below fall back to empty
    // text, false or an unset value rather than failing.
    const QJsonObject home = state.home().value_or(QJsonObject());
    const QPointer<PlayerModeScreen> page(&screen);
    ZoriHubInputs inputs;
    inputs.kidMode = true;
    inputs.initialTab = QStringLiteral("Home");
    inputs.playerId = home.value(QStringLiteral("playerId")).toString();
    // An absent or empty id leaves the field unset, so the hub does not get an empty id as if it
    // were a real one.
    if (const QString arcade = home.value(QStringLiteral("arcadeId")).toString(); !arcade.isEmpty())
        inputs.arcadeId = arcade;
    inputs.centreLearning = PlayerModeScreen::learningFromCentre(home);
    // A home that cannot be read as a player must not cost the child the whole hub: the name,
    // grade, XP, balance and wallet then keep their defaults, and the launches below are still set
    // up.
    try {
        const FamilyPlayer child = FamilyPlayer::fromJson(home);
        inputs.playerName = child.displayName();
        inputs.schoolGrade = child.schoolGrade();
        inputs.xp = child.xp();
        inputs.revezUnits = child.balanceUnits();
        // Both the controller and its wallet may be missing, for instance before the wallet has
        // loaded, and the hub's default wallet then stays.
        if (const KidAppearanceController *look = state.look(); look && look->wallet())
            inputs.wallet = *look->wallet();
    } catch (...) {
    }
    // The type test leaves the lesson unset when the home has no lesson or a null one.
    if (const QJsonValue lesson = home.value(QStringLiteral("homeLesson")); lesson.isObject())
        inputs.homeLesson = lesson.toObject().toVariantMap();
    inputs.homeLessonCached = state.offline();
    inputs.homeLessonPreparing = state.busy();
    if (inputs.centreLearning)
        inputs.learningWorld = screen.centreWorld(home);
    if (const QJsonValue learning = home.value(QStringLiteral("learning")); learning.isObject())
        inputs.learning = learning.toObject().toVariantMap();

    // Each launch runs on the screen while it stands; a launch of a gone screen ends at once.
    const auto task = [page](auto run) -> ZoriHubTask { return [page, run] { return onKidScreen(page, run); }; };
    const auto plain = [page](auto run) -> std::function<void()> {
        return [page, run] {
            if (page)
                run(*page);
        };
    };
    // Builds a launch for one arcade tab: arcade("store") returns a task that calls
    // openArcade("store") when the hub runs it, not now.
    const auto arcade = [task](QString tab) {
        return task([tab](PlayerModeScreen &s) { return s.openArcade(tab); });
    };
    inputs.onOpenLearning = arcade(QStringLiteral("games"));
    inputs.onOpenStore = arcade(QStringLiteral("store"));
    // These hub callbacks return nothing to wait on, so the coroutine is handed to ErrorZone with
    // the screen as its context.
    inputs.onPacks = plain([](PlayerModeScreen &s) { ErrorZone::launch(s.openArcade(QStringLiteral("packs")), &s); });
    inputs.onChecks = plain([](PlayerModeScreen &s) { ErrorZone::launch(s.openArcade(QStringLiteral("checks")), &s); });
    inputs.onLeaderboard =
        plain([](PlayerModeScreen &s) { ErrorZone::launch(s.openArcade(QStringLiteral("leaderboard")), &s); });
    // The saved and the assigned practice differ in one flag, which is bound here; the game, level
    // and language come from the hub at the time of the launch.
    const auto practice = [page](bool assigned) {
        return [page, assigned](QString game, int level, QString language) {
            return onKidScreen(page, [game, level, language, assigned](PlayerModeScreen &s) -> QCoro::Task<> {
                // The home is read again at launch time, since it may have changed or gone since
                // these inputs were made. Without one, a task that is already finished is
                // returned, so the caller can await it as usual.
                if (!s.state().home())
                    return []() -> QCoro::Task<> { co_return; }();
                return s.playAtLevel(*s.state().home(), game, level, language, assigned);
            });
        };
    };
    inputs.onSavedPractice = practice(false);
    inputs.onAssignedPractice = practice(true);
    // A pack and a check travel in different parameters of openArcade(). ("pack", "p3") opens the
    // "packs" tab with p3 as second argument, ("check", "c1") opens "checks" with the second
    // argument empty and c1 as third. Any other kind is itself the tab name, and the id is then
    // ignored.
    inputs.onOpenArcadeItem = [page](QString kind, QString id) {
        return onKidScreen(page, [kind, id](PlayerModeScreen &s) {
            if (kind == QLatin1String("pack"))
                return s.openArcade(QStringLiteral("packs"), id);
            if (kind == QLatin1String("check"))
                return s.openArcade(QStringLiteral("checks"), std::nullopt, id);
            return s.openArcade(kind);
        });
    };
    inputs.onMyStuff = plain([](PlayerModeScreen &s) { s.openStuff(); });
    // The callback stays unset unless the child's home grants the capability, and the same holds
    // for the family messages below.
    if (PlayerModeScreen::capability(home, QStringLiteral("homeLessons")))
        inputs.onOpenLesson = task([](PlayerModeScreen &s) { return s.openLesson(); });
    if (PlayerModeScreen::capability(home, QStringLiteral("familyMessages")))
        inputs.onFamilyMessages = plain([](PlayerModeScreen &s) { s.openFamily(); });
    // While the exit from Kid Mode is under way, neither way out is offered, so a second one
    // cannot be started on top of it. The return to parent mode further requires that Kid Mode is
    // locked.
    if (!state.exitingKidMode()) {
        inputs.onSignOut = plain([](PlayerModeScreen &s) { s.signOutOfDevice(); });
        if (state.kidModeLocked())
            inputs.onParentMode = plain([](PlayerModeScreen &s) { ErrorZone::launch(s.exitKidMode(), &s); });
    }
    return inputs;
}

// Gives the child's home its hub. When the current view is already a hub for the same child, it
// receives the new inputs and the same pointer is returned; another child, another kind of widget
// or no view at all gets a new hub.
QWidget *kidHubView(PlayerModeScreen &screen, QWidget *current)
{
    ZoriHubInputs inputs = kidHubInputs(screen);
    if (auto *hub = qobject_cast<ZoriHub *>(current); hub && hub->state()->inputs().playerId == inputs.playerId) {
        hub->setInputs(std::move(inputs));
        return hub;
    }
    return new ZoriHub(std::move(inputs));
}

// The Team shop the family hub opens, on the hub's own client (the shop leaves it open); the hub
// reloads on return when the shop reports a change. The child's view also gets the child's
// wallet, the arcade store's looks and, outside Kid Mode, the way to the Revez store.
QWidget *teamShopPage(const QVariantMap &arguments)
{
    // The hub travels through the map as a plain QObject pointer. A missing entry or an object of
    // another type casts to null, and no shop is opened because there would be no client to give
    // it.
    auto *hub = qobject_cast<ZoriHubState *>(arguments.value(QStringLiteral("hub")).value<QObject *>());
    if (!hub)
        return nullptr;
    const ZoriHubInputs &given = hub->inputs();
    TeamShopInputs inputs;
    inputs.client = hub->c->repository;
    inputs.shopPath = arguments.value(QStringLiteral("path")).toString();
    inputs.manageMode = arguments.value(QStringLiteral("parent")).toBool();
    inputs.kidMode = arguments.value(QStringLiteral("kidMode")).toBool();
    inputs.create = arguments.value(QStringLiteral("create")).toBool();
    // Wording that is not a map is left out, and the shop keeps its default.
    if (const QVariant copy = arguments.value(QStringLiteral("copy")); copy.typeId() == QMetaType::QVariantMap)
        inputs.copy = copy.toMap();
    inputs.xp = arguments.value(QStringLiteral("xp")).toLongLong();
    // The shop's callbacks can run after the hub has been closed, so they watch it instead of
    // holding a raw pointer.
    const QPointer<ZoriHubState> owner(hub);
    inputs.onChanged = [owner] {
        if (owner)
            owner->noteChange();
    };
    inputs.wallet = given.wallet;
    // The catalogue is keyed by the arcade id, so without an id no loader is set. With one,
    // nothing is fetched until the shop calls it.
    if (const QString arcadeId = arguments.value(QStringLiteral("arcadeId")).toString(); !arcadeId.isEmpty()) {
        inputs.arcadeId = arcadeId;
        inputs.loadStoreCatalogue = [arcadeId] { return ArcadeCloudService::instance().store().storeCatalogue(arcadeId); };
    }
    if (!inputs.kidMode && given.onOpenStore) {
        // `given` refers to the hub's own inputs, which can be replaced or destroyed later. The
        // callback therefore keeps a copy of the launch.
        const ZoriHubTask open = given.onOpenStore;
        inputs.openRevezStore = [owner, open] {
            if (owner)
                ErrorZone::launch(open(), owner);
        };
    }
    return new TeamShopScreen(std::move(inputs));
}

// The family card actions, the family hub and the child's home reach each other and Kid Mode here.
// The calendar's open action: the hub that opened the calendar opens the item, while it exists.
QCoro::Task<> openCalendarItem(QPointer<ZoriHubState> hub, QVariantMap entry)
{
    if (hub)
        co_await hub->_openCalendarItem(std::move(entry));
}

void bindFamilyHub()
{
    FamilyCardActionHooks &card = FamilyCardActionHooks::instance();
    card.startSharedPhone = [](QWidget *context, QString familyId, QString playerId,
                               std::optional<ChildLearningIntent> intent, QString name) {
        return KidModeActions::enter(context, std::move(familyId), std::move(playerId), std::move(intent), std::move(name));
    };
    card.replacementPage = &familyCardPage;
    // These accessors return a reference to a shared slot, so assigning to the call's result
    // installs the function for every later use.
    FamilyHubScreen::missionsHub() = &familyMissionsHub;
    PlayerModeScreen::hubView() = &kidHubView;

    ZoriHubState::sharedPhoneStarter() = [](QWidget *context, QString familyId, QString playerId,
                                            ChildLearningIntent intent, QString childName) {
        return KidModeActions::enter(context, std::move(familyId), std::move(playerId), std::move(intent),
                                     std::move(childName));
    };
    // The hub and the schedule repository can both change what the calendar shows, so both drop
    // the same recent data.
    ZoriHubState::calendarInvalidation() = [] { SharedCalendarStore::invalidateRecent(); };
    ParentCentreScheduleRepository::sharedCalendarInvalidation() = [] { SharedCalendarStore::invalidateRecent(); };
    // Turns a route name and its arguments into a page. An unknown route gives null, as do the
    // team shop and practice routes when no hub comes with the arguments.
    ZoriHubState::pageMaker() = [](const QString &route, const QVariantMap &arguments) -> QWidget * {
        // Reads an argument as text, with "" for a missing one. It refers to `arguments`, which
        // lasts for this call alone, so the callbacks given to pages must not capture it.
        const auto text = [&arguments](const char *key) { return arguments.value(QLatin1String(key)).toString(); };
        if (route == QLatin1String("/family/devices"))
            return new PlayerDevicesScreen(text("familyId"), text("playerId"), text("childName"), std::nullopt,
                                           arguments.value(QStringLiteral("issue")).toBool());
        if (route == QLatin1String("/family/calendar")) {
            // The calendar also opens without a hub: a null one merely leaves the open and change
            // callbacks without effect.
            const QPointer<ZoriHubState> hub(qobject_cast<ZoriHubState *>(arguments.value(QStringLiteral("hub")).value<QObject *>()));
            SharedCalendarInputs inputs;
            // A missing or unreadable day gives an invalid date, and the calendar then chooses its
            // own starting day.
            const QDate day = arguments.value(QStringLiteral("day")).toDate();
            if (day.isValid())
                inputs.initialDay = day;
            if (!text("itemId").isEmpty())
                inputs.initialItemId = text("itemId");
            inputs.onOpen = [hub](QVariantMap entry) { return openCalendarItem(hub, std::move(entry)); };
            inputs.onChanged = [hub] {
                if (hub)
                    hub->noteChange();
            };
            return new SharedCalendarScreen(
                FamilyRepository(QStringLiteral("/player"), FamilyRepository::scopedByTheChildCredential({})), std::move(inputs));
        }
        if (route == QLatin1String("/family/centre-schedule"))
            return centreSchedulePage(arguments);
        if (route == QLatin1String("/family/team-shop"))
            return teamShopPage(arguments);
        if (route == QLatin1String("/family/practice-workspace")) {
            // The workspace works on the hub's client, so unlike the calendar it cannot be opened
            // without a hub.
            const auto *hub = qobject_cast<ZoriHubState *>(arguments.value(QStringLiteral("hub")).value<QObject *>());
            if (!hub)
                return nullptr;
            // An empty game name is passed as no game, so the workspace does not look for one
            // called "".
            std::optional<QString> game;
            if (!text("game").isEmpty())
                game = text("game");
            return new PlayerPracticeWorkspace(PracticeWorkspaceInputs{.client = hub->c->repository,
                                                                       .familyId = text("familyId"),
                                                                       .playerId = text("playerId"),
                                                                       .childName = text("childName"),
                                                                       .missionMode = arguments.value(QStringLiteral("missionMode")).toBool(),
                                                                       .initialTab = arguments.value(QStringLiteral("tab")).toInt(),
                                                                       .initialGame = game});
        }
        if (route == QLatin1String("/family/members")) {
            // The summary is made from the id alone, with an empty text and false for its other
            // values. Without an id the page opens with no family chosen.
            std::optional<FamilySummary> family;
            if (!text("familyId").isEmpty())
                family = FamilySummary{text("familyId"), QString(), false};
            return new FamilyHubScreen(false, family);
        }
        // A refused answer throws its ready message to the calendar's open action.
        if (route == QLatin1String("/family/lesson-launch"))
            return new ChildLessonLaunch(arguments.value(QStringLiteral("revision")).toInt(), text("studentSlug"),
                                         QJsonObject::fromVariantMap(arguments.value(QStringLiteral("answer")).toMap()));
        return nullptr;
    };
    // The wording objects are made afresh at each call from the mission they are given. The hooks
    // take the mission first and the constructor takes it last, so the arguments change places;
    // homeTask and targeted get no `af` and pass false.
    ZoriMissionWording &wording = ZoriHubState::missionWording();
    wording.type = [](const QVariantMap &mission, bool af) { return ZoriMissionCopy(af, mission).type(); };
    wording.reward = [](const QVariantMap &mission, bool af) { return ZoriMissionCopy(af, mission).reward(); };
    wording.checker = [](const QVariantMap &mission, bool af) { return ZoriMissionCopy(af, mission).checker(); };
    wording.start = [](const QVariantMap &mission, bool af) { return ZoriMissionCopy(af, mission).start(); };
    wording.instructions = [](const QVariantMap &mission, bool kid, bool af) {
        return ZoriMissionCopy(af, mission).instructions(kid);
    };
    wording.homeTask = [](const QVariantMap &mission) { return ZoriMissionCopy(false, mission).homeTask(); };
    wording.targeted = [](const QVariantMap &mission) { return ZoriMissionCopy(false, mission).targeted(); };
}

void bindDatabase()
{
    DatabaseHooks &hooks = DatabaseHooks::instance();
    // The table hooks take the executor from the database side, so each feature creates its tables
    // on the connection that is being prepared.
    hooks.ensureRosterTables = [](SqliteExecutor db) { return WeeklyRosterCache::ensure(db); };
    hooks.ensureCatchupTargetIndex = [](SqliteDatabase db) { return ensureCatchupTargetIndex(db); };
    hooks.ensureArcadeCloudTables = [](SqliteExecutor db) { return ArcadeCloudDatabase::ensureArcadeCloudTables(db); };
    hooks.ensureRewardAccountTables = [](SqliteExecutor db) { return RewardAccountStore::ensureTables(db); };
    hooks.hasHeldXpMarker = [](SqliteTransaction txn, QString studentSlug) {
        return RewardAccountStore::hasHeldXpMarker(txn, studentSlug);
    };
    // Like the other queue hooks, this one is handed the open transaction, which ties the queued
    // operation to the change that caused it.
    hooks.queueArcadeLessonSummary = [](SqliteTransaction txn, QString studentSlug, qint64 lessonXp) {
        return ArcadeCloudDatabase::queueArcadeCloud(txn, studentSlug, ArcadeCloudOperation::lessonSummary(lessonXp));
    };
    hooks.queueArcadeAchievements = [](SqliteTransaction txn, QString studentSlug, QStringList codes) {
        return ArcadeCloudDatabase::queueArcadeCloud(txn, studentSlug, ArcadeCloudOperation::achievements(codes));
    };
    hooks.queueArcadeProgress = &queueArcadeProgress;
    hooks.queueArcadeRound = &queueArcadeRound;
    hooks.progressChanged = [](QString studentSlug) { ProgressChanges::notify(studentSlug); };
    // The repositories are looked up at each call, so a test's replacement instance is used.
    hooks.syncRosterStudent = [](QString studentSlug, QString franchiseId) {
        return CentreRosterRepository::instance().syncStudentBySlug(studentSlug, franchiseId);
    };
    hooks.deactivateRosterStudent = [](QString studentSlug) {
        return CentreRosterRepository::instance().deactivateStudent(studentSlug);
    };
    hooks.refreshReportCardSnapshot = [](QString studentSlug) {
        return StudentReportCardSyncRepository::instance().refreshSnapshotFromRemote(studentSlug);
    };
    hooks.copyResultToCloud = [](QVariantMap row) { return StudentResultsCloudRepository::instance().syncResult(row); };
    // Resolved at each call rather than once here, because the scope can change while the
    // application runs.
    hooks.currentSyncScope = [] { return resolveCurrentSyncScope(); };

    // A child's earned rewards that are not yet settled survive a damaged file.
    const auto lessonTables = [](SqliteExecutor db) { return LessonRewardJournal::ensureTables(db); };
    // Each entry names a table, the SQL condition for the rows worth keeping, and the function
    // that creates the table. A lesson row with settled = 0 is carried over, one with settled = 1
    // is not. Assigning the list also replaces earlier entries, so binding again does not pile up
    // duplicates.
    hooks.salvagedTables = {
        {QStringLiteral("rewards_lesson_journal"), QStringLiteral("settled = 0"), lessonTables},
        {QStringLiteral("rewards_lesson_sections"), QStringLiteral("settled = 0"), lessonTables},
        {QStringLiteral("rewards_command_journal"), QStringLiteral("status IN ('pending', 'received')"),
         [](SqliteExecutor db) { return RewardCommandStore::ensureTable(db); }},
    };
    // The word journals follow the same pattern with a table name worked out from each kind. The
    // callback captures that name by value, as the loop variable is gone when it runs.
    for (const WordRewardJournalKind kind : {WordRewardJournalKind{}, WordRewardJournalKind{false, true}, WordRewardJournalKind{true, false}}) {
        const QString table = WordRewardJournal::tableOf(kind);
        // A row needs both conditions: an unfinished word has earned nothing to rescue yet, and a
        // settled one has already been dealt with.
        hooks.salvagedTables.append({table, QStringLiteral("complete = 1 AND settled = 0"),
                                     [table](SqliteExecutor db) { return WordRewardJournal::ensureTable(db, table); }});
    }
}
} // namespace

void installAppBindings()
{
    bindDatabase();

    NodeSyncHooks &sync = NodeSyncHooks::instance();
    sync.recoverLessonRewards = &recoverLessonRewards;
    sync.markRewardsUpgradeRequired = &markRewardsUpgradeRequired;

    // A factory rather than a finished page, so each request gets a new screen. The return type is
    // spelled out to give the base pointer the hook expects.
    AppNav::setPlayerReconnectPage([]() -> QWidget * { return new PlayerReconnectScreen(); });
    AcceptedInstitutionDashboard::registerAsDashboardBody();
    AcceptedParentDashboardScreen::registerAsDashboardBody();
    RegistrationReturnActions::registerAsApplicationFormBar();
    installArcadeGameScreens();
    bindFamilyKit();
    bindFamilyHub();
}
