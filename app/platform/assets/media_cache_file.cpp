/*
 * Turns an asset key into a path under the application-data folder, then loads the bytes and
 * writes them there on a pool thread. The path check comes first, so a rejected key fails before
 * anything is loaded or any folder is created.
 */
#include "platform/assets/media_cache_file.h"

#include "core/app_exception.h"
#include "core/pool_work.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace {
QString mediaCacheTarget(const QString &folder, const QString &key)
{
    // Keys are built-in, but a composed name must still never reach outside the cache folder.
    const QString relative = QDir::cleanPath(key);
    // Tested after cleanPath(), which folds inner ".." segments: "a/../b" becomes "b" and passes,
    // while "a/../../b" becomes "../b" and is refused.
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative == QLatin1String("..")
        || relative.startsWith(QLatin1String("../")))
        throw AppException(QStringLiteral("Invalid asset key for the media cache: %1").arg(key));

    const QString root = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (root.isEmpty())
        throw AppException(QStringLiteral("No application-support folder for the media cache"));
    return QDir(root).filePath(folder + QLatin1Char('/') + relative);
}

bool holdsExactly(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    // The size comparison spares reading a file that cannot match.
    if (!info.isFile() || info.size() != bytes.size())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == bytes;
}

QString writeTarget(const QString &target, const QByteArray &bytes)
{
    const QFileInfo info(target);
    if (!QDir().mkpath(info.absolutePath()))
        throw AppException(QStringLiteral("Cannot create folder %1").arg(info.absolutePath()));
    if (holdsExactly(target, bytes))
        return target;

    // QSaveFile writes to a temporary file and replaces the target only in commit(); leaving early
    // by the throw discards it.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppException(QStringLiteral("Cannot write %1: %2").arg(target, file.errorString()));
    return target;
}
} // namespace

QCoro::Task<QString> writeMediaCacheFileInBackground(QString folder, QString key, std::function<QByteArray()> load)
{
    // The path is resolved here: the standard locations belong to the application's thread.
    const QString target = mediaCacheTarget(folder, key);
    // load() runs on each call, even when the copy is kept, because its bytes are what the copy is
    // compared with.
    co_return co_await runOnPool<QString>([target, load = std::move(load)] { return writeTarget(target, load()); });
}
