#pragma once

#include "platform/assets/arcade_audio_player.h"
#include "platform/assets/device_speech_engine.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QVideoWidget;
class QWidget;

// Playing videos and sounds, and the device's speech, go through the media library (app/media),
// which App loads on first use: App itself links neither Qt Multimedia nor Qt TextToSpeech, whose
// libraries and the sound and speech servers' would otherwise be mapped on every start before the
// first frame.

// One video opened by the media library.
class MediaVideoPlayback
{
public:
    virtual ~MediaVideoPlayback() = default;
    virtual void play() = 0;
    virtual void setLooping(bool looping) = 0;
    // The view that shows the video, made on the first call while the player lives (`parent`
    // owns it).
    virtual QVideoWidget *buildView(QWidget *parent) = 0;
    // Cancels every connection to the player's signals, then releases the player; further calls
    // do nothing.
    virtual void dispose() = 0;
    // Null once disposed.
    virtual QMediaPlayer *player() const = 0;
};

// A short clip played from an address (a narration clip, a recording), once, at a chosen speed.
class MediaClipPlayback
{
public:
    virtual ~MediaClipPlayback() = default;
    // Opens the clip without starting it and completes once it is loaded; a clip the player
    // refuses fails the call.
    virtual QCoro::Task<> openClip(QUrl url) = 0;
    // 1.0 is normal speed.
    virtual void setPlaybackRate(double rate) = 0;
    virtual void startClip() = 0;
    // Who hears that the clip played to its end, and of a playback error; empty functions listen
    // to nothing. Each call replaces the listeners before.
    virtual void setClipListeners(std::function<void()> ended, std::function<void(QString)> failed) = 0;
    virtual void stop() = 0;
    // Releases the engine's resources; later calls do nothing.
    virtual void dispose() = 0;
};

// One audio player of the media library: the arcade's sounds from local files, and clips.
class MediaAudioPlayback : public ArcadeAudioPlayer, public MediaClipPlayback
{
public:
    // One stop and one release for both uses.
    void stop() override = 0;
    void dispose() override = 0;
    // Null once disposed.
    virtual QMediaPlayer *mediaPlayer() const = 0;
    // The output the player plays through whenever the system has an audio device (without one
    // the player stays silent); it holds the volume. Null once disposed.
    virtual QAudioOutput *audioOutput() const = 0;
};

class MediaBackend
{
public:
    virtual ~MediaBackend() = default;
    // Loads Qt Multimedia's own backend once per run, logging what it decodes; false when it
    // decodes nothing.
    virtual bool ensureEngineLoaded() = 0;
    // Opens the local file and completes once the media is loaded; failures reach the caller.
    virtual QCoro::Task<std::unique_ptr<MediaVideoPlayback>> openVideo(QString file) = 0;
    virtual std::unique_ptr<MediaAudioPlayback> makeAudioPlayer() = 0;
    // The device's text-to-speech engine; one without a usable voice when the system has none.
    virtual std::unique_ptr<DeviceSpeechEngine> makeSpeechEngine() = 0;

    // The media library's backend, loaded on the first call (GUI thread) from App's own folder or
    // the program's; null, with a warning logged once, when it cannot be loaded.
    static MediaBackend *instance();
};

// The media library's entry (see platform/libraries/app_library.h): `void *kestrovaMediaBackend(int version)`.
inline constexpr char kMediaLibraryEntry[] = "kestrovaMediaBackend";
inline constexpr char kMediaLibraryName[] = "kestrova_media";
