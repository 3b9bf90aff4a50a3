#include "platform/assets/media_engine.h"

#include "platform/assets/media_backend.h"
#include "core/logging.h"

#include <QCoreApplication>
#include <QDir>

namespace {
// The plugin file the backend will come from, found by name only: nothing is loaded. Qt names
// the backend plugins "<backend>mediaplugin"; QT_MEDIA_BACKEND picks one, otherwise any will do.
QString installedBackendPlugin()
{
    const QString wanted = qEnvironmentVariable("QT_MEDIA_BACKEND").trimmed().toLower();
    const QString pattern = QStringLiteral("*%1mediaplugin*").arg(wanted);
    for (const QString &root : QCoreApplication::libraryPaths()) {
        const QDir folder(root + QStringLiteral("/multimedia"));
        const QStringList plugins = folder.entryList({pattern}, QDir::Files);
        if (!plugins.isEmpty())
            return folder.filePath(plugins.constFirst());
    }
    return {};
}
} // namespace

void MediaEngine::prepare()
{
    const QString plugin = installedBackendPlugin();
    if (plugin.isEmpty())
        qCWarning(lcStartup).noquote() << "⚠️ STARTUP: no media engine is installed; videos will not play";
    else
        qCDebug(lcStartup).noquote() << "STARTUP: media engine armed, loads with the first video:" << plugin;
}

bool MediaEngine::ensureLoaded()
{
    MediaBackend *backend = MediaBackend::instance();
    return backend && backend->ensureEngineLoaded();
}
