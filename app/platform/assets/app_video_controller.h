#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class MediaVideoPlayback;
class QMediaPlayer;
class QVideoWidget;
class QWidget;

// One built-in video opened on its working copy, owned by the screen that shows it; the screen
// disposes it when it closes or replaces the video.
class AppVideoController
{
public:
    // Resolves `asset`, copies it into the video cache (once per key and run) and opens a player
    // on the copy, waiting until the media is loaded. Failures reach the caller.
    static QCoro::Task<std::shared_ptr<AppVideoController>> fromAsset(QString asset);

    ~AppVideoController();
    AppVideoController(const AppVideoController &) = delete;
    AppVideoController &operator=(const AppVideoController &) = delete;

    void play();
    // Looping off plays the video once.
    void setLooping(bool looping);
    // The view that shows the video, made on the first call (`parent` owns it).
    QVideoWidget *buildView(QWidget *parent = nullptr);
    // Cancels every connection to the player's signals, then releases the player; further calls
    // do nothing.
    void dispose();

    // Null once disposed.
    QMediaPlayer *player() const;

private:
    explicit AppVideoController(std::unique_ptr<MediaVideoPlayback> playback);

    // Made by the media library.
    std::unique_ptr<MediaVideoPlayback> m_playback;
};
