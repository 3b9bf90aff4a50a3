#include "kit/media/media_playback.h"

#include "core/app_exception.h"
#include "core/async.h"
#include "core/logging.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>

#include <algorithm>

namespace {
// Opens `file` on the player and completes once the media is loaded; fails when the player
// rejects it. Some backends report the error during setSource() and still call the media loaded,
// so the error state decides.
QCoro::Task<> openAndWaitUntilLoaded(QMediaPlayer *player, QUrl source)
{
    SharedResult<> loaded;
    auto settle = [player, loaded]() mutable {
        if (player->error() != QMediaPlayer::NoError) {
            loaded.fail(std::make_exception_ptr(AppException(player->errorString())));
            return;
        }
        switch (player->mediaStatus()) {
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferingMedia:
        case QMediaPlayer::BufferedMedia:
        case QMediaPlayer::EndOfMedia:
            loaded.complete();
            break;
        case QMediaPlayer::InvalidMedia:
            loaded.fail(std::make_exception_ptr(AppException(QStringLiteral("Invalid media"))));
            break;
        case QMediaPlayer::NoMedia:
        case QMediaPlayer::LoadingMedia:
        case QMediaPlayer::StalledMedia:
            break;
        }
    };
    // The connections end with this frame.
    QObject watch;
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, &watch, settle);
    QObject::connect(player, &QMediaPlayer::errorOccurred, &watch, settle);
    player->setSource(source);
    settle();
    co_await loaded;
}

// Plays through `output` only while the system has an audio output device. Without one (no sound
// server running), Qt's FFmpeg renderer writes decoded audio into a sink that never opened and
// crashes; the player then stays without an output and plays silently.
void routeAudio(QMediaPlayer *player, QAudioOutput *output)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        if (player->audioOutput())
            player->setAudioOutput(nullptr);
        return;
    }
    if (output->device().isNull())
        output->setDevice(device);
    if (player->audioOutput() != output)
        player->setAudioOutput(output);
}
} // namespace

// --- QtMediaVideoPlayback ---

QCoro::Task<std::unique_ptr<MediaVideoPlayback>> QtMediaVideoPlayback::open(QString file)
{
    // In this order, so that the player goes first if opening fails.
    auto audioOutput = std::make_unique<QAudioOutput>();
    auto player = std::make_unique<QMediaPlayer>();
    routeAudio(player.get(), audioOutput.get());
    co_await openAndWaitUntilLoaded(player.get(), QUrl::fromLocalFile(file));
    co_return std::unique_ptr<MediaVideoPlayback>(new QtMediaVideoPlayback(std::move(player), std::move(audioOutput)));
}

QtMediaVideoPlayback::QtMediaVideoPlayback(std::unique_ptr<QMediaPlayer> player, std::unique_ptr<QAudioOutput> audioOutput)
    : m_audioOutput(std::move(audioOutput)), m_player(std::move(player))
{
}

QtMediaVideoPlayback::~QtMediaVideoPlayback()
{
    dispose();
}

void QtMediaVideoPlayback::play()
{
    if (!m_player)
        return;
    routeAudio(m_player.get(), m_audioOutput.get());
    m_player->play();
}

void QtMediaVideoPlayback::setLooping(bool looping)
{
    if (m_player)
        m_player->setLoops(looping ? QMediaPlayer::Infinite : QMediaPlayer::Once);
}

QVideoWidget *QtMediaVideoPlayback::buildView(QWidget *parent)
{
    if (!m_view && m_player) {
        m_view = new QVideoWidget(parent);
        m_player->setVideoOutput(m_view.data());
    }
    return m_view.data();
}

void QtMediaVideoPlayback::dispose()
{
    if (m_player) {
        // Whoever listens to the player hears nothing more, not even the stop.
        m_player->disconnect();
        m_player->stop();
        m_player.reset();
    }
    m_audioOutput.reset();
}

// --- QtMediaAudioPlayback ---

QtMediaAudioPlayback::QtMediaAudioPlayback()
    : m_output(std::make_unique<QAudioOutput>()), m_player(std::make_unique<QMediaPlayer>())
{
    routeAudio(m_player.get(), m_output.get());
    // The engine reports its own failures only here, after the call that caused them returned.
    QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred, m_player.get(),
                     [player = m_player.get()](QMediaPlayer::Error, const QString &text) {
                         qCWarning(lcStartup).noquote() << QStringLiteral("Arcade audio player failed for %1: %2")
                                                               .arg(player->source().toLocalFile(), text);
                     });
    // A clip's address is never logged: a download address may carry its access token.
    QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, m_player.get(),
                     [this](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::EndOfMedia && m_clipEnded)
                             m_clipEnded();
                     });
    QObject::connect(m_player.get(), &QMediaPlayer::errorOccurred, m_player.get(),
                     [this](QMediaPlayer::Error, const QString &text) {
                         if (m_clipFailed)
                             m_clipFailed(text);
                     });
}

QtMediaAudioPlayback::~QtMediaAudioPlayback()
{
    dispose();
}

void QtMediaAudioPlayback::setVolume(int volume)
{
    if (m_output)
        m_output->setVolume(std::clamp(volume, 0, 100) / 100.0f);
}

void QtMediaAudioPlayback::setLooping(bool looping)
{
    if (m_player)
        m_player->setLoops(looping ? QMediaPlayer::Infinite : QMediaPlayer::Once);
}

void QtMediaAudioPlayback::setSource(const QString &filePath)
{
    if (m_player)
        m_player->setSource(QUrl::fromLocalFile(filePath));
}

void QtMediaAudioPlayback::play(const QString &filePath)
{
    if (!m_player)
        return;
    // Setting the same source again only stops; play() then starts from the beginning.
    m_player->setSource(QUrl::fromLocalFile(filePath));
    routeAudio(m_player.get(), m_output.get());
    m_player->play();
}

void QtMediaAudioPlayback::stop()
{
    if (m_player)
        m_player->stop();
}

QCoro::Task<> QtMediaAudioPlayback::openClip(QUrl url)
{
    if (!m_player)
        throw StateError(QStringLiteral("The audio player was disposed"));
    routeAudio(m_player.get(), m_output.get());
    co_await openAndWaitUntilLoaded(m_player.get(), std::move(url));
}

void QtMediaAudioPlayback::setPlaybackRate(double rate)
{
    if (m_player)
        m_player->setPlaybackRate(rate);
}

void QtMediaAudioPlayback::startClip()
{
    if (!m_player)
        return;
    routeAudio(m_player.get(), m_output.get());
    m_player->play();
}

void QtMediaAudioPlayback::setClipListeners(std::function<void()> ended, std::function<void(QString)> failed)
{
    m_clipEnded = std::move(ended);
    m_clipFailed = std::move(failed);
}

void QtMediaAudioPlayback::dispose()
{
    m_clipEnded = {};
    m_clipFailed = {};
    if (!m_player)
        return;
    m_player->disconnect();
    m_player->stop();
    m_player.reset();
    m_output.reset();
}
