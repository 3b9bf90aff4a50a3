/*
 * Makes the screens of three arcade games from a launch request. Each maker is a coroutine that
 * copies the request's content, stage and reward hooks into the inputs of its screen and returns a
 * new widget. Each screen also gets a completion callback, which converts the game's result into a
 * finished game and awaits the request's save. The makers are reached through the table that
 * installArcadeGameScreens fills, so that has to run before one of these games is looked up there.
 */
#include "startup/arcade_game_screen_makers.h"

#include "features/arcade/hub/platform/launch/arcade_game_screens.h"
#include "features/arcade/hub/platform/launch/arcade_launch_keys.h"
#include "core/clock.h"
#include "features/arcade/diraziru/diraziru_game_capture.h"
#include "features/arcade/diraziru/diraziru_progress_store.h"
#include "features/arcade/diraziru/hangman_screen.h"
#include "features/arcade/memory/memory_game_capture.h"
#include "features/arcade/memory/memory_game_screen.h"
#include "features/arcade/memory/memory_levels_page.h"
#include "features/arcade/memory/memory_progress_store.h"
#include "features/arcade/spelling_bee/bee_game_capture.h"
#include "features/arcade/spelling_bee/bee_round.h"
#include "features/arcade/spelling_bee/spelling_bee_screen.h"
#include "features/services/game_kit/common/memory_audio_controller.h"
#include "features/services/game_kit/rules/memory_timed_challenge.h"

#include <QPointer>

namespace {

using Save = std::function<QCoro::Task<qint64>(ArcadeGameSession)>;

// Read anew for each save, so a repeated completion call carries the time of that call and not of
// the first attempt.
ArcadeTime now()
{
    return ArcadeTime(std::chrono::milliseconds(Clock::nowMs()));
}

// Each capture runs inside the save, so a result that cannot become a finished game fails the
// game's save (and the screen offers its retry).
QCoro::Task<> saveWord(Save save, ArcadeGameResult result, int level, QString player, QString language)
{
    // The parameters are taken by value so that they live in the coroutine's frame. References
    // could dangle while the save is suspended. The number that the save returns is dropped.
    co_await save(diraziruGameCapture(result, level, player, language, now()));
}

QCoro::Task<> saveBee(Save save, BeeRound round, QString player)
{
    co_await save(beeGameCapture(round, player, now()));
}

// The session id and card mode come from the screen together with the result; the player and
// language were fixed at launch.
QCoro::Task<> saveMemory(Save save, MemoryResult result, QString sessionId, MemoryCardMode cardMode, QString player,
                         QString language)
{
    co_await save(memoryGameCapture(result, sessionId, cardMode, player, language, now()));
}

QCoro::Task<QWidget *> wordMystery(ArcadeGameScreenRequest request)
{
    HangmanScreenInputs inputs;
    // Practice uses the requested language and level directly, while other launches derive the
    // selection from the profile language and the student. The same selection goes to the screen
    // and, through its key, to the store below, so the two must not diverge.
    const ArcadeDiraziruSelection selection =
        request.practice ? ArcadeDiraziruSelection(request.language, request.level)
                         : ArcadeDiraziruSelection::forPlayer(request.profileLanguage, request.level, request.student);
    inputs.selection = selection;
    // Rewards depend on practiceOnly, not on the practice flag that picks the selection and the
    // store's namespace. The two flags are read independently.
    inputs.rewardsEnabled = !request.practiceOnly;
    if (request.stage)
        inputs.arcadeStage = request.stageBinding;
    inputs.nativeContent = request.contentReference;
    inputs.nativeWords = request.words;
    // Practice and stage play take their namespace from different fields of the request, so the
    // store is given the one that belongs to this launch.
    const std::optional<QString> storeNamespace =
        request.practice ? request.practiceNamespace : request.stageCheckpointKey;
    inputs.store = std::make_shared<ArcadeDiraziruPracticeStore>(request.ownerCheck, storeNamespace, selection.key(),
                                                                 request.scope, request.journalPlayer);
    inputs.onRewardSessionIssued =
        roundIssuedHook<WordRewardSession>(request.onRewardSessionIssued, request.onIssuedRewardSession);
    const Save save = request.save;
    const int level = request.level;
    const QString player = request.playerKey;
    const QString language = request.language;
    // The lambda is not a coroutine itself: it passes its captures as arguments to one that copies
    // them. A suspended save therefore does not depend on the lambda, or the screen holding it,
    // staying alive.
    inputs.onComplete = [save, level, player, language](ArcadeGameResult result) {
        return saveWord(save, result, level, player, language);
    };
    co_return new HangmanScreen(std::move(inputs));
}

QCoro::Task<QWidget *> spellingBee(ArcadeGameScreenRequest request)
{
    SpellingBeeArguments arguments;
    if (request.stage)
        arguments.arcadeStage = request.stageBinding;
    arguments.nativeContent = request.contentReference;
    // Without words in the request contentWords keeps its default. Each map becomes one QVariant
    // element, and std::as_const keeps the loop from detaching the list.
    if (request.words) {
        QVariantList words;
        for (const QVariantMap &word : std::as_const(*request.words))
            words.append(word);
        arguments.contentWords = words;
    }
    arguments.progressKey = request.stageCheckpointKey;
    arguments.onReward = request.reward;
    arguments.localPracticeOnly = request.practiceOnly;
    arguments.stageMode = request.stage.has_value();
    const Save save = request.save;
    const QString player = request.playerKey;
    arguments.onCompleted = [save, player](BeeRound round) { return saveBee(save, round, player); };
    co_return new SpellingBeeScreen(std::move(arguments));
}

// Without a stage the player gets the levels page; with one, the game opens directly at the
// request's level and with any stored checkpoint.
QCoro::Task<QWidget *> memoryGame(ArcadeGameScreenRequest request)
{
    const Save save = request.save;
    const QString player = request.playerKey;
    const QString language = request.language;
    // Shared by both paths below, so a finished game is saved the same way from the levels page
    // and from a stage.
    const auto completed = [save, player, language](MemoryResult result, QString sessionId, MemoryCardMode cardMode) {
        return saveMemory(save, result, sessionId, cardMode, player, language);
    };
    if (!request.stage) {
        const auto protect = request.protect;
        auto *page = new MemoryLevelsPage(request.playerKey, request.playerName, request.practiceOnly,
                                          [protect](MemoryGameScreen *screen) -> QWidget * {
                                              // The request may come without a protect hook; the
                                              // test avoids calling an empty one and answers null
                                              // instead.
                                              return protect ? protect(screen) : nullptr;
                                          },
                                          completed);
        // The page is given a language name, not a code: "af" becomes Afrikaans and any other code
        // becomes English.
        page->setRouteArguments(QVariantMap{
            {QStringLiteral("language"),
             language == QLatin1String("af") ? QStringLiteral("Afrikaans") : QStringLiteral("English")}});
        co_return page;
    }
    const MemoryProgressStore store(request.journalPlayer, request.practiceOnly,
                                    arcade_launch_keys::memoryProgressKey(request.stageCheckpointKey));
    // The checkpoint is looked up for the pictures mode, which must match the card mode set in the
    // arguments below.
    const std::optional<QVariantMap> checkpoint = (co_await store.read()).checkpointFor(MemoryCardMode::pictures);
    // The controller has no parent yet and the load can suspend this coroutine, so a QPointer
    // tracks it: if it is deleted meanwhile, data() gives null instead of a dangling pointer.
    QPointer<MemoryAudioController> audio = new MemoryAudioController();
    co_await audio->load();
    MemoryGameScreenArguments arguments;
    arguments.level = request.level;
    arguments.cardMode = MemoryCardMode::pictures;
    arguments.progressStore = store;
    arguments.audio = audio.data();
    arguments.checkpoint = checkpoint;
    arguments.localPracticeOnly = request.practiceOnly;
    arguments.afrikaans = language == QLatin1String("af");
    // Dereferencing the stage is valid because launches without one have already returned above.
    arguments.timedStep = MemoryTimedChallenge::forTrack(request.challengeTier, request.stage->level()).step();
    arguments.arcadeStage = request.stageBinding;
    arguments.onRewardEarned = request.reward;
    arguments.onCompleted = completed;
    auto *screen = new MemoryGameScreen(std::move(arguments));
    // From here the screen deletes the controller together with itself; the test skips a
    // controller that is already gone.
    if (audio)
        audio->setParent(screen);
    co_return screen;
}

} // namespace

// Only function pointers are registered, so no screen or store is created here. The keys are the
// names by which the makers are found and must match the lookup exactly.
void installArcadeGameScreens()
{
    ArcadeGameScreens::install(QStringLiteral("existing_diraziru"), &wordMystery);
    ArcadeGameScreens::install(QStringLiteral("existing_bee"), &spellingBee);
    ArcadeGameScreens::install(QStringLiteral("existing_memory"), &memoryGame);
}
