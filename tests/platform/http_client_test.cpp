/*
 * Tests HttpClient, which runs requests through a chain of interceptors, and the plain client,
 * which has none, mostly against local servers. A fake backend answers by route and records what
 * arrived, while silent and streaming servers provide stalls, drips and floods. Many tests are
 * table-driven: a _data method supplies the rows, and failureOf turns a thrown HttpException into
 * a value that can be compared with the expected outcome. The backend is shared by the whole
 * class, with its routes cleared before each test.
 */
#include "platform/http_client.h"
#include "platform/plain_http_client.h"

#include "await_task.h"
#include "local/fake_backend.h"
#include "log_capture.h"
#include "test_environment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include <unistd.h>
#include <zlib.h>

using namespace std::chrono_literals;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature and GCC through __SANITIZE_ADDRESS__. The two
// conditions are nested because a preprocessor without __has_feature could not parse the call in
// the same line as the defined() check.
#define KESTROVA_HTTP_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(KESTROVA_HTTP_TEST_ASAN)
// Read by the flood test, which leaves out its resident memory check under AddressSanitizer.
constexpr bool kHttpTestUnderAsan = true;
#else
constexpr bool kHttpTestUnderAsan = false;
#endif

namespace {
// `size` zero bytes as one gzip member, compressed a megabyte at a time (about a thousandth of
// the size on the wire).
QByteArray gzipOfZeros(qint64 size)
{
    // Zeroed, so that the allocator fields are null and zlib uses its default allocation
    // functions.
    z_stream stream{};
    // 15 is the largest window, and adding 16 makes zlib write a gzip wrapper instead of its own.
    // If the setup fails the result is empty.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // The same megabyte of zeros is fed again in every round, so the input takes 1 MiB of memory
    // even for a 1 GiB stream.
    const QByteArray zeros(1024 * 1024, '\0');
    QByteArray out;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    // The round that covers the rest is the last one. For 2.5 MiB the rounds feed 1, 1 and 0.5
    // MiB; for exactly 1 MiB the first round is already the last, so the stream is finished along
    // with its data.
    for (qint64 left = size; left >= 0; left -= zeros.size()) {
        const bool last = left <= zeros.size();
        // zlib declares its input pointer without const by default, although deflate just reads
        // from it. The cast drops const for that declaration and nothing is written through it.
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        stream.avail_in = uInt(std::min<qint64>(left, zeros.size()));
        // A completely filled chunk means that deflate may hold more output, so it is called
        // again. Space left over means that this round's input is used up or, with Z_FINISH, that
        // the stream is complete.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(chunk.data());
            stream.avail_out = uInt(chunk.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            // avail_out is the space left, so the difference is what this call produced: 65536 -
            // 65000 gives 536 bytes.
            out.append(chunk.constData(), chunk.size() - stream.avail_out);
        } while (stream.avail_out == 0);
        if (last)
            break;
    }
    deflateEnd(&stream);
    return out;
}

// Gives the exception, or nothing when the task succeeded, in which case the result is dropped.
// Exceptions of other types pass through and fail the test. timeoutMs limits the test's waiting
// and is separate from the client's own limits.
template<typename T>
std::optional<HttpException> failureOf(QCoro::Task<T> task, int timeoutMs = 10000)
{
    try {
        awaitTask(std::move(task), timeoutMs);
    } catch (const HttpException &e) {
        return e;
    }
    return std::nullopt;
}

// Writes "<name>:<hook>" into a shared log and answers as scripted (by default: pass on).
class ScriptedInterceptor : public HttpInterceptor
{
public:
    // The log is shared so that several interceptors can write into one list, whose order then
    // shows the order in which the hooks ran.
    ScriptedInterceptor(QString name, std::shared_ptr<QStringList> log) : m_name(std::move(name)), m_log(std::move(log)) {}

    // An empty function means that the hook passes its argument on unchanged, so a test sets just
    // the hooks it wants to script.
    std::function<HttpRequestStep(HttpRequestOptions)> request;
    std::function<HttpResponseStep(HttpResponse)> response;
    std::function<HttpErrorStep(HttpException)> error;

    QCoro::Task<HttpRequestStep> onRequest(HttpRequestOptions options) override
    {
        // Logged before the script runs, so that a hook which throws has still left its entry.
        m_log->append(m_name + QStringLiteral(":request"));
        co_return request ? request(std::move(options)) : HttpRequestStep::next(std::move(options));
    }
    QCoro::Task<HttpResponseStep> onResponse(HttpResponse answer) override
    {
        m_log->append(m_name + QStringLiteral(":response"));
        co_return response ? response(std::move(answer)) : HttpResponseStep::next(std::move(answer));
    }
    QCoro::Task<HttpErrorStep> onError(HttpException failure) override
    {
        // The status is part of the entry, as in "a:error:500", so a test can tell which failure
        // reached the hook.
        m_log->append(m_name + QStringLiteral(":error:") + QString::number(failure.statusCode()));
        co_return error ? error(std::move(failure)) : HttpErrorStep::next(std::move(failure));
    }

private:
    QString m_name;
    std::shared_ptr<QStringList> m_log;
};

// On a 401, retries once through the same client with a fresh token.
class RetryWithFreshToken : public HttpInterceptor
{
public:
    // A plain pointer without ownership: the client has to outlive its requests here and stay at
    // the same address. The interceptor is itself held by that client, so owning it in return
    // would form a cycle.
    explicit RetryWithFreshToken(HttpClient *client) : m_client(client) {}

    QCoro::Task<HttpErrorStep> onError(HttpException failure) override
    {
        // The retry goes through the same interceptors, so a second 401 comes back to this hook.
        // The authRetried mark on the request makes it pass that one on; without it, a server that
        // keeps refusing would be asked again and again.
        if (failure.statusCode() != 401 || failure.requestOptions().extra.value(QStringLiteral("authRetried")).toBool())
            co_return HttpErrorStep::next(std::move(failure));
        // Works on a copy of the failed request, so address, body and other options stay the same
        // and just the token and the mark differ.
        HttpRequestOptions retry = failure.requestOptions();
        retry.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer fresh"));
        retry.extra.insert(QStringLiteral("authRetried"), true);
        // Carries the retry's own failure out of the handler. It replaces the first one, so the
        // caller learns how the repeated request ended.
        std::optional<HttpException> retryFailure;
        try {
            co_return HttpErrorStep::resolve(co_await m_client->fetch(retry));
        } catch (const HttpException &e) {
            retryFailure = e;
        }
        co_return HttpErrorStep::next(*retryFailure);
    }

private:
    HttpClient *m_client;
};

// The resident memory of this process, from /proc.
qint64 residentBytes()
{
    // The second field of statm is the number of resident pages, so it is multiplied by the page
    // size: 2560 pages of 4096 bytes are 10 MiB. When the file cannot be opened or split the
    // result is 0.
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Fills both the bytes and the decoded data, as a received text answer would have them. The tests
// use statuses that their routes do not send, 299 and 203, so the status shows that the answer
// came from an interceptor.
HttpResponse madeUpResponse(int status, const QString &text)
{
    HttpResponse response;
    response.statusCode = status;
    response.body = text.toUtf8();
    response.data = text;
    return response;
}
} // namespace

class HttpClientTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<FakeBackend> m_backend;

    // The 5 second receive limit is shorter than the 10 seconds failureOf waits, so a request that
    // hangs by mistake ends with the client's own error rather than the test's.
    HttpClient makeClient(const QString &basePath = {}) const
    {
        HttpBaseOptions options;
        options.baseUrl = m_backend->url(basePath);
        options.receiveTimeout = 5s;
        return HttpClient(options);
    }

private Q_SLOTS:
    // Made once and used by every test in the class; init() clears its routes so that none is left
    // over from the test before.
    void initTestCase() { m_backend = std::make_unique<FakeBackend>(); }
    void init() { m_backend->clearRoutes(); }
    void cleanupTestCase() { m_backend.reset(); }

    void statusAndDecodedBody_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("responseType");
        QTest::addColumn<QVariant>("expectedData");

        // The enum travels through the table as an int, and the test turns it back into a
        // HttpResponseType.
        const auto json = int(HttpResponseType::json);
        QTest::newRow("200 json") << 200 << QByteArray(R"({"name":"Ada"})") << QByteArray("application/json") << json
                                  << QVariant(QJsonValue(QJsonObject{{QStringLiteral("name"), QStringLiteral("Ada")}}));
        QTest::newRow("401 json") << 401 << QByteArray(R"({"error":"expired"})") << QByteArray("application/json") << json
                                  << QVariant(QJsonValue(QJsonObject{{QStringLiteral("error"), QStringLiteral("expired")}}));
        QTest::newRow("500 text") << 500 << QByteArray("Server exploded") << QByteArray("text/plain") << json
                                  << QVariant(QStringLiteral("Server exploded"));
        // The requested response type decides on the decoding, not the Content-Type: "42" sent as
        // text/plain still arrives as the JSON number 42.
        QTest::newRow("json scalar without json type") << 200 << QByteArray("42") << QByteArray("text/plain") << json
                                                       << QVariant(QJsonValue(42));
        // A body that does not parse falls back to its text instead of causing a second error, so
        // the status of the answer is still what the caller sees.
        QTest::newRow("broken json stays text") << 502 << QByteArray(R"({"half":)") << QByteArray("application/json") << json
                                                << QVariant(QStringLiteral(R"({"half":)"));
        QTest::newRow("plain type") << 200 << QByteArray(R"({"a":1})") << QByteArray("application/json")
                                    << int(HttpResponseType::plain) << QVariant(QStringLiteral(R"({"a":1})"));
        QTest::newRow("bytes type") << 200 << QByteArray("\x01\x02", 2) << QByteArray("application/octet-stream")
                                    << int(HttpResponseType::bytes) << QVariant(QByteArray("\x01\x02", 2));
        // An empty body gives an invalid QVariant, neither an empty string nor a JSON null.
        QTest::newRow("204 empty") << 204 << QByteArray() << QByteArray() << json << QVariant();
    }

    void statusAndDecodedBody()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, responseType);
        QFETCH(QVariant, expectedData);
        m_backend->route("GET", QStringLiteral("/v1/thing"), FakeReply::raw(body, contentType, status));
        HttpClient client = makeClient(QStringLiteral("/v1"));
        HttpRequestOptions options;
        options.responseType = HttpResponseType(responseType);

        std::optional<HttpResponse> response;
        // A failure status arrives as an exception that carries the response. Both ways store it
        // in the same variable, so the checks below cover success and failure alike. The border is
        // 300: 204 returns and 401 throws.
        try {
            response = awaitTask(client.get(QStringLiteral("/thing"), options));
            QVERIFY2(status < 300, "a failure status must not count as success");
        } catch (const HttpException &e) {
            QVERIFY2(status >= 300, qPrintable(e.toString()));
            QCOMPARE(e.kind(), HttpErrorKind::badResponse);
            QVERIFY(e.response().has_value());
            response = e.response();
        }
        QCOMPARE(response->statusCode, status);
        QCOMPARE(response->body, body);
        QCOMPARE(response->data, expectedData);
        // The request keeps the path as the caller gave it, "/thing", without the "/v1" that came
        // from the base address.
        QCOMPARE(response->request.path, QStringLiteral("/thing"));
    }

    // The plain client treats a 503 as an ordinary answer, where HttpClient would throw. It still
    // throws when no answer came at all, as the refused connection shows.
    void plainClientReturnsAnyStatus()
    {
        m_backend->route("GET", QStringLiteral("/healthz"), FakeReply::raw("down", "text/plain", 503));
        PlainHttpClient plain;
        const HttpResponse response = awaitTask(plain.get(m_backend->url(QStringLiteral("/healthz"))));
        QCOMPARE(response.statusCode, 503);
        QCOMPARE(response.text(), QStringLiteral("down"));

        const auto failure = failureOf(plain.get(FakeBackend::refusedUrl().toString()));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpErrorKind::connectionError);
    }

    void receiveTimeout_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("expectTimeout");
        // Two kinds of silence are told apart: a server that is no HTTP backend at all and a fake
        // backend whose route hangs. The delay has no effect in this first row.
        QTest::newRow("silent server") << "silent" << 0 << true;
        QTest::newRow("route never answers") << "fake" << -1 << true;
        QTest::newRow("answer later than the limit") << "fake" << 1500 << true;
        QTest::newRow("answer within the limit") << "fake" << 50 << false;
    }

    void receiveTimeout()
    {
        QFETCH(QString, server);
        QFETCH(int, delayMs);
        QFETCH(bool, expectTimeout);
        SilentServer silent;
        // A negative delay stands for a route that never answers, since there is no length of time
        // that would express it.
        FakeReply reply = delayMs < 0 ? FakeReply::hang() : FakeReply::raw("ok").after(std::chrono::milliseconds(delayMs));
        m_backend->route("GET", QStringLiteral("/slow"), reply);

        HttpBaseOptions options;
        options.baseUrl = server == QLatin1String("silent") ? silent.baseUrl().toString() : m_backend->url({});
        // Lies between the two delays of the table, so the answer after 50 ms gets through and the
        // one after 1500 ms comes too late.
        options.receiveTimeout = 300ms;
        HttpClient client(options);
        QElapsedTimer clock;
        clock.start();
        const auto failure = failureOf(client.get(QStringLiteral("/slow")));
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(failure.has_value(), expectTimeout);
        if (expectTimeout) {
            QCOMPARE(failure->kind(), HttpErrorKind::receiveTimeout);
            QVERIFY(!failure->response());
            // The lower bound leaves 10 ms for a timer that fires slightly early. The upper bound
            // stays below the 1500 ms of the late answer, so it must have been the limit that
            // ended the wait and not the answer.
            QVERIFY2(elapsed >= 290 && elapsed < 1400, qPrintable(QString::number(elapsed)));
        }
    }

    void stalledUploadHitsSendTimeout()
    {
        SilentServer silent;
        HttpBaseOptions options;
        options.baseUrl = silent.baseUrl().toString();
        options.sendTimeout = 300ms;
        HttpClient client(options);
        // Far more than the loopback buffers take while nobody reads.
        const QByteArray big(64 * 1024 * 1024, 'x');
        // The upload can stall only while the body is still being sent, so the size of the body is
        // what makes this a send timeout rather than a receive timeout.
        const auto failure = failureOf(client.post(QStringLiteral("/upload"), big));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpErrorKind::sendTimeout);
    }

    void refusedConnectionIsConnectionError()
    {
        HttpBaseOptions options;
        options.baseUrl = FakeBackend::refusedUrl().toString();
        // A refusal is reported at once by the system, so it has to come out as a connection error
        // and not as this limit running out.
        options.connectTimeout = 2s;
        HttpClient client(options);
        const auto failure = failureOf(client.get(QStringLiteral("/x")));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpErrorKind::connectionError);
        QVERIFY(!failure->response());
        // Without a response there is no status, and the error reports 0 instead.
        QCOMPARE(failure->statusCode(), 0);
    }

    // Error and response hooks run in the same order as request hooks, first added first. They do
    // not unwind in reverse as in some other interceptor designs.
    void interceptorsRunInListOrder_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("success") << 200
                                 << QStringList{"a:request", "b:request", "c:request", "a:response", "b:response", "c:response"};
        QTest::newRow("failure") << 500
                                 << QStringList{"a:request", "b:request", "c:request", "a:error:500", "b:error:500", "c:error:500"};
    }

    void interceptorsRunInListOrder()
    {
        QFETCH(int, status);
        QFETCH(QStringList, expected);
        // The route takes its status from one request header and its body from another, so one
        // handler serves both the success row and the failure row.
        m_backend->route("GET", QStringLiteral("/order"), [](const FakeRequest &request) {
            return FakeReply::raw(request.header("X-Trail"), "text/plain", request.header("X-Status").toInt());
        });
        auto log = std::make_shared<QStringList>();
        HttpClient client = makeClient();
        for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
            auto interceptor = std::make_shared<ScriptedInterceptor>(name, log);
            // Each request hook sees the changes of the ones before it.
            interceptor->request = [name](HttpRequestOptions options) {
                // The trail grows from "" to "a", "ab" and "abc". The server receiving "abc"
                // proves both the order and that the changes are handed on from hook to hook.
                options.headers.set(QStringLiteral("X-Trail"), options.headers.value(QStringLiteral("X-Trail")) + name);
                return HttpRequestStep::next(std::move(options));
            };
            client.addInterceptor(interceptor);
        }
        HttpRequestOptions options;
        options.headers.set(QStringLiteral("X-Status"), QString::number(status));
        const auto failure = failureOf(client.get(QStringLiteral("/order"), options));
        // The list has to match exactly, so a hook that ran twice, or an error hook that ran after
        // a success, would show up here.
        QCOMPARE(*log, expected);
        QCOMPARE(m_backend->lastRequest().header("X-Trail"), QByteArray("abc"));
        QCOMPARE(failure.has_value(), status >= 300);
    }

    void errorInterceptorRetriesThroughSameClient_data()
    {
        QTest::addColumn<bool>("serverAcceptsFreshToken");
        QTest::newRow("retry succeeds") << true;
        QTest::newRow("retry refused too") << false;
    }

    void errorInterceptorRetriesThroughSameClient()
    {
        QFETCH(bool, serverAcceptsFreshToken);
        // Accepts the fresh token in one row and refuses every token in the other, which leads to
        // a second 401 after the retry.
        m_backend->route("GET", QStringLiteral("/me"), [serverAcceptsFreshToken](const FakeRequest &request) {
            if (serverAcceptsFreshToken && request.header("Authorization") == "Bearer fresh")
                return FakeReply::json(QJsonObject{{QStringLiteral("id"), 7}});
            return FakeReply::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("expired")}}, 401);
        });
        HttpClient client = makeClient();
        auto log = std::make_shared<QStringList>();
        // Added before "after", so the retry gets hold of the first failure before "after" can see
        // it. It keeps the address of client, which therefore must not be moved afterwards.
        client.addInterceptor(std::make_shared<RetryWithFreshToken>(&client));
        client.addInterceptor(std::make_shared<ScriptedInterceptor>(QStringLiteral("after"), log));
        HttpRequestOptions options;
        options.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer stale"));

        std::optional<HttpResponse> response;
        std::optional<HttpException> failure;
        try {
            response = awaitTask(client.get(QStringLiteral("/me"), options));
        } catch (const HttpException &e) {
            failure = e;
        }
        const QList<FakeRequest> requests = m_backend->requests();
        // One original request and one retry. In the refused row, this exact count also proves
        // that the second 401 did not lead to a third request.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).header("Authorization"), QByteArray("Bearer stale"));
        QCOMPARE(requests.at(1).header("Authorization"), QByteArray("Bearer fresh"));
        if (serverAcceptsFreshToken) {
            QVERIFY(response);
            QCOMPARE(response->statusCode, 200);
            QCOMPARE(response->json().toObject().value(QStringLiteral("id")).toInt(), 7);
            // The response belongs to the retried request, which is why its options carry the mark
            // the caller never set.
            QVERIFY(response->request.extra.value(QStringLiteral("authRetried")).toBool());
            // The first failure was settled by the retry before reaching "after".
            QCOMPARE(*log, (QStringList{"after:request", "after:request", "after:response"}));
        } else {
            QVERIFY(failure);
            QCOMPARE(failure->statusCode(), 401);
            // The error the caller gets is that of the retry, recognised by the mark, and not the
            // first 401.
            QVERIFY(failure->requestOptions().extra.value(QStringLiteral("authRetried")).toBool());
        }
    }

    void requestInterceptorOutcomes_data()
    {
        QTest::addColumn<QString>("outcome");
        // Both counts are those of the "later" interceptor, the one added after the gate that
        // decides the outcome.
        QTest::addColumn<int>("errorHooks");
        QTest::addColumn<int>("responseHooks");
        QTest::newRow("reject reaches the caller directly") << "reject" << 0 << 0;
        QTest::newRow("reject through following error hooks") << "rejectFollowing" << 1 << 0;
        QTest::newRow("resolve answers without the network") << "resolve" << 0 << 0;
        QTest::newRow("throw goes through error hooks") << "throw" << 1 << 0;
    }

    void requestInterceptorOutcomes()
    {
        QFETCH(QString, outcome);
        QFETCH(int, errorHooks);
        QFETCH(int, responseHooks);
        // The route would answer if the request went out. The empty request log checked below
        // therefore shows that the gate stopped it.
        m_backend->route("GET", QStringLiteral("/x"), FakeReply::raw("network"));
        HttpClient client = makeClient();
        auto log = std::make_shared<QStringList>();
        // The gate gets a log of its own that nobody reads, so its entries do not mix with those
        // counted for "later".
        auto gate = std::make_shared<ScriptedInterceptor>(QStringLiteral("gate"), std::make_shared<QStringList>());
        gate->request = [outcome](HttpRequestOptions options) {
            if (outcome == QLatin1String("resolve"))
                return HttpRequestStep::resolve(madeUpResponse(299, QStringLiteral("from gate")));
            if (outcome == QLatin1String("throw"))
                throw StateError(QStringLiteral("gate broke"));
            HttpException refusal(HttpErrorKind::cancel, options, std::nullopt, QStringLiteral("gate says no"));
            // The second argument decides whether the rejection still goes through the error hooks
            // of the following interceptors or straight to the caller.
            return HttpRequestStep::reject(refusal, outcome == QLatin1String("rejectFollowing"));
        };
        client.addInterceptor(gate);
        client.addInterceptor(std::make_shared<ScriptedInterceptor>(QStringLiteral("later"), log));

        std::optional<HttpResponse> response;
        std::optional<HttpException> failure;
        try {
            response = awaitTask(client.get(QStringLiteral("/x")));
        } catch (const HttpException &e) {
            failure = e;
        }
        QVERIFY(m_backend->requests().isEmpty());
        QCOMPARE(log->filter(QStringLiteral(":error")).size(), errorHooks);
        QCOMPARE(log->filter(QStringLiteral(":response")).size(), responseHooks);
        // The "later" request hook stays unused in all four outcomes, because the gate does not
        // hand the request on in any of them.
        QCOMPARE(log->filter(QStringLiteral(":request")).size(), 0);
        if (outcome == QLatin1String("resolve")) {
            QVERIFY(response);
            QCOMPARE(response->statusCode, 299);
            QCOMPARE(response->text(), QStringLiteral("from gate"));
        } else if (outcome == QLatin1String("throw")) {
            QVERIFY(failure);
            // An exception of another type thrown by a hook is wrapped as an HttpException of kind
            // unknown. The original stays reachable as its cause, and asking for a type that is
            // not in it finds nothing.
            QCOMPARE(failure->kind(), HttpErrorKind::unknown);
            QVERIFY(failure->findCause<StateError>());
            QCOMPARE(failure->findCause<StateError>()->message(), QStringLiteral("gate broke"));
            QVERIFY(!failure->findCause<TimeoutException>());
        } else {
            QVERIFY(failure);
            QCOMPARE(failure->kind(), HttpErrorKind::cancel);
            QCOMPARE(failure->errorMessage(), QStringLiteral("gate says no"));
        }
    }

    void responseAndErrorInterceptorOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("expectedStatus"); // of the response the caller gets; 0: the caller gets an error
        QTest::addColumn<QString>("expectedMessage");
        QTest::addColumn<QStringList>("laterHooks");
        QTest::newRow("response next") << 200 << "next" << 200 << "" << QStringList{"later:request", "later:response"};
        // Resolving in a response hook settles the answer: "later" has its request entry from the
        // way out but no response entry.
        QTest::newRow("response resolve skips the rest") << 200 << "resolve" << 203 << "" << QStringList{"later:request"};
        QTest::newRow("response reject to caller") << 200 << "reject" << 0 << "refused answer" << QStringList{"later:request"};
        // "later" logs error:500 although the error was replaced, because the replacement keeps
        // the original response and just changes the message.
        QTest::newRow("error next with a new error") << 500 << "next" << 0 << "replaced" << QStringList{"later:request", "later:error:500"};
        QTest::newRow("error resolve") << 500 << "resolve" << 203 << "" << QStringList{"later:request"};
        QTest::newRow("error reject skips the rest") << 500 << "reject" << 0 << "replaced" << QStringList{"later:request"};
    }

    void responseAndErrorInterceptorOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QString, outcome);
        QFETCH(int, expectedStatus);
        QFETCH(QString, expectedMessage);
        QFETCH(QStringList, laterHooks);
        m_backend->route("GET", QStringLiteral("/x"), FakeReply::raw("body", "text/plain", status));
        HttpClient client = makeClient();
        auto log = std::make_shared<QStringList>();
        auto first = std::make_shared<ScriptedInterceptor>(QStringLiteral("first"), std::make_shared<QStringList>());
        // Both hooks are scripted with the same outcome. The status of the row decides which one
        // runs: 200 leads to this one and 500 to the error hook below.
        first->response = [outcome](HttpResponse response) {
            if (outcome == QLatin1String("resolve"))
                return HttpResponseStep::resolve(madeUpResponse(203, QStringLiteral("settled")));
            if (outcome == QLatin1String("reject"))
                return HttpResponseStep::reject(HttpException(HttpErrorKind::badResponse, response.request, response,
                                                              QStringLiteral("refused answer")));
            return HttpResponseStep::next(std::move(response));
        };
        first->error = [outcome](HttpException error) {
            HttpException replaced(error.kind(), error.requestOptions(), error.response(), QStringLiteral("replaced"));
            if (outcome == QLatin1String("resolve"))
                return HttpErrorStep::resolve(madeUpResponse(203, QStringLiteral("settled")));
            if (outcome == QLatin1String("reject"))
                return HttpErrorStep::reject(replaced);
            return HttpErrorStep::next(replaced);
        };
        client.addInterceptor(first);
        client.addInterceptor(std::make_shared<ScriptedInterceptor>(QStringLiteral("later"), log));

        std::optional<HttpResponse> response;
        std::optional<HttpException> failure;
        try {
            response = awaitTask(client.get(QStringLiteral("/x")));
        } catch (const HttpException &e) {
            failure = e;
        }
        QCOMPARE(*log, laterHooks);
        // 0 marks the rows that end in an error, so the message is compared there and the status
        // in the others.
        if (expectedStatus) {
            QVERIFY(response);
            QCOMPARE(response->statusCode, expectedStatus);
        } else {
            QVERIFY(failure);
            QCOMPARE(failure->errorMessage(), expectedMessage);
        }
    }

    void redirects_data()
    {
        QTest::addColumn<QString>("client");   // "http" or "plain"
        QTest::addColumn<int>("follow");       // -1: left unset
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("target");   // "same" origin or an "other" port
        QTest::addColumn<QString>("arrivedAt"); // where the request ended: "none", "same" or "other"
        QTest::addColumn<QString>("method");    // of the followed request
        QTest::addColumn<bool>("credentials");  // Authorization and Cookie went along
        QTest::addColumn<bool>("body");

        // Redirects have to be asked for. Until then the 307 itself is the answer, and the other
        // server sees no request.
        QTest::newRow("not followed unless asked") << "http" << -1 << 307 << "other" << "none" << "" << false << false;
        QTest::newRow("plain client: not followed unless asked") << "plain" << -1 << 307 << "other" << "none" << "" << false << false;
        // 307 keeps the method and the body. On the same origin the credentials go along as well.
        QTest::newRow("same origin keeps credentials and body") << "http" << 1 << 307 << "same" << "same" << "POST" << true << true;
        // The method stays POST, but Authorization, Cookie and the body are held back, because the
        // first server would otherwise decide who receives them.
        QTest::newRow("other origin gets neither") << "http" << 1 << 307 << "other" << "other" << "POST" << false << false;
        QTest::newRow("plain client, other origin") << "plain" << 1 << 308 << "other" << "other" << "POST" << false << false;
        // 303 asks for the result to be fetched with GET, so the body is dropped even on the same
        // origin, while the credentials may stay.
        QTest::newRow("303 fetches the result with GET") << "http" << 1 << 303 << "same" << "same" << "GET" << true << false;
    }

    void redirects()
    {
        QFETCH(QString, client);
        QFETCH(int, follow);
        QFETCH(int, status);
        QFETCH(QString, target);
        QFETCH(QString, arrivedAt);
        QFETCH(QString, method);
        QFETCH(bool, credentials);
        QFETCH(bool, body);
        // Another port of the same host is another origin.
        FakeBackend other;
        // A reference, so that for "same" the redirect leads back to the backend that sent it, and
        // the later checks look into the right request log.
        FakeBackend &destination = target == QLatin1String("same") ? *m_backend : other;
        m_backend->route("POST", QStringLiteral("/start"), FakeReply::redirect(destination.url(QStringLiteral("/target")), status));
        // Registered with an empty method, because the followed request may arrive as a POST or as
        // a GET depending on the status.
        destination.route("", QStringLiteral("/target"), FakeReply::raw("arrived"));

        HttpRequestOptions request = HttpRequestOptions::plain(
            "POST", m_backend->url(QStringLiteral("/start")),
            HttpHeaders{{QStringLiteral("Authorization"), QStringLiteral("Bearer secret-token")},
                        {QStringLiteral("Cookie"), QStringLiteral("session=cookie-secret")}},
            QJsonObject{{QStringLiteral("password"), QStringLiteral("hunter2")}});
        // For -1 the option is left untouched, so those rows test the default of the client and
        // not an explicit false.
        if (follow >= 0)
            request.followRedirects = follow == 1;
        // 3xx counts as an answer here, so both clients hand it back the same way.
        request.validateStatus = [](int code) { return code < 400; };
        // The request holds a whole address, so HttpClient goes to it directly and both clients
        // send the same request.
        const HttpResponse response = client == QLatin1String("plain") ? awaitTask(PlainHttpClient().send(request))
                                                                        : awaitTask(makeClient().fetch(request));

        if (arrivedAt == QLatin1String("none")) {
            QCOMPARE(response.statusCode, status);
            // The unfollowed answer still names its target, so a caller can decide for itself
            // whether to go there.
            QCOMPARE(response.headers.value(QStringLiteral("location")), other.url(QStringLiteral("/target")));
            QVERIFY(other.requests().isEmpty());
            return;
        }
        QCOMPARE(response.statusCode, 200);
        QCOMPARE(response.text(), QStringLiteral("arrived"));
        QCOMPARE(response.url, QUrl(destination.url(QStringLiteral("/target"))));
        // The caller's own request comes back with the answer, for interceptors that retry it.
        QCOMPARE(response.request.path, m_backend->url(QStringLiteral("/start")));
        const FakeRequest arrived = destination.lastRequest();
        QCOMPARE(arrived.path, QStringLiteral("/target"));
        QCOMPARE(arrived.method, method.toLatin1());
        QCOMPARE(arrived.hasHeader("Authorization"), credentials);
        QCOMPARE(arrived.hasHeader("Cookie"), credentials);
        // Looks for the password inside the raw body, which covers the body having been sent in
        // whatever form.
        QCOMPARE(arrived.body.contains("hunter2"), body);
    }

    void redirectLoopEnds()
    {
        m_backend->route("GET", QStringLiteral("/loop"), FakeReply::redirect(QStringLiteral("/loop"), 302));
        HttpRequestOptions options;
        options.followRedirects = true;
        const auto failure = failureOf(makeClient().get(QStringLiteral("/loop"), options));
        QVERIFY(failure);
        QCOMPARE(failure->errorMessage(), QStringLiteral("Too many redirects"));
        // The first request comes on top of the allowed redirects: a limit of 5, for example,
        // would give 6 requests, with the redirect in the sixth answer refused.
        QCOMPARE(m_backend->requests().size(), HttpDefaults::maxRedirects + 1);
    }

    // A server dripping its answer keeps the receive limit from ever passing; the whole-request
    // limit still ends it.
    void dripEndsAtTheDeadline_data()
    {
        QTest::addColumn<QString>("client");
        QTest::newRow("interceptor client") << "http";
        QTest::newRow("plain client") << "plain";
    }

    void dripEndsAtTheDeadline()
    {
        QFETCH(QString, client);
        // The pieces come 50 ms apart, far below the receive limit of 2 seconds, so that limit
        // starts again with each piece. Just the 600 ms for the whole request can end this.
        StreamingServer drip({.mode = StreamingServer::Mode::drip, .bodyBytes = 100, .interval = 50ms});
        HttpRequestOptions request = HttpRequestOptions::plain("GET", drip.baseUrl().toString() + QStringLiteral("/page"), {});
        request.receiveTimeout = 2s;
        request.totalTimeout = 600ms;
        QElapsedTimer clock;
        clock.start();
        const auto failure = client == QLatin1String("plain") ? failureOf(PlainHttpClient().send(request))
                                                               : failureOf(makeClient().fetch(request));
        const qint64 elapsed = clock.elapsed();
        QVERIFY(failure);
        // The deadline is reported with the same kind as a receive timeout. The elapsed time tells
        // them apart: less than 1500 ms is too soon for the 2 second limit.
        QCOMPARE(failure->kind(), HttpErrorKind::receiveTimeout);
        QVERIFY2(elapsed >= 590 && elapsed < 1500, qPrintable(QString::number(elapsed)));
        // Some of the body was sent but not all of it, so the request was cut off in the middle of
        // the answer and neither before nor after it.
        QVERIFY(drip.bodyBytesSent() > 0 && drip.bodyBytesSent() < 100);
        QVERIFY(detail::spinUntil([&] { return drip.idle(); }, 2000));
    }

    // Pins the default limits, so that a change to one of them shows up here, and checks that
    // missing or zero limits are filled in before a request reaches the transport.
    void unsetLimitsAreFinite()
    {
        const HttpBaseOptions base;
        QCOMPARE(base.connectTimeout, 15s);
        QCOMPARE(base.receiveTimeout, 15s);
        QCOMPARE(base.totalTimeout, 60s);
        QCOMPARE(base.maxResponseBytes, qint64(8 * 1024 * 1024));
        QVERIFY(!base.followRedirects);

        // A plain request without limits takes the same ones.
        std::optional<HttpRequestOptions> seen;
        // Stands in for the network while it is in scope. It keeps the request in the form in
        // which the client hands it over, and answers 204, so nothing has to listen at the
        // addresses used below.
        HttpTransportOverride capture([&seen](HttpRequestOptions request) -> QCoro::Task<HttpResponse> {
            seen = request;
            HttpResponse response;
            response.statusCode = 204;
            co_return response;
        });
        awaitTask(PlainHttpClient().get(QStringLiteral("http://127.0.0.1:9/x")));
        QVERIFY(seen);
        // The limits of a request are optional, and reading them directly relies on the client
        // having filled them in. This request was made without any.
        QCOMPARE(*seen->connectTimeout, 15s);
        QCOMPARE(*seen->sendTimeout, 15s);
        QCOMPARE(*seen->receiveTimeout, 15s);
        QCOMPARE(*seen->totalTimeout, 60s);
        QCOMPARE(*seen->maxResponseBytes, HttpDefaults::maxResponseBytes);

        // A zero deadline asks for the client's, never for none.
        HttpRequestOptions zero = HttpRequestOptions::plain("GET", QStringLiteral("http://127.0.0.1:9/x"), {});
        zero.totalTimeout = 0ms;
        awaitTask(PlainHttpClient().send(zero));
        QCOMPARE(*seen->totalTimeout, 60s);
        HttpBaseOptions fiveSeconds;
        fiveSeconds.baseUrl = QStringLiteral("http://127.0.0.1:9");
        // Differs from the general 60 seconds, so the last check can tell that a zero falls back
        // to the limit of this client and not to the general one.
        fiveSeconds.totalTimeout = 5s;
        HttpRequestOptions options;
        options.totalTimeout = 0ms;
        awaitTask(HttpClient(fiveSeconds).get(QStringLiteral("/x"), options));
        QCOMPARE(*seen->totalTimeout, 5s);
    }

    // A flood ends at the size limit, whether the server declares its length or not, and the
    // app's memory stays bounded meanwhile.
    void floodEndsAtTheSizeLimit_data()
    {
        QTest::addColumn<bool>("declareLength");
        QTest::addColumn<int>("status");
        QTest::newRow("declared length, error page") << true << 500;
        QTest::newRow("undeclared length, error page") << false << 500;
        QTest::newRow("undeclared length, success") << false << 200;
    }

    void floodEndsAtTheSizeLimit()
    {
        QFETCH(bool, declareLength);
        QFETCH(int, status);
        // 25 times the default limit of 8 MiB, so a client that read everything would be far above
        // the bounds checked below.
        constexpr qint64 kFlood = 200 * 1024 * 1024;
        StreamingServer flood({.mode = StreamingServer::Mode::flood, .status = status, .bodyBytes = kFlood,
                               .declareLength = declareLength});
        // Measured before the request. Just the growth from here on is compared, because the
        // process already holds memory from the tests before.
        const qint64 rssBefore = residentBytes();
        qint64 rssPeak = rssBefore;
        QTimer sampler;
        // The timer fires because the waiting below runs the event loop. Sampling every 5 ms
        // catches a peak that would be gone again by the time the request has ended.
        connect(&sampler, &QTimer::timeout, &sampler, [&rssPeak] { rssPeak = std::max(rssPeak, residentBytes()); });
        sampler.start(5);

        const auto failure = failureOf(PlainHttpClient().get(flood.baseUrl().toString() + QStringLiteral("/login")), 30000);
        sampler.stop();
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpErrorKind::tooLarge);
        // 8388608 is 8 × 1024 × 1024, the default limit, since this request sets none of its own.
        QCOMPARE(failure->errorMessage(), QStringLiteral("The answer is larger than the limit of 8388608 bytes"));
        // The partial body is not handed over, not even for an error page. The caller learns that
        // the answer was too large but gets no response with it.
        QVERIFY(!failure->response());
        QCOMPARE(flood.requestCount(), 1);
        // The server may have sent more than the client took in, because socket buffers lie in
        // between. The bound leaves room for them and is still far below the 200 MiB on offer.
        QVERIFY2(flood.bodyBytesSent() < 64 * 1024 * 1024, qPrintable(QString::number(flood.bodyBytesSent())));
        // AddressSanitizer keeps freed buffers in quarantine, so there the resident size follows
        // what was read, not what is held; the bytes sent above bound that.
        if (!kHttpTestUnderAsan)
            QVERIFY2(rssPeak - rssBefore < 64 * 1024 * 1024, qPrintable(QString::number(rssPeak - rssBefore)));
        // The connection has to come to an end on the server's side too, which is given up to 5
        // seconds for it.
        QVERIFY(detail::spinUntil([&] { return flood.idle(); }, 5000));
    }

    // An answer that inflates past the size limit ends at the limit, however small it was on the
    // wire and however quickly it came.
    void compressedAnswerEndsAtTheSizeLimit_data()
    {
        // The size after decompression. The limit is held against this size and not against the
        // number of bytes that came over the wire.
        QTest::addColumn<qint64>("inflated");
        QTest::addColumn<qint64>("limit"); // 0: the default
        QTest::newRow("1 GiB, default limit") << (qint64(1) << 30) << qint64(0);
        // The compressed form of 1 GiB, about 1 MiB, is itself larger than this limit of 100 KiB.
        // The row before is the one where just the inflated size is too large.
        QTest::newRow("1 GiB, the request's own limit") << (qint64(1) << 30) << qint64(100 * 1024);
        QTest::newRow("1 MiB, within the limit") << qint64(1024 * 1024) << qint64(0);
    }

    void compressedAnswerEndsAtTheSizeLimit()
    {
        QFETCH(qint64, inflated);
        QFETCH(qint64, limit);
        const QByteArray gzip = gzipOfZeros(inflated);
        // Guards the test's own premise: an empty array would mean that compression failed, and
        // staying under 4 MiB keeps the wire size below the default limit of 8 MiB.
        QVERIFY(gzip.size() > 0 && gzip.size() < 4 * 1024 * 1024);
        m_backend->route("GET", QStringLiteral("/zeros"), FakeReply::raw(gzip, "application/octet-stream").header("Content-Encoding", "gzip"));
        HttpRequestOptions options;
        // Overrides the 5 seconds of makeClient, so that a slow machine still ends at the size
        // limit and not at the time limit.
        options.receiveTimeout = 20s;
        options.responseType = HttpResponseType::bytes;
        if (limit > 0)
            options.maxResponseBytes = limit;
        QElapsedTimer clock;
        clock.start();
        HttpClient client = makeClient();
        const auto failure = failureOf(client.get(QStringLiteral("/zeros"), options), 30000);
        // Taken by the 1 MiB row alone. The request is sent a second time because failureOf drops
        // the answer of a successful task, and here the bytes themselves are compared.
        if (inflated <= HttpDefaults::maxResponseBytes) {
            QVERIFY(!failure);
            const HttpResponse answer = awaitTask(client.get(QStringLiteral("/zeros"), options));
            QCOMPARE(answer.body, QByteArray(inflated, '\0'));
            return;
        }
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpErrorKind::tooLarge);
        // The message names the limit in force: 102400 bytes for the row with its own limit, and
        // the default for the other.
        QCOMPARE(failure->errorMessage(), QStringLiteral("The answer is larger than the limit of %1 bytes")
                                               .arg(limit > 0 ? limit : HttpDefaults::maxResponseBytes));
        // Ending at the limit has to be quick. The bound is also below the 20 second receive
        // limit.
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    }

    void answerWithinItsOwnLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("accepted");
        // The limit is inclusive: 1000 bytes pass a limit of 1000, and a limit of 999 refuses
        // them.
        QTest::newRow("exactly at the limit") << 1000 << true;
        QTest::newRow("one byte over") << 999 << false;
    }

    void answerWithinItsOwnLimit()
    {
        QFETCH(int, limit);
        QFETCH(bool, accepted);
        m_backend->route("GET", QStringLiteral("/file"), FakeReply::raw(QByteArray(1000, 'a')));
        HttpRequestOptions options;
        options.maxResponseBytes = limit;
        const auto failure = failureOf(makeClient().get(QStringLiteral("/file"), options));
        QCOMPARE(!failure.has_value(), accepted);
    }

    void errorKeepsOnlyAPreviewOfTheBody()
    {
        // 1 MiB is below the size limit, so the answer is read as a normal 502 and then shortened
        // for the error. Above the limit it would be reported as too large instead.
        m_backend->route("POST", QStringLiteral("/login"), FakeReply::raw(QByteArray(1024 * 1024, '<'), "text/html", 502));
        const auto failure = failureOf(makeClient().post(QStringLiteral("/login"), QJsonObject{}));
        QVERIFY(failure);
        QCOMPARE(failure->statusCode(), 502);
        QCOMPARE(failure->response()->body.size(), HttpDefaults::errorBodyPreviewBytes);
        // The body consists of single-byte characters, so the decoded text has as many characters
        // as the preview has bytes.
        QCOMPARE(failure->response()->data.toString().size(), HttpDefaults::errorBodyPreviewBytes);
    }

    void headerWithLineBreakIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("contentType");
        // A line break ends a header on the wire, so this value would add a second header,
        // X-Injected, to the request.
        QTest::newRow("CR LF in a value") << "X-Name" << "a\r\nX-Injected: 1" << "";
        QTest::newRow("LF in a value") << "X-Name" << "a\nb" << "";
        // The NUL is joined in as a QChar, so that it sits in the middle of the string and does
        // not end it.
        QTest::newRow("NUL in a value") << "X-Name" << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "";
        QTest::newRow("CR LF in a name") << "X-Name\r\nX-Injected" << "1" << "";
        // The content type is set through its own option and not through the header list, so it
        // needs a row to show that it is checked as well.
        QTest::newRow("CR LF in the content type") << "X-Name" << "a" << "text/plain\r\nX-Injected: 1";
    }

    void headerWithLineBreakIsRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, contentType);
        // Answers whatever method and path arrive, so a request that slipped through would be
        // recorded and found by the last check.
        m_backend->route("", QStringLiteral("*"), FakeReply::empty(204));
        // Both clients have to refuse in the same way, with the same kind and the same message.
        for (const bool plain : {false, true}) {
            HttpRequestOptions request = HttpRequestOptions::plain("POST", m_backend->url(QStringLiteral("/x")), {}, QStringLiteral("body"));
            request.headers.set(name, value);
            request.contentType = contentType;
            const auto failure = plain ? failureOf(PlainHttpClient().send(request)) : failureOf(makeClient().fetch(request));
            QVERIFY(failure);
            QCOMPARE(failure->kind(), HttpErrorKind::unknown);
            QCOMPARE(failure->errorMessage(), QStringLiteral("A request header holds a line break or NUL; nothing was sent"));
            // The text form never repeats the header.
            QVERIFY(!failure->toString().contains(QLatin1String("Injected")));
        }
        // Checked after the loop, so it covers both clients: the refusal comes before a connection
        // carries anything.
        QVERIFY(m_backend->requests().isEmpty());
    }

    void addressJoining_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expectedPath");
        QTest::newRow("base with path") << "/v1/app" << "/students" << "/v1/app/students";
        QTest::newRow("no slash on either side") << "/v1/app" << "students" << "/v1/app/students";
        // The join gives exactly one slash, whether both sides bring one, neither does or just one
        // of them.
        QTest::newRow("slash on both sides") << "/v1/app/" << "/students" << "/v1/app/students";
        // An empty path adds nothing, not even a slash, so the base address itself is asked.
        QTest::newRow("empty path") << "/v1/app" << "" << "/v1/app";
        // The base cannot be reached, so an answer proves that it was bypassed. {fake} is a
        // placeholder for the backend's address, which is filled in when the test runs.
        QTest::newRow("whole address bypasses the base") << "http://elsewhere.invalid/v9" << "{fake}/direct" << "/direct";
    }

    void addressJoining()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expectedPath);
        m_backend->route("GET", QStringLiteral("*"), FakeReply::empty(204));
        HttpBaseOptions options;
        // A base that begins with a slash is a path on the fake backend. The one row with a whole
        // address is used as it stands.
        options.baseUrl = base.startsWith(QLatin1Char('/')) ? m_backend->url(base) : base;
        HttpClient client(options);
        path.replace(QStringLiteral("{fake}"), m_backend->url({}));
        QCOMPARE(awaitTask(client.get(path)).statusCode, 204);
        QCOMPARE(m_backend->lastRequest().path, expectedPath);
    }

    void queryAndJsonBodyArriveAsSent()
    {
        m_backend->route("POST", QStringLiteral("/v1/app/students"), FakeReply::json(QJsonObject{{QStringLiteral("ok"), true}}, 201));
        HttpClient client = makeClient(QStringLiteral("/v1/app"));
        const QJsonObject body{{QStringLiteral("name"), QStringLiteral("Zoë & Co")},
                               {QStringLiteral("n"), 1.5},
                               {QStringLiteral("nested"), QJsonObject{{QStringLiteral("list"), QJsonArray{1, QStringLiteral("two"), true}}}}};
        HttpRequestOptions options;
        // The value holds a space, &, + and =, which have a meaning of their own in a query, and a
        // letter outside ASCII. Unless they are escaped, the server would split or change the
        // value.
        options.query = {{QStringLiteral("q"), QStringLiteral("a b&c+d=é")},
                         {QStringLiteral("n"), 3},
                         {QStringLiteral("tag"), QVariantList{QStringLiteral("x"), QStringLiteral("y")}}};
        // The path brings a query item of its own, which has to be kept beside those from the
        // options.
        const HttpResponse response = awaitTask(client.post(QStringLiteral("/students?fixed=1"), body, options));
        QCOMPARE(response.statusCode, 201);

        const FakeRequest received = m_backend->lastRequest();
        QCOMPARE(received.method, QByteArray("POST"));
        QCOMPARE(received.path, QStringLiteral("/v1/app/students"));
        QCOMPARE(received.queryValue(QStringLiteral("fixed")), QStringLiteral("1"));
        QCOMPARE(received.queryValue(QStringLiteral("q")), QStringLiteral("a b&c+d=é"));
        QCOMPARE(received.queryValue(QStringLiteral("n")), QStringLiteral("3"));
        QCOMPARE(received.query.allQueryItemValues(QStringLiteral("tag")), (QStringList{"x", "y"}));
        // The caller set no content type. It follows from the body being a JSON object.
        QCOMPARE(received.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(received.json(), QJsonValue(body));
        // The body stays structured for interceptors and error handlers.
        QCOMPARE(response.request.data, QVariant(body));
    }

    void eachRequestGetsItsOwnAddress()
    {
        // Asked in turn, as requests ask on their way: an address made for one request is never
        // another's, whatever part differs.
        const auto options = [](QString base, QString path, QVariantMap query) {
            // Fills in the three parts that make up an address, leaving the other options at their
            // defaults.
            HttpRequestOptions request;
            request.baseUrl = std::move(base);
            request.path = std::move(path);
            request.query = std::move(query);
            return request;
        };
        const QString base = QStringLiteral("http://127.0.0.1:9/v1/app");
        // Neighbouring entries mostly differ in one part: the path, the base or a query value. The
        // first two are the same on purpose, and the last returns to an address without a query
        // after several with one, so an address kept from an earlier request would give a wrong
        // result.
        const QList<std::pair<HttpRequestOptions, QString>> cases{
            {options(base, QStringLiteral("/a"), {}), QStringLiteral("http://127.0.0.1:9/v1/app/a")},
            {options(base, QStringLiteral("/a"), {}), QStringLiteral("http://127.0.0.1:9/v1/app/a")},
            {options(base, QStringLiteral("/b"), {}), QStringLiteral("http://127.0.0.1:9/v1/app/b")},
            {options(QStringLiteral("http://127.0.0.1:9/v2"), QStringLiteral("/b"), {}), QStringLiteral("http://127.0.0.1:9/v2/b")},
            {options(base, QStringLiteral("/b"), {{QStringLiteral("n"), 1}}), QStringLiteral("http://127.0.0.1:9/v1/app/b?n=1")},
            {options(base, QStringLiteral("/b"), {{QStringLiteral("n"), 2}}), QStringLiteral("http://127.0.0.1:9/v1/app/b?n=2")},
            {options(base, QStringLiteral("/b"), {{QStringLiteral("n"), 1.5}}), QStringLiteral("http://127.0.0.1:9/v1/app/b?n=1.5")},
            {options(base, QStringLiteral("/b"), {{QStringLiteral("n"), QVariantList{1, 2}}}), QStringLiteral("http://127.0.0.1:9/v1/app/b?n=1&n=2")},
            {options(base, QStringLiteral("/b"), {{QStringLiteral("n"), QVariantList{1, 3}}}), QStringLiteral("http://127.0.0.1:9/v1/app/b?n=1&n=3")},
            {options(base, QStringLiteral("/b"), {}), QStringLiteral("http://127.0.0.1:9/v1/app/b")},
        };
        for (const auto &[request, expected] : cases)
            QCOMPARE(request.url().toString(QUrl::FullyEncoded), expected);
    }

    void headersMergeWithBaseHeaders()
    {
        m_backend->route("GET", QStringLiteral("/h"), FakeReply::empty(204));
        HttpBaseOptions options;
        options.baseUrl = m_backend->url({});
        // These apply to every request of the client unless a request sets the same header itself.
        options.headers = {{QStringLiteral("Accept"), QStringLiteral("application/json")},
                           {QStringLiteral("X-Device"), QStringLiteral("base")}};
        HttpClient client(options);
        HttpRequestOptions request;
        // Header names compare without regard to case, so this replaces the base's X-Device value
        // and does not send a second header beside it.
        request.headers.set(QStringLiteral("x-device"), QStringLiteral("mine"));
        // Extra values are notes for interceptors. They stay in the program, which the check for a
        // skipAuth header confirms.
        request.extra.insert(QStringLiteral("skipAuth"), true);
        awaitTask(client.get(QStringLiteral("/h"), request));
        const FakeRequest received = m_backend->lastRequest();
        QCOMPARE(received.header("Accept"), QByteArray("application/json"));
        QCOMPARE(received.header("X-Device"), QByteArray("mine"));
        QVERIFY(!received.hasHeader("skipAuth"));
        QVERIFY(!received.hasHeader("Cookie"));
    }

    void textFormHoldsNoSecrets()
    {
        // Five secrets are planted in different places: the request's header, query and body, and
        // the answer's body and cookie. The loop at the end looks for each of them.
        m_backend->route("POST", QStringLiteral("/login"),
                         FakeReply::json(QJsonObject{{QStringLiteral("token"), QStringLiteral("server-token-xyz")}}, 401)
                             .header("Set-Cookie", "session=cookie-secret"));
        // Created before the client, so that whatever is logged while the request runs is captured
        // too.
        LogCapture capture;
        HttpClient client = makeClient();
        HttpRequestOptions options;
        options.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer header-secret"));
        const auto failure = failureOf(client.post(QStringLiteral("/login?key=query-secret"),
                                                   QJsonObject{{QStringLiteral("password"), QStringLiteral("hunter2")}}, options));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpErrorKind::badResponse);
        // Everything is still there for the code that handles the error...
        QCOMPARE(failure->response()->json().toObject().value(QStringLiteral("token")).toString(), QStringLiteral("server-token-xyz"));
        QCOMPARE(failure->requestOptions().headers.value(QStringLiteral("authorization")), QStringLiteral("Bearer header-secret"));

        // ...but not in the text form or the log.
        const QString text = failure->toString();
        // what() gives the general sentence for the kind of error, so code that just prints a
        // std::exception does not show details of the request.
        QCOMPARE(QString::fromUtf8(failure->what()), httpFailureText(HttpErrorKind::badResponse));
        // The text form still has to be of use in a log, so kind, status, method and path have to
        // be in it.
        for (const QString &expected : {QStringLiteral("badResponse"), QStringLiteral("401"), QStringLiteral("POST"), QStringLiteral("/login")})
            QVERIFY2(text.contains(expected), qPrintable(text));
        const QString logged = capture.messages().join(QLatin1Char('\n'));
        for (const QString &secret : {QStringLiteral("header-secret"), QStringLiteral("hunter2"), QStringLiteral("server-token-xyz"),
                                      QStringLiteral("query-secret"), QStringLiteral("cookie-secret")}) {
            QVERIFY2(!text.contains(secret), qPrintable(text));
            QVERIFY2(!logged.contains(secret), qPrintable(logged));
        }
    }

    // What a person reads of a failed request is one of the program's sentences, one per kind; the
    // kind, status, method and address stay in the text form for the log.
    void everyKindReadsAsASentence()
    {
        HttpRequestOptions request;
        request.method = "POST";
        // A whole address without a base, so that the checks below have both a scheme and a path
        // to look for. Nothing is sent in this test.
        request.path = QStringLiteral("http://127.0.0.1:9/rewards/commands");
        QSet<QString> sentences;
        // Lists the kinds by hand. A kind added later has to be added here and to the count at the
        // end, or it goes unchecked.
        for (const HttpErrorKind kind : {HttpErrorKind::connectionError, HttpErrorKind::connectionTimeout,
                                         HttpErrorKind::sendTimeout, HttpErrorKind::receiveTimeout,
                                         HttpErrorKind::badResponse, HttpErrorKind::cancel, HttpErrorKind::tooLarge,
                                         HttpErrorKind::unknown}) {
            const HttpException error(kind, request);
            const QString shown = error.message();
            QCOMPARE(shown, httpFailureText(kind));
            QCOMPARE(QString::fromUtf8(error.what()), shown);
            QVERIFY2(shown.endsWith(QLatin1Char('.')) && shown.at(0).isUpper(), qPrintable(shown));
            // None of these may be in the sentence a person reads, and that includes the internal
            // name of the kind.
            for (const QString &technical : {QStringLiteral("HttpException"), QStringLiteral("http://"),
                                             QStringLiteral("https://"), QStringLiteral("/rewards"), httpErrorKindName(kind)})
                QVERIFY2(!shown.contains(technical), qPrintable(shown));
            QVERIFY2(error.toString().contains(QStringLiteral("/rewards/commands")), qPrintable(error.toString()));
            sentences.insert(shown);
        }
        // A set drops duplicates, so 8 entries for 8 kinds prove that no two kinds share a
        // sentence.
        QCOMPARE(sentences.size(), 8);
    }

    // A compressed answer is whole only when its stream reaches its end.
    void compressedAnswerMustBeWhole_data()
    {
        QTest::addColumn<qsizetype>("cut"); // bytes taken off the end; 0: whole
        QTest::newRow("whole") << qsizetype(0);
        // A gzip member ends with 8 bytes that hold a checksum and the length. The data before
        // them is complete here, so just the missing end can give the cut away.
        QTest::newRow("without its trailer") << qsizetype(8);
        // A negative value stands for a cut to half the size, since the compressed size is not
        // known when the table is written.
        QTest::newRow("half") << qsizetype(-2);
    }

    void compressedAnswerMustBeWhole()
    {
        QFETCH(qsizetype, cut);
        const QByteArray gzip = gzipOfZeros(256 * 1024);
        // A 300 byte stream, for example, would be sent as 300 bytes for 0, as 292 for 8 and as
        // 150 for -2.
        const QByteArray sent = cut == 0 ? gzip : gzip.left(cut > 0 ? gzip.size() - cut : gzip.size() / 2);
        m_backend->route("GET", QStringLiteral("/packed"),
                         FakeReply::raw(sent, "application/octet-stream").header("Content-Encoding", "gzip"));
        HttpRequestOptions options;
        options.responseType = HttpResponseType::bytes;
        HttpClient client = makeClient();
        const auto failure = failureOf(client.get(QStringLiteral("/packed"), options));
        if (cut == 0) {
            QVERIFY(!failure);
            QCOMPARE(awaitTask(client.get(QStringLiteral("/packed"), options)).body, QByteArray(256 * 1024, '\0'));
            // The test did not set this header, so the client offers the encodings itself and also
            // unpacks the answer itself.
            QCOMPARE(m_backend->lastRequest().header("Accept-Encoding"), QByteArray("gzip, deflate"));
            return;
        }
        QVERIFY(failure);
        // A cut stream counts as a broken connection. The part that could be unpacked is not
        // passed off as the answer.
        QCOMPARE(failure->kind(), HttpErrorKind::connectionError);
    }

    void cancel_data()
    {
        QTest::addColumn<bool>("beforeSending");
        QTest::newRow("before sending") << true;
        QTest::newRow("while waiting for the answer") << false;
    }

    void cancel()
    {
        QFETCH(bool, beforeSending);
        m_backend->route("GET", QStringLiteral("/hang"), FakeReply::hang());
        HttpClient client = makeClient();
        HttpCancelToken token;
        HttpRequestOptions options;
        // The options get a copy of the token, and cancelling through the test's own copy still
        // reaches the request, so the copies share one state.
        options.cancelToken = token;
        // The connection below is tied to this object and ends with it. The backend lives on for
        // the other tests, and without this a later request would still run the lambda.
        QObject context;
        // Cancelling beforehand has to keep the request from being sent. Otherwise the arrival of
        // the request at the backend triggers it, so the client is certain to be waiting at that
        // moment.
        if (beforeSending)
            token.cancel(QStringLiteral("screen closed"));
        else
            connect(m_backend.get(), &FakeBackend::requestReceived, &context, [token]() mutable { token.cancel(QStringLiteral("screen closed")); });

        QElapsedTimer clock;
        clock.start();
        const auto failure = failureOf(client.get(QStringLiteral("/hang"), options));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), HttpErrorKind::cancel);
        // The reason given to cancel() comes back as the error's message, so the caller can tell
        // why the request ended.
        QCOMPARE(failure->errorMessage(), QStringLiteral("screen closed"));
        QCOMPARE(m_backend->requests().size(), beforeSending ? 0 : 1);
        // Well below the client's receive limit of 5 seconds, so it was the cancelling that ended
        // the hanging request.
        QVERIFY(clock.elapsed() < 2000);
    }

    void clientMayGoAwayWhileRequestRuns()
    {
        // The delay keeps the request open long enough for the client to be destroyed before the
        // answer comes.
        m_backend->route("GET", QStringLiteral("/slow"), FakeReply::raw("late").after(100ms));
        HttpBaseOptions options;
        options.baseUrl = m_backend->url({});
        auto client = std::make_unique<HttpClient>(options);
        // With an interceptor in the list, the response hook still has to run after the client is
        // gone, so the running request has to keep the interceptors alive itself.
        client->addInterceptor(std::make_shared<ScriptedInterceptor>(QStringLiteral("i"), std::make_shared<QStringList>()));
        QCoro::Task<HttpResponse> task = client->get(QStringLiteral("/slow"));
        // The client goes away between the start of the request and its answer. What the task
        // still needs must therefore not be reached through the client, and the full answer below
        // shows that it is not.
        client.reset();
        QCOMPARE(awaitTask(std::move(task)).text(), QStringLiteral("late"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(HttpClientTest)
#include "http_client_test.moc"
