/*
 * Forwards each call to a playback object obtained from the media backend. If there is no backend
 * at construction the pointer stays null for good: commands are ignored and the accessors return
 * null.
 */
#include "platform/assets/arcade_audio_player.h"

#include "platform/assets/media_backend.h"

MediaArcadeAudioPlayer::MediaArcadeAudioPlayer()
{
    if (MediaBackend *backend = MediaBackend::instance())
        m_playback = backend->makeAudioPlayer();
}

// An owner may already have called dispose(), so the playback must accept being disposed twice.
MediaArcadeAudioPlayer::~MediaArcadeAudioPlayer()
{
    dispose();
}

void MediaArcadeAudioPlayer::setVolume(int volume)
{
    if (m_playback)
        m_playback->setVolume(volume);
}

void MediaArcadeAudioPlayer::setLooping(bool looping)
{
    if (m_playback)
        m_playback->setLooping(looping);
}

void MediaArcadeAudioPlayer::setSource(const QString &filePath)
{
    if (m_playback)
        m_playback->setSource(filePath);
}

void MediaArcadeAudioPlayer::play(const QString &filePath)
{
    if (m_playback)
        m_playback->play(filePath);
}

void MediaArcadeAudioPlayer::stop()
{
    if (m_playback)
        m_playback->stop();
}

// The playback object itself is kept until destruction, so later calls still reach it and it has
// to ignore them.
void MediaArcadeAudioPlayer::dispose()
{
    if (m_playback)
        m_playback->dispose();
}

QMediaPlayer *MediaArcadeAudioPlayer::mediaPlayer() const
{
    return m_playback ? m_playback->mediaPlayer() : nullptr;
}

QAudioOutput *MediaArcadeAudioPlayer::audioOutput() const
{
    return m_playback ? m_playback->audioOutput() : nullptr;
}
