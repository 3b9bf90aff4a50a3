/*
 * Checks that AppConfig takes its settings from environment variables when they are set and from
 * the built values when they are not. A table of rows gives a variable, its raw value, the getter
 * to ask and the text expected from it, and one test body runs them all. AppConfig holds on to
 * what it has read, so each change of the environment must be followed by resetForTesting() before
 * a getter is asked.
 */
#include "test_environment.h"

#include "core/app_config.h"
#include "core/app_config_environment.h"

#include <QTest>

#include <functional>

namespace {
using Getter = std::function<QString()>;
} // namespace

// Lets a test data column hold a getter, since Qt can store only registered types there. The macro
// has to stand at global scope.
Q_DECLARE_METATYPE(Getter)

// A setting in the environment takes the place of the built value; unset, the build's value holds.
class AppConfigTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A failed check leaves the test body early, before its own unset, so every known variable is
    // removed here and cannot reach the next row.
    void cleanup()
    {
        for (const QString &name : AppConfigEnvironment::names())
            qunsetenv(name.toLatin1().constData());
        AppConfig::resetForTesting();
    }

    void environmentTakesThePlace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<Getter>("getter");
        QTest::addColumn<QString>("expected");
        // Some rows expect a changed value: here the final slash goes, and others trim spaces or
        // lower the case of a host name.
        QTest::newRow("cloud origin, trailing slash dropped")
            << "KESTROVA_CLOUD_API_ORIGIN" << "http://127.0.0.1:8397/" << Getter(&AppConfig::cloudApiOrigin)
            << "http://127.0.0.1:8397";
        QTest::newRow("tenant API") << "KESTROVA_TENANT_API_BASE" << "http://127.0.0.1:8397/api"
                                    << Getter(&AppConfig::tenantApiBase) << "http://127.0.0.1:8397/api";
        QTest::newRow("Firebase sign-in over a built default")
            << "KESTROVA_FIREBASE_AUTH_BASE" << "http://127.0.0.1:8397" << Getter(&AppConfig::firebaseAuthBase)
            << "http://127.0.0.1:8397";
        QTest::newRow("Firebase tokens") << "KESTROVA_FIREBASE_TOKEN_BASE" << "http://127.0.0.1:8397/securetoken"
                                         << Getter(&AppConfig::firebaseTokenBase) << "http://127.0.0.1:8397/securetoken";
        QTest::newRow("Firebase key, trimmed") << "KESTROVA_FIREBASE_WEB_API_KEY" << " web-key-1 "
                                               << Getter(&AppConfig::firebaseWebApiKey) << "web-key-1";
        QTest::newRow("Firestore") << "KESTROVA_FIRESTORE_BASE" << "http://127.0.0.1:8397/v1"
                                   << Getter(&AppConfig::firestoreBase) << "http://127.0.0.1:8397/v1";
        QTest::newRow("Firebase configuration file") << "KESTROVA_FIREBASE_CONFIG" << "/tmp/local/firebase-config.json"
                                                     << Getter(&AppConfig::firebaseConfigPath)
                                                     << "/tmp/local/firebase-config.json";
        QTest::newRow("support") << "KESTROVA_SUPPORT_ORIGIN" << "http://127.0.0.1:8397"
                                 << Getter(&AppConfig::supportServiceOrigin) << "http://127.0.0.1:8397";
        QTest::newRow("recordings host, lower case") << "KESTROVA_RECORDINGS_HOST" << "Files.Example.org"
                                                     << Getter(&AppConfig::recordingsHost) << "files.example.org";
        // An empty variable still counts as set, so it replaces the built host with nothing and
        // does not fall back to it.
        QTest::newRow("set but empty blanks a built default")
            << "KESTROVA_RECORDINGS_HOST" << "" << Getter(&AppConfig::recordingsHost) << "";
        QTest::newRow("low power") << "KESTROVA_LOW_POWER" << "on" << Getter(&AppConfig::lowPowerSetting) << "on";
    }
    void environmentTakesThePlace()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(Getter, getter);
        QFETCH(QString, expected);
        qputenv(name.toLatin1().constData(), value.toUtf8());
        AppConfig::resetForTesting();
        QCOMPARE(getter(), expected);
        qunsetenv(name.toLatin1().constData());
        AppConfig::resetForTesting();
        // With the variable gone the getter must give something else, which proves that the value
        // came from the environment. Rows that expect an empty text are let through.
        QVERIFY(getter() != expected || expected.isEmpty());
    }

    void builtValuesWithoutEnvironment()
    {
        AppConfig::resetForTesting();
        QCOMPARE(AppConfig::firebaseAuthBase(), QStringLiteral("https://identitytoolkit.googleapis.com"));
        QCOMPARE(AppConfig::recordingsHost(), QStringLiteral("firebasestorage.googleapis.com"));
        // Only the end of the path is compared, because its folder may differ between machines.
        QVERIFY(AppConfig::firebaseConfigPath().endsWith(QStringLiteral("/firebase-config.json")));
    }
};

KESTROVA_GUILESS_TEST_MAIN(AppConfigTest)
#include "app_config_test.moc"
