/*
 * Checks the test helpers themselves: the private environment, awaitTask, LogCapture and the fake
 * servers. Most server tests script a route on a fake, send a real HTTP request with RawCall, and
 * compare the RawAnswer with the script and with what the fake recorded. One backend and one
 * network manager serve the whole class, so init() clears the backend before each test. The last
 * test joins two fake services on one backend and follows a mission from a played round to its
 * verification.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "local/fake_rewards_service.h"
#include "log_capture.h"
#include "local/reward_docs.h"
#include "test_environment.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <qcoro/qcorotimer.h>

namespace {
// The fakes are checked with Qt's own network manager, independent of the app's HTTP clients.
struct RawAnswer
{
    // When this is false the wait timed out, and the other fields except elapsedMs keep their
    // defaults.
    bool finished = false;
    // Stays 0 when the connection ended before an HTTP status arrived.
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentType;
    qint64 elapsedMs = 0;
};

// One request, sent by the constructor and aborted by the destructor if it is still open. wait()
// may be called again after a timeout, which lets a test first see that nothing comes and then
// change the server and wait for the end.
class RawCall
{
public:
    RawCall(QNetworkAccessManager &network, const QUrl &url, const QByteArray &method = "GET",
            const QByteArray &body = {}, const QList<std::pair<QByteArray, QByteArray>> &headers = {})
    {
        QNetworkRequest request(url);
        // A redirect is reported with its own status instead of being followed.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        // Started before sending, so elapsedMs covers the whole exchange.
        m_clock.start();
        m_reply = network.sendCustomRequest(request, method, body);
        // The spy must exist before the event loop runs again, or it could miss the signal.
        m_finished = std::make_unique<QSignalSpy>(m_reply, &QNetworkReply::finished);
    }
    ~RawCall()
    {
        // The pointer is null if the reply was already deleted, for instance along with its
        // network manager.
        if (m_reply) {
            m_reply->abort();
            m_reply->deleteLater();
        }
    }

    // The answer once the reply finished, or `finished == false` after `timeoutMs`.
    RawAnswer wait(int timeoutMs = 5000)
    {
        RawAnswer answer;
        // The spy is looked at first, because its wait() counts only new signals: for a reply that
        // had already finished it would sit out the whole timeout and report failure.
        answer.finished = !m_finished->isEmpty() || m_finished->wait(timeoutMs);
        answer.elapsedMs = m_clock.elapsed();
        if (answer.finished) {
            answer.status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            answer.error = m_reply->error();
            // This empties the reply, so a later wait() on the same finished call would return an
            // empty body.
            answer.body = m_reply->readAll();
            answer.contentType = m_reply->rawHeader("Content-Type");
        }
        return answer;
    }

private:
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSignalSpy> m_finished;
    QElapsedTimer m_clock;
};
} // namespace

class TestSupportTest : public QObject
{
    Q_OBJECT
    QNetworkAccessManager m_network;
    FakeBackend m_backend;

private Q_SLOTS:
    // QtTest calls this before each test function and before each data row, so routes scripted for
    // one row never answer the next.
    void init() { m_backend.clearRoutes(); }
    void environmentIsPrivate()
    {
        QVERIFY(!TestEnvironment::homePath().isEmpty());
        QCOMPARE(qEnvironmentVariable("HOME"), TestEnvironment::homePath());
        QVERIFY(QStandardPaths::isTestModeEnabled());
        // Only the start of the path is compared, as test mode and the application name add
        // folders below the home path.
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).startsWith(TestEnvironment::homePath()));
    }

    void awaitTaskReturnsValueAndRethrows()
    {
        // The sleep makes the coroutine really suspend, so awaitTask has to keep the event loop
        // running until the value is there. Without it the task would be finished before awaitTask
        // saw it.
        auto delayed = [](int value) -> QCoro::Task<int> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            co_return value;
        };
        QCOMPARE(awaitTask(delayed(7)), 7);

        // Throws after a suspension, so the exception has to travel through the task and cannot
        // escape from the call that creates it.
        auto failing = []() -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            throw StateError(QStringLiteral("boom"));
        };
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(failing()));
    }

    void awaitTaskGivesUpOnAHungTask()
    {
        SharedResult<int> never;
        // The result is passed as a parameter and not captured: a coroutine keeps its parameters
        // in its own frame, while captures stay in the lambda object.
        auto hung = [](SharedResult<int> r) -> QCoro::Task<int> { co_return co_await r; };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(hung(never), 50));
        // Let the abandoned coroutines end, so they do not outlive the test.
        never.complete(0);
        QCoreApplication::processEvents();
    }

    void logCaptureRecordsLines()
    {
        LogCapture capture;
        qWarning("[test] hello %d", 1);
        // The search text has the 1 in place of %d: lines are captured after formatting.
        QCOMPARE(capture.count(QStringLiteral("[test] hello 1")), 1);
        capture.clear();
        QVERIFY(!capture.contains(QStringLiteral("hello")));
    }

    void fakeBackendAnswersScriptedRoutes_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        // Bodies are compared byte for byte, so the JSON is written in compact form, without
        // spaces.
        QTest::newRow("json") << QByteArray("GET") << "/v1/me" << 200 << QByteArray(R"({"name":"Ada"})") << QByteArray("application/json");
        QTest::newRow("text with status") << QByteArray("POST") << "/v1/fail" << 500 << QByteArray("down") << QByteArray("text/plain");
        QTest::newRow("empty") << QByteArray("DELETE") << "/v1/items/7" << 204 << QByteArray() << QByteArray();
        QTest::newRow("wildcard") << QByteArray("GET") << "/v1/docs/a/b" << 200 << QByteArray("doc") << QByteArray("text/plain");
        QTest::newRow("unknown route") << QByteArray("GET") << "/nowhere" << 404 << QByteArray(R"({"error":"no route"})") << QByteArray("application/json");
        // The path is known but only for GET, and the backend answers as for an unknown path: 404,
        // not 405.
        QTest::newRow("wrong method") << QByteArray("PUT") << "/v1/me" << 404 << QByteArray(R"({"error":"no route"})") << QByteArray("application/json");
    }

    void fakeBackendAnswersScriptedRoutes()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        m_backend.route("GET", QStringLiteral("/v1/me"), FakeReply::json(QJsonObject{{QStringLiteral("name"), QStringLiteral("Ada")}}).header("X-Trace", "t1"));
        m_backend.route("POST", QStringLiteral("/v1/fail"), FakeReply::raw("down", "text/plain", 500));
        m_backend.route("DELETE", QStringLiteral("/v1/items/7"), FakeReply::empty(204));
        // No method is given here, and the row's GET still matches; the star covers both segments
        // of /v1/docs/a/b.
        m_backend.route({}, QStringLiteral("/v1/docs/*"), FakeReply::raw("doc", "text/plain"));

        RawCall call(m_network, QUrl(m_backend.url(path)), method);
        const RawAnswer answer = call.wait();
        QVERIFY(answer.finished);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.body, body);
        QCOMPARE(answer.contentType, contentType);
    }

    void fakeBackendRecordsRequests()
    {
        m_backend.route("POST", QStringLiteral("/v1/items/a b"), FakeReply::empty(201));
        // The escapes show where decoding happens: %20 becomes the space in the route's path, and
        // %2B becomes a plus, so q reads as x+y.
        RawCall call(m_network, QUrl(m_backend.url(QStringLiteral("/v1/items/a%20b?q=x%2By&n=1"))), "POST",
                     R"({"k":[1,2]})", {{"Content-Type", "application/json"}, {"X-Device", "dev-1"}});
        QCOMPARE(call.wait().status, 201);

        // An exact count works on the shared backend only because init() has emptied the record of
        // earlier tests.
        QCOMPARE(m_backend.requests().size(), 1);
        const FakeRequest request = m_backend.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QStringLiteral("/v1/items/a b"));
        // The raw path keeps the escapes but not the query.
        QCOMPARE(request.rawPath, QByteArray("/v1/items/a%20b"));
        QCOMPARE(request.queryValue(QStringLiteral("q")), QStringLiteral("x+y"));
        QCOMPARE(request.queryValue(QStringLiteral("n")), QStringLiteral("1"));
        // Sent as X-Device and looked up in lower case, since HTTP header names ignore case.
        QCOMPARE(request.header("x-device"), QByteArray("dev-1"));
        QCOMPARE(request.body, QByteArray(R"({"k":[1,2]})"));
        QCOMPARE(request.json().toObject().value(QStringLiteral("k")).toArray().size(), 2);
        QCOMPARE(m_backend.requestCount("POST", QStringLiteral("/v1/items/a b")), 1);
    }

    // Only the app's own lines reach a LogCapture: the server's request log would repeat headers.
    void fakeBackendLogsNothingOfItsOwn()
    {
        // Qt's own debug categories are off by default, and the test would then pass without
        // proving anything.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.httpserver*=true"));
        m_backend.route("POST", QStringLiteral("/login"), FakeReply::empty(204));
        LogCapture log;
        // One path has a route and the other has none, so both ways of answering are covered.
        for (const char *path : {"/login", "/unknown"}) {
            RawCall call(m_network, QUrl(m_backend.url(QString::fromLatin1(path))), "POST", "password=body-secret",
                         {{"Authorization", "Bearer header-secret"}});
            QVERIFY(call.wait().finished);
        }
        // Set before the checks below, because a failing QVERIFY2 returns at once and would leave
        // the rules in place for later tests.
        QLoggingCategory::setFilterRules(QString());
        const QString logged = log.messages().join(QLatin1Char('\n'));
        // Both the body and the Authorization header contain this word, so one search covers the
        // two.
        QVERIFY2(!logged.contains(QLatin1String("secret")), qPrintable(logged));
        for (const LogCapture::Line &line : log.lines())
            QVERIFY2(!line.category.startsWith(QLatin1String("qt.httpserver")), qPrintable(line.message));
    }

    void fakeBackendOverrideLastsUntilReset()
    {
        m_backend.route("GET", QStringLiteral("/status"), FakeReply::raw("scripted"));
        // The override wins over the route with the same method and path, without removing it.
        m_backend.overrideRoute("GET", QStringLiteral("/status"), FakeReply::raw("busy", "text/plain", 503));
        {
            RawCall call(m_network, QUrl(m_backend.url(QStringLiteral("/status"))));
            QCOMPARE(call.wait().status, 503);
        }
        // Unlike clearRoutes(), this keeps scripted routes: it drops the override and the recorded
        // requests, and the route from the start of the test answers again.
        m_backend.reset();
        QVERIFY(m_backend.requests().isEmpty());
        RawCall call(m_network, QUrl(m_backend.url(QStringLiteral("/status"))));
        const RawAnswer answer = call.wait();
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, QByteArray("scripted"));
    }

    void fakeBackendDelaysReplies()
    {
        m_backend.route("GET", QStringLiteral("/slow"), FakeReply::raw("late").after(std::chrono::milliseconds(200)));
        RawCall call(m_network, QUrl(m_backend.url(QStringLiteral("/slow"))));
        const RawAnswer answer = call.wait();
        QCOMPARE(answer.body, QByteArray("late"));
        // The limit is 10 ms under the scripted 200, as a timer may fire slightly early; Qt's
        // coarse timers allow 5 percent. There is no upper limit, since a busy machine may take
        // longer.
        QVERIFY2(answer.elapsedMs >= 190, qPrintable(QString::number(answer.elapsedMs)));
    }

    void fakeBackendHoldsConnectionWithoutAnswer()
    {
        m_backend.route("GET", QStringLiteral("/hang"), FakeReply::hang());
        QSignalSpy received(&m_backend, &FakeBackend::requestReceived);
        RawCall call(m_network, QUrl(m_backend.url(QStringLiteral("/hang"))));
        // Proves that the request arrived. Otherwise the missing answer below could just as well
        // mean that it was never delivered.
        QVERIFY(received.wait());
        QVERIFY(!call.wait(300).finished);
        // reset() lets go of the held connection; Qt then sends the request again, and with the
        // route gone it gets the 404 of an unknown route.
        m_backend.clearRoutes();
        const RawAnswer answer = call.wait();
        QVERIFY(answer.finished);
        QCOMPARE(answer.status, 404);
        // Two requests reached the server, but clearRoutes() also emptied the record, so only the
        // repeated one is counted.
        QCOMPARE(m_backend.requestCount("GET", QStringLiteral("/hang")), 1);
    }

    // A benchmark's fakes answer on a thread of their own; what the test sees stays the same.
    void fakeBackendServesOnItsOwnThread()
    {
        // A backend of its own, because serving on another thread would change the shared one for
        // the tests that follow.
        auto backend = std::make_unique<FakeBackend>();
        QThread *answeredOn = nullptr;
        backend->route("GET", QStringLiteral("/where"), [&answeredOn](const FakeRequest &) {
            answeredOn = QThread::currentThread();
            return FakeReply::raw("here");
        });
        backend->route("GET", QStringLiteral("/held"), FakeReply::raw("released").heldUntilReleased());
        backend->serveOnOwnThread();
        {
            RawCall call(m_network, QUrl(backend->url(QStringLiteral("/where"))));
            QCOMPARE(call.wait().body, QByteArray("here"));
        }
        // The null check shows that the handler ran at all. Reading the variable here is in order,
        // as the handler wrote it before the answer that has just arrived.
        QVERIFY(answeredOn && answeredOn != QThread::currentThread());
        RawCall held(m_network, QUrl(backend->url(QStringLiteral("/held"))));
        // The request arrives on the other thread at some later moment, so the count is polled;
        // releasing too early would find nothing held.
        QTRY_COMPARE(backend->heldCount(), 1);
        QCOMPARE(backend->releaseHeld(), 1);
        QCOMPARE(held.wait().body, QByteArray("released"));
        // One request for /where and one for /held.
        QCOMPARE(backend->requests().size(), 2);
        QCOMPARE(backend->requestCount("GET", QStringLiteral("/held")), 1);
        // Ends the backend while answeredOn, which the handler refers to, is still in scope.
        backend.reset();
    }

    void fakeBackendDropsConnection()
    {
        m_backend.route("POST", QStringLiteral("/drop"), FakeReply::dropped());
        RawCall call(m_network, QUrl(m_backend.url(QStringLiteral("/drop"))), "POST", "{}");
        const RawAnswer answer = call.wait();
        QVERIFY(answer.finished);
        QCOMPARE(answer.status, 0);
        QVERIFY(answer.error != QNetworkReply::NoError);
        // At least one, not exactly one: Qt may send a request again when the connection is lost.
        QVERIFY(m_backend.requestCount("POST", QStringLiteral("/drop")) >= 1);
    }

    void silentServerAcceptsAndNeverAnswers()
    {
        auto silent = std::make_unique<SilentServer>();
        QSignalSpy accepted(silent.get(), &SilentServer::connectionAccepted);
        RawCall call(m_network, silent->baseUrl().resolved(QUrl(QStringLiteral("/anything"))));
        QVERIFY(accepted.wait());
        QCOMPARE(silent->connectionCount(), 1);
        QVERIFY(!call.wait(300).finished);
        // Closing the server ends the connection (and refuses Qt's second attempt).
        silent.reset();
        const RawAnswer answer = call.wait();
        QVERIFY(answer.finished);
        QCOMPARE(answer.status, 0);
        // The call may end by the closed connection or by the refused second attempt, so the exact
        // error is left open.
        QVERIFY(answer.error != QNetworkReply::NoError);
    }

    void refusedPortRefuses()
    {
        RawCall call(m_network, FakeBackend::refusedUrl());
        const RawAnswer answer = call.wait();
        QVERIFY(answer.finished);
        QCOMPARE(answer.error, QNetworkReply::ConnectionRefusedError);
    }

    // The family service reading the rewards service: the child's progress follows her learner's
    // account, and a server-confirmed mission finds its evidence only in a round that service
    // settled for that learner's game, level and language at the mission's accuracy.
    void zoriReadsTheRewardsService_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("band");
        QTest::addColumn<int>("right"); // of eight; -1: no round is played
        QTest::addColumn<int>("status");
        // The mission asks for 50 percent: 4 of 8 is exactly 50 and passes, while 3 of 8 in the
        // next row is 37.5 and is refused.
        QTest::newRow("the mission's round") << "word_rocket" << 1 << 4 << 200;
        QTest::newRow("below its accuracy") << "word_rocket" << 1 << 3 << 409;
        // All eight answers are right here and in the next row, so only the game or the level can
        // cause the refusal.
        QTest::newRow("another game") << "meteor_maths" << 1 << 8 << 409;
        QTest::newRow("another level") << "word_rocket" << 2 << 8 << 409;
        QTest::newRow("no round") << "word_rocket" << 1 << -1 << 409;
    }

    void zoriReadsTheRewardsService()
    {
        QFETCH(QString, game);
        QFETCH(int, band);
        QFETCH(int, right);
        QFETCH(int, status);
        // Declared before the family service, which is given its address, so it is destroyed after
        // it.
        FakeRewardsService rewards;
        FakeFamilyService family;
        // Both services answer on one backend, which is why a single origin is enough for all
        // calls below.
        family.serveOn(rewards.backend());
        family.zori().readRewardsFrom(&rewards);
        RewardDocs account = RewardDocs::centreLearner(QStringLiteral("kim"));
        account.withPolicy();
        rewards.setAccount(QStringLiteral("kim"), account.map());
        // A reference into the fake: the learner and missions set through it are what the service
        // then works with.
        FakeZori::Child &child = family.zori().child(QStringLiteral("p1"));
        child.learner = QStringLiteral("kim");
        QJsonObject mission = FakeZori::mission(QStringLiteral("m1"), 5);
        mission.insert("verification", "server_completion");
        // Equal to the account's revision before the round, which is checked below; a finished
        // round raises that to 6.
        mission.insert("proofBaselineRevision", 5);
        mission.insert("activity", QJsonObject{{"kind", "arcade_practice"}, {"studentId", "kim"}, {"game", "word_rocket"},
                                               {"band", 1}, {"language", "en"}, {"minimumAccuracyPercent", 50}});
        child.missions = {mission};
        const QUrl origin = rewards.backend().baseUrl();
        const auto call = [&](const QString &path, const QByteArray &method = "GET", const QJsonObject &body = {}) {
            RawCall request(m_network, origin.resolved(QUrl(path)), method, QJsonDocument(body).toJson(),
                            {{"Content-Type", "application/json"}});
            return request.wait();
        };
        // A failed request or a missing field gives 0, which matches neither of the expected
        // revisions.
        const auto revision = [&] {
            return QJsonDocument::fromJson(call(QStringLiteral("/v1/families/f1/players/p1/zori")).body)
                .object().value("progress").toObject().value("accountRevision").toInteger();
        };
        QCOMPARE(revision(), 5);

        if (right >= 0) {
            const QString base = QStringLiteral("/v1/app/arcade/students/kim/rewards/missions/");
            const QJsonObject selection{{"game", game}, {"band", band}, {"language", "en"}, {"contentVersion", "arcade-missions-v1"}};
            QCOMPARE(call(base + "start", "POST", {{"requestId", "round-1"}, {"selection", selection}}).status, 200);
            QJsonArray responses;
            // The first answers are the right ones: with right = 4, trial_0 to trial_3 choose star
            // and the other four moon.
            for (int i = 0; i < 8; ++i)
                responses.append(QJsonObject{{"trialId", QStringLiteral("trial_%1").arg(i)}, {"choice", i < right ? "star" : "moon"}});
            // The session is the one opened by the start call, named by its requestId, and the
            // fingerprint is read from the account's own policy.
            const QJsonObject finish{{"sessionId", "round-1"},
                                     {"policyFingerprint", account.map().value("policy").toMap().value("fingerprint").toString()},
                                     {"evidence", QJsonObject{{"responses", responses}}}};
            QCOMPARE(call(base + "finish", "POST", finish).status, 200);
            // Each finished round moves the account on, even one that does not fit the mission, so
            // a refusal below is not due to an unchanged revision.
            QCOMPARE(revision(), 6);
        }
        const RawAnswer verify = call(QStringLiteral("/v1/families/f1/players/p1/zori/commands"), "POST",
                                      {{"kind", "mission_verify"}, {"missionId", "m1"}, {"occurrence", 0}, {"requestId", "v-1"}});
        QCOMPARE(verify.status, status);
        // A refused verification must leave no entry in the ledger, and an accepted one exactly
        // one.
        QCOMPARE(family.zori().ledger().size(), status == 200 ? 1 : 0);
    }
};

// Expands to a main function, or to a bundle entry when KESTROVA_TEST_BUNDLE is defined. The moc
// file is included after it because the Q_OBJECT class is declared in a source file, not in a
// header.
KESTROVA_GUILESS_TEST_MAIN(TestSupportTest)
#include "test_support_test.moc"
