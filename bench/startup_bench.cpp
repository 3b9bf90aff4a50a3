// Start-up as a new user meets it: the real Kestrova program, started as a person starts it, in a
// fresh process per run, offscreen, with a fresh HOME and no backend. Two moments are taken: its
// first frame (the sign-in screen's waiting page) and the sign-in form ready for input (the first
// moment a key typed into its e-mail field is accepted). Beside it, alternated in the same run, a
// bare Qt Widgets window is timed to its first frame, and optionally another build's program the
// same way as this one. The programs run unchanged: a probe loaded into each (LD_PRELOAD) takes
// the moments.
#include "bench_stats.h"
#include "startup_probe.h"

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

// Starts each program again and again with the probe loaded, reads the moments the probe wrote,
// and sets the medians against those of the bare window. main settles the options and files, then
// lets the subjects take turns; runOnce gives every process its own scratch folder and turns its
// result file into a RunResult, which main stores in the subject. The table and the ratios are
// drawn from those stored runs alone. One failed run ends the benchmark, so all subjects are
// compared over the same number of runs.
constexpr int kChildLimitMs = 60000;
constexpr int kDefaultRuns = 15;
constexpr int kMinimumRuns = 10;
// The three ratios share one divisor per quantity, the bare window's first frame, since that
// window has no form to wait for. The memory goal is an absolute figure.
constexpr double kFrameRatioGoal = 1.3;
constexpr double kProcessorRatioGoal = 1.5;
constexpr double kReadyRatioGoal = 2.5;
constexpr double kMemoryGoalMb = 60.0;

// The sign-in screen's waiting page, as the program's host draws it and as the app does.
const QString kWaitingPages = QStringLiteral("host-waiting-page,AuthScreen");
// These are object names looked up inside the started program. If one is renamed there and not
// here, the probe never sees its moment and the run fails, as a rule only after the full time
// limit.
const QString kEmailField = QStringLiteral("login-email");

// Totals from the start of the process up to one moment, not the cost of a single step: the values
// at form ready include those at the first frame.
struct Moment
{
    double seconds = 0;
    double processorSeconds = 0;
    double peakMb = 0;
};

struct RunResult
{
    Moment frame;
    // Empty for the bare window. runOnce refuses a sign-in run without it, which is what lets the
    // code in main read it unchecked for sign-in subjects.
    std::optional<Moment> ready;
};

struct Subject
{
    QString name;
    QString program;
    bool signIn = false; // a Kestrova program: its waiting page and its sign-in form
    std::vector<RunResult> runs;
};

// One fresh process of `subject`; the reason it failed otherwise.
std::optional<RunResult> runOnce(const Subject &subject, const QString &probe, QString *failure)
{
    // The folder is deleted on every return from here, so the result file has to be read before
    // then.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        *failure = QStringLiteral("cannot create a temporary folder: ") + scratch.errorString();
        return std::nullopt;
    }
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    // The runtime folder must be open to its owner alone; Qt checks this and prints a warning
    // otherwise.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString resultFile = scratch.filePath(QStringLiteral("result"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these variables the standard folders fall back to places below HOME. Left in, they
    // would lead the program to the real user's settings and caches, and the run would no longer
    // be a first start.
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LD_PRELOAD"), probe);
    environment.insert(QString::fromLatin1(startup_probe::kResultFileVariable), resultFile);
    // For the bare window both variables are set to empty instead of being left out, so that
    // values inherited from the shell cannot reach the probe.
    environment.insert(QString::fromLatin1(startup_probe::kFrameOfVariable), subject.signIn ? kWaitingPages : QString());
    environment.insert(QString::fromLatin1(startup_probe::kInputFieldVariable), subject.signIn ? kEmailField : QString());

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(home);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // A program that reads its input gets end of file at once instead of waiting on the terminal.
    child.setStandardInputFile(QProcess::nullDevice());
    // Taken before the process exists, so creating it and loading its libraries count too. The
    // probe reads the same clock, which makes the two times comparable.
    const qint64 started = startup_probe::monotonicNs();
    child.start(subject.program, {});
    // The limit applies separately to starting and to finishing, so a run can take up to twice as
    // long before it is given up.
    if (!child.waitForStarted(kChildLimitMs)) {
        *failure = QStringLiteral("cannot start %1: %2").arg(subject.program, child.errorString());
        return std::nullopt;
    }
    if (!child.waitForFinished(kChildLimitMs)) {
        child.kill();
        // Waits for the killed process to go, so that it no longer writes to the scratch folder
        // when that is removed and its output can be read below.
        child.waitForFinished(5000);
        *failure = QStringLiteral("not done within %1 s").arg(kChildLimitMs / 1000);
    } else if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        *failure = QStringLiteral("the program ended with status %1 before it was measured").arg(child.exitCode());
    }
    // From here on an empty failure text means that all went well so far, and each later stage is
    // skipped once it is set. The caller must therefore pass in an empty string.
    QFile result(resultFile);
    if (failure->isEmpty() && !result.open(QIODevice::ReadOnly))
        *failure = QStringLiteral("the program left no result");
    RunResult run;
    bool framed = false;
    if (failure->isEmpty()) {
        for (const QByteArray &line : result.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            // The newline that ends the file leaves an empty last piece, which is dropped here
            // along with incomplete lines.
            if (fields.size() != 4)
                continue;
            const qint64 at = fields[1].toLongLong();
            // The fields are the name, the time in nanoseconds, the peak in KiB and the processor
            // time in microseconds; the last two swap places in Moment. With a start at
            // 5000000000, the line "frame 5300000000 40960 250000" gives 0.3 s, 0.25 s of
            // processor time and 40 MB.
            const Moment moment{double(at - started) / 1e9, fields[3].toDouble() / 1e6, fields[2].toDouble() / 1024.0};
            // A time that cannot be parsed reads as 0, lies before the start and is passed over.
            if (fields[0] == "frame" && at >= started) {
                run.frame = moment;
                framed = true;
            } else if (fields[0] == "ready" && at >= started) {
                run.ready = moment;
            }
        }
        // Also catches a program that ended by itself with status 0 before the probe had written
        // all its moments.
        if (!framed || (subject.signIn && !run.ready))
            *failure = QStringLiteral("unreadable result");
    }
    if (!failure->isEmpty()) {
        const QByteArray output = child.readAll();
        *failure += QStringLiteral("\n--- last output of the program ---\n") + QString::fromLocal8Bit(output.right(3000));
        return std::nullopt;
    }
    return run;
}

template <class Pick>
std::vector<double> valuesOf(const Subject &subject, Pick pick)
{
    std::vector<double> values;
    for (const RunResult &run : subject.runs)
        values.push_back(pick(run));
    return values;
}

// The lists must not be empty, because the smallest and largest values are read without a check.
// The minimum number of runs guarantees that.
void printRow(const QString &name, const std::vector<double> &seconds, const std::vector<double> &processor,
              const std::vector<double> &peaks)
{
    std::printf("%-34s %9.3f %9.3f %9.3f %13.3f %14.1f\n", qPrintable(name), bench_stats::median(seconds),
                *std::min_element(seconds.begin(), seconds.end()), *std::max_element(seconds.begin(), seconds.end()),
                bench_stats::median(processor), bench_stats::median(peaks));
}

const char *verdict(bool met)
{
    return met ? "met" : "NOT met";
}

// Status 2 stands for wrong arguments; a missing file or a failed run gives 1.
int usage()
{
    std::fprintf(stderr,
                 "usage: bench_startup [--runs N] [--program PATH] [--compare PATH]\n"
                 "  --runs N        runs of each program (N >= %d, default %d)\n"
                 "  --program PATH  the Kestrova program to measure (default: this build's)\n"
                 "  --compare PATH  another build's Kestrova program, measured alternately in the same run\n",
                 kMinimumRuns, kDefaultRuns);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QDir here(QCoreApplication::applicationDirPath());
    Subject program{QStringLiteral("Kestrova"), QStringLiteral(KESTROVA_PROGRAM_PATH), true, {}};
    std::optional<Subject> compared;
    int runs = kDefaultRuns;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        // Every option takes a value, so an argument in last place that is not such a value leads
        // to the usage text. The branches below step over the value themselves.
        if (i + 1 >= argc)
            return usage();
        if (arg == "--runs")
            runs = QByteArray(argv[++i]).toInt();
        else if (arg == "--program")
            program.program = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--compare")
            compared = Subject{QStringLiteral("Kestrova (compared)"), QString::fromLocal8Bit(argv[++i]), true, {}};
        else
            return usage();
    }
    // A count that is not a number converts to 0 and is turned away here as well.
    if (runs < kMinimumRuns)
        return usage();
    Subject bare{QStringLiteral("bare QMainWindow"), here.filePath(QStringLiteral("bench_startup_bare_window")), false, {}};
    const QString probe = here.filePath(QStringLiteral(KESTROVA_PROBE_FILE));
    // Checked before any run because the loader only warns about a probe it cannot find: the
    // program would then run unmeasured until the time limit. Without a compared program the probe
    // fills the fourth place and is simply checked twice.
    for (const QString &file : {program.program, bare.program, probe, compared ? compared->program : probe}) {
        if (!QFileInfo(file).isFile()) {
            std::fprintf(stderr, "bench_startup: missing: %s\n", qPrintable(file));
            return 1;
        }
    }

    // These pointers lead to the local subjects, which must stay where they are until the last
    // line is printed.
    std::vector<Subject *> subjects{&program, &bare};
    if (compared)
        subjects.push_back(&*compared);
    // The started programs inherit this variable, and it can change what they do at start-up, so
    // the output states which case was measured.
    const bool sessionBus = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
    std::printf("bench_startup: %d runs of each, alternating, after one unmeasured run of each; offscreen, fresh HOME per run\n",
                runs);
    for (const Subject *subject : subjects)
        std::printf("  %s: %s\n", qPrintable(subject->name), qPrintable(subject->program));
    std::printf("secure storage: %s; load average at start: %s\n",
                sessionBus ? "the session bus of this environment" : "no session bus (reads fail fast)",
                qPrintable(bench_stats::loadAverage()));
    // Shows the settings before the long silent stretch, even when the output goes to a pipe.
    std::fflush(stdout);

    // The first run of each fills the file cache and is not counted.
    for (int i = -1; i < runs; ++i) {
        // Every pass runs each subject once, so a slow change in the load of the machine falls on
        // all of them alike. With 15 runs there are 16 passes, and the one numbered -1 is thrown
        // away.
        for (Subject *subject : subjects) {
            QString failure;
            const std::optional<RunResult> result = runOnce(*subject, probe, &failure);
            if (!result) {
                std::fprintf(stderr, "bench_startup: %s: %s\n", qPrintable(subject->name), qPrintable(failure));
                return 1;
            }
            if (i >= 0)
                subject->runs.push_back(*result);
        }
    }

    std::printf("\n%-34s %9s %9s %9s %13s %14s\n", "", "median s", "min s", "max s", "processor s", "peak RSS MB");
    for (const Subject *subject : subjects) {
        printRow(subject->name + QStringLiteral(": first frame"), valuesOf(*subject, [](const RunResult &r) { return r.frame.seconds; }),
                 valuesOf(*subject, [](const RunResult &r) { return r.frame.processorSeconds; }),
                 valuesOf(*subject, [](const RunResult &r) { return r.frame.peakMb; }));
        if (subject->signIn) {
            printRow(subject->name + QStringLiteral(": form ready"), valuesOf(*subject, [](const RunResult &r) { return r.ready->seconds; }),
                     valuesOf(*subject, [](const RunResult &r) { return r.ready->processorSeconds; }),
                     valuesOf(*subject, [](const RunResult &r) { return r.ready->peakMb; }));
        }
    }

    const double bareFrame = bench_stats::median(valuesOf(bare, [](const RunResult &r) { return r.frame.seconds; }));
    const double bareProcessor = bench_stats::median(valuesOf(bare, [](const RunResult &r) { return r.frame.processorSeconds; }));
    // A null pointer takes the place of a compared program that was not asked for. The bare window
    // is left out because it is the yardstick.
    for (const Subject *subject : {&program, compared ? &*compared : nullptr}) {
        if (!subject)
            continue;
        // With a bare median of 0.20 s, a first frame at 0.25 s is 1.25x and meets its goal, while
        // a form ready at 0.52 s is 2.6x and misses its own.
        const double frame = bench_stats::median(valuesOf(*subject, [](const RunResult &r) { return r.frame.seconds; })) / bareFrame;
        const double processor =
            bench_stats::median(valuesOf(*subject, [](const RunResult &r) { return r.frame.processorSeconds; })) / bareProcessor;
        const double ready = bench_stats::median(valuesOf(*subject, [](const RunResult &r) { return r.ready->seconds; })) / bareFrame;
        const double peak = bench_stats::median(valuesOf(*subject, [](const RunResult &r) { return r.frame.peakMb; }));
        std::printf("\n%s, against the bare window's first frame:\n", qPrintable(subject->name));
        std::printf("  first frame: %.2fx (goal: at most %.1fx, %s)\n", frame, kFrameRatioGoal, verdict(frame <= kFrameRatioGoal));
        std::printf("  processor time to the first frame: %.2fx (goal: at most %.1fx, %s)\n", processor, kProcessorRatioGoal,
                    verdict(processor <= kProcessorRatioGoal));
        std::printf("  sign-in form ready: %.2fx (goal: at most %.1fx, %s)\n", ready, kReadyRatioGoal, verdict(ready <= kReadyRatioGoal));
        std::printf("  peak resident memory at the first frame: %.1f MB (goal: at most %.0f MB, %s)\n", peak, kMemoryGoalMb,
                    verdict(peak <= kMemoryGoalMb));
    }
    std::printf("\nload average at end: %s\n", qPrintable(bench_stats::loadAverage()));
    // A missed goal is only printed; the status stays 0 as long as every run could be measured.
    return 0;
}
