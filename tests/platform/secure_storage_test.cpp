#include "await_task.h"
#include "log_capture.h"
#include "secure_storage_wipe.h"
#include "test_bundle.h"
#include "test_environment.h"

#include "core/app_config.h"
#include "platform/secure_storage.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

namespace {
const char kChildVariable[] = "KESTROVA_SECURE_STORAGE_CHILD";

// Runs the secure store under another service name while it lives.
class ServiceScope
{
public:
    explicit ServiceScope(const QString &service) : m_saved(AppConfig::values())
    {
        AppConfig::Values values = m_saved;
        values.secureStorageService = service;
        AppConfig::setForTesting(values);
    }
    ~ServiceScope() { AppConfig::setForTesting(m_saved); }

private:
    AppConfig::Values m_saved;
};

// A keychain that refuses everything, as a locked or missing platform store does.
class RefusingBackend final : public SecureStoreBackend
{
public:
    int calls = 0;
    QString lastService;

    QCoro::Task<std::optional<QString>> read(QString service, QString key) override
    {
        ++calls;
        lastService = service;
        throw SecureStorageException(QStringLiteral("Secure storage read of \"%1\" failed: AccessDenied").arg(key));
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString key, QString) override
    {
        ++calls;
        throw SecureStorageException(QStringLiteral("Secure storage write of \"%1\" failed: AccessDenied").arg(key));
        co_return;
    }
    QCoro::Task<> remove(QString, QString key) override
    {
        ++calls;
        throw SecureStorageException(QStringLiteral("Secure storage delete of \"%1\" failed: AccessDenied").arg(key));
        co_return;
    }
};

QString longValue()
{
    QString value;
    for (int i = 0; i < 4096; ++i)
        value += QChar(u'a' + QRandomGenerator::global()->bounded(26));
    return value;
}

std::optional<QString> readNow(const QString &key)
{
    return awaitTask(SecureStorage().read(key));
}
} // namespace

class SecureStorageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet(kChildVariable))
            return;
        QVERIFY2(wipeSecureStorageService(AppConfig::secureStorageService()) >= 0,
                 "No Secret Service on the session bus: run the tests through tools/run-tests.sh");
    }

    void valuesRoundTripThroughTheKeychain_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("token") << QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl");
        QTest::newRow("unicode") << QStringLiteral("Ünïcødé ✓ 𝄞 日本語 \"quoted\"\nnext line");
        QTest::newRow("long") << longValue();
        QTest::newRow("empty") << QString(QLatin1String(""));
    }

    void valuesRoundTripThroughTheKeychain()
    {
        QFETCH(QString, value);
        const QString key = QStringLiteral("round-trip:") + QString::fromUtf8(QTest::currentDataTag());
        const SecureStorage storage;
        LogCapture log;

        QCOMPARE(readNow(key), std::nullopt);
        awaitTask(storage.write(key, value));
        QCOMPARE(awaitTask(storage.read(key)), std::optional<QString>(value));
        // Another front sees the same value: the keychain is the only state.
        QCOMPARE(readNow(key), std::optional<QString>(value));

        awaitTask(storage.write(key, value + QStringLiteral("-2")));
        QCOMPARE(readNow(key), std::optional<QString>(value + QStringLiteral("-2")));

        awaitTask(storage.remove(key));
        QCOMPARE(readNow(key), std::nullopt);
        awaitTask(storage.remove(key));
        QCOMPARE(readNow(key), std::nullopt);

        if (!value.isEmpty()) {
            for (const QString &line : log.messages())
                QVERIFY2(!line.contains(value), qPrintable(line));
        }
    }

    // The session opened ahead on its own thread serves the calls made while it opens and after.
    void preparedSessionServesTheKeychain()
    {
        const SecureStorage storage;
        const QString key = QStringLiteral("prepared-session");
        SecureStorage::startSessionPreparation();
        QCOMPARE(awaitTask(storage.read(key)), std::nullopt);
        awaitTask(storage.write(key, QStringLiteral("value")));
        QCOMPARE(readNow(key), std::optional<QString>(QStringLiteral("value")));
        SecureStorage::finishSessionPreparation();
        awaitTask(storage.remove(key));
        QCOMPARE(readNow(key), std::nullopt);
    }

    void servicesKeepTheirOwnValues()
    {
        const QString key = QStringLiteral("shared-key");
        const QString other = AppConfig::secureStorageService() + QStringLiteral("-other");
        QVERIFY(wipeSecureStorageService(other) >= 0);
        const SecureStorage storage;

        awaitTask(storage.write(key, QStringLiteral("mine")));
        {
            const ServiceScope scope(other);
            QCOMPARE(readNow(key), std::nullopt);
            awaitTask(storage.write(key, QStringLiteral("theirs")));
            QCOMPARE(readNow(key), std::optional<QString>(QStringLiteral("theirs")));
        }
        QCOMPARE(readNow(key), std::optional<QString>(QStringLiteral("mine")));
        {
            const ServiceScope scope(other);
            awaitTask(storage.remove(key));
        }
        QCOMPARE(readNow(key), std::optional<QString>(QStringLiteral("mine")));
        awaitTask(storage.remove(key));
        QCOMPARE(wipeSecureStorageService(other), 0);
    }

    void wipeRemovesTheServicesItemsOnly()
    {
        const QString wiped = AppConfig::secureStorageService() + QStringLiteral("-wiped");
        const SecureStorage storage;
        awaitTask(storage.write(QStringLiteral("kept"), QStringLiteral("value")));
        {
            const ServiceScope scope(wiped);
            awaitTask(storage.write(QStringLiteral("token-a"), QStringLiteral("a")));
            awaitTask(storage.write(QStringLiteral("token-b"), QStringLiteral("b")));
            QCOMPARE(wipeSecureStorageService(wiped), 2);
            QCOMPARE(readNow(QStringLiteral("token-a")), std::nullopt);
            QCOMPARE(readNow(QStringLiteral("token-b")), std::nullopt);
            QCOMPARE(wipeSecureStorageService(wiped), 0);
        }
        QCOMPARE(readNow(QStringLiteral("kept")), std::optional<QString>(QStringLiteral("value")));
        QCOMPARE(wipeSecureStorageService(AppConfig::secureStorageService()), 1);
        QCOMPARE(readNow(QStringLiteral("kept")), std::nullopt);
    }

    void platformErrorReadsAsNoValue()
    {
        const auto backend = std::make_shared<RefusingBackend>();
        const SecureStorage storage(backend);
        LogCapture log;

        QCOMPARE(awaitTask(storage.read(QStringLiteral("auth_token"))), std::nullopt);
        QCOMPARE(backend->lastService, AppConfig::secureStorageService());
        QCOMPARE(log.count(QStringLiteral("⚠️")), 1);
        const LogCapture::Line line = log.lines().constLast();
        QCOMPARE(line.type, QtWarningMsg);
        QCOMPARE(line.category, QStringLiteral("kestrova.platform"));
        QVERIFY2(line.message.contains(QStringLiteral("auth_token")) && line.message.contains(QStringLiteral("AccessDenied")),
                 qPrintable(line.message));

        QVERIFY_THROWS_EXCEPTION(SecureStorageException,
                                 awaitTask(storage.write(QStringLiteral("auth_token"), QStringLiteral("s3cret-value"))));
        QVERIFY_THROWS_EXCEPTION(SecureStorageException, awaitTask(storage.remove(QStringLiteral("auth_token"))));
        QCOMPARE(backend->calls, 3);
        QVERIFY(!log.messages().join(u'\n').contains(QStringLiteral("s3cret-value")));
        SecureStorage::finishSessionPreparation();
    }

    void defaultBackendCanBeSwapped()
    {
        const auto backend = std::make_shared<RefusingBackend>();
        SecureStorage::setDefaultBackendForTesting(backend);
        const SecureStorage storage;
        QCOMPARE(awaitTask(storage.read(QStringLiteral("k"))), std::nullopt);
        SecureStorage::setDefaultBackendForTesting(nullptr);
        QCOMPARE(backend->calls, 1);

        awaitTask(storage.write(QStringLiteral("k"), QStringLiteral("real")));
        QCOMPARE(awaitTask(storage.read(QStringLiteral("k"))), std::optional<QString>(QStringLiteral("real")));
        awaitTask(storage.remove(QStringLiteral("k")));
    }

    void noSecretServiceReadsAsNoValue()
    {
        if (qEnvironmentVariableIsSet(kChildVariable))
            QSKIP("the child run covers this case itself");
        // Libsecret binds to the session bus once per process, so a child runs without one.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    testRelaunchArguments() << QStringLiteral("childWithoutSecretService"));
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("PASS   : SecureStorageTest::childWithoutSecretService()")),
                 qPrintable(output));
    }

    // From the application's quit on, no keychain call starts: reads find nothing, writes fail.
    void callsAfterTheQuitStartNothing()
    {
        if (qEnvironmentVariableIsSet(kChildVariable))
            QSKIP("the child run covers this case itself");
        // The quit closes the keychain for the rest of the process, so a child runs it.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), testRelaunchArguments() << QStringLiteral("childAfterTheQuit"));
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("PASS   : SecureStorageTest::childAfterTheQuit()")), qPrintable(output));
    }

    void childAfterTheQuit()
    {
        if (!qEnvironmentVariableIsSet(kChildVariable))
            QSKIP("runs in the child of callsAfterTheQuitStartNothing");
        const SecureStorage storage;
        const QString key = QStringLiteral("written-before-the-quit");
        awaitTask(storage.write(key, QStringLiteral("value")));
        QCOMPARE(readNow(key), std::optional<QString>(QStringLiteral("value")));

        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();

        LogCapture log;
        QCOMPARE(readNow(key), std::nullopt);
        QVERIFY2(log.contains(QStringLiteral("NoBackendAvailable (the program is quitting)")),
                 qPrintable(log.messages().join(u'\n')));
        QVERIFY_THROWS_EXCEPTION(SecureStorageException, awaitTask(storage.write(key, QStringLiteral("other"))));
    }

    void childWithoutSecretService()
    {
        if (!qEnvironmentVariableIsSet(kChildVariable))
            QSKIP("runs in the child of noSecretServiceReadsAsNoValue");
        // Opening the session ahead fails at once without a bus, and the calls then fail as before.
        SecureStorage::startSessionPreparation();
        const SecureStorage storage;
        LogCapture log;
        QCOMPARE(awaitTask(storage.read(QStringLiteral("auth_token"))), std::nullopt);
        QVERIFY2(log.contains(QStringLiteral("⚠️ [secure-storage] Read of auth_token failed")),
                 qPrintable(log.messages().join(u'\n')));
        QVERIFY_THROWS_EXCEPTION(SecureStorageException,
                                 awaitTask(storage.write(QStringLiteral("auth_token"), QStringLiteral("s3cret-value"))));
        QVERIFY_THROWS_EXCEPTION(SecureStorageException, awaitTask(storage.remove(QStringLiteral("auth_token"))));
        QVERIFY(!log.messages().join(u'\n').contains(QStringLiteral("s3cret-value")));
    }
};

KESTROVA_GUILESS_TEST_MAIN(SecureStorageTest)
#include "secure_storage_test.moc"
