/*
 * Runs the host shell with its library and instance entries resolved by the linker, both requested
 * at the same interface version and cast from untyped pointers.
 */
#include "host_main.h"
#include "host_shell.h"

#include "platform/libraries/app_library.h"

extern "C" void *kestrova_host_library(int version);
extern "C" void *kestrova_host_instance(int version);

int runKestrovaHost(int argc, char **argv)
{
    return runHostShell(
        argc, argv,
        [] { return HostShell::Load{static_cast<const HostLibraryEntry *>(kestrova_host_library(app_library::kInterfaceVersion)), {}}; },
        [](QString *) { return static_cast<const HostInstanceEntry *>(kestrova_host_instance(app_library::kInterfaceVersion)); });
}
