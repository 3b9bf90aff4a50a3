#include "backend/api/kestrova_session_interceptor.h"

#include "backend/api/kestrova_protected_request.h"

namespace {
bool skipsReport(const HttpRequestOptions &request)
{
    for (const char *flag : {"skipAuth", "skipNodeAuth", "auth_skip_token"}) {
        if (request.extra.value(QLatin1String(flag)).toBool())
            return true;
    }
    return false;
}

QString authorizationOf(const HttpRequestOptions &request)
{
    return request.headers.value(QStringLiteral("Authorization"));
}
} // namespace

QCoro::Task<HttpRequestStep> KestrovaSessionInterceptor::onRequest(HttpRequestOptions options)
{
    const QString userAgentHeader = QStringLiteral("User-Agent");
    if (isKestrovaProtectedRequest(options.url()) && !options.headers.contains(userAgentHeader)) {
        if (const std::optional<QString> userAgent = kestrovaCachedUserAgent())
            options.headers.set(userAgentHeader, *userAgent);
    }
    co_return HttpRequestStep::next(std::move(options));
}

QCoro::Task<HttpResponseStep> KestrovaSessionInterceptor::onResponse(HttpResponse response)
{
    if (!skipsReport(response.request))
        co_await observeKestrovaResponse(response.request.url(), authorizationOf(response.request), response.statusCode);
    co_return HttpResponseStep::next(std::move(response));
}

QCoro::Task<HttpErrorStep> KestrovaSessionInterceptor::onError(HttpException error)
{
    const HttpRequestOptions &request = error.requestOptions();
    if (!skipsReport(request)) {
        std::optional<int> status;
        if (error.response())
            status = error.response()->statusCode;
        co_await observeKestrovaResponse(request.url(), authorizationOf(request), status);
    }
    co_return HttpErrorStep::next(std::move(error));
}
