/*
 * Plays one local sound file at a time through a QMediaPlayer and the audio output it owns. After
 * dispose(), which the destructor also calls, the two pointers are empty and every other method
 * does nothing.
 */
#include "services/arcade_audio_player.h"

#include "core/logging.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

#include <algorithm>

MediaArcadeAudioPlayer::MediaArcadeAudioPlayer()
    : m_output(std::make_unique<QAudioOutput>()), m_player(std::make_unique<QMediaPlayer>())
{
    m_player->setAudioOutput(m_output.get());
    // The engine reports its own failures only here, after the call that caused them returned.
    QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred, m_player.get(),
                     [player = m_player.get()](QMediaPlayer::Error, const QString &text) {
                         qCWarning(lcStartup).noquote() << QStringLiteral("Arcade audio player failed for %1: %2")
                                                               .arg(player->source().toLocalFile(), text);
                     });
}

MediaArcadeAudioPlayer::~MediaArcadeAudioPlayer()
{
    dispose();
}

void MediaArcadeAudioPlayer::setVolume(int volume)
{
    // Percent becomes the 0 to 1 scale of QAudioOutput: 25 gives 0.25, and 130 is clamped to 100
    // and gives 1.0.
    if (m_output)
        m_output->setVolume(std::clamp(volume, 0, 100) / 100.0f);
}

void MediaArcadeAudioPlayer::setLooping(bool looping)
{
    if (m_player)
        m_player->setLoops(looping ? QMediaPlayer::Infinite : QMediaPlayer::Once);
}

void MediaArcadeAudioPlayer::setSource(const QString &filePath)
{
    if (m_player)
        m_player->setSource(QUrl::fromLocalFile(filePath));
}

void MediaArcadeAudioPlayer::play(const QString &filePath)
{
    if (!m_player)
        return;
    // Setting the same source again only stops; play() then starts from the beginning.
    m_player->setSource(QUrl::fromLocalFile(filePath));
    m_player->play();
}

void MediaArcadeAudioPlayer::stop()
{
    if (m_player)
        m_player->stop();
}

void MediaArcadeAudioPlayer::dispose()
{
    if (!m_player)
        return;
    // Signals are cut first so that stopping reports nothing more. The player goes before the
    // output because it still points to that output.
    m_player->disconnect();
    m_player->stop();
    m_player.reset();
    m_output.reset();
}
