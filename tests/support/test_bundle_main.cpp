/*
 * Hands the command line to runTestBundle and returns its exit code.
 */
#include "test_bundle.h"

int main(int argc, char **argv)
{
    return runTestBundle(argc, argv);
}
