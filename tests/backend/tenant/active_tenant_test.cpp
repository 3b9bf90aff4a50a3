/*
 * Exercises how an active tenant context is built from a profile, saved to preferences, restored
 * and refreshed over HTTP, using a fake backend and preferences files in a temporary folder. Most
 * tests store a token, override a route, run a store coroutine through awaitTask, then compare the
 * returned context, store().current() and the raw preference keys. Store, secure storage and
 * session state outlive a single test, so init() has to reset them before each one. The last tests
 * turn to the gateway map client and to the franchise id resolvers, which depend on the session
 * bound in SessionRuntime.
 */
#include "app_config_override.h"
#include "session_change.h"
#include "await_task.h"
#include "local/fake_backend.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/api_exceptions.h"
#include "backend/api/gateway_api_client.h"
#include "backend/api/gateway_client.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/tenant/active_tenant_store.h"
#include "platform/http_types.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

// Qt Test runs each private slot as a test, apart from the reserved names: init() and cleanup()
// surround every test and every data row, and a slot ending in _data supplies the rows for its
// namesake.
class ActiveTenantTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_backend;
    QTemporaryDir m_dir;
    // Goes up on every init() and is never reset, so files are named prefs-1.ini, prefs-2.ini and
    // so on, and no test or data row sees keys saved by an earlier one.
    int m_files = 0;
    // Owned here while the store holds only a raw pointer to it, so replacing it must be followed
    // by resetForTesting() with the new pointer before the store is used again.
    std::unique_ptr<Preferences> m_prefs;
    // Optional because the override needs the backend's URL, which is asked for only in
    // initTestCase().
    std::optional<AppConfigOverride> m_config;
    SecureStorage m_secure;

    ActiveTenantStore &store() { return ActiveTenantStore::instance(); }

    // A missing key or broken JSON gives an empty object, so a test comparing fields then fails on
    // the comparison instead of crashing here.
    QJsonObject savedProfile() const
    {
        return QJsonDocument::fromJson(m_prefs->getString(ActiveTenantStore::kLastProfileKey).value_or(QString()).toUtf8()).object();
    }

    // Writes only the stored token. No session gets bound in SessionRuntime, which is why
    // franchiseScope() builds its own.
    void signIn(const QString &token) { awaitTask(m_secure.write(TokenStore::kMainTokenKey, token)); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_config.emplace(m_backend.url(QString()));
    }

    // Ends the override while m_backend, whose URL it carries, still exists.
    void cleanupTestCase() { m_config.reset(); }

    void init()
    {
        m_backend.reset();
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_files)));
        ActiveTenantStore::resetForTesting(m_prefs.get());
        // Secure storage is not replaced per test as the preferences are. A token left by an
        // earlier test would break the "no credential" row, which needs none stored.
        awaitTask(m_secure.remove(TokenStore::kMainTokenKey));
        SessionScopeChanges::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        SessionRuntime::resetForTesting();
    }

    // A failed check returns from the test early, so franchiseScope() may not reach its own reset.
    // This one still unbinds its local manager before the next test.
    void cleanup() { SessionRuntime::resetForTesting(); }

    // A single tenant_id is enough: it becomes the active tenant and the only entry of tenantIds.
    // The saved profile keeps the key as it was spelled and gains the two derived ones.
    void profileWithOnlyTenantId()
    {
        const ActiveTenantContext context = awaitTask(store().applyProfile(QJsonObject{{"tenant_id", "t1"}, {"centreId", "c1"}}));
        QCOMPARE(context.activeTenantId, std::optional<QString>(QStringLiteral("t1")));
        QCOMPARE(context.activeCentreId, std::optional<QString>(QStringLiteral("c1")));
        QCOMPARE(context.tenantIds, QStringList{QStringLiteral("t1")});
        QCOMPARE(store().current(), context);
        const QJsonObject saved = savedProfile();
        QCOMPARE(saved.value("tenant_id").toString(), QStringLiteral("t1"));
        QCOMPARE(saved.value("activeTenantId").toString(), QStringLiteral("t1"));
        QCOMPARE(saved.value("tenantIds").toArray(), QJsonArray{"t1"});
        QCOMPARE(m_prefs->getString(ActiveTenantStore::kActiveTenantKey), std::optional<QString>(QStringLiteral("t1")));
    }

    void blankCentreAndMissingTenant()
    {
        // Seeding old values shows that applyProfile() removes stale keys; with an empty file,
        // merely not writing them would pass as well.
        m_prefs->setString(ActiveTenantStore::kActiveTenantKey, QStringLiteral("old"));
        m_prefs->setString(ActiveTenantStore::kActiveCentreKey, QStringLiteral("old-centre"));
        const ActiveTenantContext context = awaitTask(store().applyProfile(QJsonObject{{"name", "x"}, {"centreId", "   "}}));
        QVERIFY(!context.activeTenantId);
        QVERIFY(context.tenantIds.isEmpty());
        QCOMPARE(context.activeCentreId, std::optional<QString>(QStringLiteral("   "))); // kept in memory
        QVERIFY(!m_prefs->contains(ActiveTenantStore::kActiveTenantKey));
        QVERIFY(!m_prefs->contains(ActiveTenantStore::kActiveCentreKey));
    }

    // Name, email, token and children must not reach the preferences file. What remains is the
    // tenant and centre ids plus the derived activeTenantId and tenantIds; keys() returns them
    // sorted, hence the alphabetical list.
    void savedProfileKeepsOnlyWhatIsReadBack()
    {
        awaitTask(store().applyProfile(QJsonObject{{"tenantId", "t1"},
                                                   {"centreId", "c1"},
                                                   {"displayName", "Anna Smith"},
                                                   {"email", "anna@x.test"},
                                                   {"kestrovaJwt", "a.b.c"},
                                                   {"children", QJsonArray{QJsonObject{{"name", "Sam"}}}}}));
        QCOMPARE(savedProfile().keys(), (QStringList{"activeTenantId", "centreId", "tenantId", "tenantIds"}));

        // Resetting over the same file acts as a restart: the memory is dropped and the file
        // stays, so the trimmed profile must be enough to rebuild the context.
        ActiveTenantStore::resetForTesting(m_prefs.get());
        awaitTask(store().ensureHydrated());
        QCOMPARE(store().current().activeTenantId, std::optional<QString>(QStringLiteral("t1")));
        QCOMPARE(store().current().tenantIds, QStringList{QStringLiteral("t1")});
    }

    void savedContextSurvivesARestart()
    {
        // The empty entry is dropped and the first one left becomes active: "t1", "", "t2" gives
        // the list t1, t2 with t1 active.
        awaitTask(store().applyProfile(QJsonObject{{"tenantIds", QJsonArray{"t1", "", "t2"}}, {"franchise_slug", "c9"}}));
        const ActiveTenantContext before = store().current();
        QCOMPARE(before.activeTenantId, std::optional<QString>(QStringLiteral("t1")));
        QCOMPARE(before.tenantIds, (QStringList{"t1", "t2"}));

        ActiveTenantStore::resetForTesting(m_prefs.get());
        QVERIFY(!store().isHydrated());
        awaitTask(store().ensureHydrated());
        QCOMPARE(store().current(), before);

        awaitTask(store().clear());
        QCOMPARE(store().current(), ActiveTenantContext{});
        // An empty key list proves that clear() leaves nothing on disk which a later hydration
        // could bring back.
        QVERIFY(m_prefs->keys().isEmpty());
    }

    // The active tenant has a key of its own, so it survives a profile that cannot be parsed. The
    // tenant list is not rebuilt from it and stays empty.
    void unreadableSavedProfile()
    {
        m_prefs->setString(ActiveTenantStore::kActiveTenantKey, QStringLiteral("t1"));
        m_prefs->setString(ActiveTenantStore::kLastProfileKey, QStringLiteral("{not json"));
        awaitTask(store().ensureHydrated());
        QCOMPARE(store().current().activeTenantId, std::optional<QString>(QStringLiteral("t1")));
        QVERIFY(!store().current().profile);
        QVERIFY(store().current().tenantIds.isEmpty());
    }

    void failedWriteKeepsTheContext()
    {
        awaitTask(store().applyProfile(QJsonObject{{"tenantId", "t1"}}));
        const ActiveTenantContext before = store().current();
        // A preferences file whose folder is a plain file cannot be written.
        QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Preferences unwritable(m_dir.filePath(QStringLiteral("blocker/prefs.ini")));
        // A second store beside the shared instance, so the failing write can be checked without
        // touching the context that instance holds.
        ActiveTenantStore broken(&unwritable);
        awaitTask(broken.ensureHydrated());
        QVERIFY_THROWS_EXCEPTION(PreferencesException, awaitTask(broken.applyProfile(QJsonObject{{"tenantId", "t2"}})));
        // The failed write must not leave t2 active in memory, or memory and disk would disagree
        // until the next start.
        QVERIFY(!broken.current().activeTenantId);
        QCOMPARE(store().current(), before);
    }

    void refreshFromTheGateway()
    {
        // With loginMode "firebase" in the token the profile is read from /v1/app/bootstrap; the
        // tokens without it in this class lead to /api/profile.
        const QString token = mintJwt(QJsonObject{{"uid", "u1"}, {"tenantId", "t1"}, {"centreId", "c1"}, {"loginMode", "firebase"}});
        signIn(token);
        m_backend.overrideRoute("GET", QStringLiteral("/v1/app/bootstrap"),
                                FakeReply::json(QJsonObject{{"uid", "u1"}, {"tenantId", "t1"}, {"centreId", "c1"}, {"parentDisplayName", "Ann"}}));
        const ActiveTenantContext context = awaitTask(store().refreshFromMe(std::make_shared<GatewayClient>()));
        QCOMPARE(context.activeTenantId, std::optional<QString>(QStringLiteral("t1")));
        QCOMPARE(context.activeCentreId, std::optional<QString>(QStringLiteral("c1")));
        QCOMPARE(context.profile->value("displayName").toString(), QStringLiteral("Ann"));
        // The answer has no loginMode, so the expected value is the one carried by the token. The
        // display name, by contrast, comes from the answer's parentDisplayName.
        QCOMPARE(context.profile->value("loginMode").toString(), QStringLiteral("firebase"));
        QCOMPARE(m_backend.lastRequest().header("Authorization"), "Bearer " + token.toUtf8());
    }

    // One read serves every caller of the moment and those soon after; clearing forgets it.
    void serverProfileIsReadOnce()
    {
        signIn(identityJwt(QStringLiteral("u1"), QStringLiteral("t1")));
        // The delay keeps the first read in flight while the second caller arrives, so the two
        // must share one request.
        m_backend.overrideRoute("GET", QStringLiteral("/api/profile"),
                                FakeReply::json(QJsonObject{{"tenantId", "t1"}, {"centreId", "c1"}}).after(std::chrono::milliseconds(20)));
        auto client = std::make_shared<GatewayClient>();
        // QCoro tasks start running when called, so both calls are under way before either is
        // awaited. Awaiting the first at once would test only the later, already answered case.
        QCoro::Task<ActiveTenantContext> first = store().refreshFromMe(client);
        QCoro::Task<ActiveTenantContext> second = store().recentOrRefresh(client);
        QCOMPARE(awaitTask(std::move(first)).activeCentreId, std::optional<QString>(QStringLiteral("c1")));
        QCOMPARE(awaitTask(std::move(second)).activeCentreId, std::optional<QString>(QStringLiteral("c1")));
        QCOMPARE(awaitTask(store().recentOrRefresh(client)).activeTenantId, std::optional<QString>(QStringLiteral("t1")));
        // Answering from the store leaves the store's context as it was, for the next caller too.
        QCOMPARE(awaitTask(store().recentOrRefresh(client)).activeTenantId, std::optional<QString>(QStringLiteral("t1")));
        QCOMPARE(store().current().activeCentreId, std::optional<QString>(QStringLiteral("c1")));
        // Four calls so far, two overlapping and two afterwards, add up to one request.
        QCOMPARE(m_backend.requestCount("GET", QStringLiteral("/api/profile")), 1);

        // An explicit refresh reads again; after clearing, so does the next caller.
        awaitTask(store().refreshFromMe(client));
        QCOMPARE(m_backend.requestCount("GET", QStringLiteral("/api/profile")), 2);
        awaitTask(store().clear());
        awaitTask(store().recentOrRefresh(client));
        QCOMPARE(m_backend.requestCount("GET", QStringLiteral("/api/profile")), 3);
    }

    // Each row pairs a token with the route it leads to. The expected error is the exception's
    // message, except in "account changed", where it is a marker that stands for a session change.
    void profileFailures_data()
    {
        QTest::addColumn<QString>("token"); // empty: none stored
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("changeAccount");
        QTest::addColumn<QString>("error");
        const QString firebase = mintJwt(QJsonObject{{"uid", "u1"}, {"tenantId", "t1"}, {"loginMode", "firebase"}});
        const QString centre = mintJwt(QJsonObject{{"uid", "u1"}, {"tenantId", "t1"}});
        QTest::newRow("no credential") << QString() << "/api/profile" << QJsonObject() << false << "Missing kestrovaJwt for /api/profile request";
        QTest::newRow("no tenant") << firebase << "/v1/app/bootstrap" << QJsonObject{{"uid", "u1"}} << false
                                   << "The verified profile did not match the signed-in account.";
        QTest::newRow("other tenant") << firebase << "/v1/app/bootstrap" << QJsonObject{{"uid", "u1"}, {"tenantId", "t9"}} << false
                                      << "The verified profile did not match the signed-in account.";
        QTest::newRow("account changed") << centre << "/api/profile" << QJsonObject{{"tenantId", "t1"}} << true
                                         << kSessionChangedOutcome;
    }

    void profileFailures()
    {
        QFETCH(QString, token);
        QFETCH(QString, path);
        QFETCH(QJsonObject, answer);
        QFETCH(bool, changeAccount);
        QFETCH(QString, error);
        if (!token.isEmpty())
            signIn(token);
        // The 300 ms leave time for the token to be swapped before the answer arrives; the other
        // rows are answered without delay.
        m_backend.overrideRoute("GET", path, FakeReply::json(answer).after(std::chrono::milliseconds(changeAccount ? 300 : 0)));
        if (changeAccount)
            connect(&m_backend, &FakeBackend::requestReceived, this,
                    [this] { signIn(identityJwt(QStringLiteral("u2"), QStringLiteral("t1"))); }, Qt::SingleShotConnection);
        // t0 occurs in no token or answer of the rows, so a context altered by the failed refresh
        // would show up in the final comparison.
        awaitTask(store().applyProfile(QJsonObject{{"tenantId", "t0"}}));
        const ActiveTenantContext before = store().current();
        try {
            awaitTask(store().refreshFromMe(std::make_shared<GatewayClient>()));
            QFAIL("expected a failure");
        } catch (const StateError &e) {
            QCOMPARE(isSessionChange(std::current_exception()) ? kSessionChangedOutcome : e.message(), error);
        }
        QCOMPARE(store().current(), before);
    }

    // An HTTP error surfaces as GatewayHttpException with its status, not as the StateError of the
    // rows above. Both the context in memory and the saved key must still say t0.
    void refusedProfileKeepsTheContext()
    {
        signIn(identityJwt(QStringLiteral("u1"), QStringLiteral("t1")));
        m_backend.overrideRoute("GET", QStringLiteral("/api/profile"), FakeReply::json(QJsonObject{{"message", "down"}}, 503));
        awaitTask(store().applyProfile(QJsonObject{{"tenantId", "t0"}}));
        const ActiveTenantContext before = store().current();
        try {
            awaitTask(store().refreshFromMe(std::make_shared<GatewayClient>()));
            QFAIL("expected a failure");
        } catch (const GatewayHttpException &e) {
            QCOMPARE(e.statusCode(), 503);
        }
        QCOMPARE(store().current(), before);
        QCOMPARE(m_prefs->getString(ActiveTenantStore::kActiveTenantKey), std::optional<QString>(QStringLiteral("t0")));
    }

    void gatewayMapsCarryBearerAndDeviceHeaders()
    {
        const QString token = identityJwt(QStringLiteral("u1"), QStringLiteral("t1"));
        signIn(token);
        m_backend.overrideRoute("GET", QStringLiteral("/v1/app/thing"), FakeReply::json(QJsonObject{{"a", 1}}));
        m_backend.overrideRoute("GET", QStringLiteral("/v1/app/list"), FakeReply::json(QJsonArray{1, 2}));
        const GatewayApiClient client;
        // Callers pass the path without the version: /app/thing is requested as /v1/app/thing.
        QCOMPARE(awaitTask(client.getMap(QStringLiteral("/app/thing"))), (QJsonObject{{"a", 1}}));
        // Copied now because lastRequest() moves on with the requests below.
        const FakeRequest sent = m_backend.lastRequest();
        QCOMPARE(sent.header("Authorization"), "Bearer " + token.toUtf8());
        QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
        const QByteArray deviceId = sent.header("x-device-id");
        QVERIFY(!deviceId.isEmpty());
        // The same device id has to appear under every one of these header names.
        for (const char *name : {"device-id", "x-deviceid", "x-device-uuid", "device_uuid", "deviceUuid"})
            QCOMPARE(sent.header(name), deviceId);
        // A body that is valid JSON but an array gives an empty object, not an exception.
        QCOMPARE(awaitTask(client.getMap(QStringLiteral("/app/list"))), QJsonObject());
        try {
            awaitTask(client.getMap(QStringLiteral("/app/missing")));
            QFAIL("expected a failure");
        } catch (const HttpException &e) {
            QCOMPARE(e.statusCode(), 404);
        }
    }

    // Aliases are ordered: the canonical id first, then the remaining ones of given id, centre and
    // tenant, without blanks or repeats. For " my-slug " with centre c1 and tenant t1, the id is
    // trimmed, c1 becomes canonical and the list is c1, my-slug, t1.
    void franchiseScope_data()
    {
        QTest::addColumn<QString>("centre"); // of the session; empty: none
        QTest::addColumn<QString>("tenant");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("canonical");
        QTest::addColumn<QStringList>("aliases");
        const QString uuid = QStringLiteral("0A1b2c3d-1111-2222-3333-444455556666");
        // A UUID wins over the session's centre and keeps its letter case, as the capital A shows.
        QTest::newRow("uuid kept") << "c1" << "t1" << uuid << uuid << QStringList{uuid, "c1", "t1"};
        QTest::newRow("slug to centre") << "c1" << "t1" << " my-slug " << "c1" << QStringList{"c1", "my-slug", "t1"};
        QTest::newRow("slug without centre") << "" << "t1" << "my-slug" << "my-slug" << QStringList{"my-slug", "t1"};
        QTest::newRow("empty id, centre") << "c1" << "t1" << "" << "c1" << QStringList{"c1", "t1"};
        QTest::newRow("empty id, tenant") << "" << "t1" << "" << "t1" << QStringList{"t1"};
        QTest::newRow("nothing at all") << "" << "" << "  " << "" << QStringList{};
        // The last group has 11 digits where a UUID has 12, so the id is treated like a slug and
        // gives way to the centre.
        QTest::newRow("not quite a uuid") << "c1" << "" << "0a1b2c3d-1111-2222-3333-44445555666" << "c1"
                                          << QStringList{"c1", "0a1b2c3d-1111-2222-3333-44445555666"};
    }

    void franchiseScope()
    {
        QFETCH(QString, centre);
        QFETCH(QString, tenant);
        QFETCH(QString, id);
        QFETCH(QString, canonical);
        QFETCH(QStringList, aliases);
        SessionManager manager{SessionStorage(m_prefs.get())};
        // With both empty nothing is bound, so the "nothing at all" row also covers the resolvers
        // running without a session.
        if (!centre.isEmpty() || !tenant.isEmpty()) {
            AppSession session;
            session.userId = QStringLiteral("u1");
            session.signedIn = true;
            if (!centre.isEmpty())
                session.centreId = centre;
            if (!tenant.isEmpty())
                session.activeTenantId = tenant;
            awaitTask(manager.applyGatewaySession(session, std::nullopt));
            SessionRuntime::bind(&manager);
        }
        QCOMPARE(resolveCanonicalFranchiseId(id), canonical);
        QCOMPARE(resolveFranchiseAliasIds(id), aliases);
        // The manager is local to this function, so it must be unbound before it is destroyed.
        SessionRuntime::resetForTesting();
    }
};

// The .moc include that follows is needed because a Q_OBJECT class is defined in this .cpp and not
// in a header.
KESTROVA_GUILESS_TEST_MAIN(ActiveTenantTest)
#include "active_tenant_test.moc"
