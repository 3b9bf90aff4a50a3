#include "platform/http_client.h"

#include "core/async.h"
#include "core/logging.h"
#include "core/utils/json_read.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <zlib.h>

#include <map>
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

namespace {

enum class Inflated { whole, cut, broken, tooLarge };

// Inflates a whole compressed answer into `out`, at most `limit` bytes of it (none: no limit).
// `windowBits` as zlib takes them: 31 for gzip, 47 for zlib or gzip, -15 for raw deflate.
Inflated inflateAnswer(const QByteArray &in, int windowBits, qint64 limit, QByteArray *out)
{
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK)
        return Inflated::broken;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    stream.avail_in = static_cast<uInt>(in.size());
    constexpr qsizetype kStep = 64 * 1024;
    Inflated result = Inflated::cut;
    out->clear();
    while (true) {
        const qsizetype used = out->size();
        out->resize(used + kStep);
        stream.next_out = reinterpret_cast<Bytef *>(out->data() + used);
        stream.avail_out = static_cast<uInt>(kStep);
        const int status = inflate(&stream, Z_NO_FLUSH);
        out->resize(used + (kStep - qsizetype(stream.avail_out)));
        if (limit > 0 && out->size() > limit) {
            result = Inflated::tooLarge;
            break;
        }
        if (status == Z_STREAM_END) {
            // Anything after the end of the stream is not part of this answer.
            result = stream.avail_in == 0 ? Inflated::whole : Inflated::broken;
            break;
        }
        if (status == Z_BUF_ERROR || (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)) {
            result = Inflated::cut;
            break;
        }
        if (status != Z_OK) {
            result = Inflated::broken;
            break;
        }
    }
    inflateEnd(&stream);
    return result;
}

} // namespace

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

QUrl HttpRequestOptions::url() const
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

// ---- transport ----

namespace {
// The application thread's shared managers. They go, their replies aborted, while the application
// object still exists: left to its destructor, a manager's network thread outlives what it calls
// into and the program can crash as it quits.
QList<QPointer<QNetworkAccessManager>> &applicationThreadNetworks()
{
    static QList<QPointer<QNetworkAccessManager>> s_networks;
    return s_networks;
}

void releaseApplicationThreadNetworks()
{
    const QList<QPointer<QNetworkAccessManager>> networks = std::exchange(applicationThreadNetworks(), {});
    for (const QPointer<QNetworkAccessManager> &network : networks) {
        if (!network)
            continue;
        // Their waiters resume later, through the event loop, with a cancellation.
        for (QNetworkReply *reply : network->findChildren<QNetworkReply *>()) {
            if (reply->isRunning())
                reply->abort();
        }
        delete network.data();
    }
}

void releaseBeforeTheApplication(QCoreApplication *app, QNetworkAccessManager *network)
{
    applicationThreadNetworks().append(network);
    static bool s_registered = false;
    if (s_registered)
        return;
    s_registered = true;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &releaseApplicationThreadNetworks);
    // Programs that never run the event loop (tests) reach this at the start of its destructor.
    qAddPostRoutine(&releaseApplicationThreadNetworks);
}
} // namespace

QNetworkAccessManager *detail::threadNetworkAccessManager()
{
    static thread_local QPointer<QNetworkAccessManager> network;
    if (!network) {
        auto *created = new QNetworkAccessManager;
        QThread *thread = QThread::currentThread();
        QCoreApplication *app = QCoreApplication::instance();
        if (app && app->thread() == thread) {
            created->setParent(app);
            releaseBeforeTheApplication(app, created);
        } else {
            QObject::connect(thread, &QThread::finished, created, &QObject::deleteLater, Qt::DirectConnection);
        }
        network = created;
    }
    return network;
}

namespace {
HttpErrorKind kindOfNetworkError(QNetworkReply::NetworkError error, bool connected)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return HttpErrorKind::connectionError;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return connected ? HttpErrorKind::receiveTimeout : HttpErrorKind::connectionTimeout;
    case QNetworkReply::OperationCanceledError:
        return HttpErrorKind::cancel;
    default:
        return HttpErrorKind::unknown;
    }
}

QString networkErrorName(QNetworkReply::NetworkError error)
{
    // The enum's name only: Qt's error text repeats the address, query included.
    const char *key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return key ? QString::fromLatin1(key) : QStringLiteral("NetworkError %1").arg(int(error));
}

// One request on the wire with its timers. Lives in the dispatching coroutine's frame; every
// connection uses `context` as receiver, so dropping the exchange drops them all.
class Exchange
{
public:
    // Qt's own buffer of an answer not yet read; the body is read out as it comes, so a large
    // answer is checked against its limit piece by piece instead of piling up unseen.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;

    Exchange(HttpRequestOptions request, bool hasBody) : m_request(std::move(request)), m_hasBody(hasBody)
    {
        m_clock.start();
        m_maxBytes = m_request.maxResponseBytes.value_or(0);
    }

    ~Exchange() { release(); }
    Exchange(const Exchange &) = delete;
    Exchange &operator=(const Exchange &) = delete;

    SharedResult<HttpResponse> result() const { return m_result; }

    void start(QNetworkReply *reply, const std::shared_ptr<Exchange> &self)
    {
        m_reply = reply;
        m_context = std::make_unique<QObject>();
        QObject *context = m_context.get();
        m_connectTimer = makeTimer(*m_request.connectTimeout, HttpErrorKind::connectionTimeout);
        m_sendTimer = makeTimer(*m_request.sendTimeout, HttpErrorKind::sendTimeout);
        m_receiveTimer = makeTimer(*m_request.receiveTimeout, HttpErrorKind::receiveTimeout);
        m_totalTimer = makeTotalTimer(*m_request.totalTimeout);
        reply->setReadBufferSize(kReadBufferBytes);

        // Qt reports no "connected" moment for a reply: the first sign of traffic stands in for it.
        // On loopback the kernel completes every connection at once, so a connect time-out cannot
        // be produced there.
        // Qt reports requestSent once the headers are out; a body is sent when its upload completes.
        QObject::connect(reply, &QNetworkReply::requestSent, context, [this] {
            markConnected();
            if (!m_hasBody)
                markSent();
        });
#if QT_CONFIG(ssl)
        // Over TLS the handshake's end is the connected moment.
        QObject::connect(reply, &QNetworkReply::encrypted, context, [this] { markConnected(); });
#endif
        QObject::connect(reply, &QNetworkReply::uploadProgress, context, [this](qint64 sent, qint64 total) {
            markConnected();
            if (total > 0 && sent >= total)
                markSent();
        });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, context, [this] {
            dataArrived();
            checkDeclaredLength();
        });
        QObject::connect(reply, &QNetworkReply::readyRead, context, [this] {
            dataArrived();
            readAvailable();
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, context, [this](qint64, qint64) { dataArrived(); });
        QObject::connect(reply, &QNetworkReply::finished, context, [this] { finished(); });
        QObject::connect(reply, &QObject::destroyed, context, [this] {
            fail(HttpErrorKind::unknown, QStringLiteral("The network manager went away"));
        });

        if (m_request.cancelToken) {
            std::weak_ptr<Exchange> weak = self;
            m_cancelSubscription = m_request.cancelToken->subscribe([weak] {
                if (auto exchange = weak.lock())
                    exchange->fail(HttpErrorKind::cancel, exchange->m_request.cancelToken->reason());
            });
        }
        if (m_connectTimer)
            m_connectTimer->start();
        if (m_totalTimer)
            m_totalTimer->start();
    }

private:
    QTimer *makeTimer(std::chrono::milliseconds limit, HttpErrorKind kind)
    {
        return makeLimitTimer(limit, [this, kind, limit] {
            fail(kind, QStringLiteral("No progress within %1 ms").arg(limit.count()));
        });
    }

    // Named after the phase it interrupts, so callers treat it like the other time-outs.
    QTimer *makeTotalTimer(std::chrono::milliseconds limit)
    {
        return makeLimitTimer(limit, [this, limit] {
            const HttpErrorKind kind = !m_connected ? HttpErrorKind::connectionTimeout
                                     : !m_sent      ? HttpErrorKind::sendTimeout
                                                    : HttpErrorKind::receiveTimeout;
            fail(kind, QStringLiteral("The whole request took longer than %1 ms").arg(limit.count()));
        });
    }

    // A single-shot precise timer owned by this request; none for a limit that is not positive.
    template<typename OnTimeout>
    QTimer *makeLimitTimer(std::chrono::milliseconds limit, OnTimeout onTimeout)
    {
        if (limit <= std::chrono::milliseconds(0))
            return nullptr;
        auto *timer = new QTimer(m_context.get());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(limit);
        QObject::connect(timer, &QTimer::timeout, m_context.get(), std::move(onTimeout));
        return timer;
    }

    void failTooLarge()
    {
        fail(HttpErrorKind::tooLarge, QStringLiteral("The answer is larger than the limit of %1 bytes").arg(m_maxBytes));
    }

    void checkDeclaredLength()
    {
        if (m_maxBytes <= 0 || !m_reply || m_request.method == "HEAD")
            return;
        bool ok = false;
        const qint64 declared = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && declared > m_maxBytes)
            failTooLarge();
    }

    void readAvailable()
    {
        if (!m_reply || m_result.isDone())
            return;
        m_body += m_reply->readAll();
        if (m_maxBytes > 0 && m_body.size() > m_maxBytes)
            failTooLarge();
    }

    void markConnected()
    {
        if (m_connected)
            return;
        m_connected = true;
        if (m_connectTimer)
            m_connectTimer->stop();
        if (m_hasBody && !m_sent && m_sendTimer)
            m_sendTimer->start();
    }

    void markSent()
    {
        if (m_sent)
            return;
        m_sent = true;
        if (m_sendTimer)
            m_sendTimer->stop();
        if (m_receiveTimer)
            m_receiveTimer->start();
    }

    // The receive limit is the longest wait for the next piece of the answer.
    void dataArrived()
    {
        markConnected();
        markSent();
        if (m_receiveTimer)
            m_receiveTimer->start();
    }

    void finished()
    {
        if (m_result.isDone() || !m_reply)
            return;
        checkDeclaredLength();
        readAvailable();
        if (m_result.isDone())
            return;
        QNetworkReply *reply = m_reply;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // An answer whose transfer broke off, or that brought less than it declared, is no answer:
        // its body is a piece of something else.
        if (transferBrokeOff(reply->error())) {
            fail(kindOfNetworkError(reply->error(), m_connected), networkErrorName(reply->error()));
            return;
        }
        if (status.isValid() && status.toInt() > 0 && bodyShorterThanDeclared(status.toInt())) {
            fail(HttpErrorKind::connectionError,
                 QStringLiteral("The answer ended after %1 bytes, before its declared length").arg(m_body.size()));
            return;
        }
        if (status.isValid() && status.toInt() > 0 && !decodeBody())
            return;
        if (status.isValid() && status.toInt() > 0) {
            HttpResponse response;
            response.statusCode = status.toInt();
            response.statusMessage = QString::fromUtf8(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
            for (const auto &[name, value] : reply->rawHeaderPairs())
                response.headers.set(QString::fromLatin1(name), QString::fromUtf8(value));
            response.body = std::exchange(m_body, QByteArray());
            response.data = decodeHttpBody(response.body, m_request.responseType.value_or(HttpResponseType::json));
            response.url = reply->url();
            response.request = m_request;
            qCDebug(lcPlatform).noquote() << "[http]" << m_request.method << detail::loggablePath(m_request.path) << "->"
                                          << response.statusCode << QStringLiteral("(%1 ms)").arg(m_clock.elapsed());
            m_result.complete(std::move(response));
            release();
            return;
        }
        const auto error = reply->error();
        fail(kindOfNetworkError(error, m_connected), networkErrorName(error));
    }

    // Errors of the transfer itself, as opposed to the ones Qt derives from an HTTP error status.
    static bool transferBrokeOff(QNetworkReply::NetworkError error)
    {
        if (error == QNetworkReply::NoError)
            return false;
        return (error >= QNetworkReply::ConnectionRefusedError && error < QNetworkReply::ProxyConnectionRefusedError)
            || error == QNetworkReply::ProtocolFailure || error == QNetworkReply::ProxyConnectionClosedError
            || error == QNetworkReply::ProxyTimeoutError;
    }

    // Whether the body brought fewer bytes than its Content-Length (compressed bytes when encoded).
    bool bodyShorterThanDeclared(int status) const
    {
        if (!m_reply || m_request.method == "HEAD" || status == 204 || status == 304 || (status >= 100 && status < 200))
            return false;
        bool ok = false;
        const qint64 declared = m_reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
        return ok && declared >= 0 && m_body.size() < declared;
    }

    // Replaces a compressed body by what it inflates to; false after failing the exchange.
    bool decodeBody()
    {
        const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
        if (encoding.isEmpty() || encoding == "identity" || m_body.isEmpty())
            return true;
        int windowBits = 0;
        if (encoding == "gzip" || encoding == "x-gzip")
            windowBits = 15 + 16;
        else if (encoding == "deflate")
            windowBits = 15 + 32;
        if (windowBits == 0) {
            fail(HttpErrorKind::badResponse, QStringLiteral("The answer has an unknown encoding"));
            return false;
        }
        QByteArray inflated;
        Inflated result = inflateAnswer(m_body, windowBits, m_maxBytes, &inflated);
        // Some servers send "deflate" without its zlib wrapper.
        if (result == Inflated::broken && encoding == "deflate")
            result = inflateAnswer(m_body, -15, m_maxBytes, &inflated);
        switch (result) {
        case Inflated::whole:
            m_body = std::move(inflated);
            return true;
        case Inflated::tooLarge:
            failTooLarge();
            return false;
        case Inflated::cut:
            fail(HttpErrorKind::connectionError,
                 QStringLiteral("The compressed answer ended after %1 bytes, before its end").arg(m_body.size()));
            return false;
        case Inflated::broken:
            break;
        }
        fail(HttpErrorKind::badResponse, QStringLiteral("The compressed answer could not be read"));
        return false;
    }

    void fail(HttpErrorKind kind, QString errorMessage)
    {
        if (m_result.isDone())
            return;
        qCDebug(lcPlatform).noquote() << "[http]" << m_request.method << detail::loggablePath(m_request.path) << "failed:"
                                      << httpErrorKindName(kind) << QStringLiteral("(%1 ms)").arg(m_clock.elapsed());
        m_result.fail(std::make_exception_ptr(HttpException(kind, m_request, std::nullopt, std::move(errorMessage))));
        release();
    }

    void release()
    {
        if (m_cancelSubscription >= 0 && m_request.cancelToken) {
            m_request.cancelToken->unsubscribe(m_cancelSubscription);
            m_cancelSubscription = -1;
        }
        // Our connections go first, so the abort below reports nothing back to us. The context is
        // deleted later: this may run inside one of its own timers' signals.
        if (m_context) {
            QObject *context = m_context.release();
            for (QTimer *timer : {m_connectTimer, m_sendTimer, m_receiveTimer, m_totalTimer}) {
                if (timer) {
                    timer->stop();
                    QObject::disconnect(timer, nullptr, context, nullptr);
                }
            }
            if (m_reply)
                QObject::disconnect(m_reply, nullptr, context, nullptr);
            context->deleteLater();
        }
        m_connectTimer = m_sendTimer = m_receiveTimer = m_totalTimer = nullptr;
        m_body.clear();
        if (QNetworkReply *reply = m_reply) {
            m_reply = nullptr;
            if (reply->isRunning())
                reply->abort();
            reply->deleteLater();
        }
    }

    HttpRequestOptions m_request;
    bool m_hasBody = false;
    bool m_connected = false;
    bool m_sent = false;
    qint64 m_maxBytes = 0;
    QByteArray m_body;
    int m_cancelSubscription = -1;
    QElapsedTimer m_clock;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QObject> m_context;
    QTimer *m_connectTimer = nullptr;
    QTimer *m_sendTimer = nullptr;
    QTimer *m_receiveTimer = nullptr;
    QTimer *m_totalTimer = nullptr;
    SharedResult<HttpResponse> m_result;
};
} // namespace

namespace {
QList<std::shared_ptr<HttpTransportOverride::Transport>> &transportOverrides()
{
    static QList<std::shared_ptr<HttpTransportOverride::Transport>> s_overrides;
    return s_overrides;
}
} // namespace

HttpTransportOverride::HttpTransportOverride(Transport transport)
    : m_transport(std::make_shared<Transport>(std::move(transport)))
{
    transportOverrides().append(m_transport);
}

HttpTransportOverride::~HttpTransportOverride()
{
    transportOverrides().removeOne(m_transport);
}

HttpTransportOverride::Transport HttpTransportOverride::current()
{
    return transportOverrides().isEmpty() ? Transport() : *transportOverrides().constLast();
}

namespace {
void applyDefaultLimits(HttpRequestOptions &request)
{
    if (!request.connectTimeout)
        request.connectTimeout = HttpDefaults::connectTimeout;
    if (!request.sendTimeout)
        request.sendTimeout = HttpDefaults::sendTimeout;
    if (!request.receiveTimeout)
        request.receiveTimeout = HttpDefaults::receiveTimeout;
    if (!request.totalTimeout || *request.totalTimeout <= std::chrono::milliseconds(0))
        request.totalTimeout = HttpDefaults::totalTimeout;
    if (!request.maxResponseBytes)
        request.maxResponseBytes = HttpDefaults::maxResponseBytes;
}

bool hasSafeHeaders(const HttpRequestOptions &request)
{
    if (!isSafeHeaderText(request.contentType))
        return false;
    for (const auto &[name, value] : request.headers.entries()) {
        if (!isSafeHeaderText(name) || !isSafeHeaderText(value))
            return false;
    }
    return true;
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isHttpScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void dropBody(HttpRequestOptions &request)
{
    request.data = QVariant();
    request.contentType.clear();
    request.headers.remove(QStringLiteral("Content-Type"));
}

// One exchange on the wire, redirects left to the caller.
QCoro::Task<HttpResponse> sendOnce(QPointer<QNetworkAccessManager> network, HttpRequestOptions request)
{
    const QUrl url = request.url();
    if (!url.isValid() || !isHttpScheme(url) || url.host().isEmpty())
        throw HttpException(HttpErrorKind::unknown, request, std::nullopt, QStringLiteral("Not an http(s) address"));

    QNetworkRequest wire(url);
    for (const auto &[name, value] : request.headers.entries()) {
        if (name.compare(QLatin1String("content-type"), Qt::CaseInsensitive) != 0)
            wire.setRawHeader(name.toUtf8(), value.toUtf8());
    }
    const std::pair<QByteArray, QString> encoded = encodeHttpBody(request.data);
    const QByteArray &body = encoded.first;
    QString contentType = request.contentType;
    if (contentType.isEmpty())
        contentType = request.headers.value(QStringLiteral("content-type"));
    if (contentType.isEmpty())
        contentType = encoded.second;
    if (!contentType.isEmpty())
        wire.setRawHeader("Content-Type", contentType.toUtf8());
    // Redirects are decided by dispatchHttpRequest, which knows which headers may travel on.
    wire.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The shared manager must not carry one client's cookies into another's requests.
    wire.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    wire.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Naming the encodings keeps Qt from inflating the answer itself: the client then sees the
    // bytes on the wire (held against Content-Length) and inflates them, a cut stream failing.
    if (!request.headers.contains(QStringLiteral("Accept-Encoding")))
        wire.setRawHeader("Accept-Encoding", "gzip, deflate");

    auto exchange = std::make_shared<Exchange>(request, !body.isEmpty());
    QNetworkReply *reply = nullptr;
    if (body.isEmpty() && request.method == "GET")
        reply = network->get(wire);
    else if (body.isEmpty() && request.method == "HEAD")
        reply = network->head(wire);
    else
        reply = network->sendCustomRequest(wire, request.method, body);
    exchange->start(reply, exchange);
    co_return co_await exchange->result();
}
} // namespace

QCoro::Task<HttpResponse> detail::dispatchHttpRequest(QPointer<QNetworkAccessManager> network, HttpRequestOptions request)
{
    applyDefaultLimits(request);
    if (!hasSafeHeaders(request))
        throw HttpException(HttpErrorKind::unknown, request, std::nullopt,
                            QStringLiteral("A request header holds a line break or NUL; nothing was sent"));
    if (request.cancelToken && request.cancelToken->isCancelled())
        throw HttpException(HttpErrorKind::cancel, request, std::nullopt, request.cancelToken->reason());
    // Copied: the scope may end while the request runs.
    if (const HttpTransportOverride::Transport replacement = HttpTransportOverride::current())
        co_return co_await replacement(std::move(request));
    if (!network)
        network = threadNetworkAccessManager();

    const bool follow = request.followRedirects.value_or(false);
    const std::chrono::milliseconds total = *request.totalTimeout;
    QElapsedTimer clock;
    clock.start();
    HttpRequestOptions hop = request;
    for (int redirects = 0;; ++redirects) {
        if (redirects > 0) {
            if (request.cancelToken && request.cancelToken->isCancelled())
                throw HttpException(HttpErrorKind::cancel, request, std::nullopt, request.cancelToken->reason());
            if (total > std::chrono::milliseconds(0)) {
                const std::chrono::milliseconds left = total - std::chrono::milliseconds(clock.elapsed());
                if (left <= std::chrono::milliseconds(0))
                    throw HttpException(HttpErrorKind::receiveTimeout, request, std::nullopt,
                                        QStringLiteral("The whole request took longer than %1 ms").arg(total.count()));
                hop.totalTimeout = left;
            }
        }
        HttpResponse answer;
        try {
            answer = co_await sendOnce(network, hop);
        } catch (const HttpException &e) {
            if (redirects == 0)
                throw;
            // Reported against the request the caller made, whose headers an interceptor may retry with.
            throw HttpException(e.kind(), request, std::nullopt, e.errorMessage(), e.cause());
        }

        const QString location = answer.headers.value(QStringLiteral("Location"));
        const QUrl from = answer.url.isValid() ? answer.url : hop.url();
        const QUrl target = from.resolved(QUrl(location, QUrl::TolerantMode));
        // Downgrades and other schemes are not followed: the caller gets the redirect itself.
        const bool followable = follow && isRedirectStatus(answer.statusCode) && !location.isEmpty() && target.isValid()
            && isHttpScheme(target) && !target.host().isEmpty()
            && !(from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                 && target.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0);
        if (!followable) {
            answer.request = request;
            co_return answer;
        }
        if (redirects >= HttpDefaults::maxRedirects)
            throw HttpException(HttpErrorKind::unknown, request, std::nullopt, QStringLiteral("Too many redirects"));

        HttpRequestOptions next = hop;
        next.path = target.toString(QUrl::FullyEncoded);
        next.baseUrl.clear();
        next.query.clear();
        if ((answer.statusCode == 303 && next.method != "HEAD")
            || ((answer.statusCode == 301 || answer.statusCode == 302) && next.method == "POST")) {
            next.method = "GET";
            dropBody(next);
        }
        if (!isSameHttpOrigin(from, target)) {
            // Credentials and what the caller wrote were meant for the first origin only.
            for (const char *name : {"Authorization", "Proxy-Authorization", "Cookie"})
                next.headers.remove(QLatin1String(name));
            dropBody(next);
        }
        qCDebug(lcPlatform).noquote() << "[http]" << hop.method << detail::loggablePath(hop.path) << "redirected ->"
                                      << detail::loggablePath(next.path);
        hop = std::move(next);
    }
}

// ---- interceptor steps ----

HttpRequestStep HttpRequestStep::next(HttpRequestOptions options)
{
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
    QPointer<QNetworkAccessManager> network;
    QList<std::shared_ptr<HttpInterceptor>> interceptors;

    HttpRequestOptions merge(HttpRequestOptions request) const
    {
        if (request.baseUrl.isEmpty())
            request.baseUrl = options.baseUrl;
        for (const auto &[name, value] : options.headers.entries()) {
            if (!request.headers.contains(name))
                request.headers.set(name, value);
        }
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
    m_state->options = std::move(options);
}

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor)
{
    m_state->interceptors.append(std::move(interceptor));
}

void HttpClient::removeInterceptor(const std::shared_ptr<HttpInterceptor> &interceptor)
{
    m_state->interceptors.removeAll(interceptor);
}

QList<std::shared_ptr<HttpInterceptor>> HttpClient::interceptors() const
{
    return m_state->interceptors;
}

QCoro::Task<HttpResponse> HttpClient::fetch(HttpRequestOptions request)
{
    return run(m_state, std::move(request));
}

QCoro::Task<HttpResponse> HttpClient::run(std::shared_ptr<State> state, HttpRequestOptions request)
{
    request = state->merge(std::move(request));
    // A snapshot: interceptors added while this request runs apply to the next one.
    const QList<std::shared_ptr<HttpInterceptor>> interceptors = state->interceptors;
    std::optional<HttpResponse> response;
    std::optional<HttpException> error;
    bool runResponseInterceptors = true;
    bool runErrorInterceptors = true;

    for (const auto &interceptor : interceptors) {
        std::optional<HttpRequestStep> step;
        try {
            step.emplace(co_await interceptor->onRequest(request));
        } catch (...) {
            error = HttpException::from(std::current_exception(), request);
            break;
        }
        if (step->type() == HttpRequestStep::Type::next) {
            request = std::move(step->options);
            continue;
        }
        if (step->type() == HttpRequestStep::Type::resolve) {
            response = std::move(step->response);
            runResponseInterceptors = false;
        } else {
            error = std::move(step->error);
            runErrorInterceptors = step->callFollowingErrorInterceptors;
        }
        break;
    }

    if (!response && !error) {
        try {
            HttpResponse answer = co_await detail::dispatchHttpRequest(state->network, request);
            if (request.acceptsStatus(answer.statusCode))
                response = std::move(answer);
            else
                error = HttpException(HttpErrorKind::badResponse, request, std::move(answer),
                                      QStringLiteral("Status outside the accepted range"));
        } catch (...) {
            error = HttpException::from(std::current_exception(), request);
        }
    }

    if (response && runResponseInterceptors) {
        for (const auto &interceptor : interceptors) {
            std::optional<HttpResponseStep> step;
            try {
                step.emplace(co_await interceptor->onResponse(*response));
            } catch (...) {
                error = HttpException::from(std::current_exception(), request);
                response.reset();
                break;
            }
            if (step->type() == HttpResponseStep::Type::next) {
                response = std::move(step->response);
                continue;
            }
            if (step->type() == HttpResponseStep::Type::resolve) {
                response = std::move(step->response);
            } else {
                error = std::move(step->error);
                runErrorInterceptors = step->callFollowingErrorInterceptors;
                response.reset();
            }
            break;
        }
    }

    if (error && runErrorInterceptors) {
        for (const auto &interceptor : interceptors) {
            std::optional<HttpErrorStep> step;
            try {
                step.emplace(co_await interceptor->onError(*error));
            } catch (...) {
                error = HttpException::from(std::current_exception(), request);
                continue;
            }
            if (step->type() == HttpErrorStep::Type::next) {
                error = std::move(step->error);
                continue;
            }
            if (step->type() == HttpErrorStep::Type::resolve) {
                response = std::move(step->response);
                error.reset();
            } else {
                error = std::move(step->error);
            }
            break;
        }
    }

    if (error)
        throw *error;
    co_return std::move(*response);
}

HttpRequestOptions HttpClient::withMethod(QByteArray method, QString path, QVariant data, HttpRequestOptions request) const
{
    request.method = std::move(method);
    request.path = std::move(path);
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

QCoro::Task<HttpResponse> HttpClient::delete_(QString path, QVariant data, HttpRequestOptions request)
{
    return fetch(withMethod("DELETE", std::move(path), std::move(data), std::move(request)));
}
