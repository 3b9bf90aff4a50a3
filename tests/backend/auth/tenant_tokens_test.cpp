#include "app_config_override.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "log_capture.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/auth/auth_api.h"
#include "backend/auth/auth_controller.h"
#include "backend/auth/auth_interceptor.h"
#include "backend/auth/jwt_claim_validator.h"
#include "backend/auth/token_storage.h"
#include "backend/auth/token_store.h"
#include "core/async.h"
#include "core/error_zone.h"
#include "core/clock.h"
#include "backend/session/shared_phone_vault.h"
#include "platform/http_client.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kAudience = QStringLiteral("kestrova_app");

// The real keychain, except that reads are refused with a platform error.
class ReadRefusingBackend final : public SecureStoreBackend
{
public:
    QString error = QStringLiteral("AccessDenied");
    QCoro::Task<std::optional<QString>> read(QString, QString key) override
    {
        throw SecureStorageException(QStringLiteral("Secure storage read of \"%1\" failed: %2 (refused)").arg(key, error), error);
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString service, QString key, QString value) override
    {
        co_await SecureStorage::defaultBackend()->write(service, key, value);
    }
    QCoro::Task<> remove(QString service, QString key) override
    {
        co_await SecureStorage::defaultBackend()->remove(service, key);
    }
};

// The real keychain, counting the deletes asked of it.
class DeleteCountingBackend final : public SecureStoreBackend
{
public:
    int deletes = 0;
    QCoro::Task<std::optional<QString>> read(QString service, QString key) override
    {
        co_return co_await SecureStorage::defaultBackend()->read(service, key);
    }
    QCoro::Task<> write(QString service, QString key, QString value) override
    {
        co_await SecureStorage::defaultBackend()->write(service, key, value);
    }
    QCoro::Task<> remove(QString service, QString key) override
    {
        ++deletes;
        co_await SecureStorage::defaultBackend()->remove(service, key);
    }
};

// The real keychain, except that the write numbered `refuseWrite` (from 1) is refused.
class NthWriteRefusingBackend final : public SecureStoreBackend
{
public:
    int refuseWrite = 2;
    int writes = 0;
    int deletes = 0;
    QCoro::Task<std::optional<QString>> read(QString service, QString key) override
    {
        co_return co_await SecureStorage::defaultBackend()->read(service, key);
    }
    QCoro::Task<> write(QString service, QString key, QString value) override
    {
        if (++writes == refuseWrite)
            throw SecureStorageException(QStringLiteral("Secure storage write of \"%1\" failed: AccessDenied (refused)").arg(key),
                                         QStringLiteral("AccessDenied"));
        co_await SecureStorage::defaultBackend()->write(service, key, value);
    }
    QCoro::Task<> remove(QString service, QString key) override
    {
        ++deletes;
        co_await SecureStorage::defaultBackend()->remove(service, key);
    }
};

QCoro::Task<QList<int>> twoRequests(std::shared_ptr<HttpClient> client)
{
    QCoro::Task<HttpResponse> first = client->get(QStringLiteral("/protected"));
    QCoro::Task<HttpResponse> second = client->get(QStringLiteral("/protected"));
    const HttpResponse a = co_await std::move(first);
    const HttpResponse b = co_await std::move(second);
    co_return QList<int>{a.statusCode, b.statusCode};
}
} // namespace

class TenantTokensTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_backend;
    QTemporaryDir m_dir;
    int m_files = 0;
    std::unique_ptr<Preferences> m_prefs;
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;
    int m_refreshes = 0;
    int m_refreshStatus = 200;
    QString m_freshToken;

    // One tenant sign-in stack, as start-up builds it.
    std::shared_ptr<HttpClient> m_client;
    std::shared_ptr<TokenStorage> m_storage;
    std::unique_ptr<AuthController> m_controller;

    QString issuer() const { return AuthConfig::dev().issuer; }

    QString token(qint64 expInSeconds, QJsonObject extra = {}) const
    {
        extra.insert(QStringLiteral("iss"), issuer());
        extra.insert(QStringLiteral("aud"), kAudience);
        extra.insert(QStringLiteral("exp"), Clock::nowMs() / 1000 + expInSeconds);
        return mintJwt(extra);
    }

    AuthTokens pair(qint64 expInSeconds) const
    {
        return AuthTokens{token(expInSeconds), QStringLiteral("refresh-1"), Clock::nowUtc().addSecs(expInSeconds)};
    }

    std::optional<QString> raw(const QString &key) { return awaitTask(m_secure.read(key)); }

    void buildStack()
    {
        HttpBaseOptions options;
        options.baseUrl = m_backend.url(QStringLiteral("/api"));
        m_client = std::make_shared<HttpClient>(options);
        m_storage = std::make_shared<TokenStorage>(nullptr, m_prefs.get());
        const AuthConfig config = AuthConfig::dev();
        auto api = std::make_shared<auth::AuthApi>(m_client, JwtClaimValidator(config));
        m_controller = std::make_unique<AuthController>(config, m_storage);
        m_client->addInterceptor(std::make_shared<AuthInterceptor>(m_client, m_storage, api, m_controller.get(), config));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_config.emplace(m_backend.url(QStringLiteral("/")));
        m_backend.route("POST", QStringLiteral("/api/auth/token/refresh"), [this](const FakeRequest &) {
            ++m_refreshes;
            if (m_refreshStatus != 200)
                return FakeReply::json(QJsonObject{{"message", "nope"}}, m_refreshStatus);
            m_freshToken = token(3600, QJsonObject{{"n", m_refreshes}});
            return FakeReply::json(QJsonObject{{"access_token", m_freshToken}, {"refresh_token", "refresh-2"}, {"expires_in", 3600}})
                .after(std::chrono::milliseconds(150));
        });
        m_backend.route("GET", QStringLiteral("/api/protected"), [this](const FakeRequest &request) {
            if (!m_freshToken.isEmpty() && request.header("Authorization") == "Bearer " + m_freshToken.toUtf8())
                return FakeReply::json(QJsonObject{{"ok", true}});
            return FakeReply::json(QJsonObject{{"message", "Unauthenticated."}}, 401);
        });
    }

    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        Clock::reset();
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_files)));
        for (const QString &key : {TokenStorage::kAccessTokenKey, TokenStorage::kRefreshTokenKey, TokenStorage::kExpiresAtKey})
            awaitTask(m_secure.remove(key));
        m_backend.reset();
        m_refreshes = 0;
        m_refreshStatus = 200;
        m_freshToken.clear();
        buildStack();
    }

    void cleanup()
    {
        m_client.reset();
        m_controller.reset();
        Clock::reset();
    }

    void devConfigNamesTheCloudOrigin()
    {
        const AuthConfig config = AuthConfig::dev();
        QCOMPARE(config.issuer, m_backend.baseUrl().toString(QUrl::RemovePath | QUrl::StripTrailingSlash));
        QCOMPARE(config.audience, kAudience);
        QCOMPARE(config.clockSkew, std::chrono::seconds(90));
        QCOMPARE(AuthConfig::issuerFromBase(QStringLiteral("https://api.example.test:8443/v1/")),
                 QStringLiteral("https://api.example.test:8443"));
        QCOMPARE(AuthConfig::issuerFromBase(QStringLiteral("not a url")), QStringLiteral("not a url"));
    }

    // --- claims -------------------------------------------------------------------------------

    void claimValidation_data()
    {
        QTest::addColumn<QString>("tokenText"); // empty: built from the claims below
        QTest::addColumn<QJsonObject>("claims");
        QTest::addColumn<QString>("error");

        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QString iss = AuthConfig::dev().issuer;
        const auto with = [&](QJsonObject changes, const QStringList &drop = {}) {
            QJsonObject claims{{"iss", iss}, {"aud", kAudience}, {"exp", now + 600}};
            for (auto it = changes.begin(); it != changes.end(); ++it)
                claims.insert(it.key(), it.value());
            for (const QString &key : drop)
                claims.remove(key);
            return claims;
        };
        QTest::newRow("valid") << QString() << with({}) << QString();
        QTest::newRow("aud list with the app") << QString() << with({{"aud", QJsonArray{"other", kAudience}}}) << QString();
        QTest::newRow("missing exp") << QString() << with({}, {"exp"}) << "Token missing expiration (exp) claim";
        QTest::newRow("exp 60 s ago passes") << QString() << with({{"exp", now - 60}}) << QString();
        QTest::newRow("exp 100 s ago") << QString() << with({{"exp", now - 100}}) << "Token is expired";
        QTest::newRow("exp as text") << QString() << with({{"exp", QString::number(now + 600)}}) << QString();
        QTest::newRow("decimal exp") << QString() << with({{"exp", double(now + 600) + 0.5}}) << "Token is expired";
        QTest::newRow("other issuer") << QString() << with({{"iss", "https://evil.test"}}) << "Unexpected issuer: https://evil.test";
        QTest::newRow("no issuer") << QString() << with({}, {"iss"}) << "Unexpected issuer: null";
        QTest::newRow("no audience") << QString() << with({}, {"aud"}) << "Token missing audience claim";
        QTest::newRow("aud list without the app") << QString() << with({{"aud", QJsonArray{"other"}}}) << "Audience not allowed";
        QTest::newRow("aud text mismatch") << QString() << with({{"aud", "other"}}) << "Audience mismatch";
        QTest::newRow("nbf within skew") << QString() << with({{"nbf", now + 60}}) << QString();
        QTest::newRow("nbf beyond skew") << QString() << with({{"nbf", now + 200}}) << "Token not valid yet";
        QTest::newRow("iat beyond skew") << QString() << with({{"iat", now + 200}}) << "Token issue time in the future";
        const QString full = mintJwt(with({}));
        QTest::newRow("two parts") << full.section(QLatin1Char('.'), 0, 1) << QJsonObject() << QString();
        QTest::newRow("no dot") << QStringLiteral("abcdef") << QJsonObject() << "Invalid token";
        QTest::newRow("bad base64 length") << QStringLiteral("a.abcde.c") << QJsonObject() << "Illegal base64url string";
    }

    void claimValidation()
    {
        QFETCH(QString, tokenText);
        QFETCH(QJsonObject, claims);
        QFETCH(QString, error);
        const QString accessToken = tokenText.isEmpty() ? mintJwt(claims) : tokenText;
        const JwtClaimValidator validator(AuthConfig::dev());
        QString actual;
        try {
            validator.validate(accessToken);
        } catch (const AppException &e) {
            actual = e.message();
        }
        QCOMPARE(actual, error);
    }

    void claimErrorTextForm()
    {
        QCOMPARE(JwtClaimException(QStringLiteral("Audience mismatch")).toString(), QStringLiteral("JwtClaimException: Audience mismatch"));
    }

    // --- refresh answers ----------------------------------------------------------------------

    void mapTokens_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<qint64>("expiresInSeconds"); // -1: fails
        QTest::newRow("expires_in as text") << QJsonObject{{"access_token", "a"}, {"refresh_token", "r"}, {"expires_in", "120"}} << qint64(120);
        QTest::newRow("expires_in number") << QJsonObject{{"accessToken", "a"}, {"refreshToken", "r"}, {"expires_in", 60}} << qint64(60);
        QTest::newRow("unparsable expires_at") << QJsonObject{{"access_token", "a"}, {"refresh_token", "r"}, {"expires_at", "soon"}} << qint64(300);
        QTest::newRow("no expiry keys") << QJsonObject{{"access_token", "a"}, {"refresh_token", "r"}} << qint64(0);
        QTest::newRow("missing access token") << QJsonObject{{"refresh_token", "r"}, {"expires_in", 60}} << qint64(-1);
        QTest::newRow("missing refresh token") << QJsonObject{{"access_token", "a"}} << qint64(-1);
    }

    void mapTokens()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(qint64, expiresInSeconds);
        Clock::setNow(QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
        if (expiresInSeconds < 0) {
            QVERIFY_THROWS_EXCEPTION(StateError, auth::AuthApi::mapTokens(answer));
            try {
                auth::AuthApi::mapTokens(answer);
            } catch (const StateError &e) {
                QCOMPARE(e.message(), QStringLiteral("Auth response missing tokens"));
            }
            return;
        }
        const AuthTokens tokens = auth::AuthApi::mapTokens(answer);
        QCOMPARE(tokens.expiresAt.toSecsSinceEpoch(), 1'800'000'000 + expiresInSeconds);
        QCOMPARE(tokens.accessToken, QStringLiteral("a"));
    }

    // --- storage ------------------------------------------------------------------------------

    void readHygiene_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("refresh");
        QTest::addColumn<QString>("expiry"); // "-": key missing
        QTest::addColumn<bool>("valid");
        const QString expiry = QStringLiteral("2031-01-01T00:00:00.000Z");
        QTest::newRow("good pair") << "a.b.c" << " r " << expiry << true;
        QTest::newRow("bad expiry") << "a.b.c" << "r" << "tomorrow" << false;
        QTest::newRow("blank refresh") << "a.b.c" << "   " << expiry << false;
        QTest::newRow("missing expiry key") << "a.b.c" << "r" << "-" << false;
    }

    void readHygiene()
    {
        QFETCH(QString, access);
        QFETCH(QString, refresh);
        QFETCH(QString, expiry);
        QFETCH(bool, valid);
        awaitTask(m_secure.write(TokenStorage::kAccessTokenKey, access));
        awaitTask(m_secure.write(TokenStorage::kRefreshTokenKey, refresh));
        if (expiry != QLatin1String("-"))
            awaitTask(m_secure.write(TokenStorage::kExpiresAtKey, expiry));

        const std::optional<AuthTokens> tokens = awaitTask(m_storage->readTokens());
        QCOMPARE(tokens.has_value(), valid);
        if (valid) {
            QCOMPARE(tokens->refreshToken, refresh); // kept as stored, untrimmed
            QCOMPARE(tokens->expiresAt, QDateTime(QDate(2031, 1, 1), QTime(0, 0), Qt::UTC));
        } else {
            QVERIFY(!raw(TokenStorage::kAccessTokenKey));
            QVERIFY(!raw(TokenStorage::kRefreshTokenKey));
            QVERIFY(!raw(TokenStorage::kExpiresAtKey));
        }
    }

    void emptyStoreReadsAbsentWithoutDeleting()
    {
        auto counting = std::make_shared<DeleteCountingBackend>();
        const TokenStorage storage(counting, m_prefs.get());
        QVERIFY(!awaitTask(storage.readTokens()));
        QCOMPARE(counting->deletes, 0);

        // One entry left behind still clears all three.
        awaitTask(m_secure.write(TokenStorage::kRefreshTokenKey, QStringLiteral("r")));
        QVERIFY(!awaitTask(storage.readTokens()));
        QCOMPARE(counting->deletes, 3);
        QVERIFY(!raw(TokenStorage::kRefreshTokenKey));
    }

    void lockedDeviceReadsNothingAndKeepsThePair()
    {
        awaitTask(m_storage->writeTokens(pair(3600)));
        m_prefs->setBool(SharedPhoneVault::kLockedKey, true);
        QVERIFY(!awaitTask(m_storage->readTokens()));
        QVERIFY(raw(TokenStorage::kAccessTokenKey));
        QVERIFY(raw(TokenStorage::kExpiresAtKey));
    }

    void refusedReadDeletesThePair()
    {
        awaitTask(m_storage->writeTokens(pair(3600)));
        auto refusing = std::make_shared<ReadRefusingBackend>();
        const TokenStorage storage(refusing, m_prefs.get());
        LogCapture log;
        QVERIFY(!awaitTask(storage.readTokens()));
        QVERIFY(log.contains(QStringLiteral("Secure storage read failed: AccessDenied")));
        QVERIFY(!raw(TokenStorage::kAccessTokenKey));

        awaitTask(m_storage->writeTokens(pair(3600)));
        refusing->error = QStringLiteral("NoBackendAvailable");
        log.clear();
        QVERIFY(!awaitTask(storage.readTokens()));
        QVERIFY(log.contains(QStringLiteral("Secure storage read unavailable:")));
        QVERIFY(raw(TokenStorage::kAccessTokenKey)); // nothing cleared
    }

    // The pair is replaced key by key in place: a write refused part-way leaves a pair that still
    // reads, with the renewed refresh token, and the failure reaches the caller.
    void refusedWriteLeavesAUsablePair_data()
    {
        QTest::addColumn<int>("refuseWrite");
        QTest::addColumn<bool>("newRefresh");
        QTest::addColumn<bool>("newAccess");
        QTest::newRow("refresh token refused") << 1 << false << false;
        QTest::newRow("access token refused") << 2 << true << false;
        QTest::newRow("expiry refused") << 3 << true << true;
    }
    void refusedWriteLeavesAUsablePair()
    {
        QFETCH(int, refuseWrite);
        QFETCH(bool, newRefresh);
        QFETCH(bool, newAccess);
        const AuthTokens old = pair(3600);
        awaitTask(m_storage->writeTokens(old));
        const AuthTokens renewed{token(7200), QStringLiteral("refresh-2"), Clock::nowUtc().addSecs(7200)};
        auto refusing = std::make_shared<NthWriteRefusingBackend>();
        refusing->refuseWrite = refuseWrite;
        const TokenStorage storage(refusing, m_prefs.get());
        LogCapture log;
        QVERIFY_THROWS_EXCEPTION(SecureStorageException, awaitTask(storage.writeTokens(renewed)));
        QVERIFY(log.contains(QStringLiteral("Secure storage write failed: AccessDenied")));
        QCOMPARE(refusing->deletes, 0);

        const std::optional<AuthTokens> read = awaitTask(m_storage->readTokens());
        QVERIFY(read);
        QCOMPARE(read->refreshToken, newRefresh ? renewed.refreshToken : old.refreshToken);
        QCOMPARE(read->accessToken, newAccess ? renewed.accessToken : old.accessToken);
        QCOMPARE(read->expiresAt, old.expiresAt);

        // The controller holds the valid pair for this run and tells its caller what the storage did.
        AuthController controller(AuthConfig::dev(), std::make_shared<TokenStorage>(refusing, m_prefs.get()));
        refusing->writes = 0;
        QVERIFY_THROWS_EXCEPTION(SecureStorageException, awaitTask(controller.setTokens(renewed)));
        QCOMPARE(controller.tokens()->accessToken, renewed.accessToken);
    }

    // --- controller ---------------------------------------------------------------------------

    void controllerLifecycle()
    {
        QSignalSpy changed(m_controller.get(), &AuthController::changed);
        QCOMPARE(AuthController::current(), m_controller.get());
        QVERIFY(m_controller->isLoading());

        // An expired stored pair is deleted by the restore.
        awaitTask(m_storage->writeTokens(AuthTokens{token(-10), "r", Clock::nowUtc().addSecs(-10)}));
        awaitTask(m_controller->initFromStorage());
        QVERIFY(!m_controller->isLoading());
        QVERIFY(!m_controller->isAuthenticated());
        QVERIFY(!raw(TokenStorage::kAccessTokenKey));
        QCOMPARE(changed.count(), 1);

        // A token failing its claims changes nothing.
        const AuthTokens good = pair(3600);
        AuthTokens bad = good;
        bad.accessToken = mintJwt(QJsonObject{{"iss", issuer()}, {"aud", "other"}, {"exp", Clock::nowMs() / 1000 + 3600}});
        QVERIFY_THROWS_EXCEPTION(JwtClaimException, awaitTask(m_controller->setTokens(bad)));
        QVERIFY(!m_controller->tokens());
        QVERIFY(!raw(TokenStorage::kAccessTokenKey));
        QCOMPARE(changed.count(), 1);

        awaitTask(m_controller->setTokens(good));
        QVERIFY(m_controller->isAuthenticated());
        QCOMPARE(raw(TokenStorage::kAccessTokenKey), good.accessToken);
        QCOMPARE(changed.count(), 2);

        // A new controller (a restart) restores the pair.
        AuthController restarted(AuthConfig::dev(), m_storage);
        awaitTask(restarted.initFromStorage());
        QVERIFY(restarted.isAuthenticated());
        QCOMPARE(restarted.tokens()->accessToken, good.accessToken);

        awaitTask(m_controller->signOut());
        QVERIFY(!m_controller->isAuthenticated());
        QVERIFY(!raw(TokenStorage::kRefreshTokenKey));
        QCOMPARE(changed.count(), 3);
    }

    // --- interceptor --------------------------------------------------------------------------

    void refreshBeforeRequest_data()
    {
        QTest::addColumn<int>("expiresIn");
        QTest::addColumn<int>("refreshStatus");
        QTest::addColumn<int>("refreshes");
        QTest::addColumn<QString>("bearer"); // "old", "new" or "none"
        QTest::newRow("60 s left: refreshed first") << 60 << 200 << 1 << "new";
        QTest::newRow("120 s left: sent as is") << 120 << 200 << 0 << "old";
        QTest::newRow("refresh fails: signed out, sent bare") << 60 << 500 << 1 << "none";
    }

    void refreshBeforeRequest()
    {
        QFETCH(int, expiresIn);
        QFETCH(int, refreshStatus);
        QFETCH(int, refreshes);
        QFETCH(QString, bearer);
        m_refreshStatus = refreshStatus;
        m_backend.overrideRoute("GET", QStringLiteral("/api/open"), FakeReply::json(QJsonObject{{"ok", true}}));
        const AuthTokens held = pair(expiresIn);
        awaitTask(m_controller->setTokens(held));

        const HttpResponse response = awaitTask(m_client->get(QStringLiteral("/open")));
        QCOMPARE(response.statusCode, 200);
        QCOMPARE(m_refreshes, refreshes);
        const FakeRequest sent = m_backend.lastRequest();
        QCOMPARE(sent.path, QStringLiteral("/api/open"));
        if (bearer == QLatin1String("new")) {
            QCOMPARE(sent.header("Authorization"), "Bearer " + m_freshToken.toUtf8());
            QCOMPARE(raw(TokenStorage::kAccessTokenKey), m_freshToken);
        } else if (bearer == QLatin1String("old")) {
            QCOMPARE(sent.header("Authorization"), "Bearer " + held.accessToken.toUtf8());
        } else {
            QVERIFY(!sent.hasHeader("Authorization"));
            QVERIFY(!m_controller->isAuthenticated());
            QVERIFY(!raw(TokenStorage::kAccessTokenKey));
        }
        // The refresh call itself carries no bearer.
        for (const FakeRequest &request : m_backend.requests()) {
            if (request.path.endsWith(QLatin1String("/auth/token/refresh"))) {
                QVERIFY(!request.hasHeader("Authorization"));
                QCOMPARE(request.json().toObject().value("refresh_token").toString(), QStringLiteral("refresh-1"));
            }
        }
    }

    // A renewal answered after the user signed out never brings the session back: it is
    // cancelled, an answer that still comes is dropped, and nothing is stored for the next start.
    void renewalAnsweredAfterSignOutIsDropped()
    {
        m_backend.overrideRoute("GET", QStringLiteral("/api/open"), FakeReply::json(QJsonObject{{"ok", true}}));
        awaitTask(m_controller->setTokens(pair(60)));
        SharedResult<HttpResponse> request;
        ErrorZone::launch(feedSharedResult(m_client->get(QStringLiteral("/open")), request));
        QTRY_COMPARE(m_refreshes, 1);
        // The sign-out clean-up raises the barrier and signs the controller out.
        m_prefs->setBool(TokenStore::kReauthenticationRequiredKey, true);
        awaitTask(m_controller->signOut());
        QTRY_VERIFY(request.isDone());
        QVERIFY(!m_backend.lastRequest().hasHeader("Authorization"));
        QVERIFY(!m_controller->tokens());
        for (const QString &key : {TokenStorage::kAccessTokenKey, TokenStorage::kRefreshTokenKey, TokenStorage::kExpiresAtKey})
            QVERIFY(!raw(key));

        // An answer of a renewal begun before the sign-out is not kept.
        const quint64 before = m_controller->generation();
        awaitTask(m_controller->signOut());
        QVERIFY(!awaitTask(m_controller->storeRenewed(pair(3600), before, QStringLiteral("refresh-1"))));
        QVERIFY(!m_controller->tokens());

        // While signed out the storage neither takes a pair nor gives one: the next start signs in.
        awaitTask(m_storage->writeTokens(pair(3600)));
        QVERIFY(!raw(TokenStorage::kAccessTokenKey));
        m_prefs->setBool(TokenStore::kReauthenticationRequiredKey, false);
        awaitTask(m_storage->writeTokens(pair(3600)));
        m_prefs->setBool(TokenStore::kReauthenticationRequiredKey, true);
        AuthController next(AuthConfig::dev(), m_storage);
        awaitTask(next.initFromStorage());
        QVERIFY(!next.isAuthenticated());
        QVERIFY(raw(TokenStorage::kAccessTokenKey));
    }

    void concurrent401sShareOneRefresh()
    {
        awaitTask(m_controller->setTokens(pair(3600)));
        const QList<int> statuses = awaitTask(twoRequests(m_client));
        QCOMPARE(statuses, (QList<int>{200, 200}));
        QCOMPARE(m_refreshes, 1);
        int retries = 0;
        for (const FakeRequest &request : m_backend.requests()) {
            if (request.path == QLatin1String("/api/protected") && request.header("Authorization") == "Bearer " + m_freshToken.toUtf8())
                ++retries;
        }
        QCOMPARE(retries, 2);
        QVERIFY(m_controller->isAuthenticated());
    }

    void retried401SignsOutWithTheFirst401()
    {
        m_backend.overrideRoute("GET", QStringLiteral("/api/protected"), FakeReply::json(QJsonObject{{"message", "no"}}, 401));
        awaitTask(m_controller->setTokens(pair(3600)));
        QSignalSpy changed(m_controller.get(), &AuthController::changed);
        try {
            awaitTask(m_client->get(QStringLiteral("/protected")));
            QFAIL("the request should fail");
        } catch (const HttpException &e) {
            QCOMPARE(e.statusCode(), 401);
            QVERIFY(!e.requestOptions().extra.value(QStringLiteral("authRetried")).toBool());
        }
        QCOMPARE(m_refreshes, 1);
        QCOMPARE(m_backend.requestCount("GET", QStringLiteral("/api/protected")), 2);
        QVERIFY(!m_controller->isAuthenticated());
        QVERIFY(!raw(TokenStorage::kAccessTokenKey));
        QVERIFY(changed.count() >= 1);
    }

    void skipTokenRequestsGoBare()
    {
        m_backend.overrideRoute("GET", QStringLiteral("/api/open"), FakeReply::json(QJsonObject{{"ok", true}}));
        awaitTask(m_controller->setTokens(pair(3600)));
        HttpRequestOptions options;
        options.extra.insert(QStringLiteral("auth_skip_token"), true);
        awaitTask(m_client->get(QStringLiteral("/open"), options));
        QVERIFY(!m_backend.lastRequest().hasHeader("Authorization"));
    }
};

KESTROVA_GUILESS_TEST_MAIN(TenantTokensTest)
#include "tenant_tokens_test.moc"
