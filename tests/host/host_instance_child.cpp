// Holds the one-running-program guard of the name it is given and answers on its socket until it is
// killed: the stale lock and socket a crashed program leaves behind.
#include "single_instance_guard.h"

#include "platform/libraries/app_library.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdio>

extern "C" void *kestrova_host_instance(int version);

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    SingleInstanceGuard guard(QString::fromLocal8Bit(argv[argc - 1]));
    const bool first = guard.claim()
        && guard.listen(static_cast<const HostInstanceEntry *>(kestrova_host_instance(app_library::kInterfaceVersion)));
    std::printf("%s\n", first ? "claimed" : "refused");
    std::fflush(stdout);
    return first ? app.exec() : 1;
}
