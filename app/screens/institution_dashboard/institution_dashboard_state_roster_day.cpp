#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/clock.h"

// The roster day: its timing, its slots, the contract seed and the due refreshes.

QList<QDateTime> InstitutionDashboardState::buildDaySlots(const QDateTime &day,
                                                          const std::optional<TimetableProfile> &timingProfile) const
{
    const QList<RosterSpecialSessionAt> breaks =
        specialSessionsForDay(day, timingProfile ? timingProfile : rosterTimingProfile(timetableState()));
    return buildRosterDaySlots(day.date(), effectiveRosterStartTime(timingProfile), effectiveRosterSlotLength(timingProfile),
                               breaks);
}

InstitutionTimetableController *InstitutionDashboardState::timetableController()
{
    if (!m_timetableHandle || m_timetableHandle->key() != m_franchiseId) {
        m_timetableHandle = timetableControllerProvider(m_franchiseId);
        // A new account replaces the controller: the state follows the new one.
        disconnect(m_timetableHandleConnection);
        m_timetableHandleConnection = connect(m_timetableHandle.get(), &AutoDisposeEntryBase::changed, this,
                                              [this] { followTimetableController(); });
        followTimetableController();
    }
    const TimetableControllerPtr *controller = m_timetableHandle->value().valueOrNull();
    return controller ? controller->get() : nullptr;
}

InstitutionTimetableState InstitutionDashboardState::timetableState() const
{
    if (!m_timetableHandle)
        return {};
    const TimetableControllerPtr *controller = m_timetableHandle->value().valueOrNull();
    return controller && *controller ? (*controller)->state() : InstitutionTimetableState();
}

QList<RosterSpecialSessionAt> InstitutionDashboardState::specialSessionsForDay(
    const QDateTime &day, const std::optional<TimetableProfile> &profile) const
{
    return ::specialSessionsForDay(day.date(), profile ? profile : rosterTimingProfile(timetableState()),
                                   m_rosterStartTime);
}

QString InstitutionDashboardState::normalizeRosterStartTime(const QString &text) const
{
    return ::normalizeRosterStartTime(text, m_rosterStartTime);
}

QString InstitutionDashboardState::effectiveRosterStartTime(const std::optional<TimetableProfile> &profile) const
{
    return profile ? normalizeRosterStartTime(profile->startTime) : m_rosterStartTime;
}

qint64 InstitutionDashboardState::effectiveRosterSlotLength(const std::optional<TimetableProfile> &profile) const
{
    return profile ? clampRosterSlotLength(profile->durationMinutes) : m_rosterSlotLength;
}

std::optional<TimetableProfile> InstitutionDashboardState::rosterTimingProfile(const InstitutionTimetableState &state)
{
    return ::rosterTimingProfile(state);
}

bool InstitutionDashboardState::isRosterProfileId(const QString &profileId)
{
    return isRosterTimingProfileId(profileId);
}

QString InstitutionDashboardState::slotTimeString(int index) const
{
    if (index >= 0 && index < m_exactSlots.size())
        return m_exactSlots.at(index)->label;
    return rosterClockLabel(m_slots.value(index));
}

QString InstitutionDashboardState::rosterSlotSessionAssignmentKey(const QDateTime &day, const QString &slot)
{
    return ::rosterSlotSessionAssignmentKey(day.date(), slot);
}

QString InstitutionDashboardState::selectedDayIso() const
{
    return isoDate(m_selectedDay);
}

QString InstitutionDashboardState::activeRosterTeachingSpaceSlug(const std::optional<InstitutionTimetableState> &state) const
{
    return ::activeRosterTeachingSpaceSlug(state ? *state : timetableState());
}

QString InstitutionDashboardState::activeScheduleTeachingSpaceSlug(const std::optional<InstitutionTimetableState> &state) const
{
    return activeRosterTeachingSpaceSlug(state);
}

QString InstitutionDashboardState::rosterCacheKeyFor(const QDateTime &day) const
{
    return isoDate(day) + QLatin1Char('|') + activeScheduleTeachingSpaceSlug().trimmed();
}

void InstitutionDashboardState::cacheCurrentRosterAssignments()
{
    m_rosterViewCache.save(rosterCacheKeyFor(m_selectedDay), m_exactSlots, m_slotAssignments);
}

bool InstitutionDashboardState::slotAssignmentsContainFallbackNames() const
{
    return rosterAssignmentsContainFallbackNames(m_slotAssignments);
}

bool InstitutionDashboardState::isSameCalendarDay(const QDateTime &a, const QDateTime &b)
{
    return a.isValid() && b.isValid() && a.toLocalTime().date() == b.toLocalTime().date();
}

bool InstitutionDashboardState::isViewingToday() const
{
    const QDateTime now = Clock::now();
    return now.date().dayOfWeek() <= 5 && isSameCalendarDay(m_selectedDay, now);
}
