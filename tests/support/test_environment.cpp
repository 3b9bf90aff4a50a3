/*
 * Gives one test run its own home directory, settings and secure storage. The constructor sets the
 * process environment before the application object exists, afterApplication installs the test
 * configuration, and settle drains background work at the end. The name and home path sit in
 * file-wide variables, which the static getters read.
 */
#include "test_environment.h"

#include "core/app_config.h"
#include "core/app_config_environment.h"
#include "core/error_zone.h"
#include "secure_storage_wipe.h"
#include "startup/app_bindings.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

namespace {
QString s_testName;
QString s_home;
} // namespace

TestEnvironment::TestEnvironment(const char *testName)
{
    s_testName = QString::fromUtf8(testName);
    m_home = std::make_unique<QTemporaryDir>();
    s_home = m_home->path();
    qputenv("HOME", s_home.toLocal8Bit());
    // A desktop session may export these, and they would point outside the private home.
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
    // The settings a person may have exported for the program are not the tests'.
    for (const QString &name : AppConfigEnvironment::names())
        qunsetenv(name.toLatin1().constData());
    // A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
}

TestEnvironment::~TestEnvironment() = default;

void TestEnvironment::settle()
{
    // After 5 seconds this only warns; the test result stays as it was.
    if (!QTest::qWaitFor([] { return ErrorZone::running() == 0; }, 5000))
        qWarning("%d background task(s) still running at exit", ErrorZone::running());
    // Deferred deletions of the objects those tasks released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestEnvironment::afterApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrova"));
    AppConfig::Values values = AppConfig::buildDefaults();
    values.secureStorageService = QStringLiteral("Kestrova-test-") + s_testName;
    AppConfig::setForTesting(values);
    // The service name is the same on each run of a test, so entries of an earlier run could still
    // be there.
    wipeSecureStorageService(values.secureStorageService);
    installAppBindings();
}

QString TestEnvironment::testName()
{
    return s_testName;
}

QString TestEnvironment::homePath()
{
    return s_home;
}
