/*
 * Runs loopback servers for network tests: FakeBackend answers HTTP requests from scripted routes,
 * while SilentServer accepts connections and sends nothing back. A request is copied into a
 * FakeRequest, recorded and matched by answer(), and the resulting FakeReply is written at once,
 * written after a timer, or held back. Held sockets and waiting timers are kept in lists so that
 * reset() can end them between tests. The servers work through Qt's event loop, so a test has to
 * keep it running while it waits for an answer.
 */
#include "fake_backend.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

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
        // QJsonDocument holds only an object or an array, so a plain value is wrapped and the
        // brackets are cut off again: true becomes [true] and then true.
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
    // An empty content type leaves the header out, for replies that should carry none.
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

QByteArray FakeRequest::header(const QByteArray &name) const
{
    // HTTP header names ignore case. If a header was sent more than once, the first value is
    // returned.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Tells a missing header from one sent with an empty value; header() returns empty bytes for both.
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
    // Percent escapes are fully decoded, so "%2F" reads as "/". A "+" stays a plus sign, because
    // QUrlQuery does not treat it as a space.
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QJsonValue FakeRequest::json() const
{
    QJsonParseError error;
    // The added brackets let plain values such as 5 or "a" parse as well. An empty body gives an
    // array of size 0 and the body 1,2 one of size 2; both are reported as Undefined, like a
    // syntax error.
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
    // The length tells the client where the body ends on a connection that stays open. It is
    // written here for every reply, with 0 for an empty body, so a script need not add it to the
    // headers.
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}
} // namespace

// Connects Qt's HTTP server to FakeBackend: it records the request in the test's own type, asks
// answer() for a reply and carries out that reply's timing.
class FakeBackend::Server : public QAbstractHttpServer
{
public:
    explicit Server(FakeBackend *backend) : m_backend(backend) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        FakeRequest recorded;
        recorded.method = methodName(request.method());
        // Routes are matched on the decoded path, while rawPath keeps the escapes so that a test
        // can check them: "/a%2Fb" is recorded as "/a/b" here and as "/a%2Fb" in rawPath.
        recorded.path = request.url().path(QUrl::FullyDecoded);
        recorded.rawPath = request.url().path(QUrl::FullyEncoded).toLatin1();
        recorded.query = request.query();
        for (const auto &[name, value] : request.headers())
            recorded.headers.append(std::pair<QByteArray, QByteArray>(name, value));
        recorded.body = request.body();

        // answer() runs test code, both slots and handlers, which may delete the backend and with
        // it this server. The guard is therefore checked before the backend is used again.
        QPointer<FakeBackend> backend(m_backend);
        const FakeReply reply = m_backend->answer(recorded);
        if (!backend)
            return true;
        if (reply.never) {
            // Returning true marks the request as handled though nothing was written, so the
            // client goes on waiting until reset() aborts the socket or the client gives up.
            backend->m_heldSockets.append(socket);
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
        // The timer is a child of the backend and also the context of the connection below, so
        // deleting it in reset() drops the waiting reply together with its responder.
        auto *timer = new QTimer(backend);
        timer->setSingleShot(true);
        // Qt's default coarse timer may be off by about 5 percent; a precise one keeps scripted
        // delays close to their value.
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, timer, [timer, responder, guardedSocket, reply] {
            // A client that hung up during the delay gets no write, and the reply is dropped.
            if (guardedSocket && guardedSocket->state() == QAbstractSocket::ConnectedState)
                writeReply(*responder, reply);
            timer->deleteLater();
        });
        backend->m_pendingReplies.append(timer);
        timer->start(reply.delay);
        return true;
    }

    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    FakeBackend *m_backend;
};

FakeBackend::FakeBackend(QObject *parent) : QObject(parent), m_server(std::make_unique<Server>(this))
{
    // Port 0 makes the system pick a free port, so test programs can run side by side. A result of
    // 0 means that listening failed.
    m_port = m_server->listen(QHostAddress::LocalHost, 0);
    if (m_port == 0)
        qFatal("FakeBackend: cannot listen on 127.0.0.1");
}

FakeBackend::~FakeBackend()
{
    // Timers and held sockets are ended here while m_server still exists, as members are destroyed
    // after this body.
    reset();
}

QUrl FakeBackend::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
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
    // New routes go to the front, where the search starts. Register a wildcard first and the exact
    // path after it, or the wildcard hides the exact one.
    m_routes.prepend(Route{method, path, std::move(handler)});
}

void FakeBackend::overrideRoute(const QByteArray &method, const QString &path, FakeReply reply)
{
    overrideRoute(method, path, [reply](const FakeRequest &) { return reply; });
}

void FakeBackend::overrideRoute(const QByteArray &method, const QString &path, Handler handler)
{
    // Overrides have a list of their own because reset() clears them but keeps the scripted
    // routes, which lets one test change an answer for itself.
    m_overrides.prepend(Route{method, path, std::move(handler)});
}

FakeReply FakeBackend::answer(const FakeRequest &request)
{
    // Recorded before the signal and the handler run, so both already find this request in
    // lastRequest() and requestCount().
    m_requests.append(request);
    Q_EMIT requestReceived();
    // Later registrations win, overrides before scripted routes.
    for (const QList<Route> *routes : {&m_overrides, &m_routes}) {
        for (const Route &route : *routes) {
            if (route.matches(request.method, request.path)) {
                // The handler is copied because it may add or clear routes while it runs, which
                // would otherwise destroy the function being called.
                const Handler handler = route.handler;
                return handler(request);
            }
        }
    }
    return FakeReply::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("no route")}}, 404);
}

void FakeBackend::reset()
{
    m_requests.clear();
    m_overrides.clear();
    for (const QPointer<QTimer> &timer : std::as_const(m_pendingReplies)) {
        if (timer)
            delete timer.data();
    }
    m_pendingReplies.clear();
    // The list is emptied before the sockets are aborted, since abort() can emit signals at once
    // and code they reach must not change a list being walked. QPointer entries of sockets already
    // gone are null and skipped.
    const auto held = std::move(m_heldSockets);
    m_heldSockets.clear();
    for (const QPointer<QTcpSocket> &socket : held) {
        if (socket)
            socket->abort();
    }
}

void FakeBackend::clearRoutes()
{
    m_routes.clear();
    reset();
}

FakeRequest FakeBackend::lastRequest() const
{
    return m_requests.isEmpty() ? FakeRequest{} : m_requests.constLast();
}

// Compares exactly, unlike a route: the method must be in upper case, as methodName() writes it,
// "*" has no special meaning, and the path is the decoded one without its query.
int FakeBackend::requestCount(const QByteArray &method, const QString &path) const
{
    return int(std::count_if(m_requests.cbegin(), m_requests.cend(), [&](const FakeRequest &request) {
        return request.method == method && request.path == path;
    }));
}

// Binds a free port and releases it, so that a connection to it is refused. Nothing reserves the
// port afterwards, so call this shortly before use.
quint16 FakeBackend::refusedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("FakeBackend: cannot bind a probe port");
    const quint16 port = probe.serverPort();
    probe.close();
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
        m_handles.clear();
    }

    qsizetype count() const { return m_handles.size(); }

protected:
    // The listener owns the descriptor from here until closeAll(). Qt emits newConnection after
    // this call, so the count already includes the connection when connectionAccepted arrives.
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

// Defined here, where Listener is a complete type, as the unique_ptr needs that to delete it.
SilentServer::~SilentServer() = default;

QUrl SilentServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_listener->serverPort()));
}

int SilentServer::connectionCount() const
{
    return int(m_listener->count());
}

// Clients see their connections end, while the listener still accepts new ones. connectionCount()
// starts again from 0.
void SilentServer::closeConnections()
{
    m_listener->closeAll();
}

#include "moc_fake_backend.cpp"
