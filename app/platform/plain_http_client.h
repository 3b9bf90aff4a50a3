#pragma once

#include "platform/http_types.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// A plain HTTP client: no base address, no interceptors, no status validation. Every answer is
// returned whatever its status; HttpException only for network failures, time-outs and cancels.
class PlainHttpClient
{
public:
    explicit PlainHttpClient(QNetworkAccessManager *network = nullptr);

    // `request.path` is the whole address.
    QCoro::Task<HttpResponse> send(HttpRequestOptions request);
    QCoro::Task<HttpResponse> get(QString url, HttpHeaders headers = {});
    QCoro::Task<HttpResponse> post(QString url, HttpHeaders headers = {}, QVariant body = {});

    // Requests sent after this fail with a StateError; those in flight run to their end.
    void close();
    bool isClosed() const { return m_closed; }

private:
    QPointer<QNetworkAccessManager> m_network;
    bool m_closed = false;
};
