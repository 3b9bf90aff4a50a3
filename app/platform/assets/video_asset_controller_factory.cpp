/*
 * Maps asset paths in any letter case to the bundle's keys, makes controllers for built-in videos
 * and copies those videos to real files. Two statics hold the results for the run: an index of
 * lower-cased keys and one shared result per copied key. They have no lock, so calls have to come
 * from one thread; the background work touches neither.
 */
#include "platform/assets/video_asset_controller_factory.h"

#include "core/app_exception.h"
#include "platform/assets/app_video_controller.h"
#include "platform/assets/asset_manifest_cache.h"
#include "platform/assets/media_cache_file.h"
#include "core/async.h"
#include "core/logging.h"

#include <QHash>
#include <QSysInfo>

#include <optional>

namespace {
// Built on the first lookup and kept for the run.
std::optional<QHash<QString, QString>> s_index;
QHash<QString, SharedResult<QString>> s_cachedFiles;

QString operatingSystemName()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#else
    return QSysInfo::kernelType();
#endif
}
} // namespace

QCoro::Task<QString> VideoAssetControllerFactory::resolveAssetPath(QString path)
{
    if (!s_index) {
        QHash<QString, QString> index = co_await AssetManifestCache::lowercaseIndex();
        // Another call may have filled the index during the wait above; the first one stored is
        // kept.
        if (!s_index)
            s_index = std::move(index);
    }
    // "Assets/Intro.MP4" is looked up as "assets/intro.mp4"; a miss gives the path back as it
    // came.
    co_return s_index->value(path.toLower(), path);
}

QCoro::Task<std::shared_ptr<AppVideoController>> VideoAssetControllerFactory::createInitializedController(QString asset)
{
    try {
        co_return co_await AppVideoController::fromAsset(asset);
    } catch (...) {
        qCWarning(lcStartup).noquote() << QStringLiteral("⚠️ Video init failed for %1 on %2: %3")
                                              .arg(asset, operatingSystemName(), describeError(std::current_exception()));
    }
    co_return std::shared_ptr<AppVideoController>();
}

QCoro::Task<QString> VideoAssetControllerFactory::assetFile(QString key)
{
    if (const auto it = s_cachedFiles.constFind(key); it != s_cachedFiles.constEnd()) {
        // Copied out of the hash because an insert or a reset during the wait would invalidate the
        // iterator.
        const SharedResult<QString> earlier = *it;
        co_return co_await earlier;
    }
    SharedResult<QString> result;
    // Entered before the first wait, so a second call for the same key joins this copy instead of
    // starting its own.
    s_cachedFiles.insert(key, result);
    try {
        // Loading and copying a video can take a while: both run off the GUI thread.
        std::function<QByteArray()> load = [key] { return AssetManifestCache::loadAsset(key); };
        result.complete(co_await writeMediaCacheFileInBackground(QStringLiteral("video_cache"), key, std::move(load)));
    } catch (...) {
        result.fail(std::current_exception());
    }
    co_return co_await result;
}

void VideoAssetControllerFactory::resetForTesting()
{
    s_index.reset();
    s_cachedFiles.clear();
}
