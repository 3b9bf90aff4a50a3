/*
 * Brings up the surroundings of a centre dashboard, shows pages in them and takes them down again.
 * Construction goes from configuration and database through the session to the window, since each
 * later stage relies on the earlier ones. Destruction starts with the window and lets running work
 * end before the session and database go. Process-wide singletons are reset at both ends, so cases
 * must run one after another.
 */
#include "institution_dashboard_fixture.h"
#include "data/database/local_database.h"

#include "await_task.h"
#include "reward_test_session.h"

#include "backend/api/kestrova_protected_request.h"
#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "backend/session/affiliation_store.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/session_manager.h"
#include "backend/session/session_runtime.h"
#include "features/services/repositories/stores/sync_queue_store.h"
#include "features/centre/dashboard/institution_dashboard.h"
#include "features/centre/dashboard/services/catchup_workflow_provider.h"
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"
#include "platform/firebase/firebase_firestore.h"
#include "screens/institution_dashboard/accepted_institution_dashboard.h"
#include "startup/app_routes.h"
#include "backend/sync/node_sync_service.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

InstitutionDashboardFixture::InstitutionDashboardFixture(InstitutionDashboardOptions options)
    : m_options(std::move(options)), m_savedConfig(AppConfig::values())
{
    FakeFirestore::writeFirebaseConfig();
    AppConfig::Values values = m_savedConfig;
    // The saved configuration is kept apart from this one changed origin, and the destructor puts
    // it back.
    values.cloudApiOrigin = m_backend.baseUrl().toString();
    m_firestore.connectApp(values, m_backend);

    m_database = std::make_unique<DatabaseFixture>();
    awaitTask(LocalDatabase::instance().database());
    m_side = std::make_unique<SideConnection>(m_database->databasePath());
    m_session = signInCentreTestSession(m_secure);
    // Centre staff send through the outbox.
    awaitTask(AffiliationStore().setAffiliated(true));
    NodeSyncService::resetForTesting();
    SyncQueueStore::resetForTesting();
    DashboardViewModeController::resetForTesting();

    m_navigator = std::make_unique<Navigator>(appRoutes());
    // The builder is registered before a page is pushed, because the page gets its dashboard body
    // through it.
    AcceptedInstitutionDashboard::registerAsDashboardBody(m_options);
    m_navigator->resize(1000, 760);
    m_navigator->show();
    // A window that is not exposed only draws a warning, and the case goes on.
    if (!QTest::qWaitForWindowExposed(m_navigator.get()))
        qWarning("the dashboard fixture's navigator was not exposed");
}

InstitutionDashboardFixture::~InstitutionDashboardFixture()
{
    // The pages go first, while the session and database they may use still exist.
    m_navigator.reset();
    // Work the dashboard started ends before the services it uses go.
    QDeadlineTimer deadline(10000);
    // qWait() runs the event loop, which the remaining tasks need to finish. After 10 seconds the
    // teardown goes on even if some still run.
    while (ErrorZone::running() > 0 && !deadline.hasExpired())
        QTest::qWait(5);
    // The Catch up tab's workflow lingers after its page; the next case starts without it.
    institutionCatchupWorkflowProvider().resetForTesting();
    // Objects given to deleteLater() are destroyed now, while the session and database are still
    // there; left queued, they would outlive both.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Called without options, this replaces the builder that carries this fixture's durations.
    AcceptedInstitutionDashboard::registerAsDashboardBody();
    DashboardViewModeController::resetForTesting();
    // The runtime is reset before the manager is destroyed, so it does not keep a pointer to a
    // dead one.
    SessionRuntime::resetForTesting();
    m_session.reset();
    // The second connection is closed before the fixture that owns the database file goes.
    m_side.reset();
    awaitTask(AffiliationStore().clear());
    m_database.reset();
    setKestrovaSessionReportsForTesting(nullptr);
    KestrovaSessionAuth::resetForTesting();
    NodeSyncService::resetForTesting();
    SyncQueueStore::resetForTesting();
    FirebaseFirestore::resetForTesting();
    AppConfig::setForTesting(m_savedConfig);
}

InstitutionDashboardOptions InstitutionDashboardFixture::shortOptions()
{
    InstitutionDashboardOptions options;
    // Short periods let a test see several ticks quickly: a wait of 300 ms spans about ten clock
    // ticks and five outbox ticks, but no full activity period.
    options.clockPeriod = std::chrono::milliseconds(30);
    options.outboxPeriod = std::chrono::milliseconds(60);
    // Each activity tick reads presence and notifications; the tests that are about it set a
    // short period of their own, the rest keep the traffic low.
    options.activityPeriod = std::chrono::milliseconds(2000);
    options.offerOnboarding = false;
    return options;
}

void InstitutionDashboardFixture::push(const QVariant &arguments)
{
    // Registered again on each push, so changes made through options() since the last one take
    // effect.
    AcceptedInstitutionDashboard::registerAsDashboardBody(m_options);
    // The task is launched and not awaited, so the caller goes on without waiting for it to end.
    ErrorZone::launch(m_navigator->pushNamed(QStringLiteral("/institutionDashboard"), arguments));
}

AcceptedInstitutionDashboard *InstitutionDashboardFixture::open(const QVariant &arguments)
{
    push(arguments);
    AcceptedInstitutionDashboard *dashboard = this->dashboard();
    if (!dashboard)
        return nullptr;
    // The wait ends after 5 seconds at the latest, and the dashboard is returned either way. A
    // test that depends on the route having been read can check hasReadRouteArguments() itself.
    QDeadlineTimer deadline(5000);
    while (!(dashboard->isVisible() && dashboard->hasReadRouteArguments()) && !deadline.hasExpired())
        QTest::qWait(5);
    return dashboard;
}

AcceptedInstitutionDashboard *InstitutionDashboardFixture::dashboard() const
{
    // qobject_cast gives null for a null pointer or another type, so an empty navigator, a
    // different page and a different body all end as null.
    auto *page = qobject_cast<InstitutionDashboard *>(m_navigator->topPage());
    return page ? qobject_cast<AcceptedInstitutionDashboard *>(page->body()) : nullptr;
}

InstitutionDashboardState *InstitutionDashboardFixture::state() const
{
    AcceptedInstitutionDashboard *dashboard = this->dashboard();
    return dashboard ? dashboard->state() : nullptr;
}

bool InstitutionDashboardFixture::addFranchise(const QString &slug, const QString &name)
{
    // The row goes in through the second connection, not the app's own, with slug and name bound
    // as parameters, so quotes in a name need no escaping.
    return m_side->exec(QStringLiteral("INSERT INTO franchises (slug, name) VALUES (?, ?)"), {slug, name});
}
