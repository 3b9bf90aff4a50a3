#pragma once

#include "core/app_exception.h"
#include "platform/http_client_codec.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

// Header names compare without case; the first spelling set is the one sent.
class HttpHeaders
{
public:
    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<std::pair<QString, QString>> entries);

    // Replaces every header of that name.
    void set(const QString &name, const QString &value);
    QString value(const QString &name, const QString &fallback = {}) const;
    bool contains(const QString &name) const;
    void remove(const QString &name);
    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    const QList<std::pair<QString, QString>> &entries() const { return m_entries; }

private:
    QList<std::pair<QString, QString>> m_entries;
};

// tooLarge: the answer passed the request's byte limit (declared, received or inflated).
enum class HttpErrorKind { connectionError, connectionTimeout, sendTimeout, receiveTimeout, badResponse, cancel, tooLarge, unknown };

// The sentence a person reads when a request failed this way: the one place these are worded.
// The address and the technical details stay in the log (HttpException::toString).
QString httpFailureText(HttpErrorKind kind);

// What a request gets when neither it nor its client sets a limit: every request ends in bounded
// time and memory.
struct HttpDefaults
{
    static constexpr std::chrono::milliseconds connectTimeout{15000};
    static constexpr std::chrono::milliseconds sendTimeout{15000};
    // The longest wait for the next piece of the answer.
    static constexpr std::chrono::milliseconds receiveTimeout{15000};
    // The whole request, redirects included.
    static constexpr std::chrono::milliseconds totalTimeout{60000};
    static constexpr qint64 maxResponseBytes = 8 * 1024 * 1024;
    // What an HttpException keeps of an answer's body.
    static constexpr qsizetype errorBodyPreviewBytes = 4096;
    static constexpr int maxRedirects = 5;
};

QString httpErrorKindName(HttpErrorKind kind);

// Cancels the requests that carry it. Copies share one state; cancelling is final.
class HttpCancelToken
{
public:
    HttpCancelToken();

    void cancel(const QString &reason = {});
    bool isCancelled() const;
    QString reason() const;

    // For the transport: `listener` runs once when the token is cancelled (at once if it already is).
    int subscribe(std::function<void()> listener) const;
    void unsubscribe(int id) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// One request as interceptors see it. Unset fields take the client's base options.
struct HttpRequestOptions
{
    // A plain request to a whole address, as the simple get/post front-ends send it.
    static HttpRequestOptions plain(QByteArray method, QString url, HttpHeaders headers, QVariant body = {});

    QByteArray method = "GET";
    // As the caller gave it: a path joined to the base address, or a whole "http(s)://" address.
    QString path;
    QString baseUrl;
    QVariantMap query;
    HttpHeaders headers;
    // Kept structured until sent: QJsonValue/QJsonObject/QJsonArray/QJsonDocument/QVariantMap/
    // QVariantList go out as JSON, QString as text, QByteArray as is; an invalid QVariant sends none.
    QVariant data;
    // Wins over a "Content-Type" header; by default derived from `data`.
    QString contentType;
    // Flags for interceptors ("skipAuth", "authRetried", ...); never sent.
    QVariantMap extra;
    // Accepted statuses; unset: 200-299.
    std::function<bool(int)> validateStatus;
    // Unset: not followed. When followed, a redirect to another origin goes out without
    // "Authorization", "Proxy-Authorization", "Cookie" and the body, and never from https to http.
    std::optional<bool> followRedirects;
    // Unset: the client's, else HttpDefaults. Zero means no limit of that kind, except for the
    // whole request's deadline, where zero means the client's as unset does.
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> sendTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    std::optional<std::chrono::milliseconds> totalTimeout;
    // The largest answer body accepted (by Content-Length and by the bytes received); past it the
    // request is aborted. Unset: the client's, else HttpDefaults.
    std::optional<qint64> maxResponseBytes;
    std::optional<HttpResponseType> responseType;
    std::optional<HttpCancelToken> cancelToken;

    // The whole address: base + path + query.
    QUrl url() const;
    bool acceptsStatus(int status) const;
};

struct HttpResponse
{
    int statusCode = 0;
    QString statusMessage;
    HttpHeaders headers;
    // The body as received.
    QByteArray body;
    // The body decoded by the response type: QJsonValue (json, when it parses or the content type
    // says JSON), QString (plain, or json that does not parse) or QByteArray (bytes); invalid when empty.
    QVariant data;
    HttpRequestOptions request;
    // Where the answer came from (after redirects).
    QUrl url;

    // The decoded JSON, or undefined when the body was not JSON.
    QJsonValue json() const;
    QString text() const { return QString::fromUtf8(body); }
};

// The one transport error of the HTTP clients. A response it carries keeps only the start of its
// body (HttpDefaults::errorBodyPreviewBytes).
class HttpException : public AppException
{
public:
    HttpException(HttpErrorKind kind, HttpRequestOptions request, std::optional<HttpResponse> response = {},
                  QString errorMessage = {}, std::exception_ptr cause = {});

    HttpErrorKind kind() const { return m_kind; }
    const HttpRequestOptions &requestOptions() const { return m_request; }
    const std::optional<HttpResponse> &response() const { return m_response; }
    // 0 when no response came.
    int statusCode() const { return m_response ? m_response->statusCode : 0; }
    // Detail for the code that handles the error; not part of the text form.
    const QString &errorMessage() const { return m_errorMessage; }
    std::exception_ptr cause() const { return m_cause; }

    // The first error of type E along the chain of causes (through nested HttpExceptions), or null.
    template<typename E>
    const E *findCause() const
    {
        std::exception_ptr current = m_cause;
        while (current) {
            try {
                std::rethrow_exception(current);
            } catch (const E &e) {
                return &e;
            } catch (const HttpException &e) {
                current = e.m_cause;
            } catch (...) {
                return nullptr;
            }
        }
        return nullptr;
    }

    // message() is httpFailureText(kind()), ready to show. toString(), for logs: kind, status,
    // method and path only, since headers, query and bodies may hold secrets.
    QString toString() const override;

    // Any error as an HttpException: itself, or an unknown-kind one with it as cause.
    static HttpException from(std::exception_ptr error, const HttpRequestOptions &request);

private:
    HttpErrorKind m_kind;
    HttpRequestOptions m_request;
    std::optional<HttpResponse> m_response;
    QString m_errorMessage;
    QString m_description;
    std::exception_ptr m_cause;
};

// While one lives, every request of the process goes to `transport` instead of the network (the
// newest scope wins). For runs that must not reach the network, and for tests.
class HttpTransportOverride
{
public:
    using Transport = std::function<QCoro::Task<HttpResponse>(HttpRequestOptions)>;

    explicit HttpTransportOverride(Transport transport);
    ~HttpTransportOverride();
    HttpTransportOverride(const HttpTransportOverride &) = delete;
    HttpTransportOverride &operator=(const HttpTransportOverride &) = delete;

    // The transport of the newest live scope; empty when none is installed.
    static Transport current();

private:
    std::shared_ptr<Transport> m_transport;
};

// Whether two addresses share scheme, host and port (a missing port counts as the scheme's own).
bool isSameHttpOrigin(const QUrl &a, const QUrl &b);

namespace detail {
// The calling thread's network manager, made on first use and kept for the thread's life.
QNetworkAccessManager *threadNetworkAccessManager();

// Sends one request as it stands (no interceptors, no status validation) and returns the answer
// whatever its status; fails with HttpException on network failure, time-out, an answer past its
// size limit, cancel, or a header holding CR, LF or NUL (then nothing is sent). Unset limits take
// HttpDefaults; redirects are followed only when the request asks for it.
QCoro::Task<HttpResponse> dispatchHttpRequest(QPointer<QNetworkAccessManager> network, HttpRequestOptions request);

// The path for logs and error texts: no query, fragment or user info.
QString loggablePath(const QString &path);
} // namespace detail
