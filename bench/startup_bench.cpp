// Start-up as a new user meets it: the host program's own entry, in a fresh process per run,
// offscreen, with a fresh HOME and no backend, stopped at the first painted frame of the sign-in
// screen; beside it, in the same run, a bare Qt Widgets window measured the same way. Prints the
// medians, their ratio and the peak resident memory of each.
//
// The same executable is the program under test: started with KESTROVA_BENCH_CHILD=app it runs
// runKestrovaHost(), the function main() of the Kestrova program calls, unchanged.
#include "bench_stats.h"
#include "first_frame_stop.h"
#include "host_main.h"
#include "screens/auth_screen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr const char *kChildVariable = "KESTROVA_BENCH_CHILD";
constexpr int kChildLimitMs = 60000;
constexpr int kDefaultRuns = 15;
constexpr int kMinimumRuns = 10;
constexpr double kRatioGoal = 1.5;
constexpr double kMemoryGoalMb = 60.0;

void installSignInFrameStop()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new startup_bench::FirstFrameStop(
        [](QWidget *painted) {
            for (QWidget *widget = painted; widget; widget = widget->parentWidget()) {
                if (qobject_cast<AuthScreen *>(widget))
                    return true;
            }
            return false;
        },
        app));
}

struct RunResult
{
    double seconds = 0;
    double peakMb = 0;
    // Processor time of every thread: what other work on a shared machine sways less.
    double processorSeconds = 0;
};

struct Subject
{
    QString name;
    QString program;
    QStringList extraEnvironment; // NAME=value
    std::vector<RunResult> runs;
};

// One fresh process of `subject`; the reason it failed otherwise.
std::optional<RunResult> runOnce(const Subject &subject, QString *failure)
{
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        *failure = QStringLiteral("cannot create a temporary folder: ") + scratch.errorString();
        return std::nullopt;
    }
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString resultFile = scratch.filePath(QStringLiteral("result"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", kChildVariable})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QString::fromLatin1(startup_bench::kResultFileVariable), resultFile);
    for (const QString &entry : subject.extraEnvironment)
        environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(home);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setStandardInputFile(QProcess::nullDevice());
    const qint64 started = startup_bench::monotonicNs();
    child.start(subject.program, {});
    if (!child.waitForStarted(kChildLimitMs)) {
        *failure = QStringLiteral("cannot start %1: %2").arg(subject.program, child.errorString());
        return std::nullopt;
    }
    if (!child.waitForFinished(kChildLimitMs)) {
        child.kill();
        child.waitForFinished(5000);
        *failure = QStringLiteral("no frame within %1 s").arg(kChildLimitMs / 1000);
    } else if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        *failure = QStringLiteral("the program ended with status %1 before its first frame").arg(child.exitCode());
    }
    QFile result(resultFile);
    if (failure->isEmpty() && !result.open(QIODevice::ReadOnly))
        *failure = QStringLiteral("the program left no result");
    if (!failure->isEmpty()) {
        const QByteArray output = child.readAll();
        *failure += QStringLiteral("\n--- last output of the program ---\n") + QString::fromLocal8Bit(output.right(3000));
        return std::nullopt;
    }
    const QList<QByteArray> fields = result.readAll().trimmed().split(' ');
    bool paintedOk = false;
    const qint64 painted = fields.value(0).toLongLong(&paintedOk);
    if (!paintedOk || painted < started) {
        *failure = QStringLiteral("unreadable result");
        return std::nullopt;
    }
    return RunResult{double(painted - started) / 1e9, fields.value(1).toDouble() / 1024.0, fields.value(2).toDouble() / 1e6};
}

std::vector<double> secondsOf(const Subject &subject)
{
    std::vector<double> values;
    for (const RunResult &run : subject.runs)
        values.push_back(run.seconds);
    return values;
}

std::vector<double> processorSecondsOf(const Subject &subject)
{
    std::vector<double> values;
    for (const RunResult &run : subject.runs)
        values.push_back(run.processorSeconds);
    return values;
}

std::vector<double> peaksOf(const Subject &subject)
{
    std::vector<double> values;
    for (const RunResult &run : subject.runs)
        values.push_back(run.peakMb);
    return values;
}

int usage()
{
    std::fprintf(stderr, "usage: bench_startup [--runs N]   (N >= %d, default %d)\n", kMinimumRuns, kDefaultRuns);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (qgetenv(kChildVariable) == "app") {
        qAddPreRoutine(&installSignInFrameStop);
        return runKestrovaHost(argc, argv);
    }

    int runs = kDefaultRuns;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--runs" && i + 1 < argc)
            runs = QByteArray(argv[++i]).toInt();
        else
            return usage();
    }
    if (runs < kMinimumRuns)
        return usage();

    QCoreApplication app(argc, argv);
    const QDir here(QCoreApplication::applicationDirPath());
    Subject program{QStringLiteral("Kestrova (sign-in screen)"), QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kChildVariable) + QStringLiteral("=app")}, {}};
    Subject bare{QStringLiteral("bare QMainWindow"), here.filePath(QStringLiteral("bench_startup_bare_window")), {}, {}};
    if (!QFileInfo(bare.program).isExecutable()) {
        std::fprintf(stderr, "bench_startup: the bare window program is missing: %s\n", qPrintable(bare.program));
        return 1;
    }

    const bool sessionBus = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
    std::printf("bench_startup: %d runs of each, alternating, after one unmeasured run of each; offscreen, fresh HOME per run\n", runs);
    std::printf("secure storage: %s; load average at start: %s\n",
                sessionBus ? "the session bus of this environment" : "no session bus (reads fail fast)",
                qPrintable(bench_stats::loadAverage()));
    std::fflush(stdout);

    // The first run of each fills the file cache and is not counted.
    for (int i = -1; i < runs; ++i) {
        for (Subject *subject : {&program, &bare}) {
            QString failure;
            const std::optional<RunResult> result = runOnce(*subject, &failure);
            if (!result) {
                std::fprintf(stderr, "bench_startup: %s: %s\n", qPrintable(subject->name), qPrintable(failure));
                return 1;
            }
            if (i >= 0)
                subject->runs.push_back(*result);
        }
    }

    std::printf("\n%-28s %10s %10s %10s %14s %16s\n", "to first frame", "median s", "min s", "max s", "processor s",
                "peak RSS MB");
    for (const Subject *subject : {&program, &bare}) {
        const std::vector<double> seconds = secondsOf(*subject);
        std::printf("%-28s %10.3f %10.3f %10.3f %14.3f %16.1f\n", qPrintable(subject->name), bench_stats::median(seconds),
                    *std::min_element(seconds.begin(), seconds.end()), *std::max_element(seconds.begin(), seconds.end()),
                    bench_stats::median(processorSecondsOf(*subject)), bench_stats::median(peaksOf(*subject)));
    }
    const double ratio = bench_stats::median(secondsOf(program)) / bench_stats::median(secondsOf(bare));
    const double peak = bench_stats::median(peaksOf(program));
    std::printf("\nratio of medians: %.2fx (goal: at most %.1fx, %s)\n", ratio, kRatioGoal,
                ratio <= kRatioGoal ? "met" : "NOT met");
    std::printf("ratio of processor-time medians: %.2fx (less swayed by other work on the machine)\n",
                bench_stats::median(processorSecondsOf(program)) / bench_stats::median(processorSecondsOf(bare)));
    std::printf("peak resident memory at the sign-in screen: %.1f MB (goal: at most %.0f MB, %s)\n", peak, kMemoryGoalMb,
                peak <= kMemoryGoalMb ? "met" : "NOT met");
    std::printf("load average at end: %s\n", qPrintable(bench_stats::loadAverage()));
    return 0;
}
