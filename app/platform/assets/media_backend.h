#pragma once

#include "platform/assets/arcade_audio_player.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QVideoWidget;
class QWidget;

// Playing videos and sounds goes through the media library (app/media), which App loads on first
// use: App itself does not link Qt Multimedia, whose libraries and the sound server's would
// otherwise be mapped on every start before the first frame.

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

// One audio player of the media library.
class MediaAudioPlayback : public ArcadeAudioPlayer
{
public:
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

    // The media library's backend, loaded on the first call (GUI thread) from App's own folder or
    // the program's; null, with a warning logged once, when it cannot be loaded.
    static MediaBackend *instance();
};

// The media library's one exported function: `MediaBackend *kestrovaMediaBackend()`.
inline constexpr char kMediaLibraryEntry[] = "kestrovaMediaBackend";
inline constexpr char kMediaLibraryName[] = "kestrova_media";
