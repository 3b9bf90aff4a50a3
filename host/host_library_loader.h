#pragma once

#include "host_instance.h"
#include "host_library.h"

#include <QString>

// Loads the application from the program's folder: App first, then the host's logic over it. Each
// library is the file of that name in the folder (a link is followed, so App's own libraries are
// still found beside App), and each exports one C entry that takes the interface version the
// program was built with. A library that is missing, cannot be read or was built for another
// version stops the load with one plain sentence naming the file.
namespace host_library {

struct Load
{
    // Null when the application cannot be started.
    const HostLibraryEntry *entry = nullptr;
    QString error;
};

// The library files the program loads, in the order it loads them.
QString appFileName();
QString hostFileName();
QString instanceFileName();

// Loads App and the host's logic from `folder`; `version` is the interface version asked for.
Load loadFrom(const QString &folder, int version);

// Loads the local socket of the one running program per user from `folder`.
const HostInstanceEntry *loadInstanceSocketFrom(const QString &folder, int version, QString *error);

// The folder the running program was started from, also before the application object exists.
QString programFolder();
// Where the program's libraries are: ../lib/kestrova beside an installed program (that folder
// exists), else the program's own folder, as in the build folder.
QString libraryFolder();

// The interface version this program was built with.
int interfaceVersion();

} // namespace host_library
