/*
 * Drives NodeApiClient over HTTP against one fake backend for the cloud origin, and the separate
 * error mapping for API clients against that one and a second fake for the tenant address. init()
 * points the configuration at both fakes, stores a JWT as main token and installs a new report
 * recorder. The node tests then look at the request that arrived, the HttpException with its
 * ApiException cause, and the recorded session reports. The mapping tests first get a real failure
 * from a plain HttpClient, hand it to mapApiClientError(), and check the new cause and whether the
 * stored session was ended.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "recording_session_reports.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"
#include "test_metatypes.h"

#include "backend/api/api_error_mapping.h"
#include "backend/api/api_exceptions.h"
#include "backend/api/client_build_attribution.h"
#include "backend/api/device_identity.h"
#include "backend/api/idle_closing_network.h"
#include "backend/api/kestrova_session_interceptor.h"
#include "backend/api/node_api_client.h"
#include "core/app_config.h"
#include "backend/auth/device_id_service.h"
#include "backend/auth/token_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "platform/secure_storage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Registers the enum as a metatype so that it can be the type of a test column. The macro has to
// stand outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(HttpErrorKind)

namespace {
using namespace std::chrono_literals;

// A fixed id handed in through the client options, so that stamped values can be compared without
// reading the stored device id.
const QString kDevice = QStringLiteral("6f1c2a4e-8d3b-4f7a-9c1e-2b5d7e9f0a13");

// Counts how often the "unauthorized" callback has run. It is held by shared_ptr, so the test and
// the coroutine below look at the same counter.
struct OnUnauthorizedLog
{
    int runs = 0;
};

// The pointer is taken by value, so the coroutine frame owns a reference and the counter stays
// alive for as long as the coroutine does.
QCoro::Task<> countUnauthorized(std::shared_ptr<OnUnauthorizedLog> log)
{
    ++log->runs;
    co_return;
}

// The mapped error of one failing request of a plain interceptor-based client.
HttpException failureOf(HttpClient &client, HttpRequestOptions request)
{
    try {
        awaitTask(client.fetch(std::move(request)));
    } catch (const HttpException &error) {
        return error;
    }
    // Not an HttpException, so an unexpected success can't be taken for the failure that the
    // caller wants to look at.
    throw std::runtime_error("the request did not fail");
}
} // namespace

// The fixture keeps two backends apart because the error mapping treats a 401 from the tenant
// address differently from a 401 of the app API on the cloud origin.
class NetNodeClientTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    FakeBackend m_tenant;
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::shared_ptr<RecordingReports> m_reports;
    // Minted once per fixture. init() stores this same text, so tests can compare it with sent
    // bearers and with report entries.
    QString m_jwt = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));

    void put(const QString &key, const QString &value) { awaitTask(m_secure.write(key, value)); }

    // Options with a fixed device id and a receive limit of 400ms, so that the row with a silent
    // server ends quickly. The id is captured by value because the callback is used after this
    // function has returned.
    NodeApiClient::Options options(QString deviceId = kDevice)
    {
        NodeApiClient::Options result;
        result.deviceId = [deviceId] { return deviceId; };
        result.receiveTimeout = 400ms;
        return result;
    }

    // The ApiException cause of a failed node request.
    static ApiException apiCause(const HttpException &error)
    {
        const ApiException *cause = error.findCause<ApiException>();
        // Throws instead of returning a null pointer, so a wrong cause ends the test at once. The
        // result is a copy, which stays valid after the error object is gone.
        if (!cause)
            throw std::runtime_error("no ApiException cause");
        return *cause;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_savedConfig = AppConfig::values();
        // Only paths under /v1/app are answered by default, so a wrong base address does not get
        // this {"ok": true} reply.
        m_cloud.route("", QStringLiteral("/v1/app/*"), FakeReply::json(QJsonObject{{"ok", true}}));
        // The tenant backend rejects requests unless a test overrides it, since the tests here use
        // it for failures.
        m_tenant.route("", QStringLiteral("/*"), FakeReply::json(QJsonObject{{"message", "Invalid token"}}, 401));
    }

    void init()
    {
        // Both addresses are set before a client is built, because the base URL is part of the
        // options a client has from its construction.
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        values.tenantApiBase = m_tenant.url(QStringLiteral("/api"));
        AppConfig::setForTesting(values);
        m_cloud.reset();
        m_tenant.reset();
        // The tokens go first and the JWT is stored after that. In the other order the loop would
        // remove the JWT again. Tests that need another main token have to remove or replace this
        // one.
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey, TokenStore::kZentaroTokenKey})
            awaitTask(m_secure.remove(key));
        put(TokenStore::kMainTokenKey, m_jwt);
        SessionScopeChanges::resetForTesting();
        KestrovaSessionAuth::resetForTesting(2s);
        m_reports = std::make_shared<RecordingReports>();
        setKestrovaSessionReportsForTesting(m_reports);
        ClientBuildAttribution::resetForTesting();
    }

    void cleanup()
    {
        // The stored tokens are left as they are, since the next init() removes them. Recorder,
        // session state and configuration are put back here.
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // --- set-up -------------------------------------------------------------------------------

    void baseOptionsAndInterceptorOrder()
    {
        // Built without options on purpose, so that the default time limits are checked and not
        // the short ones from options().
        NodeApiClient client;
        const HttpBaseOptions &base = client.httpClient().options();
        QCOMPARE(base.baseUrl, m_cloud.baseUrl().toString() + QStringLiteral("/v1/app"));
        QCOMPARE(base.connectTimeout, 15000ms);
        QCOMPARE(base.sendTimeout, 15000ms);
        QCOMPARE(base.receiveTimeout, 30000ms);
        QCOMPARE(base.headers.value(QStringLiteral("Accept")), QStringLiteral("application/json"));
        QCOMPARE(base.headers.value(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
        const auto interceptors = client.httpClient().interceptors();
        // The order is part of the check: the session interceptor comes before the node
        // interceptor, and there are no others.
        QCOMPARE(interceptors.size(), 2);
        QVERIFY(std::dynamic_pointer_cast<KestrovaSessionInterceptor>(interceptors.at(0)));
        QVERIFY(std::dynamic_pointer_cast<NodeApiInterceptor>(interceptors.at(1)));
        // Without connectionIdleTimeout in the options there is no idle-closing network, so
        // callers must allow for null here.
        QVERIFY(!client.idleNetwork());
    }

    void realDeviceIdIsStamped()
    {
        // The default options have no fixed id, so this covers the path on which the client takes
        // the id from DeviceIdService.
        NodeApiClient client;
        awaitTask(client.getJson(QStringLiteral("/xp")));
        const QString stored = DeviceIdService::getDeviceId();
        QVERIFY(!stored.isEmpty());
        QCOMPARE(m_cloud.lastRequest().header("x-device-id"), stored.toUtf8());
        QCOMPARE(m_cloud.lastRequest().queryValue(QStringLiteral("deviceId")), stored);
    }

    // --- device identity ----------------------------------------------------------------------

    void deviceStamping_data()
    {
        // The expected query values stand in the order of DeviceIdentityStamp::kQueryKeys, because
        // the test walks both lists with one index.
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<bool>("throughPostJson");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("headersStamped");
        QTest::addColumn<QStringList>("queryValues"); // deviceId, device_id, deviceUuid, device_uuid
        QTest::addColumn<bool>("bodyStamped");

        const QStringList all{kDevice, kDevice, kDevice, kDevice};
        // This row and the next send the same body. The device keys are added to it when it is
        // given to httpClient() as a map, but not when it goes through postJson(). Headers and
        // query are stamped both ways.
        QTest::newRow("map body through httpClient") << kDevice << false << "" << true << all << true;
        QTest::newRow("same body through postJson") << kDevice << true << "" << true << all << false;
        // A key that the caller has put into the query is kept, while the other three are filled
        // in. Headers behave differently: there the caller's value is replaced.
        QTest::newRow("device_id already in the query")
            << kDevice << false << "device_id=mine" << true << QStringList{kDevice, "mine", kDevice, kDevice} << true;
        // An id of blanks counts as empty and turns off all stamping: headers, query and body.
        QTest::newRow("empty device id") << "  " << false << "" << false << QStringList{"", "", "", ""} << false;
    }

    void deviceStamping()
    {
        QFETCH(QString, deviceId);
        QFETCH(bool, throughPostJson);
        QFETCH(QString, query);
        QFETCH(bool, headersStamped);
        QFETCH(QStringList, queryValues);
        QFETCH(bool, bodyStamped);

        NodeApiClient client(options(deviceId));
        // The body already has a deviceId, which must survive as "kept". Whether the body was
        // stamped is therefore seen from the other three keys.
        const QJsonObject body{{"xp", 5}, {"deviceId", "kept"}};
        if (throughPostJson) {
            awaitTask(client.postJson(QStringLiteral("/xp/add"), body));
        } else {
            HttpRequestOptions request;
            request.method = "POST";
            request.path = QStringLiteral("/xp/add");
            // Splits the column at "=": "device_id=mine" gives the key device_id and the value
            // mine.
            if (!query.isEmpty())
                request.query.insert(query.section('=', 0, 0), query.section('=', 1));
            // A caller's device header is replaced.
            request.headers.set(QStringLiteral("X-Device-Id"), QStringLiteral("stale"));
            // Given as a QVariantMap, the form of body in which the device keys are added. Lists
            // and plain text are left as they are, as nonMapBodiesAreLeftAlone() shows.
            request.data = body.toVariantMap();
            awaitTask(client.httpClient().fetch(request));
        }

        const FakeRequest sent = m_cloud.lastRequest();
        for (const QString &name : DeviceIdentityStamp::kHeaderNames) {
            // With a blank id the "stale" header set above may remain, so the else branch asks
            // only that the fixed id was not sent.
            if (headersStamped)
                QCOMPARE(sent.header(name.toUtf8()), kDevice.toUtf8());
            else
                QVERIFY(sent.header(name.toUtf8()) != kDevice.toUtf8());
        }
        // queryValue() is empty for a key that was not sent, which fits the empty strings of the
        // blank-id row.
        for (int i = 0; i < DeviceIdentityStamp::kQueryKeys.size(); ++i)
            QCOMPARE(sent.queryValue(DeviceIdentityStamp::kQueryKeys.at(i)), queryValues.at(i));

        const QJsonObject received = sent.json().toObject();
        QCOMPARE(received.value("xp").toInt(), 5);
        QCOMPARE(received.value("deviceId").toString(), QStringLiteral("kept"));
        QCOMPARE(received.contains("device_id"), bodyStamped);
        QCOMPARE(received.contains("deviceUuid"), bodyStamped);
        QCOMPARE(received.contains("device_uuid"), bodyStamped);
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
    }

    void nonMapBodiesAreLeftAlone()
    {
        // Calls the stamp directly, without a client or a request, because only the change to
        // request.data matters here.
        HttpRequestOptions request;
        request.data = QVariantList{1, 2};
        DeviceIdentityStamp().apply(request, kDevice);
        QCOMPARE(request.data.toList(), (QVariantList{1, 2}));
        request.data = QStringLiteral("text");
        DeviceIdentityStamp().apply(request, kDevice);
        QCOMPARE(request.data.toString(), QStringLiteral("text"));
    }

    // --- tokens -------------------------------------------------------------------------------

    void tokens_data()
    {
        // In the token columns "JWT" stands for m_jwt, which the test puts in. In the last column
        // an empty text means that the request is refused, and "-" that it is sent without an
        // Authorization header.
        QTest::addColumn<QString>("mainToken");
        QTest::addColumn<QString>("nodeToken");
        QTest::addColumn<bool>("skipNodeAuth");
        QTest::addColumn<QString>("sentAuthorization"); // empty: refused

        QTest::newRow("jwt main wins over node") << "JWT" << "node-opaque" << false << "Bearer JWT";
        // An opaque main token can't serve as the bearer of a node request, so the node token is
        // used although a main token is stored.
        QTest::newRow("opaque main, node stored") << "opaque" << "node-opaque" << false << "Bearer node-opaque";
        // The same opaque main token without a node token leaves no bearer, and the request is
        // refused before it is sent.
        QTest::newRow("opaque main, no node") << "opaque" << "" << false << "";
        // The flag skipNodeAuth lets the request go out without any token, where it would
        // otherwise be refused.
        QTest::newRow("no token, skipNodeAuth") << "" << "" << true << "-";
    }

    void tokens()
    {
        QFETCH(QString, mainToken);
        QFETCH(QString, nodeToken);
        QFETCH(bool, skipNodeAuth);
        QFETCH(QString, sentAuthorization);

        // init() has stored a JWT, so it is removed first. Otherwise the rows with an empty or
        // opaque main token would not test what they name.
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        if (!mainToken.isEmpty())
            put(TokenStore::kMainTokenKey, mainToken == QLatin1String("JWT") ? m_jwt : mainToken);
        if (!nodeToken.isEmpty())
            put(TokenStore::kNodeTokenKey, nodeToken);
        // Turns "Bearer JWT" into the real header value. The other values do not contain "JWT" and
        // stay unchanged.
        sentAuthorization.replace(QLatin1String("JWT"), m_jwt);

        NodeApiClient client(options());
        HttpRequestOptions request;
        request.path = QStringLiteral("/xp");
        if (skipNodeAuth)
            request.extra.insert(QStringLiteral("skipNodeAuth"), true);

        if (sentAuthorization.isEmpty()) {
            try {
                awaitTask(client.httpClient().fetch(request));
                QFAIL("a request without a node token must be refused");
            } catch (const HttpException &error) {
                // The refusal looks like a 401 to the caller, but it is made inside the client:
                // the error has no response and the backend has seen no request.
                const ApiException cause = apiCause(error);
                QCOMPARE(cause.statusCode(), std::optional<int>(401));
                QCOMPARE(cause.message(), QStringLiteral("App session missing."));
                QVERIFY(!error.response());
            }
            QVERIFY(m_cloud.requests().isEmpty());
            return;
        }
        awaitTask(client.httpClient().fetch(request));
        QCOMPARE(m_cloud.requests().size(), 1);
        if (sentAuthorization == QLatin1String("-"))
            QVERIFY(!m_cloud.lastRequest().hasHeader("Authorization"));
        else
            QCOMPARE(m_cloud.lastRequest().header("Authorization"), sentAuthorization.toUtf8());
    }

    // --- failures -----------------------------------------------------------------------------

    void nodeErrorMapping_data()
    {
        // Each row gives a reply and what the error must carry: the status and message of the
        // ApiException cause, and the kind of the outer HttpException.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("replyStatus"); // 0: no answer at all
        QTest::addColumn<QByteArray>("replyBody");
        QTest::addColumn<bool>("jsonReply");
        QTest::addColumn<std::optional<int>>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<HttpErrorKind>("kind");

        const QString failed = QStringLiteral("Node request failed. Please try again.");
        const QString unavailable = QStringLiteral("Feature unavailable on this backend.");
        // A 404 whose text names the node path means that the backend lacks the route, so the user
        // reads "unavailable" instead of the general message.
        QTest::newRow("404 text naming the node path")
            << "/xp/add" << 404 << QByteArray("Cannot POST /v1/app/xp/add") << false << std::optional<int>(404) << unavailable
            << HttpErrorKind::badResponse;
        // An empty 404 is judged by path: under /xp it gives the general message, under /schedule
        // in the next row "unavailable".
        QTest::newRow("404 empty on xp") << "/xp/add" << 404 << QByteArray() << false << std::optional<int>(404) << failed
                                         << HttpErrorKind::badResponse;
        QTest::newRow("404 empty on schedule") << "/schedule/day" << 404 << QByteArray() << false << std::optional<int>(404)
                                               << unavailable << HttpErrorKind::badResponse;
        // A message in a JSON object goes before the rule for /schedule, so "No such learner"
        // reaches the user.
        QTest::newRow("404 object with message") << "/schedule/day" << 404 << QByteArray(R"({"message":"No such learner"})")
                                                 << true << std::optional<int>(404) << "No such learner" << HttpErrorKind::badResponse;
        // The null message is passed over and "error" is read in its place.
        QTest::newRow("500 object with error") << "/xp/add" << 500 << QByteArray(R"({"error":"boom","message":null})") << true
                                               << std::optional<int>(500) << "boom" << HttpErrorKind::badResponse;
        // A message that is a number is turned into the text "42" and not dropped.
        QTest::newRow("401 object with number") << "/xp/add" << 401 << QByteArray(R"({"message":42})") << true
                                                << std::optional<int>(401) << "42" << HttpErrorKind::badResponse;
        // Without an answer there is no status: the cause holds an empty optional and the kind is
        // receiveTimeout, reached after the 400ms from options().
        QTest::newRow("silent server") << "/xp/add" << 0 << QByteArray() << false << std::optional<int>() << failed
                                       << HttpErrorKind::receiveTimeout;
    }

    void nodeErrorMapping()
    {
        QFETCH(QString, path);
        QFETCH(int, replyStatus);
        QFETCH(QByteArray, replyBody);
        QFETCH(bool, jsonReply);
        QFETCH(std::optional<int>, status);
        QFETCH(QString, message);
        QFETCH(HttpErrorKind, kind);

        // The client adds /v1/app to the path it is given, so the route on the fake needs the same
        // prefix.
        const QString route = QStringLiteral("/v1/app") + path;
        if (replyStatus == 0)
            m_cloud.overrideRoute("POST", route, FakeReply::hang());
        else if (jsonReply)
            m_cloud.overrideRoute("POST", route, FakeReply::raw(replyBody, "application/json", replyStatus));
        else
            m_cloud.overrideRoute("POST", route, FakeReply::raw(replyBody, "text/html", replyStatus));

        NodeApiClient client(options());
        try {
            awaitTask(client.postJson(path, QJsonObject{{"xp", 1}}));
            QFAIL("the request must fail");
        } catch (const HttpException &error) {
            // Mapping adds a cause but keeps the kind of the original failure.
            QCOMPARE(error.kind(), kind);
            const ApiException cause = apiCause(error);
            QCOMPARE(cause.statusCode(), status);
            QCOMPARE(cause.message(), message);
            // The two types express "no answer" differently: HttpException says 0 where
            // ApiException has an empty optional.
            QCOMPARE(error.statusCode(), status.value_or(0));
            // The error keeps the relative path that the caller passed, without the /v1/app
            // prefix.
            QCOMPARE(error.requestOptions().path, path);
        }
        // The bearer of the node request was reported before the error arrived, unless nothing answered.
        const QStringList expected = !status ? QStringList()
            : *status == 401              ? QStringList{QStringLiteral("confirm ") + m_jwt}
                                          : QStringList{QStringLiteral("observe %1 ").arg(*status) + m_jwt};
        // A 401 is logged as "confirm" plus the token, and other statuses as "observe", for
        // example "observe 404 " plus the token. The log has to match in full, so a second report
        // for one request would fail.
        QCOMPARE(m_reports->log, expected);
    }

    void successIsReportedAndHandedOn()
    {
        NodeApiClient client(options());
        const HttpResponse answer = awaitTask(client.patchJson(QStringLiteral("/report-cards/7"), QJsonObject{{"a", 1}}));
        QCOMPARE(answer.statusCode, 200);
        QCOMPARE(answer.json().toObject().value("ok").toBool(), true);
        QCOMPARE(m_cloud.lastRequest().method, QByteArray("PATCH"));
        // A success is reported with the same bearer as a failure, and exactly once.
        QCOMPARE(m_reports->log, QStringList{QStringLiteral("observe 200 ") + m_jwt});
    }

    void idleConnectionsClose()
    {
        NodeApiClient::Options withIdle = options();
        // Longer than the gap between the two requests below, which read the keychain first even
        // on a busy machine.
        withIdle.connectionIdleTimeout = 1000ms;
        NodeApiClient client(withIdle);
        QVERIFY(client.idleNetwork());
        // The spy is connected before the first request, so a close that comes too early is
        // counted and fails the check for 0.
        QSignalSpy closed(client.idleNetwork(), &IdleClosingNetwork::idleConnectionsClosed);
        awaitTask(client.getJson(QStringLiteral("/xp")));
        awaitTask(client.getJson(QStringLiteral("/xp")));
        QCOMPARE(closed.count(), 0);
        // Waits up to 4000ms for a timeout of 1000ms, which leaves room for a slow machine. The
        // wait ends as soon as the signal arrives.
        QVERIFY(closed.wait(4000));
        // One signal for the whole pool, even though two requests were made.
        QCOMPARE(closed.count(), 1);
        // Still usable after its pool was emptied.
        QCOMPARE(awaitTask(client.getJson(QStringLiteral("/xp"))).statusCode, 200);
    }

    // --- API-client mapping -------------------------------------------------------------------

    void apiClientMapping_data()
    {
        // "cloud" picks the backend and base address, "extra" holds per-request flags, and
        // "expiryHandled" says whether the stored session must be gone afterwards.
        QTest::addColumn<bool>("cloud");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("replyStatus");
        QTest::addColumn<QByteArray>("replyBody");
        QTest::addColumn<QVariantMap>("extra");
        QTest::addColumn<QString>("cause"); // ApiException, AuthExpired, InvalidCredentials, none
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("expiryHandled");

        // The server's text is in capitals and has a word after it, and it still counts as bad
        // credentials. The caller gets a fixed message instead of the server's words, and no
        // session is ended.
        QTest::newRow("bad credentials on sign-in") << false << "/auth/login" << 401
                                                    << QByteArray(R"({"message":"INVALID CREDENTIALS given"})") << QVariantMap()
                                                    << "InvalidCredentials"
                                                    << "User not recognised by our system, or email and password is wrong." << false;
        // Another 401 on the sign-in path keeps the server's message and does not count as an
        // expired session.
        QTest::newRow("other 401 on sign-in") << false << "/auth/login" << 401 << QByteArray(R"({"message":"Locked out"})")
                                              << QVariantMap() << "ApiException" << "Locked out" << false;
        // The code BAD_TOKEN makes a 400 count as an expired session. The next row has the same
        // body with a 403, which does not.
        QTest::newRow("BAD_TOKEN on 400") << false << "/students" << 400 << QByteArray(R"({"code":"BAD_TOKEN","message":"Nope"})")
                                          << QVariantMap() << "AuthExpired" << "Nope" << true;
        QTest::newRow("BAD_TOKEN on 403") << false << "/students" << 403 << QByteArray(R"({"code":"BAD_TOKEN","message":"Nope"})")
                                          << QVariantMap() << "ApiException" << "Nope" << false;
        QTest::newRow("tenant 401") << false << "/students" << 401 << QByteArray(R"({"message":"Invalid token"})") << QVariantMap()
                                    << "AuthExpired" << "Invalid token" << true;
        // The same reply as in the row before, but skipAuth is set, so the 401 says nothing about
        // the stored session and the token stays.
        QTest::newRow("tenant 401 skipAuth") << false << "/students" << 401 << QByteArray(R"({"message":"Invalid token"})")
                                             << QVariantMap{{"skipAuth", true}} << "ApiException" << "Invalid token" << false;
        // The body is not JSON although it is labelled so, and its text "oops" must not reach the
        // user.
        QTest::newRow("plain 500") << false << "/students" << 500 << QByteArray("oops") << QVariantMap() << "ApiException"
                                   << "Request failed. Please try again." << false;
        // A 401 of the app API is handed back without a cause, and the stored token is left in
        // place.
        QTest::newRow("app api 401 passes unchanged") << true << "/app/roster/day" << 401 << QByteArray(R"({"message":"x"})")
                                                      << QVariantMap() << "none" << "" << false;
    }

    void apiClientMapping()
    {
        QFETCH(bool, cloud);
        QFETCH(QString, path);
        QFETCH(int, replyStatus);
        QFETCH(QByteArray, replyBody);
        QFETCH(QVariantMap, extra);
        QFETCH(QString, cause);
        QFETCH(QString, message);
        QFETCH(bool, expiryHandled);

        FakeBackend &backend = cloud ? m_cloud : m_tenant;
        const QString base = cloud ? m_cloud.baseUrl().toString() : m_tenant.url(QStringLiteral("/api"));
        // The empty method and the "*" path make this reply hold for whatever the row requests.
        backend.overrideRoute("", QStringLiteral("*"), FakeReply::raw(replyBody, "application/json", replyStatus));
        // No JWT credential remains: an expired tenant session leads back to sign-in.
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        // This token is the sign to watch: it is stored before the mapping, and its absence at the
        // end shows that the session was ended.
        const TokenStore tokens;
        awaitTask(tokens.saveZentaroToken(QStringLiteral("zentaro-opaque")));

        // A plain client without interceptors, so the failure reaches mapApiClientError() without
        // an earlier mapping.
        HttpClient client(HttpBaseOptions{.baseUrl = base});
        HttpRequestOptions request;
        request.path = path;
        request.extra = extra;
        const HttpException failure = failureOf(client, request);
        auto log = std::make_shared<OnUnauthorizedLog>();
        // The callback captures the counter by value, so it holds its own reference while the
        // mapping runs.
        const HttpException mapped = awaitTask(
            mapApiClientError(failure, ApiClientErrorContext{tokens, [log]() { return countUnauthorized(log); }}));

        // Status and kind must come through the mapping unchanged. Only the cause may differ.
        QCOMPARE(mapped.statusCode(), replyStatus);
        QCOMPARE(mapped.kind(), failure.kind());
        if (cause == QLatin1String("ApiException")) {
            const ApiException *api = mapped.findCause<ApiException>();
            QVERIFY(api);
            QCOMPARE(api->statusCode(), std::optional<int>(replyStatus));
            QCOMPARE(api->message(), message);
        } else if (cause == QLatin1String("AuthExpired")) {
            const AuthExpiredException *expired = mapped.findCause<AuthExpiredException>();
            QVERIFY(expired);
            QCOMPARE(expired->message(), message);
        } else if (cause == QLatin1String("InvalidCredentials")) {
            const InvalidCredentialsException *invalid = mapped.findCause<InvalidCredentialsException>();
            QVERIFY(invalid);
            QCOMPARE(invalid->message(), message);
        } else {
            QVERIFY(!mapped.cause());
        }
        // Handling an expired session runs the callback once and removes the token. In the other
        // rows neither may happen, so both are checked in each row.
        QCOMPARE(log->runs, expiryHandled ? 1 : 0);
        QCOMPARE(awaitTask(tokens.readZentaroToken()).has_value(), !expiryHandled);
    }

    void sessionExpiryKeepsAJwtSession()
    {
        const TokenStore tokens;
        // An opaque token next to the main JWT: the two together are the case in which an expired
        // tenant session must not end the whole session.
        awaitTask(tokens.saveZentaroToken(QStringLiteral("zentaro-opaque")));
        auto log = std::make_shared<OnUnauthorizedLog>();
        // The main JWT from init() still stands: nothing is cleared, nobody is signed out.
        awaitTask(handleApiSessionExpiry(ApiClientErrorContext{tokens, [log]() { return countUnauthorized(log); }}));
        QCOMPARE(log->runs, 0);
        QCOMPARE(awaitTask(tokens.readZentaroToken()), std::optional<QString>(QStringLiteral("zentaro-opaque")));
    }

    void cancelledRequestPassesUnchanged()
    {
        HttpClient client(HttpBaseOptions{.baseUrl = m_tenant.url(QStringLiteral("/api"))});
        HttpRequestOptions request;
        request.path = QStringLiteral("/students");
        HttpCancelToken token;
        // Cancelled before the request is started, so the outcome does not depend on how fast the
        // backend answers.
        token.cancel(QStringLiteral("left"));
        request.cancelToken = token;
        const HttpException failure = failureOf(client, request);
        QCOMPARE(failure.kind(), HttpErrorKind::cancel);
        // The callback is left empty, since a cancelled request must not lead to session handling.
        const HttpException mapped = awaitTask(mapApiClientError(failure, ApiClientErrorContext{TokenStore(), {}}));
        QCOMPARE(mapped.kind(), HttpErrorKind::cancel);
        // A cancelled request is no API failure: it must not be wrapped in an ApiException, which
        // would give it an error text.
        QVERIFY(!mapped.findCause<ApiException>());
    }
};

// As the test class is defined in this source file, its moc code is included after it.
KESTROVA_GUILESS_TEST_MAIN(NetNodeClientTest)
#include "net_node_client_test.moc"
