/*
 * Holds the parent dashboard's data and runs its background work: the start-up check for an adult
 * session, the loads, the live poll, and the inbox and stars controllers. start() connects the
 * app-wide signals and queues the initialisation; once that sets m_adultReady, the push inbox,
 * poll and first load follow. A change of session revision throws the account's data away and
 * initialises again. Coroutines can outlive an account or this object, so they note the revision,
 * scope or a generation before waiting and compare it afterwards. dispose() ends it all and may be
 * called repeatedly.
 */
#include "screens/parent_dashboard/parent_dashboard_screen_state.h"

#include "features/records/schedule/parent_home_schedule.h"

#include "core/error_zone.h"
#include "backend/api/node_api_client.h"
#include "backend/api/node_backend_api.h"
#include "features/family/kid_mode/player_mode_screen.h"
#include "features/family/hub/parent_lesson_launcher.h"
#include "features/notifications/inbox/activity_inbox_controller.h"
#include "features/notifications/inbox/activity_inbox_repository.h"
#include "features/notifications/inbox/push_inbox_binding.h"
#include "features/family/hub/family_stars_controller.h"
#include "features/rewards/ledger/progress_changes.h"
#include "features/family/public/parent_dashboard/parent_dashboard_facade.h"
#include "features/family/public/parent_dashboard/parent_dashboard_refresh.h"
#include "features/family/public/parent_dashboard/parent_tenant_service.h"
#include "platform/routing/navigator.h"
#include "screens/parent_dashboard/parent_dashboard_rows.h"
#include "features/services/app_services/centres_repository.h"
#include "backend/session/child_session_policy.h"
#include "backend/session/session_data.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/session_storage.h"
#include "backend/session/sync_scope.h"
#include "backend/sync/node_sync_service.h"

#include <QGuiApplication>
#include <QTimer>

namespace {

// A learner's assignments as the node API lists them, over a client of the app's tokens.
QCoro::Task<QList<QJsonObject>> catchupAssignments(QString studentSlug)
{
    // The client lives in the coroutine's frame, and so stays alive until the awaited request has
    // finished.
    NodeBackendApi api(std::make_shared<NodeApiClient>());
    co_return co_await api.getCatchupAssignments(std::move(studentSlug));
}

} // namespace

ParentDashboardScreenState::ParentDashboardScreenState(QWidget *host, std::optional<qint64> parentId,
                                                       std::optional<QString> franchiseId, Options options)
    : QObject(host)
    , m_host(host)
    , m_parentId(parentId)
    , m_screenFranchiseId(std::move(franchiseId))
    , m_options(std::move(options))
    , m_facade(std::make_unique<ParentDashboardFacade>(m_options.facadeParts))
    , m_tenantService(m_options.tenantService ? m_options.tenantService : std::make_shared<ParentTenantService>())
    , m_refresh(new ParentDashboardRefresh(this))
    , m_progressDebounce(new QTimer(this))
    , m_liveRevision(new IntNotifier())
    , m_inboxRepository(std::make_shared<ActivityInboxRepository>())
    , m_lessonLauncher(nullptr)
{
    // The notifier was made without a parent, so it is adopted here to be deleted with this
    // object.
    m_liveRevision->setParent(this);
    // Each progress change restarts this timer, so a burst settles once: with 200 ms, changes at
    // 0, 100 and 150 ms give one timeout at about 350 ms.
    m_progressDebounce->setSingleShot(true);
    m_progressDebounce->setInterval(m_options.progressDebounce);
    connect(m_progressDebounce, &QTimer::timeout, this, &ParentDashboardScreenState::progressSettled);

    // The hooks hold a QPointer instead of this, so one called after this object is gone finds
    // null and does nothing or returns an empty result.
    QPointer<ParentDashboardScreenState> self(this);
    m_worlds.setContext(host);
    DashboardWorlds::Hooks hooks;
    hooks.lessonCard = [self](const QVariantMap &learner, QWidget *parent) -> QWidget * {
        return self ? self->parentLessonCard(learner, parent) : nullptr;
    };
    hooks.studentInvoicesPage = [self](const QString &slug, const QString &name) -> QWidget * {
        return self ? self->invoicesPage({ParentInvoiceStudent{slug, name}}, std::nullopt) : nullptr;
    };
    hooks.refreshInvoiceCounts = [self] {
        if (self)
            ErrorZone::launch(self->refreshVisibleInvoiceCounts(true), self.data());
    };
    hooks.openCentreInvoices = [self] {
        if (self && self->mounted())
            ErrorZone::launch(self->openCentreInvoicesSheet(), self.data());
    };
    hooks.showCentreOptions = [self] {
        if (self)
            self->openTenantDirectory();
    };
    hooks.openSchedule = [self](const QString &studentSlug) {
        if (self && self->mounted())
            ErrorZone::launch(self->openAffiliatedInstitutionCalendar(false, std::nullopt, studentSlug), self.data());
    };
    m_worlds.setHooks(std::move(hooks));
    m_worlds.setActiveLessonCount([self](const QString &slug) {
        return self ? int(self->activeLessonsForStudent(slug).size()) : 0;
    });

    ParentLessonLauncher::Hooks launch;
    // Readiness is read at each call, not copied now, when it is still false.
    launch.adultReady = [self] { return self && self->m_adultReady; };
    launch.sessionWorkPaused = [] { return !SessionScopeChanges::steady(); };
    launch.onLessonSubmission = [self] {
        if (self)
            self->onLessonSubmission();
    };
    launch.assignments = [](QString slug) { return catchupAssignments(std::move(slug)); };
    launch.markViewed = [self](QString assignmentId) -> QCoro::Task<> { return markViewedThrough(self, std::move(assignmentId)); };
    m_lessonLauncher = new ParentLessonLauncher(std::move(launch), this);
}

// Coroutine parameters are kept in its own frame, while a lambda's captures die with the lambda.
// The hooks therefore pass self by value to functions like this one instead of being coroutines
// themselves.
QCoro::Task<> ParentDashboardScreenState::markViewedThrough(QPointer<ParentDashboardScreenState> self, QString assignmentId)
{
    if (self && !self->m_disposed)
        co_await self->m_facade->markHomeTaskViewed(std::move(assignmentId));
}

TimerFactory &ParentDashboardScreenState::timers() const
{
    return m_options.timers ? *m_options.timers : TimerFactory::system();
}

std::chrono::microseconds ParentDashboardScreenState::now() const
{
    return timers().monotonicSource()();
}

// Made on first use, with its changes forwarded to this object's changed signal. Later calls
// return the same controller until replaceHomeInbox() swaps it.
ActivityInboxController &ParentDashboardScreenState::homeInbox()
{
    if (!m_homeInbox) {
        m_homeInbox = new ActivityInboxController(m_inboxRepository, this);
        connect(m_homeInbox, &ActivityInboxController::changed, this, &ParentDashboardScreenState::notifyChanged);
    }
    return *m_homeInbox;
}

void ParentDashboardScreenState::replaceHomeInbox()
{
    if (m_homeInbox) {
        // Disconnecting first keeps the disposal of the old controller from being reported as a
        // change. The new one is made at once over the same repository.
        m_homeInbox->disconnect(this);
        m_homeInbox->dispose();
        m_homeInbox->deleteLater();
        m_homeInbox = nullptr;
    }
    homeInbox();
}

QCoro::Task<> ParentDashboardScreenState::openThrough(QPointer<ParentDashboardScreenState> self, QVariantMap item)
{
    if (self)
        co_await self->openActivity(std::move(item));
}

QCoro::Task<> ParentDashboardScreenState::refreshThrough(QPointer<ParentDashboardScreenState> self)
{
    if (self)
        co_await self->refreshHomeAfterPush();
}

// Does nothing while a binding exists, so adultContextChanged() has to clear the old one before
// the next initialisation can make another.
void ParentDashboardScreenState::makePushInbox()
{
    if (m_pushInbox || !m_host)
        return;
    QPointer<ParentDashboardScreenState> self(this);
    m_pushInbox = new PushInboxBinding(
        m_host,
        [self](QVariantMap item) { return openThrough(self, std::move(item)); },
        [self] { return self && self->mounted() && (self->m_refresh->ready() || self->m_refresh->lastError()); },
        [self] { return refreshThrough(self); },
        m_inboxRepository);
}

ParentDashboardScreenState::~ParentDashboardScreenState()
{
    dispose();
}

// Runs once, and not at all after dispose(). The connections are stored so that dispose() can cut
// them one by one.
void ParentDashboardScreenState::start()
{
    if (m_started || m_disposed)
        return;
    m_started = true;
    m_connections << connect(qApp, &QGuiApplication::applicationStateChanged, this,
                             &ParentDashboardScreenState::onAppStateChanged);
    m_connections << connect(m_refresh, &ParentDashboardRefresh::changed, this, &ParentDashboardScreenState::notifyChanged);
    homeInbox();
    m_connections << connect(&NodeSyncService::instance().lessonChanges(), &IntNotifier::changed, this,
                             &ParentDashboardScreenState::onLessonSubmission);
    m_connections << connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
                             &ParentDashboardScreenState::adultContextChanged);
    m_connections << connect(&ProgressChanges::instance(), &ProgressChanges::changed, this,
                             &ParentDashboardScreenState::progressChanged);
    // The screen calls start() from its constructor, before its page can be in a navigator, and
    // initializeAdultContext() gives up when not mounted. The zero timer postpones it to the event
    // loop; with this as context, it is dropped if the object dies first.
    QTimer::singleShot(0, this, [this] { ErrorZone::launch(initializeAdultContext(), this); });
}

void ParentDashboardScreenState::dispose()
{
    if (m_disposed)
        return;
    // Set before the teardown, so whatever the steps below trigger already finds the object
    // disposed and notifyChanged() stays silent.
    m_disposed = true;
    m_facade->dispose();
    // The application object and the shared services outlive this object, and their signals must
    // not start work on a disposed state.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (m_homeInbox) {
        // The inbox is disposed but not deleted here; as a child object it goes with this one.
        m_homeInbox->disconnect(this);
        m_homeInbox->dispose();
    }
    if (m_familyStars) {
        m_familyStars->dispose();
        m_familyStars->deleteLater();
        m_familyStars = nullptr;
    }
    if (m_pushInbox) {
        m_pushInbox->dispose();
        m_pushInbox->deleteLater();
        m_pushInbox = nullptr;
    }
    forgetHomeSchedule();
    m_refresh->disconnect(this);
    m_refresh->dispose();
    m_progressDebounce->stop();
    m_liveLessonTimer.reset();
}

bool ParentDashboardScreenState::mounted() const
{
    return !m_disposed && m_host && Navigator::isMounted(m_host);
}

FamilyStarsController &ParentDashboardScreenState::familyStars()
{
    if (!m_familyStars) {
        m_familyStars = new FamilyStarsController(std::chrono::seconds(30), this);
        connect(m_familyStars, &FamilyStarsController::changed, this, &ParentDashboardScreenState::notifyChanged);
    }
    return *m_familyStars;
}

void ParentDashboardScreenState::replaceFamilyStars()
{
    // Unlike the inbox, the stars are replaced only if something has asked for them; otherwise
    // familyStars() makes them on first use.
    if (!m_familyStars)
        return;
    m_familyStars->disconnect(this);
    m_familyStars->dispose();
    m_familyStars->deleteLater();
    m_familyStars = nullptr;
    familyStars();
}

void ParentDashboardScreenState::notifyChanged()
{
    if (!m_disposed)
        Q_EMIT changed();
}

// Callers take the revision and scope before waiting and pass them in afterwards. If revision 4
// was noted and the session has moved to 5, the answer is false and the result that arrived must
// be dropped.
bool ParentDashboardScreenState::sameAdultScope(int revision, const std::optional<QString> &scope) const
{
    return mounted() && m_adultReady && SessionScopeChanges::steady() && SessionScopeChanges::revision() == revision
           && currentSyncScope() == scope;
}

bool ParentDashboardScreenState::dashboardVisible() const
{
    if (!mounted() || !m_adultReady)
        return false;
    Navigator *navigator = Navigator::of(m_host);
    if (!navigator || !navigator->topPageHolds(m_host))
        return false;
    // Until the first state signal m_appState is unset, and the app counts as active.
    return !m_appState || *m_appState == Qt::ApplicationActive;
}

void ParentDashboardScreenState::onAppStateChanged(Qt::ApplicationState state)
{
    if (m_disposed)
        return;
    switch (state) {
    case Qt::ApplicationActive:
        m_appState = state;
        startPoll();
        // A return to the foreground reloads only when this page is on top and no load is running.
        if (dashboardVisible() && !m_refresh->loading())
            ErrorZone::launch(load(), this);
        break;
    case Qt::ApplicationSuspended:
    case Qt::ApplicationInactive:
        m_appState = state;
        stopPoll();
        break;
    // Hidden changes neither the stored state nor the poll: after Inactive and then Hidden, the
    // state is still Inactive and the poll still stopped.
    case Qt::ApplicationHidden:
        break;
    }
}

void ParentDashboardScreenState::startPoll()
{
    if (m_disposed || !m_adultReady)
        return;
    QPointer<ParentDashboardScreenState> self(this);
    // The new timer takes the place of the one held, so two activations in a row leave a single
    // poll.
    m_liveLessonTimer = timers().periodic(m_options.livePoll, [self] {
        if (self)
            self->pollLive();
    });
}

void ParentDashboardScreenState::stopPoll()
{
    m_liveLessonTimer.reset();
}

void ParentDashboardScreenState::progressChanged()
{
    if (!m_adultReady || m_disposed)
        return;
    // The parent id is noted when the change arrives, not when the timer fires; the latest change
    // in a burst wins.
    m_progressParentId = resolveParentId();
    m_progressDebounce->start();
}

void ParentDashboardScreenState::progressSettled()
{
    // The session may have changed or the page closed during the debounce, so the conditions are
    // tested again.
    if (!mounted() || !m_adultReady || !SessionScopeChanges::steady())
        return;
    ErrorZone::launch(familyStars().load(true), this);
    if (m_progressParentId)
        ErrorZone::launch(reloadOwnPlayers(*m_progressParentId), this);
}

QCoro::Task<> ParentDashboardScreenState::initializeAdultContext()
{
    if (SessionScopeChanges::credentialChangeInProgress())
        co_return;
    // After a sign-out the sign-in screen takes the stack; a re-authentication pending then makes
    // this look like a child device, so a signed-out session, a pending protected return or a page
    // that has left its navigator ends the initialisation here.
    if (SessionScopeChanges::signedOut() || SessionScopeChanges::protectedReturnPending() || !mounted())
        co_return;
    QPointer<ParentDashboardScreenState> self(this);
    // With two overlapping runs only the later goes on: the first takes generation 1, the second
    // raises it to 2, and the first ends when it wakes and finds them unequal.
    const int generation = ++m_adultInitGeneration;
    const int revision = SessionScopeChanges::revision();
    const bool childDevice = co_await ChildSessionPolicy::isChildDevice();
    // self must be tested first, because after the wait this object may be gone and its members
    // unreadable.
    if (!self || !mounted() || generation != m_adultInitGeneration || revision != SessionScopeChanges::revision()
        || SessionScopeChanges::credentialChangeInProgress())
        co_return;
    // A child device gets the player screen in place of the whole stack; m_adultReady stays false,
    // so no adult content is drawn.
    if (childDevice) {
        if (Navigator *navigator = Navigator::of(m_host))
            navigator->replaceAll(new PlayerModeScreen());
        co_return;
    }
    if (SessionScopeChanges::signedOut() || SessionScopeChanges::protectedReturnPending())
        co_return;
    // This has to come first: startPoll() returns without it, load() skips the inbox, and
    // listeners told of the change read it.
    m_adultReady = true;
    notifyChanged();
    makePushInbox();
    startPoll();
    co_await load();
}

void ParentDashboardScreenState::adultContextChanged()
{
    if (m_disposed)
        return;
    // Raising the generations makes running work stale before the busy flags are cleared. A
    // restore begun under generation 3 finds 4 at its end and leaves m_restoringTenant alone, as
    // the flag may by then belong to a newer run.
    ++m_playerCardsGeneration;
    ++m_scopeGeneration;
    ++m_liveGeneration;
    m_syncingPlayers = false;
    m_restoringTenant = false;
    m_loadingInvoices = false;
    m_refreshingLive = false;
    replaceHomeInbox();
    forgetHomeSchedule();
    if (m_pushInbox) {
        m_pushInbox->dispose();
        m_pushInbox->deleteLater();
        m_pushInbox = nullptr;
    }
    replaceFamilyStars();
    // The invoice data and both interval marks go too, so the next account is not held back by the
    // previous one's last check or drain.
    m_invoices.clear();
    m_invoiceNotices.clear();
    m_invoiceScope.reset();
    m_invoicesCheckedAt.reset();
    m_outboxDrainedAt.reset();
    m_refresh->invalidate();
    stopPoll();
    if (mounted()) {
        m_adultReady = false;
        m_tenantContext.reset();
        m_parent.reset();
        m_franchise.reset();
        m_students.clear();
        m_arcadePlayers.clear();
        m_liveLessons.clear();
        m_homeTasks.clear();
        m_savedPlayers = false;
        notifyChanged();
    }
    // During a credential change the initialisation would end at once, so it is left to a later
    // revision signal.
    if (!SessionScopeChanges::credentialChangeInProgress())
        ErrorZone::launch(initializeAdultContext(), this);
}

// The inbox and family access refreshes run beside the dashboard load and are not waited for. The
// schedule comes last, after the dashboard run has ended, and only if the session is still the one
// the load began with.
QCoro::Task<> ParentDashboardScreenState::load()
{
    QPointer<ParentDashboardScreenState> self(this);
    const int revision = SessionScopeChanges::revision();
    const std::optional<QString> scope = currentSyncScope();
    if (m_adultReady)
        ErrorZone::launch(refreshInbox(true), this);
    ErrorZone::launch(refreshFamilyAccess(), this);
    co_await m_refresh->run(loadDashboard());
    if (!self)
        co_return;
    if (sameAdultScope(revision, scope))
        ErrorZone::launch(refreshHomeSchedule(true), this);
}

QCoro::Task<> ParentDashboardScreenState::refreshFamilyAccess()
{
    FamilyStarsController &stars = familyStars();
    try {
        // The argument is true only when the stars have loaded before. Nothing may use the
        // reference after the wait, since a change of session can replace the controller
        // meanwhile.
        co_await stars.load(stars.loaded());
    } catch (...) {
        // The home keeps the players it has.
    }
}

// Shows the cached context first, then replaces it with the refreshed one. Each wait is followed
// by a new scope check, so one account's answer is never stored under another. A second call
// during a run returns at once.
QCoro::Task<> ParentDashboardScreenState::restoreTenantContext()
{
    if (m_restoringTenant)
        co_return;
    m_restoringTenant = true;
    QPointer<ParentDashboardScreenState> self(this);
    const int generation = m_scopeGeneration;
    const int revision = SessionScopeChanges::revision();
    const std::optional<QString> scope = currentSyncScope();
    // The local shared pointer keeps the service alive through the waits, even if this object is
    // deleted.
    const std::shared_ptr<ParentTenantService> service = m_tenantService;
    try {
        const SessionData session = co_await service->storage().read();
        if (self && sameAdultScope(revision, scope)) {
            const std::optional<ParentTenantContext> cached = co_await service->cached(session);
            if (self && sameAdultScope(revision, scope)) {
                if (cached) {
                    m_tenantContext = cached;
                    notifyChanged();
                }
                const ParentTenantContext fresh = co_await service->refresh(session);
                if (self && sameAdultScope(revision, scope)) {
                    m_tenantContext = fresh;
                    // The refreshed centre id only fills a gap; a franchise id already set is
                    // kept.
                    if ((!m_franchiseId || m_franchiseId->isEmpty()) && !fresh.centreId().isEmpty())
                        m_franchiseId = fresh.centreId();
                    notifyChanged();
                }
            }
        }
    } catch (...) {
        // The cached context stays.
    }
    // Reached after failures too, so an error does not block later restores.
    if (self && m_scopeGeneration == generation)
        m_restoringTenant = false;
}

QCoro::Task<std::optional<QVariantMap>> ParentDashboardScreenState::findFranchiseById(QString id)
{
    if (id.isEmpty())
        co_return std::nullopt;
    const QList<CentreVm> centres = co_await CentresRepositoryImpl::instance().fetchCentres();
    for (const CentreVm &centre : centres) {
        // Each centre is compared by one key, the first it has of slug, franchise id and id. A
        // centre with slug "north" and id "7" is found by "north" but not by "7".
        const std::optional<QString> key = centre.slug ? centre.slug : centre.franchiseId ? centre.franchiseId : centre.id;
        if (key && *key == id)
            co_return centre.toMap().toVariantMap();
    }
    co_return std::nullopt;
}

std::optional<qint64> ParentDashboardScreenState::resolveParentId() const
{
    if (m_parent) {
        const QVariant id = m_parent->value(QStringLiteral("id"));
        // Real numbers are refused here although dashboardInteger() takes whole ones: a parent row
        // with id 12.0 falls back to the id the screen was opened with.
        if (id.typeId() != QMetaType::Double)
            if (const std::optional<qint64> value = dashboardInteger(id))
                return value;
    }
    return m_parentId;
}

std::optional<FamilyPlayer> ParentDashboardScreenState::familyDisplayPlayer(const QVariantMap &row, bool linkedLearner) const
{
    // Reads the member directly, because familyStars() would create a controller from a const
    // query.
    if (!m_familyStars)
        return std::nullopt;
    // The leading :: selects the free function; without it the name would find this member, which
    // hides it.
    return ::familyDisplayPlayer(m_familyStars->players(), row, linkedLearner, m_franchiseId.value_or(QString()));
}

QString ParentDashboardScreenState::learningWorldName() const
{
    // With no franchise record an empty map is passed, so the name comes from the tenant context
    // or the fixed fallback.
    return ::learningWorldName(m_franchise.value_or(QVariantMap()), m_tenantContext);
}

std::optional<QString> ParentDashboardScreenState::screenFranchiseId() const
{
    return m_screenFranchiseId;
}

#include "moc_parent_dashboard_screen_state.cpp"
