#pragma once

#include <QString>
#include <QStringList>

// Libraries of App's own that hold what the first frame does not need (videos and sounds, PDF
// pages and printing, charts, Google sign-in): built beside App as lib<name>.so and loaded from
// App's folder, or else the program's, when a screen first needs them. Each exports one C function,
// its entry, that takes the interface version App was built with and answers the library's backend
// object, or null when the library was built for another version.
namespace app_library {

// The version of the interfaces between App and its libraries; a library built for another one
// refuses to load.
inline constexpr int kInterfaceVersion = 1;

struct Load
{
    // What the entry answered; null when the library could not be used.
    void *backend = nullptr;
    // Why not, naming the file: missing, unreadable, without the entry, or of another version.
    QString error;
};

// The folders a library is looked for in: App's own, then the program's.
QStringList defaultFolders();

// Loads lib`name`.so from the first of `folders` that holds a usable one and calls its `entry`
// with `version`. The library stays loaded for the rest of the run.
Load load(const QString &name, const char *entry, const QStringList &folders = defaultFolders(),
          int version = kInterfaceVersion);

// load() with the default folders, logging one warning that names the file and says what
// `lostFunction` ("videos and sounds will not play") when it fails.
void *loadOrWarn(const QString &name, const char *entry, const char *lostFunction);

// Where every later loadOrWarn() looks instead of the default folders (an empty folder stands for
// a missing file). For tests, before the first use of a library.
void setFoldersForTesting(QStringList folders);

// The body of a library's entry: its one `Implementation` of `Interface`, made on the first call,
// or null when App was built for another version.
template <class Interface, class Implementation>
void *libraryBackend(int version)
{
    if (version != kInterfaceVersion)
        return nullptr;
    static Implementation backend;
    return static_cast<Interface *>(&backend);
}

} // namespace app_library

// Marks the entry a library exports.
#define KESTROVA_LIBRARY_ENTRY extern "C" __attribute__((visibility("default")))
