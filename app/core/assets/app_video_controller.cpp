#include "core/assets/app_video_controller.h"

#include "core/app_exception.h"
#include "core/assets/media_engine.h"
#include "core/assets/video_asset_controller_factory.h"
#include "core/async.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>

namespace {
// Opens `file` on the player and completes once the media is loaded; fails when the player
// rejects it. Some backends report the error during setSource() and still call the media loaded,
// so the error state decides.
QCoro::Task<> openAndWaitUntilLoaded(QMediaPlayer *player, QString file)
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
    player->setSource(QUrl::fromLocalFile(file));
    settle();
    co_await loaded;
}
} // namespace

QCoro::Task<std::shared_ptr<AppVideoController>> AppVideoController::fromAsset(QString asset)
{
    const QString key = co_await VideoAssetControllerFactory::resolveAssetPath(asset);
    const QString file = co_await VideoAssetControllerFactory::assetFile(key);

    MediaEngine::ensureLoaded();
    // In this order, so that the player goes first if opening fails.
    auto audioOutput = std::make_unique<QAudioOutput>();
    auto player = std::make_unique<QMediaPlayer>();
    player->setAudioOutput(audioOutput.get());
    co_await openAndWaitUntilLoaded(player.get(), file);
    co_return std::shared_ptr<AppVideoController>(new AppVideoController(std::move(player), std::move(audioOutput)));
}

AppVideoController::AppVideoController(std::unique_ptr<QMediaPlayer> player, std::unique_ptr<QAudioOutput> audioOutput)
    : m_audioOutput(std::move(audioOutput)), m_player(std::move(player))
{
}

AppVideoController::~AppVideoController()
{
    dispose();
}

void AppVideoController::play()
{
    if (m_player)
        m_player->play();
}

void AppVideoController::setLooping(bool looping)
{
    if (m_player)
        m_player->setLoops(looping ? QMediaPlayer::Infinite : QMediaPlayer::Once);
}

QVideoWidget *AppVideoController::buildView(QWidget *parent)
{
    if (!m_view && m_player) {
        m_view = new QVideoWidget(parent);
        m_player->setVideoOutput(m_view.data());
    }
    return m_view.data();
}

void AppVideoController::dispose()
{
    if (m_player) {
        // Whoever listens to the player hears nothing more, not even the stop.
        m_player->disconnect();
        m_player->stop();
        m_player.reset();
    }
    m_audioOutput.reset();
}
