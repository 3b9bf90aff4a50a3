#include "core/assets/media_cache_file.h"

#include "core/app_exception.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

QString writeMediaCacheFile(const QString &folder, const QString &key, const QByteArray &bytes)
{
    // Keys are built-in, but a composed name must still never reach outside the cache folder.
    const QString relative = QDir::cleanPath(key);
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative == QLatin1String("..")
        || relative.startsWith(QLatin1String("../")))
        throw AppException(QStringLiteral("Invalid asset key for the media cache: %1").arg(key));

    const QString root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (root.isEmpty())
        throw AppException(QStringLiteral("No application-support folder for the media cache"));
    const QString target = QDir(root).filePath(folder + QLatin1Char('/') + relative);

    const QFileInfo info(target);
    if (!QDir().mkpath(info.absolutePath()))
        throw AppException(QStringLiteral("Cannot create folder %1").arg(info.absolutePath()));
    if (info.isFile() && info.size() == bytes.size())
        return target;

    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppException(QStringLiteral("Cannot write %1: %2").arg(target, file.errorString()));
    return target;
}
