// The local services and the program as a person runs them: the real kestrova-local-services
// executable on a port of its own, and the program through its own entry, pointed at the services by
// the settings the services write (program.env) and nothing else. Staff, the parent and a child sign
// in and reach their homes; after both are restarted, what was done in the first run is still there.
#include "../road/road_screen.h"

#include "test_bundle.h"
#include "test_environment.h"

#include "core/app_config.h"
#include "host_main.h"

#include <QApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QHash>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
using namespace Road;

constexpr const char *kPhaseVariable = "KESTROVA_LOCAL_TEST_PHASE";
constexpr const char *kKeychainVariable = "KESTROVA_LOCAL_TEST_KEYCHAIN";
// When set, a folder: the walks save the pictures of the README and the desktop metadata there
// (centre-dashboard.png, lesson.png, family-home.png; tools/make-screenshots.sh).
constexpr const char *kPictureVariable = "KESTROVA_LOCAL_TEST_PICTURES";

bool picturesWanted()
{
    return qEnvironmentVariableIsSet(kPictureVariable);
}

// The window as a person sees it once the page's first answers are drawn.
void savePicture(const char *name)
{
    QTest::qWait(3000);
    const QString path = QDir(qEnvironmentVariable(kPictureVariable)).filePath(QString::fromLatin1(name));
    QVERIFY2(KestrovaHost::running()->window()->grab().save(path), qPrintable(path));
}

const QString kStaffEmail = QStringLiteral("thandeka@pretoria-east.test");
const QString kStaffPassword = QStringLiteral("reading-centre-1");
const QString kParentEmail = QStringLiteral("nandi@family.test");
const QString kParentPassword = QStringLiteral("family-pass-1");
const QString kWelcome = QStringLiteral("Welcome, Pretoria East Reading Centre");
const QString kQuestion = QStringLiteral("Where do I find the week's roster?");

// ---- the program's side ----

void closeHelp()
{
    ROAD_CLICK(QStringLiteral("Close help"));
    QVERIFY2(QTest::qWaitFor([] { return !textShown(QStringLiteral("Chat with Zode")); }, kScreenLimitMs),
             qPrintable(screenText()));
}

void askSupportBeforeSignIn()
{
    ROAD_SHOWN(QLineEdit, QStringLiteral("Email"), email);
    ROAD_CLICK(QStringLiteral("Help & support"));
    ROAD_TEXT_SHOWN(QStringLiteral("Chat with Zode"));
    QPlainTextEdit *field = nullptr;
    QVERIFY2(QTest::qWaitFor([&] { return (field = shownTextArea(QStringLiteral("Ask me how, what or where…"))) && field->isEnabled(); },
                             kScreenLimitMs),
             qPrintable(screenText()));
    QTest::keyClicks(field, kQuestion);
    ROAD_CLICK(QStringLiteral("Send message"));
    ROAD_TEXT_SHOWN(QStringLiteral("You said: ") + kQuestion);
    closeHelp();
}

void walkStaff()
{
    askSupportBeforeSignIn();
    if (QTest::currentTestFailed())
        return;
    fillTheSignInForm(kCentreAccount, kStaffEmail, kStaffPassword);
    if (QTest::currentTestFailed())
        return;
    ROAD_TEXT_SHOWN(kWelcome);
    // A first sign-in on this device greets with the tour's offer.
    ROAD_CLICK(QStringLiteral("Skip"));
    QVERIFY2(QTest::qWaitFor([] { return !textShown(QStringLiteral("Start Tour")); }, kScreenLimitMs), qPrintable(screenText()));
    if (picturesWanted())
        savePicture("centre-dashboard.png");
    // The first of the centre's learners, in the order of their names, with their levels and stories.
    ROAD_CLICK(QStringLiteral("Students"));
    for (const QString &learner : {QStringLiteral("Anika van Wyk"), QStringLiteral("Kagiso Molefe"), QStringLiteral("Nomsa Dlamini")})
        ROAD_TEXT_SHOWN(learner);
    ROAD_TEXT_SHOWN(QStringLiteral("Student #: anika  •  Vlak 1  •  Story: KATJIE  •  Speed: 70 WPM"));
    // This week's catch-ups: one in class, one sent home.
    ROAD_CLICK(QStringLiteral("Catch up"));
    ROAD_TEXT_SHOWN(QStringLiteral("Nomsa Dlamini"));
    ROAD_TEXT_SHOWN(QStringLiteral("Tumelo Khumalo"));
    ROAD_CLICK(QStringLiteral("Settings"));
    ROAD_CLICK(QStringLiteral("Log out"));
    ROAD_SHOWN(QLineEdit, QStringLiteral("Email"), email);
    closeTheWindow();
}

void walkParent()
{
    fillTheSignInForm(QStringLiteral("Kestrova family"), kParentEmail, kParentPassword);
    if (QTest::currentTestFailed())
        return;
    ROAD_TEXT_SHOWN(QStringLiteral("Sipho Dube"));
    ROAD_TEXT_SHOWN(QStringLiteral("Thandi"));
    if (picturesWanted())
        savePicture("family-home.png");
    // Each child's card opens that child's own learning plan, and no other child's.
    for (const QString &child : {QStringLiteral("Thandi"), QStringLiteral("Sipho Dube")}) {
        ROAD_CLICK(child);
        ROAD_CLICK(child + QStringLiteral("’s Kestrova"));
        ROAD_SHOWN(QAbstractButton, QStringLiteral("Practice next"), plan);
        ROAD_TEXT_SHOWN(child + QStringLiteral(" · Learning plan"));
        QVERIFY2(!textShown(QStringLiteral("Ava")), qPrintable(screenText()));
        pressBack();
        ROAD_SHOWN(QAbstractButton, QStringLiteral("Play as kid"), overview);
        pressBack();
        ROAD_SHOWN(QAbstractButton, QStringLiteral("Add a player"), home);
    }
    closeTheWindow();
}

void walkChild()
{
    ROAD_SHOWN(QLineEdit, QStringLiteral("Email"), email);
    ROAD_CLICK(QStringLiteral("Login as student"));
    ROAD_SHOWN(QLineEdit, QStringLiteral("10-digit pairing code"), code);
    QTest::keyClicks(code, QStringLiteral("0123456789"));
    ROAD_CLICK(QStringLiteral("Enter code"));
    ROAD_TEXT_SHOWN(QStringLiteral("Thandi"));
    QVERIFY2(QTest::qWaitFor([] { return !shown<QLineEdit>(QStringLiteral("10-digit pairing code")); }, kScreenLimitMs),
             qPrintable(screenText()));
    ROAD_TEXT_SHOWN(QStringLiteral("My Kestrova"));
    closeTheWindow();
}

// The same device after both were restarted: its support conversation comes back from the services.
void walkStaffAgain()
{
    ROAD_SHOWN(QLineEdit, QStringLiteral("Email"), email);
    ROAD_CLICK(QStringLiteral("Help & support"));
    ROAD_TEXT_SHOWN(QStringLiteral("You said: ") + kQuestion);
    closeHelp();
    if (QTest::currentTestFailed())
        return;
    fillTheSignInForm(kCentreAccount, kStaffEmail, kStaffPassword);
    if (QTest::currentTestFailed())
        return;
    ROAD_TEXT_SHOWN(kWelcome);
    if (picturesWanted()) {
        // A learner's lesson, opened from the learner's dashboard.
        openLearnerDashboard(QStringLiteral("anika"), QStringLiteral("Anika van Wyk"));
        ROAD_CLICK(QStringLiteral("Join Play Journey"));
        ROAD_TEXT_SHOWN(QStringLiteral("My lesson"));
        savePicture("lesson.png");
    }
    closeTheWindow();
}

const QHash<QByteArray, void (*)()> kWalks{{"staff", &walkStaff},
                                           {"parent", &walkParent},
                                           {"child", &walkChild},
                                           {"staffAgain", &walkStaffAgain}};

class ProgramWalk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void walk()
    {
        const auto found = kWalks.constFind(qgetenv(kPhaseVariable));
        QVERIFY(found != kWalks.constEnd());
        (*found)();
    }
};

// The settings come from the environment the services wrote; only the keychain's service name is
// the test's, so the program never touches another run's secrets.
void startTheWalk()
{
    AppConfig::Values values = AppConfig::values();
    values.secureStorageService = qEnvironmentVariable(kKeychainVariable);
    AppConfig::setForTesting(values);
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        ProgramWalk walk;
        char name[] = "local_services_walk";
        char *arguments[] = {name, nullptr};
        QCoreApplication::exit(QTest::qExec(&walk, 1, arguments) ? 3 : 0);
    });
}

bool isProgramRun()
{
    return qEnvironmentVariableIsSet(kPhaseVariable);
}

int runProgram(int argc, char **argv)
{
    qAddPreRoutine(&startTheWalk);
    return runKestrovaHost(argc, argv);
}

// ---- the test's side ----

// The services executable, started on a port the kernel picks, in `data`.
class Services
{
public:
    explicit Services(const QString &data, const QStringList &more = {}) : m_data(data)
    {
        m_process.setProgram(QStringLiteral(KESTROVA_LOCAL_SERVICES));
        m_process.setArguments(QStringList{QStringLiteral("--port"), QString::number(port()), QStringLiteral("--data"), data} + more);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~Services() { stop(); }

    // A port of 127.0.0.1 free now, the same for every start in this test. Below the kernel's range of
    // ports for outgoing connections and ports picked by the system, so no other test's client or
    // server takes it while the services restart.
    static quint16 port()
    {
        static const quint16 s_port = [] {
            for (int attempt = 0; attempt < 200; ++attempt) {
                const auto candidate = quint16(20000 + (QCoreApplication::applicationPid() + attempt * 37) % 12000);
                QTcpServer probe;
                if (probe.listen(QHostAddress::LocalHost, candidate))
                    return candidate;
            }
            return quint16(0);
        }();
        return s_port;
    }

    // Starts the services and waits until they say they answer.
    void start()
    {
        m_output.clear();
        m_process.start();
        QVERIFY2(m_process.waitForStarted(10000), qPrintable(m_process.errorString()));
        QVERIFY2(QTest::qWaitFor([this] {
                     m_output += m_process.readAll();
                     return m_output.contains("answer on") || m_process.state() == QProcess::NotRunning;
                 },
                                 30000),
                 m_output.constData());
        QVERIFY2(m_output.contains("answer on"), m_output.constData());
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(10000);
    }

    QByteArray output()
    {
        m_output += m_process.readAll();
        return m_output;
    }

    // What program.env holds, as environment variables.
    QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment environment;
        QFile file(QDir(m_data).filePath(QStringLiteral("program.env")));
        if (!file.open(QIODevice::ReadOnly))
            return environment;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                environment.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
        }
        return environment;
    }

private:
    QString m_data;
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

class LocalServicesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;

    QString folder(const QString &name) const
    {
        const QString path = QDir(m_root.path()).filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // One run of the program in `home` with its own keychain entries, walking `phase`. The entries
    // are named by this test's folder as well, so a parent left signed in by an earlier run of the
    // test in the same keyring is not restored here.
    void runProgram(const Services &services, const char *phase, const QString &home)
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QProcessEnvironment settings = services.programEnvironment();
        QVERIFY2(!settings.value(QStringLiteral("KESTROVA_CLOUD_API_ORIGIN")).isEmpty(), "no program.env");
        for (const QString &name : settings.keys())
            environment.insert(name, settings.value(name));
        environment.insert(QString::fromLatin1(kPhaseVariable), QString::fromLatin1(phase));
        environment.insert(QString::fromLatin1(kKeychainVariable),
                           AppConfig::secureStorageService() + QLatin1Char('-') + QDir(m_root.path()).dirName()
                               + QLatin1Char('-') + QDir(home).dirName());
        environment.insert(QStringLiteral("HOME"), home);
        // Offscreen, as the tests run, unless the test itself was started on another platform.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), environment.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(home);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setStandardInputFile(QProcess::nullDevice());
        program.start(QCoreApplication::applicationFilePath(), testRelaunchArguments());
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 90000);
        const QByteArray output = program.readAll();
        const bool passed = program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
        if (!passed || qEnvironmentVariableIsSet("KESTROVA_LOCAL_TEST_VERBOSE"))
            std::fprintf(stderr, "--- the program's run '%s' ---\n%s\n", phase, output.constData());
        QVERIFY2(passed, phase);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_root.isValid()); }

    void threeRolesThenARestartOfBoth()
    {
        const QString data = folder(QStringLiteral("services"));
        const QString staffDevice = folder(QStringLiteral("staff-device"));
        {
            Services services(data);
            services.start();
            if (QTest::currentTestFailed())
                return;
            runProgram(services, "staff", staffDevice);
            runProgram(services, "parent", folder(QStringLiteral("parent-device")));
            runProgram(services, "child", folder(QStringLiteral("child-device")));
            if (QTest::currentTestFailed())
                return;
        }
        // What was done is kept, for this user alone.
        const QFileDevice::Permissions kept = QFile::permissions(QDir(data).filePath(QStringLiteral("state.json")));
        QVERIFY(kept & QFileDevice::ReadOwner);
        QVERIFY(!(kept & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther)));
        // Both again, the services from their folder: the staff device's conversation is still there.
        Services services(data);
        services.start();
        QVERIFY2(services.output().contains("earlier changes replayed"), services.output().constData());
        runProgram(services, "staffAgain", staffDevice);
    }

    // A state file of one change is replayed; --reset forgets it and starts from the seed.
    void replayThenReset()
    {
        const QString data = folder(QStringLiteral("reset"));
        const QString state = QDir(data).filePath(QStringLiteral("state.json"));
        QFile file(state);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"format": 1, "seed": 1, "salt": "00112233445566778899aabbccddeeff", "changes": [
            {"method": "POST", "path": "/v1/app/schedule-requests", "rawPath": "/v1/app/schedule-requests", "query": "",
             "headers": [["Content-Type", "application/json"]],
             "body": "eyJkYXkiOiIyMDI2LTEyLTMxIiwicmVxdWVzdFR5cGUiOiJhYnNlbnQifQ=="}]})");
        file.close();
        {
            Services services(data);
            services.start();
            QVERIFY2(services.output().contains("1 earlier changes replayed"), services.output().constData());
        }
        Services services(data, {QStringLiteral("--reset")});
        services.start();
        QVERIFY2(services.output().contains("Starting again from the seed"), services.output().constData());
        QVERIFY2(services.output().contains(", from the seed)"), services.output().constData());
        QVERIFY(!QFile::exists(state));
    }

    // A port already taken: the services name it and end with a failure.
    void portInUse()
    {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        QProcess services;
        services.setProcessChannelMode(QProcess::MergedChannels);
        services.start(QStringLiteral(KESTROVA_LOCAL_SERVICES),
                       {QStringLiteral("--port"), QString::number(holder.serverPort()), QStringLiteral("--data"),
                        folder(QStringLiteral("busy"))});
        QVERIFY(services.waitForFinished(30000));
        QCOMPARE(services.exitStatus(), QProcess::NormalExit);
        QVERIFY(services.exitCode() != 0);
        const QByteArray output = services.readAll();
        QVERIFY2(output.contains(QStringLiteral("port %1 on 127.0.0.1 cannot be used").arg(holder.serverPort()).toUtf8()),
                 output.constData());
    }

    // A damaged state file: said so, kept beside, and the services go on from the seed.
    void damagedState_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("not JSON") << QByteArray("{\"seed\": 1, \"changes\": [");
        QTest::newRow("another seed") << QByteArray(R"({"seed": 99, "salt": "00112233445566778899aabbccddeeff", "changes": []})");
        QTest::newRow("a change cut short")
            << QByteArray(R"({"seed": 1, "salt": "00112233445566778899aabbccddeeff", "changes": [{"method": "POST"}]})");
    }
    void damagedState()
    {
        QFETCH(QByteArray, text);
        const QString data = folder(QStringLiteral("damaged-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        QFile state(QDir(data).filePath(QStringLiteral("state.json")));
        QVERIFY(state.open(QIODevice::WriteOnly));
        state.write(text);
        state.close();
        Services services(data);
        services.start();
        QVERIFY2(services.output().contains("is damaged"), services.output().constData());
        QVERIFY2(services.output().contains("from the seed"), services.output().constData());
        const QStringList kept = QDir(data).entryList({QStringLiteral("state.json.damaged-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QFile keptFile(QDir(data).filePath(kept.first()));
        QVERIFY(keptFile.open(QIODevice::ReadOnly));
        QCOMPARE(keptFile.readAll(), text);
    }
};

#ifdef KESTROVA_TEST_BUNDLE
static const TestBundleEntry kestrovaLocalServicesEntry(__FILE__, [](int argc, char **argv, const char *testName) -> int {
    if (isProgramRun())
        return runProgram(argc, argv);
    KESTROVA_TEST_RUN_BODY(QApplication, LocalServicesTest, testName)
});
#else
int main(int argc, char **argv)
{
    if (isProgramRun())
        return runProgram(argc, argv);
    KESTROVA_TEST_RUN_BODY(QApplication, LocalServicesTest, KESTROVA_TEST_NAME)
}
#endif

#include "local_services_test.moc"
