/*
 * Runs one arcade mission from briefing to saved result as a set of flags, two stopwatches and a
 * single timer, emitting changed() after state changes so that a view can redraw. start() prepares
 * the reward session if there is one and shows the first trial. answer() then freezes the choice,
 * commitAnswer() journals and scores it, and advance() leads to the next trial or to finish(),
 * which confirms rewards and calls save(). A non-empty m_result means finished, while a set
 * m_pendingElapsedMs means an answer still waits to be committed. Coroutines check a QPointer and
 * m_disposed after waiting, because the object may be closed or destroyed meanwhile.
 */
#include "features/arcade/hub/platform/games/arcade_mission_screen_state.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "core/performance/app_performance.h"
#include "features/services/game_kit/common/game_audio_controller.h"
#include "features/services/game_kit/rules/cognitive_challenge.h"
#include "features/services/app_services/arcade_audio_service.h"
#include "kit/ui/reduced_motion.h"
#include "core/utils/ordered_json.h"
#include "platform/package_info.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace {

// selection() sends one of these when the session is prepared and stamped() writes one into the
// record; both choose by cognitiveStep, so the two choices must stay alike.
const QString kMissionsVersion = QStringLiteral("arcade-missions-v1");
const QString kCognitiveVersion = QStringLiteral("arcade-cognitive-v2");

QString newSessionId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Truncates instead of rounding: 1999 microseconds count as 1 ms.
qint64 wholeMs(std::chrono::microseconds elapsed)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

// Wall-clock time, used for the start and end stamps of the record. Durations come from the
// stopwatches, which leave out pauses.
ArcadeTime missionNow()
{
    return ArcadeTime(std::chrono::milliseconds(Clock::nowMs()));
}

} // namespace

// m_timers is initialised from m_args, and both stopwatches from m_timers, so these members must
// keep their declaration order in the class.
ArcadeMissionScreenState::ArcadeMissionScreenState(ArcadeMissionScreenArguments arguments, QObject *parent)
    : QObject(parent),
      m_args(std::move(arguments)),
      m_timers(m_args.timers ? m_args.timers : &TimerFactory::system()),
      m_sessionId(newSessionId()),
      m_missionClock(m_timers->monotonicSource()),
      m_trialClock(m_timers->monotonicSource())
{
    // With these three cleared, issued() stays false and createEngine() passes no trials, so a
    // check module plays trials the engine makes itself and earns no rewards here.
    if (m_args.checkModule) {
        m_args.rewardService.reset();
        m_args.serverTrials.reset();
        m_args.cognitiveStep.reset();
    }
    // A server list the engine would refuse must not take the screen down: the engine makes its
    // own trials instead, as for a stage without server content.
    if (m_args.serverTrials && m_args.serverTrials->size() != ArcadeMissionEngine::total) {
        qCWarning(lcArcadeMissions).noquote()
            << QStringLiteral("[arcade] server trials dropped: %1 given, %2 expected")
                   .arg(m_args.serverTrials->size())
                   .arg(ArcadeMissionEngine::total);
        m_args.serverTrials.reset();
    }
    // m_engine is dereferenced without a check elsewhere, so it must hold a value when the
    // constructor ends. The fallback hands over no trials and a level held to 1..5, so a level of
    // 9 arrives as 5.
    try {
        m_engine.emplace(createEngine());
    } catch (const std::exception &error) {
        qCWarning(lcArcadeMissions).noquote() << QStringLiteral("[arcade] mission trials not made: ") << error.what();
        m_engine.emplace(clampedLevel(), gameId(), std::nullopt, m_args.language);
    }

    // In a check module m_audioService stays null, and the three callbacks below then do nothing.
    if (zoralune()) {
        m_audioService = m_args.audioService ? m_args.audioService : ArcadeAudioService::forGame();
        ErrorZone::launch(m_audioService->prepareFactoryAudio());
    }
    // The callbacks capture this shared pointer and not the state object, so they keep the service
    // alive without reaching back into this class.
    const std::shared_ptr<ArcadeAudioService> service = m_audioService;
    GameAudioController::MusicFunction startMusic = [service]() -> QCoro::Task<> {
        if (service)
            co_await service->playFactoryMusic();
    };
    GameAudioController::MusicFunction stopMusic = [service]() -> QCoro::Task<> {
        if (service)
            co_await service->stopFactoryAudio();
    };
    GameAudioController::CueFunction playCue = [service](const QString &name) {
        if (service)
            ErrorZone::launch(service->playFactoryCue(name, name == QLatin1String("complete") ? 45 : 32));
    };
    // The name contains the game id, for example "arcade.space_radar.audio", so each game has its
    // own.
    m_audio = new GameAudioController(QStringLiteral("arcade.") + gameId() + QStringLiteral(".audio"), startMusic,
                                      stopMusic, playCue, false, m_args.preferences, this);
    connect(m_audio, &GameAudioController::changed, this, &ArcadeMissionScreenState::changed);
    // A failed load keeps both switches disabled.
    ErrorZone::launch([](QPointer<GameAudioController> audio) -> QCoro::Task<> {
        // The controller comes in as a parameter because parameters are copied into the coroutine
        // frame, whereas captures would vanish with the temporary lambda at the first suspension.
        // The QPointer turns null if the controller is destroyed before the load begins.
        try {
            if (audio)
                co_await audio->load();
        } catch (...) {
        }
    }(m_audio));
}

ArcadeMissionScreenState::~ArcadeMissionScreenState()
{
    // Harmless after an explicit close, since dispose() returns at once the second time.
    dispose();
}

bool ArcadeMissionScreenState::afrikaans() const
{
    // Matches by prefix and ignores case, so "af", "AF" and "af-ZA" all count; other codes fall
    // back to English.
    return m_args.language.toLower().startsWith(QLatin1String("af"));
}

// Hides QObject::tr: both texts are passed in and no translation catalogue is consulted.
QString ArcadeMissionScreenState::tr(const QString &english, const QString &afrikaans) const
{
    return this->afrikaans() ? afrikaans : english;
}

int ArcadeMissionScreenState::clampedLevel() const
{
    // choiceWindow() indexes a five-entry table with this value minus one, so the range here and
    // the table length must change together.
    return std::clamp(m_args.level, 1, 5);
}

bool ArcadeMissionScreenState::issued() const
{
    // Having a reward service is not enough; until a session exists, trials come from another
    // source and answers are not journalled.
    return m_args.rewardService && m_args.rewardService->session().has_value();
}

// A base-31 hash over the UTF-16 units, wrapping modulo 2^32 through unsigned arithmetic. "ab"
// gives 97 * 31 + 98 = 3105. The result is never negative, and changing the formula changes the
// trials generated for a given session id.
qint64 ArcadeMissionScreenState::seedOf(const QString &sessionId)
{
    quint32 seed = 0;
    for (const QChar unit : sessionId)
        seed = seed * 31u + unit.unicode();
    return qint64(seed);
}

ArcadeMissionEngine ArcadeMissionScreenState::createEngine() const
{
    // Issued trials come first, because commitAnswer() pairs answers with the session's trials by
    // index. Without a session, a cognitive step generates trials, and otherwise the server list
    // is used, which may be empty so that the engine makes its own. The seed depends on
    // m_sessionId alone, so rebuilding in start() uses the same seed as the constructor.
    std::optional<QList<ArcadeMissionTrial>> trials;
    if (issued())
        trials = m_args.rewardService->session()->issuedTrials();
    else if (!m_args.cognitiveStep)
        trials = m_args.serverTrials;
    else
        trials = CognitiveChallenge::generate(gameId(), m_args.language, m_args.stage, seedOf(m_sessionId),
                                              *m_args.cognitiveStep);
    return ArcadeMissionEngine(m_args.level, gameId(), std::move(trials), m_args.language);
}

QString ArcadeMissionScreenState::instructions() const
{
    struct Row
    {
        const char *game;
        const char *english;
        const char *afrikaans;
    };
    // The row with a null game ends the table and serves every id not named above it, so new rows
    // must go before it.
    static const Row plain[] = {
        {"space_radar", "Tap Launch when a STAR appears. Wait when a diamond appears. Watch each signal carefully.",
         "Tik Lanseer wanneer ’n STER verskyn. Wag wanneer ’n diamant verskyn. Kyk mooi na elke sein."},
        {"cargo_recall", "Remember the cargo in order. After it disappears, choose the cargo at the requested position.",
         "Onthou die vrag in volgorde. Nadat dit verdwyn, kies die vrag in die gevraagde posisie."},
        {"colour_clash",
         "The rule changes every round: sometimes choose the ink colour, sometimes the written word. Accuracy comes first.",
         "Die reël verander elke rondte: kies soms die inkkleur, soms die geskrewe woord. Akkuraatheid kom eerste."},
        {"story_detective", "Read the short story. Use its clues to choose an answer. You can look back at the story.",
         "Lees die kort storie. Gebruik die leidrade om te antwoord. Jy kan weer na die storie kyk."},
        {"word_rocket", "Read each sentence and choose the word that makes sense.",
         "Lees elke sin en kies die woord wat sin maak."},
        {"mission_supplies", "Help Yarla plan supplies. Read each problem and choose the correct number.",
         "Help Yarla om voorrade te beplan. Lees elke woordsom en kies die regte getal."},
        {"alien_riddles", "Follow the pattern and work out what comes next.", "Volg die patroon en werk uit wat volgende kom."},
        {"space_scan", "Look closely and find exactly the same shape.", "Kyk mooi en vind presies dieselfde vorm."},
        {nullptr, "Solve the sums to power your rocket. Each answer helps you practise.",
         "Los die somme op om jou vuurpyl krag te gee. Elke antwoord help jou oefen."},
    };
    static const Row cognitive[] = {
        {"space_radar",
         "Compare each signal with the target. Tap Scan only for an exact match; otherwise wait. Shapes, corner marks and bars all matter.",
         "Vergelyk elke sein met die teiken. Tik Skandeer net vir ’n presiese pasmaat; wag andersins. Vorms, hoekmerke en strepe tel almal."},
        {"cargo_recall",
         "Remember the symbols in numbered order. When they disappear, answer the position question. Later challenges also count from the end.",
         "Onthou die simbole in genommerde volgorde. Wanneer hulle verdwyn, beantwoord die posisievraag. Latere uitdagings tel ook van die einde af."},
        {"space_scan",
         "Match the whole pattern exactly. Check each shape, corner mark, fill and bar before the time runs out.",
         "Pas die hele patroon presies. Kyk na elke vorm, hoekmerk, vulsel en streep voordat die tyd verstryk."},
        {nullptr,
         "Read the rule before every answer. Choose the ink colour, written word or frame colour. In later challenges, use only the centre word and ignore the others.",
         "Lees die reël voor elke antwoord. Kies die inkkleur, geskrewe woord of raamkleur. Gebruik in latere uitdagings net die middelste woord en ignoreer die ander."},
    };
    // In the cognitive table colour_clash has no row of its own and gets the last one.
    const Row *row = m_args.cognitiveStep ? cognitive : plain;
    // The null check must come first: it stops the search at the last row before a null pointer
    // could be compared as text.
    while (row->game && gameId() != QLatin1String(row->game))
        ++row;
    return tr(QString::fromUtf8(row->english), QString::fromUtf8(row->afrikaans));
}

qint64 ArcadeMissionScreenState::previewDuration() const
{
    const ArcadeMissionTrial &trial = m_engine->current();
    // A trial's own preview time wins; otherwise the time grows with the sequence, so four items
    // are shown for 1800 + 4 * 400 = 3400 ms.
    return trial.previewMs.value_or(1800 + 400 * qint64(trial.sequence.size()));
}

std::optional<qint64> ArcadeMissionScreenState::choiceWindow() const
{
    // No value means no time limit, and armTrial() then sets no timer. A window on the trial
    // itself wins over the stage table, which applies to two games in stage mode: level 3 gives
    // 18000 ms, and level 9 is clamped to 5 and gives 8000 ms.
    const ArcadeMissionTrial &trial = m_engine->current();
    if (trial.responseWindowMs)
        return trial.responseWindowMs;
    if (m_args.stageMode && (gameId() == QLatin1String("colour_clash") || gameId() == QLatin1String("space_scan"))) {
        static constexpr qint64 seconds[] = {30, 24, 18, 12, 8};
        return seconds[clampedLevel() - 1] * 1000;
    }
    return std::nullopt;
}

std::optional<qint64> ArcadeMissionScreenState::responseWindow() const
{
    // The radar takes its limit from the engine whatever the trial or stage mode says, so it has a
    // time-out even where choiceWindow() would give none.
    if (gameId() == QLatin1String("space_radar"))
        return m_engine->focusWindow();
    return choiceWindow();
}

qint64 ArcadeMissionScreenState::feedbackHoldMs() const
{
    return ReducedMotion::enabled() ? kReducedFeedbackHoldMs : kFeedbackHoldMs;
}

qint64 ArcadeMissionScreenState::activePlayMs() const
{
    // pause() stops this stopwatch without resetting it, so time spent paused is not counted.
    return wholeMs(m_missionClock.elapsed());
}

qint64 ArcadeMissionScreenState::trialElapsedMs() const
{
    // Counts the preview first and then, after previewEnded() resets it, the time to answer.
    return wholeMs(m_trialClock.elapsed());
}

bool ArcadeMissionScreenState::canLeave() const
{
    // Closing without asking is refused during any running operation. When idle it is allowed
    // before the start or once the result is saved; a mission in play or a failed save needs the
    // question.
    if (busy())
        return false;
    return m_started ? m_saved : true;
}

QVariantMap ArcadeMissionScreenState::selection() const
{
    return QVariantMap{{QStringLiteral("game"), gameId()},
                       {QStringLiteral("language"), m_args.language},
                       {QStringLiteral("band"), qint64(m_args.level)},
                       {QStringLiteral("contentVersion"), m_args.cognitiveStep ? kCognitiveVersion : kMissionsVersion}};
}

void ArcadeMissionScreenState::cue(const QString &name)
{
    // Logged before the audio controller is asked, so the list grows even when no sound is heard.
    m_cues.append(name);
    m_audio->cue(name);
}

void ArcadeMissionScreenState::arm(qint64 delayMs, std::function<void()> fire)
{
    // Preview, answer window and feedback hold share this one handle, so arming one replaces
    // another. A delay that has already run out becomes 0: a window of 5000 ms with 5100 ms on the
    // clock fires at the next chance.
    m_timer = m_timers->singleShot(std::chrono::milliseconds(std::max<qint64>(0, delayMs)), std::move(fire));
}

QCoro::Task<> ArcadeMissionScreenState::start()
{
    // Blocks a second tap while the first start is still waiting for the reward session.
    if (m_starting || m_started || m_disposed)
        co_return;
    QPointer<ArcadeMissionScreenState> self(this);
    m_starting = true;
    m_message.reset();
    Q_EMIT changed();
    bool failed = false;
    try {
        if (m_args.rewardService) {
            // The closure owns copies of the service, the id and the selection, so the request
            // does not depend on this object surviving the wait.
            co_await AppPerformance::measure(QStringLiteral("game.issue"),
                                             [service = *m_args.rewardService, id = m_sessionId,
                                              chosen = selection()]() mutable { return service.prepare(id, chosen); });
            // The null test must stand before m_disposed, which is a member and may not be read
            // once the object is gone.
            if (!self || m_disposed)
                co_return;
            m_args.rewardService->recoverInBackground();
        }
        if (!self || m_disposed)
            co_return;
        // Built again because prepare() may have issued trials that did not exist at construction.
        // If this throws, the start fails with a message, unlike in the constructor, where a
        // fallback engine takes over.
        m_engine.emplace(createEngine());
    } catch (const std::exception &error) {
        qCWarning(lcArcadeMissions).noquote() << QStringLiteral("[arcade] mission not started: ") << error.what();
        failed = true;
    }
    if (!self || m_disposed)
        co_return;
    m_starting = false;
    // m_started is still false and m_sessionId is unchanged, so the player can call start() again
    // for the same session.
    if (failed) {
        m_message = kStartFailed;
        Q_EMIT changed();
        co_return;
    }
    cue(QStringLiteral("press"));
    m_startedAt = missionNow();
    // The app may have gone to the background during the wait, when setInBackground() could not
    // pause a mission not yet started. The first trial then appears paused with both clocks at
    // zero until resume().
    m_paused = m_inBackground;
    m_missionClock.stop();
    m_missionClock.reset();
    if (!m_paused)
        m_missionClock.start();
    m_started = true;
    showTrial();
}

void ArcadeMissionScreenState::showTrial()
{
    // Starts the trial that the engine holds as current. Old feedback has to go, since answer()
    // refuses input while any is set, and a trial with a sequence begins with its preview.
    m_trialClock.stop();
    m_trialClock.reset();
    if (!m_paused)
        m_trialClock.start();
    m_feedback.reset();
    m_previewing = !m_engine->current().sequence.isEmpty();
    armTrial();
    Q_EMIT changed();
}

void ArcadeMissionScreenState::armTrial()
{
    // Also called after a pause, so it arms just the time that is left: a window of 18000 ms with
    // 5000 ms used gets 13000 ms. A pending answer gets no timer, otherwise a time-out could
    // compete with the choice waiting to be saved.
    m_timer.reset();
    if (m_paused || answerPending())
        return;
    const qint64 onClock = trialElapsedMs();
    if (m_previewing) {
        arm(previewDuration() - onClock, [this] { previewEnded(); });
        return;
    }
    const std::optional<qint64> window = responseWindow();
    if (!window)
        return;
    arm(*window - onClock, [this] {
        if (!m_paused && !m_disposed)
            answer(std::nullopt);
    });
}

void ArcadeMissionScreenState::previewEnded()
{
    if (m_paused || m_disposed)
        return;
    // Restarted so that looking at the sequence does not count as answering time. m_previewing
    // must be false before armTrial(), which would otherwise arm the preview again.
    m_trialClock.stop();
    m_trialClock.reset();
    m_trialClock.start();
    m_previewing = false;
    armTrial();
    Q_EMIT changed();
}

void ArcadeMissionScreenState::answer(std::optional<QString> choice)
{
    // Taps and time-outs share this gate. The first one accepted sets m_pendingElapsedMs and later
    // m_feedback, so a double tap or a late timer cannot answer the same trial twice.
    if (!m_started || m_paused || finished() || m_engine->complete() || m_previewing || m_recording
        || answerPending() || m_feedback || m_disposed)
        return;
    m_timer.reset();
    m_trialClock.stop();
    m_pendingChoice = std::move(choice);
    // This field marks the answer as pending, because a time-out leaves m_pendingChoice empty.
    m_pendingElapsedMs = trialElapsedMs();
    // A time-out takes the whole window, whatever the clock read when the timer fired.
    if (!m_pendingChoice) {
        // With a window of 8000 ms, a reading of 7998 becomes 8000, while a late 8005 stays 8005.
        if (const std::optional<qint64> window = responseWindow())
            m_pendingElapsedMs = std::max(*m_pendingElapsedMs, *window);
    }
    ErrorZone::launch(commitAnswer(), this);
}

QCoro::Task<> ArcadeMissionScreenState::commitAnswer()
{
    // Runs for a new answer and again for a retry. The choice and its time stay frozen between
    // attempts, so a slow connection does not lengthen the measured response.
    if (m_recording || m_paused || !answerPending() || m_disposed)
        co_return;
    QPointer<ArcadeMissionScreenState> self(this);
    m_recording = true;
    m_message.reset();
    Q_EMIT changed();
    if (issued()) {
        bool failed = false;
        try {
            // The engine has not taken this answer yet, so its response count is the index of the
            // current trial: 0 for the first. An index past the session's list sends a null trial
            // id.
            const qint64 index = m_engine->responses().size();
            const QList<QVariantMap> trials = m_args.rewardService->session()->trials();
            const QVariant trialId = index < trials.size() ? trials.at(index).value(QStringLiteral("trialId")) : QVariant();
            const QVariantMap response{{QStringLiteral("trialId"), trialId},
                                       {QStringLiteral("choice"), m_pendingChoice ? QVariant(*m_pendingChoice) : QVariant()}};
            co_await m_args.rewardService->record(index, response);
        } catch (const std::exception &error) {
            qCWarning(lcArcadeMissions).noquote() << QStringLiteral("[arcade] answer not journalled: ") << error.what();
            failed = true;
        }
        if (!self || m_disposed)
            co_return;
        // Stops before the engine scores anything: the trial stays current and the pending answer
        // is kept for another commitAnswer().
        if (failed) {
            m_recording = false;
            m_message = tr(QStringLiteral("Your answer is waiting to be saved. Retry the same answer to continue."),
                           QStringLiteral("Jou antwoord wag om gestoor te word. Probeer dieselfde antwoord weer stoor om voort te gaan."));
            Q_EMIT changed();
            co_return;
        }
    }
    m_recording = false;
    // Copied before answer(), which moves the engine on; the feedback still needs the trial that
    // was answered.
    m_answeredTrial = m_engine->current();
    const ArcadeMissionResponse response = m_engine->answer(m_pendingChoice, *m_pendingElapsedMs);
    if (!response.correct)
        cue(QStringLiteral("error"));
    else if (gameId() == QLatin1String("cargo_recall") || gameId() == QLatin1String("mission_supplies"))
        cue(QStringLiteral("collection"));
    else
        cue(QStringLiteral("success"));
    m_feedback = response;
    m_pendingChoice.reset();
    m_pendingElapsedMs.reset();
    // If the mission was paused while the answer was being journalled, scheduleNext() arms nothing
    // and resume() does it later.
    if (qualifiesForAutoAdvance())
        scheduleNext();
    Q_EMIT changed();
}

bool ArcadeMissionScreenState::qualifiesForAutoAdvance() const
{
    // A wrong answer, or a trial with an explanation, stays on screen until advance() is called
    // from elsewhere, which leaves time to read.
    return m_feedback && m_feedback->correct && m_answeredTrial && !m_answeredTrial->explanation;
}

void ArcadeMissionScreenState::scheduleNext()
{
    m_timer.reset();
    if (m_paused)
        return;
    arm(feedbackHoldMs(), [this] {
        if (!m_paused && !m_disposed)
            advance();
    });
}

void ArcadeMissionScreenState::advance()
{
    // m_feedback stays set through finish(). When confirming rewards fails after the last trial,
    // another advance() therefore leads straight back to finish().
    if (m_paused || m_recording || !m_feedback || finished() || m_confirming || m_disposed)
        return;
    m_timer.reset();
    if (m_engine->responses().size() < ArcadeMissionEngine::total)
        showTrial();
    else
        ErrorZone::launch(finish(), this);
}

void ArcadeMissionScreenState::pause()
{
    if (!m_started || finished() || m_paused || m_disposed)
        return;
    // The stopwatches keep their readings, from which armTrial() works out the remaining time.
    // Once m_result is set this does nothing, so confirming and saving are not paused.
    m_timer.reset();
    m_missionClock.stop();
    m_trialClock.stop();
    m_paused = true;
    ErrorZone::launch(m_audio->setActive(false));
    Q_EMIT changed();
}

void ArcadeMissionScreenState::resume()
{
    // Coming back to the foreground is not enough to continue, and neither is a resume key while
    // the leave dialog is open.
    if (!m_paused || m_inBackground || m_leaveDialogOpen || finished() || m_disposed)
        return;
    m_paused = false;
    ErrorZone::launch(m_audio->setActive(true));
    m_missionClock.start();
    // Shown feedback gets its full hold time again and leaves the trial clock stopped. An answer
    // still waiting to be saved restarts nothing but the mission clock; an open trial goes on with
    // the time it had left.
    if (m_feedback) {
        if (qualifiesForAutoAdvance())
            scheduleNext();
    } else if (!answerPending()) {
        m_trialClock.start();
        armTrial();
    }
    Q_EMIT changed();
}

void ArcadeMissionScreenState::setInBackground(bool background)
{
    if (m_disposed)
        return;
    // Stored even before the mission starts, because start() reads it. Returning to the foreground
    // reactivates the audio but leaves the mission paused until resume().
    m_inBackground = background;
    ErrorZone::launch(m_audio->setActive(!background));
    if (background && m_started && !finished())
        pause();
    Q_EMIT changed();
}

bool ArcadeMissionScreenState::beginLeaveDialog()
{
    // Read before pause() changes it. A mission the player had already paused gives false and so
    // stays paused after the dialog.
    const bool wasRunning = !m_paused;
    pause();
    m_leaveDialogOpen = true;
    Q_EMIT changed();
    return wasRunning;
}

void ArcadeMissionScreenState::stayAfterLeaveDialog(bool wasRunning)
{
    // Must be cleared first, since resume() refuses while the dialog counts as open.
    m_leaveDialogOpen = false;
    if (wasRunning)
        resume();
    Q_EMIT changed();
}

void ArcadeMissionScreenState::again()
{
    if (m_disposed || busy())
        return;
    m_timer.reset();
    // A new id gives the next round its own seed and its own reward session request.
    m_sessionId = newSessionId();
    try {
        m_engine.emplace(createEngine());
    } catch (const std::exception &error) {
        qCWarning(lcArcadeMissions).noquote() << QStringLiteral("[arcade] mission trials not made: ") << error.what();
        m_engine.emplace(clampedLevel(), gameId(), std::nullopt, m_args.language);
    }
    m_missionClock.stop();
    m_missionClock.reset();
    m_trialClock.stop();
    m_trialClock.reset();
    // Back to the briefing: no trial runs until start() is called again.
    m_started = false;
    m_previewing = false;
    m_result.reset();
    m_feedback.reset();
    m_answeredTrial.reset();
    m_saved = false;
    m_message.reset();
    m_paused = false;
    m_pendingChoice.reset();
    m_pendingElapsedMs.reset();
    Q_EMIT changed();
}

ArcadeGameSession ArcadeMissionScreenState::stamped(const ArcadeGameSession &record) const
{
    // Goes through the JSON map to replace single fields while keeping the rest. The caller must
    // have checked issued(), since the reward service is dereferenced here without a test.
    QVariantMap map = record.toJson().toVariantMap();
    const std::optional<ArcadeRewardResult> &receipt = m_args.rewardService->result();
    map.insert(QStringLiteral("contentVersion"), m_args.cognitiveStep ? kCognitiveVersion : kMissionsVersion);
    // Without a receipt both amounts are written as 0 and the metrics get no confirmation mark.
    map.insert(QStringLiteral("xpEarned"), receipt ? receipt->xp() : qint64(0));
    map.insert(QStringLiteral("revezEarnedUnits"), receipt ? receipt->revezUnits() : qint64(0));
    if (receipt) {
        // toMap() returns a copy, so the extended map has to be inserted again; the existing
        // metrics are kept.
        QVariantMap metrics = map.value(QStringLiteral("extraMetrics")).toMap();
        metrics.insert(QStringLiteral("rewardConfirmed"), qint64(1));
        map.insert(QStringLiteral("extraMetrics"), metrics);
    }
    return ArcadeGameSession::fromJson(map);
}

QCoro::Task<> ArcadeMissionScreenState::finish()
{
    if (m_confirming || finished() || m_disposed)
        co_return;
    QPointer<ArcadeMissionScreenState> self(this);
    m_missionClock.stop();
    m_trialClock.stop();
    m_timer.reset();
    ArcadeGameSession record = m_engine->session(m_sessionId, m_args.playerId, m_startedAt, missionNow(), activePlayMs(),
                                                 PackageInfo::fromBuild().platformName, m_args.game.skills);
    // Set before the wait so that finished() already blocks answers, pauses and a second finish().
    // m_confirming shows that the result is provisional and keeps save() from storing it.
    m_result = record;
    m_confirming = true;
    m_message.reset();
    Q_EMIT changed();
    bool failed = false;
    try {
        if (m_args.rewardService) {
            co_await AppPerformance::measure(QStringLiteral("game.confirmRewards"),
                                             [service = *m_args.rewardService]() mutable { return service.finish(); });
        }
        // The object may be gone after the wait, so self is tested before any member is touched.
        if (self && !m_disposed && issued())
            record = stamped(record);
    } catch (const std::exception &error) {
        qCWarning(lcArcadeMissions).noquote() << QStringLiteral("[arcade] mission rewards not confirmed: ") << error.what();
        failed = true;
    }
    if (!self || m_disposed)
        co_return;
    if (failed) {
        // Withdrawing the provisional result keeps an unconfirmed round from being saved and lets
        // finish() run again.
        m_result.reset();
        m_confirming = false;
        m_message = kAccountChanged;
        Q_EMIT changed();
        co_return;
    }
    m_result = record;
    m_confirming = false;
    // The limit is 70 percent: of 8 attempts, 6 correct pass 5.6 and play "complete", while 5 play
    // "error".
    cue(double(record.correct()) >= 0.7 * double(record.attempts()) ? QStringLiteral("complete") : QStringLiteral("error"));
    Q_EMIT changed();
    co_await save();
}

QCoro::Task<> ArcadeMissionScreenState::save()
{
    // Also the retry after a failed save: m_result is still there and m_saved is false, so the
    // same round is offered again. m_confirming must be false by now, which is why finish() clears
    // it first.
    if (m_saving || m_saved || !m_result || m_confirming || m_disposed)
        co_return;
    QPointer<ArcadeMissionScreenState> self(this);
    m_saving = true;
    m_message.reset();
    Q_EMIT changed();
    const ArcadeGameSession record = *m_result;
    std::optional<qint64> practiceXp;
    try {
        // Throwing here sends an absent callback down the same path as a failed save, with the
        // same message to the player.
        if (!m_args.onComplete)
            throw StateError(QStringLiteral("The mission has no save."));
        practiceXp = co_await m_args.onComplete(record);
    } catch (const std::exception &error) {
        qCWarning(lcArcadeMissions).noquote() << QStringLiteral("[arcade] mission not saved: ") << error.what();
    }
    if (!self || m_disposed)
        co_return;
    if (practiceXp) {
        // Limits the granted XP to 0..2^30, so -5 becomes 0. A granted 0 still counts as saved,
        // because success is judged by the value being present.
        m_result = record.withPracticeXp(std::clamp<qint64>(*practiceXp, 0, kMaxPracticeXp));
        m_saved = true;
    } else {
        m_message = tr(QStringLiteral("Could not save your result. Try again."),
                       QStringLiteral("Jou uitslag kon nie gestoor word nie. Probeer weer."));
    }
    m_saving = false;
    Q_EMIT changed();
}

void ArcadeMissionScreenState::dispose()
{
    if (m_disposed)
        return;
    // Set first, so that coroutines resuming later and timer callbacks see it and stop.
    m_disposed = true;
    m_timer.reset();
    m_missionClock.stop();
    m_trialClock.stop();
    if (m_audio) {
        // Disconnected before closing, so that changes in the controller no longer ask a closing
        // screen to redraw.
        disconnect(m_audio, nullptr, this, nullptr);
        SharedResult<> closed = m_audio->close();
        // The close is started but not awaited, because this also runs from the destructor, which
        // cannot wait for a coroutine.
        Q_UNUSED(closed);
        m_audio->dispose();
    }
    if (m_audioService)
        ErrorZone::launch(m_audioService->disposeFactoryAudio());
}
