/*
 * Runs HTTP requests through a chain of interceptors around one network dispatch. The verb methods
 * fill in a request and pass it to fetch(), which starts run() on the state shared with the
 * client. run() merges the base options, then goes through request hooks, the network, response
 * hooks and error hooks, skipping stages according to the step each hook returns. It ends by
 * returning a response or throwing an HttpException.
 */
#include "platform/http_client.h"

#include <QNetworkAccessManager>

#include <utility>

// ---- interceptor steps ----

HttpRequestStep HttpRequestStep::next(HttpRequestOptions options)
{
    // The step constructors are private, so these factories are what pairs a type with its
    // payload; run() reads only the member that belongs to the type.
    HttpRequestStep step(Type::next);
    step.options = std::move(options);
    return step;
}

HttpRequestStep HttpRequestStep::resolve(HttpResponse response)
{
    HttpRequestStep step(Type::resolve);
    step.response = std::move(response);
    return step;
}

HttpRequestStep HttpRequestStep::reject(HttpException error, bool callFollowingErrorInterceptors)
{
    HttpRequestStep step(Type::reject);
    step.error = std::move(error);
    step.callFollowingErrorInterceptors = callFollowingErrorInterceptors;
    return step;
}

HttpResponseStep HttpResponseStep::next(HttpResponse response)
{
    HttpResponseStep step(Type::next);
    step.response = std::move(response);
    return step;
}

HttpResponseStep HttpResponseStep::resolve(HttpResponse response)
{
    HttpResponseStep step(Type::resolve);
    step.response = std::move(response);
    return step;
}

HttpResponseStep HttpResponseStep::reject(HttpException error, bool callFollowingErrorInterceptors)
{
    HttpResponseStep step(Type::reject);
    step.error = std::move(error);
    step.callFollowingErrorInterceptors = callFollowingErrorInterceptors;
    return step;
}

HttpErrorStep HttpErrorStep::next(HttpException error)
{
    HttpErrorStep step(Type::next);
    step.error = std::move(error);
    return step;
}

HttpErrorStep HttpErrorStep::resolve(HttpResponse response)
{
    HttpErrorStep step(Type::resolve);
    step.response = std::move(response);
    return step;
}

HttpErrorStep HttpErrorStep::reject(HttpException error)
{
    HttpErrorStep step(Type::reject);
    step.error = std::move(error);
    return step;
}

QCoro::Task<HttpRequestStep> HttpInterceptor::onRequest(HttpRequestOptions options)
{
    co_return HttpRequestStep::next(std::move(options));
}

QCoro::Task<HttpResponseStep> HttpInterceptor::onResponse(HttpResponse response)
{
    co_return HttpResponseStep::next(std::move(response));
}

QCoro::Task<HttpErrorStep> HttpInterceptor::onError(HttpException error)
{
    co_return HttpErrorStep::next(std::move(error));
}

// ---- HttpClient ----

struct HttpClient::State
{
    HttpBaseOptions options;
    // Not owned: the QPointer turns null if the manager is destroyed while this state still
    // exists.
    QPointer<QNetworkAccessManager> network;
    QList<std::shared_ptr<HttpInterceptor>> interceptors;

    // Values set on the request win over the client's. Merging a request a second time, as a retry
    // through fetch() does, keeps what the first merge filled in, even if setOptions() was called
    // in between.
    HttpRequestOptions merge(HttpRequestOptions request) const
    {
        if (request.baseUrl.isEmpty())
            request.baseUrl = options.baseUrl;
        for (const auto &[name, value] : options.headers.entries()) {
            if (!request.headers.contains(name))
                request.headers.set(name, value);
        }
        // Only an unset time-out takes the client's value; an explicit zero stays and means no
        // limit. The total time-out below differs: there a zero is replaced as well.
        if (!request.connectTimeout)
            request.connectTimeout = options.connectTimeout;
        if (!request.sendTimeout)
            request.sendTimeout = options.sendTimeout;
        if (!request.receiveTimeout)
            request.receiveTimeout = options.receiveTimeout;
        // Every request has a deadline: zero asks for the client's, as unset does.
        if (!request.totalTimeout || *request.totalTimeout <= std::chrono::milliseconds(0))
            request.totalTimeout = options.totalTimeout;
        if (!request.maxResponseBytes)
            request.maxResponseBytes = options.maxResponseBytes;
        if (!request.responseType)
            request.responseType = options.responseType;
        if (!request.followRedirects)
            request.followRedirects = options.followRedirects;
        if (!request.validateStatus)
            request.validateStatus = options.validateStatus;
        return request;
    }
};

HttpClient::HttpClient(HttpBaseOptions options, QNetworkAccessManager *network) : m_state(std::make_shared<State>())
{
    m_state->options = std::move(options);
    m_state->network = network;
}

HttpClient::~HttpClient() = default;

const HttpBaseOptions &HttpClient::options() const
{
    return m_state->options;
}

void HttpClient::setOptions(HttpBaseOptions options)
{
    // Requests already running merged their options at the start, so the new ones apply to later
    // requests.
    m_state->options = std::move(options);
}

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor)
{
    m_state->interceptors.append(std::move(interceptor));
}

void HttpClient::removeInterceptor(const std::shared_ptr<HttpInterceptor> &interceptor)
{
    // Compares pointers, so an interceptor added twice loses both entries. A running request still
    // calls it, because it works on its own copy of the list.
    m_state->interceptors.removeAll(interceptor);
}

QList<std::shared_ptr<HttpInterceptor>> HttpClient::interceptors() const
{
    return m_state->interceptors;
}

QCoro::Task<HttpResponse> HttpClient::fetch(HttpRequestOptions request)
{
    // run() is static and holds its own shared_ptr to the state, so the coroutine does not touch
    // this client after it has been destroyed.
    return run(m_state, std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::run(std::shared_ptr<State> state, HttpRequestOptions request)
{
    request = state->merge(std::move(request));
    // A snapshot: interceptors added while this request runs apply to the next one.
    const QList<std::shared_ptr<HttpInterceptor>> interceptors = state->interceptors;
    // From here on at most one of response and error is set, and the stages below choose their
    // path by which one it is. Each change from one to the other must therefore clear the old one.
    std::optional<HttpResponse> response;
    std::optional<HttpException> error;
    bool runResponseInterceptors = true;
    bool runErrorInterceptors = true;

    for (const auto &interceptor : interceptors) {
        // Optional because a step has no public default constructor and must outlive the try block
        // that fills it.
        std::optional<HttpRequestStep> step;
        try {
            step.emplace(co_await interceptor->onRequest(request));
        } catch (...) {
            // Leaves runErrorInterceptors true, so an exception from a hook reaches the error
            // hooks, whereas a rejection does so only when its flag asks for it.
            error = HttpException::from(std::current_exception(), request);
            break;
        }
        if (step->type() == HttpRequestStep::Type::next) {
            request = std::move(step->options);
            continue;
        }
        if (step->type() == HttpRequestStep::Type::resolve) {
            // With hooks A, B and C, a resolve from B means that C's onRequest, the network and
            // all response hooks are skipped, and B's response goes to the caller.
            response = std::move(step->response);
            runResponseInterceptors = false;
        } else {
            error = std::move(step->error);
            runErrorInterceptors = step->callFollowingErrorInterceptors;
        }
        break;
    }

    // Reached with neither set only when every request hook said next, or when there are none.
    if (!response && !error) {
        try {
            HttpResponse answer = co_await detail::dispatchHttpRequest(state->network, request);
            // An unaccepted status becomes an error that still carries the whole answer, so error
            // hooks and the caller can read it. With the default range, a 404 ends up here as
            // badResponse.
            if (request.acceptsStatus(answer.statusCode))
                response = std::move(answer);
            else
                error = HttpException(HttpErrorKind::badResponse, request, std::move(answer),
                                      QStringLiteral("Status outside the accepted range"));
        } catch (...) {
            error = HttpException::from(std::current_exception(), request);
        }
    }

    // Response hooks run in the same order as request hooks, starting with the first one added,
    // not in reverse.
    if (response && runResponseInterceptors) {
        for (const auto &interceptor : interceptors) {
            std::optional<HttpResponseStep> step;
            try {
                step.emplace(co_await interceptor->onResponse(*response));
            } catch (...) {
                error = HttpException::from(std::current_exception(), request);
                // Without this reset both values would be set, and an error hook that does not
                // resolve would leave a stale response beside the error.
                response.reset();
                break;
            }
            if (step->type() == HttpResponseStep::Type::next) {
                response = std::move(step->response);
                continue;
            }
            if (step->type() == HttpResponseStep::Type::resolve) {
                // Ends only this loop: the remaining response hooks are skipped, and the error
                // stage is too, as no error is set.
                response = std::move(step->response);
            } else {
                error = std::move(step->error);
                runErrorInterceptors = step->callFollowingErrorInterceptors;
                response.reset();
            }
            break;
        }
    }

    // Starts at the first interceptor whichever hook raised the error, so the one that failed or
    // rejected also gets its own onError call.
    if (error && runErrorInterceptors) {
        for (const auto &interceptor : interceptors) {
            std::optional<HttpErrorStep> step;
            try {
                step.emplace(co_await interceptor->onError(*error));
            } catch (...) {
                error = HttpException::from(std::current_exception(), request);
                // A throwing error hook does not end the chain: its exception replaces the current
                // error and the next hook receives that one.
                continue;
            }
            if (step->type() == HttpErrorStep::Type::next) {
                error = std::move(step->error);
                continue;
            }
            if (step->type() == HttpErrorStep::Type::resolve) {
                response = std::move(step->response);
                // Needed because the end of the function tests error first and would throw despite
                // the new response. That response does not pass through the response hooks, whose
                // stage is over.
                error.reset();
            } else {
                error = std::move(step->error);
            }
            break;
        }
    }

    // Without an error a response must be present, since each stage leaves one of the two set; the
    // dereference below relies on this.
    if (error)
        throw *error;
    co_return std::move(*response);
}

HttpRequestOptions HttpClient::withMethod(QByteArray method, QString path, QVariant data, HttpRequestOptions request) const
{
    request.method = std::move(method);
    request.path = std::move(path);
    // An invalid QVariant means no body argument was given, so data already in the options is
    // kept. get() always passes one, so a body set in its options is still sent on. Method and
    // path, in contrast, always overwrite those in the options.
    if (data.isValid())
        request.data = std::move(data);
    return request;
}

QCoro::Task<HttpResponse> HttpClient::get(QString path, HttpRequestOptions request)
{
    return fetch(withMethod("GET", std::move(path), {}, std::move(request)));
}

QCoro::Task<HttpResponse> HttpClient::post(QString path, QVariant data, HttpRequestOptions request)
{
    return fetch(withMethod("POST", std::move(path), std::move(data), std::move(request)));
}

QCoro::Task<HttpResponse> HttpClient::put(QString path, QVariant data, HttpRequestOptions request)
{
    return fetch(withMethod("PUT", std::move(path), std::move(data), std::move(request)));
}

QCoro::Task<HttpResponse> HttpClient::patch(QString path, QVariant data, HttpRequestOptions request)
{
    return fetch(withMethod("PATCH", std::move(path), std::move(data), std::move(request)));
}

// The trailing underscore is there because delete is a C++ keyword.
QCoro::Task<HttpResponse> HttpClient::delete_(QString path, QVariant data, HttpRequestOptions request)
{
    return fetch(withMethod("DELETE", std::move(path), std::move(data), std::move(request)));
}
