#include "core/assets/asset_manifest_cache.h"

#include <QDir>
#include <QDirIterator>

#include <algorithm>
#include <optional>

namespace {
const QString kDefaultRoot = QStringLiteral(":");

QString s_bundleRoot = kDefaultRoot;
std::optional<QStringList> s_assetKeys;

QStringList listBundle(const QString &root)
{
    QStringList keys;
    QDirIterator it(root + QStringLiteral("/assets"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        keys.append(it.next().mid(root.size() + 1));
    // The resource tree has no listing order of its own; sorting keeps "first" stable.
    std::sort(keys.begin(), keys.end());
    return keys;
}
} // namespace

QCoro::Task<QStringList> AssetManifestCache::assetKeys()
{
    // Listing the compiled-in resources is synchronous, so one load can never overlap another.
    if (!s_assetKeys)
        s_assetKeys = listBundle(s_bundleRoot);
    // A copy: QCoro moves from a non-const lvalue handed to co_return, which would empty the cache.
    co_return QStringList(*s_assetKeys);
}

QCoro::Task<QHash<QString, QString>> AssetManifestCache::lowercaseIndex()
{
    const QStringList keys = co_await assetKeys();
    QHash<QString, QString> index;
    index.reserve(keys.size());
    for (const QString &key : keys)
        index.insert(key.toLower(), key);
    co_return index;
}

void AssetManifestCache::setBundleRootForTesting(const QString &resourceRoot)
{
    s_bundleRoot = resourceRoot.isEmpty() ? kDefaultRoot : resourceRoot;
    s_assetKeys.reset();
}

void AssetManifestCache::resetForTesting()
{
    s_assetKeys.reset();
}
