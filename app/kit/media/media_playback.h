/*
 * Declares two players over Qt Multimedia, one for video and one for sounds and clips, each owning
 * its player and audio output until dispose() or destruction. After dispose() the accessors return
 * null and the playback calls do nothing, except openClip(), which throws.
 */
#pragma once

#include "platform/assets/media_backend.h"

#include <QPointer>

class QAudioOutput;

// A video on Qt Multimedia's player, with its own audio output.
class QtMediaVideoPlayback : public MediaVideoPlayback
{
public:
    // The only way to get an instance, as the constructor is private: the task yields a player
    // whose media is already loaded, or throws.
    static QCoro::Task<std::unique_ptr<MediaVideoPlayback>> open(QString file);
    ~QtMediaVideoPlayback() override;

    void play() override;
    void setLooping(bool looping) override;
    // Builds the view once and returns the same one while it lives, whatever parent is passed
    // later.
    QVideoWidget *buildView(QWidget *parent) override;
    void dispose() override;
    QMediaPlayer *player() const override { return m_player.get(); }

private:
    QtMediaVideoPlayback(std::unique_ptr<QMediaPlayer> player, std::unique_ptr<QAudioOutput> audioOutput);

    // Declared before the player, so that the player, which points to this output, is destroyed
    // first.
    std::unique_ptr<QAudioOutput> m_audioOutput;
    std::unique_ptr<QMediaPlayer> m_player;
    // The widget belongs to its parent and may go before this object; the guarded pointer then
    // turns null.
    QPointer<QVideoWidget> m_view;
};

// The arcade's audio player on Qt Multimedia's player, with its own audio output.
class QtMediaAudioPlayback : public MediaAudioPlayback
{
public:
    QtMediaAudioPlayback();
    ~QtMediaAudioPlayback() override;

    // Takes 0 to 100 and clamps the rest: 35 becomes 0.35 and 150 becomes 1.0.
    void setVolume(int volume) override;
    void setLooping(bool looping) override;
    void setSource(const QString &filePath) override;
    void play(const QString &filePath) override;
    void stop() override;
    void dispose() override;
    QMediaPlayer *mediaPlayer() const override { return m_player.get(); }
    QAudioOutput *audioOutput() const override { return m_output.get(); }

    QCoro::Task<> openClip(QUrl url) override;
    void setPlaybackRate(double rate) override;
    // Plays what openClip() has loaded; await that first, because this call sets no source.
    void startClip() override;
    // Replaces both listeners. They are looked up when an event arrives, so they can be changed at
    // any time, and dispose() clears them.
    void setClipListeners(std::function<void()> ended, std::function<void(QString)> failed) override;

private:
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    std::function<void()> m_clipEnded;
    std::function<void(QString)> m_clipFailed;
};
