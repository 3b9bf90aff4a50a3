#include "host_main.h"

int main(int argc, char **argv)
{
    return runKestrovaHost(argc, argv);
}
