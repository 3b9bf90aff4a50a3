/*
 * Runs the centre dashboard's shared state from the page's construction to its closing.
 * Construction makes the tab controllers, then binds streams, queues the first data load behind
 * the current frame and starts three periodic timers. Work is launched as coroutines that check
 * after each wait whether the state still exists, and changed() tells the page and tabs to follow.
 * Closing the page or destroying the state leads to one dispose(), which stops the timers and
 * drops the connections.
 */
#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "backend/api/node_api_client.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "data/database/db_values.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/centre/dashboard/services/roster_day_watch.h"
#include "screens/story_builder/story_builder_screen.h"
#include "core/utils/json_read.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

namespace {
// The order must match the Tab enum, as the constructor appends the targets in this order and they
// are looked up by tab index. The names become target keys, such as "rosterTabButton" and
// "rosterTabBody".
constexpr const char *kDashboardTabNames[InstitutionDashboardState::kTabCount] = {
    "rosterTab", "studentsTab", "catchupTab", "reportCardTab", "uploadStoriesTab",
};

// A value of the centre record, when the record holds one.
std::optional<QString> centreRecordText(const QVariantMap &record, const QString &key)
{
    const auto found = record.constFind(key);
    // A missing key and a stored none value give the same result, so lookUpCentre() keeps the name
    // or avatar it already has in both cases.
    if (found == record.constEnd() || dbvalues::isNone(*found))
        return std::nullopt;
    return textOf(*found);
}
} // namespace

InstitutionDashboardState::InstitutionDashboardState(QString franchiseId, QString franchiseName,
                                                     QString franchiseAvatar, InstitutionDashboardOptions options,
                                                     QWidget *page)
    : QObject(page)
    , m_page(page)
    , m_options(std::move(options))
    , m_viewFranchiseId(std::move(franchiseId))
    , m_viewFranchiseName(std::move(franchiseName))
    , m_viewFranchiseAvatar(std::move(franchiseAvatar))
    , m_selectedDay(Clock::now())
    , m_facade(std::make_unique<InstitutionDashboardFacade>())
    , m_nodeApi(std::make_unique<NodeApiClient>())
    , m_tourTargets(DashboardTourTargets::create())
{
    setObjectName(QStringLiteral("institutionDashboardState"));
    for (const char *name : kDashboardTabNames) {
        m_tabButtonTargets.append(CoachmarkTargetKey::create(QString::fromLatin1(name) + QStringLiteral("Button")));
        m_tabBodyTargets.append(CoachmarkTargetKey::create(QString::fromLatin1(name) + QStringLiteral("Body")));
    }
    // The controllers receive a reference to this state, and initState() calls several of them, so
    // all must exist before it runs.
    m_studentsProviders = new InstitutionStudentsProviders(this);
    m_roster = std::make_unique<DashboardRoster>(*this);
    m_tours = std::make_unique<DashboardTours>(*this);
    m_dashboardStudents = std::make_unique<DashboardStudents>(*this);
    m_catchups = std::make_unique<DashboardCatchups>(*this);
    m_reportCards = std::make_unique<DashboardReportCards>(*this);
    m_timetableSetup = std::make_unique<DashboardTimetableSetup>(*this);
    m_weeklyRoster = std::make_unique<DashboardWeeklyRoster>(*this);
    initState();
}

InstitutionDashboardState::~InstitutionDashboardState()
{
    // Members are destroyed only after this body, so dispose() can still reach the controllers. It
    // returns at once if the page's closing already ran it.
    dispose();
}

void InstitutionDashboardState::initState()
{
    listenToInstitutionNotificationsOpened();
    createPushInboxBinding();
    m_dashboardStudents->resetStudentsTab();
    // Queued ahead of the full load, so the read of cached learners starts first and the Students
    // tab need not wait for the longer sequence.
    afterFrame([this] { ErrorZone::launch(m_dashboardStudents->seedStudentsFromLocalCache(), this); });
    afterFrame([this] { ErrorZone::launch(ensureInitialDashboardDataLoaded(), this); });
    m_roster->queueInitialTimetableLoad();
    // The values given to the page serve as the starting point; route arguments may replace the
    // centre id later, and lookUpCentre() the name and avatar.
    m_centreName = m_viewFranchiseName;
    m_centreAvatar = m_viewFranchiseAvatar;
    m_franchiseId = m_viewFranchiseId;
    m_dashboardStudents->bindRosterStudentsStream();
    timetableController();
    m_roster->bindScheduleDayStream();
    // The Students tab's search box and the tab view are the page's widgets; the state keeps the
    // selected tab.
    m_slots = buildDaySlots(m_selectedDay);

    m_clockTimer = new QTimer(this);
    m_clockTimer->setInterval(m_options.clockPeriod);
    connect(m_clockTimer, &QTimer::timeout, this, &InstitutionDashboardState::clockTick);
    m_clockTimer->start();
    // Drains once right away, because the timer first fires after a full period, 30 seconds by
    // default.
    ErrorZone::launch(m_facade->drainPending(), this);
    m_outboxTimer = new QTimer(this);
    m_outboxTimer->setInterval(m_options.outboxPeriod);
    connect(m_outboxTimer, &QTimer::timeout, this, &InstitutionDashboardState::outboxTick);
    m_outboxTimer->start();

    afterFrame([this] { ErrorZone::launch(refreshCentreActivity(), this); });
    m_activityTimer = new QTimer(this);
    m_activityTimer->setInterval(m_options.activityPeriod);
    connect(m_activityTimer, &QTimer::timeout, this, &InstitutionDashboardState::activityTick);
    m_activityTimer->start();

    m_tours->initControllerIfNeeded();
    afterFrame([this] { m_tours->startOnboardingIfNeeded(); });

    // A plain QCoreApplication (logic tests) has no lifecycle to follow.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        m_lifecycleConnection = connect(gui, &QGuiApplication::applicationStateChanged, this,
                                        &InstitutionDashboardState::didChangeAppLifecycleState);
}

void InstitutionDashboardState::dispose()
{
    // Both the navigator's stack change and the destructor lead here, so a second call must do
    // nothing.
    if (m_disposed)
        return;
    // Set before the teardown, so isMounted() is already false for anything the steps below set
    // off.
    m_disposed = true;
    disconnect(m_inboxOpenedConnection);
    if (m_pushInboxBinding)
        m_pushInboxBinding->dispose();
    m_dashboardStudents->unbindRosterStudentsStream();
    m_roster->dispose();
    disconnect(m_timetableStateConnection);
    disconnect(m_timetableHandleConnection);
    if (m_activityTimer)
        m_activityTimer->stop();
    if (m_clockTimer)
        m_clockTimer->stop();
    if (m_outboxTimer)
        m_outboxTimer->stop();
    disconnect(m_lifecycleConnection);
    disconnect(m_navigatorConnection);
}

QWidget *InstitutionDashboardState::pageWidget() const
{
    return static_cast<QWidget *>(m_page.data());
}

// Climbs from the page until the parent is a Navigator and returns that direct child. With a page
// inside a wrapper inside a navigator, the result is the wrapper, which is what the navigator's
// stack holds. Without a navigator above, the climb ends in null.
QWidget *InstitutionDashboardState::routePage() const
{
    QWidget *at = pageWidget();
    while (at && !qobject_cast<Navigator *>(at->parentWidget()))
        at = at->parentWidget();
    return at;
}

bool InstitutionDashboardState::isMounted() const
{
    const QWidget *page = pageWidget();
    return !m_disposed && page && Navigator::isMounted(page);
}

bool InstitutionDashboardState::dashboardVisible() const
{
    if (!isMounted())
        return false;
    QWidget *page = routePage();
    Navigator *navigator = page ? Navigator::of(page) : nullptr;
    if (!navigator || navigator->topPage() != page)
        return false;
    // Until the application reports its first state, it counts as active; otherwise refreshes
    // would be held back from the start.
    return !m_lifecycleState || *m_lifecycleState == Qt::ApplicationActive;
}

void InstitutionDashboardState::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    // An unset optional differs from every state, so the first report always passes, and repeated
    // ones do not cause a redraw.
    if (m_lifecycleState == state)
        return;
    m_lifecycleState = state;
    // What the page may show depends on it (the Catch up tab stops watching in the background).
    Q_EMIT changed();
}

void InstitutionDashboardState::afterFrame(std::function<void()> callback)
{
    // Queued behind the current frame; the context drops it when the state goes first.
    QMetaObject::invokeMethod(
        this,
        [this, callback = std::move(callback)] {
            // The context object covers a deleted state; this test covers one that still exists
            // but whose page was closed before the callback's turn.
            if (isMounted())
                callback();
        },
        Qt::QueuedConnection);
}

void InstitutionDashboardState::notePeriodicStep(const QString &step)
{
    if (m_options.periodicStepStarted)
        m_options.periodicStepStarted(step);
}

void InstitutionDashboardState::clockTick()
{
    if (!isMounted())
        return;
    // The signal only moves the current-slot mark, so it is skipped unless today's roster is
    // really on screen.
    if (dashboardVisible() && m_selectedTab == rosterTab && isViewingToday())
        Q_EMIT rosterClockChanged();
    // Each of these applies its own visibility and due rules.
    notePeriodicStep(QStringLiteral("refreshAuthoritativeRosterIfDue"));
    ErrorZone::launch(m_roster->refreshAuthoritativeRosterIfDue(), this);
    notePeriodicStep(QStringLiteral("refreshTimetableProfilesIfDue"));
    ErrorZone::launch(m_roster->refreshTimetableProfilesIfDue(), this);
    if (m_selectedTab == catchupTab) {
        notePeriodicStep(QStringLiteral("refreshLiveRosterSignals"));
        ErrorZone::launch(m_roster->refreshLiveRosterSignals(), this);
    }
}

void InstitutionDashboardState::outboxTick()
{
    if (!isMounted())
        return;
    notePeriodicStep(QStringLiteral("drainPending"));
    ErrorZone::launch(m_facade->drainPending(), this);
}

void InstitutionDashboardState::activityTick()
{
    if (m_disposed)
        return;
    notePeriodicStep(QStringLiteral("refreshCentreActivity"));
    ErrorZone::launch(refreshCentreActivity(), this);
}

// Lets the route's "franchiseId" argument override the centre the page was built with. Missing
// arguments, arguments that are not an object and an absent id all leave the present centre as it
// is.
void InstitutionDashboardState::didChangeDependencies()
{
    QWidget *page = routePage();
    Navigator *navigator = page ? Navigator::of(page) : nullptr;
    if (!navigator || m_disposed)
        return;
    const QVariant arguments = navigator->settingsOf(page).arguments;
    if (!arguments.isValid())
        return;
    const QJsonValue map = QJsonValue::fromVariant(arguments);
    if (!map.isObject())
        return;
    const QJsonValue value = map.toObject().value(QStringLiteral("franchiseId"));
    if (!json::isPresent(value))
        return;

    const QString id = textOf(value);
    if (id != m_franchiseId) {
        m_franchiseId = id;
        Q_EMIT changed();
    }
    // Repeated calls with the same id stop here. The id is remembered before the lookup is
    // launched, so one lookup and one reload run per newly given id, and lookUpCentre() can tell
    // whether its own id is still the latest.
    if (m_lookedUpFranchiseId == id)
        return;
    m_lookedUpFranchiseId = id;
    ErrorZone::launch(lookUpCentre(id), this);
    // Forced, because the load queued by initState() may already have completed and would
    // otherwise turn this one away.
    afterFrame([this] { ErrorZone::launch(ensureInitialDashboardDataLoaded(true), this); });
}

void InstitutionDashboardState::followNavigator()
{
    QWidget *page = routePage();
    Navigator *navigator = page ? Navigator::of(page) : nullptr;
    // A valid connection means the navigator is already followed; connecting again would run the
    // handler twice per change.
    if (!navigator || m_navigatorConnection || m_disposed)
        return;
    // The page is closed when its navigator lets it go, before it is deleted.
    m_navigatorConnection = connect(navigator, &Navigator::stackChanged, this, [this] {
        if (!isMounted())
            dispose();
    });
}

QCoro::Task<> InstitutionDashboardState::lookUpCentre(QString id)
{
    QPointer<InstitutionDashboardState> self(this);
    const std::optional<QVariantMap> record = co_await m_facade->getFranchiseById(id);
    // A later centre id asked meanwhile has the last word.
    if (!self || !record || !isMounted() || m_lookedUpFranchiseId != id)
        co_return;
    if (const std::optional<QString> name = centreRecordText(*record, QStringLiteral("name")))
        m_centreName = *name;
    if (const std::optional<QString> avatar = centreRecordText(*record, QStringLiteral("avatar")))
        m_centreAvatar = *avatar;
    Q_EMIT changed();
}

QCoro::Task<> InstitutionDashboardState::ensureInitialDashboardDataLoaded(bool force)
{
    // The two marks differ: force passes over a completed load but not over a running one, so two
    // loads never interleave.
    if (m_initialDataLoading || (m_initialDataLoaded && !force))
        co_return;
    // Set before the first wait, so a second request in the same turn is skipped.
    m_initialDataLoading = true;
    QPointer<InstitutionDashboardState> self(this);
    bool loaded = false;
    try {
        if (m_options.beforeInitialLoad) {
            co_await m_options.beforeInitialLoad();
            // Repeated after each wait below, because the state may be deleted while a step is
            // suspended and the next line would read its members.
            if (!self)
                co_return;
        }
        co_await m_roster->seedFromKestrovaContract();
        if (!self)
            co_return;
        co_await m_dashboardStudents->loadStudentsByFranchise();
        if (!self)
            co_return;
        // Launched and not awaited, so the roster and catch-ups load from what is at hand without
        // waiting for the cloud.
        ErrorZone::launch(syncStudentsAfterLogin(), this);
        co_await m_roster->loadRoster(false, true);
        if (!self)
            co_return;
        co_await m_catchups->load();
        if (!self)
            co_return;
        loaded = true;
    } catch (...) {
        // Not reported: what the earlier steps loaded stays, and a forced request tries again.
    }
    if (!self)
        co_return;
    // Set only when every step finished, so after a failed first load the guard at the top lets a
    // later call through. The loading mark is cleared in either case.
    if (loaded)
        m_initialDataLoaded = true;
    m_initialDataLoading = false;
}

QCoro::Task<> InstitutionDashboardState::syncStudentsAfterLogin()
{
    // Copied into the coroutine before the wait. Nothing after it touches a member, which is why
    // this method needs no check that the state still exists.
    const QString franchiseId = m_viewFranchiseId;
    try {
        co_await m_facade->syncStudentsForFranchise(franchiseId);
    } catch (...) {
        qCWarning(lcInstitution).noquote()
            << QStringLiteral("⚠️ login roster sync failed: ") + describeError(std::current_exception());
    }
}

void InstitutionDashboardState::selectTab(int index)
{
    // An index outside 0 to 4 is ignored and the present tab stays.
    if (index < 0 || index >= kTabCount)
        return;
    m_selectedTab = index;
    // Sent even when the same tab is chosen again. The Catch up section listens to it and starts a
    // waiting read once its tab is selected.
    Q_EMIT changed();
}

void InstitutionDashboardState::showDashboardSnackBar(const QString &text)
{
    if (!isMounted())
        return;
    if (Navigator *navigator = Navigator::of(routePage()))
        navigator->showSnackBar(text);
}

void InstitutionDashboardState::openStoryBuilder()
{
    QWidget *page = routePage();
    Navigator *navigator = page ? Navigator::of(page) : nullptr;
    if (!navigator || !isMounted())
        return;
    // Launched without waiting, so the method returns while the pushed screen is still open.
    ErrorZone::launch(navigator->push(new StoryBuilderScreen(m_viewFranchiseId)), this);
}
