#include "platform/http_types.h"

#include "core/utils/json_read.h"

#include <QRegularExpression>

#include <map>
#include <optional>
#include <utility>

// ---- HttpHeaders ----

HttpHeaders::HttpHeaders(std::initializer_list<std::pair<QString, QString>> entries)
{
    for (const auto &[name, value] : entries)
        set(name, value);
}

void HttpHeaders::set(const QString &name, const QString &value)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->first.compare(name, Qt::CaseInsensitive) == 0) {
            it->second = value;
            const auto keep = it - m_entries.begin();
            for (qsizetype i = m_entries.size() - 1; i > keep; --i) {
                if (m_entries[i].first.compare(name, Qt::CaseInsensitive) == 0)
                    m_entries.removeAt(i);
            }
            return;
        }
    }
    m_entries.append({name, value});
}

QString HttpHeaders::value(const QString &name, const QString &fallback) const
{
    for (const auto &[key, value] : m_entries) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return fallback;
}

bool HttpHeaders::contains(const QString &name) const
{
    for (const auto &entry : m_entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void HttpHeaders::remove(const QString &name)
{
    m_entries.removeIf([&](const auto &entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QString httpErrorKindName(HttpErrorKind kind)
{
    switch (kind) {
    case HttpErrorKind::connectionError: return QStringLiteral("connectionError");
    case HttpErrorKind::connectionTimeout: return QStringLiteral("connectionTimeout");
    case HttpErrorKind::sendTimeout: return QStringLiteral("sendTimeout");
    case HttpErrorKind::receiveTimeout: return QStringLiteral("receiveTimeout");
    case HttpErrorKind::badResponse: return QStringLiteral("badResponse");
    case HttpErrorKind::cancel: return QStringLiteral("cancel");
    case HttpErrorKind::tooLarge: return QStringLiteral("tooLarge");
    case HttpErrorKind::unknown: break;
    }
    return QStringLiteral("unknown");
}

QString httpFailureText(HttpErrorKind kind)
{
    switch (kind) {
    case HttpErrorKind::connectionError:
        return QStringLiteral("Kestrova could not connect. Check your internet connection and try again.");
    case HttpErrorKind::connectionTimeout:
        return QStringLiteral("The connection took too long to open. Try again in a moment.");
    case HttpErrorKind::sendTimeout:
        return QStringLiteral("Sending took too long. Try again in a moment.");
    case HttpErrorKind::receiveTimeout:
        return QStringLiteral("The answer took too long to arrive. Try again in a moment.");
    case HttpErrorKind::badResponse:
        return QStringLiteral("The service could not do this right now. Try again later.");
    case HttpErrorKind::cancel:
        return QStringLiteral("The request was stopped before it finished.");
    case HttpErrorKind::tooLarge:
        return QStringLiteral("The answer was larger than Kestrova accepts, so nothing was changed.");
    case HttpErrorKind::unknown: break;
    }
    return QStringLiteral("Something went wrong while connecting. Try again.");
}

// ---- HttpCancelToken ----

struct HttpCancelToken::State
{
    bool cancelled = false;
    QString reason;
    int nextId = 0;
    std::map<int, std::function<void()>> listeners;
};

HttpCancelToken::HttpCancelToken() : m_state(std::make_shared<State>()) {}

void HttpCancelToken::cancel(const QString &reason)
{
    if (m_state->cancelled)
        return;
    m_state->cancelled = true;
    m_state->reason = reason;
    auto listeners = std::move(m_state->listeners);
    m_state->listeners.clear();
    for (auto &[id, listener] : listeners)
        listener();
}

bool HttpCancelToken::isCancelled() const
{
    return m_state->cancelled;
}

QString HttpCancelToken::reason() const
{
    return m_state->reason;
}

int HttpCancelToken::subscribe(std::function<void()> listener) const
{
    if (m_state->cancelled) {
        listener();
        return -1;
    }
    const int id = m_state->nextId++;
    m_state->listeners.emplace(id, std::move(listener));
    return id;
}

void HttpCancelToken::unsubscribe(int id) const
{
    m_state->listeners.erase(id);
}

// ---- HttpRequestOptions, HttpResponse ----

namespace {
bool isWholeAddress(const QString &path)
{
    return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

void appendQueryItem(QByteArray &query, const QString &key, const QVariant &value)
{
    if (!query.isEmpty())
        query += '&';
    query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(textOf(value));
}
} // namespace

namespace {
// Whether two query maps give the same address text: the same keys, each value of the same type
// and equal. Lists are not compared (their items may convert): such a query is never reused.
bool sameQueryText(const QVariantMap &a, const QVariantMap &b)
{
    if (a.size() != b.size())
        return false;
    for (auto x = a.cbegin(), y = b.cbegin(); x != a.cend(); ++x, ++y) {
        const QMetaType type = x.value().metaType();
        if (x.key() != y.key() || type != y.value().metaType() || type == QMetaType::fromType<QVariantList>()
            || type == QMetaType::fromType<QStringList>() || x.value() != y.value())
            return false;
    }
    return true;
}

QUrl composeUrl(const QString &baseUrl, const QString &path, const QVariantMap &query);
} // namespace

QUrl HttpRequestOptions::url() const
{
    // A request asks for its address several times on its way (its interceptors, the wire, the
    // answer's), and parsing it is what costs: the last one made on this thread is reused.
    struct Last
    {
        QString baseUrl;
        QString path;
        QVariantMap query;
        QUrl url;
    };
    thread_local std::optional<Last> s_last;
    if (s_last && s_last->path == path && s_last->baseUrl == baseUrl && sameQueryText(s_last->query, query))
        return s_last->url;
    QUrl result = composeUrl(baseUrl, path, query);
    s_last = Last{baseUrl, path, query, result};
    return result;
}

namespace {
QUrl composeUrl(const QString &baseUrl, const QString &path, const QVariantMap &query)
{
    QString address;
    if (isWholeAddress(path) || baseUrl.isEmpty()) {
        address = path;
    } else if (path.isEmpty()) {
        address = baseUrl;
    } else {
        const bool baseSlash = baseUrl.endsWith(QLatin1Char('/'));
        const bool pathSlash = path.startsWith(QLatin1Char('/'));
        if (baseSlash && pathSlash)
            address = baseUrl + path.mid(1);
        else if (baseSlash || pathSlash)
            address = baseUrl + path;
        else
            address = baseUrl + QLatin1Char('/') + path;
    }
    QUrl result(address, QUrl::TolerantMode);
    if (query.isEmpty())
        return result;

    // Built by hand: QUrlQuery leaves "+" bare, which servers read as a space.
    QByteArray encoded = result.query(QUrl::FullyEncoded).toUtf8();
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        if (it.value().typeId() == QMetaType::QVariantList || it.value().typeId() == QMetaType::QStringList) {
            for (const QVariant &item : it.value().toList())
                appendQueryItem(encoded, it.key(), item);
        } else {
            appendQueryItem(encoded, it.key(), it.value());
        }
    }
    result.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    return result;
}
} // namespace

bool HttpRequestOptions::acceptsStatus(int status) const
{
    if (validateStatus)
        return validateStatus(status);
    return status >= 200 && status < 300;
}

QJsonValue HttpResponse::json() const
{
    if (data.typeId() == QMetaType::QJsonValue)
        return data.toJsonValue();
    return QJsonValue(QJsonValue::Undefined);
}

// ---- HttpException ----

namespace {
QString describeHttpFailure(HttpErrorKind kind, const HttpRequestOptions &request, const std::optional<HttpResponse> &response)
{
    const QString status = response ? QStringLiteral("status %1").arg(response->statusCode) : QStringLiteral("no response");
    return QStringLiteral("HttpException(%1, %2, %3 %4)")
        .arg(httpErrorKindName(kind), status, QString::fromLatin1(request.method), detail::loggablePath(request.path));
}
} // namespace

HttpException::HttpException(HttpErrorKind kind, HttpRequestOptions request, std::optional<HttpResponse> response,
                             QString errorMessage, std::exception_ptr cause)
    : AppException(httpFailureText(kind)),
      m_kind(kind),
      m_request(std::move(request)),
      m_response(std::move(response)),
      m_errorMessage(std::move(errorMessage)),
      m_description(describeHttpFailure(kind, m_request, m_response)),
      m_cause(std::move(cause))
{
    // Errors are kept, copied and rethrown along whole call chains: a large error page must not
    // travel with them. Error messages fit well within the preview.
    if (m_response && m_response->body.size() > HttpDefaults::errorBodyPreviewBytes) {
        m_response->body.truncate(HttpDefaults::errorBodyPreviewBytes);
        m_response->data = decodeHttpBody(m_response->body, m_response->request.responseType.value_or(HttpResponseType::json));
    }
}

QString HttpException::toString() const
{
    return m_description;
}

HttpException HttpException::from(std::exception_ptr error, const HttpRequestOptions &request)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpException &e) {
        return e;
    } catch (...) {
        return HttpException(HttpErrorKind::unknown, request, std::nullopt, {}, error);
    }
}

QString detail::loggablePath(const QString &path)
{
    if (isWholeAddress(path))
        return QUrl(path).toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    return cut < 0 ? path : path.left(cut);
}

bool isSameHttpOrigin(const QUrl &a, const QUrl &b)
{
    const auto portOf = [](const QUrl &url) {
        if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
            return url.port(443);
        if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
            return url.port(80);
        return url.port();
    };
    return a.isValid() && b.isValid() && !a.host().isEmpty() && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}
