/*
 * Checks which stored token ApiClient sends as bearer, depending on whether the request goes to
 * the cloud API or to the tenant API, and when it refuses to send at all. Two fake backends stand
 * for the two hosts, and init() writes their addresses into AppConfig so that the client can tell
 * them apart. Each data row stores up to three tokens and makes one GET; outcomeOf() then turns
 * the header that arrived, or the refusal, into a string. A second test covers the headers and the
 * log lines of postJson().
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "log_capture.h"
#include "recording_session_reports.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/api_client.h"
#include "backend/api/api_exceptions.h"
#include "core/app_config.h"
#include "backend/auth/token_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {
using namespace std::chrono_literals;

// Shared with the client's callback, so the count stays readable however long the client lives.
struct ExpiryRuns
{
    int runs = 0;
};

QCoro::Task<> countExpiryRun(std::shared_ptr<ExpiryRuns> runs)
{
    ++runs->runs;
    co_return;
}

// "bearer <token>", "no bearer", or the refusal as "<type> [status]: <message>".
QCoro::Task<QString> outcomeOf(std::shared_ptr<ApiClient> client, HttpRequestOptions request, FakeBackend *backend)
{
    try {
        // The path is the same for both hosts, so the base address the client was built with is
        // all that differs between the rows.
        co_await client->httpClient().get(QStringLiteral("/app/roster/day"), std::move(request));
    } catch (const HttpException &error) {
        // A refusal made by the client itself also arrives as an ApiException inside an
        // HttpException, so the 428 rows are read here although no server answered.
        if (const ApiException *api = error.findCause<ApiException>())
            co_return QStringLiteral("api %1: %2").arg(api->statusCode().value_or(0)).arg(api->message());
        if (const AuthExpiredException *expired = error.findCause<AuthExpiredException>())
            co_return QStringLiteral("expired: ") + expired->message();
        co_return QStringLiteral("http ") + error.toString();
    }
    // Read after the await, when the request has arrived. The backend passed in has to be the one
    // the client talks to, or this would show a request of another host.
    const FakeRequest sent = backend->lastRequest();
    if (!sent.hasHeader("Authorization"))
        co_return QStringLiteral("no bearer");
    // Drops the 7 characters of "Bearer ", so "Bearer z-token" becomes "bearer z-token" in the
    // outcome.
    co_return QStringLiteral("bearer ") + QString::fromUtf8(sent.header("Authorization")).mid(7);
}
} // namespace

class ApiClientTokenTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    FakeBackend m_tenant;
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::shared_ptr<ExpiryRuns> m_expiries;
    std::shared_ptr<RecordingReports> m_reports;
    // One token for the whole class: store() writes it and the expected outcome is completed with
    // it, so the two are sure to match.
    const QString m_jwt = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));

    std::shared_ptr<ApiClient> client(const QString &baseUrl)
    {
        ApiClient::Options options;
        // Copies the pointer current at this moment. A client built before init() replaced the
        // counter would go on counting in the old one.
        options.onUnauthorized = [runs = m_expiries] { return countExpiryRun(runs); };
        options.deviceId = [] { return QStringLiteral("device-1"); };
        return std::make_shared<ApiClient>(baseUrl, std::move(options));
    }

    // "jwt" stands for a well-formed JWT; empty stores nothing.
    void store(const QString &key, const QString &value)
    {
        if (!value.isEmpty())
            awaitTask(m_secure.write(key, value == QLatin1String("jwt") ? m_jwt : value));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_savedConfig = AppConfig::values();
        // The catch-all routes are set once for the class. init() calls reset() but not
        // clearRoutes(), so they go on answering in each test.
        m_cloud.route("", QStringLiteral("/*"), FakeReply::json(QJsonObject{{"ok", true}}));
        m_tenant.route("", QStringLiteral("/*"), FakeReply::json(QJsonObject{{"ok", true}}));
    }

    void init()
    {
        AppConfig::Values values = m_savedConfig;
        // Both addresses are set to the fakes, because the choice of token depends on which of the
        // two a request goes to.
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        values.tenantApiBase = m_tenant.url(QStringLiteral("/api"));
        AppConfig::setForTesting(values);
        m_cloud.reset();
        m_tenant.reset();
        // A token left from the previous row would take part in the next choice, and many rows are
        // about a token being absent.
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey, TokenStore::kZentaroTokenKey})
            awaitTask(m_secure.remove(key));
        Preferences::instance().clear();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting(2s);
        m_reports = std::make_shared<RecordingReports>();
        // Session reports go to the recorder while a test runs. cleanup() removes it again by
        // passing nullptr.
        setKestrovaSessionReportsForTesting(m_reports);
        m_expiries = std::make_shared<ExpiryRuns>();
    }

    void cleanup()
    {
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    void bearerIsChosenByHost_data()
    {
        QTest::addColumn<bool>("appApi");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("maker");
        QTest::addColumn<bool>("skipToken");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("expiries");
        // The client makes up this 428 itself. It means that tokens exist but none of them fits
        // the host, and unlike an expired session it doesn't run the callback.
        const QString legacy = QStringLiteral("api 428: ") + ApiClientInterceptor::kLegacySessionUnavailable;
        const QString expired = QStringLiteral("expired: Session expired. Please log in again.");

        // On the tenant host the maker token is the bearer, also when a main JWT is stored beside
        // it.
        QTest::newRow("tenant: maker token wins over a main JWT") << false << "jwt" << "" << "z-token" << false
                                                                  << "bearer z-token" << 0;
        // A JWT in the main slot is no bearer for the tenant, and the maker token is missing, so
        // nothing is sent.
        QTest::newRow("tenant: main JWT alone is refused") << false << "jwt" << "" << "" << false << legacy << 0;
        QTest::newRow("tenant: node token alone is refused") << false << "" << "node-1" << "" << false << legacy << 0;
        // With nothing stored at all, the session counts as expired: the callback runs once and no
        // request leaves.
        QTest::newRow("tenant: no tokens expire the session") << false << "" << "" << "" << false << expired << 1;
        // The main token is accepted for the tenant if it isn't a JWT. Compare the refused JWT two
        // rows above.
        QTest::newRow("tenant: opaque main token is sent") << false << "opaque-main" << "" << "" << false
                                                           << "bearer opaque-main" << 0;
        QTest::newRow("tenant: skip flag drops the caller's bearer") << false << "" << "" << "z-token" << true
                                                                     << "no bearer" << 0;
        // The reverse of the tenant rule: with the same two tokens stored, the app API gets the
        // JWT.
        QTest::newRow("app: main JWT, never the maker token") << true << "jwt" << "" << "z-token" << false
                                                              << "bearer jwt" << 0;
        // The opaque main token is passed over and the node token is sent in its place.
        QTest::newRow("app: node token beside an opaque main token") << true << "opaque-main" << "node-1" << ""
                                                                     << false << "bearer node-1" << 0;
        // A maker token is stored as well, but it isn't used as a way out for the app API; the
        // call is refused.
        QTest::newRow("app: opaque main token alone is refused") << true << "opaque-main" << "" << "z-token" << false
                                                                 << legacy << 0;
        QTest::newRow("app: no tokens expire the session") << true << "" << "" << "" << false << expired << 1;
        QTest::newRow("app: skip flag drops the caller's bearer") << true << "jwt" << "" << "" << true << "no bearer"
                                                                  << 0;
    }

    void bearerIsChosenByHost()
    {
        QFETCH(bool, appApi);
        QFETCH(QString, main);
        QFETCH(QString, node);
        QFETCH(QString, maker);
        QFETCH(bool, skipToken);
        QFETCH(QString, outcome);
        QFETCH(int, expiries);
        store(TokenStore::kMainTokenKey, main);
        store(TokenStore::kNodeTokenKey, node);
        store(TokenStore::kZentaroTokenKey, maker);

        FakeBackend *backend = appApi ? &m_cloud : &m_tenant;
        const std::shared_ptr<ApiClient> api = client(appApi ? m_cloud.baseUrl().toString() : m_tenant.url(QStringLiteral("/api")));
        HttpRequestOptions request;
        if (skipToken) {
            // This flag has another name than the "skipAuth" of the sign-in posts, but the effect
            // tested is the same: even the Authorization header set by the caller is removed.
            request.extra.insert(QStringLiteral("auth_skip_token"), true);
            request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer caller"));
        }
        QString expected = outcome;
        // The rows can only say "jwt", so the real token is put in here. Other outcomes don't
        // contain "bearer jwt" and stay as they are.
        expected.replace(QLatin1String("bearer jwt"), QStringLiteral("bearer ") + m_jwt);
        QCOMPARE(awaitTask(outcomeOf(api, request, backend)), expected);
        const bool sent = outcome.startsWith(QLatin1String("bearer")) || outcome == QLatin1String("no bearer");
        // The sum covers both hosts, so a request to the wrong one is noticed too. For a refusal
        // such as "api 428: ..." it has to be 0.
        QCOMPARE(m_cloud.requests().size() + m_tenant.requests().size(), sent ? 1 : 0);
        QCOMPARE(m_expiries->runs, expiries);
        // The device header can be looked at only if a request was sent.
        if (sent)
            QCOMPARE(backend->lastRequest().header("x-device-id"), QByteArray("device-1"));
    }

    void postJsonKeepsCallerContentTypeAndLogsFailures()
    {
        store(TokenStore::kZentaroTokenKey, QStringLiteral("z-token"));
        const std::shared_ptr<ApiClient> api = client(m_tenant.url(QStringLiteral("/api")));
        HttpRequestOptions plain;
        plain.headers.set(QStringLiteral("Content-Type"), QStringLiteral("text/plain"));
        awaitTask(api->postJson(QStringLiteral("/notes"), QJsonObject{{"a", 1}}, plain));
        QVERIFY(m_tenant.lastRequest().header("Content-Type").startsWith("text/plain"));
        QCOMPARE(m_tenant.lastRequest().header("Accept"), QByteArray("application/json"));

        // The catch-all route already covers this path, so the failure is set with
        // overrideRoute().
        m_tenant.overrideRoute("POST", QStringLiteral("/api/boom"), FakeReply::json(QJsonObject{{"message", "Down"}}, 500));
        LogCapture log;
        try {
            awaitTask(api->postJson(QStringLiteral("/boom"), QJsonObject{{"password", "secret"}}));
            QFAIL("the post did not fail");
        } catch (const HttpException &error) {
            // The mapped failure reaches the caller as it was.
            QCOMPARE(error.statusCode(), 500);
            QVERIFY(error.findCause<ApiException>());
            QCOMPARE(error.findCause<ApiException>()->message(), QStringLiteral("Down"));
        }
        const QStringList lines = log.messages();
        // A list search with a regular expression matches whole entries, hence the ".*" at the
        // end.
        const qsizetype failed = lines.indexOf(QRegularExpression(QStringLiteral("\\[api\\] POST /boom failed: .*status 500.*")));
        QVERIFY2(failed >= 0, qPrintable(lines.join(QLatin1Char('\n'))));
        // The line after the message names the exception type. value() gives an empty string past
        // the end of the list, so a missing line fails the comparison and doesn't crash.
        QCOMPARE(lines.value(failed + 1), QStringLiteral("HttpException"));
        QVERIFY(!log.contains(QStringLiteral("secret")));
    }
};

// Nothing here creates a widget, so the main without a GUI is enough.
KESTROVA_GUILESS_TEST_MAIN(ApiClientTokenTest)
#include "api_client_token_test.moc"
