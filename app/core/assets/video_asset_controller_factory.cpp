#include "core/assets/video_asset_controller_factory.h"

#include "core/assets/asset_manifest_cache.h"

#include <QHash>

#include <optional>

namespace {
// Built on the first lookup and kept for the run.
std::optional<QHash<QString, QString>> s_index;
} // namespace

QCoro::Task<QString> VideoAssetControllerFactory::resolveAssetPath(QString path)
{
    if (!s_index) {
        QHash<QString, QString> index = co_await AssetManifestCache::lowercaseIndex();
        if (!s_index)
            s_index = std::move(index);
    }
    co_return s_index->value(path.toLower(), path);
}

void VideoAssetControllerFactory::resetForTesting()
{
    s_index.reset();
}
