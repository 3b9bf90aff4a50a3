#include "backend/api/kestrova_authenticated_client.h"

#include "backend/api/kestrova_protected_request.h"
#include "platform/plain_http_client.h"

namespace {
const QString kUserAgent = QStringLiteral("User-Agent");
const QString kAuthorizationHeader = QStringLiteral("Authorization");
} // namespace

KestrovaAuthenticatedClient::KestrovaAuthenticatedClient(std::shared_ptr<PlainHttpClient> inner)
    : m_inner(inner ? std::move(inner) : std::make_shared<PlainHttpClient>())
{
}

QCoro::Task<HttpResponse> KestrovaAuthenticatedClient::send(HttpRequestOptions request)
{
    return sendThrough(m_inner, std::move(request));
}

QCoro::Task<HttpResponse> KestrovaAuthenticatedClient::sendThrough(std::shared_ptr<PlainHttpClient> inner,
                                                                   HttpRequestOptions request)
{
    const QUrl url = request.url();
    if (isKestrovaProtectedRequest(url) && !request.headers.contains(kUserAgent)) {
        if (const std::optional<QString> userAgent = kestrovaCachedUserAgent())
            request.headers.set(kUserAgent, *userAgent);
    }
    const QString authorization = request.headers.value(kAuthorizationHeader);
    HttpResponse answer = co_await inner->send(std::move(request));
    // Awaited first: a caller that handles a 401 finds the session already ending.
    co_await observeKestrovaResponse(url, authorization, answer.statusCode);
    co_return answer;
}

QCoro::Task<HttpResponse> KestrovaAuthenticatedClient::get(QString url, HttpHeaders headers)
{
    return send(HttpRequestOptions::plain("GET", std::move(url), std::move(headers)));
}

QCoro::Task<HttpResponse> KestrovaAuthenticatedClient::post(QString url, HttpHeaders headers, QVariant body)
{
    return send(HttpRequestOptions::plain("POST", std::move(url), std::move(headers), std::move(body)));
}

void KestrovaAuthenticatedClient::close()
{
    m_inner->close();
}
