#pragma once

#include <QStringList>

// Test bundles: the tests of one folder are compiled into one executable (their common headers
// are then parsed once per batch instead of once per test, and linked once), and CTest starts it
// once per test, as "<bundle> <test name> <test source>[,<more sources>] [QtTest arguments]".
// Every run is still a process of its own, with the private environment of that one test.

using TestBundleRun = int (*)(int argc, char **argv, const char *testName);

// Registers a test case of the bundle under the source file that declares it.
class TestBundleEntry
{
public:
    TestBundleEntry(const char *sourceFile, TestBundleRun run);
};

// The bundle's entry: finds the test named on the command line and runs it.
int runTestBundle(int argc, char **argv);

// The arguments that start this same test again (a test that runs part of itself in a child
// process passes them before its own): empty for a test built as an executable of its own.
QStringList testRelaunchArguments();
