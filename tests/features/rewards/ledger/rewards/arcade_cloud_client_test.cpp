/*
 * Runs the arcade rewards client against a fake backend to check how a session is read from stored
 * tokens, how per-account cached state follows that session, and how requests are sent, answered,
 * refused or timed out. A typical test stores unsigned tokens, obtains an ArcadeCloudSession from
 * the service, passes it to request(), and then inspects what the backend received and which
 * session reports were logged. The service, session auth and configuration are process-wide, so
 * init() resets them before a test and cleanup() puts back the reports hook, the auth state and
 * the configuration.
 */
#include "await_task.h"
#include "local/fake_backend.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/kestrova_protected_request.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "features/rewards/ledger/rewards/arcade_cloud_service.h"
#include "platform/http_types.h"
#include "platform/secure_storage.h"
#include "core/utils/exact_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
using namespace std::chrono_literals;

// Prefix that the service puts before the paths given to request(): "/players" arrives at the
// backend as "/v1/app/arcade/players". Tests pass the short form and compare the long one.
const QString kArcade = QStringLiteral("/v1/app/arcade");

// Stands in for the session reports hook and writes each call as one line of text, so that a test
// can tell which of the two report kinds a response status led to, and for which token.
class ArcadeClientReports : public KestrovaSessionReports
{
public:
    // Holds lines such as "observe 500 <token>" or "confirm <token>". answers() searches for the
    // exact text, so a change of wording here must be made there too.
    QStringList log;

    QCoro::Task<> observe(int status, QString credential) override
    {
        log << QStringLiteral("observe %1 %2").arg(status).arg(credential);
        co_return;
    }
    QCoro::Task<> confirmRejection(QString credential) override
    {
        log << QStringLiteral("confirm ") + credential;
        co_return;
    }
};

ArcadeCloudService &service()
{
    return ArcadeCloudService::instance();
}

// The error a request failed with, or a failed test when it did not fail so.
template<typename E>
std::optional<E> failureOf(QCoro::Task<QVariantMap> task)
{
    // The task may end in three ways: with E, which is copied out; with another exception, which
    // is swallowed; or with a result. The last two both give nullopt, so a caller has to QVERIFY
    // the returned optional before reading it.
    try {
        awaitTask(std::move(task));
    } catch (const E &error) {
        return error;
    } catch (...) {
    }
    return std::nullopt;
}
} // namespace

class ArcadeCloudClientTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    // The configuration as it was before any test ran. init() builds each test's values from this
    // copy, and cleanup() puts it back.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    // Shared with the reports hook and replaced in init(), so a test sees only the lines logged
    // since its own start.
    std::shared_ptr<ArcadeClientReports> m_reports;

    // Sets the stored main and node tokens straight in secure storage, without going through
    // TokenStore. nullopt leaves the key absent, while an empty string is written as an empty
    // value; readSession() covers both cases.
    void storeTokens(const std::optional<QString> &app, const std::optional<QString> &node)
    {
        // Both keys are removed first, so a token from an earlier call cannot survive when the new
        // call passes nullopt for it.
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        awaitTask(m_secure.remove(TokenStore::kNodeTokenKey));
        if (app)
            awaitTask(m_secure.write(TokenStore::kMainTokenKey, *app));
        if (node)
            awaitTask(m_secure.write(TokenStore::kNodeTokenKey, *node));
    }

    // Stores a main token for the given user with tenant t1 and centre c1 and no node token, then
    // has the service read it. Going through session() rather than readSession() also makes this
    // account the one the service's cached state belongs to.
    ArcadeCloudSession signIn(const QString &uid = QStringLiteral("u1"))
    {
        storeTokens(identityJwt(uid, QStringLiteral("t1"), QStringLiteral("c1")), std::nullopt);
        const std::optional<ArcadeCloudSession> session = awaitTask(service().session());
        // QVERIFY cannot be used here, because it expands to a plain return and this function
        // returns a value. Throwing stops the test instead.
        if (!session)
            throw std::runtime_error("no session after sign-in");
        return *session;
    }

    // Counts only requests under the arcade prefix, so that calls to other routes, such as
    // /v1/app/bootstrap, do not disturb the exact counts that tests compare.
    int arcadeRequests() const
    {
        int count = 0;
        for (const FakeRequest &request : m_cloud.requests())
            count += request.path.startsWith(kArcade) ? 1 : 0;
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_savedConfig = AppConfig::values();
        // Registered once for the whole run, with an empty method and a wildcard path, as the
        // default answer for arcade requests. Tests that need another answer put an override on
        // top, and the reset in init() has to leave this route in place.
        m_cloud.route("", kArcade + QStringLiteral("/*"), FakeReply::json(QJsonObject{{"ok", true}}));
    }

    // Qt Test calls this before each test function and each data row, so rows of one table do not
    // share tokens, cached state or logged reports.
    void init()
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = m_cloud.baseUrl().toString();
        AppConfig::setForTesting(values);
        m_cloud.reset();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        m_reports = std::make_shared<ArcadeClientReports>();
        setKestrovaSessionReportsForTesting(m_reports);
        // Starts signed out. Tests that need an account call signIn() or storeTokens() themselves.
        storeTokens(std::nullopt, std::nullopt);
        ArcadeCloudService::Timing timing;
        // Short, so that the hanging answer in transportFailuresPassUnwrapped() times out quickly.
        // A test whose answer is held longer than this has to reset the service with a higher
        // limit, as accountSwitchWhileAnswerIsHeld() does.
        timing.requestLimit = 300ms;
        ArcadeCloudService::resetForTesting(timing);
    }

    void cleanup()
    {
        // The hook is process-wide, so the recorder is taken out here rather than left installed
        // after the test. cleanup() also runs when a test has failed.
        setKestrovaSessionReportsForTesting(nullptr);
        KestrovaSessionAuth::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    // --- the session from the stored tokens ---------------------------------------------------

    void readSession_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("node");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("tenant");
        QTest::addColumn<QString>("centre");

        const QString full = mintJwt(QJsonObject{{"uid", "u1"}, {"tenantId", "t1"}, {"centreId", "c1"}});
        const QString nodeJwt = mintJwt(QJsonObject{{"uid", "n1"}, {"tenantId", "t2"}});
        // Keeps header and claims and drops the signature part. Such a node token is still
        // accepted, whereas the single part "abc" below is not.
        const QString twoParts = nodeJwt.section(QLatin1Char('.'), 0, 1);
        // A QString column cannot hold "absent", so this marker stands for it: in app and node it
        // means the key is not stored, in centre that the session has no centre. An empty string
        // remains a separate case.
        const QString none = QStringLiteral("<none>");
        QTest::newRow("app jwt") << full << nodeJwt << true << full << "u1" << "t1" << "c1";
        // The node token is used only when a main token is present but is not a JWT. With the main
        // token absent or empty, the next rows expect no session even though the node token is
        // good.
        QTest::newRow("non-jwt app, jwt node") << "opaque-token" << nodeJwt << true << nodeJwt << "n1" << "t2" << none;
        QTest::newRow("node of two parts") << "opaque" << twoParts << true << twoParts << "n1" << "t2" << none;
        QTest::newRow("no app, node") << none << nodeJwt << false << "" << "" << "" << "";
        QTest::newRow("empty app, node") << "" << nodeJwt << false << "" << "" << "" << "";
        QTest::newRow("non-jwt app, no node") << "opaque" << none << false << "" << "" << "" << "";
        QTest::newRow("one-part node") << "opaque" << "abc" << false << "" << "" << "" << "";
        QTest::newRow("uid empty") << mintJwt(QJsonObject{{"uid", ""}, {"tenantId", "t1"}}) << none << false << "" << ""
                                   << "" << "";
        QTest::newRow("uid missing") << mintJwt(QJsonObject{{"sub", "u1"}, {"tenantId", "t1"}}) << none << false << ""
                                     << "" << "" << "";
        // Numeric claims are turned into text: uid 42 becomes "42" and tenant 7 becomes "7", which
        // gives the owner key "tenant:7".
        const QString numeric = mintJwt(QByteArray(R"({"uid":42,"tenantId":7})"));
        QTest::newRow("uid 42") << numeric << none << true << numeric << "42" << "7" << none;
        const QString slug = mintJwt(QJsonObject{{"uid", "u1"}, {"tenantId", "t1"}, {"franchiseSlug", "north"}});
        QTest::newRow("franchise slug") << slug << none << true << slug << "u1" << "t1" << "north";
        // The centre comes from centreId and falls back to franchiseSlug. A null centreId counts
        // as missing, so "s" is expected here.
        const QString nullCentre = mintJwt(QByteArray(R"({"uid":"u1","tenantId":"t1","centreId":null,"franchiseSlug":"s"})"));
        QTest::newRow("null centre, slug") << nullCentre << none << true << nullCentre << "u1" << "t1" << "s";
        // Only uid is required. A missing tenant becomes an empty string, not an absent session,
        // and the owner key is then just "tenant:".
        const QString noTenant = mintJwt(QJsonObject{{"uid", "u1"}});
        QTest::newRow("no tenant") << noTenant << none << true << noTenant << "u1" << "" << none;
        // From here on the token has three parts but its claims cannot be used. Each row expects
        // an empty optional, so readSession() must neither throw nor return a half-filled session.
        QTest::newRow("claims not an object") << mintJwt(QByteArray("[1]")) << none << false << "" << "" << "" << "";
        QTest::newRow("claims not json") << mintJwt(QByteArray("uid")) << none << false << "" << "" << "" << "";
        QTest::newRow("bad base64") << QStringLiteral("a.%%%.c") << none << false << "" << "" << "" << "";
        // The byte 0xFF cannot occur in valid UTF-8. The claims must be rejected rather than yield
        // a uid with a replacement character in it.
        QTest::newRow("bad utf-8") << mintJwt(QByteArray("{\"uid\":\"\xff\"}")) << none << false << "" << "" << "" << "";
    }

    void readSession()
    {
        QFETCH(QString, app);
        QFETCH(QString, node);
        QFETCH(bool, expected);
        const QString none = QStringLiteral("<none>");
        storeTokens(app == none ? std::nullopt : std::optional<QString>(app),
                    node == none ? std::nullopt : std::optional<QString>(node));

        const std::optional<ArcadeCloudSession> session = awaitTask(service().readSession());
        QCOMPARE(session.has_value(), expected);
        // The remaining columns are empty fillers in rows without a session, and reading the
        // optional there would be undefined behaviour.
        if (!expected)
            return;
        QFETCH(QString, token);
        QFETCH(QString, uid);
        QFETCH(QString, tenant);
        QFETCH(QString, centre);
        QCOMPARE(session->token, token);
        QCOMPARE(session->uid, uid);
        QCOMPARE(session->tenantId, tenant);
        QCOMPARE(session->centreId.value_or(none), centre);
        QCOMPARE(session->ownerKey(QStringLiteral("learner-1")), QStringLiteral("tenant:") + tenant);
    }

    void sessionCacheFollowsTheAccount()
    {
        const ArcadeCloudSession first = signIn();
        // A reference into the service, not a copy, so the checks below see what session() clears
        // without fetching the state again.
        ArcadeCloudService::AccountSyncState &state = service().accountSyncState();
        // Puts one entry into each cached collection, so that a collection left out of the
        // clearing shows up. It is called again further down, after the first switch has emptied
        // them.
        auto fill = [&] {
            state.retrySet = {QStringLiteral("p1")};
            state.resolveBackoff.insert(QStringLiteral("p1"), {2, QDateTime::currentDateTimeUtc()});
            state.watchers.insert(QStringLiteral("p1"), {7});
            state.watchedPlayers.insert(QStringLiteral("p1"), first);
            state.lastRefresh.insert(ArcadeCloudService::refreshKey(first, QStringLiteral("p1")), QDateTime::currentDateTimeUtc());
            state.syncsInFlight.insert(QStringLiteral("p1"), SharedResult<std::optional<QString>>());
        };
        fill();
        // Status and failure text are set outside the account state on purpose: the checks after
        // the switch expect both to survive it.
        service().status(QStringLiteral("p1"), ArcadeSyncStatus::saved);
        service().failureTexts().insert(QStringLiteral("p1"), QStringLiteral("failed before"));

        // The same account again changes nothing.
        QVERIFY(first.sameAccount(awaitTask(service().session())));
        QCOMPARE(state.retrySet.size(), 1);

        // During a credential change there is no session and the cache stays.
        SessionScopeChanges::beginCredentialChange();
        // The new token is already stored, but the change is still open. session() must return
        // nothing here rather than u2, and must not take the missing session for a switch, which
        // would drop the cache too early.
        storeTokens(identityJwt(QStringLiteral("u2"), QStringLiteral("t1")), std::nullopt);
        QVERIFY(!awaitTask(service().session()).has_value());
        QCOMPARE(state.retrySet.size(), 1);
        QCOMPARE(state.watchers.size(), 1);
        SessionScopeChanges::endCredentialChange(CredentialChangeEnd{true, true, false});

        // The first read after the change has ended finds u2 instead of u1, and this read is what
        // empties the account state.
        const std::optional<ArcadeCloudSession> second = awaitTask(service().session());
        QVERIFY(second);
        QCOMPARE(second->uid, QStringLiteral("u2"));
        QVERIFY(!first.sameAccount(second));
        QVERIFY(state.retrySet.isEmpty());
        QVERIFY(state.resolveBackoff.isEmpty());
        QVERIFY(state.watchers.isEmpty());
        QVERIFY(state.watchedPlayers.isEmpty());
        QVERIFY(state.lastRefresh.isEmpty());
        QVERIFY(state.syncsInFlight.isEmpty());
        QCOMPARE(service().statuses().value(QStringLiteral("p1")), ArcadeSyncStatus::saved);
        QCOMPARE(service().failureTexts().value(QStringLiteral("p1")), QStringLiteral("failed before"));

        // A new token of the same user is another account too.
        fill();
        // User and tenant stay the same and only the extra claim n changes the token text. That is
        // enough to clear the cache, because accounts are compared by token as well.
        storeTokens(mintJwt(QJsonObject{{"uid", "u2"}, {"tenantId", "t1"}, {"n", 1}}), std::nullopt);
        QVERIFY(awaitTask(service().session()));
        QVERIFY(state.retrySet.isEmpty());
    }

    void sameAccountAndOwnerKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("home");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("owner");
        // A home key is "home_" followed by exactly 64 lower-case hex digits. The rows below each
        // break one part of that rule: case, length by one either way, a trailing character, or
        // the prefix.
        const QString hex64 = QString(64, QLatin1Char('a'));
        QTest::newRow("home") << "home_" + hex64 << true << "/home-players-v1/home_" + hex64 << "tenant:t1";
        QTest::newRow("digits") << "home_" + QString(64, QLatin1Char('7')) << true
                                << "/home-players-v1/home_" + QString(64, QLatin1Char('7')) << "tenant:t1";
        QTest::newRow("upper-case hex") << "home_" + QString(64, QLatin1Char('A')) << false
                                        << "/students/home_" + QString(64, QLatin1Char('A')) << "tenant:t1";
        QTest::newRow("63 digits") << "home_" + QString(63, QLatin1Char('a')) << false
                                   << "/students/home_" + QString(63, QLatin1Char('a')) << "tenant:t1";
        QTest::newRow("65 digits") << "home_" + QString(65, QLatin1Char('a')) << false
                                   << "/students/home_" + QString(65, QLatin1Char('a')) << "tenant:t1";
        // A regular expression ending in $ would also match before a final newline, so this row
        // requires a match to the very end. The newline then appears in the path as %0A.
        QTest::newRow("trailing newline") << "home_" + hex64 + "\n" << false << "/students/home_" + hex64 + "%0A"
                                          << "tenant:t1";
        QTest::newRow("other prefix") << "house_" + hex64 << false << "/students/house_" + hex64 << "tenant:t1";
        // The arcade_player: prefix makes the parent the owner, keyed by uid, while the other keys
        // belong to the tenant. The colon stays unencoded in the path.
        QTest::newRow("personal") << "arcade_player:7" << false << "/students/arcade_player:7" << "parent:u1";
        QTest::newRow("learner slug") << "amy-b" << false << "/students/amy-b" << "tenant:t1";
        // Characters that would change the URL's structure are percent-encoded, so the key remains
        // one path segment: "a/b?c" becomes "a%2Fb%3Fc".
        QTest::newRow("slash and query") << "a/b?c" << false << "/students/a%2Fb%3Fc" << "tenant:t1";
    }

    void sameAccountAndOwnerKeys()
    {
        QFETCH(QString, key);
        QFETCH(bool, home);
        QFETCH(QString, path);
        QFETCH(QString, owner);
        QCOMPARE(isHomeRewardPlayer(key), home);
        QCOMPARE(rewardPlayerPath(key), path);
        const ArcadeCloudSession session{QStringLiteral("tok"), QStringLiteral("u1"), QStringLiteral("t1"), QStringLiteral("c1")};
        QCOMPARE(session.ownerKey(key), owner);

        QVERIFY(!session.sameAccount(std::nullopt));
        QVERIFY(session.sameAccount(session));
        // Each copy differs from the session in a single field, so a comparison that skipped the
        // token or the centre would fail one of these checks.
        ArcadeCloudSession other = session;
        other.token = QStringLiteral("tok2");
        QVERIFY(!session.sameAccount(other));
        other = session;
        other.centreId.reset();
        QVERIFY(!session.sameAccount(other));
    }

    // --- the request operation ----------------------------------------------------------------

    void postIsRefusedWhileWorkIsWithheld()
    {
        const ArcadeCloudSession session = signIn();
        // Startup validation gets a 500 if it asks the bootstrap route, so no good answer can
        // release the withheld work during the test.
        m_cloud.overrideRoute("", QStringLiteral("/v1/app/bootstrap"), FakeReply::empty(500));
        KestrovaSessionAuth::instance().requireStartupValidation();

        // A body makes the request a POST. It is refused before anything is sent, which is why
        // there is no status code and the arcade count stays at 0.
        const auto refused = failureOf<ArcadeCloudException>(
            service().request(session, QStringLiteral("/players/resolve"), QVariantMap{{"a", 1}}));
        QVERIFY(refused);
        QCOMPARE(refused->message(),
                 QStringLiteral("Connect and sign in to sync rewards. Your progress is saved on this device."));
        QCOMPARE(refused->code(), std::optional<QString>(QStringLiteral("OFFLINE_AUTHORITATIVE")));
        QVERIFY(!refused->statusCode());
        QCOMPARE(refused->toString(), refused->message());
        QCOMPARE(arcadeRequests(), 0);

        // Without a body the request is a GET, and that still goes through while work is withheld.
        QCOMPARE(awaitTask(service().request(session, QStringLiteral("/players"))), (QVariantMap{{"ok", true}}));
        QCOMPARE(arcadeRequests(), 1);
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("expectedMap");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        const QString fallback = QStringLiteral("Could not connect to your online games. Your progress is saved on this device.");
        const QString none = QStringLiteral("<none>");
        QTest::newRow("204 empty") << 204 << QByteArray() << QByteArray("application/json") << QByteArray("{}") << "" << "";
        // A successful answer that is not a JSON object, be it a list, HTML or no body, becomes an
        // empty map and not an error.
        QTest::newRow("200 list") << 200 << QByteArray("[1]") << QByteArray("application/json") << QByteArray("{}") << ""
                                  << "";
        QTest::newRow("200 html") << 200 << QByteArray("<html>") << QByteArray("text/html") << QByteArray("{}") << ""
                                  << "";
        // Number spelling and nulls must survive: 5.0 stays 5.0 and z stays null. The keys come
        // out as m, n because QVariantMap is sorted by key.
        QTest::newRow("200 exact") << 200 << QByteArray(R"({"n":5.0,"m":{"z":null}})") << QByteArray("application/json")
                                   << QByteArray(R"({"m":{"z":null},"n":5.0})") << "" << "";
        QTest::newRow("500 error and code") << 500 << QByteArray(R"({"error":"Nope","code":"REWARDS_X"})")
                                            << QByteArray("application/json") << QByteArray() << "Nope" << "REWARDS_X";
        // An error value that is not text is still shown, here as "5". A null error, as in the
        // next row, gives the fallback message but keeps the code.
        QTest::newRow("409 numeric error") << 409 << QByteArray(R"({"error":5})") << QByteArray("application/json")
                                           << QByteArray() << "5" << none;
        QTest::newRow("426 null error, code") << 426 << QByteArray(R"({"error":null,"code":"REWARDS_UPGRADE_REQUIRED"})")
                                              << QByteArray("application/json") << QByteArray() << fallback
                                              << "REWARDS_UPGRADE_REQUIRED";
        QTest::newRow("404 html") << 404 << QByteArray("<html>gone</html>") << QByteArray("text/html") << QByteArray()
                                  << fallback << none;
        QTest::newRow("401") << 401 << QByteArray(R"({"error":"Signed out"})") << QByteArray("application/json")
                             << QByteArray() << "Signed out" << none;
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, expectedMap);
        QFETCH(QString, message);
        QFETCH(QString, code);
        const ArcadeCloudSession session = signIn();
        m_cloud.overrideRoute("GET", kArcade + QStringLiteral("/players"), FakeReply::raw(body, contentType, status));

        // An empty expectedMap marks a row that must fail. A success with nothing in it is written
        // "{}", which is two bytes and therefore not empty.
        if (!expectedMap.isEmpty()) {
            const QVariantMap answer = awaitTask(service().request(session, QStringLiteral("/players")));
            QCOMPARE(ExactJson::write(answer), expectedMap);
            return;
        }
        const auto failure = failureOf<ArcadeCloudException>(service().request(session, QStringLiteral("/players")));
        QVERIFY(failure);
        QCOMPARE(failure->message(), message);
        QCOMPARE(failure->statusCode(), std::optional<int>(status));
        QCOMPARE(failure->code().value_or(QStringLiteral("<none>")), code);
        // The message can reach the user or a log, so the bearer token must not appear in it.
        QVERIFY(!failure->message().contains(session.token));
        // A 401 leads to a rejection check for the token used, while other failing statuses are
        // only observed together with their number.
        if (status == 401)
            QVERIFY(m_reports->log.contains(QStringLiteral("confirm ") + session.token));
        else
            QVERIFY(m_reports->log.contains(QStringLiteral("observe %1 %2").arg(status).arg(session.token)));
    }

    void requestsCarryTheSessionHeaders()
    {
        const ArcadeCloudSession session = signIn();
        // The query is passed as part of the path string. The backend splits it off again, so path
        // and query value are checked separately below.
        awaitTask(service().request(session, rewardPlayerPath(QStringLiteral("amy")) + QStringLiteral("/store?realRewardsVersion=1")));
        const FakeRequest get = m_cloud.lastRequest();
        QCOMPARE(get.method, QByteArray("GET"));
        QCOMPARE(get.path, kArcade + QStringLiteral("/students/amy/store"));
        QCOMPARE(get.queryValue(QStringLiteral("realRewardsVersion")), QStringLiteral("1"));
        QCOMPARE(get.header("Authorization"), QByteArray("Bearer ") + session.token.toUtf8());
        QCOMPARE(get.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(get.body.isEmpty());

        const QVariantMap body{{"requestId", "r-1"},
                               {"xp", 12},
                               {"ratio", 0.5},
                               {"items", QVariantList{1, "two", QVariant::fromValue(nullptr)}},
                               {"nested", QVariantMap{{"ok", true}}}};
        awaitTask(service().request(session, rewardPlayerPath(QStringLiteral("arcade_player:3")) + QStringLiteral("/rewards/commands"),
                                    body));
        const FakeRequest post = m_cloud.lastRequest();
        QCOMPARE(post.method, QByteArray("POST"));
        // Compares the undecoded path, because a decoded one would look the same if the colon had
        // been sent as %3A.
        QCOMPARE(post.rawPath, QByteArray("/v1/app/arcade/students/arcade_player:3/rewards/commands"));
        QCOMPARE(post.header("Authorization"), QByteArray("Bearer ") + session.token.toUtf8());
        QVERIFY(post.header("Content-Type").startsWith("application/json"));
        const std::optional<QVariant> parsed = ExactJson::parse(post.body);
        QVERIFY(parsed);
        // Both sides go through the same writer, so key order and spacing play no part while a
        // changed number, null or nested value still shows.
        QCOMPARE(ExactJson::write(*parsed), ExactJson::write(body));
    }

    void transportFailuresPassUnwrapped()
    {
        const ArcadeCloudSession session = signIn();
        m_cloud.overrideRoute("GET", kArcade + QStringLiteral("/players"), FakeReply::hang());
        try {
            awaitTask(service().request(session, QStringLiteral("/players")));
            QFAIL("a hanging answer must time out");
        } catch (const ArcadeCloudException &) {
            // ArcadeCloudException is kept for answers the service gave. With no answer at all,
            // the transport error has to arrive as it is; either of the two time-out types below
            // is accepted.
            QFAIL("a time-out is no service answer");
        } catch (const TimeoutException &) {
        } catch (const HttpException &error) {
            QCOMPARE(error.kind(), HttpErrorKind::receiveTimeout);
        }

        // Starts from the current values, so only the origin changes. cleanup() restores the saved
        // configuration.
        AppConfig::Values values = AppConfig::values();
        values.cloudApiOrigin = FakeBackend::refusedUrl().toString();
        AppConfig::setForTesting(values);
        try {
            awaitTask(service().request(session, QStringLiteral("/players")));
            QFAIL("a refused connection must fail");
        } catch (const HttpException &error) {
            QCOMPARE(error.kind(), HttpErrorKind::connectionError);
            QVERIFY(!error.toString().contains(session.token));
        }
    }

    void accountSwitchWhileAnswerIsHeld()
    {
        const ArcadeCloudSession session = signIn();
        m_cloud.overrideRoute("POST", kArcade + QStringLiteral("/players/resolve"),
                              FakeReply::json(QJsonObject{{"ok", true}}).after(800ms));
        // The answer is held for 800 ms, longer than the 300 ms set in init(), so the limit is
        // raised; otherwise the request would time out before the account check is reached.
        ArcadeCloudService::Timing timing;
        timing.requestLimit = 5s;
        ArcadeCloudService::resetForTesting(timing);
        QVERIFY(awaitTask(service().session()));

        SharedResult<QVariantMap> result;
        // Starts the request without waiting for it and collects its outcome in result, which
        // leaves the test free to change the account in the meantime.
        feedSharedResult<QVariantMap>(service().request(session, QStringLiteral("/players/resolve"), QVariantMap{{"k", 1}}),
                                      result);
        QSignalSpy received(&m_cloud, &FakeBackend::requestReceived);
        // Spins the event loop until the backend has the request. The token change therefore falls
        // between sending and answering, and the isDone() check below confirms that the answer is
        // still outstanding.
        QVERIFY(received.wait(5000));
        awaitTask(TokenStore().saveToken(identityJwt(QStringLiteral("u9"), QStringLiteral("t1"))));
        QVERIFY(!result.isDone());
        QVERIFY(detail::spinUntil([&] { return result.isDone(); }, 5000));
        try {
            result.get();
            QFAIL("the answer of another account must not be handed on");
        } catch (const SessionChangedError &) {
        }
    }

    void requestAfterAccountChangeIsRefused()
    {
        const ArcadeCloudSession session = signIn();
        storeTokens(identityJwt(QStringLiteral("u5"), QStringLiteral("t1")), std::nullopt);
        // The session passed in is still u1, but the stored token is now u5. The mismatch must be
        // found before sending, hence the count of 0.
        QVERIFY_THROWS_EXCEPTION(SessionChangedError, awaitTask(service().request(session, QStringLiteral("/players"))));
        QCOMPARE(arcadeRequests(), 0);
    }

    void statusPublishesTheWholeMap()
    {
        QSignalSpy changed(&service(), &ArcadeCloudService::statusesChanged);
        service().status(QStringLiteral("a"), ArcadeSyncStatus::syncing);
        service().status(QStringLiteral("b"), ArcadeSyncStatus::upgradeRequired);
        QCOMPARE(changed.size(), 2);
        // Each signal carries the full map as it was at that moment: the first holds only a, the
        // second a and b. This relies on init() having reset the service, since an older status
        // would raise both sizes.
        const auto first = changed.at(0).at(0).value<QHash<QString, ArcadeSyncStatus>>();
        const auto second = changed.at(1).at(0).value<QHash<QString, ArcadeSyncStatus>>();
        QCOMPARE(first.size(), 1);
        QCOMPARE(first.value(QStringLiteral("a")), ArcadeSyncStatus::syncing);
        QCOMPARE(second.size(), 2);
        QCOMPARE(second.value(QStringLiteral("b")), ArcadeSyncStatus::upgradeRequired);
        QCOMPARE(service().statuses(), second);
    }
};

// Provides main() with an event loop but no GUI, which the awaited tasks and signal waits need.
// The moc include has to follow because a Q_OBJECT class defined in a .cpp file gets its
// meta-object code that way.
KESTROVA_GUILESS_TEST_MAIN(ArcadeCloudClientTest)

#include "arcade_cloud_client_test.moc"
