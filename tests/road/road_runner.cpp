// The roads' child-process runner: the registry of child walks, one run of the program per phase
// against the parent's backends, and the program's side, which points its settings at those
// backends and walks the phase once the program stands.
#include "road_walks.h"

#include "await_task.h"
#include "test_environment.h"

#include "core/app_config.h"
#include "host_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// Its mere presence in the environment marks a process as the child run, as isProgramRun tests,
// and its value names the walk to take.
constexpr const char *kPhaseVariable = "KESTROVA_ROAD_PHASE";
constexpr const char *kOriginVariable = "KESTROVA_ROAD_ORIGIN";
constexpr const char *kServiceVariable = "KESTROVA_ROAD_SERVICE";
constexpr const char *kSupportOriginVariable = "KESTROVA_ROAD_SUPPORT_ORIGIN";

using namespace Road;

// A function-local static, because WalkRegistration objects at namespace scope in other source
// files insert into it during static initialization, whose order across files is not fixed.
QHash<QByteArray, ChildWalk> &walks()
{
    static QHash<QByteArray, ChildWalk> registered;
    return registered;
}

class RoadWalk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A phase that was never registered gives an empty walk, which fails here with the phase's
    // name instead of being called.
    void walk()
    {
        const QByteArray phase = qgetenv(kPhaseVariable);
        const ChildWalk child = walkFor(phase);
        QVERIFY2(child, phase.constData());
        child();
    }
};

// The caller runs while the application object is still being constructed, so the walk is queued:
// the zero timer fires once the event loop turns. The walk then runs inside that loop and ends it
// with the exit code that runPhase reads.
void startWalk()
{
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        RoadWalk walk;
        // QTest gets its own argument list, so it does not parse the arguments the program was
        // relaunched with.
        char name[] = "road_walk";
        char *arguments[] = {name, nullptr};
        const int failed = QTest::qExec(&walk, 1, arguments);
        // qExec returns a count of failures. It is reduced to 3 or 0 because Unix keeps just the
        // low eight bits of an exit code, where a count of 256 would read as success.
        QCoreApplication::exit(failed ? 3 : 0);
    });
}

// Before the program builds anything: its settings point at the parent's fake backend.
void pointProgramAtTheFake()
{
    // Settings not assigned below keep their built-in defaults.
    const QString origin = qEnvironmentVariable(kOriginVariable);
    AppConfig::Values values = AppConfig::buildDefaults();
    values.cloudApiOrigin = origin;
    values.tenantApiBase = origin + QStringLiteral("/api");
    values.secureStorageService = qEnvironmentVariable(kServiceVariable);
    values.firestoreBase = origin + QStringLiteral("/v1");
    values.firebaseAuthBase = origin;
    values.firebaseTokenBase = origin + QStringLiteral("/securetoken");
    values.firebaseWebApiKey = FakeFirebase::kApiKey;
    values.firebaseConfigPath = QDir::home().filePath(QStringLiteral("firebase-config.json"));
    // The support service's fake speaks TLS with the test certificate, trusted before anything
    // connects.
    if (qEnvironmentVariableIsSet(kSupportOriginVariable)) {
        trustFakeBackendCertificate();
        values.supportServiceOrigin = qEnvironmentVariable(kSupportOriginVariable);
    }
    // Set before the walk is queued and before the program reads its configuration.
    AppConfig::setForTesting(values);
    startWalk();
}

} // namespace

namespace Road {

// Registering a phase a second time replaces the earlier walk, so phase names must be unique.
WalkRegistration::WalkRegistration(const char *phase, ChildWalk walk)
{
    walks().insert(QByteArray(phase), walk);
}

ChildWalk walkFor(const QByteArray &phase)
{
    return walks().value(phase);
}

std::optional<QString> Backends::token(const QString &key)
{
    return awaitTask(secure.read(key));
}

bool isProgramRun()
{
    return qEnvironmentVariableIsSet(kPhaseVariable);
}

int runProgram(int argc, char **argv)
{
    // Must come before the host creates its application object, since that constructor is what
    // runs the routine.
    qAddPreRoutine(&pointProgramAtTheFake);
    return runKestrovaHost(argc, argv);
}

namespace {

// Runs this same executable again as the program, told what to do through its environment. An
// empty home or keychain falls back to the parent's own. A failed check returns from this function
// alone, so callers look at QTest::currentTestFailed before they go on.
void runPhase(const QUrl &origin, const QString &supportOrigin, const char *phase, const QString &home,
              const QString &keychain)
{
    const QString programHome = home.isEmpty() ? TestEnvironment::homePath() : home;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kPhaseVariable), QString::fromLatin1(phase));
    environment.insert(QString::fromLatin1(kOriginVariable), origin.toString());
    // The copied environment may already hold this variable, and its presence alone makes the
    // child trust the test certificate and redirect its support service.
    environment.remove(QString::fromLatin1(kSupportOriginVariable));
    if (!supportOrigin.isEmpty())
        environment.insert(QString::fromLatin1(kSupportOriginVariable), supportOrigin);
    environment.insert(QString::fromLatin1(kServiceVariable),
                       keychain.isEmpty() ? AppConfig::secureStorageService() : keychain);
    environment.insert(QStringLiteral("HOME"), programHome);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(programHome);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setStandardInputFile(QProcess::nullDevice());
    program.start(QCoreApplication::applicationFilePath(), testRelaunchArguments());
    QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));
    // The fake answers while the program runs, so the wait turns this event loop.
    QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 90000);
    // An exit code means something only after a normal exit, so a crash is ruled out first.
    const bool passed = program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
    if (!passed || qEnvironmentVariableIsSet("KESTROVA_ROAD_VERBOSE")) {
        const QByteArray output = program.readAll();
        std::fprintf(stderr, "--- the program's run \"%s\" ---\n%s--- end of the run ---\n", phase, output.constData());
    }
    QVERIFY2(passed, "the walk failed: its output is above");
}

} // namespace

void runProgramPhase(Backends &backends, const char *phase)
{
    runPhase(backends.backend.baseUrl(), backends.support.origin(), phase, {}, {});
}

// Without a support origin the child keeps the default support service setting.
void runProgramPhase(const QUrl &origin, const char *phase, const QString &home, const QString &keychain)
{
    runPhase(origin, {}, phase, home, keychain);
}

} // namespace Road

#include "road_runner.moc"
