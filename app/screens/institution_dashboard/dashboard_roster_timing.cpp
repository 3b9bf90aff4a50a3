/*
 * Keeps the roster's time grid in step with its timetable profile, and its cloud watch in step
 * with the selected day. The first load and the periodic refresh both end in
 * applyRosterTimingFromProfile, which updates the grid, rebinds the day watch and reloads the
 * roster. Profile saves pass through the timetable controller. Much of this runs as coroutines, so
 * the object is held in a QPointer across suspensions and flags or counters keep overlapping runs
 * apart.
 */
#include "screens/institution_dashboard/dashboard_roster.h"

#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/app_exception.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/sync_scope.h"
#include "features/centre/dashboard/services/institution_dashboard_facade.h"
#include "features/centre/dashboard/services/roster_day_watch.h"

#include <QPointer>

// The roster's timing profile: the first timetable load, the periodic timetable refresh, saving
// a profile, the one-time rewrite of old slot-session keys, and the binding of the day shown to
// its cloud changes.

void DashboardRoster::queueInitialTimetableLoad()
{
    if (m_initialTimetableLoadQueued)
        return;
    // Raised before the callback is queued, so a second call made before the frame ends adds no
    // second load.
    m_initialTimetableLoadQueued = true;
    m_state.afterFrame([this] { ErrorZone::launch(runInitialTimetableLoad(), this); });
}

QCoro::Task<> DashboardRoster::runInitialTimetableLoad()
{
    QPointer<DashboardRoster> self(this);
    // The periodic refresh waits its interval after this first load.
    m_timetableRefreshPolicy.mark(timetableRefreshScope());
    InstitutionTimetableController *controller = m_state.timetableController();
    if (!controller)
        co_return; // The controller's arrival is followed by its own loading states.
    co_await controller->loadInitial();
    if (!self)
        co_return;
    co_await applyRosterTimingFromProfile(InstitutionDashboardState::rosterTimingProfile(m_state.timetableState()),
                                          true);
}

// With reload false only the grid is updated; with true the day watch is rebound and the roster
// reloaded as well, even when the grid is unchanged.
QCoro::Task<> DashboardRoster::applyRosterTimingFromProfile(std::optional<TimetableProfile> profile, bool reload)
{
    if (!m_state.isMounted() || !profile)
        co_return;
    queueLegacyRosterSessionAssignmentMigration(*profile);

    const QString start = m_state.normalizeRosterStartTime(profile->startTime);
    const qint64 minutes = clampRosterSlotLength(profile->durationMinutes);
    const QList<QDateTime> daySlots = m_state.buildDaySlots(m_state.selectedDay(), profile);
    // Sizes are compared first, which keeps at(i) within both lists. Only the time of day counts,
    // so slots at 09:00 and 09:30 on another date are the same grid and cause no update.
    bool gridChanged = daySlots.size() != m_state.daySlots().size();
    for (int i = 0; !gridChanged && i < daySlots.size(); ++i)
        gridChanged = daySlots.at(i).time() != m_state.daySlots().at(i).time();
    if (start != m_state.rosterStartTime() || minutes != m_state.rosterSlotLengthMinutes() || gridChanged) {
        m_state.setRosterTiming(start, minutes, daySlots);
        Q_EMIT m_state.changed();
    }
    if (!reload)
        co_return;
    bindScheduleDayStream();
    // While another load is running the reload is queued to follow it, so the two do not overlap.
    if (m_rosterLoading || m_state.initialDataLoading())
        m_state.queueRosterRefreshAfterStudents();
    else
        co_await loadRoster(false);
}

// Joins sync scope, session revision and franchise, so a change in one of them gives a different
// key. Scope "a", revision 3 and franchise "f" give "a:3:f"; with no scope it is ":3:f". The first
// load marks the policy with this same key.
QString DashboardRoster::timetableRefreshScope() const
{
    return currentSyncScope().value_or(QString()) + QLatin1Char(':') + QString::number(SessionScopeChanges::revision())
        + QLatin1Char(':') + m_state.franchiseId();
}

QCoro::Task<> DashboardRoster::refreshTimetableProfilesIfDue(bool force)
{
    // These conditions hold even when force is true, since force is passed only to the policy
    // below. A refresh therefore does not start while roster saves are pending or another refresh
    // is running.
    if (!m_state.dashboardVisible() || m_pendingRosterSaves > 0 || m_state.initialDataLoading()
        || m_timetableRefreshing)
        co_return;
    if (!m_timetableRefreshPolicy.take(timetableRefreshScope(), force))
        co_return;
    InstitutionTimetableController *controller = m_state.timetableController();
    if (!controller)
        co_return;
    QPointer<DashboardRoster> self(this);
    QPointer<InstitutionTimetableController> guard(controller);
    m_timetableRefreshing = true;
    try {
        const bool profilesChanged = co_await controller->refreshProfilesFromCloud();
        bool spacesChanged = false;
        // Either object may have been destroyed during the first fetch, so both are checked before
        // the controller is used again.
        if (self && guard)
            spacesChanged = co_await controller->refreshTeachingSpacesAndSessionsFromCloud();
        if (self && m_state.isMounted() && (profilesChanged || spacesChanged))
            co_await applyRosterTimingFromProfile(
                InstitutionDashboardState::rosterTimingProfile(m_state.timetableState()), true);
    } catch (...) {
        // The flag must come down on failure too, otherwise every later call would return at the
        // first check. The error still goes on to the caller.
        if (self)
            m_timetableRefreshing = false;
        throw;
    }
    if (self)
        m_timetableRefreshing = false;
}

TimetableProfile DashboardRoster::profileForSaving(const InstitutionTimetableState &state, const QString &profileId,
                                                   TimetableProfileChanges given) const
{
    // The changes are laid over the roster's timing profile for a roster id, and over the active
    // profile for other ids. With neither present, a new profile carrying the id and the current
    // user's slug is the base.
    std::optional<TimetableProfile> base = InstitutionDashboardState::isRosterProfileId(profileId.trimmed())
        ? InstitutionDashboardState::rosterTimingProfile(state)
        : state.activeProfile();
    if (!base) {
        TimetableProfile fallback;
        fallback.profileId = profileId;
        fallback.therapistSlug = m_state.currentUserSlug();
        base = fallback;
    }
    // The requested id replaces whatever id came with the changes.
    given.profileId = profileId;
    return base->copyWith(given);
}

QCoro::Task<TimetableProfile> DashboardRoster::saveTimetableProfile(TimetableProfile profile)
{
    InstitutionTimetableController *controller = m_state.timetableController();
    if (!controller)
        throw StateError(QStringLiteral("The timetable is not ready yet."));
    QPointer<DashboardRoster> self(this);
    QPointer<InstitutionTimetableController> guard(controller);
    const TimetableProfile saved = co_await controller->saveRosterTime(std::move(profile));
    // The second test of self is needed because hasPendingSaves() suspends as well. The saved
    // profile is returned whether or not the message is shown.
    if (self && guard && co_await controller->hasPendingSaves() && self)
        m_state.showDashboardSnackBar(QStringLiteral("Timetable saved on this device. Waiting to sync online."));
    co_return saved;
}

void DashboardRoster::queueLegacyRosterSessionAssignmentMigration(const TimetableProfile &profile)
{
    const QString id = profile.profileId.trimmed();
    if (id.isEmpty() || m_scannedRosterProfileIds.contains(id))
        return;
    // Recorded before the keys are examined, so later calls with this id return early. A key
    // containing '|' already has the new form, and an empty key list counts as all new, so nothing
    // is queued for it.
    m_scannedRosterProfileIds.insert(id);
    const QStringList keys = profile.slotSessionAssignments.keys();
    if (std::all_of(keys.cbegin(), keys.cend(), [](const QString &key) { return key.contains(QLatin1Char('|')); }))
        return;
    m_state.afterFrame([this, profile] { ErrorZone::launch(migrateLegacyRosterSessionAssignments(profile), this); });
}

QCoro::Task<> DashboardRoster::migrateLegacyRosterSessionAssignments(TimetableProfile profile)
{
    // The profile as it stands when the rewrite runs: a save made since it was queued (a slot's
    // session picked meanwhile) is kept, never overwritten by the older copy.
    for (const TimetableProfile &current : m_state.timetableState().profiles) {
        if (current.profileId.trimmed() == profile.profileId.trimmed()) {
            profile = current;
            break;
        }
    }
    const QStringList keys = profile.slotSessionAssignments.keys();
    // Tested again because the profile picked up above may already have its keys in the new form.
    if (std::all_of(keys.cbegin(), keys.cend(), [](const QString &key) { return key.contains(QLatin1Char('|')); }))
        co_return;
    QMap<QString, QString> rewritten;
    for (auto it = profile.slotSessionAssignments.cbegin(); it != profile.slotSessionAssignments.cend(); ++it) {
        const QString key = it.key().trimmed();
        const QString value = it.value().trimmed();
        if (key.isEmpty() || value.isEmpty())
            continue;
        // An old key carries no day, so it is tied to the day selected when this runs. Blank keys
        // and values are dropped; if two keys come out equal, the later one in the map's order
        // stands.
        rewritten.insert(
            key.contains(QLatin1Char('|')) ? key : rosterSlotSessionAssignmentKey(m_state.selectedDay(), key), value);
    }
    // The fields are copied from the profile being rewritten because profileForSaving chooses its
    // own base, which may be a different profile.
    TimetableProfileChanges own;
    own.startTime = profile.startTime;
    own.durationMinutes = profile.durationMinutes;
    own.specialSessions = profile.specialSessions;
    own.classSessionColour = profile.classSessionColour;
    own.teachingSpaceSlug = profile.teachingSpaceSlug;
    own.teachingSpaceName = profile.teachingSpaceName;
    own.teachingSpaceCapacity = profile.teachingSpaceCapacity;
    own.teachingSpaceColour = profile.teachingSpaceColour;
    own.therapistSlug = profile.therapistSlug;
    own.classSessionSlug = profile.classSessionSlug;
    own.classSessionName = profile.classSessionName;
    own.classSessionCode = profile.classSessionCode;
    own.languageKey = profile.languageKey;
    own.levelCode = profile.levelCode;
    own.slotSessionAssignments = rewritten;
    try {
        co_await saveTimetableProfile(profileForSaving(m_state.timetableState(), profile.profileId, own));
    } catch (...) {
        qCWarning(lcRoster).noquote() << QStringLiteral("⚠️ legacy roster session assignment migration failed: ")
                + describeError(std::current_exception());
    }
}

// Returns without waiting for the new watch, so a caller can go on to load the roster while the
// old one is still being cancelled.
void DashboardRoster::bindScheduleDayStream()
{
    ErrorZone::launch(rebindScheduleDayStream(), this);
}

QCoro::Task<> DashboardRoster::rebindScheduleDayStream()
{
    QPointer<DashboardRoster> self(this);
    // Tells overlapping rebinds apart. If call 1 is waiting on cancel() when call 2 starts, call 2
    // finds no subscription left and binds at once; call 1 then resumes, sees 1 against 2 and
    // leaves the newer watch in place.
    const int generation = ++m_dayStreamGeneration;
    if (std::unique_ptr<RosterDayWatch> previous = std::move(m_dayStreamSubscription)) {
        RosterDayWatch *watch = previous.get();
        // Disconnected before the cancel, so rows arriving while it finishes do not reach the
        // handler. The local pointer owns the old watch until cancel() completes.
        QObject::disconnect(watch, nullptr, this, nullptr);
        co_await watch->cancel();
    }
    if (!self || m_state.isDisposed() || generation != m_dayStreamGeneration)
        co_return;
    // Day, space and scope are read after the wait, so they describe the selection at binding
    // time, and are stored beside the watch they belong to.
    m_dayStreamDay = selectedDayIso();
    m_dayStreamSpace = activeScheduleTeachingSpaceSlug();
    m_dayStreamScope = currentSyncScope();
    m_dayStreamSubscription = m_state.facade().watchScheduleDayFromCloud(m_dayStreamDay, m_state.franchiseId());
    if (RosterDayWatch *watch = m_dayStreamSubscription.get())
        connect(watch, &RosterDayWatch::rowsChanged, this, &DashboardRoster::handleScheduleDayEvent);
}
