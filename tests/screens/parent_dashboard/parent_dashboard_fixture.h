/*
 * Sets up what a parent dashboard needs and opens it through the app's own page class. setUp()
 * must run before open(), as it prepares config, database, sign-in and the builder of the page's
 * body. A test then changes options or the learner answer, calls open(), waits with settled() and
 * reads the result through state() or shownSlugs(). tearDown() closes the pages first and lets
 * background work end before it removes the session, the database and the config.
 */
#pragma once

#include "app_config_override.h"
#include "await_task.h"
#include "database_fixture.h"
#include "local/fake_family_service.h"
#include "family_sign_in.h"
#include "test_environment.h"

#include "backend/auth/token_store.h"
#include "core/error_zone.h"
#include "features/family/public/parent_dashboard/parent_dashboard_refresh.h"
#include "features/family/public/parent_dashboard/parent_dashboard_screen.h"
#include "features/reports/report_cards/services/parent_document_lists.h"
#include "platform/preferences.h"
#include "platform/routing/navigator.h"
#include "platform/secure_storage.h"
#include "screens/parent_dashboard/accepted_parent_dashboard_screen.h"
#include "screens/parent_dashboard/parent_dashboard_screen_state.h"
#include "features/services/app_services/centres_repository.h"
#include "startup/app_routes.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/session_storage.h"
#include "backend/tenant/active_tenant_store.h"

#include <QJsonArray>
#include <QLabel>
#include <QPointer>

#include <memory>

// The parent dashboard as the app opens it: a signed-in family account (user "u1", centre "c1"),
// a real navigator whose "/apiLogin" is a plain sign-in page, the dashboard's page built by the
// registered builder, a fresh database, and the gateway and family service on one fake backend.
class ParentDashboardFixture
{
public:
    static inline const QString kStudents = QStringLiteral("/v1/app/students");
    static inline const QString kAssignments = QStringLiteral("/v1/app/catchup-assignments");
    static inline const QString kMapping = QStringLiteral("/mappings/guardian/attach");
    // Ends in the id of the signed-in user; setUp() removes it along with the other keys that
    // start with "guardian_".
    static inline const QString kGuardianKey = QStringLiteral("guardian_local_parent_id_u1");

    mutable FakeFamilyService service;
    // The sign-in uses this storage, so it is declared before manager and destroyed after it.
    SecureStorage secure;
    std::unique_ptr<AppConfigOverride> config;
    std::unique_ptr<DatabaseFixture> database;
    std::unique_ptr<SessionManager> manager;
    std::unique_ptr<Navigator> navigator;
    // A QPointer turns null when the page is deleted, and screen() then returns null instead of a
    // dangling pointer.
    QPointer<ParentDashboardScreen> page;
    // What the next opened dashboard runs with.
    ParentDashboardOptions options;

    void setUp()
    {
        // Comes first because it points the app at the fake service, which the steps below may
        // already need.
        config = std::make_unique<AppConfigOverride>(service.origin());
        service.reset();
        database = std::make_unique<DatabaseFixture>();
        manager = signInFamilyTestSession(secure);
        awaitTask(TokenStore().saveIdentityParentToken(QStringLiteral("identity-parent-token")));
        // Both keep state for the whole process, so results of an earlier test would otherwise
        // carry over.
        CentresRepositoryImpl::resetForTesting();
        ParentDocumentLists::resetForTesting();
        // Student links remembered by an earlier test would show up in the next dashboard; other
        // preferences are left alone.
        for (const QString &key : Preferences::instance().keys()) {
            if (key.startsWith(QLatin1String("guardian_")) || key.startsWith(QLatin1String("parent_linked_students")))
                Preferences::instance().remove(key);
        }
        // The default is an account without learners. Tests that want some call answerLearners()
        // again after setUp().
        answerLearners(QJsonArray{});
        options = {};
        // options is read each time a body is built, so a test can change it until it calls
        // open(). The lambda captures this, so the builder must be replaced before the fixture
        // goes.
        ParentDashboardScreen::setBodyBuilder([this](std::optional<qint64> parentId, std::optional<QString> franchiseId) -> QWidget * {
            return new AcceptedParentDashboardScreen(parentId, std::move(franchiseId), options);
        });
    }

    void tearDown()
    {
        // The pages go while everything they use still exists.
        navigator.reset();
        // Puts the app's own builder back in place of the lambda that captures this.
        AcceptedParentDashboardScreen::registerAsDashboardBody();
        // Requests waiting for a held reply could not finish in the settling below.
        service.backend().releaseHeld();
        // The refreshes a dashboard started run on after it closed; they end before the database goes.
        TestEnvironment::settle();
        SessionScopeChanges::resetForTesting();
        SessionRuntime::resetForTesting();
        manager.reset();
        KestrovaSessionAuth::resetForTesting();
        database.reset();
        // Last, so that work still ending above keeps using the fake service's address.
        config.reset();
    }

    // Replaces the answer for later requests with a list of learners; the overload below takes any
    // reply, such as a failure.
    void answerLearners(const QJsonArray &learners) { service.backend().route("GET", kStudents, FakeReply::json(learners)); }
    void answerLearners(FakeReply reply) { service.backend().route("GET", kStudents, std::move(reply)); }
    int learnerRequests() { return service.backend().requestCount("GET", kStudents); }

    // Rewrites the quick-start record the dashboard reads.
    static void writeSession(const QString &role, const QString &centre, const QString &displayName,
                             const QString &centreName = QString())
    {
        // The record is for u1, the same user as the sign-in, and the write is awaited so that the
        // next dashboard finds it.
        AuthSession record;
        record.role = role;
        record.centreId = centre;
        record.userSlug = QStringLiteral("u1");
        record.displayName = displayName;
        record.centreName = centreName;
        awaitTask(SessionStorage().write(record));
    }

    // Pushes a dashboard page over a plain first page, with `arguments` as its route arguments.
    AcceptedParentDashboardScreen *open(std::optional<qint64> parentId = std::nullopt, QVariant arguments = QVariant())
    {
        // Built on the first call only. Later calls push another dashboard on the same navigator,
        // and page then points to the newest.
        if (!navigator) {
            RouteTable routes;
            routes.insert(QStringLiteral("/apiLogin"), [](const RouteSettings &) -> QWidget * {
                auto *signIn = new QLabel(QStringLiteral("Sign in"));
                signIn->setObjectName(QStringLiteral("sign-in"));
                return signIn;
            });
            // The arcade the dashboard opens by name is the app's.
            routes.insert(QStringLiteral("/arcade"), appRoutes().value(QStringLiteral("/arcade")));
            navigator = std::make_unique<Navigator>(routes);
            // Gives the navigator a page to return to when the dashboard is left.
            navigator->replaceAll(new QWidget);
            navigator->resize(1000, 900);
            navigator->show();
        }
        page = new ParentDashboardScreen(parentId, std::nullopt, true);
        ErrorZone::launch(navigator->push(page, RouteSettings{QStringLiteral("/parentDashboard"), arguments}));
        // Can be null if the body is not built yet; settled() allows for that by asking again on
        // each turn.
        return screen();
    }

    AcceptedParentDashboardScreen *screen() const
    {
        return page ? qobject_cast<AcceptedParentDashboardScreen *>(page->body()) : nullptr;
    }
    // Does not check for null, so it may be called only while a dashboard is open, as a rule after
    // settled() has returned true.
    ParentDashboardScreenState &state() const { return screen()->state(); }

    // The first load has committed its result or failed.
    bool settled() const
    {
        // Returns false if 10 seconds pass first.
        return detail::spinUntil(
            [this] {
                // screen() is tested first because state() needs it. That nothing is loading is
                // not enough, since this also holds before the first load starts; a result or an
                // error must be there as well.
                return screen() && state().adultReady() && !state().refresh().loading()
                       && (state().refresh().ready() || state().refresh().lastError());
            },
            10000);
    }

    // Keeps the order of the state's rows. A row without a slug gives an empty string, so the
    // length still equals the number of students.
    QStringList shownSlugs() const
    {
        QStringList slugs;
        for (const QVariantMap &row : state().students())
            slugs << row.value(QStringLiteral("slug")).toString();
        return slugs;
    }
};
