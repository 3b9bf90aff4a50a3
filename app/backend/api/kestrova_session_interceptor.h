#pragma once

#include "platform/http_client.h"

// The first interceptor of every interceptor-based client of the app's cloud services: adds the
// app's User-Agent to protected requests and reports each answer (or failure with an answer) to
// the session authority before passing it on unchanged. Requests flagged "skipAuth",
// "skipNodeAuth" or "auth_skip_token" are not reported.
class KestrovaSessionInterceptor : public HttpInterceptor
{
public:
    QCoro::Task<HttpRequestStep> onRequest(HttpRequestOptions options) override;
    QCoro::Task<HttpResponseStep> onResponse(HttpResponse response) override;
    QCoro::Task<HttpErrorStep> onError(HttpException error) override;
};
