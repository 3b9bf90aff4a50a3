#include "platform/plain_http_client.h"

#include <QNetworkAccessManager>

PlainHttpClient::PlainHttpClient(QNetworkAccessManager *network) : m_network(network) {}

namespace {
QCoro::Task<HttpResponse> closedClientFailure()
{
    throw StateError(QStringLiteral("The HTTP client is closed."));
    co_return HttpResponse{};
}
} // namespace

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
    HttpRequestOptions request;
    request.path = std::move(url);
    request.headers = std::move(headers);
    return send(std::move(request));
}

QCoro::Task<HttpResponse> PlainHttpClient::post(QString url, HttpHeaders headers, QVariant body)
{
    HttpRequestOptions request;
    request.method = "POST";
    request.path = std::move(url);
    request.headers = std::move(headers);
    request.data = std::move(body);
    return send(std::move(request));
}
