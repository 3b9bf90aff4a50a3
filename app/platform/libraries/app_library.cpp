#include "platform/libraries/app_library.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

#include <optional>

namespace {
// The folder App was loaded from: its libraries are built and installed beside it. App may have
// been found through a link in another folder (the program's), so the link is followed.
QString appLibraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&appLibraryFolder), &info) == 0 || !info.dli_fname)
        return {};
    const QFileInfo file(QString::fromLocal8Bit(info.dli_fname));
    const QString target = file.canonicalFilePath();
    return target.isEmpty() ? file.absolutePath() : QFileInfo(target).absolutePath();
}

std::optional<QStringList> &testFolders()
{
    static std::optional<QStringList> folders;
    return folders;
}
} // namespace

namespace app_library {

QStringList defaultFolders()
{
    QStringList folders;
    for (const QString &folder : {appLibraryFolder(), QCoreApplication::applicationDirPath()}) {
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

Load load(const QString &name, const char *entry, const QStringList &folders, int version)
{
    QStringList tried;
    for (const QString &folder : folders) {
        const QString path = folder + QStringLiteral("/lib") + name + QStringLiteral(".so");
        if (!QFileInfo::exists(path)) {
            tried << path + QStringLiteral(": no such file");
            continue;
        }
        // Never unloaded: what it makes lives as long as the screens that use it. The handle
        // itself can go, since a QLibrary that is destroyed leaves its library loaded.
        QLibrary library(path);
        if (!library.load()) {
            tried << library.errorString();
            continue;
        }
        using Entry = void *(*)(int);
        const auto function = reinterpret_cast<Entry>(library.resolve(entry));
        if (!function) {
            tried << path + QStringLiteral(": no entry ") + QLatin1StringView(entry);
            continue;
        }
        if (void *backend = function(version))
            return Load{backend, {}};
        tried << path + QStringLiteral(": built for another version of the program");
    }
    if (tried.isEmpty())
        tried << QStringLiteral("lib") + name + QStringLiteral(".so: no folder to look in");
    return Load{nullptr, tried.join(QStringLiteral("; "))};
}

void *loadOrWarn(const QString &name, const char *entry, const char *lostFunction)
{
    const Load result = load(name, entry, testFolders().value_or(defaultFolders()));
    if (!result.backend) {
        qCWarning(lcStartup).noquote() << "⚠️ the library" << name << "cannot be loaded;" << lostFunction << "-"
                                       << result.error;
    }
    return result.backend;
}

void setFoldersForTesting(QStringList folders)
{
    testFolders() = std::move(folders);
}

} // namespace app_library
