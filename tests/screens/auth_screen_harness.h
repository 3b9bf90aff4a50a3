#pragma once

#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_backend.h"
#include "local/fake_firestore.h"
#include "local/unsigned_jwt.h"

#include "core/app_config.h"
#include "backend/auth/token_store.h"
#include "platform/routing/navigator.h"
#include "backend/session/device_token_service.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/root_scope.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/session_storage.h"
#include "backend/tenant/active_tenant_store.h"
#include "core/error_zone.h"
#include "features/centre/dashboard/institution_dashboard.h"
#include "features/records/student_sync/student_cloud_scope.h"
#include "features/family/public/parent_dashboard/parent_dashboard_screen.h"
#include "platform/firebase/firebase_app.h"
#include "platform/firebase/firebase_firestore.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "screens/auth_screen.h"
#include "startup/app_routes.h"
#include "backend/sync/node_sync_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTest>

#include <memory>

// The sign-in screen on the app's real page host, with the cloud API (gateway, sign-in and
// identity paths) faked on 127.0.0.1, tokens in the test keychain and a real database file.
class AuthScreenHarness
{
public:
    FakeBackend cloud;
    FakeFirestore firestore{cloud};
    SecureStorage secure;
    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<RootScope> scope;
    std::unique_ptr<DatabaseFixture> database;
    QPointer<AuthScreen> screen;

    static QString staffToken() { return identityJwt(QStringLiteral("staff-1"), QStringLiteral("t1")); }

    static QString playerToken()
    {
        return mintJwt(QJsonObject{{"role", "player"}, {"loginMode", "player-pairing"}, {"uid", "player:7"},
                                   {"playerId", 7},     {"sessionId", "sess-1"},          {"tenantId", "t1"}});
    }

    static QJsonObject staffPayload()
    {
        return QJsonObject{{"tenantId", "t1"},
                           {"role", "teacher"},
                           {"centres", QJsonArray{QJsonObject{{"id", "c1"}, {"name", "North Centre"}}}},
                           {"institutionAccess", QJsonObject{{"accountType", "institution_user"}, {"centreId", "c1"}}}};
    }

    void start()
    {
        m_savedConfig = AppConfig::values();
    }

    // Before each case: the cloud at the fake, nothing saved, fresh singletons.
    void init()
    {
        pointCloudAt(cloud.baseUrl().toString());
        cloud.reset();
        for (const QString &key : {TokenStore::kMainTokenKey, TokenStore::kNodeTokenKey, TokenStore::kZentaroTokenKey,
                                   TokenStore::kIdentityParentTokenKey, TokenStore::kIdentityTokenKey,
                                   TokenStore::kIdentityInstitutionTokenKey})
            awaitTask(secure.remove(key));
        Preferences::instance().clear();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting(std::chrono::milliseconds(3000));
        ActiveTenantStore::resetForTesting();
        DeviceTokenService::resetForTesting();
        NodeSyncService::resetForTesting();
        database = std::make_unique<DatabaseFixture>();
        scope = std::make_unique<RootScope>();
        navigator = std::make_unique<Navigator>(appRoutes());
        appNavigatorKey().attach(navigator.get());
    }

    // The app's Firebase app over a fake Firestore on the same origin, as a configured install has.
    void connectCloudApp()
    {
        QVERIFY(FakeFirestore::writeFirebaseConfig());
        firestore.connectApp(AppConfig::values(), cloud);
    }

    // The learner document the cloud copy of `slug` goes to, or "" when no scope resolves.
    static QString cloudStudentDoc(const QString &slug)
    {
        const std::optional<StudentCloudScope> scope = awaitTask(StudentCloudScopeResolver::resolve(slug));
        return scope ? scope->studentDoc().join(QLatin1Char('/')) : QString();
    }

    void cleanup()
    {
        navigator.reset();
        // A centre dashboard opened by a case loads its learners in the background: that work ends
        // here, before the singletons it reads are reset.
        QTRY_COMPARE_WITH_TIMEOUT(ErrorZone::running(), 0, 10000);
        scope.reset();
        SessionRuntime::resetForTesting();
        KestrovaSessionAuth::resetForTesting();
        SessionScopeChanges::resetForTesting();
        database.reset();
        FirebaseFirestore::resetForTesting();
        FirebaseApp::resetForTesting();
        AppConfig::setForTesting(m_savedConfig);
    }

    void pointCloudAt(const QString &origin)
    {
        AppConfig::Values values = m_savedConfig;
        values.cloudApiOrigin = origin;
        values.tenantApiBase = origin + QStringLiteral("/api");
        AppConfig::setForTesting(values);
    }

    void storeToken(const QString &key, const QString &token) { awaitTask(secure.write(key, token)); }

    void saveRecord(const QString &role, const QString &centre, const QString &centreName = {},
                    const QString &guardian = {})
    {
        AuthSession session;
        session.role = role;
        session.centreId = centre;
        session.centreName = centreName;
        session.guardianId = guardian;
        session.userSlug = QStringLiteral("user-1");
        awaitTask(SessionStorage().write(session));
    }

    // Opens the screen as the only page.
    AuthScreen *open(bool autoRestore = true, std::optional<bool> preset = std::nullopt, AuthScreenLimits limits = {})
    {
        screen = new AuthScreen(autoRestore, AuthTab::login, preset, limits);
        navigator->replaceAll(screen);
        return screen;
    }

    // True once the restore has ended: the form shows or another page replaced the screen.
    bool settled() const { return !screen || !screen->controller().state().restoring; }

    // A control of the screen by object name; a missing one ends the test run.
    template<typename T = QWidget>
    T *control(const char *name) const
    {
        T *found = screen ? screen->findChild<T *>(QString::fromLatin1(name)) : nullptr;
        if (!found)
            qFatal("missing control %s", name);
        return found;
    }
    bool shown(const char *name) const { return control<QWidget>(name)->isVisibleTo(screen); }

    // The page on top: its class and what it was opened with.
    QString topPage() const
    {
        QWidget *page = navigator->topPage();
        if (!page)
            return QStringLiteral("none");
        if (auto *dashboard = qobject_cast<InstitutionDashboard *>(page))
            return QStringLiteral("InstitutionDashboard:%1:%2").arg(dashboard->franchiseId(), dashboard->franchiseName());
        if (auto *dashboard = qobject_cast<ParentDashboardScreen *>(page))
            return QStringLiteral("ParentDashboardScreen:%1").arg(dashboard->franchiseId().value_or(QStringLiteral("-")));
        if (auto *auth = qobject_cast<AuthScreen *>(page))
            return QStringLiteral("AuthScreen:%1").arg(auth->controller().state().info.value_or(QStringLiteral("-")));
        return QString::fromLatin1(page->metaObject()->className());
    }

private:
    AppConfig::Values m_savedConfig;
};
