/*
 * Runs a second test executable beside the parent and lets the parent follow it through lines on
 * the child's standard output. The constructor puts four shared settings in front of the caller's
 * arguments and applyInChild takes them off in the same order, so the two must change together. In
 * the parent, output moves from the pipe to m_pending and, once a line is complete, to m_lines,
 * which waitForLine searches.
 */
#include "crash_child.h"

#include "test_environment.h"

#include "core/app_config.h"
#include "data/database/local_database.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>

namespace {
constexpr int kCrashChildSharedArguments = 4;
} // namespace

QString CrashChild::programBeside(const QString &name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

CrashChild::CrashChild(const QString &program, const QString &databasesDirectory, const QStringList &arguments)
    : m_process(std::make_unique<QProcess>())
{
    // The child's warnings go straight to the parent's standard error, so they cannot mix with the
    // lines read from standard output.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(program, QStringList{TestEnvironment::homePath(), databasesDirectory, AppConfig::secureStorageService(),
                                          AppConfig::cloudApiOrigin()}
                                  + arguments);
}

CrashChild::~CrashChild()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

void CrashChild::readLines()
{
    // A read may stop in the middle of a line: "rea" stays in m_pending until "dy\n" arrives, and
    // then "ready" is added to m_lines.
    m_pending += m_process->readAllStandardOutput();
    qsizetype end = 0;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_pending.left(end)).trimmed());
        m_pending.remove(0, end + 1);
    }
}

bool CrashChild::waitForLine(const QString &line, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    readLines();
    while (!m_lines.contains(line)) {
        if (m_process->state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        // At least 1 ms is passed, because Qt takes a negative time as a wait without limit. If
        // the child ended during the wait, one more read picks up what it wrote last.
        if (!m_process->waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))) && m_process->state() == QProcess::NotRunning)
            return (readLines(), m_lines.contains(line));
        readLines();
    }
    return true;
}

void CrashChild::kill()
{
    m_process->kill();
}

CrashChild::End CrashChild::waitForEnd(int timeoutMs)
{
    // This is also false for a child that had already ended; the exit status read below is then
    // the stored one.
    if (!m_process->waitForFinished(timeoutMs)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    readLines();
    return End{m_process->exitStatus() == QProcess::CrashExit, m_process->exitCode()};
}

QStringList CrashChild::applyInChild(const QStringList &arguments)
{
    if (arguments.size() < kCrashChildSharedArguments)
        qFatal("crash child: expected HOME, database folder, secure-storage service and cloud origin");
    qputenv("HOME", arguments.at(0).toLocal8Bit());
    // Where set, these variables take precedence over HOME, and the child could then look in other
    // folders than the parent.
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrova"));
    AppConfig::Values values = AppConfig::buildDefaults();
    values.secureStorageService = arguments.at(2);
    values.cloudApiOrigin = arguments.at(3);
    AppConfig::setForTesting(values);
    LocalDatabase::initializeFactory();
    LocalDatabase::setDatabasesDirectory(arguments.at(1));
    return arguments.mid(kCrashChildSharedArguments);
}

void CrashChild::say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}
