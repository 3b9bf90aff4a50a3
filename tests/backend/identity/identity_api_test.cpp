#include "await_task.h"
#include "local/fake_backend.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "backend/identity/identity_api.h"
#include "backend/identity/identity_api_client.h"
#include "backend/identity/identity_host_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_scope_changes.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>

#include <functional>

namespace {
using namespace std::chrono_literals;

using Call = std::function<QCoro::Task<>(IdentityApi)>;

QCoro::Task<> callResolve(IdentityApi api)
{
    co_await api.resolveFirebaseSession(QStringLiteral(" dev-1 "), QStringLiteral(" Pat "), QStringLiteral("fb-id"));
}
QCoro::Task<> callMe(IdentityApi api)
{
    co_await api.me();
}
QCoro::Task<> callSetUsername(IdentityApi api)
{
    co_await api.setUsername(QStringLiteral("pat"));
}
QCoro::Task<> callAttach(IdentityApi api)
{
    co_await api.attachGuardianMapping(QStringLiteral("g-1"));
}
QCoro::Task<> callCheck(IdentityApi api)
{
    co_await api.checkUsername(QStringLiteral("pat & co"));
}

// The failure text of a call, "" on success; `type` names the error type.
QCoro::Task<QString> outcome(Call call, IdentityApi api, std::shared_ptr<QString> type)
{
    try {
        co_await call(api);
    } catch (const UsernameTakenException &e) {
        *type = QStringLiteral("taken:") + e.suggestions().join(QLatin1Char(','));
        co_return e.message();
    } catch (const IdentityApiException &e) {
        *type = QStringLiteral("api:%1").arg(e.statusCode());
        co_return e.message();
    } catch (const IdentitySessionExpiredException &e) {
        *type = QStringLiteral("expired");
        co_return e.message();
    } catch (const IdentityRequestTimeoutException &e) {
        *type = QStringLiteral("timeout");
        co_return e.message();
    } catch (const AppException &e) {
        *type = QStringLiteral("plain");
        co_return e.message();
    }
    co_return QString();
}
} // namespace

Q_DECLARE_METATYPE(Call)

class IdentityApiTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;

    void put(const QString &key, const QString &value) { awaitTask(m_secure.write(key, value)); }
    std::optional<QString> raw(const QString &key) { return awaitTask(m_secure.read(key)); }

    QString run(Call call, QString *type = nullptr, IdentityApi api = IdentityApi())
    {
        auto kind = std::make_shared<QString>();
        const QString text = awaitTask(outcome(std::move(call), std::move(api), kind), 30000);
        if (type)
            *type = *kind;
        return text;
    }

    void pointCloudAt(const QString &origin, QStringList allowed = {})
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = origin;
        values.retiredIdentityHosts = {QStringLiteral("old-id.kestrova.test")};
        values.identityOverrideHosts = allowed;
        AppConfig::setForTesting(values);
    }

private Q_SLOTS:
    void initTestCase() { m_savedConfig = AppConfig::values(); }

    void init()
    {
        pointCloudAt(m_cloud.baseUrl().toString());
        m_cloud.reset();
        m_cloud.clearRoutes();
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey, TokenStore::kIdentityParentTokenKey,
                                   TokenStore::kIdentityTokenKey})
            awaitTask(m_secure.remove(key));
        Preferences::instance().clear();
        SessionScopeChanges::resetForTesting();
        KestrovaSessionAuth::resetForTesting(2s);
        IdentityHostStore::resetForTesting();
    }

    void cleanup()
    {
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        IdentityHostStore::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    void addressResolution_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");
        const QString b = QStringLiteral("https://api.kestrova.test");
        QTest::newRow("bare name") << b << "me" << b + "/v1/me";
        QTest::newRow("health") << b << "/health" << b + "/healthz";
        QTest::newRow("healthz") << b << "/healthz" << b + "/healthz";
        QTest::newRow("already v1") << b << "/v1/app/session" << b + "/v1/app/session";
        QTest::newRow("base with v1, v1 path") << b + "/v1" << "/v1/app/session" << b + "/v1/app/session";
        QTest::newRow("base with v1, plain path") << b + "/v1 " << "/me" << b + "/v1/me";
        QTest::newRow("query kept") << b << "/usernames/check?u=x" << b + "/v1/usernames/check?u=x";
    }

    void addressResolution()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, url);
        QCOMPARE(IdentityApiClient(base, IdentityAuthStore()).urlFor(path), url);
    }

    void bearerHeader_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("header");
        QTest::newRow("plain") << "abc" << "Bearer abc";
        QTest::newRow("already prefixed") << "Bearer abc" << "Bearer abc";
        QTest::newRow("any case, spaces") << "  bEaReR   abc " << "Bearer abc";
        QTest::newRow("blank") << "  " << "";
    }

    void bearerHeader()
    {
        QFETCH(QString, token);
        QFETCH(QString, header);
        QCOMPARE(IdentityApiClient::buildHeaders(token).value(QStringLiteral("Authorization")), header);

        // The stored parent token travels the same way.
        m_cloud.route("POST", QStringLiteral("/v1/mappings/guardian/attach"), FakeReply::json(QJsonObject{}));
        if (!token.trimmed().isEmpty())
            put(TokenStore::kIdentityParentTokenKey, token);
        QString type;
        const QString failure = run(callAttach, &type);
        if (header.isEmpty()) {
            QCOMPARE(failure, QStringLiteral("IDENTITY_NOT_LOGGED_IN"));
            QCOMPARE(m_cloud.requests().size(), 0);
        } else {
            QCOMPARE(failure, QString());
            QCOMPARE(QString::fromUtf8(m_cloud.lastRequest().header("Authorization")), header);
            QCOMPARE(m_cloud.lastRequest().json().toObject().value("guardianSlug").toString(), QStringLiteral("g-1"));
        }
    }

    void unsupportedMethod()
    {
        const IdentityApiClient client(m_cloud.baseUrl().toString(), IdentityAuthStore());
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(client.request(QStringLiteral("patch"), "/me", std::nullopt, {}, false)));
        try {
            awaitTask(client.request(QStringLiteral("patch"), "/me", std::nullopt, {}, false));
        } catch (const AppException &e) {
            QCOMPARE(e.message(), QStringLiteral("Unsupported method: patch"));
        }
        QCOMPARE(m_cloud.requests().size(), 0);
    }

    void baseOverride_data()
    {
        QTest::addColumn<QString>("override");
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<QString>("expected");
        const QString builtIn = QStringLiteral("https://api.kestrova.test");
        QTest::newRow("none") << QString() << QStringList() << builtIn;
        QTest::newRow("blank") << "  " << QStringList() << builtIn;
        QTest::newRow("built-in host, other path") << "https://api.kestrova.test/v1" << QStringList()
                                                   << "https://api.kestrova.test/v1";
        QTest::newRow("loopback http") << "http://127.0.0.1:8080" << QStringList() << "http://127.0.0.1:8080";
        QTest::newRow("localhost") << "http://localhost:9000/v1" << QStringList() << "http://localhost:9000/v1";
        QTest::newRow("ipv6 loopback") << "http://[::1]:9000" << QStringList() << "http://[::1]:9000";
        QTest::newRow("foreign host") << "https://evil.example" << QStringList() << builtIn;
        QTest::newRow("built-in host over http") << "http://api.kestrova.test" << QStringList() << builtIn;
        QTest::newRow("allow-listed host") << "https://staging.kestrova.test" << QStringList{"staging.kestrova.test"}
                                           << "https://staging.kestrova.test";
        QTest::newRow("user info") << "https://u:p@api.kestrova.test" << QStringList() << builtIn;
        QTest::newRow("retired host, /v1/") << "https://old-id.kestrova.test/v1/" << QStringList{"old-id.kestrova.test"}
                                            << builtIn;
        QTest::newRow("retired host with port, allow-listed")
            << "https://old-id.kestrova.test:8443" << QStringList{"old-id.kestrova.test"}
            << "https://old-id.kestrova.test:8443";
        QTest::newRow("retired host with port, not allowed") << "https://old-id.kestrova.test:8443" << QStringList()
                                                             << builtIn;
    }

    void baseOverride()
    {
        QFETCH(QString, override);
        QFETCH(QStringList, allowed);
        QFETCH(QString, expected);
        pointCloudAt(QStringLiteral("https://api.kestrova.test"), allowed);
        if (!override.isNull())
            Preferences::instance().setString(IdentityHostStore::kOverrideKey, override);
        QCOMPARE(kIdentityBaseUrl(), QStringLiteral("https://api.kestrova.test"));
        awaitTask(IdentityHostStore::load());
        QCOMPARE(kIdentityBaseUrl(), expected);
        // Ignored overrides are left in place.
        QCOMPARE(Preferences::instance().getString(IdentityHostStore::kOverrideKey).has_value(), !override.isNull());
        // Loaded once per process.
        Preferences::instance().setString(IdentityHostStore::kOverrideKey, QStringLiteral("http://127.0.0.1:1"));
        awaitTask(IdentityHostStore::load());
        QCOMPARE(kIdentityBaseUrl(), expected);
        QVERIFY(!kIdentityOrigin().endsWith(QLatin1String("/v1")));
    }

    void statusMapping_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("error");
        const QString session = QStringLiteral("/v1/app/session");
        QTest::newRow("resolve ok, token trimmed") << Call(callResolve) << session << 200
                                                   << QByteArray(R"({"token":"  new.jwt.token  "})") << "" << "";
        QTest::newRow("resolve empty object") << Call(callResolve) << session << 200 << QByteArray("{}") << "plain"
                                              << "Firebase session resolve response missing token";
        QTest::newRow("resolve 500 empty") << Call(callResolve) << session << 500 << QByteArray() << "api:500"
                                           << "Firebase session resolve failed: 500 (unknown_error)";
        QTest::newRow("resolve 400 message") << Call(callResolve) << session << 400
                                             << QByteArray(R"({"message":"bad id"})") << "api:400"
                                             << "Firebase session resolve failed: 400 (bad id)";
        QTest::newRow("resolve list body") << Call(callResolve) << session << 200 << QByteArray("[1]") << "plain"
                                           << "Invalid response";
        QTest::newRow("me 401") << Call(callMe) << "/v1/me" << 401 << QByteArray("{}") << "api:401"
                                << "Identity /me failed: 401";
        QTest::newRow("me 403") << Call(callMe) << "/v1/me" << 403 << QByteArray("{}") << "api:403"
                                << "Identity /me failed: 403";
        QTest::newRow("me 500") << Call(callMe) << "/v1/me" << 500 << QByteArray("{}") << "plain"
                                << "Identity /me failed: 500";
        QTest::newRow("me ok") << Call(callMe) << "/v1/me" << 200 << QByteArray(R"({"username":"pat"})") << "" << "";
        QTest::newRow("check 500") << Call(callCheck) << "/v1/usernames/check" << 500 << QByteArray() << "plain"
                                   << "Username check failed: 500";
        QTest::newRow("set 200") << Call(callSetUsername) << "/v1/me/username" << 200 << QByteArray() << "" << "";
        QTest::newRow("set 201") << Call(callSetUsername) << "/v1/me/username" << 201 << QByteArray("{}") << "plain"
                                 << "Set username failed: 201";
        QTest::newRow("set 409") << Call(callSetUsername) << "/v1/me/username" << 409
                                 << QByteArray(R"({"suggestions":["pat1",7]})") << "taken:pat1,7" << "username_taken";
        QTest::newRow("set 409 no list") << Call(callSetUsername) << "/v1/me/username" << 409 << QByteArray("oops")
                                         << "taken:" << "username_taken";
        QTest::newRow("set 400 error") << Call(callSetUsername) << "/v1/me/username" << 400
                                       << QByteArray(R"({"error":"too_short"})") << "api:400" << "too_short";
        QTest::newRow("set 500 not json") << Call(callSetUsername) << "/v1/me/username" << 500
                                          << QByteArray("<html>") << "plain" << "Set username failed: 500";
        QTest::newRow("attach ok") << Call(callAttach) << "/v1/mappings/guardian/attach" << 204 << QByteArray() << ""
                                   << "";
        QTest::newRow("attach 404") << Call(callAttach) << "/v1/mappings/guardian/attach" << 404 << QByteArray() << "plain"
                                    << "Attach guardian mapping failed: 404";
    }

    void statusMapping()
    {
        QFETCH(Call, call);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, type);
        QFETCH(QString, error);
        put(TokenStore::kIdentityParentTokenKey, QStringLiteral("parent-token"));
        // "/me" goes with the main token when there is one, so its 401 is a plain refusal.
        if (path == QLatin1String("/v1/me"))
            put(TokenStore::kMainTokenKey, QStringLiteral("main-token"));
        m_cloud.route("", path, FakeReply::raw(body, "application/json", status));
        QString seenType;
        QCOMPARE(run(call, &seenType), error);
        QCOMPARE(seenType, type);
        QCOMPARE(m_cloud.requests().size(), 1);
        const FakeRequest request = m_cloud.lastRequest();
        QCOMPARE(request.path, path);
        if (path == QLatin1String("/v1/app/session")) {
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer fb-id"));
            QCOMPARE(request.json().toObject(),
                     (QJsonObject{{"accountType", "parent"}, {"deviceId", "dev-1"}, {"displayName", "Pat"}}));
            if (error.isEmpty()) {
                QCOMPARE(raw(TokenStore::kIdentityParentTokenKey), std::optional<QString>(QStringLiteral("new.jwt.token")));
                QCOMPARE(awaitTask(TokenStore().readToken()), std::optional<QString>(QStringLiteral("new.jwt.token")));
            }
        }
        if (path == QLatin1String("/v1/usernames/check"))
            QCOMPARE(request.queryValue("u"), QStringLiteral("pat & co"));
    }

    void meUsesTheMainTokenFirst()
    {
        const QString jwt = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        put(TokenStore::kMainTokenKey, jwt);
        put(TokenStore::kIdentityParentTokenKey, QStringLiteral("parent-token"));
        m_cloud.route("GET", "/v1/me", FakeReply::json(QJsonObject{{"roles", QJsonArray{"AFFILIATED_PARENT"}}}));
        const MeResponse me = awaitTask(IdentityApi().me());
        QVERIFY(me.isAffiliated);
        QCOMPARE(m_cloud.lastRequest().header("Authorization"), ("Bearer " + jwt).toUtf8());
    }

    void parentSessionExpiry_data()
    {
        QTest::addColumn<bool>("replacedMeanwhile");
        QTest::newRow("unchanged token is deleted") << false;
        QTest::newRow("newer token is kept") << true;
    }

    void parentSessionExpiry()
    {
        QFETCH(bool, replacedMeanwhile);
        put(TokenStore::kIdentityParentTokenKey, QStringLiteral("Bearer old-token"));
        m_cloud.route("POST", "/v1/me/username", [this, replacedMeanwhile](const FakeRequest &) {
            if (replacedMeanwhile)
                put(TokenStore::kIdentityParentTokenKey, QStringLiteral("new-token"));
            return FakeReply::json(QJsonObject{}, 401);
        });
        QString type;
        QCOMPARE(run(callSetUsername, &type), QStringLiteral("Identity parent session expired. Please sign in again."));
        QCOMPARE(type, QStringLiteral("expired"));
        QCOMPARE(raw(TokenStore::kIdentityParentTokenKey).has_value(), replacedMeanwhile);
    }

    void meAffiliation_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("affiliated");
        QTest::newRow("flag") << QByteArray(R"({"isAffiliated":true})") << true;
        QTest::newRow("capital role, no centre") << QByteArray(R"({"roles":["AFFILIATED_PARENT"]})") << true;
        QTest::newRow("role with spaces") << QByteArray(R"({"roles":[" affiliatedParent "]})") << true;
        QTest::newRow("active centre") << QByteArray(R"({"activeCentreId":"c1"})") << true;
        QTest::newRow("snake centre") << QByteArray(R"({"active_centre_id":"c1"})") << true;
        QTest::newRow("blank centre, parent") << QByteArray(R"({"isAffiliated":false,"centreId":" ","roles":["parent"]})")
                                              << false;
        QTest::newRow("nothing") << QByteArray("{}") << false;
    }

    void meAffiliation()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, affiliated);
        const MeResponse me = MeResponse::fromJson(QJsonDocument::fromJson(body).object());
        QCOMPARE(me.isAffiliated, affiliated);
    }

    void healthCheck_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("healthy");
        QTest::newRow("ok") << 200 << 0 << true;
        QTest::newRow("503") << 503 << 0 << false;
        QTest::newRow("late") << 200 << 900 << false;
    }

    void healthCheck()
    {
        QFETCH(int, status);
        QFETCH(int, delayMs);
        QFETCH(bool, healthy);
        m_cloud.route("GET", "/healthz", FakeReply::empty(status).after(std::chrono::milliseconds(delayMs)));
        QCOMPARE(awaitTask(IdentityApi::healthCheck()), healthy);
        QCOMPARE(m_cloud.requestCount("GET", "/healthz"), 1);
    }

    // The one test that waits for the real 20 s limit.
    void silentServerTimesOut()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        pointCloudAt(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        QString type;
        QCOMPARE(run(callAttach, &type, IdentityApi()), QString("IDENTITY_NOT_LOGGED_IN"));
        put(TokenStore::kIdentityParentTokenKey, QStringLiteral("parent-token"));
        QCOMPARE(run(callAttach, &type, IdentityApi()),
                 QStringLiteral("Identity request timed out after 20s for /mappings/guardian/attach"));
        QCOMPARE(type, QStringLiteral("timeout"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(IdentityApiTest)
#include "identity_api_test.moc"
