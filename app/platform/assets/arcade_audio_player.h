#pragma once

#include <QString>

#include <memory>

class MediaAudioPlayback;
class QAudioOutput;
class QMediaPlayer;

// One audio player of the sound service. The service lends them out and drives them in order;
// tests put recording fakes behind the service's player factory.
class ArcadeAudioPlayer
{
public:
    virtual ~ArcadeAudioPlayer() = default;

    // Volume on a scale of 0 to 100.
    virtual void setVolume(int volume) = 0;
    // Loop mode: repeat the opened file until stopped.
    virtual void setLooping(bool looping) = 0;
    // Opens the local file without starting it.
    virtual void setSource(const QString &filePath) = 0;
    // Opens the local file (again) and starts it from the beginning.
    virtual void play(const QString &filePath) = 0;
    virtual void stop() = 0;
    // Releases the engine's resources; later calls on this player do nothing.
    virtual void dispose() = 0;
};

// The real player: Qt Multimedia's QMediaPlayer with its own audio output, made by the media
// library; without that library it does nothing.
class MediaArcadeAudioPlayer : public ArcadeAudioPlayer
{
public:
    MediaArcadeAudioPlayer();
    ~MediaArcadeAudioPlayer() override;

    void setVolume(int volume) override;
    void setLooping(bool looping) override;
    void setSource(const QString &filePath) override;
    void play(const QString &filePath) override;
    void stop() override;
    void dispose() override;

    // Null once disposed.
    QMediaPlayer *mediaPlayer() const;
    // The output holding the volume; the player plays through it only while an audio device
    // exists. Null once disposed.
    QAudioOutput *audioOutput() const;

private:
    std::unique_ptr<MediaAudioPlayback> m_playback;
};
