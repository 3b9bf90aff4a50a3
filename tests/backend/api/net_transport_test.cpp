/*
 * Sends requests through the project's HTTP clients to two local fake servers and checks what
 * reached the server, what was reported about the session and how failures read as text. A smaller
 * group of tests feeds table rows to pure helpers such as the URL, bearer and User-Agent
 * functions. Configuration, the report sink and the build attribution are process-wide, so init()
 * sets them before a test and cleanup() puts them back. Tests that count requests or reports rely
 * on that fresh start, and those that study the first read of the build info reset the attribution
 * again themselves.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "log_capture.h"
#include "recording_session_reports.h"
#include "test_environment.h"
#include "test_metatypes.h"

#include "backend/api/api_exceptions.h"
#include "backend/api/client_build_attribution.h"
#include "backend/api/gateway_config.h"
#include "backend/api/kestrova_authenticated_client.h"
#include "backend/api/kestrova_protected_request.h"
#include "backend/api/kestrova_session_interceptor.h"
#include "backend/api/offline_pilot_http.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "core/logging.h"
#include "core/async.h"
#include "platform/http_client.h"
#include "platform/plain_http_client.h"
#include "core/utils/uri_component.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {
using namespace std::chrono_literals;

// What package("2.4.1", "57") must turn into. init() primes the attribution with that same pair,
// so a change to either one has to be made in both places.
const QString kUserAgent = QStringLiteral("Kestrova/2.4.1+57 (macOS; release)");

// Package info source that counts how often it is asked. The counter sits behind a shared pointer
// so that the copy held by the reader and the one held by the test are the same number.
struct CountingReader
{
    std::shared_ptr<int> reads = std::make_shared<int>(0);
    PackageInfo info;

    // The lambda captures copies, so it stays valid after the CountingReader is gone;
    // useUserAgent() builds one as a temporary. It hands them to a static coroutine as value
    // parameters, which live in the coroutine frame, whereas captures of a coroutine lambda would
    // die with the closure while the read is suspended.
    ClientBuildAttribution::Reader reader() const
    {
        return [reads = reads, info = info]() { return read(reads, info); };
    }
    static QCoro::Task<PackageInfo> read(std::shared_ptr<int> reads, PackageInfo info)
    {
        // Counted before the first suspension, so a read that has begun but not finished is
        // already included.
        ++*reads;
        // Suspends before the info is delivered, which leaves a gap in which a second caller can
        // arrive. Without it the read would complete inside the call and readTwice() would no
        // longer test overlapping callers.
        co_await yieldToEventLoop();
        co_return info;
    }
};

// Platform and build mode are fixed, so expected texts differ only by version and build and end in
// "(macOS; release)".
PackageInfo package(const QString &version, const QString &build)
{
    PackageInfo info;
    info.version = version;
    info.buildNumber = build;
    info.platformName = QStringLiteral("macOS");
    info.buildMode = QStringLiteral("release");
    return info;
}

// Creates both tasks before awaiting either. QCoro tasks start running when called, so the second
// call happens while the read started by the first is still suspended. Awaiting the first before
// creating the second would test only the cached value.
QCoro::Task<QList<std::optional<QString>>> readTwice()
{
    QCoro::Task<std::optional<QString>> first = ClientBuildAttribution::instance().userAgent();
    QCoro::Task<std::optional<QString>> second = ClientBuildAttribution::instance().userAgent();
    QList<std::optional<QString>> results;
    results << co_await std::move(first);
    results << co_await std::move(second);
    co_return results;
}
} // namespace

// Qt Test pairs a slot with the slot of the same name plus "_data" and runs it once per row, with
// init() and cleanup() around every row. The two servers and their routes last for the whole run.
class NetTransportTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    // A second server with its own origin, so that tests can tell a decision made by host from one
    // made by path.
    FakeBackend m_tenant;
    AppConfig::Values m_savedConfig;
    // Replaced in init(), so the log starts empty for each test and row.
    std::shared_ptr<RecordingReports> m_reports;

    // Installs a reader and waits for its result, so the User-Agent is already cached when the
    // test sends its first request. Without the wait that request would go out without it, as
    // firstRequestsGoWithoutUserAgentUntilTheReadFinished() shows.
    void useUserAgent(const PackageInfo &info)
    {
        ClientBuildAttribution::resetForTesting(CountingReader{std::make_shared<int>(0), info}.reader());
        awaitTask(ClientBuildAttribution::instance().userAgent());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Has to be taken before the first init() overwrites the configuration, since both init()
        // and cleanup() start from this copy.
        m_savedConfig = AppConfig::values();
        m_cloud.route("", QStringLiteral("/*"), [](const FakeRequest &request) {
            // The test chooses the reply through the URL: "?status=401" gives a 401 with ok false,
            // and no status gives a 200 with ok true. The emptiness check is needed because
            // toInt() on empty text yields 0, which is no HTTP status.
            const int status = request.queryValue(QStringLiteral("status")).isEmpty()
                                   ? 200
                                   : request.queryValue(QStringLiteral("status")).toInt();
            return FakeReply::json(QJsonObject{{"ok", status < 300}}, status);
        });
        // Must win over the catch-all route above, or silentServerReportsNothing() would receive a
        // 200 instead of timing out.
        m_cloud.route("GET", QStringLiteral("/v1/silent"), FakeReply::hang());
        m_tenant.route("", QStringLiteral("/*"), FakeReply::json(QJsonObject{{"ok", true}}));
    }

    void init()
    {
        // Starts from the saved values rather than the current ones, so nothing a previous test
        // changed can carry over.
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        values.tenantApiBase = m_tenant.url(QStringLiteral("/api"));
        AppConfig::setForTesting(values);
        // Clears the recorded requests, which tests expecting none or exactly one depend on. The
        // routes have to survive this call, because they are registered just once in
        // initTestCase().
        m_cloud.reset();
        m_tenant.reset();
        m_reports = std::make_shared<RecordingReports>();
        setKestrovaSessionReportsForTesting(m_reports);
        setKestrovaUserAgentSource(nullptr);
        useUserAgent(package(QStringLiteral("2.4.1"), QStringLiteral("57")));
    }

    // Qt Test also calls this after a failed test, so a failure halfway does not leave the
    // recorder or the fake origins installed for the next one.
    void cleanup()
    {
        setKestrovaSessionReportsForTesting(nullptr);
        ClientBuildAttribution::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // --- configuration ------------------------------------------------------------------------

    void gatewayBaseUrl_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "https://cloud.test" << "https://cloud.test/v1";
        QTest::newRow("one slash") << "https://cloud.test/" << "https://cloud.test/v1";
        QTest::newRow("has v1") << "https://cloud.test/v1" << "https://cloud.test/v1";
        QTest::newRow("v1 and slash") << "https://cloud.test/v1/" << "https://cloud.test/v1";
        QTest::newRow("two slashes") << "https://cloud.test//" << "https://cloud.test//v1";
    }

    void gatewayBaseUrl()
    {
        QFETCH(QString, origin);
        QFETCH(QString, expected);
        QCOMPARE(GatewayConfig::baseUrlFor(origin), expected);
    }

    void buildSwitchesAndConfiguredOrigins()
    {
        QVERIFY(!AppConfig::useGoRouter());
        // Reads the origin that init() configured. The texts are compared exactly, so the fake's
        // base URL must not end in a slash.
        QCOMPARE(GatewayConfig::baseUrl(), m_cloud.baseUrl().toString() + QStringLiteral("/v1"));
    }

    // --- protected requests and bearers -------------------------------------------------------

    void protectedRequest_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("tenantHost");
        QTest::addColumn<bool>("expected");
        QTest::newRow("node api") << "/v1/app/xp" << false << true;
        QTest::newRow("sign-in") << "/v1/auth/login" << false << false;
        // "password" counts even inside a longer word, while "auth" must be a whole path segment;
        // that is why "/v1/authors" in the next row stays protected.
        QTest::newRow("password anywhere") << "/api/resetpassword" << false << false;
        QTest::newRow("auth as a word part") << "/v1/authors" << false << true;
        // The path contains neither "auth" nor "password", so the host is the only reason for the
        // false result.
        QTest::newRow("tenant host") << "/api/students" << true << false;
    }

    void protectedRequest()
    {
        QFETCH(QString, path);
        QFETCH(bool, tenantHost);
        QFETCH(bool, expected);
        const QString url = tenantHost ? m_tenant.url(path) : m_cloud.url(path);
        QCOMPARE(isKestrovaProtectedRequest(QUrl(url)), expected);
        // Same path as the "node api" row, but on a host that is not configured. The answer does
        // not depend on the row; it is simply repeated with each.
        QVERIFY(!isKestrovaProtectedRequest(QUrl(QStringLiteral("https://elsewhere.test/v1/app/xp"))));
    }

    void bearer_data()
    {
        QTest::addColumn<QString>("authorization");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("plain") << "Bearer tok" << std::optional<QString>(QStringLiteral("tok"));
        // Blanks on both sides of the token are stripped, so the reported token is "tok" and not "
        // tok ".
        QTest::newRow("blanks around") << "Bearer   tok " << std::optional<QString>(QStringLiteral("tok"));
        // The scheme is matched with its exact case. A lower-case "bearer" gives no token at all,
        // which sessionReports() relies on for its empty report list.
        QTest::newRow("lower case") << "bearer tok" << std::optional<QString>();
        QTest::newRow("basic") << "Basic abc" << std::optional<QString>();
        QTest::newRow("absent") << "" << std::optional<QString>();
    }

    void bearer()
    {
        QFETCH(QString, authorization);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(kestrovaBearer(authorization), expected);
    }

    // --- User-Agent ---------------------------------------------------------------------------

    void userAgentText_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("plain") << "2.4.1" << "57" << std::optional<QString>(kUserAgent);
        // Blanks are removed, not replaced: "1.0.0 beta" becomes "1.0.0beta".
        QTest::newRow("blank and word") << "1.0.0 beta" << "3"
                                        << std::optional<QString>(QStringLiteral("Kestrova/1.0.0beta+3 (macOS; release)"));
        // Semicolon, line break and brackets disappear from the version, leaving "1.0x", while
        // underscore, plus and hyphen survive in the build. A line break left in would end the
        // header early.
        QTest::newRow("unsafe characters") << "1.0;\r\n(x)" << "7_a+b-c"
                                           << std::optional<QString>(QStringLiteral("Kestrova/1.0x+7_a+b-c (macOS; release)"));
        // The build is cut to 48 characters: sixty nines go in and 48 come out.
        QTest::newRow("long build") << "1.0" << QString(60, QLatin1Char('9'))
                                    << std::optional<QString>(QStringLiteral("Kestrova/1.0+%1 (macOS; release)").arg(QString(48, QLatin1Char('9'))));
        QTest::newRow("empty build") << "1.0" << "" << std::optional<QString>();
        // The version is judged after cleaning. Two blanks leave nothing, and the result is no
        // User-Agent rather than "Kestrova/+1".
        QTest::newRow("nothing left of the version") << "  " << "1" << std::optional<QString>();
    }

    void userAgentText()
    {
        QFETCH(QString, version);
        QFETCH(QString, build);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(ClientBuildAttribution::userAgentFor(package(version, build)), expected);
    }

    void userAgentIsReadOnceAndSharedByFirstCallers()
    {
        CountingReader counting{std::make_shared<int>(0), package(QStringLiteral("2.4.1"), QStringLiteral("57"))};
        // Also discards the value init() had cached, which is why the check below can expect
        // nothing.
        ClientBuildAttribution::resetForTesting(counting.reader());
        // Nothing known until the read finished.
        QCOMPARE(ClientBuildAttribution::instance().cachedUserAgent(), std::nullopt);
        const QList<std::optional<QString>> results = awaitTask(readTwice());
        QCOMPARE(results, (QList<std::optional<QString>>{kUserAgent, kUserAgent}));
        QCOMPARE(ClientBuildAttribution::instance().cachedUserAgent(), std::optional<QString>(kUserAgent));
        // Two overlapping calls and a cached lookup together cost one read: the second caller
        // waited for the read already under way.
        QCOMPARE(*counting.reads, 1);
    }

    void firstRequestsGoWithoutUserAgentUntilTheReadFinished()
    {
        // Unlike useUserAgent(), this does not wait for the read. The first request starts it and
        // leaves without the header; by the second request the value is cached.
        ClientBuildAttribution::resetForTesting(CountingReader{std::make_shared<int>(0), package("2.4.1", "57")}.reader());
        KestrovaAuthenticatedClient client;
        awaitTask(client.get(m_cloud.url(QStringLiteral("/v1/learners"))));
        // Tests the prefix rather than absence, because the network stack may send a User-Agent of
        // its own.
        QVERIFY(!m_cloud.lastRequest().header("User-Agent").startsWith("Kestrova/"));
        awaitTask(client.get(m_cloud.url(QStringLiteral("/v1/learners"))));
        QCOMPARE(m_cloud.lastRequest().header("User-Agent"), kUserAgent.toUtf8());
    }

    // A read that yields no usable text is remembered like a successful one. Three requests pass
    // without the header, yet the count stays at 1 instead of rising with each request.
    void emptyBuildNumberGivesNoUserAgentForTheRun()
    {
        CountingReader counting{std::make_shared<int>(0), package(QStringLiteral("2.4.1"), QString())};
        ClientBuildAttribution::resetForTesting(counting.reader());
        HttpClient client(HttpBaseOptions{.baseUrl = m_cloud.url(QStringLiteral("/v1"))});
        client.addInterceptor(std::make_shared<KestrovaSessionInterceptor>());
        for (int i = 0; i < 3; ++i) {
            awaitTask(client.get(QStringLiteral("/learners")));
            QVERIFY(!m_cloud.lastRequest().header("User-Agent").startsWith("Kestrova/"));
        }
        QCOMPARE(*counting.reads, 1);
    }

    // --- session reports ----------------------------------------------------------------------

    void sessionReports_data()
    {
        QTest::addColumn<bool>("interceptor");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("authorization");
        QTest::addColumn<QVariantMap>("extra");
        QTest::addColumn<QStringList>("reports");
        QTest::addColumn<bool>("userAgent");

        // Runs the same six cases through both ways of sending, an HttpClient with the interceptor
        // and the authenticated client, so the two cannot drift apart. The prefix keeps the row
        // names distinct.
        for (const bool interceptor : {false, true}) {
            const QByteArray via = interceptor ? "interceptor: " : "client: ";
            // A 401 is logged as "confirm" with the token alone, whereas other statuses, including
            // 500, are logged as "observe" with status and token.
            QTest::newRow(via + "401 with bearer") << interceptor << "/v1/app/xp?status=401" << "Bearer tok" << QVariantMap()
                                                   << QStringList{"confirm tok"} << true;
            QTest::newRow(via + "200 with bearer") << interceptor << "/v1/app/xp" << "Bearer tok" << QVariantMap()
                                                   << QStringList{"observe 200 tok"} << true;
            QTest::newRow(via + "500 with bearer") << interceptor << "/v1/app/xp?status=500" << "Bearer tok" << QVariantMap()
                                                   << QStringList{"observe 500 tok"} << true;
            // No token can be read from this header, so there is nothing to report, but the path
            // is protected and the User-Agent is still sent.
            QTest::newRow(via + "lower-case bearer") << interceptor << "/v1/app/xp?status=401" << "bearer tok" << QVariantMap()
                                                     << QStringList() << true;
            QTest::newRow(via + "padded bearer") << interceptor << "/v1/app/xp" << "Bearer   tok " << QVariantMap()
                                                 << QStringList{"observe 200 tok"} << true;
            // A sign-in path is not a protected request, so it gets neither a report nor the
            // User-Agent, even with a valid bearer and a 401.
            QTest::newRow(via + "sign-in path") << interceptor << "/v1/auth/login?status=401" << "Bearer tok" << QVariantMap()
                                                << QStringList() << false;
        }
        // Only the interceptor is tested here, because the flags travel in the request's extra map
        // and the other branch passes just a URL and headers. Each flag alone silences the report
        // and leaves the User-Agent in place.
        for (const char *flag : {"skipAuth", "skipNodeAuth", "auth_skip_token"}) {
            QTest::newRow(QByteArray("interceptor: flag ") + flag)
                << true << "/v1/app/xp?status=401" << "Bearer tok" << QVariantMap{{QLatin1String(flag), true}} << QStringList()
                << true;
        }
    }

    void sessionReports()
    {
        QFETCH(bool, interceptor);
        QFETCH(QString, path);
        QFETCH(QString, authorization);
        QFETCH(QVariantMap, extra);
        QFETCH(QStringList, reports);
        QFETCH(bool, userAgent);

        const HttpHeaders headers{{QStringLiteral("Authorization"), authorization}};
        QStringList reportedWhenHandedOn;
        int status = 0;
        if (interceptor) {
            HttpClient client(HttpBaseOptions{.baseUrl = m_cloud.baseUrl().toString()});
            client.addInterceptor(std::make_shared<KestrovaSessionInterceptor>());
            HttpRequestOptions request;
            request.headers = headers;
            request.extra = extra;
            // An error status may surface as an exception here, while the authenticated client
            // hands back the response. Both branches end with the status in one variable so that
            // the checks below are shared.
            try {
                status = awaitTask(client.get(path, request)).statusCode;
            } catch (const HttpException &error) {
                status = error.statusCode();
            }
        } else {
            KestrovaAuthenticatedClient client;
            status = awaitTask(client.get(m_cloud.url(path), headers)).statusCode;
        }
        // Copied straight after the request, with no further turn of the event loop, so a report
        // made only after the caller received the answer would be missed and fail the row.
        reportedWhenHandedOn = m_reports->log;
        // Rows that expect no reports would also pass if the server had never answered; a positive
        // status rules that out.
        QVERIFY(status > 0);
        QCOMPARE(reportedWhenHandedOn, reports);
        QCOMPARE(m_cloud.lastRequest().header("User-Agent") == kUserAgent.toUtf8(), userAgent);
    }

    // Header names are case-insensitive, so "user-agent" and "USER-AGENT" must both count as
    // already set. A case-sensitive lookup would add a second header or replace the caller's
    // value.
    void callersOwnUserAgentStays()
    {
        HttpClient client(HttpBaseOptions{.baseUrl = m_cloud.baseUrl().toString()});
        client.addInterceptor(std::make_shared<KestrovaSessionInterceptor>());
        HttpRequestOptions request;
        request.headers = HttpHeaders{{QStringLiteral("user-agent"), QStringLiteral("mine")}};
        awaitTask(client.get(QStringLiteral("/v1/app/xp"), request));
        QCOMPARE(m_cloud.lastRequest().header("User-Agent"), QByteArray("mine"));

        KestrovaAuthenticatedClient transport;
        awaitTask(transport.get(m_cloud.url(QStringLiteral("/v1/app/xp")), HttpHeaders{{QStringLiteral("USER-AGENT"), QStringLiteral("theirs")}}));
        QCOMPARE(m_cloud.lastRequest().header("User-Agent"), QByteArray("theirs"));
    }

    // Without a response there is no status to confirm or observe, so a bearer on a protected path
    // still leaves the log empty. The last check covers both ways of sending.
    void silentServerReportsNothing()
    {
        HttpClient client(HttpBaseOptions{.baseUrl = m_cloud.baseUrl().toString(), .receiveTimeout = 300ms});
        client.addInterceptor(std::make_shared<KestrovaSessionInterceptor>());
        HttpRequestOptions request;
        request.headers = HttpHeaders{{QStringLiteral("Authorization"), QStringLiteral("Bearer tok")}};
        try {
            awaitTask(client.get(QStringLiteral("/v1/silent"), request));
            QFAIL("a silent server must fail the request");
        } catch (const HttpException &error) {
            QCOMPARE(error.kind(), HttpErrorKind::receiveTimeout);
        }

        HttpRequestOptions plain;
        // The path holds a complete URL, since this client is created without a base URL.
        plain.path = m_cloud.url(QStringLiteral("/v1/silent"));
        plain.headers = request.headers;
        plain.receiveTimeout = 300ms;
        KestrovaAuthenticatedClient transport;
        QVERIFY_THROWS_EXCEPTION(HttpException, awaitTask(transport.send(plain)));
        QVERIFY(m_reports->log.isEmpty());
    }

    void closedTransportRefusesRequests()
    {
        KestrovaAuthenticatedClient transport;
        transport.close();
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(transport.get(m_cloud.url(QStringLiteral("/v1/app/xp")))));
        // Shows that the refusal comes before any network traffic, not as a failure afterwards.
        QVERIFY(m_cloud.requests().isEmpty());
    }

    // --- offline pilot ------------------------------------------------------------------------

    void offlinePilotForbidsEveryRequest()
    {
        {
            // The ban holds while this object lives and reaches clients that were never given it.
            // The inner braces end its life, so the request after them must get through.
            OfflinePilotHttp pilot;
            try {
                awaitTask(PlainHttpClient().get(m_cloud.url(QStringLiteral("/v1/app/xp"))));
                QFAIL("the plain client must fail");
            } catch (const StateError &error) {
                // Spelled out here to pin the wording, while the check further down uses the
                // constant.
                QCOMPARE(error.message(), QStringLiteral("Local pilot acceptance forbids network access."));
            }
            HttpClient client(HttpBaseOptions{.baseUrl = m_cloud.baseUrl().toString()});
            try {
                awaitTask(client.get(QStringLiteral("/v1/app/xp")));
                QFAIL("the interceptor-based client must fail");
            } catch (const HttpException &error) {
                // HttpClient reports failures as HttpException, so the original StateError has to
                // be looked up among its causes.
                const StateError *cause = error.findCause<StateError>();
                QVERIFY(cause);
                QCOMPARE(cause->message(), OfflinePilotHttp::kMessage);
            }
            QVERIFY(m_cloud.requests().isEmpty());
        }
        awaitTask(PlainHttpClient().get(m_cloud.url(QStringLiteral("/v1/app/xp"))));
        // Exactly one request: the two forbidden ones were not queued and sent later.
        QCOMPARE(m_cloud.requests().size(), 1);
    }

    void uriComponent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Letters, digits and these marks pass unchanged, the same set that JavaScript's
        // encodeURIComponent keeps.
        QTest::newRow("kept marks") << "a-b_c.d!e~f*g'h(i)j" << "a-b_c.d!e~f*g'h(i)j";
        // Characters with a meaning in a URL are escaped, so a value containing "/" stays one path
        // segment. A blank becomes "%20", not "+".
        QTest::newRow("route characters") << "a/b?c#d%e f" << "a%2Fb%3Fc%23d%25e%20f";
        // Escapes are written per UTF-8 byte: "é" is the bytes C3 A9 and so gives two escapes.
        QTest::newRow("non-ascii") << QStringLiteral("é+&") << "%C3%A9%2B%26";
    }

    void uriComponent()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(encodeUriComponent(text), expected);
    }

    // --- error types --------------------------------------------------------------------------

    // The text form is what gets logged: the status and the first line of the server's error
    // message, at most 200 characters, never the whole body.
    void gatewayErrorText_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("200") << QString(200, QLatin1Char('b')) << QString(200, QLatin1Char('b'));
        // One character over the limit: 197 are kept and three dots added, so the result is again
        // 200 long.
        QTest::newRow("201") << QString(201, QLatin1Char('b')) << QString(197, QLatin1Char('b')) + QStringLiteral("...");
        // The leading blank is trimmed and the text ends at the line break, which keeps the
        // personal data on the second line out of logs.
        QTest::newRow("first line only") << QStringLiteral(" Bad request\r\nstudent: Ana Smith") << QStringLiteral("Bad request");
        // For a JSON object the message field alone is shown; the neighbouring student data is
        // left out.
        QTest::newRow("JSON message") << QStringLiteral(R"({"message":"Learner not found","student":{"name":"Ana"}})")
                                      << QStringLiteral("Learner not found");
        QTest::newRow("JSON error") << QStringLiteral(R"({"error":"forbidden"})") << QStringLiteral("forbidden");
        QTest::newRow("empty") << QString() << QString();
    }

    void gatewayErrorText()
    {
        QFETCH(QString, body);
        QFETCH(QString, shown);
        const GatewayHttpException error(502, QStringLiteral("GET"), QStringLiteral("learners"), body);
        QCOMPARE(error.toString(), QStringLiteral("GatewayHttpException(502 GET learners): ") + shown);
        // Shortening affects the text form only. Callers that need the full response still get it
        // from body().
        QCOMPARE(error.body(), body);
    }

    void gatewayErrorOfALargeBodyLogsItsStart()
    {
        QJsonArray learners;
        // Grows the list until it takes at least 4096 bytes, numbering names from 0. An entry is
        // about 75 characters, so "Learner 10" starts more than 700 characters into the body, far
        // beyond the 200 that may be logged.
        while (QJsonDocument(learners).toJson(QJsonDocument::Compact).size() < 4096)
            learners.append(QJsonObject{{"name", QStringLiteral("Learner %1").arg(learners.size())}, {"birthDate", "2016-04-01"},
                                        {"guardian", "+27 82 555 0101"}});
        const QString body = QString::fromUtf8(QJsonDocument(QJsonObject{{"students", learners}}).toJson(QJsonDocument::Compact));
        const GatewayHttpException error(500, QStringLiteral("GET"), QStringLiteral("/app/students"), body);
        const QString prefix = QStringLiteral("GatewayHttpException(500 GET /app/students): ");
        QVERIFY(error.toString().startsWith(prefix));
        // The body has neither a message nor an error field, so its own start is shown, and the
        // limit of 200 includes the dots.
        QCOMPARE(error.toString().size() - prefix.size(), 200);
        // Must exist before the warning is written, or the line would not be captured.
        LogCapture log;
        // Goes through an exception pointer to check that describeError() keeps the shortened text
        // too. Without noquote(), QDebug would wrap the string in quotes and escape it.
        qCWarning(lcSync).noquote() << describeError(std::make_exception_ptr(error));
        QCOMPARE(log.count(prefix), 1);
        QVERIFY(!log.contains(QStringLiteral("Learner 10")));
    }

    void errorTypes()
    {
        QCOMPARE(InvalidCredentialsException().message(),
                 QStringLiteral("User not recognised by our system, or email and password is wrong."));
        const ApiException api(404, QStringLiteral("Gone"), QJsonObject{{"secret", "x"}});
        QCOMPARE(api.statusCode(), std::optional<int>(404));
        QCOMPARE(api.message(), QStringLiteral("Gone"));
        // The details object passed to the constructor must stay out of the text form, down to its
        // key names.
        QVERIFY(!api.toString().contains(QLatin1String("secret")));
        QCOMPARE(AuthExpiredException().message(), QStringLiteral("Session expired. Please log in again."));
    }
};

// The generated moc code is included after this because a Q_OBJECT class defined in a .cpp file
// needs it in the same translation unit.
KESTROVA_GUILESS_TEST_MAIN(NetTransportTest)
#include "net_transport_test.moc"
