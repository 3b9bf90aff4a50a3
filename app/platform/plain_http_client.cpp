/*
 * Sends HTTP requests through one path: get() and post() build an options value with plain() and
 * hand it to send(), which dispatches it unless close() was called before.
 */
#include "platform/plain_http_client.h"

#include <QNetworkAccessManager>

PlainHttpClient::PlainHttpClient(QNetworkAccessManager *network) : m_network(network) {}

namespace {
QCoro::Task<HttpResponse> closedClientFailure()
{
    // The co_return below is never reached, but it makes this function a coroutine, so the
    // StateError is kept in the task and reaches the caller at co_await, not at the call to
    // send().
    throw StateError(QStringLiteral("The HTTP client is closed."));
    co_return HttpResponse{};
}
} // namespace

HttpRequestOptions HttpRequestOptions::plain(QByteArray method, QString url, HttpHeaders headers, QVariant body)
{
    HttpRequestOptions request;
    request.method = std::move(method);
    request.path = std::move(url);
    request.headers = std::move(headers);
    request.data = std::move(body);
    return request;
}

QCoro::Task<HttpResponse> PlainHttpClient::send(HttpRequestOptions request)
{
    if (m_closed)
        return closedClientFailure();
    return detail::dispatchHttpRequest(m_network, std::move(request));
}

void PlainHttpClient::close()
{
    m_closed = true;
}

QCoro::Task<HttpResponse> PlainHttpClient::get(QString url, HttpHeaders headers)
{
    return send(HttpRequestOptions::plain("GET", std::move(url), std::move(headers)));
}

QCoro::Task<HttpResponse> PlainHttpClient::post(QString url, HttpHeaders headers, QVariant body)
{
    return send(HttpRequestOptions::plain("POST", std::move(url), std::move(headers), std::move(body)));
}
