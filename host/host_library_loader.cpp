#include "host_library_loader.h"

#include "host_logging.h"

// The one thing the program shares with App's sources: the version of the interfaces between them.
#include "platform/libraries/app_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstring>

namespace {
struct Answer
{
    void *value = nullptr;
    QString error;
};

// Whether `path` can be read and holds every part of a shared library its headers name. The
// dynamic loader maps a cut-off file without complaint and the process dies with a bus error
// when it touches the missing part, so a file cut short is caught here.
bool isWholeLibrary(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const quint64 size = quint64(file.size());
    ElfW(Ehdr) header{};
    if (file.read(reinterpret_cast<char *>(&header), sizeof header) != qint64(sizeof header)
        || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_phentsize != sizeof(ElfW(Phdr)))
        return false;
    const auto within = [size](quint64 offset, quint64 length) { return offset <= size && length <= size - offset; };
    if (!within(header.e_phoff, quint64(header.e_phnum) * header.e_phentsize)
        || (header.e_shoff != 0 && !within(header.e_shoff, quint64(header.e_shnum) * header.e_shentsize)))
        return false;
    if (!file.seek(qint64(header.e_phoff)))
        return false;
    for (int i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        if (file.read(reinterpret_cast<char *>(&segment), sizeof segment) != qint64(sizeof segment)
            || !within(segment.p_offset, segment.p_filesz))
            return false;
    }
    return true;
}

// Loads `fileName` from `folder` and calls its `entry` with `version`. Never unloaded: the
// application runs from it until the process ends.
Answer loadLibrary(const QString &folder, const QString &fileName, const char *entry, int version)
{
    const QString path = QDir(folder).filePath(fileName);
    const QFileInfo file(path);
    if (!file.exists())
        return {nullptr, QStringLiteral("Kestrova cannot start: the file %1 is missing.").arg(path)};
    const QString damaged = QStringLiteral("Kestrova cannot start: the file %1 is damaged or cannot be read.").arg(path);
    const QString target = file.canonicalFilePath();
    if (!isWholeLibrary(target))
        return {nullptr, damaged};
    void *handle = dlopen(QFile::encodeName(target).constData(), RTLD_LAZY);
    if (!handle) {
        qCWarning(lcHost).noquote() << "dlopen:" << QString::fromLocal8Bit(dlerror());
        return {nullptr, damaged};
    }
    using Entry = void *(*)(int);
    const auto function = reinterpret_cast<Entry>(dlsym(handle, entry));
    void *answer = function ? function(version) : nullptr;
    if (!answer) {
        qCWarning(lcHost).noquote() << path << (function ? "refused interface version" : "has no entry") << version;
        return {nullptr, QStringLiteral("Kestrova cannot start: the file %1 belongs to another version of Kestrova.").arg(path)};
    }
    return {answer, {}};
}
} // namespace

namespace host_library {

QString appFileName()
{
    return QStringLiteral(KESTROVA_APP_LIBRARY_FILE);
}

QString hostFileName()
{
    return QStringLiteral(KESTROVA_HOST_LIBRARY_FILE);
}

QString instanceFileName()
{
    return QStringLiteral(KESTROVA_INSTANCE_LIBRARY_FILE);
}

QString programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

QString libraryFolder()
{
    const QString program = programFolder();
    const QString installed = QDir::cleanPath(program + QStringLiteral("/../lib/kestrova"));
    return QFileInfo(installed).isDir() ? installed : program;
}

int interfaceVersion()
{
    return app_library::kInterfaceVersion;
}

Load loadFrom(const QString &folder, int version)
{
    const Answer app = loadLibrary(folder, appFileName(), kAppLibraryEntry, version);
    if (!app.value)
        return {nullptr, app.error};
    const Answer host = loadLibrary(folder, hostFileName(), kHostLibraryEntry, version);
    if (!host.value)
        return {nullptr, host.error};
    return {static_cast<const HostLibraryEntry *>(host.value), {}};
}

const HostInstanceEntry *loadInstanceSocketFrom(const QString &folder, int version, QString *error)
{
    const Answer socket = loadLibrary(folder, instanceFileName(), kHostInstanceEntry, version);
    if (error)
        *error = socket.error;
    return static_cast<const HostInstanceEntry *>(socket.value);
}

} // namespace host_library
