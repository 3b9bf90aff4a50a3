#pragma once

#include "core/kestrova_application.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// The per-run environment of a test executable: a private HOME (so preferences, databases and
// files never touch the developer's own), QStandardPaths test mode, offscreen widgets and a
// secure-storage service of its own ("Kestrova-test-<name>") that is wiped at start.
class TestEnvironment
{
public:
    // Before the application object exists.
    explicit TestEnvironment(const char *testName);
    ~TestEnvironment();

    // After the application object exists: configuration and secure-storage wipe.
    void afterApplication();
    // After the tests, while the test object and its fakes still exist: lets work that was
    // started without waiting finish (for a bounded time) before the application object goes.
    static void settle();

    static QString testName();
    static QString homePath();

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

// One test case's run: its environment, the application object, the test object, and the
// background work they started settled before the application goes.
#define KESTROVA_TEST_RUN_BODY(AppClass, TestObject, testName)                                     \
    TestEnvironment environment(testName);                                                         \
    AppClass app(argc, argv);                                                                      \
    environment.afterApplication();                                                                \
    int result = 0;                                                                                \
    {                                                                                              \
        TestObject tc;                                                                             \
        result = QTest::qExec(&tc, argc, argv);                                                    \
        TestEnvironment::settle();                                                                 \
    }                                                                                              \
    return result;

#ifdef KESTROVA_TEST_BUNDLE
#include "test_bundle.h"
#define KESTROVA_TEST_MAIN_IMPL(AppClass, TestObject)                                              \
    static const TestBundleEntry kestrovaTestEntry##TestObject(                                    \
        __FILE__, [](int argc, char **argv, const char *testName) -> int {                         \
            KESTROVA_TEST_RUN_BODY(AppClass, TestObject, testName)                                 \
        });
#else
#define KESTROVA_TEST_MAIN_IMPL(AppClass, TestObject)                                              \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        KESTROVA_TEST_RUN_BODY(AppClass, TestObject, KESTROVA_TEST_NAME)                           \
    }
#endif

// Logic tests: no GUI.
#define KESTROVA_GUILESS_TEST_MAIN(TestObject) KESTROVA_TEST_MAIN_IMPL(QCoreApplication, TestObject)
// Widget tests: the application class with the notify guard, offscreen.
#define KESTROVA_WIDGET_TEST_MAIN(TestObject) KESTROVA_TEST_MAIN_IMPL(KestrovaApplication, TestObject)
