#include "platform/assets/media_backend.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace {
// The folder App was loaded from: the media library is built and installed beside it.
QString appLibraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&appLibraryFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

MediaBackend *loadMediaBackend()
{
    QStringList tried;
    for (const QString &folder : {appLibraryFolder(), QCoreApplication::applicationDirPath()}) {
        if (folder.isEmpty())
            continue;
        // Never unloaded: the players it makes live as long as their screens.
        auto *library = new QLibrary(folder + u'/' + QLatin1StringView(kMediaLibraryName));
        if (library->load()) {
            using Entry = MediaBackend *(*)();
            if (const auto entry = reinterpret_cast<Entry>(library->resolve(kMediaLibraryEntry)))
                return entry();
        }
        tried << library->errorString();
        delete library;
    }
    qCWarning(lcStartup).noquote() << "⚠️ the media library cannot be loaded; videos and sounds will not play:"
                                   << tried.join(QStringLiteral("; "));
    return nullptr;
}
} // namespace

MediaBackend *MediaBackend::instance()
{
    static MediaBackend *const backend = loadMediaBackend();
    return backend;
}
