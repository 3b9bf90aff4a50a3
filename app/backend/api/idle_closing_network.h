#pragma once

#include <QNetworkAccessManager>
#include <QTimer>

#include <chrono>

// A network manager that closes its pooled connections once no request has run for `idleTimeout`.
class IdleClosingNetwork : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit IdleClosingNetwork(std::chrono::milliseconds idleTimeout, QObject *parent = nullptr);

    int requestsInFlight() const { return m_inFlight; }

Q_SIGNALS:
    void idleConnectionsClosed();

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;

private:
    void closeIdleConnections();

    QTimer m_idleTimer;
    int m_inFlight = 0;
};
