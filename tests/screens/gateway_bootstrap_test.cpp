/*
 * Runs the step after a sign-in: with the stored token it asks the fake server for the bootstrap
 * and profile, builds an AppSession from them and opens the matching page. The first tables check
 * the mapping of roles, modules, colours and centres as plain functions. The later cases run
 * bootstrapAndRoute as a whole and look at the returned session, the session manager, the
 * navigator's top page and the log. Token store, preferences and several singletons are shared by
 * the process, so init() and cleanup() reset them around each case, in an order that matters.
 */
#include "await_task.h"
#include "cloud_paths.h"
#include "local/fake_backend.h"
#include "log_capture.h"
#include "test_environment.h"
#include "local/unsigned_jwt.h"

#include "backend/api/gateway_api_client.h"
#include "backend/api/gateway_client.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "core/kestrova_application.h"
#include "platform/routing/navigator.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/session_storage.h"
#include "backend/session/startup_recovery.h"
#include "backend/tenant/active_tenant_store.h"
#include "features/centre/dashboard/institution_dashboard.h"
#include "features/family/public/parent_dashboard/parent_dashboard_screen.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "screens/gateway_session_bootstrap.h"
#include "screens/post_login_error_screen.h"
#include "startup/app_routes.h"

#include <QColor>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
using namespace std::chrono_literals;

// Carries tenant t1, the same one the staff payload names, and no Firebase login mode. Such plain
// tokens have their details completed from the profile path.
QString staffToken()
{
    return identityJwt(QStringLiteral("staff-1"), QStringLiteral("t1"));
}

// The login mode claim is what sets this token apart. The cases that use it work from the
// bootstrap answer, without a reply from the profile path.
QString firebaseToken()
{
    return mintJwt(QJsonObject{{"uid", "u1"}, {"tenantId", "t1"}, {"loginMode", "firebase"}});
}

// Compares the whole text and returns the first match, or null if no button has it.
QPushButton *button(QWidget *page, const QString &text)
{
    for (QPushButton *candidate : page->findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// A missing label gives an empty string, so a comparison with the expected text fails instead of
// crashing.
QString labelText(QWidget *page, const QString &name)
{
    const QLabel *label = page->findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

// Uses values the fake server never sends (saved-user, t7, c7), so a check can tell the kept
// session from a freshly loaded one.
AppSession savedSession(UserRole role, const QString &centre)
{
    AppSession session;
    session.userId = QStringLiteral("saved-user");
    session.role = role;
    session.tenantIds = {QStringLiteral("t7")};
    session.activeTenantId = QStringLiteral("t7");
    // No centre is expressed by an unset optional, not by an empty string.
    if (!centre.isEmpty())
        session.centreId = centre;
    session.signedIn = true;
    session.resolved = true;
    AppBootstrap bootstrap;
    bootstrap.tenantId = QStringLiteral("t7");
    // The only place that names the centre; the offline dashboard has to take its title "Centre
    // Seven" from here.
    bootstrap.centres = {QJsonObject{{"name", "Centre Seven"}}};
    session.bootstrap = bootstrap;
    return session;
}
} // namespace

// A case prepares token, server routes and, if needed, a bound manager, and then calls
// bootstrap(). Without bindManager() the code under test has to create its own manager.
class GatewayBootstrapTest : public QObject
{
    Q_OBJECT
private:
    FakeBackend m_cloud;
    // The configuration as it was before the first case. It is the base for each changed copy and
    // is put back after each case.
    AppConfig::Values m_savedConfig;
    SecureStorage m_secure;
    std::unique_ptr<Navigator> m_navigator;
    // Owned here while SessionRuntime gets only the raw pointer, so the runtime must be reset
    // before this is destroyed.
    std::unique_ptr<SessionManager> m_manager;

    // Starts from the saved configuration each time, so only the origin differs, however often a
    // case switches between the working and the refusing server.
    void pointCloudAt(const QString &origin)
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = origin;
        AppConfig::setForTesting(values);
    }

    // Waits for the write, so the token is in the store before the code under test reads it.
    void storeToken(const QString &token) { awaitTask(m_secure.write(TokenStore::kMainTokenKey, token)); }

    // A manager bound before the bootstrap runs, holding `session` (none: the guest session).
    void bindManager(const std::optional<AppSession> &session = std::nullopt)
    {
        m_manager = std::make_unique<SessionManager>(SessionStorage());
        SessionRuntime::bind(m_manager.get());
        // The empty second argument means that no tenant configuration comes with the session.
        if (session)
            awaitTask(m_manager->applyGatewaySession(*session, std::nullopt));
    }

    // Runs the whole step and waits for its result. The two limits end the bootstrap and the
    // profile request separately; the 15 s of the outer wait leave room for both defaults, 5 s
    // each.
    std::optional<AppSession> bootstrap(std::chrono::milliseconds bootstrapLimit = 5s,
                                        std::chrono::milliseconds profileLimit = 5s)
    {
        const GatewaySessionBootstrap runner(std::make_shared<GatewayClient>(), GatewayApiClient(), bootstrapLimit,
                                             profileLimit);
        return awaitTask(runner.bootstrapAndRoute(m_navigator->topPage()), 15000);
    }

    static QJsonObject staffPayload()
    {
        // The account type makes this a staff sign-in, and the centre c1 appears both in the list
        // and in the access block. Only the list gives its name, "North Centre".
        return QJsonObject{{"tenantId", "t1"},
                           {"role", "teacher"},
                           {"centres", QJsonArray{QJsonObject{{"id", "c1"}, {"name", "North Centre"}}}},
                           {"institutionAccess", QJsonObject{{"accountType", "institution_user"}, {"centreId", "c1"}}}};
    }

private Q_SLOTS:
    // Has to run before init(), which replaces the configuration.
    void initTestCase() { m_savedConfig = AppConfig::values(); }

    void init()
    {
        pointCloudAt(m_cloud.baseUrl().toString());
        m_cloud.reset();
        // Each case registers its own routes. Handlers that refer to a finished case's local
        // variables must not live on into the next one.
        m_cloud.clearRoutes();
        // Removes the tokens of earlier cases; the secure storage outlasts a single case.
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey})
            awaitTask(m_secure.remove(key));
        Preferences::instance().clear();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting(2s);
        ActiveTenantStore::resetForTesting();
        // Starts from the application's real routes, so a route name opened by a case leads to the
        // real page.
        RouteTable routes = appRoutes();
        // A plain sign-in page: no automatic restore runs under the test.
        routes.insert(QStringLiteral("/apiLogin"), [](const RouteSettings &) -> QWidget * { return new QLabel("sign-in"); });
        // Every case begins with this page alone, at depth 1; later checks compare with that to
        // see whether a page was replaced, added or left alone.
        m_navigator = std::make_unique<Navigator>(routes, QStringLiteral("/apiLogin"));
        appNavigatorKey().attach(m_navigator.get());
    }

    void cleanup()
    {
        // The pages go first, since they may still use the session manager and the singletons
        // reset below.
        m_navigator.reset();
        // A centre dashboard opened by a case loads its learners in the background: that work ends
        // here, before the singletons it reads are reset.
        QTRY_COMPARE_WITH_TIMEOUT(ErrorZone::running(), 0, 10000);
        // Lets go of the raw pointer before the next line destroys the manager behind it.
        SessionRuntime::resetForTesting();
        m_manager.reset();
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    void mapRole_data()
    {
        QTest::addColumn<QJsonObject>("profile");
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<int>("role");
        const auto access = [](const char *type) {
            return QJsonObject{{"institutionAccess", QJsonObject{{"accountType", type}}}};
        };
        // The rows fix an order of precedence. A guardian id alone would make this a parent, but
        // the platform role is looked at first, and in any case of letters.
        QTest::newRow("platform super_admin beats a guardian id")
            << QJsonObject{{"platformRole", "SUPER_ADMIN"}, {"guardianId", "g1"}} << QJsonObject() << int(UserRole::superAdmin);
        QTest::newRow("role names super") << QJsonObject{{"role", "Super User"}} << QJsonObject() << int(UserRole::superAdmin);
        QTest::newRow("Tenant_Admin") << QJsonObject{{"role", "Tenant_Admin"}} << QJsonObject() << int(UserRole::institutionAdmin);
        // "Manager" leads to staff, not to administrator.
        QTest::newRow("Franchise Manager")
            << QJsonObject{{"role", "Franchise Manager"}} << QJsonObject() << int(UserRole::institutionStaff);
        QTest::newRow("viewer") << QJsonObject{{"role", "viewer"}} << QJsonObject() << int(UserRole::guest);
        // The same role "teacher" gives a parent as soon as a guardian id is there.
        QTest::newRow("centre role with profile guardian id")
            << QJsonObject{{"role", "teacher"}, {"guardianId", "g1"}} << QJsonObject() << int(UserRole::parent);
        // A uid in the bootstrap has the same effect as a guardian id in the profile.
        QTest::newRow("centre role with bootstrap uid")
            << QJsonObject{{"role", "teacher"}} << QJsonObject{{"uid", "u1"}} << int(UserRole::parent);
        // A parent with a centre becomes an affiliated parent; compare the row with the same
        // guardian id and no active centre.
        QTest::newRow("guardian with an active centre")
            << QJsonObject{{"role", "teacher"}, {"guardianId", "g1"}, {"activeCentreId", "c1"}} << QJsonObject()
            << int(UserRole::affiliatedParent);
        // "member" settles nothing, so the platform role decides.
        QTest::newRow("platform role names an affiliated parent")
            << QJsonObject{{"role", "member"}, {"platformRole", "affiliated_parent"}} << QJsonObject()
            << int(UserRole::affiliatedParent);
        QTest::newRow("institution user owner")
            << QJsonObject{{"role", "owner"}} << access("institution_user") << int(UserRole::institutionAdmin);
        QTest::newRow("institution user teacher")
            << QJsonObject{{"role", "teacher"}} << access("institution_user") << int(UserRole::institutionStaff);
        // The viewer from above was a guest. The institution account lifts the same role to staff.
        QTest::newRow("institution user with any other role")
            << QJsonObject{{"role", "viewer"}} << access("institution_user") << int(UserRole::institutionStaff);
        QTest::newRow("individual account") << QJsonObject() << access("individual") << int(UserRole::parent);
        // The profile's role comes first; the bootstrap's role counts only where the profile has
        // none.
        QTest::newRow("bootstrap role when the profile has none")
            << QJsonObject() << QJsonObject{{"role", "institution_admin"}} << int(UserRole::institutionAdmin);
        QTest::newRow("affiliated without parent") << QJsonObject{{"role", "affiliated"}} << QJsonObject()
                                                   << int(UserRole::affiliatedParent);
    }

    void mapRole()
    {
        QFETCH(QJsonObject, profile);
        QFETCH(QJsonObject, payload);
        QFETCH(int, role);
        // Compared as numbers, so the table needs no metatype for the enum; a failure prints the
        // enum's values.
        QCOMPARE(int(GatewaySessionBootstrap::mapRole(profile, AppBootstrap::fromJson(payload))), role);
    }

    void moduleFlags_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<bool>("roster");
        // Only certain values switch a module off. "no" is not one of them, while "0", "false" in
        // any case, the number 0 and a real false are.
        QTest::newRow("text no keeps it on") << QJsonObject{{"modules", QJsonObject{{"roster", "no"}}}} << true;
        QTest::newRow("text 0") << QJsonObject{{"modules", QJsonObject{{"roster", "0"}}}} << false;
        QTest::newRow("text FALSE") << QJsonObject{{"modules", QJsonObject{{"roster", "FALSE"}}}} << false;
        QTest::newRow("number 0") << QJsonObject{{"modules", QJsonObject{{"roster", 0}}}} << false;
        QTest::newRow("number 2") << QJsonObject{{"modules", QJsonObject{{"roster", 2}}}} << true;
        QTest::newRow("boolean false") << QJsonObject{{"modules", QJsonObject{{"roster", false}}}} << false;
        // Two spellings contradict each other here: rosterEnabled is looked up before roster, so
        // its false wins.
        QTest::newRow("first key wins")
            << QJsonObject{{"modules", QJsonObject{{"rosterEnabled", false}, {"roster", true}}}} << false;
        QTest::newRow("snake case key") << QJsonObject{{"modules", QJsonObject{{"roster_enabled", "false"}}}} << false;
        // A module is on unless it is switched off, also when the whole block is missing or, as in
        // the next row, isn't an object.
        QTest::newRow("modules missing") << QJsonObject() << true;
        QTest::newRow("modules not an object") << QJsonObject{{"modules", "off"}} << true;
    }

    void moduleFlags()
    {
        QFETCH(QJsonObject, config);
        QFETCH(bool, roster);
        // The empty first tenant id has to be passed over, which makes t2 the active tenant.
        const std::optional<TenantConfig> tenant = GatewaySessionBootstrap::mapTenantConfig(
            QJsonObject{{"tenantConfig", config}, {"tenantIds", QJsonArray{"", "t2"}}});
        QVERIFY(tenant);
        QCOMPARE(tenant->modules.roster, roster);
        // The configuration doesn't mention these modules, so they must stay on whatever roster
        // says.
        QVERIFY(tenant->modules.lessons && tenant->modules.arcade && tenant->modules.evaluations
                && tenant->modules.notifications);
        QCOMPARE(tenant->name, QStringLiteral("Kestrova"));
        QCOMPARE(tenant->activeTenantId, QStringLiteral("t2"));
    }

    void colours_data()
    {
        QTest::addColumn<QJsonValue>("primary");
        QTest::addColumn<quint32>("argb");
        // Six digits carry no alpha and get FF in front: 0F766E becomes FF0F766E.
        QTest::newRow("six digits") << QJsonValue("0F766E") << quint32(0xFF0F766E);
        QTest::newRow("with hash") << QJsonValue("#0F766E") << quint32(0xFF0F766E);
        QTest::newRow("lower case, blanks") << QJsonValue("  #12ab34 ") << quint32(0xFF12AB34);
        QTest::newRow("eight digits keep alpha") << QJsonValue("800F766E") << quint32(0x800F766E);
        // Short forms aren't widened to six digits. "abc" is read as the plain number 0xABC, which
        // leaves the alpha at 00.
        QTest::newRow("three digits are transparent") << QJsonValue("abc") << quint32(0x00000ABC);
        // The default equals the colour of the first two rows, so it is the rows with other digits
        // that prove the parsing.
        QTest::newRow("not hexadecimal") << QJsonValue("zz") << quint32(0xFF0F766E);
        QTest::newRow("empty") << QJsonValue("") << quint32(0xFF0F766E);
        // Undefined stands for a missing key; the test then leaves the key out instead of storing
        // an undefined value.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << quint32(0xFF0F766E);
    }

    void colours()
    {
        QFETCH(QJsonValue, primary);
        QFETCH(quint32, argb);
        QJsonObject branding{{"logo_url", "https://cdn.test/logo.png"}};
        if (!primary.isUndefined())
            branding.insert(QStringLiteral("primaryColor"), primary);
        // Uses tenant_config and logo_url, so the case also covers the spelling with underscores;
        // the other tables use camel case.
        const std::optional<TenantConfig> tenant = GatewaySessionBootstrap::mapTenantConfig(
            QJsonObject{{"tenant_config", QJsonObject{{"name", "Acme"}, {"branding", branding}}}});
        QVERIFY(tenant);
        QCOMPARE(QColor::fromRgba(tenant->branding.primaryColor), QColor::fromRgba(argb));
        // The branding has no secondary colour, so this is its default.
        QCOMPARE(tenant->branding.secondaryColor, QRgb(0xFFF59E0B));
        QCOMPARE(tenant->branding.logoUrl, QStringLiteral("https://cdn.test/logo.png"));
        QCOMPARE(tenant->name, QStringLiteral("Acme"));
    }

    // No configuration gives an empty optional and not a default one, which lets a caller keep
    // what it already has. A value that isn't an object counts as missing.
    void noTenantConfig()
    {
        QVERIFY(!GatewaySessionBootstrap::mapTenantConfig(QJsonObject()));
        QVERIFY(!GatewaySessionBootstrap::mapTenantConfig(QJsonObject{{"tenantConfig", "x"}}));
    }

    void bootstrapCentreId_data()
    {
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QString>("centre");
        // Offers two other sources with different ids, c9 and c8, so the result shows which one
        // was used.
        const QJsonObject elsewhere{{"institutionAccess", QJsonObject{{"centreId", "c9"}}},
                                    {"centres", QJsonArray{QJsonObject{{"id", "c8"}}}}};
        QJsonObject blank = elsewhere;
        blank.insert(QStringLiteral("centreId"), QStringLiteral("  "));
        QJsonObject number = elsewhere;
        number.insert(QStringLiteral("centreId"), 42);
        // A centreId that is present but blank, or not text as in the next row, ends the search
        // with an empty result; c9 must not step in.
        QTest::newRow("blank centreId") << blank << QString();
        QTest::newRow("centreId not text") << number << QString();
        QTest::newRow("own centreId trimmed") << QJsonObject{{"centreId", " c1 "}} << QStringLiteral("c1");
        // Without a centreId of its own the payload's access block goes before the centre list:
        // c9, not c8.
        QTest::newRow("institution access") << elsewhere << QStringLiteral("c9");
        // The first entry has only a name and is passed over; in the second, franchiseSlug counts
        // as the id.
        QTest::newRow("first centre entry with an id")
            << QJsonObject{{"centres", QJsonArray{QJsonObject{{"name", "x"}}, QJsonObject{{"franchiseSlug", "fs"}}}}}
            << QStringLiteral("fs");
        QTest::newRow("nothing") << QJsonObject() << QString();
    }

    void bootstrapCentreId()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(QString, centre);
        QCOMPARE(GatewaySessionBootstrap::bootstrapCentreId(AppBootstrap::fromJson(payload)), centre);
    }

    void staffSignInOpensCentreDashboard()
    {
        storeToken(staffToken());
        m_cloud.route("GET", kBootstrapPath, FakeReply::json(staffPayload()));
        // Mixes first_name with lastName and adds blanks around "Sam": both spellings have to be
        // read and trimmed to give "Sam Staff".
        m_cloud.route("GET", kProfilePath,
                      FakeReply::json(QJsonObject{{"userSlug", "staff-1"},
                                                  {"first_name", " Sam "},
                                                  {"lastName", "Staff"},
                                                  {"email", "sam@centre.test"},
                                                  {"tenant_ids", QJsonArray{"t1", "t2"}},
                                                  {"tenantConfig", QJsonObject{{"name", "North"}}}}));
        LogCapture log;

        const std::optional<AppSession> session = bootstrap();

        QVERIFY(session);
        QCOMPARE(session->role, UserRole::institutionStaff);
        QCOMPARE(session->userId, QStringLiteral("staff-1"));
        // The list comes from the profile, while the active tenant t1 is the one in the bootstrap.
        QCOMPARE(session->tenantIds, (QStringList{"t1", "t2"}));
        QCOMPARE(session->activeTenantId, std::optional<QString>(QStringLiteral("t1")));
        QCOMPARE(session->centreId, std::optional<QString>(QStringLiteral("c1")));
        QCOMPARE(session->displayName, QStringLiteral("Sam Staff"));
        QCOMPARE(session->email, QStringLiteral("sam@centre.test"));
        QVERIFY(!session->guardianId);
        QVERIFY(session->signedIn && session->resolved);
        // No manager was bound by this case, so the bootstrap must have created and bound this
        // one.
        SessionManager *manager = SessionRuntime::manager();
        QVERIFY(manager && manager->hasGatewaySession());
        QCOMPARE(manager->tenantConfig()->name, QStringLiteral("North"));

        auto *dashboard = qobject_cast<InstitutionDashboard *>(m_navigator->topPage());
        QVERIFY(dashboard);
        QCOMPARE(dashboard->franchiseId(), QStringLiteral("c1"));
        // The title is the person's name from the profile, although the centre has a name of its
        // own.
        QCOMPARE(dashboard->franchiseName(), QStringLiteral("Sam Staff"));
        for (const char *line : {"[post-login] bootstrap requested", "[post-login] binding SessionRuntime session manager",
                                 "[post-login] bootstrap completed tenantId=t1 role=teacher", "[post-login] profile loaded",
                                 "[post-login] active tenant store refreshed", "🧭 routeAfterAuth role=institutionStaff",
                                 "🧭 route target chosen: institutionDashboard"})
            QVERIFY2(log.contains(QString::fromUtf8(line)), line);

        // A second run reuses the manager; a profile without a tenant config keeps the kept one.
        log.clear();
        m_cloud.overrideRoute("GET", kProfilePath, FakeReply::json(QJsonObject{{"userSlug", "staff-1"}}));
        QVERIFY(bootstrap());
        QCOMPARE(SessionRuntime::manager(), manager);
        QVERIFY(!log.contains(QStringLiteral("binding SessionRuntime")));
        QCOMPARE(manager->tenantConfig()->name, QStringLiteral("North"));
        // The second profile holds no name, so the display name falls back to that of the centre
        // in the bootstrap.
        QCOMPARE(manager->session().displayName, QStringLiteral("North Centre"));
    }

    void unreadableProfileIsSkippedForPlainTokens()
    {
        storeToken(staffToken());
        m_cloud.route("GET", kBootstrapPath, FakeReply::json(staffPayload()));
        // For a plain token the profile is an addition: if it fails, the sign-in goes on with role
        // and centre from the bootstrap. The same 503 on the bootstrap path leads to the error
        // page, as a later case shows.
        m_cloud.route("GET", kProfilePath, FakeReply::empty(503));
        LogCapture log;

        const std::optional<AppSession> session = bootstrap();

        QVERIFY(session);
        QCOMPARE(session->role, UserRole::institutionStaff);
        QVERIFY(log.contains(QStringLiteral("[post-login] profile load skipped: GatewayHttpException")));
        QVERIFY(qobject_cast<InstitutionDashboard *>(m_navigator->topPage()));
    }

    void firebaseSignInSavesQuickStartRecord()
    {
        const QString token = firebaseToken();
        storeToken(token);
        // The lists hold one odd element each. The number 7 must be kept as the text "7", while
        // the linked student "x" isn't an object and is dropped.
        m_cloud.route("GET", kBootstrapPath,
                      FakeReply::json(QJsonObject{{"tenantId", "t1"},
                                                  {"uid", "u1"},
                                                  {"role", "parent"},
                                                  {"centreId", "c1"},
                                                  {"parentDisplayName", "Pat Parent"},
                                                  {"studentSlugs", QJsonArray{"kid-1", 7}},
                                                  {"linkedStudents", QJsonArray{QJsonObject{{"slug", "kid-1"}}, "x"}}}));

        const std::optional<AppSession> session = bootstrap();

        QVERIFY(session);
        // The bootstrap says "parent"; with the centre c1 the session's role becomes affiliated
        // parent. The saved record below keeps the server's word unchanged.
        QCOMPARE(session->role, UserRole::affiliatedParent);
        // The payload has no guardian id, so the uid u1 serves as one.
        QCOMPARE(session->guardianId, std::optional<QString>(QStringLiteral("u1")));
        auto *home = qobject_cast<ParentDashboardScreen *>(m_navigator->topPage());
        QVERIFY(home);
        QVERIFY(home->showAffiliationCard());
        QCOMPARE(home->franchiseId(), std::optional<QString>(QStringLiteral("c1")));
        // Read through a storage object of its own, so the check sees what was really stored and
        // not what the manager holds.
        const SessionData record = awaitTask(SessionStorage().read());
        QVERIFY(record.signedIn);
        QCOMPARE(record.role, QStringLiteral("parent"));
        QCOMPARE(record.userSlug, QStringLiteral("u1"));
        QCOMPARE(record.centreSlug, QStringLiteral("c1"));
        QCOMPARE(record.displayName, QStringLiteral("Pat Parent"));
        QCOMPARE(record.guardianId, QStringLiteral("u1"));
        QCOMPARE(record.studentSlugs, (QStringList{"kid-1", "7"}));
        QCOMPARE(record.linkedStudents.size(), 1);
    }

    void accountChangeStopsQuietly_data()
    {
        QTest::addColumn<bool>("firebase");
        QTest::newRow("centre token") << false;
        QTest::newRow("firebase token") << true;
    }

    // If the stored token changes while a reply is under way, the result belongs to the wrong
    // account. It must be dropped without a page, an error or a changed session.
    void accountChangeStopsQuietly()
    {
        QFETCH(bool, firebase);
        const QString token = firebase ? firebaseToken() : staffToken();
        storeToken(token);
        AppSession before = savedSession(UserRole::institutionStaff, QStringLiteral("c7"));
        bindManager(before);
        // Copied after binding, because the checks at the end compare with the session as the
        // manager holds it, including its issue time.
        const AppSession held = m_manager->session();
        QWidget *start = m_navigator->topPage();

        // Another sign-in stores its token while the profile is on its way.
        const auto otherSignIn = [this] {
            // Started without waiting, since a route handler can't block on a task.
            ErrorZone::launch(m_secure.write(TokenStore::kMainTokenKey, identityJwt("other", "t9")));
        };
        int bootstrapCalls = 0;
        m_cloud.route("GET", kBootstrapPath, [&](const FakeRequest &) {
            FakeReply reply = FakeReply::json(QJsonObject{{"tenantId", "t1"}, {"uid", "u1"}, {"role", "teacher"}});
            // A Firebase sign-in is interrupted at its second bootstrap request, after the first
            // has been answered normally. A plain token is interrupted at the profile request
            // instead.
            if (firebase && ++bootstrapCalls > 1) {
                otherSignIn();
                reply.after(400ms);
            }
            return reply;
        });
        m_cloud.route("GET", kProfilePath, [&](const FakeRequest &) {
            otherSignIn();
            // The 400 ms give the other sign-in's write time to finish before this reply arrives.
            return FakeReply::json(QJsonObject{{"role", "teacher"}}).after(400ms);
        });

        const std::optional<AppSession> result = bootstrap();

        QVERIFY(!result);
        // Neither an error page nor a dashboard may have been opened, so the start page is still
        // the only one.
        QCOMPARE(m_navigator->depth(), 1);
        QCOMPARE(m_navigator->topPage(), start);
        QCOMPARE(m_manager->session().userId, held.userId);
        QCOMPARE(m_manager->session().centreId, held.centreId);
        QCOMPARE(m_manager->session().issuedAt, held.issuedAt);
        // Nothing may have been saved for the next start either.
        QVERIFY(!awaitTask(SessionStorage().read()).signedIn);
    }

    void offlineFallback_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("logged");
        // bootstrapRole is empty in the expected line because the saved bootstrap holds only a
        // tenant and a centre.
        QTest::newRow("centre staff") << int(UserRole::institutionStaff) << QStringLiteral("/institutionDashboard")
                                      << QStringLiteral("offline route target institutionDashboard role=institutionStaff "
                                                        "bootstrapRole= affiliated=false franchiseId=c7");
        QTest::newRow("parent") << int(UserRole::parent) << QStringLiteral("/parentDashboard")
                                << QStringLiteral("offline route target parentDashboard role=parent affiliated=false");
        // A session of a guest is no ground for a dashboard, so the sign-in page opens although a
        // session was kept.
        QTest::newRow("no usable role") << int(UserRole::guest) << QStringLiteral("/apiLogin")
                                        << QStringLiteral("offline route target publicHome role=guest");
    }

    void offlineFallback()
    {
        QFETCH(int, role);
        QFETCH(QString, route);
        QFETCH(QString, logged);
        storeToken(staffToken());
        // The kept session is what makes the offline route possible; with only the guest session
        // the same refused connection ends on the error page.
        bindManager(savedSession(UserRole(role), QStringLiteral("c7")));
        pointCloudAt(FakeBackend::refusedUrl().toString());
        LogCapture log;

        const std::optional<AppSession> result = bootstrap();

        QVERIFY(result);
        QCOMPARE(result->centreId, std::optional<QString>(QStringLiteral("c7")));
        QCOMPARE(m_navigator->topSettings().name, route);
        QVERIFY2(log.contains(logged), qPrintable(log.messages().join('\n')));
        // The failure is logged even though the fallback found a page to open.
        QVERIFY(log.contains(QStringLiteral("STARTUP ERROR type=network")));
        if (route == QLatin1String("/institutionDashboard")) {
            auto *dashboard = qobject_cast<InstitutionDashboard *>(m_navigator->topPage());
            QCOMPARE(dashboard->franchiseId(), QStringLiteral("c7"));
            QCOMPARE(dashboard->franchiseName(), QStringLiteral("Centre Seven"));
        }
        // Without the skip the sign-in form would restore this session and come straight back.
        QCOMPARE(Preferences::instance().getBool(TokenStore::kSkipAutoRestoreOnceKey).value_or(false),
                 route == QLatin1String("/apiLogin"));
    }

    void failureShowsErrorPage_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("closed port") << QStringLiteral("closed") << StartupRecovery::kUnreachableMessage;
        QTest::newRow("server error") << QStringLiteral("503") << StartupRecovery::kUnreachableMessage;
        QTest::newRow("time-out") << QStringLiteral("hang") << StartupRecovery::kTimeoutMessage;
        // Only the first request gets the 401. The next one succeeds, so the refusal isn't
        // confirmed and the session must not be ended.
        QTest::newRow("unconfirmed 401") << QStringLiteral("401") << StartupRecovery::kUnreachableMessage;
        // The server did answer here, so the text for an unreachable server would be wrong and the
        // general one is expected.
        QTest::newRow("not found") << QStringLiteral("404")
                                   << QStringLiteral("Kestrova could not finish starting. Please retry or log in again.");
        QTest::newRow("slugs not a list") << QStringLiteral("badSlugs")
                                          << QStringLiteral("Kestrova could not finish starting. Please retry or log in again.");
    }

    void failureShowsErrorPage()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        // The malformed list matters only for a Firebase sign-in, so that row needs the other
        // token.
        storeToken(failure == QLatin1String("badSlugs") ? firebaseToken() : staffToken());
        // Binds the guest session: with no usable kept session there is no offline route, and the
        // error page has to appear.
        bindManager();
        int calls = 0;
        m_cloud.route("GET", kBootstrapPath, [&](const FakeRequest &) {
            ++calls;
            if (failure == QLatin1String("503"))
                return FakeReply::empty(503);
            if (failure == QLatin1String("404"))
                return FakeReply::empty(404);
            if (failure == QLatin1String("hang"))
                return FakeReply::hang();
            if (failure == QLatin1String("401") && calls == 1)
                return FakeReply::empty(401);
            // Here studentSlugs is a text where a list belongs, which is the fault of the
            // "badSlugs" row. In the 401 row this reply only shows that the token is accepted
            // after all.
            return FakeReply::json(QJsonObject{{"tenantId", "t1"}, {"uid", "u1"}, {"studentSlugs", "kid-1"}});
        });
        if (failure == QLatin1String("closed"))
            pointCloudAt(FakeBackend::refusedUrl().toString());

        // The hanging server never answers, so that row gets a limit of 300 ms; the others fail by
        // themselves well within 5 s.
        const std::optional<AppSession> result = bootstrap(failure == QLatin1String("hang") ? 300ms : 5s);
        // The abandoned request of the time-out must reach this row's route, not the next row's:
        // on a loaded machine it can still be on its way when the limit ends the wait.
        if (failure == QLatin1String("hang"))
            QTRY_VERIFY(calls >= 1);

        QVERIFY(!result);
        auto *page = qobject_cast<PostLoginErrorScreen *>(m_navigator->topPage());
        QVERIFY(page);
        // The error page takes the place of the start page and isn't put on top of it.
        QCOMPARE(m_navigator->depth(), 1);
        QCOMPARE(labelText(page, QStringLiteral("message")), message);
        QCOMPARE(labelText(page, QStringLiteral("title")), QStringLiteral("Continue Login"));
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("content"))->maximumWidth() <= 520);
        QVERIFY(!KestrovaSessionAuth::instance().sessionEnded());
        // A failed start must not leave half a session behind: the manager still holds the guest.
        QVERIFY(m_manager->session().role == UserRole::guest);
    }

    void retryRoutesOnceTheServerAnswers()
    {
        storeToken(staffToken());
        pointCloudAt(FakeBackend::refusedUrl().toString());
        // Fails with no kept session, which brings up the page with the Retry button.
        QVERIFY(!bootstrap());
        auto *page = qobject_cast<PostLoginErrorScreen *>(m_navigator->topPage());
        QVERIFY(page);

        // Server address and routes must be ready before the click, since Retry sends its request
        // at once.
        pointCloudAt(m_cloud.baseUrl().toString());
        m_cloud.route("GET", kBootstrapPath, FakeReply::json(staffPayload()));
        m_cloud.route("GET", kProfilePath, FakeReply::json(QJsonObject{{"name", "Sam"}}));
        QTest::mouseClick(button(page, QStringLiteral("Retry")), Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<InstitutionDashboard *>(m_navigator->topPage()), 10000);
        QCOMPARE(qobject_cast<InstitutionDashboard *>(m_navigator->topPage())->franchiseName(), QStringLiteral("Sam"));
        // The first attempt went to the refusing address and never reached this server, so the
        // count of 1 means that one click sent one bootstrap request.
        QCOMPARE(m_cloud.requestCount("GET", kBootstrapPath), 1);
    }

    void callerLimitLeavesTheBootstrapRunning()
    {
        storeToken(staffToken());
        m_cloud.route("GET", kBootstrapPath, FakeReply::json(staffPayload()));
        // The profile takes 500 ms, the caller below waits only 100 ms, and the runner keeps its
        // own default limits.
        m_cloud.route("GET", kProfilePath, FakeReply::json(QJsonObject{{"name", "Sam"}}).after(500ms));
        const GatewaySessionBootstrap runner(std::make_shared<GatewayClient>(), GatewayApiClient());

        // The limit ends only the caller's wait with a TimeoutException. The bootstrap isn't
        // cancelled and opens the dashboard afterwards, which the last check waits for.
        QVERIFY_THROWS_EXCEPTION(TimeoutException,
                                 awaitTask(withTimeLimit(runner.bootstrapAndRoute(m_navigator->topPage()), 100ms,
                                                         QStringLiteral("Loading gateway profile"))));

        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<InstitutionDashboard *>(m_navigator->topPage()), 10000);
    }
};

KESTROVA_WIDGET_TEST_MAIN(GatewayBootstrapTest)
#include "gateway_bootstrap_test.moc"
