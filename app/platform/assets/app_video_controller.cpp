/*
 * Opens a bundled video as a player and forwards playback calls to it. fromAsset() is the way to
 * get an instance: it finds the key, obtains a local file for it, and only then asks the media
 * backend to open that file.
 */
#include "platform/assets/app_video_controller.h"

#include "core/app_exception.h"
#include "platform/assets/media_backend.h"
#include "platform/assets/media_engine.h"
#include "platform/assets/video_asset_controller_factory.h"

// The asset name is taken by value so that it survives in the coroutine while it is suspended.
QCoro::Task<std::shared_ptr<AppVideoController>> AppVideoController::fromAsset(QString asset)
{
    const QString key = co_await VideoAssetControllerFactory::resolveAssetPath(asset);
    const QString file = co_await VideoAssetControllerFactory::assetFile(key);

    MediaBackend *backend = MediaBackend::instance();
    if (!backend)
        throw AppException(QStringLiteral("The media library is not available"));
    MediaEngine::ensureLoaded();
    std::unique_ptr<MediaVideoPlayback> playback = co_await backend->openVideo(file);
    // The constructor is private, which std::make_shared could not reach, so the object is created
    // with new here.
    co_return std::shared_ptr<AppVideoController>(new AppVideoController(std::move(playback)));
}

AppVideoController::AppVideoController(std::unique_ptr<MediaVideoPlayback> playback)
    : m_playback(std::move(playback))
{
}

// Runs after an explicit dispose() as well, so disposing the playback must tolerate a second call.
AppVideoController::~AppVideoController()
{
    dispose();
}

void AppVideoController::play()
{
    if (m_playback)
        m_playback->play();
}

void AppVideoController::setLooping(bool looping)
{
    if (m_playback)
        m_playback->setLooping(looping);
}

QVideoWidget *AppVideoController::buildView(QWidget *parent)
{
    return m_playback ? m_playback->buildView(parent) : nullptr;
}

void AppVideoController::dispose()
{
    if (m_playback)
        m_playback->dispose();
}

QMediaPlayer *AppVideoController::player() const
{
    return m_playback ? m_playback->player() : nullptr;
}
