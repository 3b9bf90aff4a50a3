#pragma once

#include "host_instance.h"

#include <QObject>
#include <QString>

#include <memory>

class QLockFile;

// One running program per user profile. The first process holds a lock file, taken before its
// window is made, and answers later starts on a local socket of the same name once the socket
// library is loaded; a later process finds the lock held, asks the first to bring its window
// forward and ends. The name is a hash of the profile's data folder: two profiles are two
// programs, and the name holds no user name or path.
class SingleInstanceGuard : public QObject
{
    Q_OBJECT
public:
    static constexpr int kAnswerLimitMs = 2000;

    explicit SingleInstanceGuard(QString name, QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    // "kestrova-" and the first 16 hex digits of the SHA-256 of `dataFolder` (by default the
    // profile's application data folder).
    static QString nameFor(const QString &dataFolder);
    static QString nameForThisProfile();
    QString name() const { return m_name; }

    // Whether this process is the first of its profile. A lock left by a process that no longer
    // runs is taken over.
    bool claim();
    // The first process: answers later starts through `socket`; false when it cannot listen.
    bool listen(const HostInstanceEntry *socket);
    // A later process: asks the first to bring its window forward; false when it did not answer
    // within kAnswerLimitMs.
    bool askFirstToActivate(const HostInstanceEntry *socket) const;
    // Stops answering and gives the lock up (also when the guard goes).
    void release();

Q_SIGNALS:
    // A later start asked for the window.
    void activationRequested();

private:
    static void activate(void *guard);

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    const HostInstanceEntry *m_listening = nullptr;
};
