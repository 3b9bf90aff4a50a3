// The hub's launches: a game or check opened from a tile, a pack or a family screen, the levels of
// a launch game with their stage loop, skill packs and the initial openings, and the wrappers
// around every page they open.

#include "features/arcade/hub/platform/arcade_platform_launch.h"
#include "features/arcade/hub/platform/arcade_platform_screen_state.h"

#include "backend/api/node_api_client.h"
#include "features/arcade/hub/factory/arcade_native_content_cache.h"
#include "features/arcade/hub/factory/factory_catalogue_api.h"
#include "features/arcade/hub/platform/arcade_content_access.h"
#include "features/arcade/hub/platform/arcade_hub_theme.h"
#include "features/arcade/hub/platform/arcade_scope_guard.h"
#include "features/arcade/hub/platform/assessments/arcade_assessment_screen.h"
#include "features/arcade/hub/platform/assessments/quick_reading_check_screen.h"
#include "features/arcade/hub/platform/data/arcade_game_repository.h"
#include "features/arcade/hub/platform/data/developmental_catalogue.h"
#include "features/arcade/hub/platform/games/arcade_mission_screen.h"
#include "features/arcade/hub/platform/launch/arcade_game_screens.h"
#include "features/arcade/hub/platform/launch/arcade_launch_games.h"
#include "features/arcade/hub/platform/launch/arcade_launch_keys.h"
#include "features/arcade/hub/platform/launch/arcade_launch_levels.h"
#include "features/arcade/hub/platform/models/arcade_assessment_repository.h"
#include "features/arcade/hub/platform/models/skill_pack_definition.h"
#include "features/arcade/hub/platform/services/arcade_platform_store.h"
#include "features/arcade/hub/platform/services/developmental_progress_store.h"
#include "features/arcade/hub/platform/services/developmental_selector.h"
#include "core/app_exception.h"
#include "features/services/game_kit/rules/cognitive_challenge.h"
#include "platform/routing/navigator.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/look_sheet.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kOpenFailed = QStringLiteral("Could not open this mission. Please try again.");
const QString kNoScreen = QStringLiteral("This game cannot be opened here.");

// The tier games whose stages raise the cognitive step of their trials.
bool cognitiveStageGame(const QString &gameId)
{
    return gameId == QLatin1String("cargo_recall") || gameId == QLatin1String("space_scan") ||
           gameId == QLatin1String("space_radar") || gameId == QLatin1String("colour_clash");
}

// The hub may be destroyed while a game is still open, so it is held by a guarded pointer and
// tested before use. Throwing, rather than returning, tells the screen that its result was not
// stored. The shared launch is a by-value parameter, so it stays alive until the save has
// finished.
QCoro::Task<qint64> saveThrough(QPointer<ArcadePlatformScreenState> hub, std::shared_ptr<ArcadePlatformLaunch> launch,
                                ArcadeGameSession game)
{
    if (!hub)
        throw SessionChangedError();
    co_return co_await hub->save(launch, game);
}

QCoro::Task<> saveCheckThrough(QPointer<ArcadePlatformScreenState> hub, QuickReadingCheckResult check, int generation)
{
    if (!hub)
        throw SessionChangedError();
    co_await hub->saveReadingCheck(check, generation);
}

// The generation is the one taken when the launch began, not the hub's present one, so a battery
// finished late is still handed over under the launch it belongs to.
QCoro::Task<> saveBatteryThrough(QPointer<ArcadePlatformScreenState> hub, ArcadeAssessmentResult check, int generation)
{
    if (!hub)
        throw SessionChangedError();
    co_await hub->saveBattery(check, generation);
}

// Closes the launch's page when it is the page on top.
void closeLaunchPage(const std::shared_ptr<ArcadePlatformLaunch> &launch)
{
    // launch() sets launch->page just before the push, so until then this does nothing. The test
    // for the top page keeps a late call from popping some other page that now lies above the
    // game.
    QWidget *page = launch->page;
    Navigator *navigator = page ? Navigator::of(page) : nullptr;
    if (navigator && navigator->topPage() == page)
        navigator->pop();
}

// The assigned practice's caption above its game.
QWidget *practiceColumn(const QString &caption, QWidget *page)
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("arcade-practice-column"));
    // Without this attribute a plain QWidget may not paint the background that its style sheet
    // gives it.
    column->setAttribute(Qt::WA_StyledBackground, true);
    column->setStyleSheet(lookSheet(QStringLiteral("#arcade-practice-column { background: %arcade.stage%; }")));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *box = new QScrollArea(column);
    box->setObjectName(QStringLiteral("arcade-practice-caption-box"));
    box->setWidgetResizable(true);
    box->setFrameShape(QFrame::NoFrame);
    // A short caption takes the height it needs, and one taller than 160 pixels scrolls inside its
    // box instead of squeezing the game below it.
    box->setMaximumHeight(160);
    box->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    QLabel *label = arcadeLabel(caption, box, QStringLiteral("arcade-practice-caption"),
                                QStringLiteral("color: white; font-size: 13pt; background: transparent; padding: 8px;"));
    label->setAlignment(Qt::AlignCenter);
    setSeeThroughPage(box, label);
    layout->addWidget(box);
    // The layout makes the page a child of the column, so deleting the column deletes the game
    // with it. The stretch of 1 gives the game the height the caption leaves over.
    layout->addWidget(page, 1);
    return column;
}

// Takes over the page it is given. If the hub is gone or cannot push, the page has no parent to
// delete it, so it is deleted here before the throw.
QCoro::Task<QVariant> pushLevelsFor(QPointer<ArcadePlatformScreenState> hub, QWidget *page)
{
    if (!hub || !hub->pushPage) {
        delete page;
        throw StateError(kNoScreen);
    }
    co_return co_await hub->pushPage(page, RouteSettings());
}

} // namespace

ArcadeContentAccess ArcadePlatformScreenState::access() const
{
    // Without a snapshot the language is empty, which no built game accepts, so nothing counts as
    // available before a profile is loaded.
    return ArcadeContentAccess(m_snapshot ? m_snapshot->profile().language() : QString());
}

// Tells a coroutine that has waited whether it may go on: the hub is open and unlocked, the
// identity revision is unchanged, and the store still belongs to the same scope and player.
// Callers take the three values before their first wait and compare them here after it.
bool ArcadePlatformScreenState::samePlayer(int identityRevision, const QString &scope, const QString &player) const
{
    return !m_disposed && !m_locked && m_identityRevision->value() == identityRevision && m_store &&
           m_store->scope() == scope && m_store->playerKey() == player;
}

QWidget *ArcadePlatformScreenState::stageFrame(const std::shared_ptr<ArcadePlatformLaunch> &launch, QWidget *page)
{
    const std::optional<ArcadeStage> stage = launch->options.launchStage;
    if (!stage)
        return page;
    const std::optional<int> grade = launch->options.practiceGrade;
    // The grade is tested on its own because two empty optionals compare equal, and a launch
    // without a grade must not count as having content of its grade.
    const bool contentOfGrade = launch->content && grade && launch->content->contentGrade() == grade;
    const QString source =
        arcade_launch_keys::stageSourceLine(launch->language, grade, launch->content.has_value(), contentOfGrade);
    // A weak pointer keeps the frame's callback from holding the launch alive; a choice made after
    // the launch has gone is dropped.
    std::weak_ptr<ArcadePlatformLaunch> weak = launch;
    const auto choose = [weak](std::optional<ArcadeStage> chosen) {
        const std::shared_ptr<ArcadePlatformLaunch> owner = weak.lock();
        if (!owner)
            return;
        // The choice is handed over before the page closes. Closing ends the wait in launch(), and
        // runStages() reads the choice as soon as that returns.
        if (owner->options.onStageChosen)
            owner->options.onStageChosen(chosen);
        closeLaunchPage(owner);
    };
    return new ArcadeStageFrame(*stage, page, launch->completion, choose, launch->language, source);
}

QWidget *ArcadePlatformScreenState::protect(const std::shared_ptr<ArcadePlatformLaunch> &launch, QWidget *page)
{
    // An assigned practice gets its caption column and no stage frame, even if a stage is set too.
    // The guard receives the revision taken when the launch began, so an identity change during
    // the waits before this point is not mistaken for the starting state.
    QWidget *inner = launch->options.assignedPractice ? practiceColumn(launch->options.assignedPractice->caption(), page)
                                                      : stageFrame(launch, page);
    auto *guard = new ArcadeScopeGuard(m_identityRevision, launch->identityRevision, inner);
    applyArcadeTheme(guard);
    return guard;
}

// Runs one launch from its first checks until the game's page has closed. State gathers in a
// shared ArcadePlatformLaunch: first the level, then the content and whether the play may earn,
// then the page from launchPage(). A check that fails before the hub is marked busy returns
// without a message; an error after that ends in the single catch below.
QCoro::Task<> ArcadePlatformScreenState::launch(ArcadeGameDefinition game, int level, ArcadeLaunchOptions options)
{
    if (m_busy || m_disposed || !game.isLaunchable() || !m_store || !m_snapshot)
        co_return;
    if (access().game(game) != ArcadeContentAvailability::available)
        co_return;
    if (m_inputs.missionChoice && !arcade_launch_games::missionGames().contains(game.id))
        co_return;
    QPointer<ArcadePlatformScreenState> self(this);
    if (m_inputs.childHome && (options.packId || game.isCheck)) {
        const bool active = co_await learningActive(options.packId.value_or(game.id));
        // While learningActive() was waiting, another launch may have started or the store and
        // snapshot may have gone, so the conditions from the top are tested again before they are
        // relied on.
        if (!active || !self || self->m_busy || !self->m_store || !self->m_snapshot)
            co_return;
    }
    // A launch game opened without a stage, pack or practice goes to its levels page. The stage
    // picked there comes back through runStages() with launchStage set and so passes this branch.
    // It must stand before setBusy(true), since launchLevels() and the stage launches both refuse
    // to run while the hub is busy.
    if (!options.launchStage && !options.packId && !options.assignedPractice &&
        arcade_launch_games::isLaunchGame(game.id)) {
        co_await self->launchLevels(game);
        co_return;
    }

    auto launch = std::make_shared<ArcadePlatformLaunch>();
    // The launch shares ownership of the store it began with, so its progress and grades keep
    // working on that store even if the hub replaces m_store while the game is open.
    launch->journal = self->m_store;
    launch->generation = self->m_generation;
    launch->game = game;
    launch->gameId = game.id;
    launch->options = options;
    launch->level = level;
    // An assigned practice brings its own language, which may differ from the profile's. The
    // access check above has still used the profile's language.
    launch->language =
        options.assignedPractice ? options.assignedPractice->language() : self->m_snapshot->profile().language();
    launch->progress.emplace(*launch->journal, options.practiceGrade, options.challengeTier, launch->language);
    launch->grades.emplace(*launch->journal, self->m_inputs.student.value_or(QVariantMap()));
    launch->identityRevision = self->m_identityRevision->value();
    // This coroutine owns the notifier and the launch holds a bare pointer to it, which is valid
    // until completion.reset() near the end.
    auto completion = std::make_unique<ArcadeStageCompletionNotifier>();
    launch->completion = completion.get();
    launch->practiceOnly = self->m_inputs.localPractice;
    launch->fromAdventures = self->m_page == ArcadePlatformPage::adventures;
    if (options.packId) {
        launch->pack = ArcadePackActivity{*options.packId, options.packSessionId.value_or(QString()),
                                          options.packActivityIndex.value_or(0)};
    }
    if (options.launchStage) {
        launch->stage = ArcadeStageSaveKeys{};
        launch->stage->stage = *options.launchStage;
        launch->stage->challengeTier = options.challengeTier;
        launch->stage->practiceGrade = options.practiceGrade;
    }
    const int generation = launch->generation;
    // Capturing self by reference is sound because the lambda lives in the same coroutine frame. A
    // destroyed hub clears the pointer, and the short circuit then keeps current() from being
    // called on it.
    const auto shown = [&self, generation] { return self && self->current(generation); };
    self->setBusy(true);

    try {
        if (options.launchStage) {
            // Progress is loaded afresh, so a stage that may not be played is refused here whoever
            // asked for it. The level passed in is not used for a stage: the band comes from the
            // stage and the challenge tier.
            const ArcadeLaunchProgress progress = co_await launch->progress->load(game.id);
            if (!progress.canPlay(*options.launchStage))
                throw StateError(ArcadeLaunchProgressStore::kStageLocked);
            launch->level = progress.band(*options.launchStage, options.challengeTier);
        } else if (options.assignedPractice) {
            launch->level = options.assignedPractice->step();
        } else {
            // A free launch lets the selector settle the step from the profile and the known
            // progress, with the requested level as one input. Stages and assigned practices
            // bypass the selector.
            launch->level = DevelopmentalSelector::step(DevelopmentalCatalogue::byId(game.id),
                                                        self->m_snapshot->profile(), self->m_progress, level);
        }
        // The local shared pointer keeps this store alive through both waits below, even if the
        // hub drops its own.
        const std::shared_ptr<DevelopmentalProgressStore> developmental = self->m_developmentalStore;
        if (!developmental)
            throw SessionChangedError();
        // Just a step settled by the selector is passed to select(). The band of a stage or the
        // step of an assigned practice is not, since neither was the selector's choice.
        if (!options.assignedPractice && !options.launchStage)
            co_await developmental->select(game.id, launch->language, launch->level);
        const QList<DevelopmentalProgress> rows = co_await developmental->load();
        // Tested before the rows are stored, so progress loaded for an earlier generation does not
        // overwrite what the hub now shows.
        if (!shown())
            throw SessionChangedError();
        self->m_progress = rows;
        emit self->changed();

        const std::optional<int> grade = options.practiceGrade;
        if (options.launchStage && arcade_launch_games::isGradeGame(game.id)) {
            QVariantMap selection{{QStringLiteral("game"), game.id},
                                  {QStringLiteral("language"), launch->language},
                                  {QStringLiteral("level"), qlonglong(options.launchStage->level())},
                                  {QStringLiteral("stage"), qlonglong(options.launchStage->stage())}};
            // Without a practice grade these two entries stay out of the selection altogether,
            // rather than being sent as null or zero.
            if (grade) {
                selection.insert(QStringLiteral("gameBankVersion"), qlonglong(1));
                selection.insert(QStringLiteral("contentGrade"), qlonglong(*grade));
            }
            launch->content = co_await ArcadeNativeContentCache(*launch->journal).load(selection);
            if (grade) {
                // The grade counts as available when the content is fresh, is of this very grade,
                // and states that a next grade is available. If nextGradeAvailable() is empty it
                // does not equal an optional holding true, so silence counts as no.
                const bool available = launch->content && launch->content->fresh() &&
                                       launch->content->contentGrade() == grade &&
                                       launch->content->nextGradeAvailable() == std::optional<bool>(true);
                co_await launch->grades->availability(game.id, launch->language, *grade, available);
            }
            if (!shown())
                throw SessionChangedError();
        }
        if (grade && !launch->practiceOnly) {
            const std::optional<int> earning = co_await launch->grades->earningGrade(game.id);
            // With a practice grade, a launch can earn when the earning grade and the content's
            // grade both equal it. With grade 4, earning grade 4 and content of grade 3, the
            // bracket is false and practiceOnly becomes true. A hub in local practice skips this
            // step, so its flag cannot be switched off here.
            launch->practiceOnly = !(earning == grade && launch->content && launch->content->contentGrade() == grade);
        }
        if (launch->stage && launch->content) {
            launch->stage->contentVersion = launch->content->version();
            // The grade is read back from the loaded content instead of from the request, so the
            // stage's save keys describe what is really being played. A selection without a grade
            // leaves contentSelectionGrade as it was.
            const QVariant selected = launch->content->selection().value(QStringLiteral("contentGrade"));
            if (selected.isValid() && !selected.isNull())
                launch->stage->contentSelectionGrade = selected.toLongLong();
        }
        if (!shown())
            throw SessionChangedError();

        QWidget *page = co_await self->launchPage(launch);
        // The page was built during a wait and has no parent yet, so if the hub has gone or moved
        // on in the meantime it must be deleted here or it would leak.
        if (!shown() || !self->pushPage) {
            delete page;
            throw SessionChangedError();
        }
        RouteSettings settings;
        // Games that handle their own rewards get these route arguments; the others are pushed
        // with empty settings.
        if (game.ownRewards) {
            const bool af = launch->language == QLatin1String("af");
            settings.arguments = QVariantMap{
                {QStringLiteral("arcade"), true},
                {QStringLiteral("studentSlug"), self->m_inputs.playerKey},
                {QStringLiteral("student"), self->m_inputs.student ? QVariant(*self->m_inputs.student) : QVariant()},
                {QStringLiteral("level"), launch->level},
                {QStringLiteral("language"), af ? QStringLiteral("Afrikaans") : QStringLiteral("English")},
                {QStringLiteral("hangmanPath"),
                 af ? QStringLiteral("assets/HANGL/LIST.TXT") : QStringLiteral("assets/HANGL/LISTE.TXT")}};
        }
        // Called before the push because the push returns when the page closes. A caller's opened
        // flag therefore means that the page was built and about to be shown, not that the game
        // was finished.
        if (options.onOpened)
            options.onOpened();
        // Must be set before the push, so that closeLaunchPage() can find the page while the
        // launch waits on it.
        launch->page = page;
        co_await self->pushPage(page, settings);
        if (game.ownRewards && self && !self->m_disposed)
            co_await self->load();
    } catch (...) {
        // The error's own text is not shown: a locked stage and a failed load give the same
        // message. When the hub has closed or changed generation, nothing is shown at all.
        if (shown() && self->showMessage)
            self->showMessage(kOpenFailed);
    }

    // Both success and failure reach this point, because the catch above swallows the error. The
    // launch is marked inactive before its notifier is destroyed, since callbacks may still hold
    // the launch and launch->completion points into that notifier.
    launch->active = false;
    completion.reset();
    if (shown())
        self->setBusy(false);
    // The reading check just sets a flag and closes its page; the pack opens here, after busy has
    // been cleared. Opened any earlier, the games started from the pack would be turned away by
    // the busy test at the top of launch().
    if (!game.ownRewards && launch->openReadingBooster && shown()) {
        if (const std::optional<SkillPackDefinition> booster = skillPackById(QStringLiteral("reading_booster")))
            co_await self->launchPack(*booster);
    }
}

// Chooses the screen by the game's kind. Missions, the reading check and the assessment battery
// are put together here, and any other kind is looked up in ArcadeGameScreens. The result is
// wrapped by protect() and has no parent, so the caller must push it or delete it. A kind without
// a screen throws StateError, which launch() turns into its message.
QCoro::Task<QWidget *> ArcadePlatformScreenState::launchPage(std::shared_ptr<ArcadePlatformLaunch> launch)
{
    QPointer<ArcadePlatformScreenState> self(this);
    // These references point into *launch and hold across the wait below, because launch is a
    // by-value parameter kept in this coroutine's frame.
    const ArcadeGameDefinition &game = launch->game;
    const ArcadeLaunchOptions &options = launch->options;
    const std::optional<int> grade = options.practiceGrade;
    // The practice grade wins over the challenge tier as the stage's track: grade 5 with tier 2
    // binds track 5, and without a grade the same launch binds track 2.
    const int track = grade.value_or(options.challengeTier);
    std::optional<QVariantMap> binding;
    if (options.launchStage)
        binding = options.launchStage->binding(game.id, track).toVariantMap();
    std::optional<QVariantMap> reference;
    if (launch->content)
        reference = launch->content->reference();
    // Holds the launch strongly, unlike the reward and protect callbacks further down, so a screen
    // that still has this callback can save after launch() itself has ended.
    const auto save = [self, launch](ArcadeGameSession played) { return saveThrough(self, launch, played); };

    if (game.kind == QLatin1String("arcade_mission") && !game.isCheck) {
        ArcadeMissionScreenArguments arguments;
        arguments.game = game;
        arguments.playerId = m_inputs.playerKey;
        arguments.level = std::clamp(launch->level, 1, 5);
        arguments.language = launch->language;
        arguments.rounds = 8;
        arguments.checkModule = false;
        // A practice-only launch leaves rewardService empty, and the stage binding and content
        // reference, which travel in its options, are then not passed on either.
        if (!launch->practiceOnly) {
            ArcadeRewardService::Options rewards;
            rewards.arcadeStage = binding;
            rewards.nativeContent = reference;
            rewards.onRewardSessionIssued =
                roundIssuedHook<ArcadeRewardSession>(m_inputs.onRewardSessionIssued, m_inputs.onIssuedRewardSession);
            arguments.rewardService.emplace(m_inputs.playerKey, rewards);
        }
        if (options.assignedPractice && m_inputs.assignedPracticePanel) {
            // The panel function is copied out of the hub's inputs, so the result footer does not
            // reach back into a hub that may have gone.
            const auto panel = m_inputs.assignedPracticePanel;
            arguments.resultFooter = [panel] { return panel(nullptr); };
        }
        if (launch->content)
            arguments.serverTrials = launch->content->trials();
        arguments.stageMode = options.launchStage.has_value();
        if (options.launchStage && cognitiveStageGame(game.id))
            arguments.cognitiveStep = CognitiveChallenge::stepFor(options.challengeTier, options.launchStage->level());
        arguments.stage = options.launchStage ? options.launchStage->stage() : 1;
        arguments.onComplete = save;
        co_return protect(launch, new ArcadeMissionScreen(std::move(arguments)));
    }

    if (game.kind == QLatin1String("quick_reading_check")) {
        QuickReadingCheckInputs inputs;
        inputs.playerId = m_inputs.playerKey;
        inputs.language = launch->language;
        inputs.level = std::clamp(launch->level, 1, 5);
        for (const QuickReadingCheckResult &check : m_snapshot->assessmentResults())
            inputs.recentPassageIds.append(check.passage().passageId);
        const int generation = launch->generation;
        inputs.onSaveResult = [self, generation](QuickReadingCheckResult check) {
            return saveCheckThrough(self, check, generation);
        };
        inputs.onSaveRound = save;
        std::weak_ptr<ArcadePlatformLaunch> weak = launch;
        inputs.onOpenReadingBooster = [weak] {
            if (const std::shared_ptr<ArcadePlatformLaunch> owner = weak.lock()) {
                // The flag is set before the page closes, because closing ends the wait in
                // launch(), which then reads it.
                owner->openReadingBooster = true;
                closeLaunchPage(owner);
            }
        };
        co_return protect(launch, new QuickReadingCheckScreen(std::move(inputs)));
    }

    if (game.kind == QLatin1String("assessment_battery")) {
        const std::optional<ArcadeAssessmentDefinition> definition = ArcadeAssessmentRepository::byId(game.id);
        if (!definition)
            throw StateError(kNoScreen);
        ArcadeAssessmentInputs inputs;
        inputs.definition = *definition;
        inputs.playerId = m_inputs.playerKey;
        inputs.language = launch->language;
        inputs.difficulty = launch->level;
        inputs.appVersion = m_appVersion;
        const int generation = launch->generation;
        inputs.onSave = [self, generation](ArcadeAssessmentResult check) {
            return saveBatteryThrough(self, check, generation);
        };
        const QString player = m_inputs.playerKey;
        // The battery asks for its modules later, so the builder keeps the launch and its own copy
        // of the player key instead of reading the hub's inputs then. Each module reports through
        // done, not through saveThrough(); the result of the battery as a whole goes out by
        // onSave. If the hub has gone, the screen is returned without a guard.
        inputs.moduleBuilder = [self, launch, player](const ArcadeGameDefinition &module,
                                                      ArcadeModuleCompletion done) -> QWidget * {
            ArcadeMissionScreenArguments arguments;
            arguments.game = module;
            arguments.playerId = player;
            arguments.level = launch->level;
            arguments.language = launch->language;
            arguments.onComplete = std::move(done);
            arguments.rounds = 8;
            arguments.checkModule = true;
            arguments.stageMode = false;
            arguments.stage = 1;
            auto *screen = new ArcadeMissionScreen(std::move(arguments));
            return self ? self->protect(launch, screen) : screen;
        };
        // release() gives up the smart pointer's ownership so that the widget tree can take the
        // screen over; with both owning it, it would be deleted twice.
        co_return protect(launch, ArcadeAssessmentScreen::create(std::move(inputs)).release());
    }

    const ArcadeGameScreens::Maker maker = ArcadeGameScreens::find(game.kind);
    if (!maker)
        throw StateError(kNoScreen);
    ArcadeGameScreenRequest request;
    request.game = game;
    request.playerKey = m_inputs.playerKey;
    request.playerName = m_inputs.playerName;
    request.student = m_inputs.student;
    request.level = launch->level;
    request.language = launch->language;
    request.profileLanguage = m_snapshot->profile().language();
    request.practice = options.assignedPractice;
    request.stage = options.launchStage;
    request.challengeTier = options.challengeTier;
    request.stageBinding = binding;
    request.contentReference = reference;
    if (launch->content)
        request.words = launch->content->words();
    if (options.launchStage) {
        // The digest stays empty when the content has none. Converting a missing value with
        // toString() would give an empty string instead, which is a different argument for the
        // checkpoint key.
        std::optional<QString> digest;
        if (launch->content) {
            const QVariant value = launch->content->item().value(QStringLiteral("digest"));
            if (value.isValid() && !value.isNull())
                digest = value.toString();
        }
        request.stageCheckpointKey =
            arcade_launch_keys::stageCheckpointKey(launch->journal->scope(), game.id, *options.launchStage,
                                                   launch->language, options.challengeTier, grade, digest);
    }
    request.practiceOnly = launch->practiceOnly;
    request.ownerCheck = launch->journal->checkOwner();
    request.scope = launch->journal->scope();
    request.journalPlayer = launch->journal->playerKey();
    request.practiceNamespace = m_inputs.practiceNamespace;
    request.onRewardSessionIssued = m_inputs.onRewardSessionIssued;
    request.onIssuedRewardSession = m_inputs.onIssuedRewardSession;
    if (options.assignedPractice)
        request.walletLoader = m_inputs.walletLoader;
    request.save = save;
    std::weak_ptr<ArcadePlatformLaunch> weak = launch;
    // A reward that arrives after the launch has gone is dropped without an error.
    request.reward = [weak](qint64 xp, qint64 units) {
        if (const std::shared_ptr<ArcadePlatformLaunch> owner = weak.lock())
            owner->reward(xp, units);
    };
    // Gives the maker the same wrapping that launchPage() uses. If the hub or the launch has gone,
    // the page comes back unwrapped rather than as null, so the maker still has a widget to show.
    request.protect = [self, weak](QWidget *page) -> QWidget * {
        const std::shared_ptr<ArcadePlatformLaunch> owner = weak.lock();
        return self && owner ? self->protect(owner, page) : page;
    };
    QWidget *page = co_await maker(std::move(request));
    if (!page)
        throw StateError(kNoScreen);
    co_return protect(launch, page);
}

// Opens the levels page of a launch game and waits until it closes. It does not mark the hub busy,
// because each stage chosen on the page goes through launch(), which refuses while the hub is
// busy.
QCoro::Task<> ArcadePlatformScreenState::launchLevels(ArcadeGameDefinition game)
{
    if (!m_store || !m_snapshot || m_busy || m_disposed)
        co_return;
    QPointer<ArcadePlatformScreenState> self(this);
    const int revision = m_identityRevision->value();
    // Kept as a local shared pointer so that the store behind grades lives as long as the levels
    // page is open, whatever happens to m_store.
    const std::shared_ptr<ArcadePlatformStore> journal = m_store;
    const QString scope = journal->scope();
    const QString player = journal->playerKey();
    const ArcadePracticeGrades grades(*journal, m_inputs.student.value_or(QVariantMap()));
    const QString language = m_snapshot->profile().language();
    co_await grades.progress(game.id, language);
    if (!self || !self->samePlayer(revision, scope, player))
        co_return;

    // A stage chosen on the levels, then each stage chosen next on a stage result, while it is the
    // same player and the stage may be played.
    const ArcadeLaunchLevels::StageAction onStage = [self, game, grades, revision, scope,
                                                     player](ArcadeStage first) -> QCoro::Task<> {
        // The lambda is no coroutine itself; it returns the task of a static one, which copies its
        // arguments into its own frame. A coroutine lambda would read its captures from the lambda
        // object, which may be destroyed while the task still waits.
        return runStages(self, game, grades, revision, scope, player, first);
    };
    ArcadeLaunchLevels::Refresh refresh;
    // In local practice refresh stays an empty function, so this page has no way to start
    // syncStages().
    if (!m_inputs.localPractice) {
        refresh = [self, grades, game]() -> QCoro::Task<> {
            return syncStages(self, grades, game.id);
        };
    }
    const ArcadeLaunchLevels::LanguageChange languageChange = [self](QString code) -> QCoro::Task<> {
        return changeLanguageThrough(self, code);
    };
    auto *levels = new ArcadeLaunchLevels(game, onStage, language, refresh, languageChange, grades);
    auto *guard = new ArcadeScopeGuard(m_identityRevision, revision, levels);
    applyArcadeTheme(guard);
    co_await pushLevelsFor(self, guard);
}

// Plays the first stage and then each stage chosen on a result, one launch after another. It ends
// when no further stage is chosen, the player changes or the chosen stage may not be played.
QCoro::Task<> ArcadePlatformScreenState::runStages(QPointer<ArcadePlatformScreenState> self, ArcadeGameDefinition game,
                                                   ArcadePracticeGrades grades, int revision, QString scope,
                                                   QString player, ArcadeStage first)
{
    // Shared with the onStageChosen callback, which may be called from a page that outlives this
    // loop's current turn.
    auto pending = std::make_shared<std::optional<ArcadeStage>>(first);
    while (*pending && self && self->samePlayer(revision, scope, player)) {
        const ArcadeStage stage = **pending;
        // Emptied before the launch, so that a game closed without a choice ends the loop instead
        // of opening the same stage again. If stage 1 is played and stage 2 is chosen on its
        // result, pending holds stage 2 and the loop turns once more; leaving stage 2 without a
        // choice stops it.
        pending->reset();
        const QString language = self->m_snapshot ? self->m_snapshot->profile().language() : QString();
        // Language and progress are read anew on each turn, so a stage unlocked by the game just
        // played can be opened next, and a changed language takes effect.
        const ArcadeLaunchProgressStore store = co_await grades.progress(game.id, language);
        const ArcadeLaunchProgress progress = co_await store.load(game.id);
        if (!self || !self->samePlayer(revision, scope, player) || !progress.canPlay(stage))
            co_return;
        ArcadeLaunchOptions options;
        options.launchStage = stage;
        options.practiceGrade = store.track();
        options.challengeTier = store.challengeTier();
        options.onStageChosen = [pending](std::optional<ArcadeStage> chosen) { *pending = chosen; };
        co_await self->launch(game, progress.band(stage, store.challengeTier()), options);
    }
}

QCoro::Task<> ArcadePlatformScreenState::syncStages(QPointer<ArcadePlatformScreenState> self,
                                                    ArcadePracticeGrades grades, QString gameId)
{
    if (!self || !self->m_snapshot)
        co_return;
    // The language is read from the hub before the wait begins and the hub is not touched after
    // it, so no second test of self is needed.
    co_await grades.syncConfirmed(gameId, self->m_snapshot->profile().language(),
                                  FactoryCatalogueApi(std::make_shared<NodeApiClient>()));
}

QCoro::Task<> ArcadePlatformScreenState::changeLanguageThrough(QPointer<ArcadePlatformScreenState> self, QString code)
{
    // Unlike syncStages(), which returns quietly without a hub, this throws, so the levels page
    // learns that the language was not changed.
    if (!self)
        throw SessionChangedError();
    co_await self->changeArcadeLanguage(code);
}

// Opens a pack's screen, waits until it closes and then reloads the hub. When a condition is not
// met it returns without a message and without calling onOpened.
QCoro::Task<> ArcadePlatformScreenState::launchPack(SkillPackDefinition pack, std::function<void()> onOpened)
{
    QPointer<ArcadePlatformScreenState> self(this);
    if (m_inputs.childHome) {
        const bool active = co_await learningActive(pack.id);
        if (!active || !self)
            co_return;
    }
    if (self->m_disposed || !self->m_store || !self->m_snapshot || !self->packScreen || !self->pushPage)
        co_return;
    for (const QString &gameId : std::as_const(pack.games)) {
        const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(gameId);
        // One game that is unknown or not available in the current language keeps the whole pack
        // shut, so a run cannot come to an activity that will not open.
        if (!game || self->access().game(*game) != ArcadeContentAvailability::available)
            co_return;
    }
    const int revision = self->m_identityRevision->value();
    if (onOpened)
        onOpened();
    const QString packId = pack.id;
    // A game played as part of the run carries the pack, run and index, from which launch() fills
    // launch->pack. The outside variant below passes none of them, so a launch game started that
    // way goes to its levels page.
    const PackPlay play = [self, packId](QString gameId, QString runId, int index) -> QCoro::Task<> {
        return playFromPack(self, gameId, packId, runId, index);
    };
    const PackPlayOutside outside = [self](QString gameId) -> QCoro::Task<> {
        return playFromPack(self, gameId, std::nullopt, std::nullopt, std::nullopt);
    };
    QWidget *page = self->packScreen(pack, self->m_store, play, outside);
    auto *guard = new ArcadeScopeGuard(self->m_identityRevision, revision, page);
    applyArcadeTheme(guard);
    co_await self->pushPage(guard, RouteSettings());
    if (self && !self->m_disposed)
        co_await self->load();
}

QCoro::Task<> ArcadePlatformScreenState::playFromPack(QPointer<ArcadePlatformScreenState> self, QString gameId,
                                                      std::optional<QString> packId, std::optional<QString> runId,
                                                      std::optional<int> index)
{
    const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(gameId);
    if (!self || !game || !self->m_snapshot)
        co_return;
    // This step is a first choice from the progress the hub holds; launch() passes it to the
    // selector again as the requested level.
    const int level = DevelopmentalSelector::step(DevelopmentalCatalogue::byId(gameId), self->m_snapshot->profile(),
                                                  self->m_progress);
    ArcadeLaunchOptions options;
    // With a pack id set, launch() asks learningActive() about the pack instead of the game, and
    // skips the levels page.
    options.packId = packId;
    options.packSessionId = runId;
    options.packActivityIndex = index;
    co_await self->launch(*game, level, options);
}

// Opens the practice the hub was started with and, once its page has closed, leaves the hub
// through onExit.
QCoro::Task<> ArcadePlatformScreenState::launchInitialPractice()
{
    const std::optional<ArcadePracticeLaunch> practice = m_inputs.initialPractice;
    if (!practice || m_locked || m_busy || !m_snapshot || m_disposed)
        co_return;
    const std::optional<ArcadeGameDefinition> game = ArcadeGameRepository::byId(practice->gameId());
    if (!game)
        co_return;
    QPointer<ArcadePlatformScreenState> self(this);
    const int revision = m_identityRevision->value();
    // Shared because the callback is copied into the launch's options, while this coroutine reads
    // the flag after the launch has returned.
    auto opened = std::make_shared<bool>(false);
    ArcadeLaunchOptions options;
    options.assignedPractice = practice;
    options.onOpened = [opened] { *opened = true; };
    co_await launch(*game, practice->step(), options);
    // A practice that failed to open leaves the hub in place, with the message from launch(). The
    // practice is compared as well, so that if the inputs were given a different one meanwhile,
    // the end of the old one does not close the hub.
    if (*opened && self && !self->m_disposed && !self->m_locked && self->m_identityRevision->value() == revision &&
        self->m_inputs.initialPractice == practice && self->m_inputs.onExit)
        self->m_inputs.onExit();
}

QCoro::Task<> ArcadePlatformScreenState::launchInitialContent()
{
    if (m_openingInitialContent || m_locked || !m_snapshot || m_disposed)
        co_return;
    QPointer<ArcadePlatformScreenState> self(this);
    // Bars a second call while this one waits on learningActive() or an open page. Each way out
    // with a living hub must clear it, or the initial content could not be opened again.
    m_openingInitialContent = true;
    const int revision = m_identityRevision->value();
    auto opened = std::make_shared<bool>(false);
    const auto markOpened = [opened] { *opened = true; };
    try {
        const std::optional<QString> packId = m_inputs.initialPackId;
        const std::optional<QString> checkId = m_inputs.initialCheckId;
        // When both a pack and a check are given, the pack wins and the check is not opened.
        if (!packId && checkId) {
            const std::optional<ArcadeGameDefinition> check = ArcadeGameRepository::byId(*checkId);
            // The operand order matters: self is tested after the wait inside the condition,
            // before the hub's snapshot is read again.
            if (check && co_await learningActive(*checkId) && self && self->m_snapshot) {
                const int level = DevelopmentalSelector::step(DevelopmentalCatalogue::byId(check->id),
                                                              self->m_snapshot->profile(), self->m_progress);
                ArcadeLaunchOptions options;
                options.onOpened = markOpened;
                co_await self->launch(*check, level, options);
            }
        } else if (packId) {
            if (const std::optional<SkillPackDefinition> pack = skillPackById(*packId))
                co_await launchPack(*pack, markOpened);
        }
    } catch (...) {
        // launch() swallows errors from its guarded part, but launchPack() lets them through, so
        // the flag is cleared here before the error goes on to the caller.
        if (self)
            self->m_openingInitialContent = false;
        throw;
    }
    if (!self)
        co_return;
    self->m_openingInitialContent = false;
    // The hub is left just when something really opened and it still serves the same identity; a
    // refused pack or check leaves the child on the hub.
    if (*opened && !self->m_disposed && !self->m_locked && self->m_identityRevision->value() == revision &&
        self->m_inputs.onExit)
        self->m_inputs.onExit();
}
