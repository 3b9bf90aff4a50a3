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

void InstitutionDashboardState::queueInitialTimetableLoad()
{
    if (m_initialTimetableLoadQueued)
        return;
    m_initialTimetableLoadQueued = true;
    afterFrame([this] { ErrorZone::launch(runInitialTimetableLoad(), this); });
}

QCoro::Task<> InstitutionDashboardState::runInitialTimetableLoad()
{
    QPointer<InstitutionDashboardState> self(this);
    // The periodic refresh waits its interval after this first load.
    m_timetableRefreshPolicy.mark(timetableRefreshScope());
    InstitutionTimetableController *controller = timetableController();
    if (!controller)
        co_return; // The controller's arrival is followed by its own loading states.
    co_await controller->loadInitial();
    if (!self)
        co_return;
    co_await applyRosterTimingFromProfile(rosterTimingProfile(timetableState()), true);
}

void InstitutionDashboardState::followTimetableController()
{
    if (m_disposed || !m_timetableHandle)
        return;
    const TimetableControllerPtr *held = m_timetableHandle->value().valueOrNull();
    InstitutionTimetableController *controller = held ? held->get() : nullptr;
    if (controller == m_followedTimetableController)
        return;
    disconnect(m_timetableStateConnection);
    m_followedTimetableController = controller;
    if (!controller)
        return;
    m_timetableWasLoading = controller->state().loading;
    m_timetableStateConnection = connect(controller, &InstitutionTimetableController::stateChanged, this,
                                         &InstitutionDashboardState::timetableStateChanged);
    Q_EMIT changed();
}

void InstitutionDashboardState::timetableStateChanged(const InstitutionTimetableState &state)
{
    if (m_disposed)
        return;
    const bool finishedLoading = m_timetableWasLoading && !state.loading;
    m_timetableWasLoading = state.loading;
    Q_EMIT changed();
    if (finishedLoading)
        afterFrame([this] {
            ErrorZone::launch(applyRosterTimingFromProfile(rosterTimingProfile(timetableState()), true), this);
        });
}

QCoro::Task<> InstitutionDashboardState::applyRosterTimingFromProfile(std::optional<TimetableProfile> profile, bool reload)
{
    if (!isMounted() || !profile)
        co_return;
    queueLegacyRosterSessionAssignmentMigration(*profile);

    const QString start = normalizeRosterStartTime(profile->startTime);
    const qint64 minutes = clampRosterSlotLength(profile->durationMinutes);
    const QList<QDateTime> daySlots = buildDaySlots(m_selectedDay, profile);
    bool gridChanged = daySlots.size() != m_slots.size();
    for (int i = 0; !gridChanged && i < daySlots.size(); ++i)
        gridChanged = daySlots.at(i).time() != m_slots.at(i).time();
    if (start != m_rosterStartTime || minutes != m_rosterSlotLength || gridChanged) {
        m_rosterStartTime = start;
        m_rosterSlotLength = minutes;
        if (m_exactSlots.isEmpty())
            m_slots = daySlots;
        Q_EMIT changed();
    }
    if (!reload)
        co_return;
    bindScheduleDayStream();
    if (m_rosterLoading || m_initialDataLoading)
        queueRosterRefreshAfterStudents();
    else
        co_await loadRoster(false);
}

QString InstitutionDashboardState::timetableRefreshScope() const
{
    return currentSyncScope().value_or(QString()) + QLatin1Char(':') + QString::number(SessionScopeChanges::revision())
        + QLatin1Char(':') + m_franchiseId;
}

QCoro::Task<> InstitutionDashboardState::refreshTimetableProfilesIfDue(bool force)
{
    if (!dashboardVisible() || m_pendingRosterSaves > 0 || m_initialDataLoading || m_timetableRefreshing)
        co_return;
    if (!m_timetableRefreshPolicy.take(timetableRefreshScope(), force))
        co_return;
    InstitutionTimetableController *controller = timetableController();
    if (!controller)
        co_return;
    QPointer<InstitutionDashboardState> self(this);
    QPointer<InstitutionTimetableController> guard(controller);
    m_timetableRefreshing = true;
    try {
        const bool profilesChanged = co_await controller->refreshProfilesFromCloud();
        bool spacesChanged = false;
        if (self && guard)
            spacesChanged = co_await controller->refreshTeachingSpacesAndSessionsFromCloud();
        if (self && isMounted() && (profilesChanged || spacesChanged))
            co_await applyRosterTimingFromProfile(rosterTimingProfile(timetableState()), true);
    } catch (...) {
        if (self)
            m_timetableRefreshing = false;
        throw;
    }
    if (self)
        m_timetableRefreshing = false;
}

TimetableProfile InstitutionDashboardState::profileForSaving(const InstitutionTimetableState &state,
                                                            const QString &profileId,
                                                            TimetableProfileChanges given) const
{
    std::optional<TimetableProfile> base =
        isRosterProfileId(profileId.trimmed()) ? rosterTimingProfile(state) : state.activeProfile();
    if (!base) {
        TimetableProfile fallback;
        fallback.profileId = profileId;
        fallback.therapistSlug = currentUserSlug();
        base = fallback;
    }
    given.profileId = profileId;
    return base->copyWith(given);
}

QCoro::Task<TimetableProfile> InstitutionDashboardState::saveTimetableProfile(TimetableProfile profile)
{
    InstitutionTimetableController *controller = timetableController();
    if (!controller)
        throw StateError(QStringLiteral("The timetable is not ready yet."));
    QPointer<InstitutionDashboardState> self(this);
    QPointer<InstitutionTimetableController> guard(controller);
    const TimetableProfile saved = co_await controller->saveRosterTime(std::move(profile));
    if (self && guard && co_await controller->hasPendingSaves() && self)
        showDashboardSnackBar(QStringLiteral("Timetable saved on this device. Waiting to sync online."));
    co_return saved;
}

void InstitutionDashboardState::queueLegacyRosterSessionAssignmentMigration(const TimetableProfile &profile)
{
    const QString id = profile.profileId.trimmed();
    if (id.isEmpty() || m_scannedRosterProfileIds.contains(id))
        return;
    m_scannedRosterProfileIds.insert(id);
    const QStringList keys = profile.slotSessionAssignments.keys();
    if (std::all_of(keys.cbegin(), keys.cend(), [](const QString &key) { return key.contains(QLatin1Char('|')); }))
        return;
    afterFrame([this, profile] { ErrorZone::launch(migrateLegacyRosterSessionAssignments(profile), this); });
}

QCoro::Task<> InstitutionDashboardState::migrateLegacyRosterSessionAssignments(TimetableProfile profile)
{
    // The profile as it stands when the rewrite runs: a save made since it was queued (a slot's
    // session picked meanwhile) is kept, never overwritten by the older copy.
    for (const TimetableProfile &current : timetableState().profiles) {
        if (current.profileId.trimmed() == profile.profileId.trimmed()) {
            profile = current;
            break;
        }
    }
    const QStringList keys = profile.slotSessionAssignments.keys();
    if (std::all_of(keys.cbegin(), keys.cend(), [](const QString &key) { return key.contains(QLatin1Char('|')); }))
        co_return;
    QMap<QString, QString> rewritten;
    for (auto it = profile.slotSessionAssignments.cbegin(); it != profile.slotSessionAssignments.cend(); ++it) {
        const QString key = it.key().trimmed();
        const QString value = it.value().trimmed();
        if (key.isEmpty() || value.isEmpty())
            continue;
        rewritten.insert(key.contains(QLatin1Char('|')) ? key : rosterSlotSessionAssignmentKey(m_selectedDay, key), value);
    }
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
        co_await saveTimetableProfile(profileForSaving(timetableState(), profile.profileId, own));
    } catch (...) {
        qCWarning(lcRoster).noquote() << QStringLiteral("⚠️ legacy roster session assignment migration failed: ")
                + describeError(std::current_exception());
    }
}

void InstitutionDashboardState::bindScheduleDayStream()
{
    ErrorZone::launch(rebindScheduleDayStream(), this);
}

QCoro::Task<> InstitutionDashboardState::rebindScheduleDayStream()
{
    QPointer<InstitutionDashboardState> self(this);
    const int generation = ++m_dayStreamGeneration;
    if (std::unique_ptr<RosterDayWatch> previous = std::move(m_dayStreamSubscription)) {
        RosterDayWatch *watch = previous.get();
        QObject::disconnect(watch, nullptr, this, nullptr);
        co_await watch->cancel();
    }
    if (!self || m_disposed || generation != m_dayStreamGeneration)
        co_return;
    m_dayStreamDay = selectedDayIso();
    m_dayStreamSpace = activeScheduleTeachingSpaceSlug();
    m_dayStreamScope = currentSyncScope();
    m_dayStreamSubscription = m_facade->watchScheduleDayFromCloud(m_dayStreamDay, m_franchiseId);
    if (RosterDayWatch *watch = m_dayStreamSubscription.get())
        connect(watch, &RosterDayWatch::rowsChanged, this, &InstitutionDashboardState::handleScheduleDayEvent);
}
