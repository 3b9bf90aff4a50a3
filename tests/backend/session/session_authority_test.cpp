/*
 * Checks how a stored credential is confirmed with the gateway, rejected and replaced, and how the
 * rest of the session code behaves once the session has ended. Tests plant tokens in secure
 * storage, set m_status and m_delay to shape the fake gateway's answers, and count requests to
 * tell a fresh confirmation from a remembered one. The session authority, scope changes and
 * runtime are process-wide, so init() and cleanup() both reset them. The coroutine helpers start
 * several calls before awaiting the first, which is what makes the reports race. The last groups
 * follow a 401 through the HTTP transports and up to the page the user ends on.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"
#include "test_metatypes.h"

#include "backend/api/gateway_config.h"
#include "backend/api/kestrova_authenticated_client.h"
#include "backend/api/kestrova_protected_request.h"
#include "backend/api/kestrova_session_interceptor.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "platform/auth/jwt_claims.h"
#include "backend/auth/token_store.h"
#include "core/clock.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "backend/session/child_session_policy.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/player_credential.h"
#include "backend/session/root_scope.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_notifier.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/shared_phone_vault.h"
#include "backend/session/sync_scope.h"
#include "features/family/devices/player_reconnect_screen.h"
#include "platform/http_client.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "startup/kestrova_session_boundary.h"
#include "kit/ui/app_nav.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Lets the enum travel through QVariant as a QTest column. The macro has to stand at global scope,
// outside the anonymous namespace.
Q_DECLARE_METATYPE(CachedSessionValidation)

namespace {
using namespace std::chrono_literals;

// Where an ordinary identity token is confirmed; a player token is confirmed at kPlayerHome
// instead. validations() counts requests to these two paths.
const QString kBootstrap = QStringLiteral("/v1/app/bootstrap");
const QString kPlayerHome = QStringLiteral("/v1/player/home");

// The id and the uid are separate arguments so that a test can make them disagree. Id 42 with uid
// "player:42" is a player credential, while 42 with "player:42.0" is not. The id is a QJsonValue
// because both numbers and text are tried.
QString playerJwt(const QJsonValue &playerId, const QString &uid)
{
    return mintJwt(QJsonObject{{"role", "player"},       {"loginMode", "player-pairing"}, {"uid", uid},
                               {"playerId", playerId},   {"sessionId", "sess-1"},         {"tenantId", "t1"}});
}

// Shared between the fixture and the clean-up callback held by the authority, so a test can read
// the count or switch on the failure after the callback is installed.
struct CleanupLog
{
    int runs = 0;
    bool fail = false;
};

// The pointer is taken by value so that the coroutine keeps the log alive across its suspension.
QCoro::Task<> recordCleanup(std::shared_ptr<CleanupLog> log)
{
    ++log->runs;
    // Suspending here leaves the clean-up unfinished while other reports run. If a second
    // rejection started a clean-up of its own, runs would reach 2.
    co_await yieldToEventLoop();
    if (log->fail)
        throw StateError(QStringLiteral("clean-up broke"));
}

QWidget *page(const QString &name)
{
    auto *label = new QLabel(name);
    label->setObjectName(name);
    return label;
}

RouteTable testRoutes()
{
    RouteTable routes;
    // The dashboards have entries so that a test expecting to stay on /home does not pass merely
    // because the route is missing.
    for (const QString &name : {QStringLiteral("/apiLogin"), QStringLiteral("/home"), QStringLiteral("/parentDashboard"),
                                QStringLiteral("/institutionDashboard")})
        routes.insert(name, [name](const RouteSettings &) { return page(name); });
    return routes;
}

// QCoro tasks start when they are created, so the three validations are under way before the first
// co_await. Awaiting each call directly would run them one after another and never overlap.
QCoro::Task<QList<CachedSessionValidation>> validateThrice()
{
    KestrovaSessionAuth &authority = KestrovaSessionAuth::instance();
    QCoro::Task<CachedSessionValidation> a = authority.validateCachedSession();
    QCoro::Task<CachedSessionValidation> b = authority.validateCachedSession();
    QCoro::Task<CachedSessionValidation> c = authority.validateCachedSession();
    QList<CachedSessionValidation> results;
    results.append(co_await std::move(a));
    results.append(co_await std::move(b));
    results.append(co_await std::move(c));
    co_return results;
}

// Two reports of a 401 racing each other, through the named road.
QCoro::Task<> twoRejections(QString road, QString token, QString url)
{
    // The parameters are taken by value, so the text stays valid in the coroutine's frame while
    // the calls are suspended.
    KestrovaSessionAuth &authority = KestrovaSessionAuth::instance();
    if (road == QLatin1String("observe")) {
        QCoro::Task<> first = authority.observe(401, token);
        QCoro::Task<> second = authority.observe(401, token);
        co_await std::move(first);
        co_await std::move(second);
    } else if (road == QLatin1String("confirmRejection")) {
        QCoro::Task<> first = authority.confirmRejection(token);
        QCoro::Task<> second = authority.confirmRejection(token);
        co_await std::move(first);
        co_await std::move(second);
    } else {
        // Reached with "transport" from the test table: here the client sees the 401 responses and
        // does the reporting itself. It outlives both requests because they are awaited within its
        // scope.
        KestrovaAuthenticatedClient client;
        const HttpHeaders headers{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token}};
        QCoro::Task<HttpResponse> first = client.get(url, headers);
        QCoro::Task<HttpResponse> second = client.get(url, headers);
        co_await std::move(first);
        co_await std::move(second);
    }
}
// A 401 reported for confirmation while another request's success is reported.
QCoro::Task<> rejectionBesideASuccess(QString token)
{
    KestrovaSessionAuth &authority = KestrovaSessionAuth::instance();
    // The order matters: the confirmation has to be under way when the success is reported.
    QCoro::Task<> rejection = authority.confirmRejection(token);
    QCoro::Task<> success = authority.observe(200, token);
    co_await std::move(rejection);
    co_await std::move(success);
}
} // namespace

class SessionAuthorityTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Numbers the settings files. m_dir lives as long as the fixture, so a fixed name would let
    // one data row read what an earlier one saved.
    int m_files = 0;
    FakeBackend m_gateway;
    // Read by the route handler when a request arrives, so a new value applies from the next
    // request on.
    int m_status = 200;
    std::chrono::milliseconds m_delay{0};
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::shared_ptr<CleanupLog> m_cleanup;

    KestrovaSessionAuth &authority() { return KestrovaSessionAuth::instance(); }
    // Goes past the save methods of TokenStore, which refuse a rejected credential, so a test can
    // plant opaque or malformed text.
    void put(const QString &key, const QString &value) { awaitTask(m_secure.write(key, value)); }
    std::optional<QString> raw(const QString &key) { return awaitTask(m_secure.read(key)); }

    void pointCloudAt(const QString &origin)
    {
        // Starts from the saved values instead of the current ones, so repeated calls differ in
        // the origin alone.
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = origin;
        AppConfig::setForTesting(values);
    }

    // Confirmation requests for either kind of credential. An ordinary call such as /v1/learners
    // is not counted, which lets a test tell the two apart.
    int validations() { return m_gateway.requestCount("GET", kBootstrap) + m_gateway.requestCount("GET", kPlayerHome); }

    // The session ended through a 401 of the gateway for the stored main token `token`.
    void endSessionWith(const QString &token)
    {
        // The token must be stored first: a rejection of a credential that is not the stored one
        // is ignored, as the stale row of rejectionsThatDoNotCount() shows.
        put(TokenStore::kMainTokenKey, token);
        // Stays at 401 after the helper returns, so a test that goes on to sign in has to set it
        // back to 200.
        m_status = 401;
        awaitTask(authority().confirmRejection(token));
        // A failed QVERIFY returns from this helper alone; the calling test is marked as failed
        // but carries on.
        QVERIFY(authority().sessionEnded());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_savedConfig = AppConfig::values();
        // One handler serves the confirmation paths and the other /v1 calls, so a status of 401
        // makes the reported request and its confirmation fail alike.
        const auto answer = [this](const FakeRequest &) {
            return FakeReply::json(QJsonObject{{"ok", true}}, m_status).after(m_delay);
        };
        m_gateway.route("GET", kBootstrap, answer);
        m_gateway.route("GET", kPlayerHome, answer);
        m_gateway.route("", QStringLiteral("/v1/*"), answer);
    }

    void init()
    {
        pointCloudAt(m_gateway.baseUrl().toString());
        m_gateway.reset();
        m_status = 200;
        m_delay = 0ms;
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey, SharedPhoneVault::kVaultKey})
            awaitTask(m_secure.remove(key));
        Preferences::instance().clear();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        // The 2 s wait replaces the default, which silentServerGivesOfflineAfterFiveSeconds()
        // restores by resetting without an argument.
        KestrovaSessionAuth::resetForTesting(2s);
        m_cleanup = std::make_shared<CleanupLog>();
        // Installed after the reset, on the authority the test will use. The callback holds its
        // own reference to this test's log, so counts from an earlier test cannot mix in.
        authority().setSessionCleanup([log = m_cleanup]() { return recordCleanup(log); });
        setKestrovaUserAgentSource(nullptr);
    }

    void cleanup()
    {
        setKestrovaUserAgentSource(nullptr);
        KestrovaSessionAuth::resetForTesting();
        // syncScopeSources() binds a manager that is a local variable, so the binding must not
        // carry over to the next test.
        SessionRuntime::resetForTesting();
        SessionScopeChanges::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // --- claims -------------------------------------------------------------------------------

    void claimsToScope_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<std::optional<QString>>("scope");
        QTest::addColumn<bool>("player");
        using S = std::optional<QString>;
        QTest::newRow("uid") << mintJwt(QJsonObject{{"uid", "u1"}, {"sub", "s1"}, {"tenantId", "t1"}, {"centreId", "c1"}})
                             << S(R"(["u1","t1","c1"])") << false;
        QTest::newRow("sub") << mintJwt(QJsonObject{{"sub", " s1 "}, {"tenantId", "t1"}}) << S(R"(["s1","t1",null])") << false;
        QTest::newRow("no tenantId") << mintJwt(QJsonObject{{"uid", "u1"}, {"centreId", "c1"}}) << S() << false;
        QTest::newRow("franchiseSlug") << mintJwt(QJsonObject{{"uid", "u1"}, {"tenantId", "t1"}, {"franchiseSlug", "f1"}})
                                       << S(R"(["u1","t1","f1"])") << false;
        QTest::newRow("empty centre") << mintJwt(QJsonObject{{"uid", "u1"}, {"tenantId", "t1"}, {"centreId", "  "}})
                                      << S(R"(["u1","t1",null])") << false;
        QTest::newRow("numbers") << mintJwt(QJsonObject{{"uid", 42}, {"tenantId", 7}}) << S(R"(["42","7",null])") << false;
        // Keeps sections 0 and 1, the header and the payload. The claims are good, so the refusal
        // is due to the missing signature part.
        QTest::newRow("two parts") << mintJwt(QJsonObject{{"uid", "u1"}, {"tenantId", "t1"}}).section(QLatin1Char('.'), 0, 1)
                                   << S() << false;
        // The asterisk lies outside the base64url alphabet, so the payload cannot be decoded.
        QTest::newRow("bad base64") << QStringLiteral("aGVhZA.eyJ1aWQiOiJ1MSJ9*.sig") << S() << false;
        // Built from raw bytes because a QJsonObject could not hold the byte 0xff, which is never
        // valid in UTF-8.
        QTest::newRow("bad utf-8") << mintJwt(QByteArray("{\"uid\":\"u\xff\",\"tenantId\":\"t1\"}")) << S() << false;
        QTest::newRow("array payload") << mintJwt(QByteArray(R"(["u1","t1"])")) << S() << false;
        QTest::newRow("player, numeric id") << playerJwt(42, QStringLiteral("player:42")) << S(R"(["player:42","t1",null])")
                                            << true;
        QTest::newRow("player, text id") << playerJwt(QStringLiteral("p7"), QStringLiteral("player:p7"))
                                         << S(R"(["player:p7","t1",null])") << true;
        // Scope and player status are judged separately: the uid still yields a scope, though it
        // does not match the id that playerId gives.
        QTest::newRow("player, uid of another id") << playerJwt(42, QStringLiteral("player:42.0"))
                                                   << S(R"(["player:42.0","t1",null])") << false;
        // Lacks just the sessionId claim, which is enough to make it an ordinary credential.
        QTest::newRow("player without session")
            << mintJwt(QJsonObject{{"role", "player"}, {"loginMode", "player-pairing"}, {"uid", "player:1"}, {"playerId", 1}, {"tenantId", "t1"}})
            << S(R"(["player:1","t1",null])") << false;
    }

    void claimsToScope()
    {
        QFETCH(QString, token);
        QFETCH(std::optional<QString>, scope);
        QFETCH(bool, player);

        // What the token store compares before and after a write.
        QCOMPARE(jwt::scopeOfTokens({token}), scope);
        QCOMPARE(playerCredential(token).has_value(), player);

        // The same token goes through storage as well, so the asynchronous lookup has to agree
        // with the direct reading of the claims, also where both give nothing.
        put(TokenStore::kNodeTokenKey, token);
        QCOMPARE(awaitTask(resolveCurrentSyncScope()), scope);
    }

    void syncScopeSources()
    {
        // The node token comes first, but one without a tenant leaves the choice to the main token.
        put(TokenStore::kNodeTokenKey, mintJwt(QJsonObject{{"uid", "u1"}}));
        put(TokenStore::kMainTokenKey, identityJwt(QStringLiteral("u2"), QStringLiteral("t2"), QStringLiteral("c2")));
        QCOMPARE(awaitTask(resolveCurrentSyncScope()), std::optional<QString>(R"(["u2","t2","c2"])"));

        // Without a usable token the bound session decides.
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        Preferences prefs(m_dir.filePath(QStringLiteral("scope.ini")));
        SessionManager manager{SessionStorage(&prefs)};
        SessionRuntime::bind(&manager);
        AppSession session;
        session.userId = QStringLiteral("u3");
        session.signedIn = true;
        awaitTask(manager.applyGatewaySession(session, std::nullopt));
        // Signed in but without an active tenant, the session has no scope; setting activeTenantId
        // below is what yields one.
        QCOMPARE(currentSyncScope(), std::nullopt);
        session.activeTenantId = QStringLiteral("t3");
        awaitTask(manager.applyGatewaySession(session, std::nullopt));
        QCOMPARE(awaitTask(resolveCurrentSyncScope()), std::optional<QString>(R"(["u3","t3",null])"));

        // Nothing while the session is changing, or when it changed during the read.
        SessionScopeChanges::beginCredentialChange();
        // The session bound above would still give a scope, so the empty result comes from the
        // credential change in progress.
        QCOMPARE(currentSyncScope(), std::nullopt);
        QCOMPARE(awaitTask(resolveCurrentSyncScope()), std::nullopt);
        SessionScopeChanges::endCredentialChange({.signedIn = true});
        // Not awaited yet: the lookup has started and is waiting for its storage read while the
        // next two lines run.
        QCoro::Task<std::optional<QString>> pending = resolveCurrentSyncScope();
        SessionScopeChanges::setProtectedReturnPending(true);
        // The flag is back at its old value when the read finishes. An empty result therefore
        // shows that the change itself was noticed, not just the state at the end.
        SessionScopeChanges::setProtectedReturnPending(false);
        QCOMPARE(awaitTask(std::move(pending)), std::nullopt);
    }

    // --- confirmation with the gateway --------------------------------------------------------

    void validation_data()
    {
        QTest::addColumn<bool>("player");
        QTest::addColumn<int>("status");
        QTest::addColumn<CachedSessionValidation>("expected");
        QTest::newRow("2xx") << false << 202 << CachedSessionValidation::valid;
        QTest::newRow("player 2xx") << true << 200 << CachedSessionValidation::valid;
        QTest::newRow("server error") << false << 503 << CachedSessionValidation::offline;
        QTest::newRow("forbidden") << false << 403 << CachedSessionValidation::offline;
        QTest::newRow("401") << false << 401 << CachedSessionValidation::invalid;
        QTest::newRow("player 401") << true << 401 << CachedSessionValidation::invalid;
    }

    void validation()
    {
        QFETCH(bool, player);
        QFETCH(int, status);
        QFETCH(CachedSessionValidation, expected);
        const QString token = player ? playerJwt(9, QStringLiteral("player:9")) : identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        put(TokenStore::kMainTokenKey, token);
        m_status = status;
        // Puts the authority in its start-up state, where the stored credential still has to be
        // confirmed.
        authority().requireStartupValidation();

        QCOMPARE(awaitTask(authority().validateCachedSession()), expected);
        QCOMPARE(m_gateway.requests().size(), 1);
        const FakeRequest sent = m_gateway.lastRequest();
        QCOMPARE(sent.path, player ? kPlayerHome : kBootstrap);
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer ") + token.toUtf8());

        const bool ended = status == 401;
        QCOMPARE(authority().sessionEnded(), ended);
        QCOMPARE(authority().endedSessionWasPlayer(), ended && player);
        // The clean-up belongs to the end of a session, so valid and offline answers must leave
        // the count at 0.
        QCOMPARE(m_cleanup->runs, ended ? 1 : 0);

        // A confirmed credential is not sent again; an unconfirmed one is.
        QCOMPARE(awaitTask(authority().validateCachedSession()), expected);
        QCOMPARE(awaitTask(authority().allowAuthoritativeWork(token)), expected == CachedSessionValidation::valid);
        // Offline settles nothing, so the first validation, the second one and
        // allowAuthoritativeWork() each ask the gateway: 3 requests. Valid and invalid are
        // remembered, so the first request is the last.
        const int expectedRequests = expected == CachedSessionValidation::offline ? 3 : 1;
        QCOMPARE(m_gateway.requests().size(), expectedRequests);
    }

    void concurrentValidationsSendOneRequest()
    {
        put(TokenStore::kMainTokenKey, identityJwt(QStringLiteral("u1"), QStringLiteral("t1")));
        // Holds the first answer back for 150 ms, long enough for the other two calls to find a
        // validation in progress and share its result.
        m_delay = 150ms;
        const QList<CachedSessionValidation> results = awaitTask(validateThrice());
        QCOMPARE(results, QList<CachedSessionValidation>(3, CachedSessionValidation::valid));
        QCOMPARE(validations(), 1);
    }

    void withoutCredentialNothingIsSent()
    {
        // No stored token is a definite answer, so the result is invalid and not offline.
        QCOMPARE(awaitTask(authority().validateCachedSession()), CachedSessionValidation::invalid);
        SessionScopeChanges::setProtectedReturnPending(true);
        put(TokenStore::kMainTokenKey, identityJwt(QStringLiteral("u1"), QStringLiteral("t1")));
        // A token is stored now, but a pending protected return postpones the decision: the result
        // is offline, which does not condemn the credential.
        QCOMPARE(awaitTask(authority().validateCachedSession()), CachedSessionValidation::offline);
        QCOMPARE(validations(), 0);
    }

    void silentServerGivesOfflineAfterFiveSeconds()
    {
        SilentServer silent;
        pointCloudAt(silent.baseUrl().toString());
        // Drops the 2 s wait set by init(), so the default of about five seconds is what gets
        // measured.
        KestrovaSessionAuth::resetForTesting();
        put(TokenStore::kMainTokenKey, identityJwt(QStringLiteral("u1"), QStringLiteral("t1")));

        QElapsedTimer elapsed;
        elapsed.start();
        // The limit of 15000 ms lies well above the expected wait, so it is the authority that
        // gives up and not awaitTask().
        QCOMPARE(awaitTask(authority().validateCachedSession(), 15000), CachedSessionValidation::offline);
        // The lower bound sits 100 ms under five seconds to allow for timer rounding; the upper
        // one leaves room for a slow machine but would catch a second full wait.
        QVERIFY2(elapsed.elapsed() >= 4900 && elapsed.elapsed() < 9000, qPrintable(QString::number(elapsed.elapsed())));
        // A timed-out confirmation is not tried again within the same call.
        QCOMPARE(silent.connectionCount(), 1);
        QVERIFY(!authority().sessionEnded());
    }

    // --- ending the session -------------------------------------------------------------------

    void twoQuickRejectionsEndOnce_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("observe") << QStringLiteral("observe");
        QTest::newRow("confirmRejection") << QStringLiteral("confirmRejection");
        QTest::newRow("authenticated client") << QStringLiteral("transport");
    }

    void twoQuickRejectionsEndOnce()
    {
        QFETCH(QString, road);
        const QString token = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        put(TokenStore::kMainTokenKey, token);
        m_status = 401;
        QSignalSpy notices(&authority(), &KestrovaSessionAuth::changed);
        // Taken before the rejections, so the comparison below proves that ending the session
        // moved the revision.
        const int revision = SessionScopeChanges::revision();

        // The address matters to the client road alone; the other two report the token directly.
        awaitTask(twoRejections(road, token, m_gateway.url(QStringLiteral("/v1/learners"))));

        QVERIFY(authority().sessionEnded());
        QVERIFY(authority().rejectsCredential(token));
        QCOMPARE(m_cleanup->runs, 1);
        // Listeners such as the session boundary act on this signal, so two reports of one
        // rejection must give a single notice.
        QCOMPARE(notices.count(), 1);
        QVERIFY(SessionScopeChanges::signedOut());
        QVERIFY(SessionScopeChanges::revision() > revision);
        // On the other two roads both reports share one confirmation request. For observe the
        // number is left open.
        if (road != QLatin1String("observe"))
            QCOMPARE(validations(), 1);
    }

    // Another request's success, reported while a 401 is confirmed, does not stand in for the
    // confirmation: the gateway is asked, and its refusal ends the session.
    void rejectionConfirmedBesideAnotherSuccess()
    {
        const QString token = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        put(TokenStore::kMainTokenKey, token);
        // Together with the validation below this leaves the credential confirmed, so a remembered
        // success is at hand when the 401 comes in.
        authority().requireStartupValidation();
        QCOMPARE(awaitTask(authority().validateCachedSession()), CachedSessionValidation::valid);
        m_status = 401;

        awaitTask(rejectionBesideASuccess(token));

        // One request from the validation at the start and one for the confirmation. A total of 1
        // would mean that the remembered or reported success had been taken as the answer.
        QCOMPARE(validations(), 2);
        QVERIFY(authority().sessionEnded());
        QVERIFY(authority().rejectsCredential(token));
        QCOMPARE(m_cleanup->runs, 1);
    }

    void rejectionsThatDoNotCount_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("stale token") << QStringLiteral("stale");
        QTest::newRow("credential change in progress") << QStringLiteral("changing");
        QTest::newRow("protected return pending") << QStringLiteral("protected");
        QTest::newRow("empty credential") << QStringLiteral("empty");
    }

    void rejectionsThatDoNotCount()
    {
        QFETCH(QString, situation);
        const QString current = identityJwt(QStringLiteral("u2"), QStringLiteral("t1"));
        put(TokenStore::kMainTokenKey, current);
        QString reported = current;
        // The report names u1 while u2 is stored, as when a slow request of the previous account
        // fails after a new sign-in.
        if (situation == QLatin1String("stale"))
            reported = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        else if (situation == QLatin1String("changing"))
            SessionScopeChanges::beginCredentialChange();
        else if (situation == QLatin1String("protected"))
            SessionScopeChanges::setProtectedReturnPending(true);
        else
            reported.clear();
        // The gateway would refuse if asked, so a confirmation sent by mistake would end the
        // session and show up in the checks.
        m_status = 401;

        // Both entry points have to ignore the report, so they are tried in turn on the same
        // state.
        awaitTask(authority().observe(401, reported));
        awaitTask(authority().confirmRejection(reported));
        QVERIFY(!authority().sessionEnded());
        QCOMPARE(m_cleanup->runs, 0);
        QCOMPARE(validations(), 0);
    }

    void cleanupFailureStillEndsAndNotifies()
    {
        const QString token = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        put(TokenStore::kMainTokenKey, token);
        m_cleanup->fail = true;
        QSignalSpy notices(&authority(), &KestrovaSessionAuth::changed);

        // The error reaches whoever reported the 401, but by then the session is marked as ended
        // and the notice is out.
        QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(authority().observe(401, token)));
        QVERIFY(authority().sessionEnded());
        QCOMPARE(notices.count(), 1);
        // The clean-up would still throw, so the quiet return shows that a report on an ended
        // session does not run it again.
        awaitTask(authority().observe(401, token));
        QCOMPARE(m_cleanup->runs, 1);
    }

    void endedSessionRefusesTheSameTokenUntilANewOne()
    {
        const QString token = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        endSessionWith(token);
        QVERIFY(!awaitTask(authority().allowAuthoritativeWork(token)));

        const TokenStore store;
        const int revision = SessionScopeChanges::revision();
        // Covers three ways of storing a credential, one per pass. Each has to refuse with the
        // same message, whichever slot it would write.
        for (int i = 0; i < 3; ++i) {
            try {
                if (i == 0)
                    awaitTask(store.saveToken(token));
                else if (i == 1)
                    awaitTask(store.saveNodeToken(token));
                else
                    awaitTask(store.saveFirebaseSession(token));
                QFAIL("the rejected credential was stored");
            } catch (const StateError &error) {
                QCOMPARE(error.message(), QStringLiteral("The Kestrova session is no longer valid."));
            }
        }
        // The refusal comes before a credential change is begun, so scope listeners see no change,
        // and the node slot checked next stays empty.
        QCOMPARE(SessionScopeChanges::revision(), revision);
        QCOMPARE(raw(TokenStore::kNodeTokenKey), std::nullopt);

        // Nothing brings the ended session back...
        Preferences prefs(m_dir.filePath(QStringLiteral("ended-%1.ini").arg(++m_files)));
        AuthSession saved;
        saved.role = QStringLiteral("parent");
        saved.userSlug = QStringLiteral("u1");
        // Gives the notifier a saved parent session to restore; with empty settings it would be
        // signed out anyway and prove nothing.
        awaitTask(SessionStorage(&prefs).write(saved));
        RootScope scope(&prefs);
        SessionNotifier &notifier = scope.sessionNotifierProvider();
        // Restoring is asynchronous. Checking signedIn before hydrated is set could pass on the
        // initial state.
        QTRY_VERIFY(notifier.state().hydrated);
        QVERIFY(!notifier.state().signedIn);
        SessionManager manager{SessionStorage(&prefs)};
        AppSession session;
        session.userId = QStringLiteral("u1");
        session.activeTenantId = QStringLiteral("t1");
        session.signedIn = true;
        // Refused without an exception: the call completes and the manager stays signed out.
        awaitTask(manager.applyGatewaySession(session, std::nullopt));
        QVERIFY(!manager.session().signedIn);

        Navigator navigator(testRoutes(), QStringLiteral("/home"));
        AppNav::toParentDashboard(navigator.topPage(), true);
        AppNav::toInstitutionDashboard(navigator.topPage(), QStringLiteral("c1"), QStringLiteral("Centre"));
        QCOMPARE(navigator.topSettings().name, QStringLiteral("/home"));

        // ...until a new credential is stored.
        const QString fresh = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1"));
        awaitTask(store.saveToken(fresh));
        QVERIFY(!authority().sessionEnded());
        // endSessionWith() left the gateway answering 401, which would reject the new token too.
        m_status = 200;
        QCOMPARE(awaitTask(authority().validateCachedSession()), CachedSessionValidation::valid);
        QVERIFY(awaitTask(authority().allowAuthoritativeWork(fresh)));
        // The same session object that was refused above is accepted now, so the difference lies
        // in the authority's state.
        awaitTask(manager.applyGatewaySession(session, std::nullopt));
        QVERIFY(manager.session().signedIn);
    }

    // Losing a secondary credential calls for a login unless the main slot still holds a JWT. Text
    // that is not a JWT counts like an empty slot.
    void secondaryCredentialLoss_data()
    {
        QTest::addColumn<QString>("main");
        QTest::addColumn<bool>("requiresLogin");
        QTest::newRow("no token") << QString() << true;
        QTest::newRow("opaque token") << QStringLiteral("opaque") << true;
        QTest::newRow("jwt still stored") << identityJwt(QStringLiteral("u1"), QStringLiteral("t1")) << false;
    }

    void secondaryCredentialLoss()
    {
        QFETCH(QString, main);
        QFETCH(bool, requiresLogin);
        if (!main.isEmpty())
            put(TokenStore::kMainTokenKey, main);
        QCOMPARE(awaitTask(authority().secondarySessionEndedRequiresLogin()), requiresLogin);
        // Once signed out the answer is false in each row, even where it was true a moment ago:
        // there is no session left whose loss would need a login.
        SessionScopeChanges::sessionChanged(false);
        QVERIFY(!awaitTask(authority().secondarySessionEndedRequiresLogin()));
    }

    // Two of the signs are flags in the preferences and one is the stored credential; any one of
    // them is enough. A parent token or an empty device is no child device.
    void childDevice_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("child");
        QTest::newRow("kid mode") << QStringLiteral("locked") << true;
        QTest::newRow("barrier") << QStringLiteral("barrier") << true;
        QTest::newRow("player credential") << QStringLiteral("player") << true;
        QTest::newRow("parent credential") << QStringLiteral("parent") << false;
        QTest::newRow("nothing") << QString() << false;
    }

    void childDevice()
    {
        QFETCH(QString, situation);
        QFETCH(bool, child);
        // A file of its own per row, because a flag left by the kid mode row would make the later
        // rows pass or fail for the wrong reason.
        Preferences prefs(m_dir.filePath(QStringLiteral("child-%1.ini").arg(++m_files)));
        if (situation == QLatin1String("locked"))
            prefs.setBool(SharedPhoneVault::kLockedKey, true);
        else if (situation == QLatin1String("barrier"))
            prefs.setBool(TokenStore::kReauthenticationRequiredKey, true);
        else if (situation == QLatin1String("player"))
            put(TokenStore::kNodeTokenKey, playerJwt(3, QStringLiteral("player:3")));
        else if (situation == QLatin1String("parent"))
            put(TokenStore::kMainTokenKey, identityJwt(QStringLiteral("u1"), QStringLiteral("t1")));
        QCOMPARE(awaitTask(ChildSessionPolicy::isChildDevice(&prefs)), child);
    }

    // --- reporting transport ------------------------------------------------------------------

    void protectedRequests_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("onGateway");
        QTest::addColumn<bool>("isProtected");
        QTest::newRow("gateway call") << QStringLiteral("/v1/app/bootstrap?x=password") << true << true;
        QTest::newRow("origin call") << QStringLiteral("/api/profile") << true << true;
        QTest::newRow("sign-in") << QStringLiteral("/v1/auth/login") << true << false;
        QTest::newRow("auth at the end") << QStringLiteral("/v1/auth") << true << false;
        QTest::newRow("password anywhere") << QStringLiteral("/v1/me/reset-password-now") << true << false;
        QTest::newRow("author is no auth") << QStringLiteral("/v1/authors") << true << true;
        QTest::newRow("another host") << QStringLiteral("/v1/app/bootstrap") << false << false;
    }

    void protectedRequests()
    {
        QFETCH(QString, path);
        QFETCH(bool, onGateway);
        QFETCH(bool, isProtected);
        // The other origin keeps the gateway's port and changes the host name alone, so a
        // comparison by port would wrongly match.
        const QString origin = onGateway ? m_gateway.baseUrl().toString() : QStringLiteral("http://localhost:%1").arg(m_gateway.port());
        QCOMPARE(isKestrovaProtectedRequest(QUrl(origin + path)), isProtected);
    }

    // /v1 is appended unless the origin already ends in it, and a trailing slash is dropped. An
    // origin ending in /v2 is taken as an ordinary path and becomes /v2/v1.
    void gatewayBase_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("base");
        QTest::newRow("bare") << QStringLiteral("https://api.example.org") << QStringLiteral("https://api.example.org/v1");
        QTest::newRow("ends in /v1") << QStringLiteral("https://api.example.org/v1/") << QStringLiteral("https://api.example.org/v1");
        QTest::newRow("other path") << QStringLiteral("https://api.example.org/v2") << QStringLiteral("https://api.example.org/v2/v1");
    }

    void gatewayBase()
    {
        QFETCH(QString, origin);
        QFETCH(QString, base);
        pointCloudAt(origin);
        QCOMPARE(GatewayConfig::baseUrl(), base);
    }

    // The scheme is matched with its exact case and the blanks around the token are cut: "Bearer
    // tok-1 " gives "tok-1", while "bearer tok-1" gives nothing.
    void bearerOfAuthorization_data()
    {
        QTest::addColumn<QString>("authorization");
        QTest::addColumn<std::optional<QString>>("bearer");
        QTest::newRow("bearer") << QStringLiteral("Bearer   tok-1 ") << std::optional<QString>(QStringLiteral("tok-1"));
        QTest::newRow("lower case") << QStringLiteral("bearer tok-1") << std::optional<QString>();
        QTest::newRow("basic") << QStringLiteral("Basic abc") << std::optional<QString>();
        QTest::newRow("absent") << QString() << std::optional<QString>();
    }

    void bearerOfAuthorization()
    {
        QFETCH(QString, authorization);
        QFETCH(std::optional<QString>, bearer);
        QCOMPARE(kestrovaBearer(authorization), bearer);
    }

    void transportReportsBeforeHandingOn_data()
    {
        QTest::addColumn<bool>("interceptor");
        QTest::newRow("authenticated client") << false;
        QTest::newRow("session interceptor") << true;
    }

    void transportReportsBeforeHandingOn()
    {
        QFETCH(bool, interceptor);
        const QString token = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        put(TokenStore::kMainTokenKey, token);
        // Starts with an unconfirmed credential, so the permission granted after the first 2xx
        // must come from the transport's report.
        authority().requireStartupValidation();
        setKestrovaUserAgentSource([] { return std::optional<QString>(QStringLiteral("Kestrova/2.4.1+57 (macOS; release)")); });
        const HttpHeaders bearer{{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token}};

        HttpClient client(HttpBaseOptions{.baseUrl = m_gateway.url(QStringLiteral("/v1"))});
        client.addInterceptor(std::make_shared<KestrovaSessionInterceptor>());
        KestrovaAuthenticatedClient transport;
        // Gives both transports one call shape so that the steps below are shared. The extra
        // options reach the interceptor's request alone; the authenticated client has no place for
        // them here.
        const auto send = [&](const QString &path, HttpHeaders headers, QVariantMap extra = {}) {
            if (interceptor) {
                HttpRequestOptions request;
                request.headers = std::move(headers);
                request.extra = std::move(extra);
                return awaitTask(client.get(path, request));
            }
            return awaitTask(transport.get(m_gateway.url(QStringLiteral("/v1")) + path, std::move(headers)));
        };

        // A 2xx confirms the credential: authoritative work needs no request of its own.
        send(QStringLiteral("/learners"), bearer);
        QCOMPARE(m_gateway.lastRequest().header("User-Agent"), QByteArray("Kestrova/2.4.1+57 (macOS; release)"));
        QVERIFY(awaitTask(authority().allowAuthoritativeWork(token)));
        // allowAuthoritativeWork() returned true without a confirmation request, so it relied on
        // the success already reported.
        QCOMPARE(validations(), 0);

        // A caller's own User-Agent stays.
        HttpHeaders own = bearer;
        // Written in lower case to show that the header is found whatever its case and is not set
        // a second time.
        own.set(QStringLiteral("user-agent"), QStringLiteral("mine"));
        send(QStringLiteral("/learners"), own);
        QCOMPARE(m_gateway.lastRequest().header("User-Agent"), QByteArray("mine"));

        // Sign-in paths get no User-Agent and report nothing, nor do flagged requests.
        m_status = 401;
        // The two clients hand on a 401 differently: HttpClient throws an HttpException, while the
        // authenticated client returns the response.
        if (interceptor) {
            QVERIFY_THROWS_EXCEPTION(HttpException, send(QStringLiteral("/auth/login"), bearer));
            QVERIFY(!m_gateway.lastRequest().header("User-Agent").startsWith("Kestrova/"));
            QVERIFY_THROWS_EXCEPTION(HttpException, send(QStringLiteral("/learners"), bearer, {{QStringLiteral("skipNodeAuth"), true}}));
            // The skipNodeAuth flag silences the report but not the User-Agent, unlike a sign-in
            // path, which gets neither.
            QCOMPARE(m_gateway.lastRequest().header("User-Agent"), QByteArray("Kestrova/2.4.1+57 (macOS; release)"));
        } else {
            QCOMPARE(send(QStringLiteral("/auth/login"), bearer).statusCode, 401);
            QVERIFY(!m_gateway.lastRequest().header("User-Agent").startsWith("Kestrova/"));
        }
        QVERIFY(!authority().sessionEnded());
        QCOMPARE(validations(), 0);

        // A 401 of a protected request: the session is ending before the caller sees the answer.
        bool endedWhenHandedOn = false;
        if (interceptor) {
            try {
                send(QStringLiteral("/learners"), bearer);
            } catch (const HttpException &error) {
                // Evaluated in the handler, the first moment the caller learns of the 401.
                // Checking after the block would also accept a session that ended later.
                endedWhenHandedOn = error.statusCode() == 401 && authority().sessionEnded();
            }
        } else {
            endedWhenHandedOn = send(QStringLiteral("/learners"), bearer).statusCode == 401 && authority().sessionEnded();
        }
        QVERIFY(endedWhenHandedOn);
        // The one confirmation belongs to this last 401; the unreported ones before it added none.
        QCOMPARE(validations(), 1);
        QCOMPARE(m_cleanup->runs, 1);
    }

    // --- boundary -----------------------------------------------------------------------------

    void boundaryLeavesTheEndedSession_data()
    {
        QTest::addColumn<bool>("player");
        QTest::newRow("centre or family credential") << false;
        QTest::newRow("player credential") << true;
    }

    void boundaryLeavesTheEndedSession()
    {
        QFETCH(bool, player);
        const QString token = player ? playerJwt(5, QStringLiteral("player:5")) : identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        Preferences prefs(m_dir.filePath(QStringLiteral("boundary-%1.ini").arg(++m_files)));
        RootScope scope(&prefs);
        SessionNotifier &notifier = scope.sessionNotifierProvider();
        AuthSession signedIn;
        signedIn.token = token;
        // The role is parent in both rows, so the different destinations below follow from the
        // credential and not from the role.
        signedIn.role = QStringLiteral("parent");
        signedIn.userSlug = QStringLiteral("u1");
        awaitTask(notifier.applySession(signedIn, QString()));
        QVERIFY(notifier.state().signedIn);

        NavigatorKey key(QStringLiteral("boundaryTest"));
        auto *navigator = new Navigator(testRoutes(), QStringLiteral("/home"));
        key.attach(navigator);
        KestrovaSessionBoundary boundary(key, navigator);
        boundary.show();

        // Context object for the two connections. It is declared after the boundary and so
        // destroyed before it, which cuts the connections before the pages are torn down and the
        // lambdas could touch dead locals.
        QObject listeners;
        QStringList shown;
        // Records the top route after each change of the stack, so a page shown just briefly is
        // caught as well.
        connect(navigator, &Navigator::stackChanged, &listeners, [&] { shown.append(navigator->topSettings().name); });
        QString topDuringNotice;
        connect(&authority(), &KestrovaSessionAuth::changed, &listeners, [&] { topDuringNotice = navigator->topSettings().name; });

        endSessionWith(token);
        // The sign-out follows the notice asynchronously, so the state is polled.
        QTRY_VERIFY(!notifier.state().signedIn);
        // While the notice is delivered the old page is still on top; the boundary moves on
        // afterwards.
        QCOMPARE(topDuringNotice, QStringLiteral("/home"));
        if (player) {
            QTRY_VERIFY(qobject_cast<PlayerReconnectScreen *>(navigator->topPage()));
            // The reconnect screen has to come directly: a child's device must not pass through
            // the login page on the way.
            QVERIFY(!shown.contains(QStringLiteral("/apiLogin")));
        } else {
            QTRY_COMPARE(navigator->topSettings().name, QStringLiteral("/apiLogin"));
        }
        // The old pages were replaced and not covered, so going back cannot reach one from the
        // ended session.
        QCOMPARE(navigator->depth(), 1);
    }
};

// The widget variant is needed because the tests create labels, navigators and the boundary.
KESTROVA_WIDGET_TEST_MAIN(SessionAuthorityTest)
#include "session_authority_test.moc"
