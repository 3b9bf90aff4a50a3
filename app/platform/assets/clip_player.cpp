/*
 * Opens a clip, starts it and waits for an outcome decided by the playback's listeners, a later
 * call or the time limit. The coroutine works on a shared State, so it can finish after the
 * ClipPlayer is destroyed. Plays, stops and disposal raise the request number, and a suspended
 * play compares its own number with it before touching the playback again.
 */
#include "platform/assets/clip_player.h"

#include "core/async.h"
#include "platform/assets/media_backend.h"

#include <QUrl>

#include <optional>

namespace {
QCoro::Task<bool> awaitOutcome(SharedResult<bool> outcome)
{
    co_return co_await outcome;
}
} // namespace

struct ClipPlayer::State
{
    PlaybackFactory factory;
    std::chrono::milliseconds limit;
    bool disposed = false;
    quint64 request = 0;
    std::shared_ptr<MediaClipPlayback> playback;
    std::optional<SharedResult<bool>> pending;
    // The request whose listeners the playback holds.
    quint64 listening = 0;

    void endPending()
    {
        if (pending) {
            SharedResult<bool> result = *pending;
            // Cleared before completing, so code resumed by complete() finds no pending result to
            // end a second time.
            pending.reset();
            result.complete(false);
        }
    }
};

ClipPlayer::ClipPlayer(PlaybackFactory playback, std::chrono::milliseconds limit) : m_state(std::make_shared<State>())
{
    m_state->factory = playback ? std::move(playback) : PlaybackFactory([]() -> std::unique_ptr<MediaClipPlayback> {
        MediaBackend *backend = MediaBackend::instance();
        if (!backend)
            return nullptr;
        backend->ensureEngineLoaded();
        return backend->makeAudioPlayer();
    });
    m_state->limit = limit;
}

ClipPlayer::~ClipPlayer()
{
    dispose();
}

QCoro::Task<bool> ClipPlayer::play(QString url, double rate)
{
    return playOn(m_state, std::move(url), rate);
}

QCoro::Task<bool> ClipPlayer::playOn(std::shared_ptr<State> state, QString url, double rate)
{
    if (state->disposed)
        co_return false;
    const quint64 request = ++state->request;
    if (!state->playback)
        state->playback = state->factory();
    const std::shared_ptr<MediaClipPlayback> playback = state->playback;
    if (!playback)
        co_return false;
    state->endPending();
    SharedResult<bool> outcome;
    state->pending = outcome;
    state->listening = request;
    // Set before opening, so that an error reported while the clip loads is not missed.
    playback->setClipListeners([outcome]() mutable { outcome.complete(true); },
                               [outcome](QString) mutable { outcome.complete(false); });
    const auto current = [&] { return !state->disposed && state->request == request; };

    bool played = false;
    std::exception_ptr failure;
    try {
        co_await withTimeLimit(playback->openClip(QUrl(url)), state->limit, QStringLiteral("Clip"));
        if (current())
            playback->setPlaybackRate(rate);
        if (current()) {
            playback->startClip();
            try {
                played = co_await withTimeLimit(awaitOutcome(outcome), state->limit, QStringLiteral("Clip"));
            } catch (const TimeoutException &) {
                // Running out of time while playing counts as false; running out while opening
                // reaches the outer catch and fails the call.
                played = false;
            }
            // After a newer play the same playback serves that clip, and stopping it here would
            // cut it off.
            if (!played && current())
                playback->stop();
        }
    } catch (...) {
        // Held back until the listeners and the pending result below are cleared.
        failure = std::current_exception();
    }
    // A newer play has set its own number and listeners, which must stay.
    if (state->listening == request) {
        playback->setClipListeners({}, {});
        state->listening = 0;
    }
    if (state->pending && *state->pending == outcome)
        state->pending.reset();
    if (failure)
        std::rethrow_exception(failure);
    // A clip that ended but was overtaken before this point still gives false.
    co_return played && current();
}

void ClipPlayer::stop()
{
    ++m_state->request;
    m_state->endPending();
    if (m_state->playback)
        m_state->playback->stop();
}

void ClipPlayer::dispose()
{
    if (m_state->disposed)
        return;
    m_state->disposed = true;
    ++m_state->request;
    m_state->endPending();
    if (m_state->playback) {
        m_state->playback->setClipListeners({}, {});
        m_state->playback->dispose();
        m_state->playback.reset();
    }
}

