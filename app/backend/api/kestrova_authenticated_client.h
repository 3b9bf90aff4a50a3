#pragma once

#include "platform/http_types.h"

#include <qcoro/qcorotask.h>

#include <memory>

class PlainHttpClient;

// The transport of the clients of the app's own cloud services: over a plain HTTP client it adds
// the app's User-Agent to protected requests and reports each answer of a protected request sent
// with a bearer to the session authority before handing it on. It adds no token: every user sets
// its own "Authorization" header.
class KestrovaAuthenticatedClient
{
public:
    // A new plain client when none is given; it honours an HttpTransportOverride in force.
    explicit KestrovaAuthenticatedClient(std::shared_ptr<PlainHttpClient> inner = nullptr);

    // `request.path` is the whole address. The answer comes back unchanged, whatever its status;
    // a failure of the inner client (no connection, time-out) reaches the caller unreported.
    QCoro::Task<HttpResponse> send(HttpRequestOptions request);
    QCoro::Task<HttpResponse> get(QString url, HttpHeaders headers = {});
    QCoro::Task<HttpResponse> post(QString url, HttpHeaders headers = {}, QVariant body = {});
    // Closes the wrapped client: later requests fail with a StateError.
    void close();

private:
    static QCoro::Task<HttpResponse> sendThrough(std::shared_ptr<PlainHttpClient> inner, HttpRequestOptions request);

    std::shared_ptr<PlainHttpClient> m_inner;
};
