#include "platform/plain_http_client.h"

#include <QNetworkAccessManager>

PlainHttpClient::PlainHttpClient(QNetworkAccessManager *network) : m_network(network) {}

QCoro::Task<HttpResponse> PlainHttpClient::send(HttpRequestOptions request)
{
    return detail::dispatchHttpRequest(m_network, std::move(request));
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
