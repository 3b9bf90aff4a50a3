#pragma once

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

#define KESTROVA_TEST_MAIN_IMPL(AppClass, TestObject)                                              \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestEnvironment environment(KESTROVA_TEST_NAME);                                           \
        AppClass app(argc, argv);                                                                  \
        environment.afterApplication();                                                            \
        int result = 0;                                                                            \
        {                                                                                          \
            TestObject tc;                                                                         \
            QTEST_SET_MAIN_SOURCE_PATH                                                             \
            result = QTest::qExec(&tc, argc, argv);                                                \
            TestEnvironment::settle();                                                             \
        }                                                                                          \
        return result;                                                                             \
    }

// Logic tests: no GUI.
#define KESTROVA_GUILESS_TEST_MAIN(TestObject) KESTROVA_TEST_MAIN_IMPL(QCoreApplication, TestObject)
// Widget tests: the application class with the notify guard, offscreen.
#define KESTROVA_WIDGET_TEST_MAIN(TestObject) KESTROVA_TEST_MAIN_IMPL(KestrovaApplication, TestObject)
