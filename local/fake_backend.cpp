/*
 * Plays HTTP servers on the loopback address whose answers are scripted in advance. For
 * FakeBackend, Server::handleRequest copies a request into a FakeRequest, answer filters, records
 * and matches it against the routes, and the FakeReply that comes back says whether to write now,
 * later, on release or not at all. Routes, recorded requests and waiting replies are shared under
 * m_mutex; waiting timers and sockets are dropped on the server's thread, which onServerThread
 * reaches. SilentServer accepts connections and leaves them unread, and StreamingServer sends a
 * body of set size slowly or as fast as the client takes it.
 */
#include "local/fake_backend.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QFile>
#include <QLoggingCategory>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// ---- FakeReply, FakeRequest ----

FakeReply FakeReply::json(const QJsonValue &body, int status)
{
    FakeReply reply;
    reply.status = status;
    if (body.isObject())
        reply.body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        reply.body = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    else {
        // QJsonDocument takes only an object or an array, so a bare value goes through a
        // one-element array and loses its brackets: true becomes [true], and the four characters
        // from index 1 are true again.
        const QByteArray wrapped = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact);
        reply.body = wrapped.mid(1, wrapped.size() - 2);
    }
    reply.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    return reply;
}

FakeReply FakeReply::raw(QByteArray body, QByteArray contentType, int status)
{
    FakeReply reply;
    reply.status = status;
    reply.body = std::move(body);
    if (!contentType.isEmpty())
        reply.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", std::move(contentType)));
    return reply;
}

FakeReply FakeReply::empty(int status)
{
    FakeReply reply;
    reply.status = status;
    return reply;
}

FakeReply FakeReply::redirect(const QString &location, int status)
{
    FakeReply reply;
    reply.status = status;
    reply.headers.append(std::pair<QByteArray, QByteArray>("Location", location.toUtf8()));
    return reply;
}

FakeReply FakeReply::hang()
{
    FakeReply reply;
    reply.never = true;
    return reply;
}

FakeReply FakeReply::dropped()
{
    FakeReply reply;
    reply.dropConnection = true;
    return reply;
}

FakeReply &FakeReply::header(QByteArray name, QByteArray value)
{
    headers.append(std::pair<QByteArray, QByteArray>(std::move(name), std::move(value)));
    return *this;
}

FakeReply &FakeReply::after(std::chrono::milliseconds wait)
{
    delay = wait;
    return *this;
}

FakeReply &FakeReply::heldUntilReleased()
{
    // handleRequest looks at this before the delay, so a held reply ignores after() and goes out
    // when releaseHeld runs.
    held = true;
    return *this;
}

QByteArray FakeRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool FakeRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString FakeRequest::queryValue(const QString &key) const
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QJsonValue FakeRequest::json() const
{
    QJsonParseError error;
    // The brackets let a bare value parse as well, and the size check turns down what they would
    // let through: an empty body gives no element and 1,2 gives two, both answered with Undefined.
    // A body of null gives a JSON null, so the two stay distinct.
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return document.array().at(0);
}

// ---- FakeBackend ----

namespace {
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

void writeReply(QHttpServerResponder &responder, const FakeReply &reply)
{
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}
} // namespace

class FakeBackend::Server : public QAbstractHttpServer
{
public:
    explicit Server(FakeBackend *backend) : m_backend(backend) {}

protected:
    // Takes every request: all paths return true, so missingHandler is left empty. The reply's
    // marks are tried in a fixed order, never, dropConnection, held, delay, and the first that
    // applies decides.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        FakeRequest recorded;
        recorded.method = methodName(request.method());
        // Routes are matched against the decoded path, so /a%20b is found by a route for "/a b";
        // rawPath keeps the encoded form.
        recorded.path = request.url().path(QUrl::FullyDecoded);
        recorded.rawPath = request.url().path(QUrl::FullyEncoded).toLatin1();
        recorded.query = request.query();
        for (const auto &[name, value] : request.headers())
            recorded.headers.append(std::pair<QByteArray, QByteArray>(name, value));
        recorded.body = request.body();

        QPointer<FakeBackend> backend(m_backend);
        const FakeReply reply = m_backend->answer(recorded);
        if (!backend)
            return true;
        if (reply.never) {
            const QMutexLocker lock(&backend->m_mutex);
            backend->m_heldSockets.append(socket);
            return true;
        }
        if (reply.dropConnection) {
            // After the server has done with the request, so the socket is not pulled from under it.
            QMetaObject::invokeMethod(
                socket, [guarded = QPointer<QTcpSocket>(socket)] {
                    if (guarded)
                        guarded->abort();
                },
                Qt::QueuedConnection);
            return true;
        }
        if (reply.held) {
            // The responder can only be moved, while the std::function in the list must be
            // copyable, hence the shared pointer. The client may leave before the release, so the
            // socket is checked at the time of writing.
            auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
            const QMutexLocker lock(&backend->m_mutex);
            backend->m_heldReplies.append([responder, guardedSocket = QPointer<QTcpSocket>(socket), reply] {
                if (guardedSocket && guardedSocket->state() == QAbstractSocket::ConnectedState)
                    writeReply(*responder, reply);
            });
            return true;
        }
        if (reply.delay <= std::chrono::milliseconds(0)) {
            QHttpServerResponder responder = makeResponder(request, socket);
            writeReply(responder, reply);
            return true;
        }
        // The responder outlives this call; the socket may close before the delay ends.
        auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
        QPointer<QTcpSocket> guardedSocket(socket);
        // The timer is a child of the server, so it lives on the server's thread and is deleted
        // with it. It is a precise one because Qt's coarse default may be off by 5 %, or 50 ms on
        // a delay of one second.
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, timer, [timer, responder, guardedSocket, reply] {
            if (guardedSocket && guardedSocket->state() == QAbstractSocket::ConnectedState)
                writeReply(*responder, reply);
            timer->deleteLater();
        });
        {
            const QMutexLocker lock(&backend->m_mutex);
            backend->m_pendingReplies.append(timer);
        }
        timer->start(reply.delay);
        return true;
    }

    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    FakeBackend *m_backend;
};

namespace {
QLoggingCategory::CategoryFilter s_previousLogFilter = nullptr;

// Qt HttpServer logs the requests it receives, headers included: the tests that check the logs
// for secrets must see only what the app itself wrote.
void silenceHttpServerLogs(QLoggingCategory *category)
{
    // The earlier filter goes first so that its choice for other categories stands and this one
    // has the last word on Qt HttpServer. The pointer is still null while installFilter runs this
    // over the categories it already knows.
    if (s_previousLogFilter)
        s_previousLogFilter(category);
    if (qstrncmp(category->categoryName(), "qt.httpserver", 13) == 0) {
        for (const QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
            category->setEnabled(type, false);
    }
}

void installHttpServerLogFilter()
{
    // Installing twice would make this filter its own predecessor, and it would call itself
    // without end.
    static bool s_installed = false;
    if (s_installed)
        return;
    s_installed = true;
    s_previousLogFilter = QLoggingCategory::installFilter(silenceHttpServerLogs);
}
} // namespace

namespace {
QByteArray fakeBackendTlsFile(const char *name)
{
    QFile file(QStringLiteral(KESTROVA_LOCAL_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("FakeBackend: cannot read %s", name);
    return file.readAll();
}

QSslCertificate fakeBackendCertificate()
{
    const QSslCertificate certificate(fakeBackendTlsFile("fake_backend_tls.crt"), QSsl::Pem);
    if (certificate.isNull())
        qFatal("FakeBackend: the test certificate does not load");
    return certificate;
}
} // namespace

// Alters the default of the whole process, so it has to run before the connections that should
// accept the backend are set up. A second call finds the certificate in the list and changes
// nothing.
void trustFakeBackendCertificate()
{
    const QSslCertificate certificate = fakeBackendCertificate();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> authorities = configuration.caCertificates();
    if (authorities.contains(certificate))
        return;
    authorities.append(certificate);
    configuration.setCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

FakeBackend::FakeBackend(QObject *parent) : FakeBackend(Scheme::http, parent) {}

FakeBackend::FakeBackend(Scheme scheme, QObject *parent)
    : QObject(parent), m_server(std::make_unique<Server>(this)), m_scheme(scheme)
{
    installHttpServerLogFilter();
    if (scheme == Scheme::https) {
        const QSslKey key(fakeBackendTlsFile("fake_backend_tls.key"), QSsl::Rsa, QSsl::Pem);
        if (key.isNull())
            qFatal("FakeBackend: the test key does not load");
        m_server->sslSetup(fakeBackendCertificate(), key);
    }
    m_port = m_server->listen(QHostAddress::LocalHost, 0);
    if (m_port == 0)
        qFatal("FakeBackend: cannot listen on 127.0.0.1");
}

FakeBackend::FakeBackend(quint16 port, QObject *parent) : QObject(parent), m_server(std::make_unique<Server>(this))
{
    installHttpServerLogFilter();
    // A server of our own, so the reason a port cannot be had is known.
    auto *listener = new QTcpServer(m_server.get());
    // A port in use is an expected outcome here: the reason is kept and the server stays unbound,
    // where the other constructors end the process.
    if (!listener->listen(QHostAddress::LocalHost, port)) {
        m_listenError = listener->errorString();
        delete listener;
        return;
    }
    m_port = listener->serverPort();
    m_server->bind(listener);
}

// Must not run on the server's own thread, where the blocking call would wait for itself. Waiting
// replies are dropped while that thread still runs, and the server is moved before quit, since an
// object can be sent to another thread only from the one it lives on and the call needs the event
// loop.
FakeBackend::~FakeBackend()
{
    reset();
    if (m_thread) {
        // The server and its sockets come back to be deleted here, once the thread has stopped.
        QMetaObject::invokeMethod(m_server.get(), [this, home = thread()] { m_server->moveToThread(home); },
                                  Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
    }
}

void FakeBackend::serveOnOwnThread()
{
    if (m_thread)
        return;
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("fake-backend"));
    // The server has no parent, as moveToThread demands, and its listener and timers move along as
    // children. From here on handlers, filter and observer run on the new thread, and
    // requestReceived is emitted there.
    m_server->moveToThread(m_thread.get());
    m_thread->start();
}

void FakeBackend::onServerThread(const std::function<void()> &work)
{
    // Work already on the right thread runs directly, as a blocking call to itself would never
    // return. Otherwise the caller waits until the work is done, so it must not hold m_mutex,
    // which the work takes on the other thread.
    if (!m_thread || QThread::currentThread() == m_thread.get())
        work();
    else
        QMetaObject::invokeMethod(m_server.get(), work, Qt::BlockingQueuedConnection);
}

QUrl FakeBackend::baseUrl() const
{
    const QString scheme = m_scheme == Scheme::https ? QStringLiteral("https") : QStringLiteral("http");
    return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(m_port));
}

QString FakeBackend::url(const QString &path) const
{
    return baseUrl().toString() + path;
}

bool FakeBackend::Route::matches(const QByteArray &requestMethod, const QString &requestPath) const
{
    if (!method.isEmpty() && method.compare(requestMethod, Qt::CaseInsensitive) != 0)
        return false;
    if (path.endsWith(QLatin1Char('*')))
        return requestPath.startsWith(QStringView(path).chopped(1));
    return path == requestPath;
}

void FakeBackend::route(const QByteArray &method, const QString &path, FakeReply reply)
{
    route(method, path, [reply](const FakeRequest &) { return reply; });
}

void FakeBackend::route(const QByteArray &method, const QString &path, Handler handler)
{
    const QMutexLocker lock(&m_mutex);
    // Put in front, because replay takes the first match: a second route for the same path hides
    // the first.
    m_routes.prepend(Route{method, path, std::move(handler)});
}

void FakeBackend::fallbackRoute(const QByteArray &method, const QString &path, Handler handler)
{
    const QMutexLocker lock(&m_mutex);
    // Put at the end, so it is asked after the scripted routes, and of two equal fallbacks the
    // earlier one answers.
    m_routes.append(Route{method, path, std::move(handler)});
}

void FakeBackend::overrideRoute(const QByteArray &method, const QString &path, FakeReply reply)
{
    overrideRoute(method, path, [reply](const FakeRequest &) { return reply; });
}

void FakeBackend::overrideRoute(const QByteArray &method, const QString &path, Handler handler)
{
    const QMutexLocker lock(&m_mutex);
    m_overrides.prepend(Route{method, path, std::move(handler)});
}

FakeReply FakeBackend::answer(const FakeRequest &received)
{
    QMutexLocker lock(&m_mutex);
    FakeRequest filtered;
    if (m_filter) {
        filtered = received;
        m_filter(filtered);
    }
    const FakeRequest &request = m_filter ? filtered : received;
    if (m_recording)
        m_requests.append(request);
    // Other threads can use the backend while slots run, and a route that a slot adds already
    // applies to this request. The reference does not point into m_requests, so clearing that list
    // meanwhile does not touch it.
    lock.unlock();
    Q_EMIT requestReceived();
    lock.relock();
    // replay locks m_mutex a second time on this thread, so it has to be a recursive mutex.
    // Handlers run under it: one that waits for another thread using the backend would stall both.
    FakeReply reply = replay(request);
    if (m_observer)
        m_observer(request, reply);
    return reply;
}

FakeReply FakeBackend::replay(const FakeRequest &request)
{
    const QMutexLocker lock(&m_mutex);
    // Later registrations win, overrides before scripted routes.
    for (const QList<Route> *routes : {&m_overrides, &m_routes}) {
        for (const Route &route : *routes) {
            if (route.matches(request.method, request.path)) {
                // Copied because the handler may itself add or clear routes, which would change
                // the list under the running function.
                const Handler handler = route.handler;
                return handler(request);
            }
        }
    }
    return FakeReply::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("no route")}}, 404);
}

void FakeBackend::reset()
{
    {
        const QMutexLocker lock(&m_mutex);
        m_requests.clear();
        m_overrides.clear();
    }
    // The lock is released first; with a server thread, dropWaitingReplies needs it there while
    // this thread waits.
    onServerThread([this] { dropWaitingReplies(); });
}

void FakeBackend::dropWaitingReplies()
{
    const QMutexLocker lock(&m_mutex);
    for (const QPointer<QTimer> &timer : std::as_const(m_pendingReplies)) {
        if (timer)
            delete timer.data();
    }
    m_pendingReplies.clear();
    m_heldReplies.clear();
    const auto held = std::move(m_heldSockets);
    m_heldSockets.clear();
    for (const QPointer<QTcpSocket> &socket : held) {
        if (socket)
            socket->abort();
    }
}

int FakeBackend::releaseHeld()
{
    int released = 0;
    onServerThread([this, &released] {
        const QMutexLocker lock(&m_mutex);
        const auto held = std::move(m_heldReplies);
        m_heldReplies.clear();
        for (const std::function<void()> &write : held)
            write();
        // The count includes replies whose client has gone: of three held with one client gone,
        // two are written and 3 is returned.
        released = int(held.size());
    });
    return released;
}

void FakeBackend::clearRoutes()
{
    {
        const QMutexLocker lock(&m_mutex);
        m_routes.clear();
    }
    reset();
}

QList<FakeRequest> FakeBackend::requests() const
{
    const QMutexLocker lock(&m_mutex);
    return m_requests;
}

int FakeBackend::heldCount() const
{
    const QMutexLocker lock(&m_mutex);
    return int(m_heldReplies.size());
}

FakeRequest FakeBackend::lastRequest() const
{
    const QMutexLocker lock(&m_mutex);
    return m_requests.isEmpty() ? FakeRequest{} : m_requests.constLast();
}

int FakeBackend::requestCount(const QByteArray &method, const QString &path) const
{
    const QMutexLocker lock(&m_mutex);
    // The method is compared exactly, unlike in Route::matches: methodName records capitals, so
    // asking for "get" does not count a GET request.
    return int(std::count_if(m_requests.cbegin(), m_requests.cend(), [&](const FakeRequest &request) {
        return request.method == method && request.path == path;
    }));
}

quint16 FakeBackend::refusedPort()
{
    // A port bound for the whole process and never listened on: a connection to it is refused,
    // and, bound without SO_REUSEADDR, no other process's server can take it over meanwhile (a
    // port merely probed and closed can be handed to another test's server, which then answers).
    static const quint16 port = [] {
        // The descriptor stays open until the process ends, which keeps the port taken;
        // close-on-exec keeps it out of programs the process starts. The static makes this run
        // once, so every call gives the same port.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            qFatal("FakeBackend: cannot open a socket for a refused port");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            qFatal("FakeBackend: cannot bind a refused port");
        return ntohs(address.sin_port);
    }();
    return port;
}

QUrl FakeBackend::refusedUrl()
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(refusedPort()));
}

// ---- SilentServer ----

// Keeps accepted descriptors bare: a QTcpSocket would read them into its own buffer.
class SilentServer::Listener : public QTcpServer
{
public:
    ~Listener() override { closeAll(); }

    void closeAll()
    {
        for (qintptr handle : std::as_const(m_handles))
            ::close(int(handle));
        // A number closed twice could by then belong to another open file.
        m_handles.clear();
    }

    qsizetype count() const { return m_handles.size(); }

protected:
    // Without the base call no QTcpSocket is made, so nothing drains the descriptor: the client's
    // bytes stay in the kernel's buffers, and a long upload stalls once they are full.
    void incomingConnection(qintptr handle) override { m_handles.append(handle); }

private:
    QList<qintptr> m_handles;
};

SilentServer::SilentServer(QObject *parent) : QObject(parent), m_listener(std::make_unique<Listener>())
{
    if (!m_listener->listen(QHostAddress::LocalHost, 0))
        qFatal("SilentServer: cannot listen on 127.0.0.1");
    connect(m_listener.get(), &QTcpServer::newConnection, this, &SilentServer::connectionAccepted);
}

SilentServer::~SilentServer() = default;

QUrl SilentServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_listener->serverPort()));
}

int SilentServer::connectionCount() const
{
    // Descriptors held, not live clients: one that hangs up still counts until closeConnections,
    // which brings the number to 0.
    return int(m_listener->count());
}

void SilentServer::closeConnections()
{
    m_listener->closeAll();
}

// ---- StreamingServer ----

class StreamingServer::Connection : public QObject
{
public:
    // A child of its socket, so it is deleted with it. bytesWritten keeps a flood going: when the
    // socket has passed some bytes on, flood fills the backlog up again.
    Connection(StreamingServer *server, QTcpSocket *socket) : QObject(socket), m_server(server), m_socket(socket)
    {
        connect(socket, &QTcpSocket::readyRead, this, &Connection::readRequest);
        connect(socket, &QTcpSocket::bytesWritten, this, [this] {
            if (m_server->m_script.mode == Mode::flood)
                flood();
        });
        m_drip.setTimerType(Qt::PreciseTimer);
        m_drip.setInterval(m_server->m_script.interval);
        connect(&m_drip, &QTimer::timeout, this, [this] { writeBody(1); });
    }

private:
    // Kept low so the server itself never holds much of the answer.
    static constexpr qint64 kFloodChunk = 64 * 1024;
    static constexpr qint64 kFloodBacklog = 512 * 1024;

    void readRequest()
    {
        // A request head can arrive in pieces, so it is gathered until the blank line; while an
        // answer runs, further bytes start no second one.
        m_head += m_socket->readAll();
        if (m_answering || !m_head.contains("\r\n\r\n"))
            return;
        m_answering = true;
        ++m_server->m_requests;
        const Script &script = m_server->m_script;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(script.status) + " Status\r\nContent-Type: text/html\r\n";
        if (script.declareLength)
            head += "Content-Length: " + QByteArray::number(script.bodyBytes) + "\r\n";
        head += "Connection: close\r\n\r\n";
        m_socket->write(head);
        if (script.mode == Mode::drip)
            m_drip.start();
        else
            flood();
    }

    void flood()
    {
        while (m_answering && m_socket->state() == QAbstractSocket::ConnectedState && m_socket->bytesToWrite() < kFloodBacklog
               && remaining() > 0)
            writeBody(kFloodChunk);
    }

    qint64 remaining() const { return m_server->m_script.bodyBytes - m_written; }

    void writeBody(qint64 wanted)
    {
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            m_drip.stop();
            return;
        }
        // The last chunk is cut to fit: a flood of 150000 bytes goes out as 65536, 65536 and
        // 18928. m_sent counts what was handed to the socket, which can be more than the client
        // has received.
        const qint64 size = std::min(wanted, remaining());
        if (size > 0) {
            m_socket->write(QByteArray(size, 'x'));
            m_written += size;
            m_server->m_sent += size;
        }
        if (remaining() <= 0) {
            m_drip.stop();
            m_answering = false;
            // Closes once the queued bytes are sent, where abort would discard them.
            m_socket->disconnectFromHost();
        }
    }

    StreamingServer *m_server;
    QTcpSocket *m_socket;
    QByteArray m_head;
    bool m_answering = false;
    qint64 m_written = 0;
    QTimer m_drip;
};

StreamingServer::StreamingServer(Script script, QObject *parent)
    : QObject(parent), m_script(script), m_listener(std::make_unique<QTcpServer>())
{
    auto *listener = static_cast<QTcpServer *>(m_listener.get());
    if (!listener->listen(QHostAddress::LocalHost, 0))
        qFatal("StreamingServer: cannot listen on 127.0.0.1");
    connect(listener, &QTcpServer::newConnection, this, &StreamingServer::accept);
}

StreamingServer::~StreamingServer()
{
    // The sockets are children and would be deleted only in ~QObject, after m_script and the
    // counters are gone, so their traffic is ended here.
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
        if (socket)
            socket->abort();
    }
}

QUrl StreamingServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(static_cast<QTcpServer *>(m_listener.get())->serverPort()));
}

bool StreamingServer::idle() const
{
    // Also true before the first client connects, so it says something only after a connection was
    // made. Deleted sockets have turned null and are passed over.
    for (const QPointer<QTcpSocket> &socket : m_sockets) {
        if (socket && socket->state() != QAbstractSocket::UnconnectedState)
            return false;
    }
    return true;
}

void StreamingServer::accept()
{
    auto *listener = static_cast<QTcpServer *>(m_listener.get());
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = listener->nextPendingConnection()) {
        socket->setParent(this);
        m_sockets.append(socket);
        new Connection(this, socket);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

#include "moc_fake_backend.cpp"
