#include "host_instance.h"

#include "platform/libraries/app_library.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>

#include <memory>

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate\n");
// Longer than the one word a later start sends: such a peer is dropped unread.
constexpr qint64 kLongestMessage = 64;

class Listener : public QObject
{
public:
    Listener(void (*activate)(void *), void *context) : m_activate(activate), m_context(context)
    {
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        connect(&m_server, &QLocalServer::newConnection, this, &Listener::accept);
    }

    bool listen(const QString &name)
    {
        // A socket file left by a process that was killed would refuse the name.
        QLocalServer::removeServer(name);
        return m_server.listen(name);
    }

private:
    void accept()
    {
        while (QLocalSocket *peer = m_server.nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] { read(peer); });
            if (peer->bytesAvailable() > 0)
                read(peer);
        }
    }

    // Only the one fixed word is acted on; nothing received is run or opened.
    void read(QLocalSocket *peer)
    {
        if (peer->bytesAvailable() + m_pending.value(peer).size() > kLongestMessage) {
            m_pending.remove(peer);
            peer->abort();
            return;
        }
        QByteArray &received = m_pending[peer];
        received += peer->readAll();
        if (!received.contains('\n'))
            return;
        const bool activate = received == kActivate;
        m_pending.remove(peer);
        peer->disconnectFromServer();
        if (activate)
            m_activate(m_context);
    }

    QLocalServer m_server;
    QHash<QLocalSocket *, QByteArray> m_pending;
    void (*m_activate)(void *);
    void *m_context;
};

std::unique_ptr<Listener> &listener()
{
    static std::unique_ptr<Listener> s_listener;
    return s_listener;
}

bool listen(const char *name, void (*activate)(void *), void *context)
{
    auto candidate = std::make_unique<Listener>(activate, context);
    if (!candidate->listen(QString::fromUtf8(name)))
        return false;
    listener() = std::move(candidate);
    return true;
}

void stop()
{
    listener().reset();
}

bool askToActivate(const char *name, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The first process may not be listening yet: it starts to once its window is up.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(QString::fromUtf8(name));
        if (!socket.waitForConnected(int(deadline.remainingTime()))) {
            QThread::msleep(50);
            continue;
        }
        socket.write(kActivate);
        socket.waitForBytesWritten(int(deadline.remainingTime()));
        // The first closes the connection once it has read the word.
        return socket.state() == QLocalSocket::UnconnectedState
            || socket.waitForDisconnected(int(std::max<qint64>(0, deadline.remainingTime())));
    }
    return false;
}

constexpr HostInstanceEntry kEntry{&listen, &stop, &askToActivate};
} // namespace

extern "C" __attribute__((visibility("default"))) void *kestrova_host_instance(int version)
{
    return version == app_library::kInterfaceVersion ? const_cast<HostInstanceEntry *>(&kEntry) : nullptr;
}
