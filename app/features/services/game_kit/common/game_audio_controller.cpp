#include "features/services/game_kit/common/game_audio_controller.h"

#include "core/error_zone.h"
#include "platform/preferences.h"
#include "features/services/app_services/arcade_audio_service.h"

#include <QPointer>

#include <exception>
#include <optional>

struct GameAudioController::State
{
    MusicFunction startMusic;
    MusicFunction stopMusic;
    CueFunction playCue;
    bool musicEnabled = true;
    bool effectsEnabled = true;
    bool active = true;
    bool closed = false;
    // Set once load() has the preferences: the controller counts as loaded from then on.
    Preferences *preferences = nullptr;
    // Tail of the serial music queue.
    SharedResult<> musicQueue;
    std::optional<SharedResult<>> closeResult;

    bool wantsMusic() const { return !closed && preferences && active && musicEnabled; }
};

SharedResult<> GameAudioController::syncMusic(const std::shared_ptr<State> &state)
{
    SharedResult<> previous = state->musicQueue;
    SharedResult<> next;
    state->musicQueue = next;
    feedSharedResult<void>(runMusicStep(state, previous), next);
    return next;
}

QCoro::Task<> GameAudioController::runMusicStep(std::shared_ptr<State> state, SharedResult<> previous)
{
    try {
        co_await previous;
    } catch (...) {
        // An earlier step's failure belongs to its own caller; the queue goes on.
    }
    // Decided now, not when queued.
    if (state->wantsMusic())
        co_await state->startMusic();
    else
        co_await state->stopMusic();
}

GameAudioController::GameAudioController(QString prefix, MusicFunction startMusic, MusicFunction stopMusic,
                                         CueFunction playCue, bool defaultMusicEnabled, Preferences *preferences,
                                         QObject *parent)
    : QObject(parent),
      m_prefix(std::move(prefix)),
      m_defaultMusicEnabled(defaultMusicEnabled),
      m_preferencesOverride(preferences),
      m_state(std::make_shared<State>())
{
    m_state->startMusic = std::move(startMusic);
    m_state->stopMusic = std::move(stopMusic);
    m_state->playCue = std::move(playCue);
    m_state->musicQueue.complete();
}

GameAudioController::~GameAudioController() = default;

std::unique_ptr<GameAudioController> GameAudioController::forLesson(std::shared_ptr<ArcadeAudioService> service,
                                                                    Preferences *preferences, QObject *parent)
{
    return std::make_unique<GameAudioController>(
        QStringLiteral("lesson_audio"), [service] { return service->playLessonMusic(); },
        [service] { return service->stopMusic(); },
        [service](const QString &cue) { ErrorZone::launch(service->playLessonCue(cue)); },
        /*defaultMusicEnabled=*/false, preferences, parent);
}

bool GameAudioController::musicEnabled() const { return m_state->musicEnabled; }
bool GameAudioController::effectsEnabled() const { return m_state->effectsEnabled; }
bool GameAudioController::isActive() const { return m_state->active; }
bool GameAudioController::isClosed() const { return m_state->closed; }
bool GameAudioController::isLoaded() const { return m_state->preferences != nullptr; }

QCoro::Task<> GameAudioController::load()
{
    const std::shared_ptr<State> state = m_state;
    const QPointer<GameAudioController> self(this);
    Preferences *preferences = m_preferencesOverride;
    const QString prefix = m_prefix;
    const bool defaultMusic = m_defaultMusicEnabled;

    // The preferences are obtained asynchronously: the screen may close in the meantime.
    co_await yieldToEventLoop();
    if (state->closed)
        co_return;
    state->preferences = preferences ? preferences : &Preferences::instance();
    state->musicEnabled = state->preferences->getBool(prefix + QStringLiteral(".music")).value_or(defaultMusic);
    state->effectsEnabled = state->preferences->getBool(prefix + QStringLiteral(".effects")).value_or(true);
    if (self)
        Q_EMIT self->changed();
    co_await syncMusic(state);
}

QCoro::Task<> GameAudioController::setActive(bool value)
{
    const std::shared_ptr<State> state = m_state;
    if (state->closed || state->active == value)
        co_return;
    state->active = value;
    co_await syncMusic(state);
}

QCoro::Task<> GameAudioController::toggleMusic()
{
    const std::shared_ptr<State> state = m_state;
    if (!state->preferences || state->closed)
        co_return;
    state->musicEnabled = !state->musicEnabled;
    Q_EMIT changed();
    // The write is started before the music follows; its failure is reported once the music has.
    state->preferences->setBool(m_prefix + QStringLiteral(".music"), state->musicEnabled);
    const SharedResult<> written = state->preferences->written();
    co_await syncMusic(state);
    co_await written;
}

QCoro::Task<> GameAudioController::toggleEffects()
{
    const std::shared_ptr<State> state = m_state;
    if (!state->preferences || state->closed)
        co_return;
    state->effectsEnabled = !state->effectsEnabled;
    Q_EMIT changed();
    state->preferences->setBool(m_prefix + QStringLiteral(".effects"), state->effectsEnabled);
    co_await state->preferences->written();
}

void GameAudioController::cue(const QString &name)
{
    const State &state = *m_state;
    if (state.preferences && state.effectsEnabled && state.active && !state.closed && state.playCue)
        state.playCue(name);
}

SharedResult<> GameAudioController::close()
{
    m_state->closed = true;
    if (!m_state->closeResult)
        m_state->closeResult = syncMusic(m_state);
    return *m_state->closeResult;
}

void GameAudioController::dispose()
{
    const SharedResult<> closing = close();
    ErrorZone::launch([](SharedResult<> result) -> QCoro::Task<> { co_await result; }(closing));
    disconnect(this, nullptr, nullptr, nullptr);
}

#include "moc_game_audio_controller.cpp"
