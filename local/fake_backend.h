#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QRecursiveMutex>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

class QTcpSocket;
class QThread;
class QTimer;

// One scripted answer of the fake backend.
struct FakeReply
{
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::chrono::milliseconds delay{0};
    // Never answer: the connection stays open, silent, until reset() or the client gives up.
    bool never = false;
    // Close the connection without an answer, as when the network drops.
    bool dropConnection = false;
    // Answer only when the test calls FakeBackend::releaseHeld().
    bool held = false;

    static FakeReply json(const QJsonValue &body, int status = 200);
    static FakeReply raw(QByteArray body, QByteArray contentType = "text/plain; charset=utf-8", int status = 200);
    static FakeReply empty(int status);
    static FakeReply redirect(const QString &location, int status = 302);
    static FakeReply hang();
    static FakeReply dropped();
    FakeReply &header(QByteArray name, QByteArray value);
    FakeReply &after(std::chrono::milliseconds wait);
    FakeReply &heldUntilReleased();
};

// A request as the fake backend received it.
struct FakeRequest
{
    QByteArray method;
    QString path;       // percent-decoded
    QByteArray rawPath; // as sent on the request line
    QUrlQuery query;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Empty when absent; names compare without case.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    QString queryValue(const QString &key) const;
    QJsonValue json() const;
};

// A backend on 127.0.0.1 (a port the kernel picks) that answers scripted routes over real HTTP
// and records every request. Unknown routes answer 404.
class FakeBackend : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(const FakeRequest &)>;
    // https serves the certificate in local/, which a client accepts only after
    // trustFakeBackendCertificate().
    enum class Scheme { http, https };

    explicit FakeBackend(QObject *parent = nullptr);
    explicit FakeBackend(Scheme scheme, QObject *parent = nullptr);
    // On a port of 127.0.0.1 named by the caller (http); when it cannot be had, isListening() is
    // false and the reason is in listenError().
    FakeBackend(quint16 port, QObject *parent);
    ~FakeBackend() override;

    bool isListening() const { return m_port != 0; }
    QString listenError() const { return m_listenError; }

    QUrl baseUrl() const;
    // baseUrl() followed by `path`, as text.
    QString url(const QString &path) const;
    quint16 port() const { return m_port; }

    // An empty method matches any; a path ending in "*" matches every path that starts with the rest.
    void route(const QByteArray &method, const QString &path, FakeReply reply);
    void route(const QByteArray &method, const QString &path, Handler handler);
    // Answers only what no other route matches, whenever the others were added.
    void fallbackRoute(const QByteArray &method, const QString &path, Handler handler);
    // Wins over the scripted routes until reset().
    void overrideRoute(const QByteArray &method, const QString &path, FakeReply reply);
    void overrideRoute(const QByteArray &method, const QString &path, Handler handler);

    // Between tests: drops the recorded requests, the overrides, the replies still waiting and the
    // held connections. The scripted routes stay.
    void reset();
    void clearRoutes();

    // Writes the answers held by heldUntilReleased(), in the order their requests came; returns
    // how many went out.
    int releaseHeld();
    int heldCount() const;

    // From now on the requests are answered on a thread of the backend's own, so a benchmark's
    // figures hold the program's work and not the fake's. The handlers then run on that thread:
    // change what they read only while no request is on its way. The recorded requests and the
    // routes may still be read and set from here. Call it while no request is on its way.
    void serveOnOwnThread();

    // A long-running server keeps no record of what it answered (requests() then stays empty).
    void setRecordingRequests(bool recording) { m_recording = recording; }
    // Changes every request before it is recorded, answered or observed.
    void setRequestFilter(std::function<void(FakeRequest &)> filter) { m_filter = std::move(filter); }
    // Called with every request and its answer, once the answer is chosen.
    void setAnswerObserver(std::function<void(const FakeRequest &, const FakeReply &)> observer)
    {
        m_observer = std::move(observer);
    }
    // The answer the routes give `request`, as if it had arrived, without telling the observer.
    FakeReply replay(const FakeRequest &request);

    QList<FakeRequest> requests() const;
    FakeRequest lastRequest() const;
    int requestCount(const QByteArray &method, const QString &path) const;

    // A port on 127.0.0.1 where nothing listens; it stays bound, unlistened, for the process.
    static quint16 refusedPort();
    static QUrl refusedUrl();

Q_SIGNALS:
    void requestReceived();

private:
    class Server;
    struct Route
    {
        QByteArray method;
        QString path;
        Handler handler;
        bool matches(const QByteArray &method, const QString &path) const;
    };

    // Records the request and picks its answer.
    FakeReply answer(const FakeRequest &request);
    // Runs `work` on the thread that answers (at once when that is this one).
    void onServerThread(const std::function<void()> &work);
    void dropWaitingReplies();

    std::unique_ptr<Server> m_server;
    std::unique_ptr<QThread> m_thread;
    // Guards what both threads touch once the backend answers on its own.
    mutable QRecursiveMutex m_mutex;
    Scheme m_scheme = Scheme::http;
    quint16 m_port = 0;
    QString m_listenError;
    bool m_recording = true;
    std::function<void(const FakeRequest &, const FakeReply &)> m_observer;
    std::function<void(FakeRequest &)> m_filter;
    QList<Route> m_routes;
    QList<Route> m_overrides;
    QList<FakeRequest> m_requests;
    QList<QPointer<QTimer>> m_pendingReplies;
    QList<QPointer<QTcpSocket>> m_heldSockets;
    QList<std::function<void()>> m_heldReplies;
};

// Adds the certificate of the https FakeBackend to the default CA list of this test process, so
// the app's ordinary TLS checks accept it (for 127.0.0.1 only). The app itself has no switch that
// weakens TLS.
void trustFakeBackendCertificate();

// Accepts TCP connections on 127.0.0.1 and never reads or answers: for time-outs. The kernel's
// buffers fill up as nothing is read, so a large upload stalls too.
class SilentServer : public QObject
{
    Q_OBJECT
public:
    explicit SilentServer(QObject *parent = nullptr);
    ~SilentServer() override;

    QUrl baseUrl() const;
    int connectionCount() const;
    void closeConnections();

Q_SIGNALS:
    void connectionAccepted();

private:
    class Listener;
    std::unique_ptr<Listener> m_listener;
};

// Answers every request on 127.0.0.1 with a streamed body: the status line and headers at once,
// then the body dripped a few bytes at a time or flooded as fast as the client takes it. For the
// limits on a request's time and size. The connection closes when the body is complete.
class StreamingServer : public QObject
{
    Q_OBJECT
public:
    enum class Mode { drip, flood };

    struct Script
    {
        Mode mode = Mode::drip;
        int status = 200;
        // The whole body; without a declared length the end of the connection ends it.
        qint64 bodyBytes = 1024;
        bool declareLength = true;
        // Drip: one byte per interval.
        std::chrono::milliseconds interval{100};
    };

    explicit StreamingServer(Script script, QObject *parent = nullptr);
    ~StreamingServer() override;

    QUrl baseUrl() const;
    int requestCount() const { return m_requests; }
    // Body bytes handed to the connections so far.
    qint64 bodyBytesSent() const { return m_sent; }
    // Whether every connection is closed (by either side).
    bool idle() const;

private:
    class Connection;
    void accept();

    Script m_script;
    std::unique_ptr<QObject> m_listener;
    int m_requests = 0;
    qint64 m_sent = 0;
    QList<QPointer<QTcpSocket>> m_sockets;
};

