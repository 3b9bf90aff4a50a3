#include "platform/http_client_exchange.h"

#include "core/async.h"
#include "core/logging.h"

#include <QElapsedTimer>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <zlib.h>

#include <memory>
#include <utility>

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

QCoro::Task<HttpResponse> detail::sendOnce(QPointer<QNetworkAccessManager> network, HttpRequestOptions request)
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
