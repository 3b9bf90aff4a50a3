#include "await_task.h"
#include "local/fake_backend.h"
#include "log_capture.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "core/app_config.h"
#include "core/app_exception.h"
#include "core/async.h"
#include "backend/auth/auth_controller.h"
#include "backend/auth/token_storage.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_logout.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/local_session_cleanup.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/session_storage.h"
#include "backend/session/shared_phone_vault.h"
#include "backend/tenant/active_tenant_store.h"
#include "platform/firebase/firebase_auth.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "startup/kestrova_session_boundary.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QLabel>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace {
using namespace std::chrono_literals;

const QString kLogout = QStringLiteral("/v1/auth/logout");
const QStringList kAllTokenKeys{TokenStore::kMainTokenKey,           TokenStore::kNodeTokenKey,
                                TokenStore::kZentaroTokenKey,        TokenStore::kIdentityParentTokenKey,
                                TokenStore::kIdentityTokenKey,       TokenStore::kIdentityInstitutionTokenKey};
const QStringList kCloudPreferences{QStringLiteral("last_main_login_email"), QStringLiteral("cloud_connected"),
                                    QStringLiteral("cloud_persona"),         QStringLiteral("cloud_franchise_slug"),
                                    QStringLiteral("cloud_guardian_slug"),   QStringLiteral("cloud_student_slugs")};

// The platform keychain, except that deleting the listed keys fails.
class FailingDeletes : public SecureStoreBackend
{
public:
    FailingDeletes(std::shared_ptr<SecureStoreBackend> inner, QStringList keys)
        : m_inner(std::move(inner)), m_keys(std::move(keys))
    {
    }
    QCoro::Task<std::optional<QString>> read(QString service, QString key) override
    {
        return m_inner->read(std::move(service), std::move(key));
    }
    QCoro::Task<> write(QString service, QString key, QString value) override
    {
        return m_inner->write(std::move(service), std::move(key), std::move(value));
    }
    QCoro::Task<> remove(QString service, QString key) override
    {
        if (m_keys.contains(key))
            return fail();
        return m_inner->remove(std::move(service), std::move(key));
    }

private:
    static QCoro::Task<> fail()
    {
        co_await yieldToEventLoop();
        throw SecureStorageException(QStringLiteral("delete refused"));
    }
    std::shared_ptr<SecureStoreBackend> m_inner;
    QStringList m_keys;
};

// A keychain that went away while the program ran: every call fails.
class GoneKeychain : public SecureStoreBackend
{
public:
    QCoro::Task<std::optional<QString>> read(QString, QString key) override
    {
        co_await gone(key);
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString key, QString) override { return gone(key); }
    QCoro::Task<> remove(QString, QString key) override { return gone(key); }

private:
    static QCoro::Task<> gone(QString key)
    {
        co_await yieldToEventLoop();
        throw SecureStorageException(QStringLiteral("Secure storage call for \"%1\" failed: NoBackendAvailable").arg(key));
    }
};

// The platform keychain, counting how often the Firebase record is deleted (once per clean-up).
class CountingDeletes : public SecureStoreBackend
{
public:
    explicit CountingDeletes(std::shared_ptr<SecureStoreBackend> inner) : m_inner(std::move(inner)) {}
    QCoro::Task<std::optional<QString>> read(QString service, QString key) override
    {
        return m_inner->read(std::move(service), std::move(key));
    }
    QCoro::Task<> write(QString service, QString key, QString value) override
    {
        return m_inner->write(std::move(service), std::move(key), std::move(value));
    }
    QCoro::Task<> remove(QString service, QString key) override
    {
        if (key == FirebaseAuth::kCurrentUserKey)
            ++firebaseDeletes;
        return m_inner->remove(std::move(service), std::move(key));
    }
    int firebaseDeletes = 0;

private:
    std::shared_ptr<SecureStoreBackend> m_inner;
};

RouteTable loginRoutes()
{
    RouteTable routes;
    for (const QString &name : {QStringLiteral("/apiLogin"), QStringLiteral("/home")})
        routes.insert(name, [name](const RouteSettings &) { return new QLabel(name); });
    return routes;
}

QCoro::Task<> twoRejections(QString token)
{
    QCoro::Task<> first = KestrovaSessionAuth::instance().confirmRejection(token);
    QCoro::Task<> second = KestrovaSessionAuth::instance().confirmRejection(token);
    co_await std::move(first);
    co_await std::move(second);
}

struct Observed
{
    bool changeOpen = false;
    bool signingOut = false;
    int revision = -1;
    int runs = 0;
};

QCoro::Task<> observingCleanup(std::shared_ptr<Observed> seen, bool fail)
{
    ++seen->runs;
    seen->changeOpen = SessionScopeChanges::credentialChangeInProgress();
    seen->signingOut = !SessionScopeChanges::steady();
    seen->revision = SessionScopeChanges::revision();
    co_await yieldToEventLoop();
    if (fail)
        throw StateError(QStringLiteral("clean-up broke"));
}
} // namespace

class SignOutTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::shared_ptr<TokenStorage> m_tenantStorage;
    std::unique_ptr<AuthController> m_controller;
    std::unique_ptr<SessionManager> m_manager;

    void put(const QString &key, const QString &value) { awaitTask(m_secure.write(key, value)); }
    std::optional<QString> raw(const QString &key) { return awaitTask(m_secure.read(key)); }

    // Everything a signed-in family session leaves on the device.
    void populate()
    {
        const QString jwt = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        for (const QString &key : kAllTokenKeys)
            put(key, jwt);
        put(SharedPhoneVault::kVaultKey, QStringLiteral("{\"parent\":\"x\"}"));
        put(FirebaseAuth::kCurrentUserKey, QStringLiteral("{\"uid\":\"fb-1\"}"));
        Preferences &prefs = Preferences::instance();
        for (const QString &key : kCloudPreferences)
            prefs.setString(key, QStringLiteral("value"));
        prefs.setString(ActiveTenantStore::kActiveTenantKey, QStringLiteral("t1"));
        awaitTask(AffiliationStore().setAffiliated(true));
        awaitTask(SessionStorage().write(AuthSession{jwt, QStringLiteral("parent"), {}, QStringLiteral("u1"), {},
                                                     QStringLiteral("Pat"), QStringLiteral("g1"), {}, {}, {}}));

        const AuthConfig config = AuthConfig::dev();
        m_tenantStorage = std::make_shared<TokenStorage>();
        const QString access = mintJwt(QJsonObject{{"iss", config.issuer},
                                                   {"aud", config.audience},
                                                   {"exp", Clock::nowMs() / 1000 + 3600}});
        awaitTask(m_tenantStorage->writeTokens(AuthTokens{access, QStringLiteral("r1"), Clock::nowUtc().addSecs(3600)}));
        m_controller = std::make_unique<AuthController>(config, m_tenantStorage);
        awaitTask(m_controller->initFromStorage());
        QVERIFY(m_controller->isAuthenticated());

        m_manager = std::make_unique<SessionManager>(SessionStorage());
        SessionRuntime::bind(m_manager.get());
        awaitTask(m_manager->initialize());
        QVERIFY(m_manager->session().role != UserRole::guest);
    }

    void verifyWiped(bool vaultKept)
    {
        Preferences &prefs = Preferences::instance();
        for (const QString &key : kAllTokenKeys)
            QVERIFY2(!awaitTask(TokenStore().readToken()).has_value() && !raw(key).has_value(), qPrintable(key));
        QCOMPARE(raw(SharedPhoneVault::kVaultKey).has_value(), vaultKept);
        QVERIFY(!raw(FirebaseAuth::kCurrentUserKey).has_value());
        QVERIFY(!awaitTask(m_tenantStorage->readTokens()).has_value());
        QVERIFY(!m_controller->isAuthenticated());
        for (const QString &key : kCloudPreferences)
            QVERIFY2(!prefs.contains(key), qPrintable(key));
        for (const QString &key : SessionStorage::keys())
            QVERIFY2(!prefs.contains(key), qPrintable(key));
        QVERIFY(!prefs.contains(ActiveTenantStore::kActiveTenantKey));
        QVERIFY(!awaitTask(AffiliationStore().isAffiliated()));
        QCOMPARE(prefs.getBool(TokenStore::kSkipAutoRestoreOnceKey), std::optional<bool>(true));
        QCOMPARE(prefs.getBool(TokenStore::kReauthenticationRequiredKey), std::optional<bool>(true));
        QCOMPARE(m_manager->session().role, UserRole::guest);
        QVERIFY(SessionScopeChanges::signedOut());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_savedConfig = AppConfig::values();
        m_cloud.route("POST", kLogout, FakeReply::json(QJsonObject{{"ok", true}}));
    }

    void init()
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        AppConfig::setForTesting(values);
        m_cloud.reset();
        for (const QString &key : kAllTokenKeys + QStringList{SharedPhoneVault::kVaultKey, FirebaseAuth::kCurrentUserKey})
            awaitTask(m_secure.remove(key));
        Preferences::instance().clear();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        ActiveTenantStore::resetForTesting();
        FirebaseAuth::setSignOutLeavesUserForTesting(false);
    }

    void cleanup()
    {
        SecureStorage::setDefaultBackendForTesting(nullptr);
        FirebaseAuth::setSignOutLeavesUserForTesting(false);
        SessionRuntime::resetForTesting();
        m_manager.reset();
        m_controller.reset();
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    void logoutPostsTheJwtCredentialInsideTheChange()
    {
        const QString jwt = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        put(TokenStore::kMainTokenKey, jwt);
        Observed atRequest;
        m_cloud.overrideRoute("POST", kLogout, [&atRequest](const FakeRequest &) {
            atRequest.changeOpen = SessionScopeChanges::credentialChangeInProgress();
            atRequest.revision = SessionScopeChanges::revision();
            return FakeReply::empty(204);
        });
        const int before = SessionScopeChanges::revision();
        auto seen = std::make_shared<Observed>();
        awaitTask(KestrovaLogout().run([seen] { return observingCleanup(seen, false); }));

        QCOMPARE(m_cloud.requestCount("POST", kLogout), 1);
        const FakeRequest request = m_cloud.lastRequest();
        QCOMPARE(request.header("Authorization"), (QStringLiteral("Bearer ") + jwt).toUtf8());
        QVERIFY(request.body.isEmpty());
        QVERIFY(atRequest.changeOpen);
        QVERIFY(atRequest.revision > before);
        QCOMPARE(seen->runs, 1);
        QVERIFY(seen->changeOpen);
        QVERIFY(!SessionScopeChanges::credentialChangeInProgress());
        QVERIFY(SessionScopeChanges::signedOut());
    }

    void logoutWithoutJwtSendsNothingAndStillCleansUp_data()
    {
        QTest::addColumn<QString>("mainToken");
        QTest::newRow("no token") << QString();
        QTest::newRow("opaque token") << QStringLiteral("opaque-token");
    }

    void logoutWithoutJwtSendsNothingAndStillCleansUp()
    {
        QFETCH(QString, mainToken);
        if (!mainToken.isEmpty())
            put(TokenStore::kMainTokenKey, mainToken);
        auto seen = std::make_shared<Observed>();
        awaitTask(KestrovaLogout().run([seen] { return observingCleanup(seen, false); }));
        QCOMPARE(m_cloud.requests().size(), 0);
        QCOMPARE(seen->runs, 1);
    }

    void failedCleanupEndsTheChangeAndReachesTheCaller()
    {
        auto seen = std::make_shared<Observed>();
        QVERIFY_THROWS_EXCEPTION(StateError,
                                 awaitTask(KestrovaLogout().run([seen] { return observingCleanup(seen, true); })));
        QCOMPARE(seen->runs, 1);
        QVERIFY(!SessionScopeChanges::credentialChangeInProgress());
        QVERIFY(SessionScopeChanges::signedOut());
    }

    // The one test that waits for the real 5 s limit.
    void silentGatewayDelaysTheCleanupByFiveSeconds()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QString url = QStringLiteral("http://127.0.0.1:%1/v1/auth/logout").arg(silent.serverPort());
        const QString jwt = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        KestrovaLogout logout(KestrovaLogout::kRequestLimit, [jwt]() -> QCoro::Task<std::optional<QString>> {
            co_return jwt;
        }, url);
        QElapsedTimer timer;
        timer.start();
        auto seen = std::make_shared<Observed>();
        qint64 startedAt = -1;
        awaitTask(logout.run([seen, &timer, &startedAt] {
            startedAt = timer.elapsed();
            return observingCleanup(seen, false);
        }), 15000);
        QCOMPARE(seen->runs, 1);
        QVERIFY2(startedAt >= 4900 && startedAt < 7000, qPrintable(QString::number(startedAt)));
    }

    void clearAuthSessionWipesTheSession_data()
    {
        QTest::addColumn<bool>("preserveSharedParent");
        QTest::newRow("full") << false;
        QTest::newRow("kid mode keeps the vault") << true;
    }

    void clearAuthSessionWipesTheSession()
    {
        QFETCH(bool, preserveSharedParent);
        populate();
        awaitTask(LocalSessionCleanup::clearAuthSession(true, preserveSharedParent));
        verifyWiped(preserveSharedParent);
    }

    void failingStepsLeaveOnlyTheirOwnData()
    {
        populate();
        // Firebase's record and the main token cannot be deleted.
        SecureStorage::setDefaultBackendForTesting(std::make_shared<FailingDeletes>(
            SecureStorage::defaultBackend(), QStringList{FirebaseAuth::kCurrentUserKey, TokenStore::kMainTokenKey}));
        awaitTask(LocalSessionCleanup::clearAuthSession());

        QVERIFY(raw(FirebaseAuth::kCurrentUserKey).has_value());
        QVERIFY(raw(TokenStore::kMainTokenKey).has_value());
        // The barrier raised first keeps the left-behind token unreadable.
        QVERIFY(!awaitTask(TokenStore().readToken()).has_value());
        QVERIFY(!raw(TokenStore::kNodeTokenKey).has_value());
        Preferences &prefs = Preferences::instance();
        QVERIFY(!prefs.contains(ActiveTenantStore::kActiveTenantKey));
        QVERIFY(!awaitTask(AffiliationStore().isAffiliated()));
        for (const QString &key : kCloudPreferences)
            QVERIFY2(!prefs.contains(key), qPrintable(key));
        QCOMPARE(m_manager->session().role, UserRole::guest);
    }

    // A keychain that refuses to delete a sign-in secret, or is gone, leaves a session on the
    // device: the user is told so. Other steps' failures leave no secret behind and say nothing.
    void refusedSecretDeleteIsReported_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("reported");
        QTest::newRow("main token") << TokenStore::kMainTokenKey << true;
        QTest::newRow("tenant tokens") << TokenStorage::kAccessTokenKey << true;
        QTest::newRow("keychain gone") << QStringLiteral("*") << true;
        QTest::newRow("nothing refused") << QString() << false;
    }

    void refusedSecretDeleteIsReported()
    {
        QFETCH(QString, key);
        QFETCH(bool, reported);
        populate();
        auto *navigator = new Navigator(loginRoutes(), QStringLiteral("/home"));
        appNavigatorKey().attach(navigator);
        QWidget host;
        navigator->setParent(&host);
        host.show();
        if (key == QLatin1String("*"))
            SecureStorage::setDefaultBackendForTesting(std::make_shared<GoneKeychain>());
        else
            SecureStorage::setDefaultBackendForTesting(
                std::make_shared<FailingDeletes>(SecureStorage::defaultBackend(), QStringList{key}));
        LogCapture log;

        awaitTask(LocalSessionCleanup::clearAuthSession());
        // The notice comes after the sign-out's own navigation, which the caller makes next.
        navigator->replaceAllNamed(QStringLiteral("/apiLogin"));
        if (reported) {
            QTRY_COMPARE(navigator->snackBarMessage(), LocalSessionCleanup::kSessionMayRemainText);
            QVERIFY(log.contains(QStringLiteral("sign-out incomplete")));
        } else {
            QVERIFY(!log.contains(QStringLiteral("sign-out incomplete")));
            QCoreApplication::processEvents();
            QCOMPARE(navigator->snackBarMessage(), QString());
        }
    }

    void gatewayRejectionCleansUpOnceAndOpensLogin()
    {
        populate();
        const QString jwt = *raw(TokenStore::kMainTokenKey);
        m_cloud.overrideRoute("GET", "/v1/app/bootstrap", FakeReply::json(QJsonObject{{"error", "revoked"}}, 401));
        auto counting = std::make_shared<CountingDeletes>(SecureStorage::defaultBackend());
        SecureStorage::setDefaultBackendForTesting(counting);
        LocalSessionCleanup::installAsSessionCleanup();

        NavigatorKey key(QStringLiteral("signOutTest"));
        auto *navigator = new Navigator(loginRoutes(), QStringLiteral("/home"));
        key.attach(navigator);
        KestrovaSessionBoundary boundary(key, navigator);
        boundary.show();

        awaitTask(twoRejections(jwt), 15000);
        QTRY_COMPARE(navigator->topSettings().name, QStringLiteral("/apiLogin"));
        QCOMPARE(navigator->depth(), 1);
        QCOMPARE(counting->firebaseDeletes, 1);
        verifyWiped(false);
    }

    void clearRunsTheGatewaySignOutThenTheCleanup()
    {
        populate();
        const QString jwt = *raw(TokenStore::kMainTokenKey);
        awaitTask(LocalSessionCleanup::clear());
        QCOMPARE(m_cloud.requestCount("POST", kLogout), 1);
        QCOMPARE(m_cloud.lastRequest().header("Authorization"), (QStringLiteral("Bearer ") + jwt).toUtf8());
        verifyWiped(false);
        QVERIFY(!SessionScopeChanges::credentialChangeInProgress());
    }
};

KESTROVA_WIDGET_TEST_MAIN(SignOutTest)
#include "sign_out_test.moc"
