/*
 * Loads a story's text from a device file or the built-in bundle; loadText picks the source, and
 * device bytes pass through readDeviceFile before strict decoding.
 */
#include "features/records/stories/story_file_loader.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {
QString readDeviceStoryFile(const QString &path)
{
    const QByteArray bytes = StoryFileLoader::readDeviceFile(path);
    // Stateless, so a sequence cut off at the end counts as an error; a byte-order mark stays.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw FormatException(QStringLiteral("Invalid UTF-8 in \"%1\".").arg(path));
    return text;
}
} // namespace

QByteArray StoryFileLoader::readDeviceFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Cannot open file \"%1\": %2").arg(path, file.errorString()));
    // readAll has no failure result of its own: an empty array may be an empty file or a failed
    // read, so error() has to tell them apart.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AppException(QStringLiteral("Cannot read file \"%1\": %2").arg(path, file.errorString()));
    return bytes;
}

QCoro::Task<QString> StoryFileLoader::loadText(QString path)
{
    if (path.isEmpty())
        throw ArgumentError(QStringLiteral("Path cannot be empty"));
    // The prefix is tested first, so a relative "assets/" path never reaches the disk. A directory
    // is not a file and also goes to the bundle.
    if (!path.startsWith(QLatin1String("assets/")) && QFileInfo(path).isFile())
        co_return readDeviceStoryFile(path);
    co_return AssetManifestCache::loadText(path);
}
