/*
 * Runs the shell with the real library loaders, returning its status.
 */
#include "host_shell.h"

int main(int argc, char **argv)
{
    return runHostShell(argc, argv, HostShell::programLoader(), HostShell::programSocketLoader());
}
