/*
 * Lets one executable hold several test cases. Static TestBundleEntry objects fill a list before
 * main starts; runTestBundle then looks for the one entry that matches the sources in the second
 * argument and calls it. The first two arguments are kept for testRelaunchArguments.
 */
#include "test_bundle.h"

#include <QString>

#include <cstdio>
#include <vector>

namespace {
struct BundleEntry
{
    const char *sourceFile;
    TestBundleRun run;
};

std::vector<BundleEntry> &bundleEntries()
{
    // Built on first use, because entries register from static constructors in other source files,
    // whose order is not fixed.
    static std::vector<BundleEntry> s_entries;
    return s_entries;
}

QStringList &relaunchArguments()
{
    static QStringList s_arguments;
    return s_arguments;
}

// `file` is relative to the project ("tests/backend/sync/outbox_test.cpp"); the compiler may have
// recorded the entry's path relative or absolute.
bool isSameSource(const QString &recorded, const QString &file)
{
    const QString path = QString(recorded).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The slash keeps the file name whole: sync_test.cpp must not match async_test.cpp.
    return !file.isEmpty()
        && (path == file || path.endsWith(QLatin1Char('/') + file));
}
} // namespace

TestBundleEntry::TestBundleEntry(const char *sourceFile, TestBundleRun run)
{
    // Only the pointer is stored, so the text must live as long as the program, as __FILE__ does.
    bundleEntries().push_back({sourceFile, run});
}

int runTestBundle(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <test name> <test source>[,<source>...] [QtTest arguments]\n", argv[0]);
        for (const BundleEntry &entry : bundleEntries())
            std::fprintf(stderr, "  holds %s\n", entry.sourceFile);
        return 2;
    }
    const QStringList files = QString::fromLocal8Bit(argv[2]).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const BundleEntry *found = nullptr;
    for (const BundleEntry &entry : bundleEntries()) {
        for (const QString &file : files) {
            if (isSameSource(QString::fromUtf8(entry.sourceFile), file)) {
                if (found) {
                    std::fprintf(stderr, "%s: more than one test case in %s\n", argv[0], argv[2]);
                    return 2;
                }
                found = &entry;
            }
        }
    }
    if (!found) {
        std::fprintf(stderr, "%s: no test case in %s\n", argv[0], argv[2]);
        return 2;
    }
    relaunchArguments() = {QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])};
    // The test sees its program name and its own arguments only.
    std::vector<char *> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 3, argv + argc);
    // The null ends the list and is not counted: with argc 5 the test gets argv[0], argv[3] and
    // argv[4], a count of 3.
    arguments.push_back(nullptr);
    return found->run(int(arguments.size()) - 1, arguments.data(), argv[1]);
}

QStringList testRelaunchArguments()
{
    return relaunchArguments();
}
