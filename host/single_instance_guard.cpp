/*
 * Decides by a lock file which process is first, and uses a socket of the same name to pass later
 * starts on to it. The socket gets this object as a bare pointer and hands it to activate, which
 * turns the call into a signal; release therefore has to stop the socket before the guard goes.
 */
#include "single_instance_guard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

SingleInstanceGuard::SingleInstanceGuard(QString name, QObject *parent) : QObject(parent), m_name(std::move(name)) {}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

void SingleInstanceGuard::release()
{
    if (const HostInstanceEntry *socket = std::exchange(m_listening, nullptr))
        socket->stop();
    m_lock.reset();
}

QString SingleInstanceGuard::nameFor(const QString &dataFolder)
{
    // Keeps 16 of the 64 hex digits, so the name is 25 characters long whatever the length of the
    // folder path.
    const QByteArray digest = QCryptographicHash::hash(dataFolder.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("kestrova-") + QString::fromLatin1(digest.left(16));
}

QString SingleInstanceGuard::nameForThisProfile()
{
    return nameFor(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

bool SingleInstanceGuard::claim()
{
    // A repeated call keeps the lock it holds; replacing the QLockFile would give it up.
    if (m_lock && m_lock->isLocked())
        return true;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    m_lock = std::make_unique<QLockFile>(QDir(folder).filePath(m_name + QStringLiteral(".lock")));
    // A lock whose process is gone is stale at once, whatever its age.
    m_lock->setStaleLockTime(0);
    return m_lock->tryLock(0);
}

bool SingleInstanceGuard::listen(const HostInstanceEntry *socket)
{
    if (!socket || !socket->listen(m_name.toUtf8().constData(), &SingleInstanceGuard::activate, this))
        return false;
    m_listening = socket;
    return true;
}

bool SingleInstanceGuard::askFirstToActivate(const HostInstanceEntry *socket) const
{
    return socket && socket->askToActivate(m_name.toUtf8().constData(), kAnswerLimitMs);
}

void SingleInstanceGuard::activate(void *guard)
{
    Q_EMIT static_cast<SingleInstanceGuard *>(guard)->activationRequested();
}
