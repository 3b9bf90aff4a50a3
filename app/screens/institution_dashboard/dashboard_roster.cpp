/*
 * Gives the Roster tab its slot labels and the keys for its cached day, reading day, slots and
 * teaching space from the dashboard state at each call.
 */
#include "screens/institution_dashboard/dashboard_roster.h"

#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "features/centre/dashboard/services/roster_day_watch.h"

// The Roster tab's controller: made with the dashboard's state, and the keys its roster day is
// cached and saved under.

DashboardRoster::DashboardRoster(InstitutionDashboardState &state) : m_state(state) {}

DashboardRoster::~DashboardRoster() = default;

void DashboardRoster::dispose()
{
    m_dayStreamSubscription.reset();
}

QString DashboardRoster::slotTimeString(int index) const
{
    // An exact slot's label comes first. Any other index falls back to the day's slots, where
    // value() gives a default instead of failing when out of range.
    if (index >= 0 && index < m_state.exactSlots().size())
        return m_state.exactSlots().at(index)->label;
    return rosterClockLabel(m_state.daySlots().value(index));
}

QString DashboardRoster::rosterSlotSessionAssignmentKey(const QDateTime &day, const QString &slot)
{
    // The leading colons pick the free function; without them the name would mean this method.
    return ::rosterSlotSessionAssignmentKey(day.date(), slot);
}

QString DashboardRoster::selectedDayIso() const
{
    return InstitutionDashboardState::isoDate(m_state.selectedDay());
}

QString DashboardRoster::activeScheduleTeachingSpaceSlug(const std::optional<InstitutionTimetableState> &state) const
{
    return m_state.activeRosterTeachingSpaceSlug(state);
}

QString DashboardRoster::rosterCacheKeyFor(const QDateTime &day) const
{
    // Day and teaching space are joined by a bar, so one day in two spaces has two entries; with
    // no space the key ends in the bar.
    return InstitutionDashboardState::isoDate(day) + QLatin1Char('|') + activeScheduleTeachingSpaceSlug().trimmed();
}

void DashboardRoster::cacheCurrentRosterAssignments()
{
    m_rosterViewCache.save(rosterCacheKeyFor(m_state.selectedDay()), m_state.exactSlots(), m_state.slotAssignments());
}

bool DashboardRoster::slotAssignmentsContainFallbackNames() const
{
    return rosterAssignmentsContainFallbackNames(m_state.slotAssignments());
}
