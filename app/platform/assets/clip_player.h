#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class MediaClipPlayback;

// Plays one clip at a time from its address and tells whether it played to the end. A new play,
// stop() and dispose() end the play under way with false.
class ClipPlayer
{
public:
    using PlaybackFactory = std::function<std::unique_ptr<MediaClipPlayback>()>;

    // `playback` makes the player on first use (default: the media library's audio player, its
    // engine loaded first).
    // `limit` bounds the opening and, again, the playing of a clip.
    explicit ClipPlayer(PlaybackFactory playback = {}, std::chrono::milliseconds limit = std::chrono::seconds(45));
    ~ClipPlayer();
    ClipPlayer(const ClipPlayer &) = delete;
    ClipPlayer &operator=(const ClipPlayer &) = delete;

    // True when the clip played to its end within the limit. A clip that cannot be opened or
    // started fails the call.
    QCoro::Task<bool> play(QString url, double rate);
    void stop();
    void dispose();

private:
    struct State;
    static QCoro::Task<bool> playOn(std::shared_ptr<State> state, QString url, double rate);

    std::shared_ptr<State> m_state;
};
