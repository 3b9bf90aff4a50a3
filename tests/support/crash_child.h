#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// A child test executable that shares the parent test's files: it gets the parent's HOME, database
// folder, secure-storage service name and cloud origin as its first arguments, so both processes
// see the same database and keychain. The parent reads the child's output lines, waits for one,
// kills it with SIGKILL and learns how it ended.
class CrashChild
{
public:
    // How the child ended: killed by a signal (its own or the parent's), or exited with a code.
    struct End
    {
        bool crashed = false;
        int exitCode = 0;
    };

    // The executable `name` beside the running test executable.
    static QString programBeside(const QString &name);

    // Starts `program` with the shared settings, then `arguments`.
    CrashChild(const QString &program, const QString &databasesDirectory, const QStringList &arguments);
    ~CrashChild();
    CrashChild(const CrashChild &) = delete;
    CrashChild &operator=(const CrashChild &) = delete;

    // Reads lines until `line` arrives; false when the child ends or the time runs out first.
    bool waitForLine(const QString &line, int timeoutMs = 20000);
    // Every line read so far.
    QStringList lines() const { return m_lines; }
    // Whether the child still runs, as far as this process's event loop has learnt.
    bool running() const { return m_process->state() != QProcess::NotRunning; }
    // SIGKILL, at once.
    void kill();
    // Waits for the child to end; a child still running after `timeoutMs` is killed.
    End waitForEnd(int timeoutMs = 20000);

    // In the child: applies the shared settings from the front of `arguments` (HOME, database
    // folder, secure-storage service, cloud origin) and returns the rest. Call after the
    // application object exists and before any database or keychain use.
    static QStringList applyInChild(const QStringList &arguments);
    // In the child: writes one line for the parent's waitForLine and flushes it at once, so the
    // line is out before anything that may kill the child.
    static void say(const QString &line);

private:
    void readLines();

    std::unique_ptr<QProcess> m_process;
    QByteArray m_pending;
    QStringList m_lines;
};
