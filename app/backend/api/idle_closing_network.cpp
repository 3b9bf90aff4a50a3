#include "backend/api/idle_closing_network.h"

#include <QNetworkReply>

IdleClosingNetwork::IdleClosingNetwork(std::chrono::milliseconds idleTimeout, QObject *parent)
    : QNetworkAccessManager(parent)
{
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(idleTimeout);
    connect(&m_idleTimer, &QTimer::timeout, this, &IdleClosingNetwork::closeIdleConnections);
}

QNetworkReply *IdleClosingNetwork::createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData)
{
    m_idleTimer.stop();
    ++m_inFlight;
    QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
    connect(reply, &QNetworkReply::finished, this, [this] {
        if (--m_inFlight == 0)
            m_idleTimer.start();
    });
    return reply;
}

void IdleClosingNetwork::closeIdleConnections()
{
    if (m_inFlight > 0)
        return;
    clearConnectionCache();
    Q_EMIT idleConnectionsClosed();
}

#include "moc_idle_closing_network.cpp"
