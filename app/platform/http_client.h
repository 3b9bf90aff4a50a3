#pragma once

#include "platform/http_types.h"

#include <QList>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

class QNetworkAccessManager;

// What a request interceptor decided: go on with (possibly changed) options, answer the request
// itself, or fail it. A rejection reaches the caller directly unless it asks for the following
// error interceptors.
class HttpRequestStep
{
public:
    enum class Type { next, resolve, reject };

    static HttpRequestStep next(HttpRequestOptions options);
    static HttpRequestStep resolve(HttpResponse response);
    static HttpRequestStep reject(HttpException error, bool callFollowingErrorInterceptors = false);

    Type type() const { return m_type; }
    HttpRequestOptions options;
    std::optional<HttpResponse> response;
    std::optional<HttpException> error;
    bool callFollowingErrorInterceptors = false;

private:
    explicit HttpRequestStep(Type type) : m_type(type) {}
    Type m_type;
};

// What a response interceptor decided: pass the (possibly changed) response on, end the chain
// with it, or fail the request (directly to the caller unless it asks for the error interceptors).
class HttpResponseStep
{
public:
    enum class Type { next, resolve, reject };

    static HttpResponseStep next(HttpResponse response);
    static HttpResponseStep resolve(HttpResponse response);
    static HttpResponseStep reject(HttpException error, bool callFollowingErrorInterceptors = false);

    Type type() const { return m_type; }
    std::optional<HttpResponse> response;
    std::optional<HttpException> error;
    bool callFollowingErrorInterceptors = false;

private:
    explicit HttpResponseStep(Type type) : m_type(type) {}
    Type m_type;
};

// What an error interceptor decided: pass a (possibly new) error on, settle the request with a
// response, or fail it with this error at once, skipping the following error interceptors.
class HttpErrorStep
{
public:
    enum class Type { next, resolve, reject };

    static HttpErrorStep next(HttpException error);
    static HttpErrorStep resolve(HttpResponse response);
    static HttpErrorStep reject(HttpException error);

    Type type() const { return m_type; }
    std::optional<HttpResponse> response;
    std::optional<HttpException> error;

private:
    explicit HttpErrorStep(Type type) : m_type(type) {}
    Type m_type;
};

// Hooks around every request of a client, run in the order they were added. The defaults pass
// everything on. An exception thrown by a hook becomes an HttpException (kind unknown, the
// exception as cause) that goes through the following error interceptors.
class HttpInterceptor
{
public:
    virtual ~HttpInterceptor() = default;
    virtual QCoro::Task<HttpRequestStep> onRequest(HttpRequestOptions options);
    virtual QCoro::Task<HttpResponseStep> onResponse(HttpResponse response);
    virtual QCoro::Task<HttpErrorStep> onError(HttpException error);
};

struct HttpBaseOptions
{
    QString baseUrl;
    // Zero means no limit of that kind.
    std::chrono::milliseconds connectTimeout = HttpDefaults::connectTimeout;
    std::chrono::milliseconds sendTimeout = HttpDefaults::sendTimeout;
    std::chrono::milliseconds receiveTimeout = HttpDefaults::receiveTimeout;
    std::chrono::milliseconds totalTimeout = HttpDefaults::totalTimeout;
    qint64 maxResponseBytes = HttpDefaults::maxResponseBytes;
    // Sent with every request that does not set a header of the same name.
    HttpHeaders headers;
    HttpResponseType responseType = HttpResponseType::json;
    // See HttpRequestOptions::followRedirects.
    bool followRedirects = false;
    // Unset: 200-299.
    std::function<bool(int)> validateStatus;
};

// HTTP client with base options, per-request options, time-outs and interceptors. Requests in
// flight keep what they need alive, so the client may be destroyed while they run.
class HttpClient
{
public:
    explicit HttpClient(HttpBaseOptions options = {}, QNetworkAccessManager *network = nullptr);
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    const HttpBaseOptions &options() const;
    void setOptions(HttpBaseOptions options);

    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
    void removeInterceptor(const std::shared_ptr<HttpInterceptor> &interceptor);
    QList<std::shared_ptr<HttpInterceptor>> interceptors() const;

    // Runs `request` (merged with the base options) through the interceptors and the network.
    // Interceptors retry through here.
    QCoro::Task<HttpResponse> fetch(HttpRequestOptions request);

    QCoro::Task<HttpResponse> get(QString path, HttpRequestOptions request = {});
    QCoro::Task<HttpResponse> post(QString path, QVariant data = {}, HttpRequestOptions request = {});
    QCoro::Task<HttpResponse> put(QString path, QVariant data = {}, HttpRequestOptions request = {});
    QCoro::Task<HttpResponse> patch(QString path, QVariant data = {}, HttpRequestOptions request = {});
    QCoro::Task<HttpResponse> delete_(QString path, QVariant data = {}, HttpRequestOptions request = {});

private:
    struct State;
    static QCoro::Task<HttpResponse> run(std::shared_ptr<State> state, HttpRequestOptions request);
    HttpRequestOptions withMethod(QByteArray method, QString path, QVariant data, HttpRequestOptions request) const;

    std::shared_ptr<State> m_state;
};
